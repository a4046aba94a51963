#!/usr/bin/env bash
# Cross-builds the portable libraries and their unit tests for 64-bit
# Windows (mingw-w64) and runs them under Wine, after checking that each
# test program needs no DLL beyond those every Windows has.
# Usage: test-windows.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-windows}"

cmake --no-warn-unused-cli -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Debian's wine64 puts its loader outside PATH.
wine="$(command -v wine64 || true)"
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver="$(command -v wineserver64 || command -v wineserver || true)"
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
objdump=x86_64-w64-mingw32-objdump

# The DLLs of every Windows 10 and 11 (lower case).
system_dll='^(kernel32|user32|advapi32|shell32|ole32|ws2_32|bcrypt|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'

# A prefix of our own (never the user's ~/.wine), removed at the end. No
# Mono or Gecko set-up.
prefix="$(mktemp -d)"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
xvfb_pid=""
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# The Windows layer's tests make real windows (the one that hears of the
# session's end, message boxes): one virtual display of our own for all.
Xvfb -displayfd 3 -nolisten tcp 3>"$prefix/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$prefix/display" ] && break
  sleep 0.1
done
[ -s "$prefix/display" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$prefix/display")"
# Make the prefix first, so its set-up chatter stays out of the test output.
"$wine" wineboot --init >/dev/null 2>&1 || true

status=0
# check_and_run PROGRAM [ARGUMENT...]: the PE and import checks, then the run.
check_and_run() {
  local program="$1"
  shift
  local exe="$build/bin/$program.exe"
  echo "== $program.exe (Wine) =="
  if ! file -b "$exe" | grep -q '^PE32+ executable.*x86-64'; then
    echo "test-windows: $exe is not a 64-bit Windows program" >&2
    status=1
    return
  fi
  local foreign
  foreign="$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' |
             grep -Ev "$system_dll" || true)"
  if [ -n "$foreign" ]; then
    echo "test-windows: $program.exe needs DLLs no Windows has: $foreign" >&2
    status=1
  fi
  timeout 300 "$wine" "$exe" "$@" </dev/null || { echo "test-windows: $program.exe failed" >&2; status=1; }
}
for program in kv_common_tests kv_runtime_tests kv_convert_tests kv_browser_tests kv_win32_tests; do
  check_and_run "$program" --gtest_brief=1
done
# Wine maps / to drive Z:, so the Linux path of the corpus works as is.
check_and_run browser_request_replay "$here/tests/fuzz/corpus/browser_request"
exit $status
