#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the two merged programs, byte for
# byte the merge of the stripped builder and stub (install itself never strips:
# the stub rides at the end of each file), the desktop entry, the icons, the
# metainfo, the manual pages and the completion, and nothing else in bin/.
# The installed coursewright-cli, run from the prefix, still builds a sound
# package.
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
  cmp -s "$prefix/bin/$program" "$build/stripped/$program" || fail "bin/$program differs from the built file"
  file -b "$prefix/bin/$program" | grep -q ', stripped' || fail "bin/$program is not stripped"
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
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/coursewright.png"
  [ -f "$icon" ] && [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "no ${size}x${size} PNG icon"
done
for page in coursewright coursewright-cli; do
  gzip -t "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || fail "no manual page $page(1)"
done
[ -f "$prefix/share/bash-completion/completions/coursewright-cli" ] || fail "no bash completion"
[ -f "$prefix/share/metainfo/com.kestravale.coursewright.metainfo.xml" ] || fail "no metainfo"

cp -r "$examples/single-file-course" "$work/course"
(cd "$work" && "$prefix/bin/coursewright-cli" build course --name "Installed" -o "$work/installed.run" \
   >/dev/null 2>"$work/err") || fail "installed coursewright-cli could not build: $(cat "$work/err")"
"$prefix/bin/coursewright-cli" inspect "$work/installed.run" >/dev/null 2>&1 ||
  fail "the package of the installed coursewright-cli is not sound"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "install_test: all passed"
