#!/usr/bin/env bash
# Builds the libraries the Windows edition links (SDL2, libpng, giflib, and
# GoogleTest for its tests) with the mingw-w64 cross compiler, from Debian's
# own source packages. apt-get fetches the sources through a private apt
# state (its own sources list, lists and cache), so the machine's apt set-up
# is left as it is and nothing comes from anywhere but Debian's archive.
#
# The result is cached outside the checkout, keyed by the source packages'
# versions and the compiler's, so a machine builds each set once:
#   ${BRIXO_WINDOWS_CACHE:-~/.cache/brixo-windows}/<key>/{include,lib,bin}
# Prints the prefix on its last line of standard output.
set -euo pipefail

cache_root="${BRIXO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brixo-windows}"
jobs="${BRIXO_JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
cc="$triple-gcc-posix"
cxx="$triple-g++-posix"
mkdir -p "$cache_root"

# The private apt state: Debian's source archive for this release only.
apt_dir="$cache_root/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
EOF
apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
  -o "Dir::State::lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o APT::Sandbox::User=root)

# The newest version of a source package in the private lists.
source_version() {
  { apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null || true; } |
    sed -n 's/^Version: //p' | sort -V | tail -n 1
  true
}

versions() {
  sdl="$(source_version libsdl2)"
  png="$(source_version libpng1.6)"
  gif="$(source_version giflib)"
}
versions
if [ -z "$sdl" ] || [ -z "$png" ] || [ -z "$gif" ]; then
  apt-get "${apt_options[@]}" update -qq >&2
  versions
fi
gtest="$(dpkg-query -W -f='${Version}' googletest)"
gcc_version="$("$cc" -dumpversion)"
key="sdl2-$sdl.png-$png.gif-$gif.gtest-$gtest.gcc-$gcc_version"
key="${key//[:~+]/_}"
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d "$cache_root/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"/{include,lib,bin}

toolchain="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/mingw-w64.cmake"
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix")
export BRIXO_WINDOWS_PREFIX="$prefix"

echo "Fetching the sources of libsdl2 $sdl, libpng1.6 $png, giflib $gif" >&2
(cd "$work" && apt-get "${apt_options[@]}" source -qq "libsdl2=$sdl" "libpng1.6=$png" \
  "giflib=$gif" >&2)

echo "Building SDL2 for Windows" >&2
sdl_src="$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)"
cmake -S "$sdl_src" -B "$work/sdl-build" "${cmake_cross[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF \
  -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF >&2
ninja -C "$work/sdl-build" -j "$jobs" install >&2

echo "Building libpng for Windows" >&2
png_src="$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)"
cmake -S "$png_src" -B "$work/png-build" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON >&2
ninja -C "$work/png-build" -j "$jobs" install >&2

echo "Building giflib for Windows" >&2
gif_src="$(find "$work" -maxdepth 1 -type d -name 'giflib-*' | head -n 1)"
gif_objects=()
for unit in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray; do
  "$cc" -O2 -std=gnu99 -c "$gif_src/$unit.c" -o "$work/$unit.o"
  gif_objects+=("$work/$unit.o")
done
"$triple-ar" rcs "$prefix/lib/libgif.a" "${gif_objects[@]}"
cp "$gif_src/gif_lib.h" "$prefix/include/"

echo "Building GoogleTest for Windows" >&2
cmake -S /usr/src/googletest -B "$work/gtest-build" "${cmake_cross[@]}" -DBUILD_GMOCK=OFF \
  -Dgtest_disable_pthreads=OFF >&2
ninja -C "$work/gtest-build" -j "$jobs" install >&2

# nlohmann-json is headers only: Debian's copy serves every target.
mkdir -p "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# The compiler's own runtime libraries, which the program's folder carries.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found="$("$cxx" -print-file-name="$dll")"
  [ -f "$found" ] || found="$(find /usr/lib/gcc/$triple /usr/$triple -name "$dll" | grep -m1 posix || find /usr/$triple -name "$dll" | head -n 1)"
  cp "$found" "$prefix/bin/"
done

touch "$prefix/.complete"
echo "$prefix"
