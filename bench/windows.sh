#!/usr/bin/env bash
# The Windows program under Wine on the 10,000-line benchmark script: its
# window shown and minimised, in one phase (/1) and in two phases (whose
# phase-one child always shows its window), each ended by /Q. Prints the
# median seconds of each and the ratio shown / minimised.
#
#   bash bench/windows.sh [repeats]      (default 5)
#
# BENCH_LINES overrides the size of the script (10000). Needs what
# scripts/test-windows.sh installs (MinGW-w64, Wine, Xvfb); the Release build
# goes to build-win-bench, its Wine prefix beside it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-win-bench"
repeats=${1:-5}
lines=${BENCH_LINES:-10000}

if [ "${2:-}" != "--under-x" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  ninja -C "$build" -j4 yarshift >/dev/null
  mkdir -p "$build/bench"
  python3 "$root/bench/generate.py" "$lines" "$root/data/Yarshift.dat" "$build/bench/bench.yar" \
    "$root"/examples/*.yar
  exec timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash "$0" "$repeats" --under-x
fi

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# The server stays up between the runs, so that they time the program and
# not the start of Wine.
wineserver -p || true  # one left running by an earlier run serves as well
cd "$build/bench"
cp ../Yarshift.exe ../Yarshift.dat .

# run SHOW ARGS...: seconds of one run; SHOW is "min" or "normal".
run() {
  local show=$1
  shift
  local start=$EPOCHREALTIME
  # A conversion that needs checking exits 2: that is no failure of the run.
  if [ "$show" = min ]; then
    wine start /wait /min Yarshift.exe "$@" >/dev/null 2>&1 || true
  else
    wine start /wait Yarshift.exe "$@" >/dev/null 2>&1 || true
  fi
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# The first run warms the prefix and the file cache; it is not counted.
run min bench.yar /1 /q Yarshift.dat >/dev/null
printf '%-10s %10s %10s %8s\n' run shown minimised ratio
for mode in one-phase two-phase; do
  args=(bench.yar /q Yarshift.dat)
  [ "$mode" = one-phase ] && args=(bench.yar /1 /q Yarshift.dat)
  shown=()
  minimised=()
  # Paired runs, alternating, so that a change of machine load touches both.
  for _ in $(seq "$repeats"); do
    shown+=("$(run normal "${args[@]}")")
    minimised+=("$(run min "${args[@]}")")
  done
  s=$(printf '%s\n' "${shown[@]}" | median)
  m=$(printf '%s\n' "${minimised[@]}" | median)
  awk -v mode="$mode" -v s="$s" -v m="$m" \
    'BEGIN { printf "%-10s %9.3fs %9.3fs %8.2f\n", mode, s, m, s / m }'
done
wineserver -k 2>/dev/null || true
