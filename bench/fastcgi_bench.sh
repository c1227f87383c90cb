#!/bin/bash
# CGI and FastCGI side by side: the same searches through lighttpd, once
# with mod_cgi (a process per request) and once with mod_fastcgi (workers
# that lighttpd starts with bin-path), on a directory of 1,000 generated
# people.
#
# Usage: bench/fastcgi_bench.sh [REQUESTS]      (default 400 per figure)
#
# For a search of 20 entries (sn=Family7) and one of 500 (givenName=Given1)
# it prints, per mode, the median latency of sequential requests and the
# requests per second with 8 concurrent clients (ApacheBench, "ab"), and
# the ratio of the FastCGI figures to the CGI ones. Through the FastCGI
# workers alone it then measures the finding of people on Html5 pages: a
# result page of 20 entries, the suggestions while typing (at most 8
# names) for the same people, and the same page with letters folded
# (SearchFolding), each against the plain page. The directory server and
# lighttpd are its own, on free ports of 127.0.0.1, stopped on every exit.
#
# Needs a built program (cmake -S . -B build && cmake --build build), slapd,
# ldap-utils, lighttpd and ab (Debian package apache2-utils).

set -u
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
program="${QUORLEX_CGI:-$root/build/quorlex.cgi}"
requests="${1:-400}"
people=1000

fail() {
    echo "fastcgi_bench: $*" >&2
    exit 1
}

