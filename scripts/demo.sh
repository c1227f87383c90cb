#!/usr/bin/env bash
# The main job: builds quorlex.cgi and shows its version line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
./build/quorlex.cgi -v
