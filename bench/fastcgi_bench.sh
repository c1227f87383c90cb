#!/bin/bash
# The program as a web server runs it, side by side with what it is
# measured against: the searches of search_bench.sh (20, 500 and 2,000 of
# 10,000 generated people) through lighttpd, once with mod_cgi (a process
# per request) and once with mod_fastcgi (8 workers that lighttpd starts),
# beside the floor program served as CGI by the same lighttpd and the bare
# search on one open connection (bench/bare.c, no web server).
#
# Usage: bench/fastcgi_bench.sh [REQUESTS]      (default 200 per figure)
#
# For each page type (BENCH_PAGE_TYPES, default "HtmlExtra Html5") and
# search it prints
#   - the median latency of REQUESTS sequential requests (ApacheBench, "ab")
#     of the floor, the CGI mode and the FastCGI mode, the bare search's
#     median, and the ratios of the program's to the floor's and the bare's;
#   - the requests per second with 8 concurrent clients, and FastCGI's
#     ratios to CGI and to the floor;
#   - the instructions of one request (callgrind): a whole CGI process, the
#     floor's, one bare search after warm-up, and the median of a FastCGI
#     worker's requests in its steady state (one worker under callgrind,
#     dumped at each FCGX_Accept_r, so that every dump holds one request,
#     the first few left out as warm-up), with the same ratios;
#   - the peak resident memory of the busiest FastCGI worker (VmHWM) after
#     all the requests of that page type.
# With Html5 among the page types, through the FastCGI workers, the finding
# of people: the suggestions while typing (at most 8 names) and the quick
# search, with and without folded letters, against the result page of 20
# entries (sn=Family7).
# The directory server and lighttpd are its own, on free ports of
# 127.0.0.1, stopped on every exit. QUORLEX_CGI names another program to
# measure. Wall-clock figures depend on the machine's load; the instruction
# counts do not.
#
# Needs a built program (cmake -S . -B build && cmake --build build), slapd,
# ldap-utils, a C compiler with libldap-dev, lighttpd, curl, ab (Debian
# package apache2-utils) and, for the instruction counts, valgrind.

bench_name=fastcgi_bench
BENCH_PAGE_TYPES="${BENCH_PAGE_TYPES:-HtmlExtra Html5}"
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
requests="${1:-200}"
workers=8
worker_warm_up=3 # requests a worker under callgrind serves before it is counted
worker_counted=5

[[ "$requests" =~ ^[1-9][0-9]*$ ]] || fail "REQUESTS must be a positive number"
command -v ab >/dev/null || fail "ab not found (apt-get install apache2-utils)"
command -v curl >/dev/null || fail "curl not found (apt-get install curl)"
[ -x /usr/sbin/lighttpd ] || fail "lighttpd not found (apt-get install lighttpd)"

lighttpd_pid=
stop_lighttpd() {
    [ -n "$lighttpd_pid" ] || return 0
    kill "$lighttpd_pid" 2>/dev/null
    wait "$lighttpd_pid" 2>/dev/null
    lighttpd_pid=
}
cleanup_steps+=(stop_lighttpd)

free_port() {
    bash "$root/scripts/free-port.sh" || fail "no free port"
}

# lighttpd's configuration: CGI programs under /cgi-bin/ and the program's
# FastCGI workers at /fcgi/quorlex.cgi, started from WORKER (the program,
# or a script that runs it under callgrind) COUNT times. lighttpd starts
# only 4 workers unless min-procs says otherwise.
write_lighttpd_config() { # port worker count
    cat <<CONF
server.modules = ( "mod_alias", "mod_setenv", "mod_cgi", "mod_fastcgi" )
server.bind = "127.0.0.1"
server.port = $1
server.document-root = "$work/www"
server.errorlog = "$work/lighttpd-error.log"
server.max-connections = 256
alias.url = ( "/cgi-bin/" => "$work/cgi-bin/" )
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( "" => "" ) }
fastcgi.server = ( "/fcgi/quorlex.cgi" => (( "socket" => "$work/quorlex.sock", "bin-path" => "$2",
    "min-procs" => $3, "max-procs" => $3, "check-local" => "disable" )) )
