#!/usr/bin/env bash
# Building a package: coursewright-cli build with the real merged stub,
# beside tar -cf of the same course folder followed by sync of the archive
# (the build flushes its file, so tar must too) and, as the physical limit,
# cat of the course files into one file followed by sync. The three
# alternate within each run; RUNS runs (default 9) per size, warm page
# cache. Prints, per size: median, min and max in ms of each, the ratios of
# the medians, and the build's peak memory over all runs.
#   bench/build_package/run.sh [BUILD_DIR]    SIZES="1 22 100 1024" (MB)
# Everything it makes lives in one temporary folder, removed at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/lib/common.sh"
build="$(cd "${1:-build}" && pwd)"
cli="$build/bin/coursewright-cli"
for p in "$cli" /usr/bin/time; do [ -x "$p" ] || { echo "run.sh: $p missing" >&2; exit 1; }; done
runs=${RUNS:-9}
sizes=${SIZES:-"1 22 100 1024"}

work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench-build.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
# The build stores its values in the per-user store: keep it away from the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

printf '%-8s %-34s %-34s %-34s %-9s %-9s %s\n' size "build ms (median min-max)" "tar -cf + sync ms" "cat + sync ms" "/tar" "/cat" "peak memory"
for mb in $sizes; do
  bytes=$(( mb * 1048576 ))
  check_disk "$work" $(( bytes * 4 ))
  course="$work/course"; rm -rf "$course"
  make_course "$course" "$bytes"
  # The first build writes the folder's settings file; later runs find it.
  "$cli" build "$course" -o "$work/package.exe" --name "Bench course" --days 0 -q >/dev/null
  cat "$course"/* >/dev/null # warm
  ours=(); tars=(); cats=(); peak=0
  for _ in $(seq "$runs"); do
    rm -f "$work/package.exe" "$work/course.tar" "$work/all"; sync
    timed t "$cli" build "$course" -o "$work/package.exe" --name "Bench course" --days 0 -q; ours+=("$t")
    [ "$PEAK_KB" -gt "$peak" ] && peak=$PEAK_KB
    timed t sh -c 'tar -cf "$1" -C "$2" . && sync "$1"' sh "$work/course.tar" "$course"; tars+=("$t")
    timed t sh -c 'cat "$2"/* >"$1" && sync "$1"' sh "$work/all" "$course"; cats+=("$t")
  done
  read -r om omin omax < <(printf '%s\n' "${ours[@]}" | stats)
  read -r tm tmin tmax < <(printf '%s\n' "${tars[@]}" | stats)
  read -r cm cmin cmax < <(printf '%s\n' "${cats[@]}" | stats)
  printf '%-8s %-34s %-34s %-34s %-9s %-9s %s\n' "$(human_size "$bytes")" "$om ($omin-$omax)" "$tm ($tmin-$tmax)" \
    "$cm ($cmin-$cmax)" "$(awk -v a="$om" -v b="$tm" 'BEGIN {printf "%.2f", a / b}')" \
    "$(awk -v a="$om" -v b="$cm" 'BEGIN {printf "%.2f", a / b}')" "$(awk -v k="$peak" 'BEGIN {printf "%.1f MB", k / 1024}')"
  rm -rf "$course" "$work/package.exe" "$work/course.tar" "$work/all"
done
echo "runs per size: $runs; targets: <= 1.2 x (tar -cf && sync), peak < 32 MB beside the largest generated page"
