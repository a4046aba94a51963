#!/usr/bin/env bash
# Runs a command under its own virtual X server, with HOME, the XDG folders
# and TMPDIR in a fresh temporary folder that is removed afterwards, so no
# test touches the real user's settings or leaves files behind.
set -uo pipefail
base="$(mktemp -d "${TMPDIR:-/tmp}/kvviewer.XXXXXX")"
trap 'rm -rf "$base"' EXIT
mkdir -p "$base/home" "$base/tmp" "$base/run"
chmod 700 "$base/run"
export HOME="$base/home" TMPDIR="$base/tmp" XDG_RUNTIME_DIR="$base/run"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
