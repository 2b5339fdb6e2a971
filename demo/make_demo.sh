#!/bin/sh
# Paints the demo pack with the editor itself: runs make_demo.script headless
# in an empty temporary folder and keeps the 1.PAC it saves in demo/.
# Usage: demo/make_demo.sh [path to the brixo executable, default build/brixo]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
brixo=${1:-"$here/../build/brixo"}
brixo=$(cd "$(dirname "$brixo")" && pwd)/$(basename "$brixo")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$brixo" --headless --script "$here/make_demo.script" >/dev/null)
if [ ! -f "$work/1.PAC" ]; then
  echo "make_demo: the script saved no 1.PAC" >&2
  exit 1
fi
cp "$work/1.PAC" "$here/1.PAC"
echo "demo/1.PAC written ($(wc -c <"$here/1.PAC") bytes)"
