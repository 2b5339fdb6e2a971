#!/usr/bin/env bash
# Installs what is missing, builds the web edition into build-web/ (Debian's
# Emscripten, CMake preset "web") and serves it on 127.0.0.1 with python3's
# static server. PORT picks the port (default 8000).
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
port="${PORT:-8000}"
echo "Brixo on the web: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$root/build-web" "$port"
