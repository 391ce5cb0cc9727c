#!/usr/bin/env bash
# Sets up, builds everything (debug, with tests and benchmarks) and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
