# shellcheck shell=bash
# Helpers for the tests that run one of our programs as a process, sourced
# by them: fail, a program's pid killed at exit, and polling.
#   pid=...   the program started last, killed if the test ends early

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
