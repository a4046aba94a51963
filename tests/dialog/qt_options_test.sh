#!/usr/bin/env bash
# The builder reads no command-line option, Qt's own included: started with
# -reverse or -platform it shows the same dialog, pixel for pixel, as started
# plainly. Runs under run_with_display.sh (own X server, HOME and TMPDIR).
#
#   qt_options_test.sh COURSEWRIGHT CLOSE_WINDOW
set -euo pipefail
coursewright="$1" close_window="$2"
work="$TMPDIR/qt-options"
mkdir -p "$work"
# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"
window() { xdotool search --onlyvisible --name '^Coursewright$' 2>/dev/null | head -n 1 || true; }

# Starts the builder with the given arguments, takes a picture of its
# dialog into $work/$1.png and closes it.
shoot() {
  local name="$1"; shift
  "$coursewright" "$@" > "$work/$name.log" 2>&1 &
  pid=$!
  wait_for '[ -n "$(window)" ]' 120 || fail "no dialog when started with: $*"
  local id; id="$(window)"
  sleep 1
  import -window "$id" "$work/$name.png"
  "$close_window" "$id"
  wait_for '! kill -0 $pid 2>/dev/null' 30 || fail "the builder did not end after its dialog closed"
  local rc=0; wait "$pid" || rc=$?; pid=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after closing the dialog started with: $*"
}

shoot plain
for option in "-reverse" "-platform offscreen" "-style windows"; do
  # shellcheck disable=SC2086
  shoot option $option
  differ="$(compare -metric AE "$work/plain.png" "$work/option.png" null: 2>&1 || true)"
  [ "$differ" = "0" ] || fail "$option changed the dialog ($differ pixels differ)"
  echo "ok: $option"
done
