#!/usr/bin/env bash
# The installer in a fresh Wine prefix: a silent install, brixo.exe
# --version from the install folder and from a command prompt's PATH, the
# Start menu entry, the file types in the registry; then a silent uninstall
# that leaves no install folder, no entry and no file type, and the user's
# own file in their folder untouched.
# Usage: tests/windows/installer.sh INSTALLER.exe
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine.sh"
installer="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"; wine_stop' EXIT
wine_start "$work/prefix"
drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/Brixo"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Brixo.lnk"
env_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

passed=0
failed=0
check() {  # name, condition...
  local name="$1"
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)) && echo "FAILED: $name"; fi
}
registry_has() { wine_run reg query "$1" 2>/dev/null | grep -qF "$2"; }
registry_lacks() { ! wine_run reg query "$1" >/dev/null 2>&1; }

mkdir -p "$drive/users/work"
cp "$here/../../demo/1.PAC" "$drive/users/work/1.PAC"
user_file="$(md5sum <"$drive/users/work/1.PAC")"

# A palette type another program set up before.
wine_run reg add 'HKCR\.pal' /ve /d Other.Palette /f >/dev/null 2>&1

wine_run "$installer" /S
"$wineserver_bin" -w
check "installed: the program" [ -f "$folder/brixo.exe" ]
check "installed: SDL2.dll beside it" [ -f "$folder/SDL2.dll" ]
check "installed: --version from the folder" \
  sh -c "\"$wine64_bin\" 'C:\\Program Files\\Brixo\\brixo.exe' --version | grep -q '^brixo '"
check "installed: the Start menu entry" [ -f "$menu" ]
for type in "pac Brixo.Pack" "fme Brixo.Frame" "pal Brixo.Palette"; do
  set -- $type
  check "installed: .$1 is $2" registry_has "HKCR\\.$1" "$2"
  check "installed: $2 opens in brixo.exe" registry_has "HKCR\\$2\\shell\\open\\command" \
    '"C:\Program Files\Brixo\brixo.exe" "%1"'
done
check "installed: the folder on PATH" registry_has "$env_key" 'C:\Program Files\Brixo'
# A new session reads PATH afresh: the converters run from a command prompt.
"$wineserver_bin" -k
check "installed: brixo on a command prompt's PATH" \
  sh -c "cd '$drive/users/work' && \"$wine64_bin\" cmd /c 'brixo export 1.PAC --gif a.gif' | grep -q 'wrote a.gif'"

wine_run 'C:\Program Files\Brixo\uninstall.exe' /S
"$wineserver_bin" -w
check "uninstalled: no install folder" [ ! -e "$folder" ]
check "uninstalled: no Start menu entry" [ ! -e "$menu" ]
for type in "pac Brixo.Pack" "fme Brixo.Frame"; do
  set -- $type
  check "uninstalled: no .$1" registry_lacks "HKCR\\.$1"
  check "uninstalled: no $2" registry_lacks "HKCR\\$2"
done
check "uninstalled: no Brixo.Palette" registry_lacks 'HKCR\Brixo.Palette'
check "uninstalled: .pal is the other program's again" registry_has 'HKCR\.pal' Other.Palette
check "uninstalled: nothing of Brixo's in .pal" sh -c "! \"$wine64_bin\" reg query 'HKCR\\.pal' | grep -q Brixo"
check "uninstalled: PATH as before" sh -c "! \"$wine64_bin\" reg query '$env_key' /v Path | grep -qi brixo"
check "uninstalled: no uninstall entry" \
  registry_lacks 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brixo'
check "uninstalled: the user's file kept" [ "$(md5sum <"$drive/users/work/1.PAC")" = "$user_file" ]
check "uninstalled: the user's export kept" [ -s "$drive/users/work/a.gif" ]

echo "installer under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
