#!/usr/bin/env bash
# Installs what is missing, builds the web edition into build-web/ (Debian's
# Emscripten, CMake preset "web"; the page's files in build-web/dist/) and
# serves that folder on 127.0.0.1 (web/serve.py). PORT picks the port
# (default 8000).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh" --with-web-tools
# Debian's Emscripten finds its acorn module through NODE_PATH.
NODE_PATH="$(dirname "$(dpkg -L node-acorn | grep -m1 -E '/acorn$')")"
export NODE_PATH
cd "$root"
cmake --preset web >/dev/null
cmake --build --preset web
[ "${1:-}" = "--build-only" ] && exit 0
# Only the page's own files, from build-web/dist: the server prints the
# address once it has the port, and ends with status 1 when the port is taken.
exec python3 "$root/web/serve.py" --port "${PORT:-8000}" "$root/build-web/dist"
