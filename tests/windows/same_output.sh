#!/usr/bin/env bash
# The Windows build under Wine against the Linux build: each case runs in a
# fresh folder with each build, and what it prints (standard output and
# error), its exit status and every file it leaves must be the same bytes.
# Usage: tests/windows/same_output.sh LINUX_BRIXO WINDOWS_BRIXO_EXE
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/wine.sh"
linux="$(realpath "$1")"
windows="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"; wine_stop' EXIT
wine_start "$work/prefix"

pack="$root/demo/1.PAC"
fixtures="$root/tests/interop/fixtures"
machine="--machine disk=10000000000"
save="--headless --script save.txt $machine"

# name | files copied in first | set-up in the folder | the arguments after the program
# The file-rule cases (read-only files, directories in a file's place) ask
# both systems for the same refusals; "save" runs a Save over the loaded
# pack and shoots the screen after it. Links are not among them: Wine shows
# a POSIX symbolic link as the file or folder it leads to (no reparse
# point) and a link that leads nowhere as no entry, and its cmd cannot make
# junctions, so the Windows link rules cannot be seen under Wine.
cases=(
  "empty script|$pack||--headless --script run.txt $machine"
  "paint and shot|$pack||--headless --script paint.txt $machine"
  "the demo pack painted and saved|$pack||--headless --script $root/demo/make_demo.script $machine"
  "save over the loaded pack|$pack||--headless --script $root/tests/reliability/save.script $machine"
  "a session of edits|$pack||--headless --script $root/tests/reliability/session.script $machine"
  "no such script|||--headless --script missing.txt $machine"
  "version|||--version"
  "export PNGs|$pack||export 1.PAC --png out"
  "export a GIF|$pack||export 1.PAC --gif a.gif --range 1-3 --delay 7 --loops 3"
  "export a see-through GIF|$pack||export 1.PAC --gif t.gif --transparent 0"
  "export a sheet|$pack||export 1.PAC --sheet s.png --json s.json --sheet-type packed"
  "export a name in another case|$pack||export 1.pac --gif case.gif"
  "export a long non-ASCII name|$pack||export 1.PAC --gif Ünïcødé-naïve-façade-ŝpritę-name-that-goes-on-and-on-for-a-while.gif"
  "export PNGs into a non-ASCII folder|$pack||export 1.PAC --png ŝub-fólder"
  "import a non-ASCII folder of PNGs|$pack|$linux export 1.PAC --png ŝub-fólder >/dev/null|import ŝub-fólder --pack 7.PAC"
  "export without force over a file|$pack||export 1.PAC --gif 1.PAC"
  "export a missing pack|||export NONE.PAC --gif a.gif"
  "import a PNG|$fixtures/rgba.png $fixtures/fixture.pal||import rgba.png --pack 4.PAC --slot 2 --palette fixture.pal"
  "import a GIF|$fixtures/anim.gif||import anim.gif --pack 5.PAC"
  "palette out of a pack|$pack||palette 1.PAC --out p.gpl"
  "usage error|||export"
  "save over a read-only pack|$pack|chmod a-w 1.PAC|$save"
  "save where a folder has the pack's name||mkdir 1.PAC|$save"
  "export over a read-only file|$pack|cp 1.PAC ro.gif && chmod a-w ro.gif|export 1.PAC --gif ro.gif --force"
)

printf 'click 490 20\npress 41 41 left\nrelease\nshot paint.png\n' >"$work/paint.txt"
{ cat "$root/tests/reliability/save.script"; echo "shot end.png"; } >"$work/save.txt"
: >"$work/run.txt"

run_case() {  # folder, program..., args
  local dir="$1"
  shift
  mkdir -p "$dir"
  cp "$work/paint.txt" "$work/run.txt" "$work/save.txt" "$dir/"
  for f in $files; do cp "$f" "$dir/"; done
  (cd "$dir" && eval "${setup:-true}")
  (cd "$dir" && "$@" $arguments >stdout 2>stderr; echo $? >status)
  rm -f "$dir/paint.txt" "$dir/run.txt" "$dir/save.txt"
}

passed=0
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name files setup arguments <<<"$entry"
  run_case "$work/linux" "$linux"
  run_case "$work/windows" wine_run "$windows"
  if diff -r "$work/linux" "$work/windows" >"$work/diff" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    head -n 20 "$work/diff"
  fi
  rm -rf "$work/linux" "$work/windows"
done
echo "same output under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
