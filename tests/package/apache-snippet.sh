#!/usr/bin/env bash
# The package's Apache snippet, enabled as a2enconf enables it on a stock
# Debian site (mod_cgid on, serve-cgi-bin.conf enabled, everything else
# denied), serves the unpacked quorlex.cgi: a search against the test
# directory through an Apache of its own on a free loopback port, the
# program's diagnostic reaching Apache's error log.
#   apache-snippet.sh PACKAGE_ROOT WORK_DIR   (QUORLEX_TEST_DIRECTORY set)
# PACKAGE_ROOT / serves the installed package, with its enabled snippet.
set -euo pipefail
root=$(cd "$1" && pwd)
work=$2
modules=/usr/lib/apache2/modules
ldap_port=$(cat "$QUORLEX_TEST_DIRECTORY/port")
served=""
if [ "$(id -u)" -eq 0 ]; then
    # As root Apache runs the program as www-data, which must be able to
    # search every folder on the way to it and to the CGI daemon's socket:
    # a checkout below a private folder (mode 700, as mktemp makes them)
    # would refuse it. So the site (and an unpacked package) are served
    # from a folder of their own.
    served=$(mktemp -d /tmp/quorlex-apache-snippet.XXXXXX)
    chmod 755 "$served"
    trap 'rm -rf "$served"' EXIT
    if [ "$root" != / ]; then
        cp -a "$root/." "$served/root"
        root=$served/root
    fi
    work=$served/work
fi
rm -rf "$work" && mkdir -p "$work/www"
work=$(cd "$work" && pwd)

# As root Apache runs the program as www-data, which reads the file
# through its group as on a real site.
cat >"$work/quorlex.conf" <<CONF
program:quorlex
version:1.10
START:test
LdapServer:127.0.0.1
LdapPort:$ldap_port
SearchBase:ou=People,dc=example,dc=org
field:cn:T:T:Name:name:F:T:F:30:0:FN:F
field:sn:F:T:Surname:surname:T:T:T:30:0:N:F
CONF
user_lines=""
if [ "$(id -u)" -eq 0 ]; then
    chgrp www-data "$work/quorlex.conf"
    user_lines=$'User www-data\nGroup www-data'
fi
chmod 640 "$work/quorlex.conf"

relocate() {
    sed -e "s|/usr/lib/cgi-bin|$root/usr/lib/cgi-bin|g" -e "s|/etc/quorlex.conf|$work/quorlex.conf|g" "$1"
}
relocate /etc/apache2/conf-available/serve-cgi-bin.conf >"$work/serve-cgi-bin.conf"
snippet=$root/etc/apache2/conf-available/quorlex.conf
[ "$root" != / ] || snippet=/etc/apache2/conf-enabled/quorlex.conf
relocate "$snippet" >"$work/quorlex-snippet.conf"

. "$(dirname "$0")/serve-on-free-port.sh"

write_apache_conf() {
    cat >"$work/apache2.conf" <<CONF
ServerRoot "$work"
ServerName 127.0.0.1
Listen 127.0.0.1:$1
PidFile "$work/apache2.pid"
ErrorLog "$work/error.log"
LogLevel warn
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule alias_module $modules/mod_alias.so
LoadModule env_module $modules/mod_env.so
LoadModule cgid_module $modules/mod_cgid.so
ScriptSock "$work/cgid.sock"
$user_lines
DocumentRoot "$work/www"
<Directory />
    AllowOverride None
    Require all denied
</Directory>
# conf-enabled is read in name order: quorlex.conf before serve-cgi-bin.conf.
Include "$work/quorlex-snippet.conf"
Include "$work/serve-cgi-bin.conf"
CONF

    syntax=$(apache2 -t -f "$work/apache2.conf" 2>&1)
    [ "$syntax" = "Syntax OK" ] || { echo "apache2 -t: $syntax"; exit 1; }
}
serve_on_free_port write_apache_conf "$work/apache2.out" apache2 -f "$work/apache2.conf" -DFOREGROUND ||
    { cat "$work/error.log" 2>/dev/null; rm -rf "$served"; exit 1; }
trap 'kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; [ -z "$served" ] || rm -rf "$served"' EXIT

base="http://127.0.0.1:$port/cgi-bin/quorlex.cgi"
page=$(curl -sS --max-time 20 "$base?quorlexdomain=test&selectoption=surname&searchfor=Smith")
expect() {
    grep -qE -- "$1" <<<"$page" || { echo "the page lacks: $1"; echo "$page"; cat "$work/error.log"; exit 1; }
}
expect 'quorlex\.cgi\?info=John\+Smith&(amp;)?quorlexdomain=test'
expect 'Number of matches:3<br />'
expect 'Search filter: sn=Smith\*'
# A search without a field fails; its diagnostic reaches the error log.
curl -sS --max-time 20 "$base?quorlexdomain=test&searchfor=Smith" >/dev/null
for attempt in $(seq 1 40); do
    grep -q "ldap_search: Protocol error" "$work/error.log" && break
    sleep 0.05
done
grep -q "ldap_search: Protocol error" "$work/error.log" || { echo "no diagnostic in the error log"; cat "$work/error.log"; exit 1; }
echo "Apache snippet: the search and its error log work"
