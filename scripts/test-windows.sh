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
# check_program PROGRAM: a 64-bit Windows program that needs no DLL beyond
# those every Windows has.
check_program() {
  local exe="$build/bin/$1.exe"
  if ! file -b "$exe" | grep -q '^PE32+ executable.*x86-64'; then
    echo "test-windows: $exe is not a 64-bit Windows program" >&2
    status=1
    return 1
  fi
  local foreign
  foreign="$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' |
             grep -Ev "$system_dll" || true)"
  if [ -n "$foreign" ]; then
    echo "test-windows: $1.exe needs DLLs no Windows has: $foreign" >&2
    status=1
    return 1
  fi
}
# check_and_run PROGRAM [ARGUMENT...]: the checks above, then the run.
check_and_run() {
  local program="$1"
  shift
  echo "== $program.exe (Wine) =="
  check_program "$program" || return 0
  timeout 300 "$wine" "$build/bin/$program.exe" "$@" </dev/null ||
    { echo "test-windows: $program.exe failed" >&2; status=1; }
}
for program in kv_common_tests kv_runtime_tests kv_convert_tests kv_browser_tests kv_win32_tests; do
  check_and_run "$program" --gtest_brief=1
done
# Wine maps / to drive Z:, so the Linux path of the corpus works as is.
check_and_run browser_request_replay "$here/tests/fuzz/corpus/browser_request"

# The launcher is run by the package tests; here: what it is, what it
# needs, and its tables, each marker exactly twice (in the table and in the
# code that finds it), so the builder patches the one table.
echo "== loftmere-launcher.exe =="
launcher="$build/bin/loftmere-launcher.exe"
if check_program loftmere-launcher; then
  file -b "$launcher" | grep -q '(GUI)' ||
    { echo "test-windows: the launcher would open a console window" >&2; status=1; launcher_ok=0; }
  launcher_ok=1
  tail_tables='axr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843'
  for marker in "db$tail_tables" "pm$tail_tables" 'affiliatebrandblock[457j673b4230345p567v623zp3435t565kq7567]'; do
    found="$(grep -aoF "$marker" "$launcher" | wc -l)"
    [ "$found" -eq 2 ] ||
      { echo "test-windows: marker ${marker:0:5} occurs $found times in the launcher" >&2; status=1; launcher_ok=0; }
  done
  [ "$launcher_ok" -eq 0 ] || echo "PE32+ for the GUI subsystem, system DLLs only, each table's marker twice"
fi
exit $status
