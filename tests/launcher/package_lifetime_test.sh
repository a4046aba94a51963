#!/usr/bin/env bash
# A real package (launcher and window program), run as a reader would, under
# the virtual X server and the fresh HOME and TMPDIR of run_with_display.sh:
# whatever ends the window program, and when the launcher itself is killed,
# nothing of the course stays in TMPDIR; a window program killed before it
# showed its page gives way to browser mode without a word; where no window
# can open, the reader gets one plain sentence and no loader message.
#
#   package_lifetime_test.sh STUB MAKE_PACKAGE
set -euo pipefail
stub="$1" make_package="$2"
here="$(cd "$(dirname "$0")" && pwd)"

title="Lifetime Course"
work="$(mktemp -d "$HOME/lifetime.XXXXXX")"
package="$work/course.run"
# A TMPDIR of the package's own (xvfb-run keeps its files in the outer one).
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"
folders+=("$work")
# The course's windows on the display the environment given names.
course_windows() { env "$@" xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -c . || true; }
# The course's page painted in its window (the dark of its heading, below
# the menu bar): the window program reports its first page shown about
# then, and only a window killed after that report is a course that ended,
# not one that could not start. A busy machine may show the window long
# before its page.
page_painted() { # [env assignments...]
  local window darkest
  window="$(env "$@" xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] || return 1
  darkest="$(env "$@" import -window "$window" -crop 400x100+0+25 -format '%[fx:int(100*minima.intensity)]' info:- 2>/dev/null || true)"
  [ -n "$darkest" ] && [ "$darkest" -lt 30 ]
}

mkdir -p "$work/pages"
printf '<html><body><h1>%s</h1>REPLACEPRODUCTS</body></html>' "$title" > "$work/pages/PackageIndex2.html"
printf '<html><body><h1>Help</h1></body></html>' > "$work/pages/help.html"
printf '<html><body><h1>Part One</h1></body></html>' > "$work/pages/Part One.html"
"$make_package" "$stub" "$package" "$title" 1700000100 0 \
  "PackageIndex2.html=$work/pages/PackageIndex2.html" "help.html=$work/pages/help.html" \
  "Part One.html=$work/pages/Part One.html"
# Accepted before: no question is asked.
mkdir -p "$HOME/.config/Kestravale"
printf '[LU]\nTerms1700000100=1700000100\n' > "$HOME/.config/Kestravale/$title.conf"

start() { # log [env assignments...]
  local log="$1"
  shift
  start_env=("$@")
  env "$@" "$package" > "$log.out" 2> "$log.err" &
  launcher=$!
  pids+=("$launcher")
  wait_for '[ -n "$(folder)" ] && [ -f "$(folder)/Part One.html" ]' 60 || fail "$log: nothing extracted: $(cat "$log.err")"
  wait_for '[ -n "$(window_of "$launcher")" ]' 10 || fail "$log: no window program under the launcher"
  window="$(window_of "$launcher")"
  pids+=("$window")
  # Its page shown: from now on an end is the course window's end.
  wait_for '[ "$(course_windows "${start_env[@]}")" -ge 1 ]' 60 || fail "$log: no course window"
  wait_for 'page_painted "${start_env[@]}"' 60 || fail "$log: the course window never painted its page"
}

echo "== the window program is killed: the launcher deletes after it"
start "$work/sigkill-window"
sleep 2
kill -KILL "$window"
wait_for '! kill -0 "$launcher" 2>/dev/null' 30 || fail "the launcher stayed after its window program died"
rc=0; wait "$launcher" || rc=$?
[ "$rc" -eq 137 ] || fail "exit code $rc after the window program was killed"
grep -qx "The course window ended unexpectedly; the files it extracted were removed." "$work/sigkill-window.err" ||
  fail "no word of the end: $(cat "$work/sigkill-window.err")"
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"

echo "== the launcher is killed: the window program ends and deletes"
start "$work/sigkill-launcher"
sleep 1
kill -KILL "$launcher"
wait "$launcher" 2>/dev/null || true
wait_for '! kill -0 "$window" 2>/dev/null' 30 || fail "the window program stayed after the launcher died"
wait_for temp_empty 10 || fail "left in TMPDIR: $(ls -A "$TMPDIR")"

echo "== the X server goes away: the launcher deletes after the window program"
display=":$((RANDOM % 400 + 500))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xserver=$!
pids+=("$xserver")
wait_for "DISPLAY=$display xdpyinfo > /dev/null 2>&1" 20 || fail "no second X server"
start "$work/x-gone" DISPLAY="$display"
sleep 1
kill -TERM "$xserver"
wait_for '! kill -0 "$launcher" 2>/dev/null' 30 || fail "the package stayed after its X server went"
wait "$launcher" 2>/dev/null || true
temp_empty || fail "left in TMPDIR after the X server went: $(ls -A "$TMPDIR")"

