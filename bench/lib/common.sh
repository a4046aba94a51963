# Shared by the package benchmarks: course folders of a given size, timing
# of whole processes, medians and spread. Sourced, not run.

# make_course DIR BYTES: 40 text articles of about 10 KB and 20 pictures
# (random bytes, ".jpg") that make up the rest of BYTES.
make_course() {
  local dir="$1" bytes="$2" i line article picture
  mkdir -p "$dir"
  line="The quick brown fox jumps over the lazy dog while the lesson explains why, see http://example.com/page."
  article=$(for _ in $(seq 95); do printf '%s\r\n' "$line"; done)
  for i in $(seq -w 1 40); do
    printf 'Lesson %s\r\n\r\n%s\r\n' "$i" "$article" >"$dir/lesson_$i.txt"
  done
  picture=$(( (bytes - 40 * 10240) / 20 ))
  [ "$picture" -gt 1024 ] || picture=1024
  for i in $(seq -w 1 20); do
    head -c "$picture" /dev/urandom >"$dir/picture_$i.jpg"
  done
}

now_ns() { date +%s%N; }

# timed OUTVAR COMMAND...: runs COMMAND, stores its wall time in ms in OUTVAR
# and its peak resident memory in kB in PEAK_KB.
timed() {
  local var="$1" t0 t1 memfile
  shift
  memfile=$(mktemp)
  t0=$(now_ns)
  /usr/bin/time -f '%M' -o "$memfile" "$@" >/dev/null 2>"$memfile.err" || { cat "$memfile.err" >&2; rm -f "$memfile" "$memfile.err"; return 1; }
  t1=$(now_ns)
  PEAK_KB=$(tail -n 1 "$memfile")
  rm -f "$memfile" "$memfile.err"
  printf -v "$var" '%s' "$(( (t1 - t0) / 1000 ))"  # microseconds
}

# stats: reads numbers (microseconds), prints "median min max" in ms.
stats() {
  sort -n | awk '{a[NR] = $1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f\n", m / 1000, a[1] / 1000, a[NR] / 1000 }'
}

human_size() { awk -v b="$1" 'BEGIN { if (b >= 1073741824) printf "%.0f GB", b / 1073741824; else printf "%.0f MB", b / 1048576 }'; }

check_disk() { # FOLDER BYTES-NEEDED
  local avail
  avail=$(df -P -B1 "$1" | awk 'NR == 2 {print $4}')
  if [ "$avail" -lt "$2" ]; then
    echo "not enough disk in $1: $(human_size "$avail") free, $(human_size "$2") needed" >&2
    return 1
  fi
}
