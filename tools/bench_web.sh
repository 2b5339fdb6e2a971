#!/usr/bin/env bash
# Builds the web edition and prints its figures in Debian's headless
# chromium on localhost: page load to first picture (cold and from the
# offline copy), pointer event to changed canvas, the gzip-compressed
# download, and the longest main-thread hold over input the editor does not
# read. A measurement, not a test.
# Usage: tools/bench_web.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/web.sh" --build-only >/dev/null
(cd "$root/tests/web" && npm ci --no-audit --no-fund --ignore-scripts --silent)
node "$root/bench/web.mjs" "$root/build-web/dist" "${1:-8}"
node "$root/bench/web_holds.mjs" "$root/build-web/dist"
