# shellcheck shell=bash
# Helpers for the tests that run one of our programs as a process, sourced
# by them: fail, the programs started killed at exit, polling, and what a
# package run leaves to look at.
#   pid=...    the program started last, killed if the test ends early
#   pids+=(…)  more of them, for a test that starts several
#   title=...  the course's title, for windows and window_count
#   folders+=(…) folders the test made, removed at exit

pid=""
pids=()
folders=()

fail() { echo "FAIL: $*" >&2; exit 1; }
kill_started() {
  local p
  for p in "$pid" "${pids[@]}"; do
    # Most have ended already; under set -e a failed kill must not end the cleanup.
    if [ -n "$p" ]; then kill -9 "$p" 2>/dev/null || true; fi
  done
}
finish() {
  kill_started
  local f
  for f in "${folders[@]}"; do rm -rf "$f"; done
}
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

# The extraction folder a run made in TMPDIR, or nothing.
folder() { compgen -G "$TMPDIR/Package*" | head -n 1 || true; }
temp_empty() { [ -z "$(ls -A "$TMPDIR")" ]; }
# The window program a launcher started, or nothing.
window_of() { pgrep -P "$1" | head -n 1 || true; }
# The course's visible windows (its main window and its boxes).
# shellcheck disable=SC2154 # title is the sourcing test's
windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
