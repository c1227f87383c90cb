#!/bin/bash
# Merges the extracted texts into each catalog named, in place: new texts
# come in untranslated, texts no longer used go obsolete.
# Usage: update-catalogs.sh POT PO...
set -eu
pot="$1"
shift
for po in "$@"; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" "$pot"
done
