#!/usr/bin/env bash
# Installs what is missing, builds the project twice (warnings as errors, and
# with AddressSanitizer + UndefinedBehaviorSanitizer) and runs the whole test
# suite on both builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
jobs="$(nproc)"

build() {  # dir, extra cmake args...
  local dir="$1"
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIXO_WERROR=ON "$@" >/dev/null
  ninja -C "$root/$dir" -j "$jobs"
}

build build
build build-sanitize -DBRIXO_SANITIZE=ON

status=0
echo "== tests (release build)"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure || status=1
echo "== tests (sanitizer build)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure || status=1
exit $status
