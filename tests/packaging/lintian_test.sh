#!/usr/bin/env bash
# lintian, Debian's package checker, finds no error in the package; its
# warnings and notes are printed. The package must be newer than the
# programs it holds, or it is not the package of this build.
#
# Usage: lintian_test.sh DEB PROGRAM...
set -euo pipefail

deb="$1"
shift
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (scripts/setup-deps.sh)" >&2; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no $deb; make it with: cmake --build BUILD --target package" >&2; exit 1; }
for program in "$@"; do
  [ "$deb" -nt "$program" ] || {
    echo "FAIL: $deb is older than $program; make it again: cmake --build BUILD --target package" >&2
    exit 1
  }
done
lintian --fail-on error --display-info --pedantic --allow-root "$deb"
echo "lintian_test: no error"
