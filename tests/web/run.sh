#!/usr/bin/env bash
# Builds the web edition (tools/web.sh --build-only) and runs its tests in
# Debian's headless chromium against the native editor in BUILD (default
# build/). playwright-core comes from npm at the version package-lock.json
# pins; it downloads no browser.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
"$root/tools/web.sh" --build-only
cd "$here"
npm ci --no-audit --no-fund --ignore-scripts --silent
node run.mjs "$build/brixo" "$root/build-web/dist"
