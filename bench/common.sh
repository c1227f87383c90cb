# shellcheck shell=bash disable=SC2034 # the benchmarks use what is set here
# What the benchmarks share, sourced by them after they set bench_name:
# the directory of 10,000 generated people on a slapd of their own, the
# program's configuration with a domain for each page type, the searches,
# the two C programs the program is measured against (bench/floor.c, a CGI
# program's least work; bench/bare.c, the search alone on an open
# connection) and the arithmetic of the tables.

set -u
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
program="${QUORLEX_CGI:-$root/build/quorlex.cgi}"
people=10000
base=ou=People,dc=example,dc=org

# The searches, as label, the program's select option and text, the filter
# and the number of entries found.
searches=(
    "small surname Family7 sn=Family7 20"
    "large given Given3 givenName=Given3 500"
    "huge city City3 l=City3 2000"
)

# The page types measured (BENCH_PAGE_TYPES picks some), each served by the
# domain of its name in lower case.
read -r -a page_types <<<"${BENCH_PAGE_TYPES:-HtmlExtra Html5 HtmlMinimal WmlMinimal}"

fail() {
    echo "$bench_name: $*" >&2
    exit 1
}

[ -x "$program" ] || fail "no program at $program (build it: cmake -S . -B build && cmake --build build)"
command -v cc >/dev/null || fail "no C compiler for the floor and bare programs (apt-get install gcc)"
[ -x /usr/sbin/slapd ] || fail "slapd not found (apt-get install slapd ldap-utils)"
[ -n "${EPOCHREALTIME:-}" ] || fail "needs bash 5 or later (EPOCHREALTIME)"
callgrind=0
if command -v valgrind >/dev/null; then
    callgrind=1
else
    echo "$bench_name: valgrind not found, so no instruction counts (apt-get install valgrind)" >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quorlex-$bench_name.XXXXXX")" || fail "cannot create a work directory"
state="$work/directory"
# A benchmark adds the stopping of its own servers to cleanup_steps.
cleanup_steps=()
cleanup() {
    local step
    for step in "${cleanup_steps[@]}"; do
        "$step"
    done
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

write_config() {
    local type
    printf 'program:quorlex\nversion:1.10\n'
    for type in "${page_types[@]}"; do
        write_section "${type,,}" "$type"
    done
}

write_section() { # domain page-type
    cat <<CONF
START:$1
LdapServer:127.0.0.1
LdapPort:$(cat "$state/port")
SearchBase:$base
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

build_c_program() { # name
    cc -O2 -o "$work/$1" "$here/$1.c" -lldap -llber 2>"$work/$1.log" ||
        fail "bench/$1.c did not build (apt-get install libldap-dev):"$'\n'"$(cat "$work/$1.log")"
}

# The directory with its people, the configuration and the two C programs.
set_up() {
    generate_ldif >"$work/people.ldif"
    bash "$root/tests/fixture/start-slapd.sh" "$state" "$here/slapd.conf.in" "$work/people.ldif" >/dev/null ||
        fail "the benchmark directory did not start"
    uri="$(cat "$state/uri")"
    write_config >"$work/quorlex.conf"
    build_c_program floor
    build_c_program bare
}

# The query string of a search on a domain.
query() { # option text domain
    echo "quorlexdomain=$3&selectoption=$1&searchfor=$2"
}

# The number of entries a page lists: stated on full HTML and Html5 pages,
# counted by their Display links on the minimal ones.
listed_entries() { # page-type < page
    case "$1" in
    HtmlExtra) grep -o -E 'Number of matches:[0-9]+' | grep -o -E '[0-9]+' ;;
    Html5) grep -o -E '<p class="summary">[0-9]+ entr' | grep -o -E '[0-9]+' ;;
    *) grep -o '?info=' | wc -l ;;
    esac
}

bare_rounds=25 # searches on the bare program's connection: 5 to warm up, 20 timed or counted
bare_warm_up=5

# The median microseconds of a bare search after the warm-up; fails unless
# it found the expected number of entries. (Like every function here that
# may fail, it is called as x="$(...)" || exit 1, so that its failure ends
# the benchmark and not only the command substitution.)
bare_median() { # filter expected
    local output
    output="$("$work/bare" "$uri" "$base" "$1" "$bare_rounds")" || fail "the bare search for $1 failed"
    [ "$(head -n 1 <<<"$output")" = "entries $2" ] || fail "the bare search for $1 found ${output%%$'\n'*}, expected $2"
    tail -n +$((bare_warm_up + 2)) <<<"$output" | median
}

# The instructions of one bare search after the warm-up: callgrind dumps
# before every round, so dump N+1 holds round N alone (dump 1 the start and
# the bind, the last file the last round and the exit).
bare_instructions() { # filter
    [ "$callgrind" -eq 1 ] || { echo -; return; }
    local dumps="$work/callgrind-bare"
    rm -rf "$dumps" && mkdir "$dumps"
    valgrind --tool=callgrind --dump-before=search_and_read --callgrind-out-file="$dumps/out" \
        --log-file="$dumps/log" "$work/bare" "$uri" "$base" "$1" "$bare_rounds" >/dev/null ||
        fail "the bare search for $1 failed under callgrind"
    steady_instructions "$dumps/out" $((bare_warm_up + 2)) "$bare_rounds" || exit 1
}

# The median of the instructions in the numbered callgrind dumps FIRST to
# LAST of a run (files PREFIX.N).
steady_instructions() { # prefix first last
    local n
    for ((n = $2; n <= $3; n++)); do
        [ -f "$1.$n" ] || fail "callgrind wrote no dump $1.$n"
    done
    for ((n = $2; n <= $3; n++)); do
        awk '/^totals:/ { print $2; exit }' "$1.$n"
    done | median
}

# A contender is a pair of arrays, NAME_env (the environment a web server
# gives) and NAME_cmd (the command line); run_as runs one behind a prefix
# command.
run_as() { # contender prefix...
    local -n environment="$1_env" line="$1_cmd"
    shift
    env -i PATH="$PATH" "${environment[@]}" "$@" "${line[@]}"
}

# The instructions of one whole run of a contender (callgrind), or -
# without valgrind.
instructions() { # contender
    [ "$callgrind" -eq 1 ] || { echo -; return; }
    run_as "$1" valgrind --tool=callgrind --callgrind-out-file=/dev/null 2>&1 >/dev/null |
        awk '/Collected :/ { print $NF }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ms() { [ "$1" = - ] && echo - || awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e3 }'; }
mega() { [ "$1" = - ] && echo - || awk -v n="$1" 'BEGIN { printf "%.2f", n / 1e6 }'; }
ratio() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
