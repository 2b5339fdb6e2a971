// Packs and frames as plain values for the converters: the format layer's
// pack, with what its reader had to pass over told in sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/frame.h"
#include "format/pac.h"
#include "format/palette.h"

namespace brixo::interop {

using format::Extent;
using format::Frame;
using format::kFrameCells;
using format::kFrameSide;
using format::kSlotCount;
using format::Pack;
using format::Palette;

// The bounding box of the used cells, as the editor measures a frame's
// extent; nothing when no cell is used.
using format::UsedExtent;

// Whether any cell is used: the editor keeps only such slots.
using format::IsUsed;

// The last word of the stored block of a w x h extent (the format layer's
// block-size rule).
constexpr std::int32_t StoredBlockLastWord(int w, int h) { return format::BlockLastWordFor(w, h); }

// A pack as read, with what the reader had to pass over.
struct PackReading {
  Pack pack;
  std::vector<std::string> problems;  // one sentence each; empty for a sound pack
  std::size_t records_end = 0;        // offset just after the last record read
};

// Decodes the bytes of a pack file as the editor reads them (format::DecodePack):
// records the editor cannot hold are passed over and named in `problems`, as
// is a count larger than the records present. Nothing (and *error set) when
// the file is too short to hold a title, a count and a palette.
std::optional<PackReading> DecodePack(std::span<const std::uint8_t> bytes, std::string* error);

// Whether the bytes are a pack as the editor writes it: decodable without
// problems, with the palette right after the last record.
using format::IsWellFormedPack;

// Encodes a pack as the editor's writer does (format::EncodePack).
using format::EncodePack;

}  // namespace brixo::interop
