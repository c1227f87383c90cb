#!/bin/bash
# Search benchmark: quorlex.cgi beside a floor program and ldapsearch on a
# directory of 10,000 generated people.
#
# Usage: bench/search_bench.sh [RUNS]        (default 51 runs per search)
#
# Starts its own slapd on a free port of 127.0.0.1 (through the test
# directory's start-slapd.sh, with bench/slapd.conf.in and a generated
# LDIF) and builds the floor program, bench/floor.c: the least a CGI program
# can do for a search (anonymous bind, the same subtree search, the number
# of entries as its response). Then it runs three searches
#   small   sn=Family7        20 entries
#   large   givenName=Given3  500 entries
#   huge    l=City3           2,000 entries
# RUNS times each, in turns, through build/quorlex.cgi (as a web server runs
# it, output discarded) on full HTML pages and again on the Html5 page type
# (collation of all the entries, one page of 50 written), through the
# floor program and through
# `ldapsearch -x`, and prints for each search
#   - the median wall-clock times and the program's ratio to the floor's;
#   - the instructions of one request of the program and of the floor and
#     their ratio (callgrind; left out when valgrind is missing);
#   - the peak memory (maximum resident set size from GNU time).
# The server is stopped and the state removed on every exit.
#
# QUORLEX_CGI names another program to measure (an older build, for a
# before-and-after table).
#
# Needs a built program (cmake -S . -B build && cmake --build build), slapd,
# ldap-utils, a C compiler with libldap-dev, GNU time (Debian package "time")
# and, for the instruction counts, valgrind.

set -u
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
program="${QUORLEX_CGI:-$root/build/quorlex.cgi}"
runs="${1:-51}"
people=10000

fail() {
    echo "search_bench: $*" >&2
    exit 1
}

