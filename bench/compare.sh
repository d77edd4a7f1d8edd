#!/usr/bin/env bash
# Byte identity of two builds on the benchmark scripts: converts one
# generated script with each program in five modes (one phase, two phases,
# /R, /C /P /S /I, /G /R), each in a folder of its own, and compares every
# file the runs leave (script, reference file, log and exit status).
#
#   bash bench/compare.sh OLD-PROGRAM NEW-PROGRAM [lines]   (default 1000000)
#
# BENCH_DEFINITIONS and BENCH_CORPUS as for bench/run.sh. Exits 1 at the
# first difference, naming the mode and the file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
old=$(realpath "$1") new=$(realpath "$2") size=${3:-1000000}
definitions=${BENCH_DEFINITIONS:-$root/data/Yarshift.dat}
corpus=${BENCH_CORPUS:-$root/examples/*.yar}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2086
python3 bench/generate.py "$size" "$definitions" "$work/bench.yar" $corpus

# run PROGRAM FOLDER SWITCHES...: converts a copy of the script in FOLDER,
# the log and the exit status beside it.
run() {
  local program=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  cp "$work/bench.yar" "$folder/bench.yar"
  local status=0
  (cd "$folder" && "$program" bench.yar "$@" "$definitions" >log 2>&1) || status=$?
  echo "$status" >"$folder/status"
}

modes=("/1" "" "/R" "/C /P /S /I" "/G /R")
names=(one two reference traces globals)
for i in "${!modes[@]}"; do
  # shellcheck disable=SC2086
  run "$old" "$work/old/${names[$i]}" ${modes[$i]}
  # shellcheck disable=SC2086
  run "$new" "$work/new/${names[$i]}" ${modes[$i]}
  if ! diff -r -q "$work/old/${names[$i]}" "$work/new/${names[$i]}"; then
    echo "outputs differ in mode '${modes[$i]}'" >&2
    exit 1
  fi
  echo "identical: mode '${modes[$i]}' ($(wc -c <"$work/new/${names[$i]}/bench.ya3") bytes)"
done
