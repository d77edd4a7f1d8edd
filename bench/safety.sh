#!/usr/bin/env bash
# Figures for the bounds of the conversion:
#   - statement selection among definitions that share one name: 5,000,
#     10,000 and 20,000 definitions "Op#1v<i>?, <Value>" with as many script
#     lines, each line naming one of them (the time should grow with the
#     script, not with its square);
#   - the output of a script of 4,000 labels that nothing references (each
#     opens a loop that is never closed): its size, kept small by the
#     indentation limit.
#
#   bash bench/safety.sh [program]    (default: a release build in build-bench;
#                                      each time is the median of five runs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

program=${1:-}
if [ -z "$program" ]; then
  build=$root/build-bench
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target yarshift -- -j4 >/dev/null
  program=$build/yarshift
fi

seconds() { # COMMAND...: the median wall time of five runs, in seconds
  local start end i
  for i in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$@" >/dev/null || true
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }'
  done | sort -n | sed -n 3p
}

echo "same-name definitions: definitions/lines, seconds, microseconds per line"
for n in 5000 10000 20000; do
  dir=$work/same$n
  mkdir -p "$dir"
  awk -v n="$n" 'BEGIN {
    print "Same-name benchmark"; print "one name, many discriminators"
    for (i = 1; i <= n; ++i) { print "Op#1v" i "?, <Value>"; print "-> op" i "(#1)"; print "" }
  }' >"$dir/Yarshift.dat"
  # Every line names a different definition, the later ones most of all.
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; ++i) print "Op, v" (n + 1 - i) }' >"$dir/s.yar"
  t=$(seconds "$program" "$dir/s.yar" /1 /Q "$dir/Yarshift.dat")
  [ "$n" = 5000 ] && first=$t
  echo "$n $t $first" |
    awk '{ printf "%6d  %7.3f s  %6.1f us/line  %4.1fx the time of 5,000\n", $1, $2, $2 * 1e6 / $1, $2 / $3 }'
done

echo "unreferenced labels: labels, script bytes, output bytes"
dir=$work/labels
mkdir -p "$dir"
printf 'Labels benchmark\nlabels and one statement\nSay, <String>\n-> Say(#1)\n' >"$dir/Yarshift.dat"
awk 'BEGIN { for (i = 1; i <= 4000; ++i) { print "label_" i ":"; print "Say, line " i } }' >"$dir/l.yar"
# Exit status 2: converted, with the loops nothing closes marked.
"$program" "$dir/l.yar" /1 /Q "$dir/Yarshift.dat" >/dev/null || [ $? -eq 2 ]
echo "4000 $(stat -c %s "$dir/l.yar") $(stat -c %s "$dir/l.ya3")" |
  awk '{ printf "%6d  %8d  %10d (%.2f MB)\n", $1, $2, $3, $3 / 1e6 }'
