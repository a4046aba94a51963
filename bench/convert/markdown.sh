#!/usr/bin/env bash
# Markdown articles made into pages (kv_convert_bench --convert-markdown:
# the builder's bounds, then cmark-gfm with tables, task lists, strikethrough
# and footnotes, then our own passes) beside the cmark and cmark-gfm programs
# on the same text, run by turns, on every hostile input of
# hostile_markdown.py and on two articles as authors write them.
#
#   bench/convert/markdown.sh [build folder] [runs]     (default: build 5)
#
# Prints per input: median (min-max) ms and peak memory of ours, cmark and
# cmark-gfm, and what ours did (page or refused). A program stopped after
# KV_MARKDOWN_TIMEOUT seconds (default 20) shows ">N s", one stopped past
# 3 GB "failed"; neither runs again on that input. The bound ours must keep: every hostile input
# converted or refused within 2 s.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build=${1:-build}
runs=${2:-5}
limit=${KV_MARKDOWN_TIMEOUT:-20}
bench="$build/bin/kv_convert_bench"
[ -x "$bench" ] || { echo "markdown.sh: $bench not found; build the target kv_convert_bench first" >&2; exit 1; }
for p in cmark cmark-gfm python3; do
  command -v "$p" >/dev/null || { echo "markdown.sh: $p is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/hostile_markdown.py" "$work/in"

# run_once OUTVAR COMMAND...: wall time in microseconds, "timeout" or
# "failed"; exit status in RUN_STATUS, peak memory in kB in RUN_PEAK_KB.
run_once() {
  local var="$1" t0 t1
  shift
  : >"$work/peak"
  t0=$(date +%s%N)
  ( ulimit -v 3145728; exec timeout "$limit" /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>"$work/err" )
  RUN_STATUS=$?
  t1=$(date +%s%N)
  RUN_PEAK_KB=$(tail -n 1 "$work/peak" 2>/dev/null | grep -E '^[0-9]+$' || echo 0)
  if [ "$RUN_STATUS" -eq 124 ]; then
    printf -v "$var" 'timeout'
  elif [ "$RUN_STATUS" -ne 0 ] && [ "$RUN_STATUS" -ne 2 ]; then
    printf -v "$var" 'failed'
  else
    printf -v "$var" '%s' "$(( (t1 - t0) / 1000 ))"
  fi
}

# median (min-max) in ms of the numbers in a file; ">N s" if one timed out,
# "failed" when one stopped otherwise (past 3 GB).
summary() {
  if grep -q timeout "$1"; then echo ">${limit} s"; return; fi
  if grep -q failed "$1"; then echo "failed"; return; fi
  sort -n "$1" | awk '{a[NR] = $1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.0f (%.0f-%.0f)\n", m / 1000, a[1] / 1000, a[NR] / 1000 }'
}
median_ms() { sort -n "$1" | awk '{a[NR] = $1} END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.0f", m / 1000 }'; }

gfm_options=(-e table -e tasklist -e strikethrough -e footnotes --strikethrough-double-tilde)
printf '%-38s %5s  %-17s %-8s %7s  %-17s %7s  %-17s %7s\n' input KB "ours ms" ours "MB" "cmark ms" "MB" \
  "cmark-gfm ms" "MB"
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
worst_name=- worst_ms=0 over=0
for file in "$work"/in/*.md; do
  name=$(basename "$file" .md)
  : >"$work/ours" ; : >"$work/cmark" ; : >"$work/gfm"
  did=page peak=0 cpeak=0 gpeak=0 skip_cmark=no skip_gfm=no
  for ((i = 0; i < runs; ++i)); do
    run_once t "$bench" --convert-markdown "$file"; echo "$t" >>"$work/ours"
    [ "$RUN_STATUS" -eq 2 ] && did=refused
    [ "$RUN_PEAK_KB" -gt "$peak" ] && peak=$RUN_PEAK_KB
    if [ "$skip_cmark" = no ]; then
      run_once t cmark "$file"; echo "$t" >>"$work/cmark"; [ "$RUN_PEAK_KB" -gt "$cpeak" ] && cpeak=$RUN_PEAK_KB
      case "$t" in timeout | failed) skip_cmark=yes ;; esac
    fi
    if [ "$skip_gfm" = no ]; then
      run_once t cmark-gfm "${gfm_options[@]}" "$file"; echo "$t" >>"$work/gfm"; [ "$RUN_PEAK_KB" -gt "$gpeak" ] && gpeak=$RUN_PEAK_KB
      case "$t" in timeout | failed) skip_gfm=yes ;; esac
    fi
  done
  printf '%-38s %5d  %-17s %-8s %7s  %-17s %7s  %-17s %7s\n' "$name" $(( $(stat -c %s "$file") / 1024 )) \
    "$(summary "$work/ours")" "$did" "$(mb "$peak")" "$(summary "$work/cmark")" "$(mb "$cpeak")" \
    "$(summary "$work/gfm")" "$(mb "$gpeak")"
  case "$name" in
    course_*) [ "$name" = course_article_2m ] && course="$(median_ms "$work/ours") $(median_ms "$work/cmark") $(median_ms "$work/gfm")" ;;
    *)
      if grep -q -E 'timeout|failed' "$work/ours"; then m=999999; else m=$(median_ms "$work/ours"); fi
      [ "$m" -gt "$worst_ms" ] && { worst_ms=$m; worst_name=$name; }
      [ "$m" -gt 2000 ] && over=$((over + 1)) ;;
  esac
done
echo "runs per input: $runs, by turns; load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "worst hostile input (ours): $worst_name $worst_ms ms; over 2 s: $over (bound: every one within 2 s)"
read -r c_ours c_cmark c_gfm <<<"${course:-0 0 0}"
echo "course article 2 MB: ours $c_ours ms, cmark $c_cmark ms, cmark-gfm $c_gfm ms"
