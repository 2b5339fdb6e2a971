#!/usr/bin/env bash
# Builds the Debian package build-package/brixo_VERSION_amd64.deb: the editor
# built with Debian's hardening flags (dpkg-buildflags), installed under /usr
# and packed by CPack, its Depends found by dpkg-shlibdeps plus the libraries
# the editor opens itself at run time (packaging/CMakeLists.txt). Then checks
# it with lintian, which must report no error and no warning.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh" --with-package-tools
out="$root/build-package"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIXO_WERROR=ON \
  -DBRIXO_TESTS=OFF >/dev/null
ninja -C "$out" brixo brixo_docs
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")"
deb="$out/brixo_${version}_amd64.deb"
rm -f "$deb"
(cd "$out" && cpack --config CPackConfig.cmake -B "$out" >/dev/null)
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
lintian --fail-on error,warning "$deb"
echo "$deb"
