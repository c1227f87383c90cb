#!/usr/bin/env bash
# Builds the Debian package from the source tree and checks it with lintian.
#
#   scripts/build-package.sh [WORK_DIR]
#
# The build runs on a copy of the tree in WORK_DIR/src (default
# build/package/src), so the source tree stays clean and the package files
# land in WORK_DIR. A later run copies only what changed and keeps the
# copy's CMake build directory, so it rebuilds only that. The last line
# of output names the package file. Exits non-zero when the build fails or
# lintian reports an error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-build/package}
mkdir -p "$work/src"
work=$(cd "$work" && pwd)
copy=$work/src

# The files of the source tree: the tracked and the new ones of a git
# checkout, otherwise everything but build directories.
list_sources() {
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$root" ls-files -co --exclude-standard | while IFS= read -r f; do
            [ -f "$root/$f" ] && printf '%s\n' "$f"
        done
    else
        (cd "$root" && find . -type f ! -path './build*' ! -path './.git/*' | sed 's|^\./||')
    fi
}

sources=$(list_sources | grep -v '^build' | sort)
# Copy what is new or changed, keeping times, so make sees only those.
(cd "$root" && printf '%s\n' "$sources" | xargs -d '\n' cp -pu --parents -t "$copy")
# Remove what the tree no longer has, outside the build's own products.
(cd "$copy" && find . -type f ! -path './obj-*' ! -path './debian/quorlex/*' ! -path './debian/.debhelper/*' \
    ! -path './debian/tmp/*' ! -name 'debhelper-build-stamp' ! -name 'files' ! -name '*.substvars' \
    ! -name '*.debhelper.log' ! -name '*.debhelper' | sed 's|^\./||' | sort) |
    comm -23 - <(printf '%s\n' "$sources") | (cd "$copy" && xargs -r -d '\n' rm -f)

jobs=$(nproc 2>/dev/null || echo 2)
(
    cd "$copy"
    DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -b -us -uc -nc --no-sign >"$work/build.log" 2>&1
) || { tail -40 "$work/build.log"; echo "build-package.sh: the package build failed ($work/build.log)" >&2; exit 1; }

version=$(cd "$copy" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$work/quorlex_${version}_${arch}.deb
changes=$work/quorlex_${version}_${arch}.changes
[ -f "$deb" ] || { echo "build-package.sh: no $deb after the build" >&2; exit 1; }

# Errors fail the build; warnings and the rest are shown for the record.
if ! lintian --fail-on error --tag-display-limit 0 "$changes" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    echo "build-package.sh: lintian reports errors" >&2
    exit 1
fi
cat "$work/lintian.log"
echo "$deb"
