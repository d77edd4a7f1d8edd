#!/usr/bin/env bash
# The flow benchmark: converts COUNT generated scripts (tests/flow) and every
# pattern of tests/flow/patterns with the built program, in the default mode
# and with /1, runs each script and its output side by side with the same
# answers to their tests, and prints the shares: clean and equivalent,
# marked (exit 2), wrong with exit 0, failed, and how many outputs needed
# helper variables; then the clean share of each shape and each pattern's
# outcome.
#
#   bash bench/flow.sh [count] [seed]      (default 2000 scripts, seed 1)
#
# FLOW_PROGRAM names a program to convert with instead of build/yarshift;
# FLOW_KEEP keeps the work folder (its path is printed) for a look at the
# scripts and outputs; FLOW_JOBS the conversions run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
count=${1:-2000}
seed=${2:-1}
build=${FLOW_BUILD:-$root/build}
if [ ! -x "$build/yarshift-flow" ] || [ ! -x "$build/yarshift" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target yarshift yarshift-flow >/dev/null
fi
program=${FLOW_PROGRAM:-$build/yarshift}
work=$(mktemp -d)
if [ -n "${FLOW_KEEP:-}" ]; then
  echo "work folder: $work"
else
  trap 'rm -rf "$work"' EXIT
fi
"$build/yarshift-flow" measure "$program" "$seed" "$count" "$work" "$root/tests/flow/patterns" \
  "${FLOW_JOBS:-$(nproc)}"
