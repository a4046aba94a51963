#!/usr/bin/env bash
# Runs every libFuzzer target for a number of seconds each under
# AddressSanitizer and UndefinedBehaviorSanitizer, starting from the seed
# corpus kept in tests/fuzz/corpus/. The targets run side by side, one
# process each. New inputs go to a scratch corpus; crashes, leaks and
# timeouts are written to <build>/findings/<target>/.
# Usage: fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# KV_FUZZ_BUILD names the build folder (default: build-fuzz in the checkout).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"; shift || true
build="${KV_FUZZ_BUILD:-$here/build-fuzz}"
# The libraries under test carry the coverage instrumentation too, or the
# fuzzer would see only the target's own file.
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_WITH_QT=OFF -DKV_BUILD_BENCH=OFF >/dev/null

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for c in "$here"/tests/fuzz/corpus/*/; do targets+=("$(basename "$c")"); done
fi
# Only the fuzzers: the rest of the tree is no business of this script.
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}" >/dev/null

# Targets that write files go much faster on a memory file system.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

for t in "${targets[@]}"; do
  work="$build/corpus/$t"; findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  # A single input taking over 10 s counts as a finding (a slow path).
  "$build/tests/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
     -artifact_prefix="$findings/" "$work" "$here/tests/fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
done
wait || true

printf '%-22s %12s %9s\n' target executions findings
for t in "${targets[@]}"; do
  log="$build/$t.log"; findings="$build/findings/$t"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  found=$(find "$findings" -type f | wc -l)
  printf '%-22s %12s %9s\n' "$t" "${execs:-0}" "$found"
done
