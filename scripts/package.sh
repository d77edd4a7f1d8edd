#!/usr/bin/env bash
# Builds the release packages into packages/: the Debian package from a
# Linux build (build-package) and the Windows zip from the MinGW-w64 cross
# build (build-package-win), both optimised and without the test suite.
# Installs what is missing with apt-get, and checks that each package holds
# its program, the definitions file and the licence.
#
#   bash scripts/package.sh             (both packages into packages/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/packages
jobs=${PACKAGE_JOBS:-8}

bash scripts/setup.sh
missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v x86_64-w64-mingw32-windres >/dev/null || missing+=(binutils-mingw-w64-x86-64)
if [ ${#missing[@]} -gt 0 ]; then
  echo "package: installing ${missing[*]}"
  run_as_root=()
  [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$out"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF >/dev/null
cmake --build build-package -- -j"$jobs"
cpack -G DEB --config build-package/CPackConfig.cmake -B "$out" >/dev/null

cmake -S . -B build-package-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DYARSHIFT_BUILD_TESTS=OFF >/dev/null
cmake --build build-package-win -- -j"$jobs"
cpack -G ZIP --config build-package-win/CPackConfig.cmake -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build-package/CPackConfig.cmake)
deb=$(ls "$out"/yarshift_"$version"_*.deb)
zip="$out/yarshift-$version-windows-x64.zip"
files=$(dpkg-deb -c "$deb")
for file in usr/bin/yarshift usr/share/yarshift/Yarshift.dat usr/share/doc/yarshift/copyright \
  usr/share/doc/yarshift/changelog.gz usr/share/man/man1/yarshift.1.gz; do
  grep -q " \./$file\$" <<<"$files" || { echo "package: no $file in $deb" >&2; exit 1; }
done
files=$(unzip -l "$zip")
for file in Yarshift.exe Yarshift.dat README.txt LICENSE.txt; do
  grep -q "/$file\$" <<<"$files" || { echo "package: no $file in $zip" >&2; exit 1; }
done
echo "package: $deb"
echo "package: $zip"
