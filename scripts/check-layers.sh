#!/bin/bash
# Checks that the source folders keep to their layers: no file includes a
# header of a folder above its own, and no two folders of one layer include
# each other.
#
# Usage: check-layers.sh [SOURCE_ROOT]   (default: the folder above this one)
#
# The order is the line of SOURCE_ROOT/README.md that starts with
# "Layers, bottom to top:", folders separated by blanks, layers by "<"
# (backquotes are dropped):
#
#   Layers, bottom to top: `text config < directory < cgi`
#
# Reads the #include "folder/..." lines of every .h, .cpp and .in file
# directly in each folder named there. An include of a folder of SOURCE_ROOT
# that the line does not name counts as a fault too, so that a new folder
# gets its place in the order. Prints every fault, one a line, and exits 1
# when there is one, 2 when the order cannot be read.

set -u

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
readme="$root/README.md"

line="$(grep -m 1 '^Layers, bottom to top:' "$readme" 2>/dev/null)" ||
    { echo "check-layers: no line \"Layers, bottom to top: ...\" in $readme" >&2; exit 2; }
declare -A layer=()
level=0
for word in ${line#*:}; do
    word="${word//\`/}"
    case "$word" in
        "") ;;
        "<") level=$((level + 1)) ;;
        *) word="${word%/}"
           [ -d "$root/$word" ] || { echo "check-layers: the layer line names $word/, which $root lacks" >&2; exit 2; }
           layer[$word]=$level ;;
    esac
done
[ "${#layer[@]}" -gt 0 ] || { echo "check-layers: the layer line of $readme names no folder" >&2; exit 2; }

faults=0
fault() {
    echo "$*"
    faults=$((faults + 1))
}

# Includes between folders of one layer, "from to" -> the first such line.
declare -A sideways=()
for folder in $(printf '%s\n' "${!layer[@]}" | sort); do
    while IFS= read -r match; do
        # match: FILE:LINE:#include "target/..."
        where="${match%%:#*}"
        where="${where#"$root"/}"
        header="${match#*\"}"
        header="${header%%\"*}"
        target="${header%%/*}"
        [ "$target" = "$folder" ] && continue
        if [ -z "${layer[$target]+set}" ]; then
            [ -d "$root/$target" ] && fault "$where: $folder/ includes $header, of $target/, which the layer line does not name"
            continue
        fi
        if [ "${layer[$target]}" -gt "${layer[$folder]}" ]; then
            fault "$where: $folder/ includes $header, a layer above it"
        elif [ "${layer[$target]}" -eq "${layer[$folder]}" ] && [ -z "${sideways["$folder $target"]+set}" ]; then
            sideways["$folder $target"]="$where ($header)"
        fi
    done < <(find "$root/$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) -print0 |
                 sort -z | xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*/')
done

for pair in $(printf '%s\n' "${!sideways[@]}" | tr ' ' ':' | sort); do
    from="${pair%%:*}"
    to="${pair#*:}"
    [[ "$from" < "$to" ]] && [ -n "${sideways["$to $from"]+set}" ] &&
        fault "${sideways["$from $to"]} and ${sideways["$to $from"]}: $from/ and $to/ include each other"
done

if [ "$faults" -gt 0 ]; then
    echo "check-layers: $faults include(s) against the order \"${line#*: }\""
    exit 1
fi
exit 0
