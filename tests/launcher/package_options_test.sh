#!/usr/bin/env bash
# The options a package answers, on a Linux package and (under wine64) a
# Windows one, both built by the real builder from an example course: each
# row runs one option and checks its exit code, what it printed on stdout
# and on stderr, that no acceptance record was written (the per-user store,
# Wine's registry), and that the temporary folder stayed empty. --extract
# writes what coursewright-cli extract writes.
#
#   package_options_test.sh COURSEWRIGHT_CLI COURSE_FOLDER [WINE64]
set -euo pipefail
cli="$1" course="$2" wine="${3:-}"

# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/package-options.XXXXXX")"
wineserver=""
cleanup() {
  [ -n "$wineserver" ] && WINEPREFIX="$work/prefix" "$wineserver" -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY

title="Options Course"
cp -r "$course" "$work/course"
"$cli" build "$work/course" --fresh --name "$title" --site-name "The Bakery" \
  --site-link "https://bake.example/start?a=1&b=2" --days 3 --quiet -o "$work/course.run" >/dev/null ||
  fail "the Linux build failed"
"$cli" extract "$work/course.run" "$work/expected" >/dev/null || fail "coursewright-cli extract failed"
built="$(date -u -d "@$(stat -c %Y "$work/course.run")" '+%Y-%m-%d')"
stored=$(find "$work/expected" -type f | wc -l)
rm -rf "$HOME"/* "$HOME"/.[!.]* 2>/dev/null || true

# One row: NAME EXPECTED-EXIT STDOUT-REGEX STDERR-REGEX ARGS...
# (a regex of "-" asks for nothing printed there).
rows=(
  "help|0|^Usage: .*\[OPTION\].*--extract DIR|-|--help"
  "version|0|^Loftmere [0-9]+\.[0-9]+\.[0-9]+ Package built $built [0-9:]{8} UTC|-|--version"
  "info|0|^Title: +$title Author's site: +https://bake\.example/start\?a=1&b=2 Parts: +6 Days between parts: +3 Layout: +@LAYOUT@ Platform: +@PLATFORM@ Built: +$built|-|--info"
  "list|0|^ +size +name .* +9 +PackageIndex3\.html .*PackageIndex2\.html .*$stored files, [0-9]+ bytes|-|--list"
  "check|0|^The package is sound: $stored stored files|-|--check"
  "extract|0|-|-|--extract @OUT@"
  "extract into a non-empty folder|1|-|^The folder .* exists and is not empty|--extract @FULL@"
  "extract without a folder|2|-|^--extract needs a folder|--extract"
)

# run_rows PLATFORM RUNNER... : runs every row with the runner in front;
# temp_folder is the temporary folder the package would use.
to_windows() { echo "$1"; }
run_rows() {
  local platform="$1"; shift
  local row name code out_re err_re args got out err
  for row in "${rows[@]}"; do
    IFS='|' read -r name code out_re err_re args <<<"$row"
    out_re="${out_re//@PLATFORM@/$platform}"
    out_re="${out_re//@LAYOUT@/$layout}"
    local folder_arg="$work/out-$platform" full_arg="$work/expected"
    if [ "$platform" = Windows ]; then
      folder_arg="$(to_windows "$folder_arg")"
      full_arg="$(to_windows "$full_arg")"
    fi
    args="${args//@OUT@/$folder_arg}"
    args="${args//@FULL@/$full_arg}"
    # shellcheck disable=SC2086
    set +e
    "$@" $args >"$work/out" 2>"$work/err"
    got=$?
    set -e
    out="$(tr -d '\r' <"$work/out" | tr '\n' ' ')"
    err="$(tr -d '\r' <"$work/err" | tr '\n' ' ')"
    [ "$got" = "$code" ] || fail "$platform $name: exit code $got, expected $code (stderr: $err)"
    if [ "$out_re" = - ]; then [ -z "$out" ] || fail "$platform $name: printed on stdout: $out"
    else echo "$out" | grep -Eq -- "$out_re" || fail "$platform $name: stdout does not match $out_re: $out"; fi
    if [ "$err_re" = - ]; then [ -z "$err" ] || fail "$platform $name: printed on stderr: $err"
    else echo "$err" | grep -Eq -- "$err_re" || fail "$platform $name: stderr does not match $err_re: $err"; fi
    no_record "$platform" "$name"
    [ -z "$(ls -A "$temp_folder")" ] || fail "$platform $name: left in $temp_folder: $(ls -A "$temp_folder")"
    echo "ok: $platform $name"
  done
  diff -r "$expected" "$work/out-$platform" >/dev/null ||
    fail "$platform extract: the files differ from coursewright-cli extract's"
}

no_record() {
  if [ "$1" = Linux ]; then
    [ -z "$(find "$HOME" -mindepth 1 -print -quit)" ] || fail "Linux $2: wrote into HOME: $(find "$HOME" -mindepth 1)"
  else
    ! "$wine" reg query 'HKCU\Software\Kestravale' >/dev/null 2>&1 || fail "Windows $2: wrote a registry record"
  fi
}

echo "== a Linux package (classic layout)"
temp_folder="$TMPDIR"
layout=classic
expected="$work/expected"
run_rows Linux "$work/course.run"

if [ -n "$wine" ]; then
  echo "== a Windows package (modern layout) under wine64"
  layout=modern
  wineserver="$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)"
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$cli" build "$work/course" --name "$title" --site-name "The Bakery" \
    --site-link "https://bake.example/start?a=1&b=2" --days 3 --quiet --platform windows --layout modern \
    -o "$work/course.exe" >/dev/null || fail "the Windows build failed"
  expected="$work/expected-windows"
  "$cli" extract "$work/course.exe" "$expected" >/dev/null || fail "coursewright-cli extract of the Windows package failed"
  built="$(date -u -d "@$(stat -c %Y "$work/course.exe")" '+%Y-%m-%d')"
  rows[1]="version|0|^Loftmere [0-9]+\.[0-9]+\.[0-9]+ Package built $built [0-9:]{8} UTC|-|--version"
  # Wine keeps files of its own in TMPDIR: the package's temporary folder
  # is the prefix's %TEMP%, made before the rows.
  "$wine" cmd /c exit >/dev/null 2>&1 || true
  temp_folder="$("$wine" winepath -u "$("$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r')"
  [ -n "$temp_folder" ] || fail "no %TEMP% in the Wine prefix"
  mkdir -p "$temp_folder"
  to_windows() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
  run_rows Windows "$wine" "$work/course.exe"
fi
echo "PASS"
