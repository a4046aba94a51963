#!/usr/bin/env bash
# What the Linux package's small first program costs at every start: a
# package answering --help (the first program inflates the launcher into a
# memory file and becomes it; the launcher prints its first byte) beside the
# stripped launcher alone answering --help, as the first program of a
# package was before. The two alternate; RUNS runs (default 200), warm page
# cache. Prints "first program ms median min max", the same for
# "launcher alone", and the difference of the medians.
#   bench/first_program/run.sh [BUILD_DIR]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
cli="$build/bin/coursewright-cli" launcher="$build/stub-parts/loftmere/launcher"
for p in "$cli" "$launcher"; do [ -x "$p" ] || { echo "run.sh: $p missing" >&2; exit 1; }; done
runs=${RUNS:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench-first.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$work/course"
printf 'Lesson one\r\n\r\nA short lesson.\r\n' >"$work/course/lesson_1.txt"
"$cli" build "$work/course" -o "$work/package" --name "Start" -q >/dev/null

# Microseconds from bash's own clock: no program started to read the time.
micros() { local t="${EPOCHREALTIME/[.,]/}"; echo "${t#0}"; }
stats() {
  sort -n | awk '{a[NR] = $1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.2f %.2f %.2f\n", m / 1000, a[1] / 1000, a[NR] / 1000 }'
}
: >"$work/ours"; : >"$work/alone"
for _ in 1 2 3; do "$work/package" --help >/dev/null; "$launcher" --help >/dev/null; done
for _ in $(seq "$runs"); do
  t0=$(micros); "$work/package" --help >/dev/null; t1=$(micros)
  echo $((t1 - t0)) >>"$work/ours"
  t0=$(micros); "$launcher" --help >/dev/null; t1=$(micros)
  echo $((t1 - t0)) >>"$work/alone"
done
read -r om omin omax < <(stats <"$work/ours")
read -r am amin amax < <(stats <"$work/alone")
echo "first program ms $om $omin $omax"
echo "launcher alone ms $am $amin $amax"
echo "difference ms $(awk -v a="$om" -v b="$am" 'BEGIN { printf "%.2f", a - b }')"
