#!/usr/bin/env bash
# The whole test suite, as the README's test command and CI run it:
# installs what is missing, builds and runs the tests of the Linux program,
# cross-builds the Windows program and runs its tests under Wine, checks the
# Windows zip built from that cross build, runs the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every fuzz target
# briefly (FUZZ_SECONDS each, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure
bash scripts/test-windows.sh
bash tests/package/zip_test.sh build-win .
bash scripts/sanitize.sh
bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
