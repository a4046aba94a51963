#!/usr/bin/env bash
# Browser mode's start-up: from the package's start until headless Chromium
# has the contents page (the package opens its redirect page through
# xdg-open, here a script that hands the course address to Chromium), beside
# headless Chromium opening the same extracted contents page from file://.
# Runs alternate; each Chromium gets a fresh profile.
#
#   bench/browser_startup/run.sh BUILD_DIR [RUNS]
# BUILD_DIR must hold tests/viewer/kv_make_test_package and the real stub
# bin/loftmere (run with LOFTMERE_VIEW=browser), or else the browser-only
# tests/browser/kv_browser_stub. Target: package median within 1.2x of the
# baseline.
set -euo pipefail
build="$(cd "$1" && pwd)"
runs="${2:-11}"
stub="$build/bin/loftmere"
[ -x "$stub" ] || stub="$build/tests/browser/kv_browser_stub"
export LOFTMERE_VIEW=browser
echo "stub: $stub"
make_package="$build/tests/viewer/kv_make_test_package"
chromium="$(command -v chromium)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$work/pages" "$work/bin" "$work/tmp" "$XDG_CONFIG_HOME/Kestravale"

title="Startup Bench"
{
  printf '<html><head><title>Contents</title></head><body style="background:url(zvzbgimage.gif)"><h1>%s</h1>REPLACEPRODUCTS' "$title"
  for i in $(seq 1 40); do printf '<p>Paragraph %d of the contents page, with a little text.</p>' "$i"; done
  printf '</body></html>'
} > "$work/pages/PackageIndex2.html"
printf 'GIF89a\001\000\001\000\200\000\000\377\377\340\000\000\000!\371\004\000\000\000\000\000,\000\000\000\000\001\000\001\000\000\002\002D\001\000;' > "$work/pages/zvzbgimage.gif"
entries=(PackageIndex2.html="$work/pages/PackageIndex2.html" zvzbgimage.gif="$work/pages/zvzbgimage.gif")
for i in $(seq 1 20); do
  printf '<html><body><h1>Part %d</h1></body></html>' "$i" > "$work/pages/Part $i.html"
  entries+=("Part $i.html=$work/pages/Part $i.html")
done
"$make_package" "$stub" "$work/package" "$title" 1700000002 0 "${entries[@]}"
# Accepted before: the runs measure the ordinary start, not the disclaimer.
printf '[LU]\nTerms1700000002=1700000002\n' > "$XDG_CONFIG_HOME/Kestravale/$title.conf"

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --disable-dev-shm-usage)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)

# The reader's browser: Chromium on the address the redirect page forwards to;
# the moment it has printed the page is written to $KV_DONE.
cat > "$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
url=\$(sed -n 's/.*URL=\\(http:[^"]*\\)".*/\\1/p' "\$1" | head -n 1)
"$chromium" ${flags[*]} --user-data-dir="\$KV_PROFILE" --dump-dom "\$url" > "\$KV_DOM" 2>/dev/null
date +%s%N > "\$KV_DONE"
SCRIPT
chmod +x "$work/bin/xdg-open"

now() { date +%s%N; }

run_package() { # run number
  local dir="$work/run$1" start end pid
  mkdir -p "$dir"
  start=$(now)
  KV_PROFILE="$dir/profile" KV_DOM="$dir/dom" KV_DONE="$dir/done" TMPDIR="$work/tmp" \
    PATH="$work/bin:$PATH" "$work/package" >"$dir/log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do [ -s "$dir/done" ] && break; sleep 0.01; done
  end=$(cat "$dir/done")
  grep -q "Part 20</a>" "$dir/dom" || { echo "package run $1: no contents page" >&2; exit 1; }
  kill -TERM "$pid"; wait "$pid" || true
  [ -z "$(ls -A "$work/tmp")" ] || { echo "package run $1 left files in TMPDIR" >&2; exit 1; }
  echo $(( (end - start) / 1000000 ))
}

run_baseline() { # run number
  local dir="$work/base$1" start end
  mkdir -p "$dir"
  start=$(now)
  "$chromium" "${flags[@]}" --user-data-dir="$dir/profile" --dump-dom "file://$work/contents/PackageIndex2.html" \
    > "$dir/dom" 2>/dev/null
  end=$(now)
  grep -q "Part 20</a>" "$dir/dom" || { echo "baseline run $1: no contents page" >&2; exit 1; }
  echo $(( (end - start) / 1000000 ))
}

# The baseline opens the very page the package extracts: copied out of a
# first run's folder, before the runs.
KV_PROFILE="$work/warm/profile" KV_DOM="$work/warm.dom" KV_DONE="$work/warm.done" TMPDIR="$work/tmp" \
  PATH="$work/bin:$PATH" "$work/package" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 600); do [ -s "$work/warm.done" ] && break; sleep 0.01; done
mkdir -p "$work/contents"
cp "$work"/tmp/Package*/PackageIndex2.html "$work"/tmp/Package*/zvzbgimage.gif "$work/contents/"
kill -TERM "$pid"; wait "$pid" || true

pkg=(); base=()
for i in $(seq 1 "$runs"); do
  base+=("$(run_baseline "$i")")
  pkg+=("$(run_package "$i")")
done

stats() { # median, then min-max and the quartiles as the spread
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {
    m = (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)
    q1 = a[int((NR+3)/4)]; q3 = a[int((3*NR+1)/4)]
    printf "%s ms (min %s, q1 %s, q3 %s, max %s)", m, a[1], q1, q3, a[NR] }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
echo "runs: $runs"
echo "baseline (chromium file://) ms: ${base[*]}"
echo "package  (browser mode)     ms: ${pkg[*]}"
echo "median baseline $(stats "${base[@]}")"
echo "median package  $(stats "${pkg[@]}")"
mb=$(median "${base[@]}"); mp=$(median "${pkg[@]}")
awk -v p="$mp" -v b="$mb" 'BEGIN { r = p / b; printf "ratio %.2f (target <= 1.20): %s\n", r, (r <= 1.2 ? "met" : "NOT met") }'
