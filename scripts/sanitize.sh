#!/usr/bin/env bash
# Builds the program and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the suite. Any memory fault, leak or
# undefined behaviour ends the test run with a report and fails the script.
# Then builds them with ThreadSanitizer and runs what starts threads (the
# writer's and the script reader's threads for a large file, conversions
# side by side, the batch program's workers): any data race fails the
# script.
#
#   bash scripts/sanitize.sh    (build folders: build-sanitize, build-sanitize-thread)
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

thread_build=${SANITIZE_THREAD_BUILD:-build-sanitize-thread}
cmake -S . -B "$thread_build" -G Ninja -DYARSHIFT_SANITIZE_THREAD=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$thread_build" --target yarshift_tests yarshift -- -j"${SANITIZE_JOBS:-4}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
# The tests that start threads carry the label "threads" (CMakeLists.txt).
ctest --test-dir "$thread_build" -L threads -j"${SANITIZE_JOBS:-4}" --output-on-failure
# A conversion whose output fills many of the writer's blocks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/generate.py 50000 data/Yarshift.dat "$work/big.yar" examples/*.yar
status=0
"$thread_build/yarshift" "$work/big.yar" /1 /q data/Yarshift.dat >/dev/null || status=$?
# 2 is a conversion with something to check, as this script's is.
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  echo "sanitize: the conversion under ThreadSanitizer failed ($status)" >&2
  exit 1
fi