echo "== the window program is killed before its page: browser mode, no word of the window"
# The reader's browser: a stand-in that reads the course and closes it.
mkdir -p "$work/bin"
install -m 0755 "$here/stand_in_browser.sh" "$work/bin/xdg-open"
conf="$HOME/.config/Kestravale/$title.conf"
cp "$conf" "$work/accepted.conf"
# Without the acceptance record the disclaimer holds the first page back.
rm "$conf"
env PATH="$work/bin:$PATH" "$package" > "$work/early.out" 2> "$work/early.err" &
launcher=$!
pids+=("$launcher")
wait_for '[ "$(course_windows)" -ge 2 ]' 60 || fail "no disclaimer over the course window"
window="$(window_of "$launcher")"
[ -z "$(folder)" ] || fail "extracted before the disclaimer was answered"
kill -KILL "$window"
wait_for 'grep -q "^closed:" "$HOME/browser.log" 2>/dev/null' 60 ||
  fail "browser mode did not show the course: $(cat "$HOME/browser.log" 2>/dev/null) $(cat "$work/early.err")"
wait_for '! kill -0 "$launcher" 2>/dev/null' 30 || fail "the package stayed after the browser closed the course"
rc=0; wait "$launcher" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after browser mode: $(cat "$work/early.err")"
grep -q '^contents: HTTP/1.1 200' "$HOME/browser.log" || fail "no contents page in the browser: $(cat "$HOME/browser.log")"
! grep -qiE 'course window|signal|qt\.|webengine|fatal' "$work/early.err" ||
  fail "the window's end reached the reader: $(cat "$work/early.err")"
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
cp "$work/accepted.conf" "$conf"

echo "== no usable /dev/shm (a chroot, a container): the engine dies, browser mode shows the course"
if unshare -m true 2> /dev/null; then
  rm -f "$HOME/browser.log"
  rc=0
  unshare -m bash -c 'mount -t tmpfs -o ro,size=4k none /dev/shm && exec env PATH="$1:$PATH" "$2"' \
    - "$work/bin" "$package" > "$work/shm.out" 2> "$work/shm.err" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc without /dev/shm: $(cat "$work/shm.err")"
  grep -q '^contents: HTTP/1.1 200' "$HOME/browser.log" || fail "no course in the browser: $(cat "$work/shm.err")"
  [ ! -s "$work/shm.err" ] || fail "the reader got: $(head -c 1000 "$work/shm.err")"
  temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
else
  echo "(skipped: no mount namespace for this user)"
fi

# One plain sentence: one line saying what the course needs.
plain_sentence() { # file
  [ "$(wc -l < "$1")" -eq 1 ] && grep -qE '^[A-Z].* needs .*\.$' "$1"
}

echo "== a display it cannot use: one sentence, no loader message, no core file"
cd "$work"
rc=0
# Browser mode runs after the window; no browser is on this PATH either.
env DISPLAY=":9876" PATH=/nonexistent "$package" > "$work/bad-display.out" 2> "$work/bad-display.err" || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc with an unusable display"
plain_sentence "$work/bad-display.err" || fail "not one plain sentence: $(cat "$work/bad-display.err")"
! grep -qiE 'qt\.qpa|xcb|abort|core dumped|error while loading|reinstalling' "$work/bad-display.err" || fail "a loader message reached the reader"
[ -z "$(compgen -G "$work/core*")" ] || fail "a core file was left"
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"

echo "== no display and no browser: one sentence, exit 1"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u BROWSER PATH=/nonexistent "$package" > "$work/none.out" 2> "$work/none.err" || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc with no display"
plain_sentence "$work/none.err" || fail "not one plain sentence: $(cat "$work/none.err")"
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"

echo "== no display and no xdg-open, only \$BROWSER with arguments: that browser gets the course"
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/browser.args"\n' "$work" > "$work/bin/mybrowser"
chmod 755 "$work/bin/mybrowser"
env -u DISPLAY -u WAYLAND_DISPLAY BROWSER="mybrowser --new-window %s" PATH="$work/bin:/nonexistent" \
  "$package" > "$work/browser-var.out" 2> "$work/browser-var.err" &
launcher=$!
pids+=("$launcher")
wait_for '[ -s "$work/browser.args" ]' 30 || fail "the browser of \$BROWSER was not started: $(cat "$work/browser-var.err")"
[ "$(head -n 1 "$work/browser.args")" = "--new-window" ] && grep -q '/course\.html$' "$work/browser.args" ||
  fail "the browser got: $(cat "$work/browser.args")"
kill -TERM "$launcher"
rc=0; wait "$launcher" || rc=$?
! grep -q "neither was found" "$work/browser-var.err" || fail "the launcher found no browser: $(cat "$work/browser-var.err")"
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
[ -z "$(compgen -G "$HOME/loftmere-*"; compgen -G "$HOME/Downloads/loftmere-*")" ] || fail "a redirect folder left in the home"

echo "== LOFTMERE_VIEW=window without a display: says why, exit 1"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY LOFTMERE_VIEW=window "$package" > "$work/forced.out" 2> "$work/forced.err" || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc for a window that cannot open"
[ "$(wc -l < "$work/forced.err")" -eq 1 ] && grep -q '^The course window could not be opened: ' "$work/forced.err" ||
  fail "not the window sentence: $(cat "$work/forced.err")"
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
echo "PASS"
