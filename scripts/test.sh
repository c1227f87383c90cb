#!/usr/bin/env bash
# Builds Quorlex twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
status=0
summary=()
for variant in plain sanitize; do
  dir=build
  flags=()
  if [ "$variant" = sanitize ]; then
    dir=build-asan
    flags=(-DQUORLEX_SANITIZE=ON)
  fi
  echo "== $variant build ($dir)"
  mkdir -p "$dir"
  if ! { cmake -S . -B "$dir" "${flags[@]}" && cmake --build "$dir" -j "$jobs"; } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "== $variant build FAILED"
    exit 1
  fi
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  if ctest --test-dir "$dir" -j "$jobs" --output-on-failure 2>&1 | tee "$dir/ctest.log"; then
    result=passed
  else
    result=FAILED
    status=1
  fi
  summary+=("$variant: $result ($(grep -Eo '[0-9]+% tests passed.*' "$dir/ctest.log" || echo 'no summary'))")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$status"
