#!/usr/bin/env bash
# Serves the Quorlex sample on loopback: slapd with the sample directory
# and lighttpd with the start page and quorlex.cgi under /cgi-bin/, both
# keeping everything in one state directory. Used by scripts/demo.sh and the
# browser tests.
#
# Usage:
#   serve-sample.sh start STATE_DIR PROGRAM [FIRST_PORT]
#       Loads sample/directory.ldif into a fresh slapd on a free port,
#       writes the sample configuration with that port and the trigger paths
#       to STATE_DIR/quorlex.conf, and starts lighttpd on the first free
#       port from FIRST_PORT (default: a random free port). PROGRAM is the
#       quorlex.cgi to serve. Writes into STATE_DIR:
#         url          http://127.0.0.1:PORT/
#         ldap-uri     ldap://127.0.0.1:PORT of the directory
#         quorlex.conf the configuration in use
#         trigger-data.csv, trigger.log   written by updates
#         quorlex-errors.log (the program's standard error),
#         lighttpd-error.log, lighttpd-access.log, ldap/slapd.log
#       A sample already served from STATE_DIR is stopped first. With
#       QUORLEX_GATEWAY=fastcgi lighttpd runs the program as FastCGI workers
#       (mod_fastcgi, bin-path), whose error messages land in
#       lighttpd-error.log.
#   serve-sample.sh stop STATE_DIR
#       Stops both servers; the logs stay.

set -u

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sample="$root/sample"
directory_scripts="$root/tests/fixture"
lighttpd="${LIGHTTPD:-/usr/sbin/lighttpd}"
host=127.0.0.1
start_timeout_tenths=100
port_attempts=50

fail() {
    echo "serve-sample: $*" >&2
    exit 1
}

# True when something already accepts connections on the port.
port_in_use() {
    (exec 3<>"/dev/tcp/$host/$1") 2>/dev/null
}

# shellcheck source=processes.sh
. "$root/scripts/processes.sh"

# The pid file is only trusted while it names the lighttpd of this state
# directory, so a stale file never lets this script signal another process.
is_our_lighttpd() {
    local pid="$1" cmdline
    running "$pid" || return 1
    [ -r "/proc/$pid/cmdline" ] || return 0
    cmdline="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    [[ "$cmdline" == *lighttpd*"$state/lighttpd.conf"* ]]
}

stop_lighttpd() {
    local pid i
    [ -r "$state/lighttpd.server-pid" ] || return 0
    pid="$(head -n 1 "$state/lighttpd.server-pid")"
    if [[ "$pid" =~ ^[0-9]+$ ]] && is_our_lighttpd "$pid"; then
        kill -TERM "$pid" 2>/dev/null
        for ((i = 0; i < 50; i++)); do
            is_our_lighttpd "$pid" || break
            sleep 0.1
        done
        if is_our_lighttpd "$pid"; then
            echo "serve-sample: lighttpd $pid ignored SIGTERM; killing it" >&2
            kill -KILL "$pid" 2>/dev/null
        fi
    fi
    rm -f "$state/lighttpd.server-pid"
}

stop_all() {
    stop_lighttpd
    bash "$directory_scripts/stop-slapd.sh" "$state/ldap"
    rm -f "$state/url" "$state/ldap-uri"
}

# The gateway lines of lighttpd.conf.in: mod_cgi by default, mod_fastcgi
# with QUORLEX_GATEWAY=fastcgi.
gateway_module() { [ "${QUORLEX_GATEWAY:-cgi}" = fastcgi ] && echo mod_fastcgi || echo mod_cgi; }
gateway_lines() {
    if [ "${QUORLEX_GATEWAY:-cgi}" = fastcgi ]; then
        printf '%s\n' 'fastcgi.server = ( "/cgi-bin/quorlex.cgi" => ((' \
            "  \"socket\" => \"$state/quorlex.sock\", \"bin-path\" => \"$state/cgi-bin/quorlex.cgi\"," \
            '  "max-procs" => 2, "check-local" => "disable" )) )'
    else
        printf '%s\n' '$HTTP["url"] =~ "^/cgi-bin/" {' '  cgi.assign = ( "" => "" )' '}'
    fi
}

# Copies a template, replacing @NAME@ placeholders.
fill_template() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        if [ "$line" = "@GATEWAY@" ]; then
            gateway_lines
            continue
        fi
        line="${line//@STATE_DIR@/$state}"
        line="${line//@LOCALE_DIR@/$(dirname "$program")/locale}"
        line="${line//@PORT@/$http_port}"
        line="${line//@GATEWAY_MODULE@/$(gateway_module)}"
        printf '%s\n' "$line"
    done <"$1"
}

