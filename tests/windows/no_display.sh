#!/usr/bin/env bash
# With no display the program can create no window. It must not pass for a
# conversion: nothing is converted, the exit status is 1, and the reason is
# given on standard error and in the debugger output, as there is no window
# to show it in.
#
# Usage: no_display.sh <Yarshift.exe> <fixture folder> <work folder>
# Runs under Wine with WINEPREFIX set, as scripts/test-windows.sh calls it.
# Taking DISPLAY away leaves Wine with no graphics driver for this process.
set -u
program=$1
fixture=$2
work=$3
passed=0
failed=0
check() {
  if [ "$1" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $2"
  fi
}

rm -rf "$work"
mkdir -p "$work"
cp "$fixture/Yarshift.dat" "$fixture/script.yar" "$work/"
cd "$work"
# /Q: a program that did get a window would end by itself, with status 0.
env -u DISPLAY WINEDEBUG=-all,+debugstr timeout 120 wine "$program" script.yar /1 /q Yarshift.dat \
  >stdout 2>stderr
status=$?
message="Yarshift: the program window cannot be created"
[ "$status" = 1 ]
check $? "no window: exit status 1, got $status"
tr -d '\r' <stderr | grep -q "^$message (system error [0-9]*); nothing was converted\.$"
check $? "no window: the reason on standard error"
grep "debugstr" stderr | grep -q "$message"
check $? "no window: the reason in the debugger output"
[ ! -e script.ya3 ]
check $? "no window: nothing is converted"
echo "windows no-display: $passed passed, $failed failed"
[ "$failed" = 0 ]
