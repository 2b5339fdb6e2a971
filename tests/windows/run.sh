#!/usr/bin/env bash
# The Windows edition's tests under Wine: the same output as the Linux
# build, the Windows file rules, the window, and the installer. Each runs in
# a Wine prefix of its own, so they run side by side; their reports follow
# one another.
# Usage: tests/windows/run.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
linux="$1"
windows="$2"
reports="$(mktemp -d)"
trap 'rm -rf "$reports"' EXIT

pids=()
names=()
start() {  # name, command...
  local name="$1"
  shift
  "$@" >"$reports/$name" 2>&1 &
  pids+=($!)
  names+=("$name")
}
start same_output bash "$here/same_output.sh" "$linux/brixo" "$windows/brixo.exe"
start file_rules bash "$here/file_rules.sh" "$windows"
start installer bash "$here/installer.sh" "$(ls "$windows"/Brixo-*-setup.exe | head -n 1)"
# The window under Wine needs the Linux build's window tests (Xlib and XTest).
if [ -x "$linux/tests/window/window_tests" ]; then
  start window bash "$here/window.sh" "$linux" "$windows"
else
  echo "the Windows window under Wine: skipped, the Linux build has no window tests"
fi

status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$reports/${names[$i]}"
done
exit $status
