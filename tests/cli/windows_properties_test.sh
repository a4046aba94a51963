#!/usr/bin/env bash
# What Explorer shows of a Windows package, read back with icoutils'
# wrestool and icotool from packages the real coursewright-cli built: the
# viewer's icon in the usual sizes, and a version resource whose product
# name is the course title, company the author's name (none when not
# given), description and version (the build time) filled per package;
# inspect still finds the tables.
#
#   windows_properties_test.sh COURSEWRIGHT_CLI EXAMPLES_DIR
set -euo pipefail
cli="$1" examples="$2"
for tool in wrestool icotool python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup-deps.sh installs icoutils)" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-windows-properties.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cp -r "$examples/article-course" "$work/course"

# The strings of a raw VS_VERSIONINFO as "key=value" lines, then the fixed
# file and product versions.
read_version() {
  python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
def text(at, end):
    out = []
    while at + 1 < end:
        unit = struct.unpack_from("<H", data, at)[0]
        if unit == 0:
            break
        out.append(unit)
        at += 2
    return struct.pack(f"<{len(out)}H", *out).decode("utf-16-le"), at + 2
def align(at):
    return (at + 3) & ~3
def node(at):
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key, after = text(at + 6, at + length)
    return length, value_length, key, align(after)
length, value_length, key, at = node(0)
assert key == "VS_VERSION_INFO", key
fixed = struct.unpack_from("<13I", data, at)
assert fixed[0] == 0xFEEF04BD
def version(high, low):
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
at = align(at + value_length)
while at < length:
    child_length, _, child_key, child_at = node(at)
    if child_key == "StringFileInfo":
        table_length, _, language, string_at = node(child_at)
        while string_at < child_at + table_length:
            string_length, string_value_length, string_key, value_at = node(string_at)
            value = text(value_at, string_at + string_length)[0] if string_value_length else ""
            print(f"{string_key}={value}")
            string_at = align(string_at + string_length)
    at = align(at + child_length)
print(f"fixed file version={version(fixed[2], fixed[3])}")
print(f"fixed product version={version(fixed[4], fixed[5])}")
PYTHON
}
expect_line() { # label text line
  grep -qxF -- "$3" <<<"$2" || fail "$1: no line [$3] in: $2"
}

# A title with a letter outside ASCII, and an author.
when="$(date -u +%s)"
"$cli" build "$work/course" --fresh --platform windows --name "Caf$(printf '\xc3\xa9') Course" --your-name "Ann Author" \
  --quiet -o "$work/named.exe" > /dev/null 2> "$work/err" || fail "the build failed: $(cat "$work/err")"
wrestool -x --raw --type=16 "$work/named.exe" > "$work/version.bin" || fail "no version resource"
version="$(read_version "$work/version.bin")"
expect_line named "$version" "ProductName=Caf$(printf '\xc3\xa9') Course"
expect_line named "$version" "CompanyName=Ann Author"
expect_line named "$version" "FileDescription=Course: Caf$(printf '\xc3\xa9') Course"
expect_line named "$version" "OriginalFilename=ecourse.exe"
built="$(TZ=UTC date -d "@$when" +%Y.%-m.%-d)"
file_version="$(sed -n 's/^FileVersion=//p' <<<"$version")"
case "$file_version" in "$built".*) ;; *) fail "FileVersion [$file_version] is not of $built" ;; esac
expect_line named "$version" "ProductVersion=$file_version"
expect_line named "$version" "fixed file version=$file_version"
expect_line named "$version" "fixed product version=$file_version"
"$cli" inspect "$work/named.exe" > "$work/inspect" 2>&1 || fail "inspect refuses the package: $(cat "$work/inspect")"
expect_line inspect "$(cat "$work/inspect")" \
  "Properties:         \"Caf$(printf '\xc3\xa9') Course\", company \"Ann Author\", version $file_version"

# Without an author the company stays empty; the slots hold nothing else.
"$cli" build "$work/course" --fresh --platform windows --name "Plain" --your-name "" --quiet -o "$work/plain.exe" \
  > /dev/null 2> "$work/err" || fail "the build failed: $(cat "$work/err")"
wrestool -x --raw --type=16 "$work/plain.exe" > "$work/version.bin" || fail "no version resource"
version="$(read_version "$work/version.bin")"
expect_line plain "$version" "ProductName=Plain"
expect_line plain "$version" "CompanyName="
grep -q 'kvslot' <<<"$version" && fail "a slot was left unfilled: $version"

# The icon: one group of every usual size.
wrestool -x --type=14 "$work/plain.exe" > "$work/icon.ico" || fail "no icon"
sizes="$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')"
[ "$sizes" = "16x16 24x24 32x32 48x48 64x64 256x256 " ] || fail "the icon holds the sizes [$sizes]"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "PASS"
