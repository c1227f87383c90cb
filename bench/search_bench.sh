#!/bin/bash
# Search benchmark: quorlex.cgi beside the floor program, ldapsearch and
# the bare search on a directory of 10,000 generated people.
#
# Usage: bench/search_bench.sh [RUNS]        (default 51 runs per search)
#
# Starts its own slapd on a free port of 127.0.0.1 (through the test
# directory's start-slapd.sh, with bench/slapd.conf.in and a generated
# LDIF) and builds two C programs: the floor, bench/floor.c, the least a
# CGI program can do for a search (anonymous bind, the same subtree search,
# the number of entries as its response), and the bare search,
# bench/bare.c, the same search repeated on one open connection, reading
# every value. Then it runs three searches
#   small   sn=Family7        20 entries
#   large   givenName=Given3  500 entries
#   huge    l=City3           2,000 entries
# RUNS times each, in turns, through build/quorlex.cgi (as a web server runs
# it, output discarded), the floor program and `ldapsearch -x`, for each
# page type (full HTML, Html5 with its collation of all the entries and one
# page of 50 written, minimal HTML, WML), and prints for each search
#   - the median wall-clock times, the bare search's median (after warm-up),
#     and the program's ratios to the floor and to the bare search;
#   - the instructions of one request of the program, of the floor and of
#     one bare search (callgrind; left out when valgrind is missing) and the
#     ratios;
#   - the peak memory (maximum resident set size from GNU time).
# The server is stopped and the state removed on every exit.
#
# QUORLEX_CGI names another program to measure (an older build, for a
# before-and-after table); BENCH_PAGE_TYPES picks page types (default
# "HtmlExtra Html5 HtmlMinimal WmlMinimal"). A page type the program does
# not serve gets its rows left out.
#
# Needs a built program (cmake -S . -B build && cmake --build build), slapd,
# ldap-utils, a C compiler with libldap-dev, GNU time (Debian package "time")
# and, for the instruction counts, valgrind.

bench_name=search_bench
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs="${1:-51}"

