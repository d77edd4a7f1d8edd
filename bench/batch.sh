#!/usr/bin/env bash
# The batch benchmark: the examples copied 40 times (BENCH_COPIES) into a
# tree of folders with blanks (640 scripts with their reference files),
# converted
#   - by a shell loop of `yarshift SCRIPT /Q` (two phases, one child each),
#   - by `yarshift-batch -j 1`,
#   - by `yarshift-batch -j N` for N = 2, 4, 8 and every hardware thread.
# Each run starts from a tree without outputs, so every run writes them all.
# Then `yarshift-batch --check` on 1 and every thread over the converted tree
# shows the conversions alone, without writing: the difference is what
# writing every file whole (flushed to disk in groups before each is renamed
# over its target) costs. The floor of writing a tree is measured too: `cp -r` of the
# tree without outputs into a new folder followed by `sync`. Prints the
# median of the repeats: seconds, scripts per second, the speed-up over the
# shell loop, the scaling over one thread and the time against the copy.
#
#   bash bench/batch.sh [repeats]      (default 3; the shell loop runs once
#                                       unless BENCH_LOOP_REPEATS says more)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
repeats=${1:-3}
loop_repeats=${BENCH_LOOP_REPEATS:-1}
build=$root/build-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v cmake >/dev/null 2>&1 && command -v ninja >/dev/null 2>&1 || bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target yarshift yarshift-batch -- -j4 >/dev/null

tree=$work/tree
copies=${BENCH_COPIES:-40}
for copy in $(seq 0 $((copies - 1))); do
  folder="$tree/group $((copy % 4))/copy $copy"
  mkdir -p "$folder"
  cp "$root"/examples/*.yar "$root"/examples/*.ini "$folder/"
done
scripts=$(find "$tree" -name '*.yar' | wc -l)

clean() { find "$tree" -name '*.ya3' -delete; }

loop() {
  find "$tree" -name '*.yar' -print0 | while IFS= read -r -d '' script; do
    (cd "$(dirname "$script")" && "$build/yarshift" "$(basename "$script")" /Q >/dev/null)
  done
}

# median REPEATS COMMAND...: the median wall time of the command, each run
# on a tree without outputs (unless KEEP_OUTPUTS is set).
median() {
  local count=$1
  shift
  local times=()
  for _ in $(seq "$count"); do
    [ -n "${KEEP_OUTPUTS:-}" ] || clean
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# copy_tree: the I/O floor, the tree copied and made durable.
copy_tree() {
  rm -rf "$work/copy"
  cp -r "$tree" "$work/copy"
  sync
}

threads=$(nproc)
echo "$scripts scripts, $threads hardware threads, median of $repeats runs (shell loop: $loop_repeats)"
copy_time=$(median "$repeats" copy_tree)
rm -rf "$work/copy"
printf '%-26s %9s %12s %10s %9s %8s\n' run seconds scripts/s vs-loop scaling vs-cp
printf '%-26s %9.3f %12.0f %10s %9s %8s\n' "cp -r + sync" "$copy_time" \
  "$(awk -v n="$scripts" -v t="$copy_time" 'BEGIN { print n / t }')" "-" "-" "1.00x"
loop_time=$(median "$loop_repeats" loop)
printf '%-26s %9.3f %12.0f %10s %9s %7.2fx\n' "shell loop of yarshift /Q" "$loop_time" \
  "$(awk -v n="$scripts" -v t="$loop_time" 'BEGIN { print n / t }')" "1.0x" "-" \
  "$(awk -v a="$loop_time" -v b="$copy_time" 'BEGIN { print a / b }')"
one=""
for jobs in 1 2 4 8 "$threads"; do
  [ "$jobs" -gt "$threads" ] && continue
  t=$(median "$repeats" "$build/yarshift-batch" -j "$jobs" "$tree")
  [ -z "$one" ] && one=$t
  printf '%-26s %9.3f %12.0f %9.1fx %8.2fx %7.2fx\n' "yarshift-batch -j $jobs" "$t" \
    "$(awk -v n="$scripts" -v t="$t" 'BEGIN { print n / t }')" \
    "$(awk -v a="$loop_time" -v b="$t" 'BEGIN { print a / b }')" \
    "$(awk -v a="$one" -v b="$t" 'BEGIN { print a / b }')" \
    "$(awk -v a="$t" -v b="$copy_time" 'BEGIN { print a / b }')"
done
"$build/yarshift-batch" "$tree" >/dev/null
check_one=""
for jobs in 1 "$threads"; do
  t=$(KEEP_OUTPUTS=1 median "$repeats" "$build/yarshift-batch" --check -j "$jobs" "$tree")
  [ -z "$check_one" ] && check_one=$t
  printf '%-26s %9.3f %12.0f %10s %8.2fx %8s\n' "yarshift-batch --check -j $jobs" "$t" \
    "$(awk -v n="$scripts" -v t="$t" 'BEGIN { print n / t }')" "-" \
    "$(awk -v a="$check_one" -v b="$t" 'BEGIN { print a / b }')" "-"
done
