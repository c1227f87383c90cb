#!/bin/bash
# Search benchmark: quorlex.cgi beside ldapsearch on a directory of 10,000
# generated people.
#
# Usage: bench/search_bench.sh [RUNS]        (default 51 runs per search)
#
# Starts its own slapd on a free port of 127.0.0.1 (through the test
# directory's start-slapd.sh, with bench/slapd.conf.in and a generated
# LDIF), then times, RUNS times each and alternately, two searches through
# build/quorlex.cgi (run as a web server runs it, output discarded) and the
# same filters through `ldapsearch -x`:
#   small   sn=Family7        20 entries
#   large   givenName=Given3  500 entries
# and prints for each the median wall-clock times, their ratio and the
# program's peak memory (maximum resident set size from /usr/bin/time -v).
# The server is stopped and the state removed on every exit.
#
# Needs a built program (cmake -S . -B build && cmake --build build), slapd,
# ldap-utils and GNU time (Debian package "time").

set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
program="${QUORLEX_CGI:-$root/build/quorlex.cgi}"
runs="${1:-51}"
people=10000
export LDAPNOINIT=1

fail() {
    echo "search_bench: $*" >&2
    exit 1
}

[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a positive number"
[ -x "$program" ] || fail "no program at $program (build it: cmake -S . -B build && cmake --build build)"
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

work="$(mktemp -d "${TMPDIR:-/tmp}/quorlex-bench.XXXXXX")" || fail "cannot create a work directory"
state="$work/directory"
cleanup() {
    bash "$root/tests/directory/stop-slapd.sh" "$state" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# dc=example,dc=org with ou=People and the people: person i has sn
# Family(i mod 500) (20 people each) and givenName Given(i mod 20) (500 each).
generate_ldif() {
    printf 'dn: dc=example,dc=org\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n'
    printf 'dn: ou=People,dc=example,dc=org\nobjectClass: organizationalUnit\nou: People\n\n'
    awk -v n="$people" 'BEGIN {
        for (i = 0; i < n; i++) {
            given = "Given" (i % 20); family = "Family" (i % 500); cn = given " " family " " i
            printf "dn: cn=%s,ou=People,dc=example,dc=org\n", cn
            printf "objectClass: inetOrgPerson\ncn: %s\nsn: %s\ngivenName: %s\n", cn, family, given
            printf "mail: person%d@example.org\ntelephoneNumber: +1 (555) %07d\n", i, i
            printf "street: %d Main Street\nl: Springfield\nst: IL\npostalCode: %05d\n", i, 10000 + i % 90000
            printf "description: Generated person number %d\n\n", i
        }
    }'
}

write_config() {
    cat <<CONF
program:quorlex
version:1.10
START:bench
LdapServer:127.0.0.1
LdapPort:$(cat "$state/port")
SearchBase:ou=People,dc=example,dc=org
TechContact:webmaster@example.org
PageType:HtmlExtra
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
field:description:F:F:Description:about:T:T:T:40:0:NOTE:F
CONF
}

now_ns() { date +%s%N; }

# The program's command line for a search, as a web server starts it.
program_command() { # option text
    command=(env QUORLEX_CONF="$work/quorlex.conf" REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80
        QUERY_STRING="quorlexdomain=bench&selectoption=$1&searchfor=$2" "$program")
}

run_program() { # option text
    local command
    program_command "$1" "$2"
    "${command[@]}"
}

run_ldapsearch() { # filter
    ldapsearch -x -H "$(cat "$state/uri")" -b ou=People,dc=example,dc=org -LLL "$1"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ms() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e6 }'; }

# Times one search both ways; prints a result line.
bench_search() { # label option text filter expected
    local label="$1" option="$2" text="$3" filter="$4" expected="$5" i start program_times="" ldap_times=""
    local count
    count="$(run_program "$option" "$text" | grep -o 'Number of matches:[0-9]*' | cut -d: -f2)"
    [ "$count" = "$expected" ] || fail "$label: the program listed ${count:-no} entries, expected $expected"
    count="$(run_ldapsearch "$filter" | grep -c '^dn:')"
    [ "$count" = "$expected" ] || fail "$label: ldapsearch found $count entries, expected $expected"
    for ((i = 0; i < runs; i++)); do
        start=$(now_ns); run_program "$option" "$text" >/dev/null 2>&1; program_times+="$(($(now_ns) - start))"$'\n'
        start=$(now_ns); run_ldapsearch "$filter" >/dev/null 2>&1; ldap_times+="$(($(now_ns) - start))"$'\n'
    done
    local program_median ldap_median rss
    program_median="$(printf '%s' "$program_times" | median)"
    ldap_median="$(printf '%s' "$ldap_times" | median)"
    local command
    program_command "$option" "$text"
    rss="$(/usr/bin/time -v "${command[@]}" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')"
    printf '%-6s %-17s %7s %12s %14s %8s %12s\n' "$label" "$filter" "$expected" "$(ms "$program_median")" \
        "$(ms "$ldap_median")" "$(awk -v a="$program_median" -v b="$ldap_median" 'BEGIN { printf "%.2f", a / b }')" \
        "$rss"
}

generate_ldif >"$work/people.ldif"
bash "$root/tests/directory/start-slapd.sh" "$state" "$here/slapd.conf.in" "$work/people.ldif" >/dev/null ||
    fail "the benchmark directory did not start"
write_config >"$work/quorlex.conf"

echo "quorlex.cgi against slapd with $people people, $runs runs per search (medians of wall-clock time)"
printf '%-6s %-17s %7s %12s %14s %8s %12s\n' search filter entries "program ms" "ldapsearch ms" ratio "peak RSS kB"
bench_search small surname Family7 "sn=Family7" 20
bench_search large given Given3 "givenName=Given3" 500
