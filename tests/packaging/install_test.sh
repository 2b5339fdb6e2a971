#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds
# there: the file type of packs, frames and palettes (through xdg-mime), and
# the thumbnailer's command, run as a file manager runs it.
# Usage: install_test.sh BUILD_DIR FIXTURES_DIR
set -euo pipefail
build=$(realpath "$1")
fixtures=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "$log"
  exit 1
fi
[ -f "$prefix/share/mime/mime.cache" ] || { echo "no MIME database in the prefix"; exit 1; }

mkdir -p "$tmp/home" "$tmp/files"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_DATA_DIRS=$prefix/share:/usr/share
# xdg-mime asks GIO on GNOME, which reads the shared-mime-info databases.
export XDG_CURRENT_DESKTOP=GNOME
brixo=$prefix/bin/brixo
cd "$tmp/files"
"$brixo" import "$fixtures/rgba.png" --pack 7.PAC --slot 1 --palette "$fixtures/fixture.pal" >/dev/null
"$brixo" import "$fixtures/rgba.png" --fme HERO.FME --palette "$fixtures/fixture.pal" >/dev/null
cp 7.PAC 8.pac
cp "$fixtures/fixture.pal" GAME.PAL

failed=0
expect_type() {
  local got
  got=$(xdg-mime query filetype "$tmp/files/$1" 2>/dev/null || true)
  if [ "$got" != "$2" ]; then
    echo "$1: xdg-mime says '$got', not '$2'"
    failed=1
  fi
}
expect_type 7.PAC application/x-brixo-pack
expect_type 8.pac application/x-brixo-pack
expect_type HERO.FME application/x-brixo-frame
expect_type GAME.PAL application/x-brixo-palette

# The thumbnailer's Exec line with %i, %o and %s filled in, as a file manager does.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/brixo.thumbnailer")
size=128
command=${exec_line//%i/$tmp/files/7.PAC}
command=${command//%o/$tmp/thumb.png}
command=${command//%s/$size}
command=${command/#brixo /$brixo }
# shellcheck disable=SC2086
$command >/dev/null
# The PNG's width and height, big-endian at bytes 16..23.
read -r width height < <(od -An -tu1 -j16 -N8 "$tmp/thumb.png" |
  awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
# The fixture is 12 x 10 (its used extent 12 x 10): enlarged 10 times within 128.
if [ "$width" != 120 ] || [ "$height" != 100 ]; then
  echo "thumbnail is $width x $height, not 120 x 100"
  failed=1
fi
exit $failed
