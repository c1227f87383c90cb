#!/usr/bin/env bash
# The package's lighttpd snippet, enabled as lighty-enable-mod enables it
# (with the cgi and setenv modules it depends on), serves the unpacked
# quorlex.cgi: a search against the test directory through a lighttpd of
# its own on a free loopback port.
#   lighttpd-snippet.sh PACKAGE_ROOT WORK_DIR   (QUORLEX_TEST_DIRECTORY set)
set -euo pipefail
root=$(cd "$1" && pwd)
work=$2
available=/etc/lighttpd/conf-available
ldap_port=$(cat "$QUORLEX_TEST_DIRECTORY/port")
rm -rf "$work" && mkdir -p "$work/www"

(umask 077 && cat >"$work/quorlex.conf") <<CONF
program:quorlex
version:1.10
START:test
LdapServer:127.0.0.1
LdapPort:$ldap_port
SearchBase:ou=People,dc=example,dc=org
field:cn:T:T:Name:name:F:T:F:30:0:FN:F
field:sn:F:T:Surname:surname:T:T:T:30:0:N:F
CONF

# The site's paths moved below the package root and the work directory.
relocate() {
    sed -e "s|/usr/lib/cgi-bin/|$root/usr/lib/cgi-bin/|g" -e "s|/etc/quorlex.conf|$work/quorlex.conf|g" "$1"
}
relocate "$available/10-cgi.conf" >"$work/10-cgi.conf"
cp "$available/05-setenv.conf" "$work/05-setenv.conf"
relocate "$root/etc/lighttpd/conf-available/50-quorlex.conf" >"$work/50-quorlex.conf"
grep -q '^# -\*- depends: cgi, setenv -\*-$' "$work/50-quorlex.conf"

. "$(dirname "$0")/serve-on-free-port.sh"

write_lighttpd_conf() {
    cat >"$work/lighttpd.conf" <<CONF
server.modules = ( "mod_indexfile", "mod_access", "mod_alias" )
server.bind = "127.0.0.1"
server.port = $1
server.document-root = "$work/www"
server.errorlog = "$work/error.log"
server.breakagelog = "$work/cgi-errors.log"
include "$work/05-setenv.conf"
include "$work/10-cgi.conf"
include "$work/50-quorlex.conf"
CONF
    lighttpd -t -f "$work/lighttpd.conf" >/dev/null
}
serve_on_free_port write_lighttpd_conf "$work/lighttpd.out" lighttpd -D -f "$work/lighttpd.conf" ||
    { cat "$work/error.log" 2>/dev/null; exit 1; }

page=$(curl -sS --max-time 20 \
    "http://127.0.0.1:$port/cgi-bin/quorlex.cgi?quorlexdomain=test&selectoption=surname&searchfor=Smith")
expect() {
    grep -qE -- "$1" <<<"$page" || { echo "the page lacks: $1"; echo "$page"; cat "$work/error.log"; exit 1; }
}
expect 'quorlex\.cgi\?info=John\+Smith&(amp;)?quorlexdomain=test'
expect 'Number of matches:3<br />'
expect 'Search filter: sn=Smith\*'

# A search without a field fails; its diagnostic reaches the error log named by server.breakagelog.
curl -sS --max-time 20 "http://127.0.0.1:$port/cgi-bin/quorlex.cgi?quorlexdomain=test&searchfor=Smith" >/dev/null
for attempt in $(seq 1 40); do
    grep -q "ldap_search: Protocol error" "$work/cgi-errors.log" 2>/dev/null && break
    sleep 0.05
done
grep -q "ldap_search: Protocol error" "$work/cgi-errors.log" || { echo "no diagnostic in the error log"; exit 1; }
echo "lighttpd snippet: the search and its error log work"
