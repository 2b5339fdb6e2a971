#!/usr/bin/env bash
# Measures the editor and prints one table: the in-process figures (Google
# Benchmark: commands, pack files, name searches, playback pacing) and the
# whole-process ones (start-up, idle cost, click to screen, memory, signals)
# under a private Xvfb server. Installs what is missing, builds a Release
# tree in build-bench. A measurement, not a test: the exit status is 0
# whatever the figures say, unless something could not be built.
# Usage: tools/bench.sh [--quick]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=()
case "${1:-}" in
  "") ;;
  --quick) quick=(--quick) ;;
  *) echo "usage: tools/bench.sh [--quick]" >&2; exit 2 ;;
esac
"$root/tools/setup.sh" --with-bench-tools
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIXO_BENCH=ON \
  -DBRIXO_TESTS=OFF >/dev/null
if ! ninja -C "$build" >"$build/bench-build.log" 2>&1; then
  tail -40 "$build/bench-build.log" >&2
  exit 1
fi

rows="$(mktemp)"
xlog="$(mktemp)"
trap 'rm -f "$rows" "$xlog"; [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null || true' EXIT

# A private X server, without a window manager, as the editor meets on a
# bare desktop session; the server picks a free display number itself and
# writes it to descriptor 3 once it is listening.
displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfile" >"$xlog" 2>&1 &
xpid=$!
for _ in $(seq 200); do
  [ -s "$displayfile" ] && break
  sleep 0.05
done
display=":$(head -n1 "$displayfile")"
rm -f "$displayfile"
if [ "$display" = ":" ]; then
  echo "Xvfb did not start:" >&2
  cat "$xlog" >&2
  exit 1
fi
export DISPLAY="$display"

bench="$build/bench"
echo "measuring (a few minutes)..." >&2
"$bench/brixo_commands_bench" >>"$rows" || true
"$bench/brixo_pacing_bench" >>"$rows" || true
for scale in 1 2; do
  for path in surface renderer; do "$bench/brixo_present_probe" "$path" "$scale" >>"$rows" || true; done
done
"$bench/brixo_present_probe" gpu 1 >>"$rows" || true
"$bench/brixo_process_bench" --brixo "$build/brixo" --demo "$root/demo" "${quick[@]}" >>"$rows" || true

{
  printf 'figure\tmeasured\tbudget\tverdict\n'
  cat "$rows"
} | column -t -s $'\t'
