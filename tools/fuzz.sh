#!/usr/bin/env bash
# Fuzzing of every file reader. Builds the libFuzzer targets with clang in
# build-fuzz, replays the kept regression inputs (fuzz/regressions/), then
# fuzzes each target on a copy of its seed corpus (fuzz/corpus/<target>/,
# never written; every folder there is a target). Prints per target the
# executions and crashes; exits non-zero when any input crashed. Crashing
# inputs are kept in build-fuzz/crashes/<target>/.
#
# Usage: tools/fuzz.sh [SECONDS] [--only TARGET]...
#          the short run of the test command: each target for SECONDS
#          (default 15), two targets at a time
#        tools/fuzz.sh --long [EXECS] [--workers N] [--only TARGET]...
#          each target in turn until it has run EXECS inputs (default
#          1000000), shared out over N processes (default 2); the grown
#          corpus is kept in build-fuzz/long-corpus/<target>/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  echo "usage: tools/fuzz.sh [SECONDS] [--only TARGET]..." >&2
  echo "       tools/fuzz.sh --long [EXECS] [--workers N] [--only TARGET]..." >&2
  exit 2
}
number() { [[ "$1" =~ ^[1-9][0-9]*$ ]] || usage; }

long=0
amount=""
workers=2
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long) long=1 ;;
    --workers)
      [ $# -ge 2 ] || usage
      number "$2"
      workers="$2"
      shift
      ;;
    --only)
      [ $# -ge 2 ] || usage
      only+=("$2")
      shift
      ;;
    *)
      number "$1"
      [ -z "$amount" ] || usage
      amount="$1"
      ;;
  esac
  shift
done
if [ "$long" -eq 1 ]; then
  execs="${amount:-1000000}"
else
  seconds="${amount:-15}"
fi

targets=()
if [ ${#only[@]} -gt 0 ]; then
  for t in "${only[@]}"; do
    [ -d "$root/fuzz/corpus/$t" ] || { echo "fuzz.sh: no target $t in fuzz/corpus/" >&2; exit 2; }
    targets+=("$t")
  done
else
  while IFS= read -r t; do targets+=("$t"); done \
    < <(find "$root/fuzz/corpus" -mindepth 1 -maxdepth 1 \( -type d -o -type l \) -printf '%f\n' |
      sort)
fi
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

# One process of a target: WORKER's log and exit status under the target's
# folder, the corpus folder shared by the target's processes.
fuzz_process() {
  local t="$1" worker="$2" dir="$work/$1"
  shift 2
  local rc=0 dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=("-dict=$root/fuzz/$t.dict")
  "$build/fuzz/$t" "$@" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log.$worker" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc.$worker"
}

prepare() {
  local dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "$root/fuzz/corpus/$1/"* "$dir/corpus/"
}

# Executions summed over a target's processes, their mean rate, and crashes.
report() {
  local t="$1" dir="$work/$1" what="$2" total=0 rates=0 count=0 crashes failed=0 rc f n r
  for f in "$dir"/log.*; do
    n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$f" | tail -1)"
    r="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$f" | tail -1)"
    total=$((total + ${n:-0}))
    rates=$((rates + ${r:-0}))
    count=$((count + 1))
  done
  for f in "$dir"/rc.*; do
    rc="$(cat "$f")"
    [ "$rc" -ne 0 ] && failed=$((failed + 1))
  done
  crashes="$(find "$dir/artifacts" -type f | wc -l)"
  # A failing run without an artifact (the harness ended early) counts as one.
  if [ "$failed" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=$failed; fi
  echo "$t: $total execs, $crashes crashes ($((rates / count)) exec/s per process, $what)"
  if [ "$crashes" -ne 0 ]; then
    status=1
    mkdir -p "$build/crashes/$t"
    cp "$dir/artifacts/"* "$build/crashes/$t/" 2>/dev/null || true
    for f in "$dir"/log.*; do
      grep -E "ERROR|invariant broken|SUMMARY" "$f" | head -5 || true
      cp "$f" "$build/crashes/$t/"
    done
    echo "  inputs and logs kept in build-fuzz/crashes/$t/"
  fi
}

if [ "$long" -eq 1 ]; then
  per_process=$(((execs + workers - 1) / workers))
  for t in "${targets[@]}"; do
    prepare "$t"
    start=$SECONDS
    for ((w = 1; w <= workers; w++)); do
      fuzz_process "$t" "$w" -runs="$per_process" -seed="$w" &
    done
    wait || true
    report "$t" "$workers processes, $((SECONDS - start)) s"
    mkdir -p "$build/long-corpus"
    rm -rf "$build/long-corpus/$t"
    cp -r "$work/$t/corpus" "$build/long-corpus/$t"
  done
  exit $status
fi

parallel=2
[ "$(nproc)" -lt 2 ] && parallel=1
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  prepare "$t"
  fuzz_process "$t" 1 -max_total_time="$seconds" &
  running=$((running + 1))
done
wait || true
for t in "${targets[@]}"; do report "$t" "${seconds} s"; done
exit $status
