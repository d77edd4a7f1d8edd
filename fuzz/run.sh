#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), makes their seed corpora from the shipped
# definitions file, the examples and the end-to-end fixtures, and runs every
# target for the given number of seconds.
#
#   bash fuzz/run.sh [seconds]        (default 60)
#
# FUZZ_JOBS targets run at the same time (default 2); FUZZ_TARGETS names the
# targets to run (default all eleven; `flow` feeds the structuring with
# generated jump graphs and demands what tests/flow/check.h says, more with
# FLOW_FUZZ_DEMAND, see fuzz/fuzz_flow.cpp). A crash, a leak, a
# sanitizer report or a time-out fails the run; the input that caused it is
# left in build-fuzz/artifacts/. Corpora grow in build-fuzz/corpus/ and are
# reused by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
jobs=${FUZZ_JOBS:-2}
build=${FUZZ_BUILD:-$root/build-fuzz}
read -r -a targets <<<"${FUZZ_TARGETS:-arguments definitions script reference roundtrip report manifest flow batch_options exclude structurer}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "Installing: clang"
  run_as_root=()
  [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang
fi
command -v cmake >/dev/null 2>&1 && command -v ninja >/dev/null 2>&1 || bash scripts/setup.sh

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# The build's own lines are kept out of the run's output, but a failed
# build shows them: it says why.
if ! cmake --build "$build" -- -j4 >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "fuzz: the fuzz targets do not build" >&2
  exit 1
fi

separator=$'\n=====\n'
seeds=$build/seeds
rm -rf "$seeds"
for target in arguments definitions script reference roundtrip report manifest flow batch_options exclude structurer; do
  mkdir -p "$seeds/$target" "$build/corpus/$target"
done
mkdir -p "$build/artifacts"
n=0
seed() {  # seed TARGET FLAGBYTE PART...
  local target=$1 flag=$2 first=1
  shift 2
  n=$((n + 1))
  {
    printf "\\x$flag"
    for part in "$@"; do
      [ $first -eq 1 ] || printf '%s' "$separator"
      first=0
      cat "$part"
    done
  } >"$seeds/$target/seed$n"
}

definitions=(data/Yarshift.dat tests/e2e/*/Yarshift.dat)
for dat in "${definitions[@]}"; do
  [ -f "$dat" ] || continue
  seed definitions 00 "$dat"
  seed definitions 20 "$dat"
done
for script in examples/*.yar; do
  [ -f "$script" ] || continue
  seed script 00 data/Yarshift.dat "$script"
  seed script 1f data/Yarshift.dat "$script"
  ini=${script%.yar}.ini
  if [ -f "$ini" ]; then
    seed roundtrip 02 data/Yarshift.dat "$script" "$ini"
  else
    seed roundtrip 02 data/Yarshift.dat "$script"
  fi
done
for case in tests/e2e/*/; do
  [ -f "$case/Yarshift.dat" ] || continue
  for script in "$case"*.yar; do
    [ -f "$script" ] || continue
    seed script 00 "$case/Yarshift.dat" "$script"
    seed script 1f "$case/Yarshift.dat" "$script"
    if [ -f "$case/script.ini" ]; then
      seed roundtrip 02 "$case/Yarshift.dat" "$script" "$case/script.ini"
    else
      seed roundtrip 02 "$case/Yarshift.dat" "$script"
    fi
  done
  args=$case/args
  [ -f "$args" ] && seed arguments 00 "$args" && seed arguments 01 "$args"
done
# Reports of scripts in Windows-1252 and in UTF-8, with a diff of each.
printf '\x10tree/caf\xe9.yar\n=====\nB\x80gus\xe9, 1\n=====\n--- a.ya3\n+++ a.ya3\n@@ -1 +1 @@\n-x\r\n+caf\xe9\r\n' \
  >"$seeds/report/cp1252"
printf '\x36sub dir/n\xc3\xa9.yar\n=====\n\xe2\x82\xac \xf0\x9f\x98\x80\n=====\n' >"$seeds/report/utf8"
# Manifests and diffs: an output and the output of another script, a
# manifest with an escaped name, CRLF and damaged lines.
outputs=(examples/*.ya3)
for i in 0 2 4; do
  [ -f "${outputs[$i]}" ] && [ -f "${outputs[$((i + 1))]}" ] || continue
  { printf 'a.ya3%s' "$separator"; cat "${outputs[$i]}"
    printf '%s' "$separator"; cat "${outputs[$((i + 1))]}"; } >"$seeds/manifest/outputs$i"
done
digest=$(printf '%064d' 7)
printf 'sub/a b.ya3\n=====\n%s  a.ya3\r\n\\%s  x\\\\y\\n.ya3\nbad line\n=====\n%s  a.ya3\n' \
  "$digest" "$digest" "$digest" >"$seeds/manifest/lines"
# The flow target's input is the generator's choices: two phases or one,
# then a byte a choice.
for k in $(seq 0 31); do
  byte=$(printf '\\%03o' $((k * 8)))
  { printf "\\$(printf %03o $((k % 2)))"; for _ in $(seq 1 48); do printf "$byte"; done; } \
    >"$seeds/flow/seed$k"
done
# The batch's command lines, one argument per NUL-ended piece, and exclude
# patterns against paths of the examples.
nul_join() { printf '%s\0' "$@"; }
nul_join --check --exclude 'old*' -j 4 tree >"$seeds/batch_options/check"
nul_join --reference --output-dir out -d data/Yarshift.dat a.yar b >"$seeds/batch_options/output"
nul_join --stdout --format json a.yar >"$seeds/batch_options/stdout"
nul_join --diff --force --one-phase --insert-source --neutral-header t >"$seeds/batch_options/diff"
nul_join --help >"$seeds/batch_options/help"
nul_join -0 --files-from - --quiet --report page.html >"$seeds/batch_options/files_from"
for pattern in '*.yar' '**/[a-m]*.YAR' 'old' '*a*a*b' 'd/*/x?.yar' '[!a-c]*'; do
  for path in examples/*.yar; do
    printf '%s\0%s' "$pattern" "$path" >"$seeds/exclude/seed$n"
    n=$((n + 1))
  done
done
empty=$(mktemp)
# Files only: a case may hold a folder under a reference file's name.
for ini in $(find tests/e2e examples -type f \( -name '*.ini' -o -name '*.in_' \) | grep -v /expected/); do
  seed reference 02 "$ini" tests/e2e/ref_include/lib.ini
  seed reference 82 "$ini" "$empty"
done
rm -f "$empty"
# The structurer's input is read a byte a line: a few graphs to start from
# (a loop, a test over a jump, a call and its return).
for graph in '\x1b\x00\x1a\x0b' '\x09\x00\x13\x00\x0b\x1b' '\x04\x05\x06\x00\x0d'; do
  n=$((n + 1))
  printf "$graph" >"$seeds/structurer/seed$n"
done

status=0
run_target() {
  local target=$1
  local log=$build/fuzz_$target.log
  # Each target writes only into its own work folder; the corpus folder
  # gathers what it finds, the seeds stay as they are.
  if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/artifacts/${target}-" \
      "$build/corpus/$target" "$seeds/$target" >"$log" 2>&1; then
    echo "fuzz_$target: clean, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions, $(grep -o 'cov: [0-9]*' "$log" | tail -1) in ${seconds}s"
  else
    echo "fuzz_$target: FAILED, see $log"
    tail -40 "$log"
    return 1
  fi
}

pids=()
names=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
  names+=("$target")
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