setenv.add-environment = ( "QUORLEX_CONF" => "$work/quorlex.conf", "FLOOR_URI" => "$uri", "FLOOR_BASE" => "$base" )
CONF
}

# Starts lighttpd on a free port, trying another one when the port was
# taken meanwhile; sets port and lighttpd_pid.
start_lighttpd() { # worker count
    for _ in 1 2 3 4 5; do
        try_lighttpd "$@" && return
    done
    fail "lighttpd did not start: $(cat "$work/lighttpd.out" "$work/lighttpd-error.log" 2>/dev/null)"
}

try_lighttpd() { # worker count
    port="$(free_port)"
    write_lighttpd_config "$port" "$@" >"$work/lighttpd.conf"
    /usr/sbin/lighttpd -D -f "$work/lighttpd.conf" >"$work/lighttpd.out" 2>&1 &
    lighttpd_pid=$!
    for _ in $(seq 100); do
        kill -0 "$lighttpd_pid" 2>/dev/null || { wait "$lighttpd_pid" 2>/dev/null; lighttpd_pid=; return 1; }
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    stop_lighttpd
    return 1
}

url() { echo "http://127.0.0.1:$port$1"; } # path?query

# Sets latency, the median microseconds of sequential requests, and rate,
# the requests per second at 8 clients; fails when a request failed.
measure() { # url
    ab -q -n 20 -c 8 "$1" >/dev/null 2>&1 # warm-up: workers started, caches filled
    ab -q -n "$requests" -c 1 -e "$work/percentiles.csv" "$1" >"$work/ab.out" 2>&1 || fail "ab failed on $1"
    check_ab "$1"
    latency="$(awk -F, '$1 == 50 { printf "%d\n", $2 * 1000 }' "$work/percentiles.csv")"
    ab -q -n "$requests" -c 8 "$1" >"$work/ab.out" 2>&1 || fail "ab failed on $1"
    check_ab "$1"
    rate="$(awk '/^Requests per second:/ { print $4 }' "$work/ab.out")"
}

check_ab() { # url
    ! grep -q -E '^(Failed requests|Non-2xx responses): *[1-9]' "$work/ab.out" ||
        fail "requests to $1 failed:"$'\n'"$(cat "$work/ab.out")"
}

declare -A figure

# The floor through lighttpd as CGI and the bare search, for each search.
measure_references() {
    local search label option text filter expected latency rate
    for search in "${searches[@]}"; do
        read -r label option text filter expected <<<"$search"
        [ "$(curl -s "$(url "/cgi-bin/floor?$filter")" | grep -o 'Number of matches:[0-9]*')" = \
            "Number of matches:$expected" ] || fail "the floor served as CGI did not find $expected entries for $filter"
        measure "$(url "/cgi-bin/floor?$filter")"
        figure[$label,floor,latency]="$latency"
        figure[$label,floor,rate]="$rate"
        figure[$label,bare,latency]="$(bare_median "$filter" "$expected")" || exit 1
        figure[$label,bare,ir]="$(bare_instructions "$filter")" || exit 1
        floor_env=(REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80)
        floor_cmd=("$work/floor" "$uri" "$base" "$filter")
        figure[$label,floor,ir]="$(instructions floor)"
    done
}

# The peak resident memory in kB of the busiest of lighttpd's workers.
worker_peak_rss() {
    local worker
    for worker in $(pgrep -P "$lighttpd_pid"); do
        awk '/^VmHWM:/ { print $2 }' "/proc/$worker/status" 2>/dev/null
    done | sort -n | tail -n 1
}

