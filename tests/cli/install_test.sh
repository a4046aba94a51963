#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the two merged programs, byte for
# byte as built (never stripped: the stub rides at the end of each file), the
# desktop entry and the icon, and nothing else in bin/. The installed
# coursewright-cli, run from the prefix, still builds a sound package.
#
# Usage: install_test.sh BUILD_DIR EXAMPLES_DIR
set -euo pipefail

build="$1"
examples="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in coursewright coursewright-cli; do
  [ -x "$prefix/bin/$program" ] || { fail "bin/$program missing or not executable"; continue; }
  cmp -s "$prefix/bin/$program" "$build/bin/$program" || fail "bin/$program differs from the built file"
done
extra="$(ls -A "$prefix/bin" | grep -vx -e coursewright -e coursewright-cli || true)"
[ -z "$extra" ] || fail "unexpected files in bin: $extra"

desktop="$prefix/share/applications/coursewright.desktop"
if [ -f "$desktop" ]; then
  grep -qx 'Exec=coursewright' "$desktop" || fail "desktop entry does not start coursewright"
  grep -qx 'Icon=coursewright' "$desktop" || fail "desktop entry names another icon"
  grep -qx 'Type=Application' "$desktop" || fail "desktop entry is not an application"
else
  fail "no desktop entry"
fi
icon="$prefix/share/icons/hicolor/256x256/apps/coursewright.png"
[ -f "$icon" ] && head -c 8 "$icon" | od -An -tx1 | grep -q '89 50 4e 47' || fail "no PNG icon"

cp -r "$examples/single-file-course" "$work/course"
(cd "$work" && "$prefix/bin/coursewright-cli" build course --name "Installed" -o "$work/installed.exe" \
   >/dev/null 2>"$work/err") || fail "installed coursewright-cli could not build: $(cat "$work/err")"
"$prefix/bin/coursewright-cli" inspect "$work/installed.exe" >/dev/null 2>&1 ||
  fail "the package of the installed coursewright-cli is not sound"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "install_test: all passed"
