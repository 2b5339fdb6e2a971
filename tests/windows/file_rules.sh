#!/usr/bin/env bash
# The file rules of the Windows build under Wine, with the system's own
# means: a file with the read-only attribute (attrib +r), a target another
# program holds open without sharing its deletion, names in another case,
# long and non-ASCII names. Each row: what the program printed, its status,
# the target's bytes after, and no temporary left.
# Usage: tests/windows/file_rules.sh BUILD_WINDOWS_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/wine.sh"
build="$(realpath "$1")"
brixo="$build/brixo.exe"
hold="$build/tests/windows/hold_open.exe"
work="$(mktemp -d)"
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"; wine_stop' EXIT
wine_start "$work/prefix"
cd "$work"
cp "$root/demo/1.PAC" .

passed=0
failed=0
check() {  # name, condition...
  local name="$1"
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)) && echo "FAILED: $name"; fi
}
no_temporaries() { ! ls -a | grep -q '\.brixo-'; }

# The read-only attribute refuses the replace; the file keeps its bytes.
wine_run "$brixo" export 1.PAC --gif ro.gif >/dev/null 2>&1
wine_run cmd /c "attrib +r ro.gif" >/dev/null 2>&1
before="$(md5sum <ro.gif)"
wine_run "$brixo" export 1.PAC --gif ro.gif --range 1-2 --force >out 2>err
status=$?
check "read-only attribute: refused" [ "$status" -ne 0 ]
check "read-only attribute: the reason" grep -q "read-only" err
check "read-only attribute: bytes kept" [ "$(md5sum <ro.gif)" = "$before" ]
check "read-only attribute: no temporary" no_temporaries
wine_run cmd /c "attrib -r ro.gif" >/dev/null 2>&1

# A target held open without shared deletion: the replace waits a bounded
# time, then fails with the system's reason; the old bytes stay, and the
# temporary goes. Once the holder lets go, the same command succeeds.
wine_run "$brixo" export 1.PAC --gif held.gif >/dev/null 2>&1
before="$(md5sum <held.gif)"
exec 3> >(wine_run "$hold" held.gif >"$work/hold.out" 2>&1)
for _ in $(seq 100); do grep -q held "$work/hold.out" 2>/dev/null && break; sleep 0.1; done
check "held open: the holder has it" grep -q held "$work/hold.out"
wine_run "$brixo" export 1.PAC --gif held.gif --range 1-2 --force >out 2>err
status=$?
check "held open: refused" [ "$status" -ne 0 ]
check "held open: the reason" grep -q "held.gif" err
check "held open: bytes kept" [ "$(md5sum <held.gif)" = "$before" ]
check "held open: no temporary" no_temporaries
exec 3>&-
sleep 1
wine_run "$brixo" export 1.PAC --gif held.gif --range 1-2 --force >out 2>err
check "held open: replaced once let go" [ "$(md5sum <held.gif)" != "$before" ]

# Names in another case find the file; long and non-ASCII names are kept
# exactly (the UTF-16 calls), in the converters and the editor's saves.
quiet() { "$@" >/dev/null 2>&1; }
check "another case: found" quiet wine_run "$brixo" export 1.pac --gif lower.gif
long="$(printf 'Ünïcødé ŝpritę %.0s' $(seq 6)).gif"
wine_run "$brixo" export 1.PAC --gif "$long" >/dev/null 2>&1
check "long non-ASCII name: written as named" [ -s "$long" ]

mkdir -p "ŝub fólder"
wine_run "$brixo" export 1.PAC --png "ŝub fólder" >/dev/null 2>&1
check "non-ASCII folder: written into" [ -s "ŝub fólder/1.png" ]

echo "Windows file rules under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