# The CGI and FastCGI figures of one page type, on a lighttpd of its own so
# that its workers' memory is its own.
measure_page_type() { # page-type
    local type="$1" search label option text filter expected count latency rate mode path
    start_lighttpd "$work/cgi-bin/quorlex.cgi" "$workers"
    sleep 1 # lighttpd starts its workers
    figure[$type,workers]="$(pgrep -c -P "$lighttpd_pid")"
    for search in "${searches[@]}"; do
        read -r label option text filter expected <<<"$search"
        for mode in cgi fcgi; do
            path="/$([ "$mode" = cgi ] && echo cgi-bin || echo fcgi)/quorlex.cgi?$(query "$option" "$text" "${type,,}")"
            count="$(curl -s "$(url "$path")" | listed_entries "$type")"
            [ "$count" = "$expected" ] || fail "$type $label ($mode): the program listed ${count:-no} entries, expected $expected"
            measure "$(url "$path")"
            figure[$type,$label,$mode,latency]="$latency"
            figure[$type,$label,$mode,rate]="$rate"
        done
        program_env=(QUORLEX_CONF="$work/quorlex.conf" REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80
            QUERY_STRING="$(query "$option" "$text" "${type,,}")")
        program_cmd=("$program")
        figure[$type,$label,cgi,ir]="$(instructions program)"
    done
    figure[$type,rss]="$(worker_peak_rss)"
    stop_lighttpd
}

# One worker under callgrind serves every page type's searches in turn,
# warm-up requests first; dump N+1 holds its request N.
measure_worker_instructions() {
    local type search label option text filter expected sent=0 first last
    [ "$callgrind" -eq 1 ] || return 0
    mkdir -p "$work/callgrind-worker"
    cat >"$work/callgrind-worker.sh" <<SCRIPT
#!/bin/sh
exec valgrind --tool=callgrind --dump-before=FCGX_Accept_r --callgrind-out-file="$work/callgrind-worker/out" \\
    --log-file="$work/callgrind-worker/log" "$program"
SCRIPT
    chmod +x "$work/callgrind-worker.sh"
    start_lighttpd "$work/callgrind-worker.sh" 1
    for type in "${page_types[@]}"; do
        for search in "${searches[@]}"; do
            read -r label option text filter expected <<<"$search"
            ab -q -n $((worker_warm_up + worker_counted)) -c 1 \
                "$(url "/fcgi/quorlex.cgi?$(query "$option" "$text" "${type,,}")")" >"$work/ab.out" 2>&1 ||
                fail "ab failed on the worker under callgrind"
            first=$((sent + worker_warm_up + 2))
            sent=$((sent + worker_warm_up + worker_counted))
            figure[$type,$label,fcgi,dumps]="$first $((sent + 1))"
        done
    done
    # The last request's dump is written when the worker waits again.
    for _ in $(seq 100); do
        [ -f "$work/callgrind-worker/out.$((sent + 1))" ] && break
        sleep 0.1
    done
    stop_lighttpd
    for type in "${page_types[@]}"; do
        for search in "${searches[@]}"; do
            read -r label _ <<<"$search"
            read -r first last <<<"${figure[$type,$label,fcgi,dumps]}"
            figure[$type,$label,fcgi,ir]="$(steady_instructions "$work/callgrind-worker/out" "$first" "$last")" ||
                exit 1
        done
    done
}

# Two Html5 domains that find people however they type, without and with
# folded letters.
write_finding_sections() {
    local folding
    for folding in F T; do
        write_section "finding-$folding" Html5
        printf 'QuickSearch:cn sn givenName mail\nSearchSuggestions:T\nSearchFolding:%s\n' "$folding"
        printf 'PhoneAttributes:telephoneNumber\nResultPageSize:20\n'
    done
}

# label, domain and query of each request; the first is the page the others
# are held against.
finding=(
    "page finding-F selectoption=surname&searchfor=Family7"
    "suggestions finding-F suggest=Family7"
    "folded-page finding-T selectoption=surname&searchfor=Family7"
    "quick-search finding-F selectoption=All+fields&searchfor=Family7"
    "quick-folded finding-T selectoption=All+fields&searchfor=Family7"
)

measure_finding() {
    local request label domain query latency rate
    [[ " ${page_types[*]} " == *" Html5 "* ]] || return 0
    start_lighttpd "$work/cgi-bin/quorlex.cgi" "$workers"
    for request in "${finding[@]}"; do
        read -r label domain query <<<"$request"
        measure "$(url "/fcgi/quorlex.cgi?quorlexdomain=$domain&$query")"
        figure[finding,$label,latency]="$latency"
        figure[finding,$label,rate]="$rate"
    done
    stop_lighttpd
}

