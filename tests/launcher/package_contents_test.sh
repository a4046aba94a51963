#!/usr/bin/env bash
# What a reader downloads: a package built by coursewright-cli from an
# example course. Its first program is the static launcher (no INTERP, no
# NEEDED: it needs nothing of the reader's machine); the tables' markers
# occur exactly twice; no path of the build machine is inside; the
# overhead (the package less the files it stores) stays within 2.5 MB.
#
#   package_contents_test.sh COURSEWRIGHT_CLI EXAMPLES_DIR SOURCE_DIR BUILD_DIR
set -euo pipefail
cli="$1" examples="$2" source_dir="$3" build_dir="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-contents.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp -r "$examples/article-course" "$work/course"
package="$work/basics.run"
"$cli" build "$work/course" --name "Coursewright Basics" --days 1 -q -o "$package" > /dev/null ||
  fail "the build failed"

echo "== the first program needs nothing but the kernel"
headers="$(readelf -hlW "$package")"
grep -qE 'Machine: +Advanced Micro Devices X86-64' <<<"$headers" || fail "not x86-64"
! grep -q 'INTERP' <<<"$headers" || fail "the first program asks for a program interpreter"
dynamic="$(readelf -dW "$package" 2>&1)"
! grep -q 'NEEDED' <<<"$dynamic" || fail "the first program needs shared libraries: $(grep NEEDED <<<"$dynamic")"

echo "== each table's markers occur exactly twice"
count() { grep -aoF "$1" "$package" | wc -l; }
for marker in dbaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843 \
              pmaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843; do
  [ "$(count "$marker")" -eq 2 ] || fail "marker ${marker:0:5} occurs $(count "$marker") times"
done

echo "== no path of the build machine"
for path in "$source_dir" "$build_dir"; do
  if grep -qaF "$path" "$package"; then
    fail "the package holds $path: $(grep -aoF "$path[^[:cntrl:]]*" "$package" | head -n 3 | tr '\n' ' ')"
  fi
done
! grep -qaF "$(realpath "$source_dir")" "$package" || fail "the package holds the real source path"

echo "== small"
"$cli" extract "$package" "$work/stored" 2> /dev/null || fail "extract failed"
stored=$(find "$work/stored" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
size=$(stat -c %s "$package")
overhead=$((size - stored))
echo "package $size bytes, stored files $stored bytes, overhead $overhead bytes ($(awk -v o=$overhead 'BEGIN {printf "%.2f", o / 1048576}') MiB)"
[ "$overhead" -le $((2500 * 1024)) ] || fail "overhead $overhead bytes is over 2.5 MB"
echo "PASS"
