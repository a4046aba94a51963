#!/usr/bin/env bash
# A package made from the built viewer stub, run as a real program under the
# virtual X server that run_with_display.sh provides (with its own HOME and
# TMPDIR): disclaimer, extraction folder, caption, acceptance record, clean-up
# on close and on SIGTERM.
#
#   package_run_test.sh LOFTMERE MAKE_PACKAGE CLOSE_WINDOW SCREENSHOT
set -euo pipefail
loftmere="$1" make_package="$2" close_window="$3" screenshot="$4"

title="My Course"
work="$TMPDIR/course"
package="$work/$title.pkg"
conf="$HOME/.config/Kestravale/$title.conf"
pid=""

fail() { echo "FAIL: $*" >&2; exit 1; }
finish() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; true; }
trap finish EXIT

# Polls a condition for up to $2 seconds.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
folder() { compgen -G "$TMPDIR/Package*" | head -n 1 || true; }

mkdir -p "$work/pages"
cd "$work/pages"
printf '<html><head><title>Contents page</title></head><body style="background:url(zvzbgimage.gif)"><h1>%s</h1>REPLACEPRODUCTS<p><a href="http://linkzxfrwpkf.example.com/">Our site</a> <a href="help.html">Help</a></p></body></html>' "$title" > PackageIndex2.html
printf '<html><body><h1>How to use this course</h1></body></html>' > help.html
printf '<html><body><h1>Part One</h1><p>The first part.</p></body></html>' > "Part One.html"
printf '<html><body><h1>Part Two</h1></body></html>' > "Part Two.html"
printf 'DummyFile' > PackageIndex3.html
printf 'GIF89a\001\000\001\000\200\000\000\377\377\340\000\000\000!\371\004\000\000\000\000\000,\000\000\000\000\001\000\001\000\000\002\002D\001\000;' > zvzbgimage.gif
names=(PackageIndex3.html PackageIndex2.html help.html zvzbgimage.gif "Part One.html" "Part Two.html")
entries=()
for n in "${names[@]}"; do entries+=("$n=$work/pages/$n"); done
"$make_package" "$loftmere" "$package" "$title" 1700000000 7 "${entries[@]}"
cd "$work"

echo "== first start: disclaimer over the window"
"$package" > "$work/first.log" 2>&1 &
pid=$!
wait_for '[ "$(window_count)" -ge 2 ]' 60 || fail "no disclaimer box over the main window"
[ -z "$(folder)" ] || fail "extraction folder made before the disclaimer was accepted"
[ ! -e "$conf" ] || ! grep -q Terms "$conf" || fail "acceptance stored before the answer"
sleep 0.5
xdotool key y
wait_for '[ -n "$(folder)" ] && [ -f "$(folder)/Part Two.html" ]' 30 || fail "pages not extracted"
extracted="$(folder)"
for n in PackageIndex2.html help.html "Part One.html" "Part Two.html" zvzbgimage.gif; do
  [ -f "$extracted/$n" ] || fail "$n missing from $extracted"
done
grep -q "<a href='Part One.html' style='color:#0000ff'>Part One</a>" "$extracted/PackageIndex2.html" ||
  fail "contents list not in the contents page"
grep -q "Part Two</font> - will be available in 7 days time" "$extracted/PackageIndex2.html" ||
  fail "part two not scheduled"

wait_for '[ "$(window_count)" -eq 1 ]' 10 || fail "disclaimer box still open"
window="$(windows)"
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "caption is $(xdotool getwindowname "$window")"
xprop -id "$window" _NET_WM_NAME | grep -qF "\"$title\"" || fail "_NET_WM_NAME is not the title"
[ -f "$conf" ] || fail "no store file $conf"
sed -n '/^\[LU\]$/,/^\[/p' "$conf" | grep -qE '^Terms1700000000=[1-9][0-9]*$' || fail "no acceptance record in $conf"

# The page shows once the browser has painted it; then the screen is kept.
sleep 3
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "screenshot: $screenshot"

echo "== window closed: folder gone"
"$close_window" "$window"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end after its window closed"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after a normal close"
[ ! -e "$extracted" ] || fail "extraction folder left behind: $(ls -A "$extracted")"

echo "== second start: no disclaimer; SIGTERM leaves no folder"
"$package" > "$work/second.log" 2>&1 &
pid=$!
wait_for '[ -n "$(folder)" ] && [ -f "$(folder)/PackageIndex2.html" ]' 60 || fail "second start did not extract (a disclaimer?)"
extracted="$(folder)"
wait_for '[ "$(window_count)" -eq 1 ]' 30 || fail "main window not shown"
sleep 1
[ "$(window_count)" -eq 1 ] || fail "a second window (disclaimer?) on the second start"
kill -TERM "$pid"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end on SIGTERM"
wait "$pid" || true; pid=""
[ ! -e "$extracted" ] || fail "extraction folder left behind after SIGTERM"
[ -z "$(folder)" ] || fail "a folder is left: $(folder)"

echo "== SIGTERM while the disclaimer waits: ends, nothing made, nothing stored"
rm -f "$conf"
"$package" > "$work/third.log" 2>&1 &
pid=$!
wait_for '[ "$(window_count)" -ge 2 ]' 60 || fail "no disclaimer on a start without a record"
kill -TERM "$pid"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end on SIGTERM during the disclaimer"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 1 ] || fail "exit code $rc for an unanswered disclaimer"
[ -z "$(folder)" ] || fail "a folder was made: $(folder)"
[ ! -e "$conf" ] || ! grep -q Terms "$conf" || fail "acceptance stored without a Yes"
echo "PASS"
