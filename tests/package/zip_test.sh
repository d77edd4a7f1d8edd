#!/usr/bin/env bash
# The Windows zip: builds it from the cross build folder into a temporary
# folder and checks that its one top folder holds the program beside its
# definitions file, the README for Windows users and the licence as text
# files with Windows line ends, the documents and the examples (and
# yarshift-batch.exe when it was built).
#
#   bash tests/package/zip_test.sh BUILD_WIN_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$tmp/cpack.log")"
zips=("$tmp"/out/yarshift-*-windows-x64.zip)
[ "${#zips[@]}" -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single zip in: $(ls "$tmp/out")"
unzip -q "${zips[0]}" -d "$tmp/root"
top=$(basename "${zips[0]}" .zip)
[ "$(ls "$tmp/root")" = "$top" ] || fail "not one top folder: $(ls "$tmp/root")"
cd "$tmp/root/$top"

wanted=(Yarshift.exe Yarshift.dat README.txt LICENSE.txt docs/language.md docs/reference-file.md
  examples/hello.yar examples/hello.ya3)
[ -e "$build/yarshift-batch.exe" ] && wanted+=(yarshift-batch.exe)
for file in "${wanted[@]}"; do
  [ -f "$file" ] || fail "$file missing from the zip"
done
cmp -s Yarshift.dat "$source/data/Yarshift.dat" || fail "Yarshift.dat is not the shipped one"
# Every line of the README and the licence ends in CR LF.
for text in README.txt LICENSE.txt; do
  [ "$(grep -c $'\r$' "$text")" -eq "$(wc -l <"$text")" ] || fail "$text has bare line feeds"
done
# The README is the one for Windows, not the Linux README.
grep -q 'Yarshift.exe' README.txt && ! grep -qiE 'apt(-get)? |man yarshift|Debian' README.txt ||
  fail "README.txt is not written for Windows"
[ ! -e README.md ] || fail "the Linux README.md is in the zip"
echo "zip_test: $top.zip holds $(find . -type f | wc -l) files"
