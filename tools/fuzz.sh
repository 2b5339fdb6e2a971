#!/usr/bin/env bash
# Bounded fuzzing of the file readers. Builds the libFuzzer targets with clang
# in build-fuzz, replays the kept regression inputs (fuzz/regressions/), then
# runs each target for SECONDS (default 60) on a copy of its seed corpus
# (fuzz/corpus/, never written), at most two targets at a time. Prints per
# target the executions and crashes; exits non-zero when any input crashed.
# Crashing inputs are kept in build-fuzz/crashes/<target>/.
# Usage: tools/fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz.sh [SECONDS]  (a whole number of seconds from 1)" >&2
  exit 2
fi
targets=(fuzz_pac_reader fuzz_fme_reader fuzz_pal_reader fuzz_import_readers)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIXO_FUZZ=ON -DBRIXO_TESTS=OFF -DBRIXO_WERROR=ON >/dev/null
if ! ninja -C "$build" "${targets[@]}" >"$build/fuzz-build.log" 2>&1; then
  tail -40 "$build/fuzz-build.log" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# Every kept crash must now pass: one run per input, no mutation.
for t in "${targets[@]}"; do
  inputs=()
  if [ -d "$root/fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do inputs+=("$f"); done \
      < <(find "$root/fuzz/regressions/$t" -type f -print0 | sort -z)
  fi
  [ ${#inputs[@]} -eq 0 ] && continue
  if "$build/fuzz/$t" -timeout=10 -rss_limit_mb=2048 "${inputs[@]}" >"$work/$t.replay" 2>&1; then
    echo "$t: ${#inputs[@]} regression inputs replayed, 0 crashes"
  else
    echo "$t: regression replay FAILED (${#inputs[@]} inputs):"
    grep -E "ERROR|invariant|Running:" "$work/$t.replay" | tail -5 || true
    status=1
  fi
done

# One bounded run on a private copy of the corpus; the exit status is kept.
fuzz_one() {
  local t="$1" dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "$root/fuzz/corpus/$t/"* "$dir/corpus/"
  local rc=0 dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=("-dict=$root/fuzz/$t.dict")
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

parallel=2
[ "$(nproc)" -lt 2 ] && parallel=1
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait || true

for t in "${targets[@]}"; do
  dir="$work/$t"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)"
  crashes="$(find "$dir/artifacts" -type f | wc -l)"
  rc="$(cat "$dir/rc")"
  # A failing run without an artifact (the harness ended early) counts as one.
  if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  echo "$t: ${execs:-0} execs, $crashes crashes (${rate:-0} exec/s, ${seconds} s)"
  if [ "$crashes" -ne 0 ]; then
    status=1
    mkdir -p "$build/crashes/$t"
    cp "$dir/artifacts/"* "$build/crashes/$t/" 2>/dev/null || true
    grep -E "ERROR|invariant broken|SUMMARY" "$dir/log" | head -5 || true
    cp "$dir/log" "$build/crashes/$t/log"
    echo "  inputs and log kept in build-fuzz/crashes/$t/"
  fi
done
exit $status
