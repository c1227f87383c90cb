#!/usr/bin/env bash
# Browser test of the served sample. Serves the sample (slapd and lighttpd
# on free loopback ports, scripts/serve-sample.sh), starts chromedriver on a
# free port and runs browser_test.mjs with Node against headless Chromium.
# Every server and browser it started is stopped on any exit.
#
# Usage: run-browser-test.sh PROGRAM OUT_DIR [WALK]
#   PROGRAM  the quorlex.cgi to serve
#   OUT_DIR  emptied, then receives the served state, the logs, the WML
#            decks and, on a failure, a screenshot and the page source
#   WALK     the walk to run, a script beside this one (default
#            browser_test.mjs)
#
# Environment (optional): CHROMIUM (default /usr/bin/chromium), CHROMEDRIVER
# (default /usr/bin/chromedriver), NODE (default node).

set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
host=127.0.0.1
chromedriver="${CHROMEDRIVER:-/usr/bin/chromedriver}"
export CHROMIUM="${CHROMIUM:-/usr/bin/chromium}"
node="${NODE:-node}"
# The walk ends well before CTest's TIMEOUT, so that this script always
# gets to stop what it started.
walk_timeout=420

fail() {
    echo "run-browser-test: $*" >&2
    exit 1
}

[ $# -ge 2 ] && [ $# -le 3 ] && [ -n "$1" ] && [ -n "$2" ] || fail "usage: run-browser-test.sh PROGRAM OUT_DIR [WALK]"
program="$1"
walk="$here/${3:-browser_test.mjs}"
[ -f "$walk" ] || fail "no walk $walk"
for tool in "$node" "$CHROMIUM" "$chromedriver" xmllint ldapsearch; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh (as root it installs it)"
done

mkdir -p "$2" || fail "cannot create $2"
out="$(cd "$2" && pwd)"
state="$out/served"
profile="$out/chromium-profile"

driver_pid=""

# Processes whose command line names this run's profile directory: the
# browser and its helpers, should the driver have left any behind.
profile_processes() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid="${dir#/proc/}"
        [ "$pid" != "$$" ] || continue
        { tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null | grep -qF -- "--user-data-dir=$profile" && echo "$pid"
    done
}

cleanup() {
    local pid i
    if [ -n "$driver_pid" ]; then
        kill -TERM -- "-$driver_pid" 2>/dev/null
        for ((i = 0; i < 30; i++)); do
            kill -0 "$driver_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$driver_pid" 2>/dev/null
        wait "$driver_pid" 2>/dev/null
    fi
    for pid in $(profile_processes); do
        kill -KILL "$pid" 2>/dev/null
    done
    bash "$root/scripts/serve-sample.sh" stop "$state" >/dev/null
    rm -rf "$profile"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

port_in_use() {
    (exec 3<>"/dev/tcp/$host/$1") 2>/dev/null
}

# Starts chromedriver in a process group of its own (the browsers it starts
# join it) on a free port and waits until it listens.
start_driver() {
    local attempt port i
    for ((attempt = 0; attempt < 20; attempt++)); do
        port="$(bash "$root/scripts/free-port.sh")" || break
        setsid "$chromedriver" --port="$port" --log-path="$out/chromedriver.log" </dev/null >"$out/chromedriver.out" 2>&1 &
        driver_pid=$!
        for ((i = 0; i < 100; i++)); do
            kill -0 "$driver_pid" 2>/dev/null || break
            if port_in_use "$port"; then
                driver_url="http://$host:$port"
                return 0
            fi
            sleep 0.1
        done
        kill -KILL -- "-$driver_pid" 2>/dev/null
        wait "$driver_pid" 2>/dev/null
        driver_pid=""
    done
    cat "$out/chromedriver.out" >&2
    fail "chromedriver did not start"
}

# Reports of the sanitizers in the program's standard error fail the test:
# a sanitizer build serves its own program.
check_program_errors() {
    local log="$state/quorlex-errors.log"
    if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log" 2>/dev/null; then
        echo "not ok - the program reported sanitizer errors in $log:" >&2
        grep -E -A 20 "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log" | head -n 60 >&2
        return 1
    fi
}

rm -rf "$out" && mkdir -p "$out" "$profile" || fail "cannot prepare $out"
bash "$root/scripts/serve-sample.sh" start "$state" "$program" || fail "the sample could not be served"
start_driver
echo "# serving $(cat "$state/url") with the directory at $(cat "$state/ldap-uri"); output in $out"

status=0
BASE_URL="$(cat "$state/url")" LDAP_URI="$(cat "$state/ldap-uri")" STATE_DIR="$state" OUT_DIR="$out" \
    DRIVER_URL="$driver_url" PROFILE_DIR="$profile" \
    timeout --kill-after=10 "$walk_timeout" "$node" "$walk" || status=$?
case "$status" in
    0) ;;
    124 | 137) echo "not ok - the browser walk took longer than ${walk_timeout} s and was stopped"; status=1 ;;
    *) status=1 ;;
esac
check_program_errors || status=1
if [ "$status" -ne 0 ]; then
    echo "# last lines of the program's standard error and the web server's error log:"
    tail -n 20 "$state/quorlex-errors.log" "$state/lighttpd-error.log" 2>/dev/null | sed 's/^/# /'
fi
exit "$status"
