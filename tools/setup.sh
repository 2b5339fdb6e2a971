#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Runs apt-get as root, or through sudo for a normal user.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libgif-dev nlohmann-json3-dev libgtest-dev desktop-file-utils)
for option in "$@"; do
  case "$option" in
    # clang and its runtimes for the libFuzzer targets; a virtual X server
    # for the window runs; xdg-utils, shared-mime-info and GIO to check the
    # installed file types
    --with-test-tools) packages+=(clang libclang-rt-dev xvfb xdg-utils shared-mime-info libglib2.0-bin) ;;
    # Google Benchmark, Xlib and XTest, and a virtual X server to measure in
    --with-bench-tools) packages+=(libbenchmark-dev libx11-dev libxtst-dev xvfb xauth x11-utils) ;;
    # Emscripten (with the acorn module it needs), a headless browser, and a
    # static file server for the web edition and its tests, and librsvg's
    # converter for the page's PNG icons
    # (and npm for the browser driver, unless a Node.js that carries its own is there)
    --with-web-tools)
      packages+=(emscripten node-acorn chromium python3 librsvg2-bin)
      command -v npm >/dev/null || packages+=(npm) ;;
    # a virtual X server, a window manager and a headless Wayland compositor
    # for the window tests, and Xlib and XTest for their driver
    --with-window-tools) packages+=(libx11-dev libxtst-dev xvfb xauth openbox weston dbus-x11) ;;
    # the Windows edition: the mingw-w64 cross compiler and zlib for it, Wine
    # to run it, NSIS for its installer, dpkg-dev for apt-get source (the
    # libraries are built from Debian's sources by tools/windows_libs.sh), the
    # icon's converter, and GoogleTest's sources for the Windows tests
    --with-windows-tools)
      packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 nsis dpkg-dev librsvg2-bin
        python3 googletest xvfb xauth) ;;
    # the Debian package's checks: lintian, man to render the manual page,
    # and the desktop and MIME tools to query what it installs
    --with-package-tools) packages+=(lintian man-db dpkg-dev fakeroot desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin) ;;
    # the outside tools that made tests/interop/fixtures (make_fixtures.sh); the
    # tests read the committed files, so only a remake of the fixtures needs them
    --with-fixture-tools) packages+=(python3 python3-pil imagemagick gifsicle gimp-data pngcheck jq) ;;
    # a throwaway Debian 12 chroot in which to install the package by hand, as
    # on a fresh machine (not part of the test command)
    --with-chroot-tools) packages+=(debootstrap) ;;
    *)
      echo "usage: tools/setup.sh [--with-test-tools] [--with-bench-tools] [--with-web-tools] [--with-window-tools] [--with-package-tools] [--with-fixture-tools] [--with-windows-tools] [--with-chroot-tools]" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600
"${as_root[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
