#!/bin/bash
# Checks a catalog against the extracted texts and compiles it.
#
# Usage: build-catalog.sh POT PO MO          check PO, then compile it to MO
#        build-catalog.sh --check POT PO...  check only
#
# A catalog passes when msgfmt --check accepts it and, merged with POT, it
# has no fuzzy and no untranslated entry. Every fault is named, and the
# exit status is 1 when there is one.
set -u

check_only=false
if [ "${1:-}" = --check ]; then
    check_only=true
    shift
fi
pot="$1"
shift
if $check_only; then
    catalogs=("$@")
else
    catalogs=("$1")
    mo="$2"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for po in "${catalogs[@]}"; do
    name="$(basename "$po")"
    if ! msgfmt --check -o /dev/null "$po"; then
        echo "$po: msgfmt --check fails" >&2
        status=1
        continue
    fi
    msgmerge --quiet --no-fuzzy-matching --no-wrap -o "$work/$name" "$po" "$pot" || { status=1; continue; }
    for kind in fuzzy untranslated; do
        option=--only-fuzzy
        [ "$kind" = untranslated ] && option=--untranslated
        entries="$(msgattrib $option --no-obsolete --no-wrap "$work/$name" | grep '^msgid ' | grep -v '^msgid ""$')"
        if [ -n "$entries" ]; then
            echo "$po: $kind entries (run the target quorlex_update_po, then translate them):" >&2
            echo "$entries" | sed 's/^/    /' >&2
            status=1
        fi
    done
done
if [ "$status" = 0 ] && ! $check_only; then
    mkdir -p "$(dirname "$mo")"
    msgfmt --check -o "$mo" "$work/$(basename "${catalogs[0]}")" || status=1
fi
exit "$status"