# The sample configuration with the directory's port and the trigger paths
# of this state directory.
write_quorlex_conf() {
    local line
    (umask 077 && : >"$state/quorlex.conf") || fail "cannot write $state/quorlex.conf"
    while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in
            LdapPort:*) line="LdapPort:$ldap_port" ;;
            UpdateModifyTriggerScript:*) line="UpdateModifyTriggerScript:$sample/trigger.sh" ;;
            UpdateModifyTriggerData:*) line="UpdateModifyTriggerData:$state/trigger-data.csv" ;;
        esac
        printf '%s\n' "$line"
    done <"$sample/quorlex.conf" >"$state/quorlex.conf"
}

write_site() {
    rm -rf "$state/www" "$state/cgi-bin"
    mkdir -p "$state/www" "$state/cgi-bin" || fail "cannot create $state/www"
    cp "$sample/index.html" "$state/www/" && cp -r "$sample/photos" "$state/www/" ||
        fail "cannot copy the start page"
    ln -s "$program" "$state/cgi-bin/quorlex.cgi" || fail "cannot link $program"
}

# Starts lighttpd on the port and waits until it answers. Returns 0 when it
# does, 2 when the port was taken, 1 on any other failure.
try_http_port() {
    local pid i
    http_port="$1"
    fill_template "$sample/lighttpd.conf.in" >"$state/lighttpd.conf"
    : >"$state/lighttpd.out"
    "$lighttpd" -D -f "$state/lighttpd.conf" </dev/null >"$state/lighttpd.out" 2>&1 &
    pid=$!
    for ((i = 0; i < start_timeout_tenths; i++)); do
        if ! running "$pid"; then
            wait "$pid" 2>/dev/null
            grep -qi "address already in use" "$state/lighttpd.out" "$state/lighttpd-error.log" 2>/dev/null &&
                return 2
            return 1
        fi
        if port_in_use "$http_port"; then
            printf '%s\n' "$pid" >"$state/lighttpd.server-pid"
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
}

start_lighttpd() {
    local first="$1" port attempt result
    for ((attempt = 0; attempt < port_attempts; attempt++)); do
        if [ -n "$first" ]; then
            port=$((first + attempt))
            port_in_use "$port" && continue
        else
            port="$(bash "$root/scripts/free-port.sh")" || break
        fi
        rm -f "$state/lighttpd-error.log"
        try_http_port "$port"
        result=$?
        [ "$result" -eq 0 ] && return 0
        [ "$result" -eq 2 ] && continue
        cat "$state/lighttpd.out" "$state/lighttpd-error.log" >&2 2>/dev/null
        echo "serve-sample: lighttpd did not start on port $port" >&2
        return 1
    done
    echo "serve-sample: no free port found for lighttpd after $port_attempts attempts" >&2
    return 1
}

start() {
    local first_port="${1:-}"
    [ -x "$lighttpd" ] || fail "lighttpd not found at $lighttpd (install the lighttpd package)"
    [ -x "$program" ] || fail "no program at $program (build it first)"
    [[ -z "$first_port" || "$first_port" =~ ^[0-9]+$ ]] || fail "FIRST_PORT must be a number"
    # The trigger paths go into the configuration (whose values end at a
    # colon) and unquoted into the trigger script's shell command line.
    local path
    for path in "$state" "$sample"; do
        [[ "$path" =~ ^[A-Za-z0-9._/+-]+$ ]] ||
            fail "$path: the sample can only be served from paths of letters, digits and . _ / + -"
    done

    stop_all
    bash "$directory_scripts/start-slapd.sh" "$state/ldap" "$sample/slapd.conf.in" "$sample/directory.ldif" >/dev/null ||
        fail "the sample directory did not start"
    ldap_port="$(cat "$state/ldap/port")"
    write_quorlex_conf
    rm -f "$state/trigger-data.csv" "$state/trigger.log"
    write_site
    if ! start_lighttpd "$first_port"; then
        stop_all
        exit 1
    fi
    cp "$state/ldap/uri" "$state/ldap-uri"
    printf 'http://%s:%s/\n' "$host" "$http_port" >"$state/url"
}

[ $# -ge 2 ] && [ -n "$2" ] || fail "usage: serve-sample.sh start STATE_DIR PROGRAM [FIRST_PORT] | stop STATE_DIR"
command="$1"
mkdir -p "$2" || fail "cannot create $2"
state="$(cd "$2" && pwd)"
case "$command" in
    start)
        [ $# -ge 3 ] || fail "usage: serve-sample.sh start STATE_DIR PROGRAM [FIRST_PORT]"
        program="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
        start "${4:-}"
        ;;
    stop)
        stop_all
        ;;
    *)
        fail "unknown command $command (start or stop)"
        ;;
esac
