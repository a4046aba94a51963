#!/usr/bin/env bash
# The viewer's first page on real courses: a package written by
# coursewright-cli build (the builder carrying the probe stub, whose window
# program prints the time when the first page has finished loading), started
# as a reader starts it, through the launcher, which extracts the course and
# starts the window program; beside a bare browser view opening the same
# contents page in the same stored files, extracted beforehand. Both are
# timed from process start until the page has loaded, alternating, RUNS runs
# (default 9) per size, warm page cache, under one virtual X server. Prints,
# per size: median, min and max in ms of each, and the ratio of the medians.
#   bench/viewer_first_page/run.sh [BUILD_DIR]    SIZES="22 1024" (MB)
# Everything it makes lives in one temporary folder, removed at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
for p in "$build/bin/kv_coursewright_cli_probe" "$build/bin/kv_minimal_view"; do
  [ -x "$p" ] || { echo "run.sh: $p missing" >&2; exit 1; }
done
exec "$here/../tests/viewer/run_with_display.sh" bash -c '
set -euo pipefail
here="$1" build="$2"
. "$here/lib/common.sh"
cli="$build/bin/kv_coursewright_cli_probe"; minimal="$build/bin/kv_minimal_view"
runs=${RUNS:-9}
sizes=${SIZES:-"22 1024"}
title="Bench course"
# TMPDIR is the display wrapper'"'"'s own folder: the viewer extracts there.
work=$(mktemp -d "$TMPDIR/kvbench-first-page.XXXXXX")
trap '"'"'rm -rf "$work"'"'"' EXIT INT TERM

# measure OUTVAR COMMAND...: microseconds from start to the reported load.
measure() {
  local var="$1" start end
  shift
  start=$(date +%s%N)
  end=$("$@" 2>"$work/stderr" | sed -n "s/^loaded //p")
  [ -n "$end" ] || { echo "no load reported by $1: $(tail -n 3 "$work/stderr")" >&2; exit 1; }
  printf -v "$var" "%s" "$(( (end - start) / 1000 ))"
}
# The viewer removes its extraction as it exits; the next run starts clean.
settle() {
  local waited=0
  while compgen -G "$TMPDIR/Package*" >/dev/null; do
    [ "$waited" -lt 600 ] || { echo "an extraction folder was left in $TMPDIR" >&2; exit 1; }
    sleep 0.05; waited=$((waited + 1))
  done
}

printf "%-8s %-34s %-34s %-7s %s\n" size "package ms (median min-max)" "bare view ms" "ratio" "target"
for mb in $sizes; do
  bytes=$(( mb * 1048576 ))
  # Course, package, the extracted copy and the viewer'"'"'s extraction.
  check_disk "$work" $(( bytes * 5 ))
  course="$work/course"; package="$work/package"; contents="$work/contents"
  rm -rf "$course" "$package" "$contents"
  make_course "$course" "$bytes"
  "$cli" build "$course" -o "$package" --name "$title" --days 0 -q >/dev/null
  id=$("$cli" inspect "$package" | sed -n "s/^Package id: *//p")
  [ -n "$id" ] || { echo "no package id" >&2; exit 1; }
  # Accepted before: the runs measure the ordinary start, not the question.
  mkdir -p "$HOME/.config/Kestravale"
  printf "[LU]\nTerms%s=%s\n" "$id" "$(( $(date +%s) - 172800 ))" >"$HOME/.config/Kestravale/$title.conf"
  # The bare view opens the stored files with the contents page as the
  # viewer shows it (list filled in), kept by an untimed warm-up run.
  "$cli" extract "$package" "$contents" >/dev/null
  [ -f "$contents/PackageIndex2.html" ] || { echo "no contents page in the package" >&2; exit 1; }
  KV_BENCH_KEEP_PAGE="$work/kept.html" measure _ "$package"
  settle
  [ -s "$work/kept.html" ] && ! grep -q REPLACEPRODUCTS "$work/kept.html" ||
    { echo "the warm-up run kept no filled-in contents page" >&2; exit 1; }
  mv "$work/kept.html" "$contents/PackageIndex2.html"
  measure _ "$minimal" "$contents/PackageIndex2.html"
  cat "$package" >/dev/null # warm
  ours=(); bases=()
  for _ in $(seq "$runs"); do
    measure t "$minimal" "$contents/PackageIndex2.html"; bases+=("$t")
    measure t "$package"; ours+=("$t")
    settle
  done
  read -r om omin omax < <(printf "%s\n" "${ours[@]}" | stats)
  read -r bm bmin bmax < <(printf "%s\n" "${bases[@]}" | stats)
  target=1.2; [ "$mb" -lt 1024 ] || target=1.15
  printf "%-8s %-34s %-34s %-7s %s\n" "$(human_size "$bytes")" "$om ($omin-$omax)" "$bm ($bmin-$bmax)" \
    "$(awk -v a="$om" -v b="$bm" "BEGIN {printf \"%.2f\", a / b}")" "<= $target"
  rm -rf "$course" "$package" "$contents"
done
echo "runs per size: $runs; targets: <= 1.2 x the bare view at 22 MB, <= 1.15 x at 1 GB"
' bench "$here" "$build"
