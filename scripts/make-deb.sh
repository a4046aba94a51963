#!/usr/bin/env bash
# Builds the project and its Debian package, then prints the package's path.
# Usage: make-deb.sh [BUILD_DIR]   (default: build/ of the checkout)
# Install the package with: apt install ./build/coursewright_<version>_<arch>.deb
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target package >/dev/null
deb="$(sed -n 's/^KV_DEB_FILE:INTERNAL=//p' "$build/CMakeCache.txt")"
[ -f "$deb" ] || { echo "make-deb: no package was written" >&2; exit 1; }
echo "$deb"