print_finding() {
    local request label page
    [[ " ${page_types[*]} " == *" Html5 "* ]] || return 0
    echo
    echo "Finding people on Html5 pages through FastCGI (Family7; median of $requests sequential requests):"
    printf '%-14s %9s %11s %8s\n' request latency "8 clients" "to page"
    page="${figure[finding,page,latency]}"
    for request in "${finding[@]}"; do
        read -r label _ <<<"$request"
        printf '%-14s %6s ms %7s r/s %8s\n' "$label" "$(ms "${figure[finding,$label,latency]}")" \
            "${figure[finding,$label,rate]}" "$(ratio "${figure[finding,$label,latency]}" "$page")"
    done
}

mkdir -p "$work/www" "$work/cgi-bin"
set_up
write_finding_sections >>"$work/quorlex.conf"
ln -s "$program" "$work/cgi-bin/quorlex.cgi"
cp "$work/floor" "$work/cgi-bin/floor"

start_lighttpd "$work/cgi-bin/quorlex.cgi" "$workers"
measure_references
stop_lighttpd
for type in "${page_types[@]}"; do
    measure_page_type "$type"
done
measure_worker_instructions
measure_finding

# A table of one kind of figure (latency or ir) of CGI and FastCGI for each
# page type and search beside the bare search's and the floor's, written
# in the unit that FORMAT gives, with the ratios.
print_against_references() { # kind format
    local format='%-11s %-6s %7s %7s %7s %7s %7s %10s %9s %10s %9s\n' type search label expected b f c q
    # shellcheck disable=SC2059 # the format is the table's own
    printf "$format" "page type" search entries bare floor CGI FastCGI CGI/floor CGI/bare Fast/floor Fast/bare
    for type in "${page_types[@]}"; do
        for search in "${searches[@]}"; do
            read -r label _ _ _ expected <<<"$search"
            b="${figure[$label,bare,$1]}" f="${figure[$label,floor,$1]}"
            c="${figure[$type,$label,cgi,$1]}" q="${figure[$type,$label,fcgi,$1]:--}"
            # shellcheck disable=SC2059
            printf "$format" "$type" "$label" "$expected" "$("$2" "$b")" "$("$2" "$f")" "$("$2" "$c")" "$("$2" "$q")" \
                "$(ratio "$c" "$f")" "$(ratio "$c" "$b")" "$(ratio "$q" "$f")" "$(ratio "$q" "$b")"
        done
    done
}

echo "quorlex.cgi ($program) through lighttpd, against slapd with $people people"
echo "(floor: bench/floor.c served as CGI; bare: the search alone on one open connection, no web server)"
echo
echo "Median latency of $requests sequential requests, ms (bare: of $((bare_rounds - bare_warm_up)) searches):"
print_against_references latency ms
echo
echo "Requests per second with 8 clients ($requests requests; FastCGI with ${figure[${page_types[0]},workers]} workers):"
printf '%-11s %-6s %7s %9s %9s %9s %12s %11s\n' "page type" search entries floor CGI FastCGI Fast/CGI Fast/floor
for type in "${page_types[@]}"; do
    for search in "${searches[@]}"; do
        read -r label _ _ _ expected <<<"$search"
        f="${figure[$label,floor,rate]}" c="${figure[$type,$label,cgi,rate]}" q="${figure[$type,$label,fcgi,rate]}"
        printf '%-11s %-6s %7s %9s %9s %9s %12s %11s\n' "$type" "$label" "$expected" "$f" "$c" "$q" \
            "$(ratio "$q" "$c")" "$(ratio "$q" "$f")"
    done
done
echo
echo "Instructions of one request, millions (callgrind; FastCGI: median of $worker_counted after $worker_warm_up in one worker):"
print_against_references ir mega
echo
echo "Peak resident memory of the busiest FastCGI worker after a page type's requests (VmHWM):"
for type in "${page_types[@]}"; do
    printf '%-11s %8s kB\n' "$type" "${figure[$type,rss]:-?}"
done
print_finding
