#!/bin/bash
# The layer check over small trees of its own: a clean tree passes, and a
# tree with an include upwards, two folders of one layer that include each
# other and a folder the order does not name gets every fault reported, in
# the order of the files, and fails.
#
# Usage: check_layers_test.sh CHECK_LAYERS_SCRIPT

set -u
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

fail() {
    echo "not ok - $*"
    status=1
}

# tree DIR LAYER_LINE FILE=INCLUDED... : a README with the line, and each
# FILE including the headers after its "=" (comma-separated).
tree() {
    local dir="$1" source file
    mkdir -p "$dir"
    printf '# Tree\n\n## Layout of the code\n\n%s\n' "$2" >"$dir/README.md"
    shift 2
    for source in "$@"; do
        file="$dir/${source%%=*}"
        mkdir -p "$(dirname "$file")"
        : >>"$file"
        if [[ "$source" == *=?* ]]; then
            tr ',' '\n' <<<"${source#*=}" | while read -r header; do
                printf '#include "%s"\n' "$header"
            done >>"$file"
        fi
    done
}

# expect NAME STATUS EXPECTED_OUTPUT DIR
expect() {
    local out rc
    out="$(bash "$check" "$4" 2>&1)"
    rc=$?
    [ "$rc" -eq "$2" ] || fail "$1: exit status $rc, expected $2; output: $out"
    [ "$out" = "$3" ] || fail "$1: output
$out
expected
$3"
}

tree "$work/clean" 'Layers, bottom to top: `base < middle extra < top`' \
    base/Text.h=string.h base/Text.cpp=base/Text.h \
    middle/Session.h=base/Text.h,vector middle/Session.cpp=middle/Session.h,extra/Help.h \
    extra/Help.h= top/main.cpp=middle/Session.h,extra/Help.h,base/Text.h,gtest/gtest.h
expect "clean tree" 0 "" "$work/clean"

tree "$work/faulty" 'Layers, bottom to top: `base < middle extra < top`' \
    base/Text.cpp=base/Text.h,top/Request.h \
    middle/Session.cpp=extra/Help.h extra/Help.cpp=middle/Session.h,top/Page.h \
    top/Request.h=stray/Thing.h stray/Thing.h=
expect "faulty tree" 1 'base/Text.cpp:2: base/ includes top/Request.h, a layer above it
extra/Help.cpp:2: extra/ includes top/Page.h, a layer above it
top/Request.h:1: top/ includes stray/Thing.h, of stray/, which the layer line does not name
extra/Help.cpp:1 (middle/Session.h) and middle/Session.cpp:1 (extra/Help.h): extra/ and middle/ include each other
check-layers: 4 include(s) against the order "`base < middle extra < top`"' "$work/faulty"

tree "$work/unreadable" 'Layers: base < top' base/Text.h=
expect "no layer line" 2 "check-layers: no line \"Layers, bottom to top: ...\" in $work/unreadable/README.md" \
    "$work/unreadable"

tree "$work/misnamed" 'Layers, bottom to top: `base < tpo`' base/Text.h=
expect "folder missing" 2 "check-layers: the layer line names tpo/, which $work/misnamed lacks" "$work/misnamed"

[ "$status" -eq 0 ] && echo "ok - the layer check"
exit "$status"
