#!/bin/bash
# Stops the Quorlex test directory started by start-slapd.sh for STATE_DIR
# and removes its database and state files (the log stays for inspection).
#
# Usage: stop-slapd.sh STATE_DIR
#
# Sends SIGTERM, waits up to about 5 seconds, then SIGKILL. Succeeds when
# nothing runs or STATE_DIR does not exist.

set -u

[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: stop-slapd.sh STATE_DIR" >&2; exit 1; }
state="$1"
[ -d "$state" ] || exit 0

# The pid is only trusted while it still names a slapd process, so a stale
# pid file never lets this script signal an unrelated process.
is_our_slapd() {
    local pid="$1" cmdline
    kill -0 "$pid" 2>/dev/null || return 1
    [ -r "/proc/$pid/cmdline" ] || return 0
    cmdline="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    [[ "$cmdline" == *slapd* ]]
}

stop_pid() {
    local pid="$1" i
    is_our_slapd "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        is_our_slapd "$pid" || return 0
        sleep 0.1
    done
    echo "stop-slapd: slapd $pid ignored SIGTERM; killing it" >&2
    kill -KILL "$pid" 2>/dev/null
    for ((i = 0; i < 20; i++)); do
        is_our_slapd "$pid" || return 0
        sleep 0.1
    done
    echo "stop-slapd: slapd $pid is still running" >&2
}

if [ -r "$state/slapd.pid" ]; then
    pid="$(head -n 1 "$state/slapd.pid")"
    [[ "$pid" =~ ^[0-9]+$ ]] && stop_pid "$pid"
fi

rm -rf "$state/db"
rm -f "$state/slapd.pid" "$state/slapd.args" "$state/port" "$state/uri" "$state/slapd.conf" "$state/slapadd.log"
exit 0
