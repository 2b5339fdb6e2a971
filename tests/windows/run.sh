#!/usr/bin/env bash
# The Windows edition's tests under Wine: the same output as the Linux
# build, the Windows file rules, the window, and the installer.
# Usage: tests/windows/run.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
linux="$1"
windows="$2"
status=0
bash "$here/same_output.sh" "$linux/brixo" "$windows/brixo.exe" || status=1
bash "$here/file_rules.sh" "$windows" || status=1
# The window under Wine needs the Linux build's window tests (Xlib and XTest).
if [ -x "$linux/tests/window/window_tests" ]; then
  bash "$here/window.sh" "$linux" "$windows" || status=1
else
  echo "the Windows window under Wine: skipped, the Linux build has no window tests"
fi
installer="$(ls "$windows"/Brixo-*-setup.exe | head -n 1)"
bash "$here/installer.sh" "$installer" || status=1
exit $status
