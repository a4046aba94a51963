#!/usr/bin/env bash
# A real package under a window manager (openbox on the virtual X server of
# run_with_display.sh), as a reader starts it from a terminal in a session
# without XDG_RUNTIME_DIR: the window is maximised with its frame on the
# screen, nothing of the browser engine's logging reaches the terminal (unless
# LOFTMERE_DEBUG=1 asks for it), and nothing of Qt's stays in TMPDIR. Leaves
# a screenshot as an artefact.
#
#   window_manager_test.sh LOFTMERE MAKE_PACKAGE CLOSE_WINDOW SCREENSHOT
set -euo pipefail
loftmere="$1" make_package="$2" close_window="$3" screenshot="$4"

title="Framed Course"
work="$(mktemp -d "$HOME/framed.XXXXXX")"
package="$work/course.run"
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
unset XDG_RUNTIME_DIR
wm=""
# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$work"
  true
}
trap finish EXIT
windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; }

mkdir -p "$work/pages"
printf '<html><head><title>Contents</title></head><body><h1>%s</h1>REPLACEPRODUCTS</body></html>' "$title" \
  > "$work/pages/PackageIndex2.html"
printf '<html><body><h1>Part One</h1></body></html>' > "$work/pages/Part One.html"
"$make_package" "$loftmere" "$package" "$title" 1700000200 0 \
  "PackageIndex2.html=$work/pages/PackageIndex2.html" "Part One.html=$work/pages/Part One.html"
mkdir -p "$HOME/.config/Kestravale"
printf '[LU]\nTerms1700000200=1700000200\n' > "$HOME/.config/Kestravale/$title.conf"

openbox --sm-disable > /dev/null 2>&1 &
wm=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 20 || fail "openbox did not start"
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

run() { # name [env assignments...]: one start, closed once its page is shown
  local name="$1"
  shift
  env "$@" "$package" > "$work/$name.out" 2> "$work/$name.err" &
  pid=$!
  wait_for '[ -n "$(windows)" ]' 60 || fail "$name: no window: $(cat "$work/$name.err")"
  window="$(windows | head -n 1)"
  # Maximised by the window manager, and then the page painted.
  wait_for 'xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT' 20 ||
    fail "$name: not maximised: $(xprop -id "$window" _NET_WM_STATE)"
  sleep 3
}

close() { # name
  "$close_window" "$window"
  wait_for '! kill -0 "$pid" 2>/dev/null' 30 || fail "$1: the package did not end after its window closed"
  local rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "$1: exit code $rc"
}

echo "== maximised with its frame on the screen; a quiet terminal"
run quiet
# The frame's edges: the client's place less what the window manager adds.
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
x="$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $NF }')"
y="$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $NF }')"
w="$(xwininfo -id "$window" | awk '/Width:/ { print $NF }')"
h="$(xwininfo -id "$window" | awk '/Height:/ { print $NF }')"
echo "frame extents $left $right $top $bottom; client ${w}x${h}+${x}+${y}; screen ${screen_w}x${screen_h}"
[ "$top" -gt 0 ] || fail "openbox drew no title bar"
[ $((y - top)) -ge 0 ] || fail "the frame's top edge is above the screen: $((y - top))"
[ $((x - left)) -ge 0 ] || fail "the frame's left edge is off the screen: $((x - left))"
[ $((x + w + right)) -le "$screen_w" ] || fail "the frame's right edge is off the screen"
[ $((y + h + bottom)) -le "$screen_h" ] || fail "the frame's bottom edge is off the screen"
[ $((w + left + right)) -ge $((screen_w * 9 / 10)) ] || fail "not as wide as the screen: $w"
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "screenshot: $screenshot"
close quiet
if [ -s "$work/quiet.err" ]; then
  fail "the terminal got: $(head -c 2000 "$work/quiet.err")"
fi
[ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"

echo "== LOFTMERE_DEBUG=1: the engine's logging is there for whoever asks"
run debug LOFTMERE_DEBUG=1
close debug
grep -q 'webengine\|Chromium\|QtWebEngineProcess\|Init Parameters' "$work/debug.err" ||
  fail "nothing logged with LOFTMERE_DEBUG=1: $(head -c 500 "$work/debug.err")"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
echo "PASS"
