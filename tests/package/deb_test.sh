#!/usr/bin/env bash
# The Debian package: builds it from the build folder into a temporary
# folder, checks its name, version, computed dependencies and files, that
# lintian finds no error in it, and converts a script with the program
# unpacked from it.
#
#   bash tests/package/deb_test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/yarshift_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in: $(ls "$tmp/out")"
deb=${debs[0]}

# The package carries the version the program shows in its banner.
version=$("$build/yarshift" /1 </dev/null | sed -n 's/.*Converter Yarshift \[Version \(.*\)\]/\1/p' || true)
[ -n "$version" ] || fail "no version in the program's banner"
[ "$(dpkg-deb -f "$deb" Package)" = yarshift ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "dependencies not computed"

dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
for file in ./usr/bin/yarshift ./usr/share/yarshift/Yarshift.dat \
  ./usr/share/man/man1/yarshift.1.gz ./usr/share/doc/yarshift/README.md \
  ./usr/share/doc/yarshift/copyright ./usr/share/doc/yarshift/changelog.gz \
  ./usr/share/doc/yarshift/docs/language.md ./usr/share/doc/yarshift/docs/reference-file.md \
  ./usr/share/doc/yarshift/examples/hello.yar ./usr/share/doc/yarshift/examples/hello.ya3; do
  grep -qxF "$file" "$tmp/files" || fail "$file missing from the package"
done
if [ -e "$build/yarshift-batch" ]; then
  for file in ./usr/bin/yarshift-batch ./usr/share/man/man1/yarshift-batch.1.gz; do
    grep -qxF "$file" "$tmp/files" || fail "$file missing from the package"
  done
fi
# The changelog's latest entry is this version.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/yarshift/changelog.gz | gzip -dc |
  head -1 | grep -qF "yarshift ($version)" || fail "the changelog does not begin with $version"

# Debian's own checks: no error (warnings and notes are shown, not failed on).
if ! command -v lintian >/dev/null 2>&1; then
  run_as_root=()
  [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends lintian >/dev/null
fi
# lintian leaves a file of its own in the temporary folder: it is given this
# test's, which goes at exit.
TMPDIR="$tmp" lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$tmp/lintian.log" || true
! grep -q '^E: ' "$tmp/lintian.log" || fail "lintian errors: $(grep '^E: ' "$tmp/lintian.log")"

# The unpacked tree is an installation: the program finds its definitions.
dpkg-deb -x "$deb" "$tmp/root"
mkdir "$tmp/work"
cp "$source/examples/hello.yar" "$tmp/work/"
(cd "$tmp/work" && "$tmp/root/usr/bin/yarshift" hello.yar /Q >"$tmp/run.log" </dev/null) ||
  fail "the packaged program failed: $(cat "$tmp/run.log")"
cmp "$tmp/work/hello.ya3" "$source/examples/hello.ya3" || fail "hello.ya3 differs"
echo "deb_test: $(basename "$deb") holds $(wc -l <"$tmp/files") entries"