[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a positive number"
[ -x "$program" ] || fail "no program at $program (build it: cmake -S . -B build && cmake --build build)"
command -v ldapsearch >/dev/null || fail "ldapsearch not found (apt-get install ldap-utils)"
command -v cc >/dev/null || fail "no C compiler for the floor program (apt-get install gcc)"
[ -n "${EPOCHREALTIME:-}" ] || fail "needs bash 5 or later (EPOCHREALTIME)"
if [ ! -x /usr/bin/time ]; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        echo "search_bench: installing GNU time for the memory figure" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null 2>&1 ||
            fail "could not install GNU time (apt-get install time)"
    else
        fail "GNU time is missing: run apt-get install time"
    fi
fi
callgrind=0
if command -v valgrind >/dev/null; then
    callgrind=1
else
    echo "search_bench: valgrind not found, so no instruction counts (apt-get install valgrind)" >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quorlex-bench.XXXXXX")" || fail "cannot create a work directory"
state="$work/directory"
cleanup() {
    bash "$root/tests/fixture/stop-slapd.sh" "$state" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# dc=example,dc=org with ou=People and the people: person i has sn
# Family(i mod 500) (20 people each), givenName Given(i mod 20) (500 each)
# and l City(i mod 5) (2,000 each).
generate_ldif() {
    printf 'dn: dc=example,dc=org\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n'
    printf 'dn: ou=People,dc=example,dc=org\nobjectClass: organizationalUnit\nou: People\n\n'
    awk -v n="$people" 'BEGIN {
        for (i = 0; i < n; i++) {
            given = "Given" (i % 20); family = "Family" (i % 500); cn = given " " family " " i
            printf "dn: cn=%s,ou=People,dc=example,dc=org\n", cn
            printf "objectClass: inetOrgPerson\ncn: %s\nsn: %s\ngivenName: %s\n", cn, family, given
            printf "mail: person%d@example.org\ntelephoneNumber: +1 (555) %07d\n", i, i
            printf "street: %d Main Street\nl: City%d\nst: IL\npostalCode: %05d\n", i, i % 5, 10000 + i % 90000
            printf "description: Generated person number %d\n\n", i
        }
    }'
}

# Two domains with the same fields: bench (full HTML pages) and bench5
# (the Html5 page type).
write_config() {
    printf 'program:quorlex\nversion:1.10\n'
    write_section bench HtmlExtra
    write_section bench5 Html5
}

write_section() { # domain page-type
    cat <<CONF
START:$1
LdapServer:127.0.0.1
LdapPort:$(cat "$state/port")
SearchBase:ou=People,dc=example,dc=org
TechContact:webmaster@example.org
PageType:$2
DeleteEntry:T
DisplayMapURL:T:T:maps.google.com/:Map::postalCode:st:l:street
InfoDisplayNumberOfConcatenationAttributes:2
InfoDisplayCommaAfterAttributeNumber:1
WtaiAttribute:telephoneNumber:T:T:T
field:cn:F:F:Name:name:F:T:F:30:0:FN:F
field:sn:F:F:Surname:surname:T:T:T:30:0:N:F
field:givenName:F:F:Given name:given:T:T:T:30:0:+:F
field:mail:F:F:E-mail:mail:T:T:T:40:0:EMAIL;INTERNET:F
field:telephoneNumber:F:F:Telephone:phone:T:T:T:20:0:TEL;WORK:F
field:street:F:F:Street:street:F:T:T:40:0:ADR;WORK:F
field:l:F:F:City:city:F:T:T:30:0::F
field:description:F:F:Description:about:T:T:T:40:0:NOTE:F
CONF
}

build_floor() {
    cc -O2 -o "$work/floor" "$here/floor.c" -lldap -llber 2>"$work/floor.log" ||
        fail "the floor program did not build (apt-get install libldap-dev):"$'\n'"$(cat "$work/floor.log")"
}

# The command lines of the three contenders for one search, as arrays:
# the environment a web server gives (the program and the floor read
# ldap.conf as they would there) and the command itself.
set_commands() { # option text filter domain
    program_env=(QUORLEX_CONF="$work/quorlex.conf" REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80
        QUERY_STRING="quorlexdomain=$4&selectoption=$1&searchfor=$2")
    program_cmd=("$program")
    floor_env=(REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80)
    floor_cmd=("$work/floor" "$(cat "$state/uri")" ou=People,dc=example,dc=org "$3")
    ldapsearch_env=(LDAPNOINIT=1)
    ldapsearch_cmd=(ldapsearch -x -H "$(cat "$state/uri")" -b ou=People,dc=example,dc=org -LLL "$3")
}

# Runs a contender (program, floor or ldapsearch) with a prefix command.
run_as() { # contender prefix...
    local -n environment="$1_env" line="$1_cmd"
    shift
    env -i PATH="$PATH" "${environment[@]}" "$@" "${line[@]}"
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

instructions() { # contender
    [ "$callgrind" -eq 1 ] || { echo -; return; }
    run_as "$1" valgrind --tool=callgrind --callgrind-out-file=/dev/null 2>&1 >/dev/null |
        awk '/Collected :/ { print $NF }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e3 }'; }
mega() { [ "$1" = - ] && echo - || awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
ratio() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

times_line="" counts_line=""

# The number of matches the program's page states: "Number of matches:N" on
# full HTML pages, "N entries match" on Html5 pages.
program_count() {
    run_as program | grep -o -E 'Number of matches:[0-9]+|<p class="summary">[0-9]+ entr' | grep -o -E '[0-9]+' | head -n 1
}

# Measures one search all three ways and adds its lines to the tables.
bench_search() { # label option text filter expected [domain]
    local label="$1" filter="$4" expected="$5" i count
    set_commands "$2" "$3" "$4" "${6:-bench}"
    count="$(program_count)"
    [ "$count" = "$expected" ] || fail "$label: the program listed ${count:-no} entries, expected $expected"
    count="$(run_as floor | grep -o 'Number of matches:[0-9]*' | cut -d: -f2)"
    [ "$count" = "$expected" ] || fail "$label: the floor program found ${count:-no} entries, expected $expected"
    count="$(run_as ldapsearch | grep -c '^dn:')"
    [ "$count" = "$expected" ] || fail "$label: ldapsearch found $count entries, expected $expected"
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
    times_line+="$(printf '%-6s %-17s %7s %11s %9s %14s %14s' "$label" "$filter" "$expected" \
        "$(ms "$program_median")" "$(ms "$floor_median")" "$(ms "$ldap_median")" \
        "$(ratio "$program_median" "$floor_median")")"$'\n'
    local program_ir floor_ir
    program_ir="$(instructions program)"
    floor_ir="$(instructions floor)"
    counts_line+="$(printf '%-6s %7s %10s %10s %14s %16s %14s' "$label" "$expected" "$(mega "$program_ir")" \
        "$(mega "$floor_ir")" "$(ratio "$program_ir" "$floor_ir")" "$(peak_rss program)" "$(peak_rss floor)")"$'\n'
}

generate_ldif >"$work/people.ldif"
bash "$root/tests/fixture/start-slapd.sh" "$state" "$here/slapd.conf.in" "$work/people.ldif" >/dev/null ||
    fail "the benchmark directory did not start"
write_config >"$work/quorlex.conf"
build_floor

bench_search small surname Family7 "sn=Family7" 20
bench_search large given Given3 "givenName=Given3" 500
bench_search huge city City3 "l=City3" 2000
# An older build (QUORLEX_CGI) may not know the Html5 page type: its rows
# are left out then, and the others still compare with today's.
set_commands surname Family7 "sn=Family7" bench5
if run_as program | grep -q -i '^<!DOCTYPE html>'; then
    bench_search small5 surname Family7 "sn=Family7" 20 bench5
    bench_search large5 given Given3 "givenName=Given3" 500 bench5
    bench_search huge5 city City3 "l=City3" 2000 bench5
else
    echo "search_bench: $program does not serve the Html5 page type; its rows are left out" >&2
fi

echo "quorlex.cgi ($program) against slapd with $people people"
echo "(small, large, huge: full HTML pages; small5, large5, huge5: Html5 pages, sorted by collation, 50 per page)"
echo
echo "Wall-clock time, median of $runs runs per search:"
printf '%-6s %-17s %7s %11s %9s %14s %14s\n' search filter entries "quorlex ms" "floor ms" "ldapsearch ms" \
    "quorlex/floor"
printf '%s' "$times_line"
echo
echo "One request: instructions (callgrind, millions) and peak memory (maximum resident set, kB):"
printf '%-6s %7s %10s %10s %14s %16s %14s\n' search entries "quorlex M" "floor M" "quorlex/floor" \
    "quorlex RSS kB" "floor RSS kB"
printf '%s' "$counts_line"
