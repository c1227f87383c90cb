# Sourced by the snippet tests: starts a web server on a free loopback port.
#
#   serve_on_free_port WRITE_CONFIG OUTPUT_FILE COMMAND...
#
# picks a port below the kernel's range of outgoing ports
# (scripts/free-port.sh), calls
# WRITE_CONFIG PORT, then runs COMMAND in the background until it listens.
# A port that turns out to be taken gives another try. Sets $port and
# $server (the process id, stopped at exit); returns non-zero, with the
# server's output shown, when it cannot start.

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

serve_on_free_port() {
    local write_config=$1 output=$2 attempt wait
    shift 2
    for attempt in $(seq 1 8); do
        port="$(bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/free-port.sh")" || break
        "$write_config" "$port"
        "$@" </dev/null >"$output" 2>&1 &
        server=$!
        trap 'kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
        for wait in $(seq 1 200); do
            port_in_use "$port" && return 0
            kill -0 "$server" 2>/dev/null || break
            sleep 0.05
        done
        wait "$server" 2>/dev/null || true
        grep -q "Address already in use" "$output" || { cat "$output"; return 1; }
    done
    cat "$output"
    return 1
}
