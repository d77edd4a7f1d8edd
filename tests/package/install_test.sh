#!/usr/bin/env bash
# The installed program works away from its build folder. Installs the build
# into a temporary prefix and converts the examples from another folder with
# the installed yarshift, naming no definitions file; output files, log and
# exit status must be those of the build folder's program. A lone copy of the
# program, with no definitions file anywhere, must name both places it looked
# in. Both manual pages must render without warnings.
#
#   bash tests/package/install_test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/yarshift share/yarshift/Yarshift.dat share/man/man1/yarshift.1.gz \
  share/doc/yarshift/README.md share/doc/yarshift/docs/language.md \
  share/doc/yarshift/docs/reference-file.md share/doc/yarshift/copyright \
  share/doc/yarshift/examples/hello.yar; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
if [ -e "$build/yarshift-batch" ]; then
  for file in bin/yarshift-batch share/man/man1/yarshift-batch.1.gz; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
  done
fi

# Converts every example in folder $1 with program $2 in the default mode,
# keeping each log and exit status beside the outputs. The log names the
# definitions file it read ($3), which is the one thing allowed to differ.
convert_examples() {
  mkdir -p "$1"
  cp "$source"/examples/*.yar "$source"/examples/*.ini "$1"
  (
    cd "$1"
    for script in *.yar; do
      status=0
      "$2" "$script" /Q >"$script.log" 2>&1 </dev/null || status=$?
      echo "$status" >"$script.status"
      sed -i "s|$3|DEFINITIONS|" "$script.log"
    done
  )
}
convert_examples "$tmp/installed" "$prefix/bin/yarshift" "$prefix/share/yarshift/Yarshift.dat"
convert_examples "$tmp/built" "$build/yarshift" "$build/Yarshift.dat"
grep -q "End of Conversion of hello.yar" "$tmp/installed/hello.yar.log" ||
  fail "the installed program did not convert: $(cat "$tmp/installed/hello.yar.log")"
diff -r "$tmp/built" "$tmp/installed" >&2 || fail "the installed program converts differently"

# The installed batch program finds the installed definitions file too and
# writes what the built single-script program wrote.
if [ -e "$prefix/bin/yarshift-batch" ]; then
  mkdir -p "$tmp/batch"
  cp "$source"/examples/*.yar "$source"/examples/*.ini "$tmp/batch"
  (cd "$tmp" && "$prefix/bin/yarshift-batch" batch >"$tmp/batch.log" 2>&1) ||
    fail "the installed batch program failed: $(cat "$tmp/batch.log")"
  for output in "$tmp"/built/*.ya3; do
    cmp -s "$output" "$tmp/batch/$(basename "$output")" ||
      fail "the installed batch program converts $(basename "$output") differently"
  done
fi

# Nothing beside the program and no installation around it.
mkdir -p "$tmp/lone/bin"
cp "$prefix/bin/yarshift" "$tmp/lone/bin/"
status=0
(cd "$tmp/installed" && "$tmp/lone/bin/yarshift" hello.yar /1 /Q >"$tmp/lone.log" </dev/null) ||
  status=$?
[ "$status" -eq 1 ] || fail "a program without definitions exits $status"
grep -qF "Cannot open config file :  $tmp/lone/bin/Yarshift.dat" "$tmp/lone.log" &&
  grep -qF "nor the installed config file :  $tmp/lone/share/yarshift/Yarshift.dat" \
    "$tmp/lone.log" || fail "the message does not name both places: $(cat "$tmp/lone.log")"

for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "install_test: installed program converts as the built one"
