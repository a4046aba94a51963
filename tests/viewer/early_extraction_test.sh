#!/usr/bin/env bash
# A package whose terms were accepted before writes its course while the
# window program and its browser engine start. Run as a reader runs it,
# under the virtual X server and the fresh HOME and TMPDIR of
# run_with_display.sh: the course shows, and only once every file is whole;
# a write that fails (the files' size limit) is said in a box over the
# window, no page is shown, and nothing stays; SIGTERM during the writing
# ends the package through its normal exit (code 0), and it and SIGKILL
# leave nothing either (the next start sweeps what SIGKILL of both
# programs left).
#
#   early_extraction_test.sh STUB MAKE_PACKAGE CLOSE_WINDOW
set -euo pipefail
stub="$1" make_package="$2" close_window="$3"

title="Early Course"
work="$(mktemp -d "$HOME/early.XXXXXX")"
package="$work/course.run"
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"
folders+=("$work")
# How far the writing had got (for the log: a kill may land after the end).
written() { echo "  film.jpg: $(stat -c %s "$(folder)/film.jpg" 2>/dev/null || echo 0) of $((big_mb << 20)) bytes"; }
# The contents page fills the screen's top left with this colour. Read
# whole first: grep -q would end the pipe early, and pipefail would count
# import's SIGPIPE as no page.
page_shown() {
  local pixels
  pixels="$(import -window root -crop 300x150+0+0 -depth 8 txt:- 2>/dev/null || true)"
  grep -qi '#C0D0E0' <<<"$pixels"
}

# A course with one large stored file, so the writing takes a while.
big_mb=256
mkdir -p "$work/pages"
printf '<html><body style="margin:0"><div style="width:1280px;height:800px;background:#c0d0e0"></div><h1>%s</h1>REPLACEPRODUCTS</body></html>' \
  "$title" > "$work/pages/PackageIndex2.html"
printf '<html><body><h1>Part One</h1></body></html>' > "$work/pages/Part One.html"
head -c $((big_mb << 20)) /dev/zero > "$work/pages/film.jpg"
"$make_package" "$stub" "$package" "$title" 1700000200 0 \
  "PackageIndex2.html=$work/pages/PackageIndex2.html" "Part One.html=$work/pages/Part One.html" \
  "film.jpg=$work/pages/film.jpg"
rm "$work/pages/film.jpg"
# A second start: accepted before, so no question is asked.
mkdir -p "$HOME/.config/Kestravale"
printf '[LU]\nTerms1700000200=1700000200\n' > "$HOME/.config/Kestravale/$title.conf"
cat "$package" > /dev/null

start() { # log [env assignments...]
  local log="$1"
  shift
  env "$@" "$package" > "$log.out" 2> "$log.err" &
  launcher=$!
  pids+=("$launcher")
}
ended() { # what [expected exit code]
  wait_for '! kill -0 "$launcher" 2>/dev/null' 30 || fail "$1: the package did not end"
  rc=0; wait "$launcher" || rc=$?
  [ -z "${2:-}" ] || [ "$rc" -eq "$2" ] || fail "$1: exit code $rc"
}

echo "== second start: the course shows once every file is whole"
start "$work/shown"
wait_for page_shown 60 || fail "the contents page was not shown: $(cat "$work/shown.err")"
extracted="$(folder)"
[ -n "$extracted" ] || fail "no extraction folder while the page shows"
[ "$(stat -c %s "$extracted/film.jpg")" -eq $((big_mb << 20)) ] || fail "the page showed before film.jpg was whole"
[ -f "$extracted/Part One.html" ] || fail "Part One.html missing while the page shows"
[ "$(window_count)" -eq 1 ] || fail "a box came up on a second start"
"$close_window" "$(windows)"
ended "closed" 0
temp_empty || fail "left in TMPDIR after closing: $(ls -A "$TMPDIR")"

echo "== a write that fails: the box over the window, no page, nothing left"
# Files may not grow past 64 MB: the large one cannot be written. The
# signal that limit sends is ignored, so the write itself fails.
(
  trap '' XFSZ
  ulimit -f $((64 << 10))
  exec "$package" > "$work/full.out" 2> "$work/full.err"
) &
launcher=$!
pids+=("$launcher")
wait_for '[ "$(window_count)" -ge 2 ]' 60 || fail "no message box over the window: $(cat "$work/full.err")"
sleep 1
page_shown && fail "a page is shown behind the message"
box="$(xdotool getactivewindow 2>/dev/null || windows | tail -n 1)"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
ended "failed write" 1
wait_for temp_empty 10 || fail "left in TMPDIR after the failed write: $(ls -A "$TMPDIR")"

echo "== SIGTERM while the files are written: the normal exit (0), nothing left"
start "$work/term"
wait_for '[ -n "$(folder)" ]' 30 || fail "no extraction folder"
kill -TERM "$launcher"
written
ended "SIGTERM" 0
wait_for temp_empty 10 || fail "left in TMPDIR after SIGTERM: $(ls -A "$TMPDIR")"

echo "== the window program killed while the files are written: the launcher deletes them"
# Killed before its page, the window counts as one that could not open; the
# window alone is asked for, so the launcher ends instead of turning to the
# reader's browser.
start "$work/kill-window" LOFTMERE_VIEW=window
wait_for '[ -n "$(folder)" ]' 30 || fail "no extraction folder"
window="$(window_of "$launcher")"
[ -n "$window" ] && kill -KILL "$window"
written
ended "window program killed"
wait_for temp_empty 10 || fail "left in TMPDIR after the window program was killed: $(ls -A "$TMPDIR")"

echo "== both killed while the files are written: the next start sweeps the folder"
start "$work/kill-both"
wait_for '[ -n "$(folder)" ]' 30 || fail "no extraction folder"
left="$(folder)"
window="$(window_of "$launcher")"
kill -KILL "$launcher"
[ -n "$window" ] && kill -KILL "$window" 2>/dev/null
written
wait "$launcher" 2>/dev/null || true
wait_for '[ -z "$window" ] || ! kill -0 "$window" 2>/dev/null' 10 || fail "the window program stayed"
start "$work/after"
wait_for page_shown 60 || fail "the start after the kill showed no page: $(cat "$work/after.err")"
[ ! -e "$left" ] || fail "the killed start's folder is still there: $left"
"$close_window" "$(windows)"
ended "closed after the sweep" 0
temp_empty || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
echo "PASS"
