#!/usr/bin/env bash
# A package made from the built viewer stub, run as a real program under the
# virtual X server that run_with_display.sh provides (with its own HOME and
# TMPDIR): disclaimer over the window, extraction folder, caption, icon,
# acceptance record, a marked link through the desktop's handler (a recording
# xdg-open first on PATH), local storage kept for the next start, clean-up on
# close, on Ctrl+W and on SIGTERM, and a disclaimer answered with Return.
#
#   package_run_test.sh LOFTMERE MAKE_PACKAGE CLOSE_WINDOW SCREENSHOT
set -euo pipefail
loftmere="$1" make_package="$2" close_window="$3" screenshot="$4"

title="My Course"
work="$TMPDIR/course"
package="$work/$title.pkg"
conf="$HOME/.config/Kestravale/$title.conf"
handler_log="$work/xdg-open.log"
# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"
# A key typed before the window that should take it is ready is lost on a
# busy machine: typed again, once a second, while the state it should end
# lasts, up to a deadline.
press_while() { # key condition seconds
  local end=$((SECONDS + $3))
  while eval "$2"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    xdotool key "$1"
    sleep 1
  done
}
# The site link's light blue (#c0d0e0, as the window's visual gives it), not
# the page's light yellow, white or black.
bluish() { # #RRGGBB
  [ -n "$1" ] && [ $((16#${1:5:2})) -gt $((16#${1:1:2} + 8)) ]
}
# The colour of one pixel of a window, as #RRGGBB.
pixel() { # window x y
  import -window "$1" -crop "1x1+$2+$3" txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1 || true
}

# The desktop's default handler, recording what it is asked to open.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$handler_log" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
: > "$handler_log"

mkdir -p "$work/pages"
cd "$work/pages"
# The site link fills the page's top left corner, where the test clicks. A
# quiz value in local storage is reported, at the next start, through a
# marked address: the handler's log is where the test can read it.
printf '<html><head><title>Contents page</title><script>if (localStorage.quiz) location.href = "http://linkzxfrwpkf.example.com/stored/" + localStorage.quiz; else localStorage.quiz = "42";</script></head><body style="background:url(zvzbgimage.gif);margin:0"><a id="site" style="display:block;width:400px;height:100px;background:#c0d0e0" href="http://linkzxfrwpkf.example.com/">Our site</a><h1>%s</h1>REPLACEPRODUCTS<p><a href="help.html">Help</a></p></body></html>' "$title" > PackageIndex2.html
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
# The box belongs to the main window: transient for it, so it stays on top.
owners=0
for w in $(windows); do
  owner="$(xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*' || true)"
  if [ -n "$owner" ]; then
    owners=$((owners + 1))
    windows | grep -qx "$((owner))" || fail "the disclaimer is transient for $owner, not the main window"
  fi
done
[ "$owners" -eq 1 ] || fail "the disclaimer box is not a child of the main window"
[ ! -e "$conf" ] || ! grep -q Terms "$conf" || fail "acceptance stored before the answer"
press_while y '[ -z "$(folder)" ] && [ "$(window_count)" -ge 2 ]' 30 || fail "the disclaimer took no Yes"
wait_for '[ -n "$(folder)" ] && [ -f "$(folder)/Part One.html" ] && [ -f "$(folder)/zvzbgimage.gif" ]' 30 ||
  fail "pages not extracted"
extracted="$(folder)"
for n in PackageIndex2.html help.html "Part One.html" zvzbgimage.gif; do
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
# Read whole first: grep -q would close the pipe early, and pipefail would
# count xprop's SIGPIPE as a missing icon.
icon="$(xprop -id "$window" _NET_WM_ICON)"
grep -qF '_NET_WM_ICON(CARDINAL)' <<<"$icon" || fail "the window has no icon"
[ -f "$conf" ] || fail "no store file $conf"
sed -n '/^\[LU\]$/,/^\[/p' "$conf" | grep -qE '^Terms1700000000=[1-9][0-9]*$' || fail "no acceptance record in $conf"

# The page shows once the browser has painted it (the site link's colour
# where the test clicks); then the screen is kept.
wait_for 'bluish "$(pixel "$window" 100 60)"' 60 || fail "the page was never painted: $(pixel "$window" 100 60)"
sleep 1
# A part still to come stays inside the package until its day.
[ ! -e "$extracted/Part Two.html" ] || fail "part two extracted before its day"
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "screenshot: $screenshot"

echo "== a marked link goes to the desktop's handler; the view stays"
below_link() { import -window root -crop 600x200+0+160 rgb:- | md5sum; }
before="$(below_link)"
xdotool mousemove --window "$window" 100 60 click 1
wait_for 'grep -q . "$handler_log"' 15 || fail "the desktop's handler was not asked"
sleep 1
[ "$(cat "$handler_log")" = "http://example.com/" ] || fail "the handler got: $(cat "$handler_log")"
[ "$(below_link)" = "$before" ] || fail "the view left the contents page"
[ "$(window_count)" -eq 1 ] || fail "a box or window came up after the hand-off"
: > "$handler_log"

echo "== window closed: folder gone"
"$close_window" "$window"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end after its window closed"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after a normal close"
[ ! -e "$extracted" ] || fail "extraction folder left behind: $(ls -A "$extracted")"

echo "== second start: no disclaimer; local storage kept; Ctrl+W leaves no folder"
"$package" > "$work/second.log" 2>&1 &
pid=$!
wait_for '[ -n "$(folder)" ] && [ -f "$(folder)/PackageIndex2.html" ]' 60 || fail "second start did not extract (a disclaimer?)"
extracted="$(folder)"
wait_for '[ "$(window_count)" -eq 1 ]' 30 || fail "main window not shown"
sleep 1
[ "$(window_count)" -eq 1 ] || fail "a second window (disclaimer?) on the second start"
wait_for 'grep -q . "$handler_log"' 60 || fail "the page's local storage was empty at the next start"
[ "$(cat "$handler_log")" = "http://example.com/stored/42" ] || fail "local storage reported: $(cat "$handler_log")"
window="$(windows)"
xdotool mousemove --window "$window" 300 300
xdotool windowfocus --sync "$window" 2>/dev/null || true
press_while ctrl+w 'kill -0 $pid 2>/dev/null' 30 || fail "package did not end on Ctrl+W"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after Ctrl+W"
[ ! -e "$extracted" ] || fail "extraction folder left behind after Ctrl+W"

echo "== third start: SIGTERM leaves no folder"
"$package" > "$work/third.log" 2>&1 &
pid=$!
wait_for '[ -n "$(folder)" ] && [ -f "$(folder)/PackageIndex2.html" ]' 60 || fail "third start did not extract"
extracted="$(folder)"
wait_for '[ "$(window_count)" -eq 1 ]' 30 || fail "main window not shown"
kill -TERM "$pid"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end on SIGTERM"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
[ ! -e "$extracted" ] || fail "extraction folder left behind after SIGTERM"
[ -z "$(folder)" ] || fail "a folder is left: $(folder)"

echo "== Return at the disclaimer: No is the default; ends, nothing made, nothing stored"
rm -f "$conf"
"$package" > "$work/return.log" 2>&1 &
pid=$!
wait_for '[ "$(window_count)" -ge 2 ]' 60 || fail "no disclaimer on a start without a record"
press_while Return 'kill -0 $pid 2>/dev/null && [ "$(window_count)" -ge 2 ]' 30 ||
  fail "the disclaimer took no Return"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end on Return at the disclaimer"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 1 ] || fail "exit code $rc for Return at the disclaimer"
[ -z "$(folder)" ] || fail "a folder was made: $(folder)"
[ ! -e "$conf" ] || ! grep -q Terms "$conf" || fail "acceptance stored after Return"

echo "== SIGTERM while the disclaimer waits: ends, nothing made, nothing stored"
rm -f "$conf"
"$package" > "$work/fourth.log" 2>&1 &
pid=$!
wait_for '[ "$(window_count)" -ge 2 ]' 60 || fail "no disclaimer on a start without a record"
kill -TERM "$pid"
wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "package did not end on SIGTERM during the disclaimer"
rc=0; wait "$pid" || rc=$?; pid=""
[ "$rc" -eq 1 ] || fail "exit code $rc for an unanswered disclaimer"
[ -z "$(folder)" ] || fail "a folder was made: $(folder)"
[ ! -e "$conf" ] || ! grep -q Terms "$conf" || fail "acceptance stored without a Yes"
echo "PASS"
