#!/usr/bin/env bash
# The build option that makes the builders carry the Windows stub: on by
# default only where the cross compiler is, and ON without it fails the
# configure with a message that names what to install. The compiler is
# made missing by naming one that does not exist.
#
# Usage: windows_stub_option_test.sh SOURCE_DIR CMAKE
set -euo pipefail
source="$1"
cmake="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-windows-option.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
configure() { # build-dir option...
  local dir="$1"
  shift
  "$cmake" -S "$source" -B "$dir" -G Ninja -DKV_WITH_QT=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF \
    -DKV_MINGW_CXX=/nonexistent/x86_64-w64-mingw32-g++-posix "$@" >"$dir.log" 2>&1
}

if configure "$work/on" -DKV_WINDOWS_STUB=ON; then
  fail "KV_WINDOWS_STUB=ON configured without the cross compiler"
elif ! grep -q 'KV_WINDOWS_STUB is ON, but the mingw-w64 cross compiler is missing' "$work/on.log"; then
  fail "KV_WINDOWS_STUB=ON failed without saying why: $(cat "$work/on.log")"
fi

if ! configure "$work/default"; then
  fail "the default configure failed without the cross compiler: $(cat "$work/default.log")"
elif ! grep -qx 'KV_WINDOWS_STUB:BOOL=OFF' "$work/default/CMakeCache.txt"; then
  fail "without the cross compiler the option defaults to $(grep KV_WINDOWS_STUB: "$work/default/CMakeCache.txt")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "windows_stub_option_test: all passed"
