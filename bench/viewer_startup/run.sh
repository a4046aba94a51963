#!/usr/bin/env bash
# Time from process start to the first page's load finished, for a package
# in window mode (the real launcher, which starts the window program with a
# load probe, as every package starts) and for a bare browser view loading
# the same page, over several alternating runs under one virtual X server.
#
#   bench/viewer_startup/run.sh BUILD_DIR [RUNS]
# BUILD_DIR must hold the targets kv_loftmere_startup_stub (the launcher
# joined with the probe), kv_minimal_view and kv_make_test_package. Target:
# package median within 1.2x of the baseline.
set -euo pipefail
build="$(cd "$1" && pwd)"
runs="${2:-10}"
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../../tests/viewer/run_with_display.sh" bash -c '
set -euo pipefail
build="$1" runs="$2"
probe="$build/bin/kv_loftmere_startup_stub"
minimal="$build/bin/kv_minimal_view"
make_package="$build/tests/viewer/kv_make_test_package"
work="$TMPDIR/bench"
mkdir -p "$work/pages"
title="Startup Bench"
{
  printf "<html><head><title>Contents</title></head><body style=\"background:url(zvzbgimage.gif)\"><h1>%s</h1>REPLACEPRODUCTS" "$title"
  for i in $(seq 1 40); do printf "<p>Paragraph %d of the contents page, with a little text.</p>" "$i"; done
  printf "</body></html>"
} > "$work/pages/PackageIndex2.html"
printf "GIF89a\001\000\001\000\200\000\000\377\377\340\000\000\000!\371\004\000\000\000\000\000,\000\000\000\000\001\000\001\000\000\002\002D\001\000;" > "$work/pages/zvzbgimage.gif"
entries=(PackageIndex2.html="$work/pages/PackageIndex2.html" zvzbgimage.gif="$work/pages/zvzbgimage.gif")
for i in $(seq 1 20); do
  printf "<html><body><h1>Part %d</h1></body></html>" "$i" > "$work/pages/Part $i.html"
  entries+=("Part $i.html=$work/pages/Part $i.html")
done
"$make_package" "$probe" "$work/package" "$title" 1700000001 0 "${entries[@]}"
# Accepted before: the runs measure the ordinary start, not the disclaimer.
mkdir -p "$HOME/.config/Kestravale"
printf "[LU]\nTerms1700000001=1700000001\n" > "$HOME/.config/Kestravale/$title.conf"
# The baseline loads the same page as the package shows it: the list filled in.
cp "$work/pages/zvzbgimage.gif" "$work/zvzbgimage.gif"
list=""
for i in $(seq 1 20); do list+="<a href='"'"'Part $i.html'"'"' style='"'"'color:#0000ff'"'"'>Part $i</a><BR><BR>"; done
page="$(cat "$work/pages/PackageIndex2.html")"
printf "%s" "${page/REPLACEPRODUCTS/$list}" > "$work/contents.html"

measure() {
  local start end
  start=$(date +%s%N)
  end=$("$@" 2>/dev/null | sed -n "s/^loaded //p")
  [ -n "$end" ] || { echo "no load reported by $1" >&2; exit 1; }
  echo $(( (end - start) / 1000000 ))
}
pkg=(); base=()
for i in $(seq 1 "$runs"); do
  base+=("$(measure "$minimal" "$work/contents.html")")
  pkg+=("$(measure "$work/package")")
done
median() { printf "%s\n" "$@" | sort -n | awk "{a[NR]=\$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}"; }
mean() { printf "%s\n" "$@" | awk "{s+=\$1} END {printf \"%.0f\", s/NR}"; }
echo "runs: $runs"
echo "baseline (bare view) ms: ${base[*]}"
echo "package  (loftmere)  ms: ${pkg[*]}"
mb=$(median "${base[@]}"); mp=$(median "${pkg[@]}")
echo "median baseline ${mb} ms, mean $(mean "${base[@]}") ms"
echo "median package  ${mp} ms, mean $(mean "${pkg[@]}") ms"
awk -v p="$mp" -v b="$mb" "BEGIN { r = p / b; printf \"ratio %.2f (target <= 1.20): %s\n\", r, (r <= 1.2 ? \"met\" : \"NOT met\") }"
[ -z "$(compgen -G "$TMPDIR/Package*")" ] || echo "warning: an extraction folder was left" >&2
' bench "$build" "$runs"
