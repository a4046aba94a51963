#!/usr/bin/env bash
# Set-up, then every test: the optimised build with the programs and their
# Debian package (checked by lintian and installed into a fresh Debian root,
# ctest -L packaging), then the library tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the portable library tests cross-built
# for Windows and run under Wine.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup-deps.sh"

build="$here/build"
asan="$here/build-asan"
# The builders carry the Windows stub: without the cross compiler this fails.
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON -DKV_WINDOWS_STUB=ON
cmake --build "$build" --target package >/dev/null
bash "$here/scripts/build.sh" "$asan" -DCMAKE_BUILD_TYPE=Debug -DKV_WERROR=ON -DKV_SANITIZE=ON -DKV_WITH_QT=OFF -DKV_BUILD_BENCH=OFF

status=0
echo "== tests (optimised build) =="
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=1
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$(nproc)") || status=1
echo "== tests (Windows cross build, under Wine) =="
bash "$here/scripts/test-windows.sh" "$here/build-windows" || status=1
exit $status
