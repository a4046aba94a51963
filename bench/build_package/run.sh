#!/bin/sh
# Builds a package from 183 text articles and 20 MB of images (203 files, as
# many as a package holds besides its fixed entries) and
# archives the same folder with tar -cf; prints both times, their ratio and
# the build's peak memory against the package size.
# Usage: bench/build_package/run.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
prog=$build/bin/kv_bench_build_package
[ -x "$prog" ] || { echo "build kv_bench_build_package first ($prog missing)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
course=$work/course
mkdir -p "$course" "$work/out"

i=1
while [ $i -le 183 ]; do
  {
    printf 'Lesson %d\r\n\r\n' $i
    j=0
    while [ $j -lt 40 ]; do
      printf 'This is line %d of lesson %d, with a link to http://example.com/page%d and some more words.\r\n' $j $i $j
      j=$((j + 1))
    done
  } > "$course/lesson_$(printf %03d $i).txt"
  i=$((i + 1))
done
i=1
while [ $i -le 20 ]; do
  head -c 1048576 /dev/urandom > "$course/picture_$(printf %02d $i).jpg"
  i=$((i + 1))
done

# Warm the page cache so both runs read from memory.
cat "$course"/* > /dev/null

best() { # command...: the fastest of three runs and its peak memory
  bestt=""; bestm=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/mem" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    m=$(tail -1 "$work/mem")
    if [ -z "$bestt" ] || [ "$(echo "$t < $bestt" | bc)" = 1 ]; then bestt=$t; fi
    bestm=$m
  done
  echo "$bestt $bestm"
}

set -- $(best "$prog" "$course/lesson_001.txt" "$work/out/ecourse.exe")
build_s=$1; build_kb=$2
set -- $(best tar -cf "$work/out/course.tar" -C "$work" course)
tar_s=$1

package_bytes=$(stat -c %s "$work/out/ecourse.exe")
folder_bytes=$(du -sb "$course" | cut -f1)
limit_kb=$(( (package_bytes * 22 / 10) / 1024 + 10240 ))
ratio=$(echo "scale=2; $build_s / $tar_s" | bc)

echo "course folder:   $folder_bytes bytes, $(ls "$course" | wc -l) files"
echo "package:         $package_bytes bytes"
echo "build time:      ${build_s}s"
echo "tar -cf time:    ${tar_s}s"
echo "ratio:           $ratio (target: at most 2)"
echo "build peak RSS:  ${build_kb} kB (target: at most ${limit_kb} kB = 2.2 x package + 10 MB)"
