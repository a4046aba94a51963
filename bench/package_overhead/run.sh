#!/usr/bin/env bash
# What a package adds to the files it holds: the stub of each system the
# merged coursewright-cli carries (Linux: the launcher and the window
# program; Windows: the launcher), checked against a package built from a
# small course, whose size less its stored files is the same number.
# Prints "SYSTEM BYTES" per system.
#   bench/package_overhead/run.sh [BUILD_DIR]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
cli="$build/bin/coursewright-cli"
[ -x "$cli" ] || { echo "run.sh: $cli missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench-overhead.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$work/course"
printf 'Lesson one\r\n\r\nA short lesson.\r\n' >"$work/course/lesson_1.txt"
for system in linux windows; do
  "$cli" build "$work/course" --platform "$system" -o "$work/package" --name "Overhead" -q >/dev/null
  "$cli" extract "$work/package" "$work/files-$system" >/dev/null
  stored=$(find "$work/files-$system" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  size=$(stat -c %s "$work/package")
  echo "${system^} $((size - stored))"
  ls -l "$work/package" >&2
done
