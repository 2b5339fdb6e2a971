#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor in FOLDER (the
# current directory of the session, where packs are read and written). With
# no folder, a fresh copy of the demo pack is opened, so the repository's
# own files stay clean.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIXO_TESTS=OFF >/dev/null
ninja -C "$root/build" brixo

if [ $# -ge 1 ] && [ -d "$1" ]; then
  folder="$1"
  shift
else
  folder="$(mktemp -d "${TMPDIR:-/tmp}/brixo-demo-XXXXXX")"
  cp "$root"/demo/*.PAC "$root"/demo/*.pal "$folder"/ 2>/dev/null || true
  echo "Opening a copy of the demo in $folder"
fi
cd "$folder"
exec "$root/build/brixo" "$@"
