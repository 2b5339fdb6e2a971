// Packs and frames as plain values, decoded from and encoded to the bytes of
// a pack file exactly as the editor's reader and writer lay them out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brixo::interop {

inline constexpr int kFrameSide = 99;
inline constexpr int kSlotCount = 32;
inline constexpr std::size_t kFrameCells = static_cast<std::size_t>(kFrameSide) * kFrameSide;

// 256 entries of red, green, blue, 6-bit levels, entry i at bytes 3i..3i + 2.
using Palette = std::array<std::uint8_t, 768>;

// A frame's palette indices, row by row from the top, each row from the left.
// A cell is used when its index is above 0.
struct Frame {
  std::array<std::uint8_t, kFrameCells> cells{};

  std::uint8_t at(int x, int y) const {
    return cells[static_cast<std::size_t>(y) * kFrameSide + static_cast<std::size_t>(x)];
  }
  void set(int x, int y, std::uint8_t index) {
    cells[static_cast<std::size_t>(y) * kFrameSide + static_cast<std::size_t>(x)] = index;
  }
  bool operator==(const Frame&) const = default;
};

// A rectangle of the frame, corners included.
struct Extent {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const Extent&) const = default;
};

// The bounding box of the used cells, as the editor measures a frame's
// extent; nothing when no cell is used.
std::optional<Extent> UsedExtent(const Frame& frame);

// Whether any cell is used: the editor keeps only such slots.
bool IsUsed(const Frame& frame);

// The last word of the stored block of a w x h extent:
// (w + 1) * (h + 1) / 2 + 3, rounded to the nearest whole, a half going to
// the even neighbour.
std::int32_t StoredBlockLastWord(int w, int h);

// A pack: the title (17 bytes as stored), the 32 slots (slot n at index
// n - 1; an unused slot has no used cell) and the palette.
struct Pack {
  std::string title = std::string(17, ' ');
  std::array<Frame, kSlotCount> slots{};
  Palette palette{};
  bool operator==(const Pack&) const = default;
};

// A pack as read, with what the reader had to pass over.
struct PackReading {
  Pack pack;
  std::vector<std::string> problems;  // one sentence each; empty for a sound pack
  std::size_t records_end = 0;        // offset just after the last record read
};

// Decodes the bytes of a pack file as the editor reads them: the title, the
// palette from the last 768 bytes, and each frame record's block image drawn
// at its extent into a cleared slot (a later record of the same slot wins).
// Records the editor cannot hold are passed over and named in `problems`, as
// is a count larger than the records present. Nothing (and *error set) when
// the file is too short to hold a title, a count and a palette.
std::optional<PackReading> DecodePack(std::span<const std::uint8_t> bytes, std::string* error);

// Whether the bytes are a pack as the editor writes it: decodable without
// problems, with the palette right after the last record.
bool IsWellFormedPack(std::span<const std::uint8_t> bytes);

// Encodes a pack as the editor's writer does: the title and the number of
// used slots, a record for each used slot in ascending order (extent = the
// used cells' bounding box, the block image of that extent, then zero bytes
// up to the stored block size), and the palette as the last 768 bytes.
std::vector<std::uint8_t> EncodePack(const Pack& pack);

}  // namespace brixo::interop
