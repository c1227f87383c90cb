#!/usr/bin/env bash
# Installs what building, testing and serving Quorlex needs, from Debian's
# packages. As root it installs what is missing with apt-get; otherwise it
# names the exact command to run and stops.
set -euo pipefail

packages=(
  g++ cmake make
  libldap-dev libsasl2-dev libcgicc-dev libgtest-dev
  libicu-dev pkg-config libgnutls28-dev nlohmann-json3-dev
  slapd ldap-utils gnutls-bin
  lighttpd apache2
  libfcgi-dev libfcgi-bin spawn-fcgi nginx-light
  chromium chromium-driver
  libxml2-utils
  python3-vobject
  nodejs npm
  time curl
  netbase
  mandoc
  debhelper dpkg-dev fakeroot lintian
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# A node and npm that came with the machine rather than from Debian serve
# as well, and so does any Java runtime (the markup checker runs on it).
if command -v node >/dev/null 2>&1; then
  missing=("${missing[@]/nodejs/}")
fi
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm/}")
fi
# Any nginx flavour serves the FastCGI tests.
if [ -x /usr/sbin/nginx ]; then
  missing=("${missing[@]/nginx-light/}")
fi
if ! command -v java >/dev/null 2>&1; then
  missing+=(default-jre-headless)
fi
read -r -a missing <<<"${missing[*]:-}"

# The JavaScript vCard parser of the tests, as its lock file names it, in
# the tests' own folder.
clients="$(dirname "$0")/../tests/clients"
# A folder installed from another version of the lock file is installed
# anew: the sum of the lock file it came from is kept beside the packages.
installed_from_lock() { # folder
  [ -f "$1/node_modules/.lock-sum" ] &&
    [ "$(cat "$1/node_modules/.lock-sum")" = "$(sha256sum <"$1/package-lock.json")" ]
}
remember_lock() { # folder
  sha256sum <"$1/package-lock.json" >"$1/node_modules/.lock-sum"
}
install_clients() {
  if ! installed_from_lock "$clients"; then
    echo "Installing the tests' npm packages into tests/clients"
    (cd "$clients" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) && remember_lock "$clients"
  fi
}

# The page checkers of the browser tests (an accessibility engine and the
# markup checker) come from npm into tests/web/checkers, at the versions of
# its lock file. Their install scripts are not run: the markup checker runs
# on the machine's own Java.
checkers="$(dirname "$0")/../tests/web/checkers"
install_checkers() {
  if ! installed_from_lock "$checkers"; then
    echo "Installing the page checkers into tests/web/checkers"
    (cd "$checkers" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null) &&
      remember_lock "$checkers"
  fi
}

if [ "${#missing[@]}" -eq 0 ]; then
  install_clients
  install_checkers
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Quorlex needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# The directory server package must not start or configure a server of the
# machine's own: the tests and the demo run theirs.
echo "slapd slapd/no_configuration boolean true" | debconf-set-selections
# Nor may a package start a web or directory service while it installs.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod +x "$policy"
  own_policy=1
fi
trap '[ "$own_policy" -eq 1 ] && rm -f "$policy"' EXIT
apt-get install -y -qq "${missing[@]}" >/dev/null
install_clients
install_checkers
