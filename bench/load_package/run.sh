#!/usr/bin/env bash
# Opening a package: LoadPackage's own code (kv_bench_load_package) on a real
# package written by coursewright-cli build with the real merged stub, beside
# tar -xf of the same stored files and, as the physical limit, cp -r of them.
# The three alternate within each run; RUNS runs (default 9) per size, warm
# page cache. Prints, per size: median, min and max in ms of each, the ratios
# of the medians, and LoadPackage's peak memory over all runs.
#   bench/load_package/run.sh [BUILD_DIR]     SIZES="1 22 100 1024" (MB)
# Everything it makes lives in one temporary folder, removed at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/lib/common.sh"
build="$(cd "${1:-build}" && pwd)"
cli="$build/bin/coursewright-cli"; tool="$build/bin/kv_bench_load_package"
for p in "$cli" "$tool" /usr/bin/time; do [ -x "$p" ] || { echo "run.sh: $p missing" >&2; exit 1; }; done
runs=${RUNS:-9}
sizes=${SIZES:-"1 22 100 1024"}

work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench-open.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

printf '%-8s %-34s %-34s %-34s %-9s %-9s %s\n' size "LoadPackage ms (median min-max)" "tar -xf ms" "cp -r ms" "/tar" "/cp" "peak memory"
for mb in $sizes; do
  bytes=$(( mb * 1048576 ))
  check_disk "$work" $(( bytes * 6 ))
  course="$work/course"; rm -rf "$course" "$work/stored"
  make_course "$course" "$bytes"
  "$cli" build "$course" -o "$work/package.exe" --name "Bench course" --days 0 -q >/dev/null
  # The same bytes the package stores, as files and as a tar archive.
  "$cli" extract "$work/package.exe" "$work/stored" >/dev/null
  tar -cf "$work/stored.tar" -C "$work/stored" .
  cat "$work/package.exe" "$work/stored.tar" >/dev/null # warm
  ours=(); tars=(); cps=(); peak=0
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"; sync
    timed t "$tool" "$work/package.exe" "$work/out"; ours+=("$t")
    [ "$PEAK_KB" -gt "$peak" ] && peak=$PEAK_KB
    rm -rf "$work/out"; mkdir -m 700 "$work/out"; sync
    timed t tar -xf "$work/stored.tar" -C "$work/out"; tars+=("$t")
    rm -rf "$work/out"; sync
    timed t cp -r "$work/stored" "$work/out"; cps+=("$t")
  done
  read -r om omin omax < <(printf '%s\n' "${ours[@]}" | stats)
  read -r tm tmin tmax < <(printf '%s\n' "${tars[@]}" | stats)
  read -r cm cmin cmax < <(printf '%s\n' "${cps[@]}" | stats)
  printf '%-8s %-34s %-34s %-34s %-9s %-9s %s\n' "$(human_size "$bytes")" "$om ($omin-$omax)" "$tm ($tmin-$tmax)" \
    "$cm ($cmin-$cmax)" "$(awk -v a="$om" -v b="$tm" 'BEGIN {printf "%.2f", a / b}')" \
    "$(awk -v a="$om" -v b="$cm" 'BEGIN {printf "%.2f", a / b}')" "$(awk -v k="$peak" 'BEGIN {printf "%.1f MB", k / 1024}')"
  rm -rf "$work/out" "$course" "$work/stored" "$work/stored.tar" "$work/package.exe"
done
echo "runs per size: $runs; targets: <= 1.2 x tar -xf, <= 2.0 x cp -r, peak < 32 MB"
