#!/usr/bin/env bash
# Times package extraction (LoadPackage) against `tar -xf` of the same files
# and reports the ratio and LoadPackage's peak memory.
#   bench/load_package/run.sh [build-folder]
# Targets: within 1.5x tar's time; peak memory within package size + 10 MB.
set -euo pipefail

build=${1:-build}
tool="$build/bin/kv_bench_load_package"
[ -x "$tool" ] || { echo "run.sh: $tool not found; build target kv_bench_load_package" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time missing (Debian package time)" >&2; exit 1; }
runs=${RUNS:-7}

work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/src"
mkdir -p "$src"

# 190 articles of about 10 KB, 14 images of about 1.4 MB (20 MB), the fixed pages.
line="<p>The quick brown fox jumps over the lazy dog while the course explains it AAAA.</p>"
article=$(for _ in $(seq 120); do echo "$line"; done)
for i in $(seq -w 1 190); do
  printf '<html><body><h1>Part %s</h1>\n%s\n</body></html>\n' "$i" "$article" > "$src/Part $i.html"
done
for i in $(seq -w 1 14); do
  head -c 1500000 /dev/urandom > "$src/image$i.jpg"
done
printf 'DummyFile' > "$src/PackageIndex3.html"
printf '<html><body>AAAA<p>REPLACEPRODUCTS</p></body></html>' > "$src/PackageIndex2.html"
printf '<html><body>Help</body></html>' > "$src/help.html"

"$tool" make "$src" "$work/course.pkg"
(cd "$src" && tar -cf "$work/course.tar" .)
package_bytes=$(stat -c %s "$work/course.pkg")

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

tar_times=()
load_times=()
for run in $(seq "$runs"); do
  rm -rf "$work/out-tar" "$work/out-load"
  mkdir -m 700 "$work/out-tar" "$work/out-load"
  sync
  t0=$(now_ns); tar -xf "$work/course.tar" -C "$work/out-tar"; t1=$(now_ns)
  "$tool" load "$work/course.pkg" "$work/out-load" 2>/dev/null; t2=$(now_ns)
  tar_times+=($(( (t1 - t0) / 1000 )))
  load_times+=($(( (t2 - t1) / 1000 )))
done

tar_us=$(printf '%s\n' "${tar_times[@]}" | median)
load_us=$(printf '%s\n' "${load_times[@]}" | median)

rm -rf "$work/out-load"; mkdir -m 700 "$work/out-load"
peak_kb=$(/usr/bin/time -v "$tool" load "$work/course.pkg" "$work/out-load" 2>&1 |
          awk -F': ' '/Maximum resident set size/ {print $2}')
files=$(find "$work/out-load" -type f | wc -l)

awk -v t="$tar_us" -v l="$load_us" -v p="$package_bytes" -v m="$peak_kb" -v f="$files" -v r="$runs" 'BEGIN {
  ratio = l / t
  limit_kb = p / 1024 + 10 * 1024
  printf "package: %.1f MB, %d files extracted; median of %d runs\n", p / 1048576, f, r
  printf "tar -xf:     %8.1f ms\n", t / 1000
  printf "LoadPackage: %8.1f ms (whole process)\n", l / 1000
  printf "ratio:       %8.2f (target <= 1.50) %s\n", ratio, (ratio <= 1.5 ? "ok" : "OVER")
  printf "peak memory: %8.1f MB (target <= %.1f MB) %s\n", m / 1024, limit_kb / 1024, (m <= limit_kb ? "ok" : "OVER")
}'
