#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit and widget tests
# (offscreen), end-to-end tests under Xvfb, and a bounded fuzzing run of the RTF reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
# The options are set here, not taken from the cache: the run command configures the same
# folder without tests.
cmake -G Ninja -B build -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_BUILD_TESTS=ON -DQUILLORY_BUILD_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 900 --no-tests=error
if [[ -x tests/fuzz/run-fuzz.sh ]]; then
  tests/fuzz/run-fuzz.sh "${QUILLORY_FUZZ_SECONDS:-60}"
fi
echo "All tests passed."
