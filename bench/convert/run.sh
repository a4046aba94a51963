#!/bin/sh
# MakeArticlePage beside cmark on the same article texts of 10 KB and 1 MB.
# Usage: bench/convert/run.sh [build folder]   (default: build)
set -eu

build=${1:-build}
bench="$build/bin/kv_convert_bench"
if [ ! -x "$bench" ]; then
    echo "run.sh: $bench not found; build the target kv_convert_bench first" >&2
    exit 1
fi
command -v cmark >/dev/null || { echo "run.sh: cmark is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$bench" --emit-article 10240 >"$work/article10k.txt"
"$bench" --emit-article 1048576 >"$work/article1m.txt"

"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null >"$work/ours.csv"
# CPU time in microseconds of the median of each size.
ours10k=$(awk -F, '/BM_MakeArticlePage\/10240_median/ { print $4 }' "$work/ours.csv")
ours1m=$(awk -F, '/BM_MakeArticlePage\/1048576_median/ { print $4 }' "$work/ours.csv")

# cmark runs as a program: its start-up, measured on an empty input, is taken
# off, and the best of several runs counts.
best_us() { # file runs
    best=
    i=0
    while [ "$i" -lt "$2" ]; do
        start=$(date +%s%N)
        cmark "$1" >/dev/null
        end=$(date +%s%N)
        t=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
        i=$((i + 1))
    done
    echo "$best"
}
: >"$work/empty.txt"
startup=$(best_us "$work/empty.txt" 30)
cmark10k=$(( $(best_us "$work/article10k.txt" 30) - startup ))
cmark1m=$(( $(best_us "$work/article1m.txt" 15) - startup ))
[ "$cmark10k" -gt 0 ] || cmark10k=1

awk -v o10="$ours10k" -v o1m="$ours1m" -v c10="$cmark10k" -v c1m="$cmark1m" -v s="$startup" 'BEGIN {
    mb10 = 10240 / 1048576; mb1m = 1
    printf "text     MakeArticlePage          cmark (start-up %d us taken off)   ratio\n", s
    printf "10 KB    %8.1f us %7.1f MB/s   %8d us %7.1f MB/s            %5.2fx\n", o10, mb10 / (o10 / 1e6), c10, mb10 / (c10 / 1e6), c10 / o10
    printf "1 MB     %8.1f us %7.1f MB/s   %8d us %7.1f MB/s            %5.2fx\n", o1m, mb1m / (o1m / 1e6), c1m, mb1m / (c1m / 1e6), c1m / o1m
    printf "MakeArticlePage 1 MB / 10 KB time: %.1f (target at most 110)\n", o1m / o10
    printf "cmark           1 MB / 10 KB time: %.1f\n", c1m / c10
}'
