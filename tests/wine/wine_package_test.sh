#!/usr/bin/env bash
# A Windows package, built by the real builder from an example course, run
# under wine64 as a reader would double-click it, inside the virtual X
# server and fresh HOME of run_with_display.sh:
# - the disclaimer box is answered Yes with a key press, as a reader would;
# - Wine hands the redirect page to the host through winebrowser, which is
#   pointed at the stand-in browser: it follows the page to the course,
#   keeps the contents page and closes the course;
# - the contents page holds the scheduled rows, the acceptance is in Wine's
#   registry, the package ends with exit code 0, and nothing of the course
#   is left in Wine's %TEMP%;
# - a second start asks nothing and opens the course at once.
#
#   wine_package_test.sh COURSEWRIGHT_CLI COURSE_FOLDER STAND_IN_BROWSER
set -euo pipefail
cli="$1" course="$2" stand_in="$3"

# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"

wine="${KV_WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
wineserver="$(command -v wineserver64 || command -v wineserver || true)"
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64

work="$(mktemp -d "$HOME/wine-package.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

title="Wine Test Course"
echo "== the Windows package is built from the example course"
cp -r "$course" "$work/course"
"$cli" build "$work/course" --fresh --platform windows --name "$title" --days 1 --quiet \
  -o "$work/ecourse.exe" || fail "the build failed"
file -b "$work/ecourse.exe" | grep -q '^PE32+ executable.*x86-64' || fail "not a PE32+ program: $(file -b "$work/ecourse.exe")"
"$cli" inspect "$work/ecourse.exe" > "$work/inspect.txt" || fail "inspect refuses the package: $(cat "$work/inspect.txt")"
grep -qi 'windows' "$work/inspect.txt" || fail "inspect does not name Windows: $(cat "$work/inspect.txt")"
package_id="$(sed -n 's/^Package id: *\([0-9][0-9]*\).*/\1/p' "$work/inspect.txt" | head -n 1)"

echo "== a fresh Wine prefix whose browser is the stand-in"
"$wine" wineboot --init >/dev/null 2>&1 || true
# What a reader's Windows has: .html opens in the browser (Wine's own
# association comes with its HTML engine, which is left out here).
"$wine" reg add 'HKCR\.html' /ve /t REG_SZ /d htmlfile /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$stand_in" /f >/dev/null 2>&1
# %TEMP% as the package sees it, on the host (a fresh prefix may not have
# made the folder yet; every Windows has it).
temp_windows="$("$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')"
temp="$("$wine" winepath -u "$temp_windows" 2>/dev/null | tr -d '\r')"
[ -n "$temp" ] || fail "no %TEMP% in the Wine prefix"
mkdir -p "$temp"
folder() { compgen -G "$temp/Package*" | head -n 1 || true; }
# courses_closed N WHAT ERRLOG: the stand-in has closed the course N times,
# then the package started last ($pid) ends with exit code 0.
courses_closed() {
  wait_for '[ -f "$HOME/browser.log" ] && [ "$(grep -c "^closed:" "$HOME/browser.log")" -ge '"$1"' ]' 60 ||
    fail "$2 did not open the course: $(cat "$HOME/browser.log" 2>/dev/null) $(cat "$3")"
  wait_for '! kill -0 "$pid" 2>/dev/null' 30 || fail "$2 did not end after the course was closed"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "$2 ended with exit code $status: $(cat "$3")"
}

echo "== the reader double-clicks ecourse.exe"
"$wine" "$work/ecourse.exe" > "$work/package.out" 2> "$work/package.err" &
pid=$!
# The disclaimer: a Yes/No box captioned with the course title; No is the
# default, so the reader presses Y.
wait_for 'box="$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)"; [ -n "$box" ]' 60 ||
  fail "no disclaimer box: $(cat "$work/package.err")"
[ -z "$(folder)" ] || fail "files were extracted before the disclaimer was answered"
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
xdotool key --window "$box" y 2>/dev/null

courses_closed 1 "the first start" "$work/package.err"

echo "== the contents page has the scheduled rows"
contents="$HOME/contents.html"
grep -q '^HTTP/1.1 200' "$contents" || fail "the contents page was not served: $(head -n 3 "$contents")"
grep -q 'Getting Started' "$contents" || fail "the first part is not on the contents page"
grep -q 'will be available tomorrow' "$contents" || fail "the second part is not scheduled for tomorrow"
grep -q 'will be available in 2 days time' "$contents" || fail "the third part is not scheduled"

echo "== the acceptance is in Wine's registry"
record="$("$wine" reg query "HKCU\\Software\\Kestravale\\$title\\LU" 2>/dev/null | tr -d '\r' || true)"
echo "$record" | grep -q "Terms$package_id" || fail "no acceptance record: $record"

echo "== nothing of the course is left in %TEMP%"
[ -z "$(folder)" ] || fail "the extraction folder is still there: $(ls -la "$(folder)")"

echo "== a second start asks nothing: the course opens at once"
"$wine" "$work/ecourse.exe" > "$work/second.out" 2> "$work/second.err" &
pid=$!
courses_closed 2 "the second start" "$work/second.err"
grep -q 'will be available tomorrow' "$HOME/contents.html" || fail "the second start's contents page lost its schedule"
[ -z "$(folder)" ] || fail "the second start left its extraction folder"
echo "PASS"