[[ "$requests" =~ ^[1-9][0-9]*$ ]] || fail "REQUESTS must be a positive number"
[ -x "$program" ] || fail "no program at $program (build it: cmake -S . -B build && cmake --build build)"
command -v ab >/dev/null || fail "ab not found (apt-get install apache2-utils)"
[ -x /usr/sbin/lighttpd ] || fail "lighttpd not found (apt-get install lighttpd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/quorlex-fcgi-bench.XXXXXX")" || fail "cannot create a work directory"
state="$work/directory"
lighttpd_pid=
cleanup() {
    [ -n "$lighttpd_pid" ] && kill "$lighttpd_pid" 2>/dev/null && wait "$lighttpd_pid" 2>/dev/null
    bash "$root/tests/fixture/stop-slapd.sh" "$state" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Person i has sn Family(i mod 50) (20 people each) and givenName
# Given(i mod 2) (500 each).
generate_ldif() {
    printf 'dn: dc=example,dc=org\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n'
    printf 'dn: ou=People,dc=example,dc=org\nobjectClass: organizationalUnit\nou: People\n\n'
    awk -v n="$people" 'BEGIN {
        for (i = 0; i < n; i++) {
            given = "Given" (i % 2); family = "Family" (i % 50); cn = given " " family " " i
            printf "dn: cn=%s,ou=People,dc=example,dc=org\n", cn
            printf "objectClass: inetOrgPerson\ncn: %s\nsn: %s\ngivenName: %s\n", cn, family, given
            printf "mail: person%d@example.org\ntelephoneNumber: +1 (555) %07d\n\n", i, i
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
field:cn:F:F:Name:name:F:T:F:30:0:FN:F
field:sn:F:F:Surname:surname:T:T:T:30:0:N:F
field:givenName:F:F:Given name:given:T:T:T:30:0:+:F
field:mail:F:F:E-mail:mail:T:T:T:40:0:EMAIL;INTERNET:F
field:telephoneNumber:F:F:Telephone:phone:T:T:T:20:0:TEL;WORK:F
CONF
    local folding
    for folding in F T; do
        cat <<CONF
START:html5-$folding
PageType:Html5
LdapServer:127.0.0.1
LdapPort:$(cat "$state/port")
SearchBase:ou=People,dc=example,dc=org
SortResultsBy:sn
ResultPageSize:20
QuickSearch:cn sn givenName mail
SearchSuggestions:T
SearchFolding:$folding
field:cn:F:F:Name:name:F:T:F:30:0:FN:F
field:sn:F:F:Surname:surname:T:T:T:30:0:N:F
field:givenName:F:F:Given name:given:T:T:T:30:0:+:F
field:mail:F:F:E-mail:mail:T:T:T:40:0:EMAIL;INTERNET:F
field:telephoneNumber:F:F:Telephone:phone:T:T:T:20:0:TEL;WORK:F
CONF
    done
}

# Starts lighttpd on a free port, trying another one when the port was
# taken meanwhile; sets port and lighttpd_pid.
start_lighttpd() { # mode
    local attempt
    for attempt in 1 2 3 4 5; do
        try_lighttpd "$1" && return
    done
    fail "lighttpd did not start: $(cat "$work/lighttpd.out" "$work/lighttpd-error.log" 2>/dev/null)"
}

try_lighttpd() { # mode
    local gateway
    port="$(bash "$root/scripts/free-port.sh")" || fail "no free port"
    if [ "$1" = cgi ]; then
        gateway='$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( "" => "" ) }'
        modules='"mod_alias", "mod_setenv", "mod_cgi"'
    else
        gateway="fastcgi.server = ( \"/cgi-bin/quorlex.cgi\" => (( \"socket\" => \"$work/quorlex.sock\",
            \"bin-path\" => \"$work/cgi-bin/quorlex.cgi\", \"max-procs\" => 8, \"check-local\" => \"disable\" )) )"
        modules='"mod_alias", "mod_setenv", "mod_fastcgi"'
    fi
    cat >"$work/lighttpd.conf" <<CONF
server.modules = ( $modules )
server.bind = "127.0.0.1"
server.port = $port
server.document-root = "$work/www"
server.errorlog = "$work/lighttpd-error.log"
server.max-connections = 256
alias.url = ( "/cgi-bin/" => "$work/cgi-bin/" )
$gateway
setenv.add-environment = ( "QUORLEX_CONF" => "$work/quorlex.conf" )
CONF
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

stop_lighttpd() {
    kill "$lighttpd_pid" 2>/dev/null
    wait "$lighttpd_pid" 2>/dev/null
    lighttpd_pid=
}

# median latency in ms of sequential requests, then requests per second at 8
measure() { # port query
    local url="http://127.0.0.1:$1/cgi-bin/quorlex.cgi?$2"
    ab -q -n 20 -c 8 "$url" >/dev/null 2>&1 # warm-up: workers started, caches filled
    ab -q -n "$requests" -c 1 -e "$work/percentiles.csv" "$url" >/dev/null 2>&1
    awk -F, '$1 == 50 { printf "%.2f\n", $2 }' "$work/percentiles.csv"
    ab -q -n "$requests" -c 8 "$url" 2>/dev/null | awk '/^Requests per second:/ { print $4 }'
}

mkdir -p "$work/www" "$work/cgi-bin"
ln -s "$program" "$work/cgi-bin/quorlex.cgi"
generate_ldif >"$work/people.ldif"
bash "$root/tests/fixture/start-slapd.sh" "$state" "$here/slapd.conf.in" "$work/people.ldif" >/dev/null ||
    fail "the directory server did not start"
write_config >"$work/quorlex.conf"

declare -A figure
searches=("small:selectoption=surname&searchfor=Family7" "large:selectoption=given&searchfor=Given1")
finding=("page:html5-F&selectoption=surname&searchfor=Family7"
         "suggest:html5-F&suggest=Family7"
         "folded:html5-T&selectoption=surname&searchfor=Family7"
         "quick:html5-F&selectoption=All+fields&searchfor=Family7"
         "quickfolded:html5-T&selectoption=All+fields&searchfor=Family7")
for mode in cgi fastcgi; do
    start_lighttpd "$mode"
    for search in "${searches[@]}"; do
        name="${search%%:*}"
        result=($(measure "$port" "quorlexdomain=bench&${search#*:}"))
        figure[$mode,$name,latency]="${result[0]:-?}"
        figure[$mode,$name,rate]="${result[1]:-?}"
    done
    if [ "$mode" = fastcgi ]; then
        for search in "${finding[@]}"; do
            name="${search%%:*}"
            result=($(measure "$port" "quorlexdomain=${search#*:}"))
            figure[find,$name,latency]="${result[0]:-?}"
            figure[find,$name,rate]="${result[1]:-?}"
        done
    fi
    stop_lighttpd
done

printf '%-28s %12s %12s %8s\n' "search (entries)" CGI FastCGI ratio
for search in "${searches[@]}"; do
    name="${search%%:*}"
    entries=$([ "$name" = small ] && echo 20 || echo 500)
    printf '%-28s %9s ms %9s ms %8s\n' "$entries: median latency" "${figure[cgi,$name,latency]}" \
        "${figure[fastcgi,$name,latency]}" \
        "$(awk -v a="${figure[fastcgi,$name,latency]}" -v b="${figure[cgi,$name,latency]}" 'BEGIN { printf "%.2f", a / b }')"
    printf '%-28s %8s r/s %8s r/s %8s\n' "$entries: 8 clients" "${figure[cgi,$name,rate]}" \
        "${figure[fastcgi,$name,rate]}" \
        "$(awk -v a="${figure[fastcgi,$name,rate]}" -v b="${figure[cgi,$name,rate]}" 'BEGIN { printf "%.2f", a / b }')"
done

echo
printf '%-44s %12s %12s %8s\n' "Html5 through FastCGI (Family7)" latency "8 clients" "to page"
for search in "${finding[@]}"; do
    name="${search%%:*}"
    case "$name" in
        page) label="result page, 20 entries" ;;
        suggest) label="suggestions, 8 names" ;;
        folded) label="result page, 20 entries, folded" ;;
        quick) label="quick search page, 20 entries" ;;
        quickfolded) label="quick search page, 20 entries, folded" ;;
    esac
    printf '%-44s %9s ms %8s r/s %8s\n' "$label" "${figure[find,$name,latency]}" "${figure[find,$name,rate]}" \
        "$(awk -v a="${figure[find,$name,latency]}" -v b="${figure[find,page,latency]}" 'BEGIN { printf "%.2f", a / b }')"
done
