#!/usr/bin/env bash
# Builds the Debian package (lintian errors fail it) and unpacks it with
# dpkg-deb -x into WORK_DIR/root, for package_test.
#   build-and-unpack.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
deb=$(bash "$source_dir/scripts/build-package.sh" "$work" | tail -1)
rm -rf "$work/root"
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
ln -sf "$deb" "$work/quorlex.deb"
echo "unpacked $deb into $work/root"
