#!/usr/bin/env bash
# Sets up, builds everything (debug, with tests and benchmarks) and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The ADIF export is checked with an independent reader from npm (pinned by its lock file).
if command -v npm >/dev/null 2>&1; then
  npm ci --prefix tests/qso/adif_check --no-audit --no-fund --loglevel=error >/dev/null ||
    echo "warning: could not install the ADIF reader; its test will be skipped"
fi
# Warnings are errors here, so a change that adds one does not land.
cmake --preset debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build --preset debug
ctest --preset debug
