#!/usr/bin/env bash
# Builds the program and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the suite. Any memory fault, leak or
# undefined behaviour ends the test run with a report and fails the script.
#
#   bash scripts/sanitize.sh            (build folder: build-sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD:-build-sanitize}

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DYARSHIFT_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -- -j"${SANITIZE_JOBS:-4}"

# Undefined behaviour is reported and stops at once, like a memory fault.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure
