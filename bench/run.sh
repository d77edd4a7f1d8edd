#!/usr/bin/env bash
# The conversion benchmark: generates scripts of 10 thousand, 100 thousand
# and 1 million lines from the example corpus (labels and variables renamed
# per copy, so the number of distinct symbols grows with the script),
# converts each in one phase (/1) and in two phases (the default, with its
# phase-one child), and prints lines per second, megabytes per second and
# peak memory for each, beside a plain sed pass over the same file.
#
#   bash bench/run.sh [repeats]      (default 3; the median is shown, with
#                                     the spread of the repeats)
#
# BENCH_SIZES overrides the sizes ("10000 100000 1000000"); BENCH_DEFINITIONS
# and BENCH_CORPUS the definitions file and the scripts the copies are made of.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
repeats=${1:-3}
sizes=${BENCH_SIZES:-"10000 100000 1000000"}
definitions=${BENCH_DEFINITIONS:-$root/data/Yarshift.dat}
corpus=${BENCH_CORPUS:-$root/examples/*.yar}
build=$root/build-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v cmake >/dev/null 2>&1 && command -v ninja >/dev/null 2>&1 || bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target yarshift -- -j4 >/dev/null
program=$build/yarshift

# measure COMMAND...: runs it `repeats` times; prints "median min max peakKB".
measure() {
  local times=() peak=0
  for _ in $(seq "$repeats"); do
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    read -r kb <"$work/time"
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v peak="$peak" '
    { t[NR] = $1 } END { printf "%s %s %s %s\n", t[int((NR + 1) / 2)], t[1], t[NR], peak }'
}

printf '%-9s %-10s %9s %12s %8s %10s %14s %12s\n' lines run seconds lines/s MB/s peak-MB \
  "spread (s)" "us/line"
for size in $sizes; do
  script=$work/bench$size.yar
  # shellcheck disable=SC2086
  python3 bench/generate.py "$size" "$definitions" "$script" $corpus
  bytes=$(stat -c %s "$script")
  for mode in one-phase two-phase sed; do
    case $mode in
      one-phase) result=$(measure "$program" "$script" /1 /q "$definitions") ;;
      two-phase) result=$(measure "$program" "$script" /q "$definitions") ;;
      sed) result=$(measure sh -c "sed -e 's/,/, /g' '$script' >'$work/sed.out'") ;;
    esac
    read -r median low high peak <<<"$result"
    awk -v n="$size" -v b="$bytes" -v t="$median" -v lo="$low" -v hi="$high" -v p="$peak" \
      -v mode="$mode" 'BEGIN {
        if (t <= 0) t = 0.005
        printf "%-9d %-10s %9.3f %12.0f %8.1f %10.1f %6.3f-%-7.3f %12.2f\n",
          n, mode, t, n / t, b / t / 1048576, p / 1024, lo, hi, t / n * 1e6 }'
  done
  rm -f "$work"/*.ya3 "$work"/*.in_ "$work"/*.ini
done
