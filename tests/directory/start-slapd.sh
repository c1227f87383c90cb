#!/bin/bash
# Starts the Quorlex test directory: an OpenLDAP slapd on a free port of
# 127.0.0.1, with a fresh mdb database under STATE_DIR loaded from
# fixture.ldif.
#
# Usage: start-slapd.sh STATE_DIR [CONFIG_TEMPLATE LDIF]
#
# CONFIG_TEMPLATE and LDIF default to slapd.conf.in and fixture.ldif beside
# this script; @SOURCE_DIR@ in the template names the template's directory.
#
# Writes into STATE_DIR:
#   port        the port number alone
#   uri         ldap://127.0.0.1:PORT
#   slapd.pid   the server's process id
#   slapd.conf  the configuration in use
#   slapd.log   the server's log (stats level)
#   db/         the database
#
# A server already running for STATE_DIR is stopped first. Exits non-zero,
# with the server's log on standard error, when the server does not answer
# within about 10 seconds.
#
# Needs bash, coreutils and the slapd and ldap-utils packages only.
# Environment (all optional): SLAPD (server binary, default /usr/sbin/slapd),
# SLAPADD (default /usr/sbin/slapadd), LDAP_SCHEMA_DIR (default
# /etc/ldap/schema), LDAP_MODULE_DIR (default /usr/lib/ldap).

set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
slapd="${SLAPD:-/usr/sbin/slapd}"
slapadd="${SLAPADD:-/usr/sbin/slapadd}"
schema_dir="${LDAP_SCHEMA_DIR:-/etc/ldap/schema}"
module_dir="${LDAP_MODULE_DIR:-/usr/lib/ldap}"
host=127.0.0.1
start_timeout_tenths=100
port_attempts=20

# The ldap-utils tools must not read ~/.ldaprc or /etc/ldap/ldap.conf.
export LDAPNOINIT=1

fail() {
    echo "start-slapd: $*" >&2
    exit 1
}

show_log() {
    if [ -s "$state/slapd.log" ]; then
        echo "---- slapd log ($state/slapd.log) ----" >&2
        tail -n 60 "$state/slapd.log" >&2
        echo "---- end of slapd log ----" >&2
    fi
}

{ [ $# -eq 1 ] || [ $# -eq 3 ]; } && [ -n "$1" ] || fail "usage: start-slapd.sh STATE_DIR [CONFIG_TEMPLATE LDIF]"
template="${2:-$here/slapd.conf.in}"
data="${3:-$here/fixture.ldif}"
[ -r "$template" ] || fail "cannot read $template"
[ -r "$data" ] || fail "cannot read $data"
template_dir="$(cd "$(dirname "$template")" && pwd)"
[ -x "$slapd" ] || fail "slapd not found at $slapd (install the slapd package)"
[ -x "$slapadd" ] || fail "slapadd not found at $slapadd (install the slapd package)"
command -v ldapsearch >/dev/null || fail "ldapsearch not found (install ldap-utils)"
[ -r "$schema_dir/core.schema" ] || fail "no schema files in $schema_dir"

mkdir -p "$1" || fail "cannot create $1"
state="$(cd "$1" && pwd)"

"$here/stop-slapd.sh" "$state" || fail "could not stop the server already running for $state"

# back_mdb is a loadable module in Debian's build; a build that links it in
# statically needs no module lines.
module_lines=""
if ! "$slapd" -VVV 2>&1 | grep -qw mdb; then
    [ -e "$module_dir/back_mdb.so" ] || [ -e "$module_dir/back_mdb.la" ] ||
        fail "back_mdb is neither built into slapd nor found in $module_dir"
    module_lines="modulepath	\"$module_dir\"
moduleload	back_mdb"
fi

write_config() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        line="${line//@SCHEMA_DIR@/$schema_dir}"
        line="${line//@SOURCE_DIR@/$template_dir}"
        line="${line//@STATE_DIR@/$state}"
        line="${line//@MODULE_LINES@/$module_lines}"
        printf '%s\n' "$line"
    done <"$template" >"$state/slapd.conf"
}

load_data() {
    rm -rf "$state/db" && mkdir -p "$state/db" || fail "cannot create $state/db"
    if ! "$slapadd" -q -f "$state/slapd.conf" -l "$data" >"$state/slapadd.log" 2>&1; then
        cat "$state/slapadd.log" >&2
        fail "slapadd could not load $data"
    fi
}

# True when something already accepts connections on the port.
port_in_use() {
    (exec 3<>"/dev/tcp/$host/$1") 2>/dev/null
}

answers() {
    ldapsearch -x -H "$1" -b "" -s base -o nettimeout=1 -LLL 1.1 >/dev/null 2>&1
}

# shellcheck source=../../scripts/processes.sh
. "$here/../../scripts/processes.sh"

# Starts slapd on the given port and waits for it. Returns 0 when it
# answers, 2 when the port was taken, 1 on any other failure. Only this
# server's own log line "slapd starting" (written once its listener is
# bound) makes an answer on the port count: another server that holds the
# port answers too.
try_port() {
    local port="$1" uri="ldap://$host:$1" log="$state/slapd.log" pid i
    "$slapd" -d stats -h "$uri" -f "$state/slapd.conf" </dev/null >"$log" 2>&1 &
    pid=$!
    for ((i = 0; i < start_timeout_tenths; i++)); do
        if grep -qs "Address already in use" "$log"; then
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
            return 2
        fi
        if ! running "$pid"; then
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
            return 1
        fi
        if grep -qs "slapd starting" "$log" && answers "$uri"; then
            printf '%s\n' "$pid" >"$state/slapd.pid"
            printf '%s\n' "$port" >"$state/port"
            printf '%s\n' "$uri" >"$state/uri"
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
}

write_config
load_data

for ((attempt = 0; attempt < port_attempts; attempt++)); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    port_in_use "$port" && continue
    try_port "$port"
    case $? in
        0) echo "start-slapd: directory at ldap://$host:$port (pid $(cat "$state/slapd.pid"), state $state)"
           exit 0 ;;
        2) continue ;;
        *) show_log
           fail "slapd did not start on port $port" ;;
    esac
done
show_log
fail "no free port found after $port_attempts attempts"
