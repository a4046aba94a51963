#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate and the metainfo passes
# appstreamcli, alone and installed beside the entry and the icons; its
# screenshots are the pictures kept in docs/.
#
# Usage: validate_desktop_data.sh BUILD_DIR SOURCE_DIR METAINFO
set -euo pipefail

build="$1"
source="$2"
metainfo="$3"
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup-deps.sh)" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-desktop-data.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

desktop-file-validate "$source/install/coursewright.desktop" || fail "desktop-file-validate"
# No network in a test: the screenshot addresses are checked below instead.
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"

shots="$(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's|<image>\(.*\)</image>|\1|')"
[ -n "$shots" ] || fail "no screenshot in the metainfo"
for shot in $shots; do
  case "$shot" in https://*) ;; *) fail "screenshot $shot is not an https address" ;; esac
  [ -f "$source/docs/$(basename "$shot")" ] || fail "screenshot $shot is not a picture of docs/"
done
version="$("$build/bin/coursewright-cli" --version | sed 's/^coursewright-cli //')"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "validate_desktop_data: all passed"
