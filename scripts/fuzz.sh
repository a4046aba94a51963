#!/usr/bin/env bash
# Runs every libFuzzer target for a number of seconds each under
# AddressSanitizer and UndefinedBehaviorSanitizer, starting from the seed
# corpus kept in tests/fuzz/corpus/. New inputs go to a scratch corpus;
# crashes are written to build-fuzz/findings/<target>/.
# Usage: fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"; shift || true
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_WITH_QT=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for f in "$build"/tests/fuzz/*_fuzzer; do targets+=("$(basename "$f" _fuzzer)"); done
fi

printf '%-22s %12s %9s\n' target executions findings
for t in "${targets[@]}"; do
  work="$build/corpus/$t"; findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  log="$build/$t.log"
  "$build/tests/fuzz/${t}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$findings/" "$work" "$here/tests/fuzz/corpus/$t" >"$log" 2>&1 || true
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  found=$(find "$findings" -type f | wc -l)
  printf '%-22s %12s %9s\n' "$t" "${execs:-0}" "$found"
done
