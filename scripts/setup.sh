#!/usr/bin/env bash
# Installs what building and testing Yarshift needs on a Debian machine,
# each package only when it is missing.
set -euo pipefail

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
# The batch program's command line, diffs and JSON report.
[ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
[ -f /usr/include/dtl/dtl.hpp ] || missing+=(libdtl-dev)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
# The package tests: dpkg-shlibdeps and file for the .deb, man to render the
# manual pages, unzip to look into the Windows zip.
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
command -v file >/dev/null 2>&1 || missing+=(file)
command -v man >/dev/null 2>&1 || missing+=(man-db)
command -v unzip >/dev/null 2>&1 || missing+=(unzip)
# lintian checks the .deb; the batch program's review page is opened in a
# headless chromium.
command -v lintian >/dev/null 2>&1 || missing+=(lintian)
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
# The hand-edit and patch tests clone a tree with git and apply patches with
# patch and git apply; the first-phase test generates scripts with python3.
command -v git >/dev/null 2>&1 || missing+=(git)
command -v patch >/dev/null 2>&1 || missing+=(patch)
command -v python3 >/dev/null 2>&1 || missing+=(python3)

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  run_as_root=()
  [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
