#!/usr/bin/env bash
# Installs what is missing, builds the project twice (warnings as errors, and
# with AddressSanitizer + UndefinedBehaviorSanitizer) and runs the whole test
# suite on both builds, then fuzzes each file reader for a bounded time
# (tools/fuzz.sh, clang's libFuzzer; FUZZ_SECONDS per target, default 6: a
# smoke run beside the replayed regressions; `tools/fuzz.sh --long` is the real
# search).
# The web edition is built as well and tested in a headless browser
# (tests/web/run.sh), and the Windows edition is cross-built with its
# installer (tools/windows.sh) and tested under Wine (tests/windows/run.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh" --with-test-tools --with-web-tools --with-window-tools --with-package-tools
jobs="$(nproc)"

build() {  # dir, extra cmake args...
  local dir="$1"
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -DBRIXO_WERROR=ON "$@" >/dev/null
  ninja -C "$root/$dir" -j "$jobs"
}

# The editor as users run it, and a sanitizer build at -O1 (fast enough to
# build on two cores, with line numbers in its reports).
build build -DCMAKE_BUILD_TYPE=Release
build build-sanitize -DBRIXO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"

status=0
echo "== tests (release build)"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure || status=1
echo "== tests (sanitizer build)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure || status=1
echo "== web edition in headless chromium"
"$root/tests/web/run.sh" "$root/build" || status=1
echo "== Windows edition under Wine"
"$root/tools/windows.sh" || status=1
ctest --test-dir "$root/build-windows" -j "$jobs" --output-on-failure || status=1
"$root/tests/windows/run.sh" "$root/build" "$root/build-windows" || status=1
echo "== fuzzing the file readers"
"$root/tools/fuzz.sh" "${FUZZ_SECONDS:-6}" || status=1
exit $status
