#!/usr/bin/env bash
# The Windows build's window under Wine, on the X server the window tests
# start for themselves: after each script of clicks and keys its picture
# equals the headless shot (of the Linux build), at scales 1 and 2.
# Usage: tests/windows/window.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine.sh"
linux="$(realpath "$1")"
windows="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"; wine_stop' EXIT
wine_start "$work/prefix"
export BRIXO_WINDOW_PROGRAM="$wine64_bin $windows/brixo.exe"
"$linux/tests/window/window_tests" --gtest_filter='Scales/WindowPicture.*' --gtest_brief=1
status=$?

# Ctrl+C (Wine hands the process's SIGINT to the console's control handler)
# ends the window run as SIGINT does on Linux: the normal shutdown, status 0,
# the same lines printed.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
stop_run() {  # folder, program...
  local dir="$1"
  shift
  mkdir -p "$dir" && cp "$here/../../demo/1.PAC" "$dir/"
  (cd "$dir" && exec "$@" --scale 1 >stdout 2>stderr) &
  local pid=$!
  for _ in $(seq 100); do grep -q "VELDRAKE Brixo 95" "$dir/stdout" 2>/dev/null && break; sleep 0.1; done
  sleep 1
  kill -INT "$pid"
  wait "$pid"
  echo $? >"$dir/status"
}
stop_run "$work/linux" "$linux/brixo"
stop_run "$work/windows" "$wine64_bin" "$windows/brixo.exe"
# Wine's desktop process holds the X connection (and the run's stderr) until
# the prefix's server ends.
"$wineserver_bin" -k
"$wineserver_bin" -w
kill "$xvfb" 2>/dev/null
if diff -r "$work/linux" "$work/windows"; then
  echo "Ctrl+C under Wine: 1 passed, 0 failed"
else
  echo "Ctrl+C under Wine: 0 passed, 1 failed"
  status=1
fi
exit $status