[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a positive number"
command -v ldapsearch >/dev/null || fail "ldapsearch not found (apt-get install ldap-utils)"
if [ ! -x /usr/bin/time ]; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        echo "search_bench: installing GNU time for the memory figure" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null 2>&1 ||
            fail "could not install GNU time (apt-get install time)"
    else
        fail "GNU time is missing: run apt-get install time"
    fi
fi

# The command lines of the three contenders for one search, as arrays:
# the environment a web server gives (the program and the floor read
# ldap.conf as they would there) and the command itself.
set_commands() { # option text filter domain
    program_env=(QUORLEX_CONF="$work/quorlex.conf" REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80
        QUERY_STRING="$(query "$1" "$2" "$4")")
    program_cmd=("$program")
    floor_env=(REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80)
    floor_cmd=("$work/floor" "$uri" "$base" "$3")
    ldapsearch_env=(LDAPNOINIT=1)
    ldapsearch_cmd=(ldapsearch -x -H "$uri" -b "$base" -LLL "$3")
}

# Wall-clock microseconds of one run, output discarded.
time_run() { # contender
    local start end
    start="${EPOCHREALTIME/./}"
    run_as "$1" >/dev/null 2>&1
    end="${EPOCHREALTIME/./}"
    echo $((end - start))
}

peak_rss() { # contender
    run_as "$1" /usr/bin/time -v 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

times_line="" counts_line=""
declare -A bare_time bare_ir

# Checks that all three contenders find the expected entries.
check_counts() { # label page-type expected
    local count
    count="$(run_as program | listed_entries "$2")"
    [ "$count" = "$3" ] || fail "$1: the program listed ${count:-no} entries, expected $3"
    count="$(run_as floor | grep -o 'Number of matches:[0-9]*' | cut -d: -f2)"
    [ "$count" = "$3" ] || fail "$1: the floor program found ${count:-no} entries, expected $3"
    count="$(run_as ldapsearch | grep -c '^dn:')"
    [ "$count" = "$3" ] || fail "$1: ldapsearch found $count entries, expected $3"
}

# Measures one search of one page type all ways and adds its lines to the
# tables.
bench_search() { # page-type label option text filter expected
    local type="$1" label="$2" filter="$5" expected="$6" i
    set_commands "$3" "$4" "$5" "${type,,}"
    check_counts "$label $type" "$type" "$expected"
    if [ -z "${bare_time[$label]:-}" ]; then
        bare_time[$label]="$(bare_median "$filter" "$expected")" || exit 1
        bare_ir[$label]="$(bare_instructions "$filter")" || exit 1
    fi
    local program_times="" floor_times="" ldap_times=""
    for ((i = 0; i < runs; i++)); do
        program_times+="$(time_run program)"$'\n'
        floor_times+="$(time_run floor)"$'\n'
        ldap_times+="$(time_run ldapsearch)"$'\n'
    done
    local program_median floor_median ldap_median
    program_median="$(printf '%s' "$program_times" | median)"
    floor_median="$(printf '%s' "$floor_times" | median)"
    ldap_median="$(printf '%s' "$ldap_times" | median)"
    times_line+="$(printf '%-6s %-11s %-17s %7s %10s %9s %10s %8s %8s %8s' "$label" "$type" "$filter" "$expected" \
        "$(ms "$program_median")" "$(ms "$floor_median")" "$(ms "$ldap_median")" "$(ms "${bare_time[$label]}")" \
        "$(ratio "$program_median" "$floor_median")" "$(ratio "$program_median" "${bare_time[$label]}")")"$'\n'
    local program_ir floor_ir
    program_ir="$(instructions program)"
    floor_ir="$(instructions floor)"
    counts_line+="$(printf '%-6s %-11s %7s %10s %8s %8s %8s %8s %12s %10s' "$label" "$type" "$expected" \
        "$(mega "$program_ir")" "$(mega "$floor_ir")" "$(mega "${bare_ir[$label]}")" \
        "$(ratio "$program_ir" "$floor_ir")" "$(ratio "$program_ir" "${bare_ir[$label]}")" \
        "$(peak_rss program)" "$(peak_rss floor)")"$'\n'
}

# An older build (QUORLEX_CGI) may not serve every page type: it must list
# the small search's 20 entries for the type to be measured.
serves_page_type() { # page-type
    set_commands surname Family7 sn=Family7 "${1,,}"
    [ "$(run_as program 2>/dev/null | listed_entries "$1")" = 20 ]
}

set_up
for type in "${page_types[@]}"; do
    if ! serves_page_type "$type"; then
        echo "search_bench: $program does not serve the $type page type; its rows are left out" >&2
        continue
    fi
    for search in "${searches[@]}"; do
        read -r label option text filter expected <<<"$search"
        bench_search "$type" "$label" "$option" "$text" "$filter" "$expected"
    done
done

echo "quorlex.cgi ($program) against slapd with $people people"
echo "(Html5 pages are sorted by collation, 50 entries a page; bare: the search alone on one open connection)"
echo
echo "Wall-clock time, median of $runs runs per search (bare: of $((bare_rounds - bare_warm_up)) searches after $bare_warm_up):"
printf '%-6s %-11s %-17s %7s %10s %9s %10s %8s %8s %8s\n' search "page type" filter entries "quorlex ms" "floor ms" \
    "ldapsearch" "bare ms" "/floor" "/bare"
printf '%s' "$times_line"
echo
echo "One request: instructions (callgrind, millions) and peak memory (maximum resident set, kB):"
printf '%-6s %-11s %7s %10s %8s %8s %8s %8s %12s %10s\n' search "page type" entries "quorlex M" "floor M" "bare M" \
    "/floor" "/bare" "quorlex kB" "floor kB"
printf '%s' "$counts_line"
