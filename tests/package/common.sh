# What every package test starts with, sourced after its own header comment:
# the build and source folders from its two arguments (made absolute), a
# temporary folder removed at exit, and `fail`, which ends the test with its
# message prefixed by the test's name.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
test_name=$(basename "$0" .sh)
fail() {
  echo "$test_name: $*" >&2
  exit 1
}
