#!/bin/sh
# Makes the seed corpus of the file-reader fuzz targets (the format layer's
# targets share the editor readers' folders through symbolic links). The pack and the raw
# frame files are made by the editor itself (make_seeds.script, run headless
# in an empty temporary folder); the palette seed is the pack's last 768
# bytes; the run-length coded frame files, which the editor reads but never
# writes, are built byte by byte below. Everything lands in fuzz/corpus/.
# Usage: fuzz/make_seeds.sh [path to the brixo executable, default build/brixo]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
brixo=${1:-"$here/../build/brixo"}
brixo=$(cd "$(dirname "$brixo")" && pwd)/$(basename "$brixo")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$brixo" --headless --script "$here/make_seeds.script" >/dev/null)
for made in 1.PAC 2.PAC 3.PAC SEEDPAIR.FME SEEDCELL.FME SEEDCORN.FME SEEDFIGR.FME; do
  if [ ! -f "$work/$made" ]; then
    echo "make_seeds: the script wrote no $made" >&2
    exit 1
  fi
done

pac="$here/corpus/fuzz_pac_reader"
fme="$here/corpus/fuzz_fme_reader"
pal="$here/corpus/fuzz_pal_reader"
rm -rf "$pac" "$fme" "$pal"
mkdir -p "$pac" "$fme" "$pal"

cp "$work/1.PAC" "$pac/seed_pack.pac"
cp "$work/2.PAC" "$pac/small_pack.pac"
cp "$work/3.PAC" "$pac/full_pack.pac"
tail -c 768 "$work/1.PAC" >"$pal/seed_pack.pal"
# The demo pack is the editor's too: another palette and frames of all sizes.
cp "$here/../demo/1.PAC" "$pac/demo_pack.pac"
tail -c 768 "$here/../demo/1.PAC" >"$pal/demo_pack.pal"
cp "$work/SEEDPAIR.FME" "$fme/raw_pair.fme"
cp "$work/SEEDCELL.FME" "$fme/raw_one_cell.fme"
cp "$work/SEEDCORN.FME" "$fme/raw_corners.fme"
cp "$work/SEEDFIGR.FME" "$fme/raw_figure.fme"

# Bytes given as decimal numbers, and little-endian fields.
bytes() {
  for b in "$@"; do printf "\\$(printf '%03o' "$b")"; done
}
le32() {
  bytes $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}
repeat() {  # count, byte
  i=0
  while [ "$i" -lt "$1" ]; do
    bytes "$2"
    i=$((i + 1))
  done
}
# The 56-byte header: W, H, compression word, L (the coded data's size).
header() {
  le32 -6
  le32 -18
  le32 0
  le32 32
  repeat 16 32
  le32 "$1"
  le32 "$2"
  le32 "$3"
  le32 "$4"
  repeat 8 32
}

# The decoder's worked example: W 2, H 3, table 1000 and 1004, then the two
# columns (02 0A 0B 81 | 81 01 0C) and the 20 bytes the decoder never reads.
{
  header 2 3 1 35
  le32 1000
  le32 1004
  bytes 2 10 11 129 129 1 12
  repeat 20 0
} >"$fme/coded_example.fme"

# A 4 x 4 square, each column one literal run of four pixels, bottom first.
{
  header 4 4 1 58
  le32 100
  le32 105
  le32 110
  le32 115
  bytes 4 1 2 3 4 4 5 6 7 8 4 9 10 11 12 4 13 14 15 16
  repeat 22 0
} >"$fme/coded_square.fme"

# Skips and empty runs: column 1 skips 3 rows, then 2 pixels; column 2 is
# empty (its start equals the next); column 3 has an empty run, skips one row
# and draws 3 pixels; the last column runs up to the margin.
{
  header 3 6 9 44
  le32 -7
  le32 -3
  le32 -3
  bytes 131 2 40 41 0 129 3 42 43 44
  repeat 22 0
} >"$fme/coded_skips.fme"

# The converters' seeds: a frame of the demo pack as `brixo export` writes
# it (whole, and cropped with a see-through index), and the demo palette in
# each text and chunk format. The small hand-made seeds beside them (low bit
# depths, RGB, grey with alpha, short palettes, an extra chunk) are kept as they are.
demo="$here/../demo/1.PAC"
png="$here/corpus/fuzz_png_import"
mkdir -p "$png" "$here/corpus/fuzz_jasc_palette" "$here/corpus/fuzz_gimp_palette" \
  "$here/corpus/fuzz_riff_palette"
"$brixo" export "$demo" --png "$work/whole" >/dev/null
"$brixo" export "$demo" --png "$work/cropped" --crop --transparent 0 >/dev/null
cp "$work/whole/1.png" "$png/demo_frame.png"
cp "$work/cropped/4.png" "$png/demo_cropped_trns.png"
"$brixo" palette "$demo" --to "$here/corpus/fuzz_jasc_palette/demo_pack.pal" --format jasc \
  --force >/dev/null
"$brixo" palette "$demo" --to "$here/corpus/fuzz_gimp_palette/demo_pack.gpl" --format gpl \
  --force >/dev/null
"$brixo" palette "$demo" --to "$here/corpus/fuzz_riff_palette/demo_pack.pal" --format riff \
  --force >/dev/null

# Recovery files, as the editor leaves them after a change: of a folder
# with the demo pack and of an empty one.
rec="$here/corpus/fuzz_recovery_reader"
rm -rf "$rec"
mkdir -p "$rec"
printf 'move 300 300\nclick 490 20\npress 41 41 left\nmove 45 41\nmove 49 45\nrelease\nhold 3\n' \
  >"$work/stroke.script"
for seed in demo empty; do
  mkdir -p "$work/rec-$seed/work" "$work/rec-$seed/state"
  chmod 700 "$work/rec-$seed/state"
  [ "$seed" = demo ] && cp "$here/../demo/1.PAC" "$work/rec-$seed/work/"
  (cd "$work/rec-$seed/work" &&
    "$brixo" --headless --script "$work/stroke.script" --recover "$work/rec-$seed/state" >/dev/null)
  cp "$work/rec-$seed/state/"*.rec "$rec/${seed}_folder_stroke.rec"
done
chmod 644 "$rec"/*

echo "fuzz/corpus: $(ls "$pac" | wc -l) pack, $(ls "$fme" | wc -l) frame and" \
  "$(ls "$pal" | wc -l) palette seeds, $(ls "$png" | wc -l) images"
