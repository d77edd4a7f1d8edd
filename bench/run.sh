#!/usr/bin/env bash
# The conversion benchmark: generates scripts of 10 thousand, 100 thousand
# and 1 million lines from the example corpus (labels and variables renamed
# per copy, so the number of distinct symbols grows with the script) and
# times, on the same file and in one run, a conversion in one phase (/1), in
# two phases (the default, with its phase-one child), the plainest sed pass
# (`s/a/b/`), a sed pass that rewrites every comma (`s/,/;/g`) and a plain
# `cat > file` copy (the I/O floor). The commands take turns within each
# repeat, so a drift of the machine's speed touches all of them alike; the
# medians of the repeats are shown with the ratios one/sed (against
# `s/a/b/`), one/sed2 (against `s/,/;/g`), two/one and one/cat, the time per
# script line and the peak memory of the one-phase conversion per script
# line. The log goes to /dev/null.
#
# Each size is measured for two shapes of script: "all", copies of every
# example, and "labels", copies of the examples with the most labels, loops
# and ERRORLEVEL tests (maintenance, installer, nested_tests, deploy_agents,
# file_jobs), where label structuring and ERRORLEVEL handling weigh more.
#
#   bash bench/run.sh [repeats]      (default 5)
#
# BENCH_SIZES overrides the sizes ("10000 100000 1000000"); BENCH_SHAPES the
# shapes ("all labels"); BENCH_DEFINITIONS and BENCH_CORPUS the definitions
# file and the scripts the copies of "all" are made of; BENCH_PROGRAM a
# program to time instead of a fresh Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
repeats=${1:-5}
sizes=${BENCH_SIZES:-"10000 100000 1000000"}
definitions=${BENCH_DEFINITIONS:-$root/data/Yarshift.dat}
corpus=${BENCH_CORPUS:-$root/examples/*.yar}
shapes=${BENCH_SHAPES:-"all labels"}
labels_corpus="maintenance installer nested_tests deploy_agents file_jobs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "${BENCH_PROGRAM:-}" ]; then
  program=$BENCH_PROGRAM
else
  build=$root/build-bench
  command -v cmake >/dev/null 2>&1 && command -v ninja >/dev/null 2>&1 || bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target yarshift -- -j4 >/dev/null
  program=$build/yarshift
fi

# once NAME COMMAND...: runs the command once, appends "seconds peakKB" to
# $work/NAME.
once() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  # A conversion that needs checking exits 2: that is no failure of the run.
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v kb="$(tail -n 1 "$work/time")" \
    'BEGIN { printf "%.6f %d\n", b - a, kb }' >>"$work/$name"
}

# median NAME FIELD: the median of that field over the repeats.
median() {
  cut -d' ' -f"$2" "$work/$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# corpus_of SHAPE: the scripts the copies of that shape are made of.
corpus_of() {
  if [ "$1" = labels ]; then
    for name in $labels_corpus; do printf '%s ' "$root/examples/$name.yar"; done
  else
    # shellcheck disable=SC2086
    printf '%s ' $corpus
  fi
}

printf '%-9s %-7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %9s\n' lines shape one-s two-s \
  sed-s sed2-s cat-s one/sed one/sed2 two/one one/cat us/line peak-B/ln
for size in $sizes; do
  for shape in $shapes; do
    script=$work/bench$size.yar
    # shellcheck disable=SC2046
    python3 bench/generate.py "$size" "$definitions" "$script" $(corpus_of "$shape")
    rm -f "$work"/one "$work"/two "$work"/sed "$work"/sed2 "$work"/cat
    for _ in $(seq "$repeats"); do
      once one "$program" "$script" /1 /q "$definitions"
      once two "$program" "$script" /q "$definitions"
      once sed sh -c "exec sed -e 's/a/b/' '$script' >'$work/sed.out'"
      once sed2 sh -c "exec sed -e 's/,/;/g' '$script' >'$work/sed.out'"
      once cat sh -c "exec cat '$script' >'$work/cat.out'"
    done
    one=$(median one 1) two=$(median two 1) sed=$(median sed 1) sed2=$(median sed2 1)
    cat=$(median cat 1) peak=$(median one 2)
    awk -v n="$size" -v shape="$shape" -v one="$one" -v two="$two" -v sed="$sed" \
      -v sed2="$sed2" -v cat="$cat" -v kb="$peak" 'BEGIN {
      printf "%-9d %-7s %8.3f %8.3f %8.3f %8.3f %8.3f %8.2f %8.2f %8.2f %8.1f %8.2f %9.1f\n",
        n, shape, one, two, sed, sed2, cat, one / sed, one / sed2, two / one, one / cat,
        one / n * 1e6, kb * 1024 / n }'
    rm -f "$work"/*.ya3 "$work"/*.in_ "$work"/*.ini "$work"/*.out
  done
done
