// What brixo import reads: a PNG, an animated GIF, or a sprite sheet with its
// JSON data, as pictures placed in frames, before their colours are matched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/frame.h"
#include "interop/picture.h"

namespace brixo::interop {

// A picture and where its top left pixel goes in the 99 x 99 frame.
struct Placed {
  Picture picture;
  int left = 0;
  int top = 0;
  // The slot the picture's source names for it (the editor's own exports
  // name each frame's slot), or nothing.
  std::optional<int> slot;
};

// Everything one input gives: its frames in order, the pack title it
// carries (as code page 437 bytes), and notes for the user (what happened
// to a GIF's delays, an APNG's other frames, a picture without a place).
struct ImportInput {
  std::vector<Placed> frames;
  std::optional<std::string> title;
  std::vector<std::string> notes;
  bool animation = false;  // frames of a GIF
  int scale = 1;           // a sheet's frames were this many times larger
  // The picture a sheet's data names (meta.image, relative to the data file).
  std::optional<std::string> sheet_image;
};

// The most pixels a side of a sprite sheet may have, and the most it may
// have in all: the 32 frames a pack holds, each with room for nine times its
// 99 x 99 pixels (a whole pack enlarged three times, or padded). Its pixels
// are held several times over while they are read: about 25 MB at most.
inline constexpr int kLargestSheetSide = 16384;
inline constexpr std::size_t kLargestSheetPixels =
    std::size_t{9} * format::kSlotCount * format::kFrameCells;

// Reads a PNG (placed at its oFFs or caNv position, else at the top left,
// which a note tells when the picture is smaller than the frame; of an
// animated PNG its still image, the other frames named in a note) or an
// animated GIF (every coalesced frame at the top left) from its bytes.
// Nothing (and *error set) for anything else, a damaged file, or a picture
// that does not fit the frame at its position.
std::optional<ImportInput> ReadImageInput(std::span<const std::uint8_t> bytes, std::string* error);

// The slot a picture's file name names as the editor's export names the
// pictures of a pack's slots: N.png (the extension in any case) with N from 1
// to 32 without leading zeros, the folder part aside; nothing otherwise.
std::optional<int> SlotOfPictureName(std::string_view path);

// Decodes a sprite sheet's PNG, of at most kLargestSheetSide pixels a side
// and kLargestSheetPixels in all.
std::optional<Picture> DecodeSheetImage(std::span<const std::uint8_t> bytes, std::string* error);

// Cuts the frames of a sheet out of its picture as the JSON data describes
// them, each placed at its spriteSourceSize position. A sheet enlarged N
// times (meta.scale N, or a sourceSize of N x 99 pixels a side) is made N
// times smaller, each N x N block one pixel. The frames of the editor's own
// sheet (meta.app "brixo", frames named "STEM N", N a slot, no slot twice)
// carry their slots. Nothing (and *error set) for damaged data, more frames
// than a pack has slots, a rectangle outside the sheet, an enlarged frame
// whose blocks are not of one colour, or a frame that does not fit the 99 x
// 99 frame at its position.
std::optional<ImportInput> ReadSheetInput(const Picture& sheet, std::string_view data,
                                          std::string* error);

}  // namespace brixo::interop
