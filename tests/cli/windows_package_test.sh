#!/usr/bin/env bash
# Windows packages from the real builder programs: coursewright-cli (as
# built and as installed, stripped) builds an example course with
# --platform windows; the file must be a 64-bit PE program that imports
# only system DLLs and holds no build time, executable like a Linux
# package, and inspect must read
# its filled tables back. A builder merged without the Windows stub must
# refuse in one sentence and write nothing.
#
# Usage: windows_package_test.sh EXAMPLES_DIR KV_MERGE UNMERGED_CLI LINUX_STUB CLI...
set -euo pipefail

examples="$1"
merge="$2"
unmerged="$3"
linux_stub="$4"
shift 4

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-windows-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_contains() { # label haystack needle
  case "$2" in *"$3"*) ;; *) fail "$1: missing [$3]"; printf '%s\n' "--- got:" "$2" "---" >&2 ;; esac
}
system_dll='^(kernel32|user32|advapi32|shell32|ole32|ws2_32|bcrypt|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'

for cli in "$@"; do
  label="$(basename "$(dirname "$cli")")/$(basename "$cli")"
  run="$work/$label"
  mkdir -p "$run"
  cp -r "$examples/article-course" "$run/course"

  # The default name, in the current folder.
  (cd "$run" && "$cli" build course --platform windows --name "Windows Basics" --days 2 --quiet) \
    >"$run/out" 2>"$run/err" || fail "$label: build --platform windows failed: $(cat "$run/err")"
  package="$run/ecourse.exe"
  [ "$(cat "$run/out")" = "$package" ] || fail "$label: printed [$(cat "$run/out")], not $package"
  [ -f "$package" ] || { fail "$label: no ecourse.exe"; continue; }

  kind="$(file -b "$package")"
  case "$kind" in "PE32+ executable"*x86-64*) ;; *) fail "$label: file says [$kind]" ;; esac
  foreign="$(x86_64-w64-mingw32-objdump -p "$package" | sed -n 's/^[[:space:]]*DLL Name: //p' |
             tr 'A-Z' 'a-z' | grep -Ev "$system_dll" || true)"
  [ -z "$foreign" ] || fail "$label: the package imports DLLs no Windows has: $foreign"
  [ "$(stat -c %a "$package")" = 755 ] || fail "$label: mode $(stat -c %a "$package"), not 755"
  # No build time in the PE header, so the same sources give the same builder.
  stamp="$(TZ=UTC x86_64-w64-mingw32-objdump -p "$package" | sed -n 's/^Time\/Date[[:space:]]*//p')"
  [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$label: the PE header holds the time [$stamp]"

  report="$("$cli" inspect "$package" 2>&1)" || fail "$label: inspect refused the Windows package"
  expect_contains "$label inspect" "$report" "Platform:           Windows"
  expect_contains "$label inspect" "$report" "Title:              Windows Basics"
  expect_contains "$label inspect" "$report" "Days between parts: 2"
  expect_contains "$label inspect" "$report" "Result:             sound package"

  # The same builder still makes Linux packages by default.
  "$cli" build "$run/course" -o "$run/linux.run" --quiet >/dev/null 2>"$run/err" ||
    fail "$label: Linux build failed: $(cat "$run/err")"
  case "$(file -b "$run/linux.run")" in ELF*) ;; *) fail "$label: the Linux package is not an ELF program" ;; esac
  expect_contains "$label inspect" "$("$cli" inspect "$run/linux.run" 2>&1)" "Platform:           Linux"
done

# A builder that carries only the Linux stub.
"$merge" "$unmerged" "$linux_stub" "$work/linux-only-cli" || fail "could not merge a Linux-only builder"
mkdir -p "$work/linux-only"
cp -r "$examples/article-course" "$work/linux-only/course"
rc=0
(cd "$work/linux-only" && "$work/linux-only-cli" build course --platform windows) >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] || fail "Linux-only builder: exit code $rc, not 1"
expected="coursewright-cli: This Coursewright cannot make Windows packages: it was built without the Windows launcher"
[ "$(cat "$work/err")" = "$expected" ] || fail "Linux-only builder said [$(cat "$work/err")]"
[ ! -s "$work/out" ] || fail "Linux-only builder printed a path"
[ -z "$(ls "$work/linux-only" | grep -v '^course$')" ] || fail "Linux-only builder wrote: $(ls "$work/linux-only")"
[ ! -e "$work/linux-only/course/BrackenloomSettings.dat" ] || fail "Linux-only builder wrote the settings file"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "windows_package_test: all passed"
