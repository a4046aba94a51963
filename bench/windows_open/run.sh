#!/usr/bin/env bash
# Opening a Windows package under wine64: the package writes its stored
# files out (--extract DIR, the same reads and writes as the pages and
# pictures of a start, without the browser), beside xcopy of the same
# course folder, run by the same wine64 in the same prefix with its server
# already up, alternating, RUNS runs (default 9) per size, warm page cache.
# Also times wine64 starting a program that does nothing (cmd /c exit), the
# part of both that Wine costs and Windows would not. Prints, per size:
# median, min and max in ms of each, and the ratio of the medians.
#   bench/windows_open/run.sh [BUILD_DIR]    SIZES="1 22 200" (MB)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/lib/common.sh"
build="$(cd "${1:-build}" && pwd)"
cli="$build/bin/coursewright-cli"
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)"
for p in "$cli" "$wine" /usr/bin/time; do [ -x "$p" ] || { echo "run.sh: $p missing" >&2; exit 1; }; done
runs=${RUNS:-9}
sizes=${SIZES:-"1 22 200"}

work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench-wine.XXXXXX")
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
trap '"$wineserver" -k >/dev/null 2>&1; rm -rf "$work"' EXIT INT TERM
# The prefix is made and its server kept up, so neither is timed.
"$wine" cmd /c exit >/dev/null 2>&1 || true
"$wineserver" -p >/dev/null 2>&1 || true
win() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

empty=()
for _ in $(seq "$runs"); do timed t "$wine" cmd /c exit; empty+=("$t"); done
read -r em emin emax < <(printf '%s\n' "${empty[@]}" | stats)

printf '%-8s %-34s %-34s %-9s\n' size "package ms (median min-max)" "xcopy ms" "/xcopy"
for mb in $sizes; do
  bytes=$(( mb * 1048576 ))
  check_disk "$work" $(( bytes * 4 ))
  course="$work/course"; rm -rf "$course"
  make_course "$course" "$bytes"
  "$cli" build "$course" --platform windows -o "$work/package.exe" --name "Bench course" --days 0 -q >/dev/null
  cat "$course"/* "$work/package.exe" >/dev/null # warm
  ours=(); xcopies=()
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" "$work/copy"
    timed t "$wine" "$work/package.exe" --extract "$(win "$work")\\out"; ours+=("$t")
    timed t "$wine" xcopy /E /I /Q /Y "$(win "$course")" "$(win "$work")\\copy"; xcopies+=("$t")
  done
  read -r om omin omax < <(printf '%s\n' "${ours[@]}" | stats)
  read -r xm xmin xmax < <(printf '%s\n' "${xcopies[@]}" | stats)
  printf '%-8s %-34s %-34s %-9s\n' "$(human_size "$bytes")" "$om ($omin-$omax)" "$xm ($xmin-$xmax)" \
    "$(awk -v a="$om" -v b="$xm" 'BEGIN {printf "%.2f", a / b}')"
  rm -rf "$course" "$work/package.exe" "$work/out" "$work/copy"
done
echo "wine64 start of an empty program: $em ($emin-$emax) ms"
echo "runs per size: $runs; target: <= 1.2 x xcopy from 22 MB up"
