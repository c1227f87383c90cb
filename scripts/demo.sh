#!/usr/bin/env bash
# The main job: serves Quorlex for real on this machine. Installs what is
# missing, builds quorlex.cgi, then starts on 127.0.0.1 a slapd holding the
# sample directory and lighttpd serving the start page and the program
# (scripts/serve-sample.sh), prints the address to open and runs until
# Ctrl-C. Then it stops both servers and removes its state directory
# (build/demo). A second run while one is up says so and leaves it alone.
#
# Usage: demo.sh [--fastcgi]   (--fastcgi: lighttpd runs the program as
#                               FastCGI workers instead of once per request)
set -euo pipefail
case "${1:-}" in
    "") export QUORLEX_GATEWAY=cgi ;;
    --fastcgi) export QUORLEX_GATEWAY=fastcgi ;;
    *) echo "usage: $0 [--fastcgi]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root="$(pwd)"
state="$root/build/demo"

mkdir -p "$state"
exec 9>"$state/demo.lock"
if ! flock -n 9; then
    url="$(cat "$state/url" 2>/dev/null || true)"
    echo "The Quorlex demo is already running${url:+ at $url}." >&2
    echo "Stop it with Ctrl-C in its terminal before starting another one." >&2
    exit 1
fi

bash scripts/setup.sh
echo "Building quorlex.cgi"
cmake -S . -B build >build/demo/cmake.log 2>&1 ||
    { cat build/demo/cmake.log; exit 1; }
cmake --build build --target quorlex_cgi -j "$(nproc 2>/dev/null || echo 2)" >build/demo/build.log 2>&1 ||
    { cat build/demo/build.log; exit 1; }
./build/quorlex.cgi -v

stopping=0
cleanup() {
    [ "$stopping" -eq 1 ] && return
    stopping=1
    echo
    echo "Stopping the demo"
    bash scripts/serve-sample.sh stop "$state" || true
    rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

bash scripts/serve-sample.sh start "$state" build/quorlex.cgi 8080
url="$(cat "$state/url")"
cat <<EOF

Quorlex is served at

    $url

  The start page offers the pages for today's browsers and phones first:
    ${url}cgi-bin/quorlex.cgi?quorlexdomain=phonebook-html5
  The same in Swedish and in Arabic (each with English in its language menu):
    ${url}cgi-bin/quorlex.cgi?quorlexdomain=phonebook-sv
    ${url}cgi-bin/quorlex.cgi?quorlexdomain=phonebook-ar

  Search, view, vCard download:  anybody
  Modify:                        Admin Id admin, password adminpw
                                 (or Olivia Hart, password oliviapw, for her own entry)
  Add and delete:                password adminpw
  Configuration in use:          $state/quorlex.conf
  Program errors:                $state/$([ "$QUORLEX_GATEWAY" = fastcgi ] && echo lighttpd-error.log || echo quorlex-errors.log)
  Trigger script log:            $state/trigger.log

Press Ctrl-C to stop.
EOF

server_pid="$(cat "$state/lighttpd.server-pid")"
slapd_pid="$(cat "$state/ldap/slapd.pid")"
while kill -0 "$server_pid" 2>/dev/null && kill -0 "$slapd_pid" 2>/dev/null; do
    sleep 1 &
    wait $! || true
done
echo "A server of the demo stopped by itself; see the logs in $state before they go:" >&2
tail -n 20 "$state/lighttpd-error.log" "$state/quorlex-errors.log" "$state/ldap/slapd.log" >&2 2>/dev/null || true
exit 1
