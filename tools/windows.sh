#!/usr/bin/env bash
# Builds the Windows edition on Debian: installs the cross compiler, Wine and
# NSIS (tools/setup.sh --with-windows-tools), builds SDL2, libpng, giflib and
# GoogleTest for Windows once per machine (tools/windows_libs.sh, cached
# outside the checkout), then
#   build-windows/brixo.exe, SDL2.dll beside it, the test programs, and
#   build-windows/Brixo-VERSION-setup.exe (NSIS, 64-bit, Unicode).
# Extra arguments go to CMake (e.g. -DBRIXO_TESTS=OFF).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
"$root/tools/setup.sh" --with-windows-tools
BRIXO_WINDOWS_PREFIX="$("$root/tools/windows_libs.sh" | tail -n 1)"
export BRIXO_WINDOWS_PREFIX

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBRIXO_WERROR=ON "$@" >/dev/null
# The Wine prefix the test programs run in, made once before the build lists
# their tests (many first starts at once would each try to make it).
if [ ! -f "$build/wine/system.reg" ]; then
  WINEPREFIX="$build/wine" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  WINEPREFIX="$build/wine" /usr/lib/wine/wineserver -w
fi
ninja -C "$build" -j "${BRIXO_JOBS:-$(nproc)}"

# The program's folder: the program and the one library it loads.
# (SDL2.dll without its symbol tables: a third smaller.)
cp "$BRIXO_WINDOWS_PREFIX/bin/SDL2.dll" "$build/"
x86_64-w64-mingw32-strip --strip-unneeded "$build/SDL2.dll"
cp "$build/packaging/brixo.ico" "$build/"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
makensis -V2 -DVERSION="$version" -DBUILD="$build" -DOUT="$build/Brixo-$version-setup.exe" \
  "$root/packaging/windows/brixo.nsi"
echo "built $build/brixo.exe and $build/Brixo-$version-setup.exe"
