#!/usr/bin/env bash
# The built package on this machine as an administrator runs it: installed
# with dpkg, its Apache snippet enabled by the installation and its
# lighttpd snippet by lighty-enable-mod, a search served through Apache
# from the installed files; then removed and purged, after which lighttpd
# and Apache still accept their configuration and no file of the package
# is left.
#   install-remove.sh PACKAGE.deb WORK_DIR   (QUORLEX_TEST_DIRECTORY set)
# Exits 77 (skipped) unless run as root on a machine where the package is
# not installed.
set -euo pipefail
deb=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null; then
    echo "skipped: installing a package needs root"; exit 77
fi
if dpkg-query -W -f='${Status}' quorlex 2>/dev/null | grep -q "installed"; then
    echo "skipped: quorlex is installed on this machine"; exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }

# The web servers' own checks pass before, so that they must pass after.
lighttpd -tt -f /etc/lighttpd/lighttpd.conf >/dev/null 2>&1 || fail "lighttpd -tt fails before the installation"
apache2ctl configtest >/dev/null 2>&1 || fail "apache2ctl configtest fails before the installation"

# No web or directory service may start while the package installs.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && own_policy=1
fi
cleanup() {
    dpkg -P quorlex >/dev/null 2>&1 || true
    [ "$own_policy" -eq 0 ] || rm -f "$policy"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >"$work.install.log" 2>&1 || { cat "$work.install.log"; fail "dpkg -i"; }
[ -L /etc/apache2/conf-enabled/quorlex.conf ] || fail "the installation did not enable the Apache snippet"
[ -d /run/quorlex ] && [ "$(stat -c %U /run/quorlex)" = www-data ] || fail "no /run/quorlex of www-data"
[ -d /var/lib/quorlex ] && [ "$(stat -c %U /var/lib/quorlex)" = www-data ] || fail "no /var/lib/quorlex of www-data"
for unit in quorlex.socket quorlex@.service; do
    [ -f "/lib/systemd/system/$unit" ] || fail "no unit $unit"
    [ -z "$(find /etc/systemd/system -name "$unit" 2>/dev/null)" ] || fail "$unit is enabled"
done
lighty-enable-mod quorlex >/dev/null || fail "lighty-enable-mod quorlex"
[ -e /etc/lighttpd/conf-enabled/50-quorlex.conf ] || fail "lighttpd snippet not enabled"
lighttpd -tt -f /etc/lighttpd/lighttpd.conf >/dev/null || fail "lighttpd -tt with the snippet"
apache2ctl configtest >/dev/null 2>&1 || fail "apache2ctl configtest with the snippet"

# The checker of the installed package, as the web server's user, passes
# the installed configuration file.
quorlex-check --user www-data /etc/quorlex.conf | tail -1 | grep -qx "/etc/quorlex.conf: no errors" ||
    fail "quorlex-check of the installed file: $(quorlex-check --user www-data /etc/quorlex.conf)"

bash "$here/apache-snippet.sh" / "$work/apache"

files=$(dpkg-query -L quorlex | while IFS= read -r f; do [ -d "$f" ] || echo "$f"; done)
conffiles=$(dpkg-query -W -f='${Conffiles}\n' quorlex | awk 'NF {print $1}')

dpkg -r quorlex >"$work.remove.log" 2>&1 || { cat "$work.remove.log"; fail "dpkg -r"; }
for link in /etc/apache2/conf-enabled/quorlex.conf /etc/lighttpd/conf-enabled/50-quorlex.conf; do
    [ ! -e "$link" ] && [ ! -L "$link" ] || fail "$link left after the removal"
done
lighttpd -tt -f /etc/lighttpd/lighttpd.conf >/dev/null || fail "lighttpd -tt after the removal"
apache2ctl configtest >/dev/null 2>&1 || fail "apache2ctl configtest after the removal"

dpkg -P quorlex >"$work.purge.log" 2>&1 || { cat "$work.purge.log"; fail "dpkg -P"; }
lighttpd -tt -f /etc/lighttpd/lighttpd.conf >/dev/null || fail "lighttpd -tt after the purge"
apache2ctl configtest >/dev/null 2>&1 || fail "apache2ctl configtest after the purge"
left=$(for f in $files $conffiles /var/lib/quorlex /run/quorlex \
    /etc/apache2/conf-enabled/quorlex.conf /etc/lighttpd/conf-enabled/50-quorlex.conf \
    /var/lib/apache2/conf/enabled_by_maint/quorlex; do
    [ -e "$f" ] || [ -L "$f" ] && echo "$f"
done || true)
[ -z "$left" ] || fail "left after the purge: $left"
echo "package: installed, served, removed and purged cleanly"
