#!/bin/bash
# Prints a port of 127.0.0.1 that no socket uses, for a server of the tests,
# the demo or the benchmarks that is about to bind it.
#
# Usage: free-port.sh
#
# The port lies below the range the kernel gives outgoing connections
# (/proc/sys/net/ipv4/ip_local_port_range), from 10000 on, so that no client
# socket of a program running beside this one can take it before the
# server binds; when that span is narrower than 1000 ports, any port from
# 1024 on. Another server may still bind it first: the caller tries a new
# port when its server finds the port taken. tests/support/Ports.cpp picks
# by the same rule. Exits non-zero when 200 draws found no free port.

set -u

first=10000
end=32768
read -r outgoing _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null && [ "${outgoing:-0}" -gt 0 ] &&
    end=$outgoing
if ((end - first < 1000)); then
    first=1024
    end=65536
fi

# Every local port of a TCP socket in any state, listening or not.
declare -A used=()
while read -r _ local _; do
    [[ "$local" == *:* ]] && used[$((16#${local##*:}))]=1
done < <(tail -q -n +2 /proc/net/tcp /proc/net/tcp6 2>/dev/null)

for ((draw = 0; draw < 200; draw++)); do
    port=$((first + (RANDOM * 32768 + RANDOM) % (end - first)))
    [ -n "${used[$port]:-}" ] && continue
    # Where /proc tells nothing: something that accepts connections.
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    echo "$port"
    exit 0
done
echo "free-port: no free port of 127.0.0.1 found between $first and $((end - 1))" >&2
exit 1
