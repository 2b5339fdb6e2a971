// The pack file: a 17-byte title, the frame count, one record per used slot
// holding the slot's stored block, and the palette as the file's last 768
// bytes. All numbers little-endian; offsets count from 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/frame.h"
#include "format/palette.h"

namespace brixo::format {

// File header.
inline constexpr std::size_t kTitleOffset = 0;
inline constexpr std::size_t kTitleBytes = 17;
inline constexpr std::size_t kFrameCountOffset = kTitleOffset + kTitleBytes;
inline constexpr std::size_t kPacHeaderBytes = kFrameCountOffset + 2;
static_assert(kFrameCountOffset == 17 && kPacHeaderBytes == 19);

// Frame record header: note the extent order top, bottom, left, right.
inline constexpr std::size_t kRecordSlotOffset = 0;
inline constexpr std::size_t kRecordTopOffset = kRecordSlotOffset + 2;
inline constexpr std::size_t kRecordBottomOffset = kRecordTopOffset + 2;
inline constexpr std::size_t kRecordLeftOffset = kRecordBottomOffset + 2;
inline constexpr std::size_t kRecordRightOffset = kRecordLeftOffset + 2;
inline constexpr std::size_t kRecordLastWordOffset = kRecordRightOffset + 2;
inline constexpr std::size_t kRecordHeaderBytes = kRecordLastWordOffset + 4;
static_assert(kRecordTopOffset == 2 && kRecordBottomOffset == 4 && kRecordLeftOffset == 6 &&
              kRecordRightOffset == 8 && kRecordLastWordOffset == 10 && kRecordHeaderBytes == 14);

// The record of the largest stored block, and a pack of 32 of them.
inline constexpr std::size_t kLargestRecordBytes =
    kRecordHeaderBytes + 2 * static_cast<std::size_t>(kLargestBlockLastWord) + 2;
inline constexpr std::size_t kLargestPacBytes =
    kPacHeaderBytes + kSlotCount * kLargestRecordBytes + kPaletteBytes;
// The shortest pack: header and palette, no record.
inline constexpr std::size_t kSmallestPacBytes = kPacHeaderBytes + kPaletteBytes;
static_assert(kLargestRecordBytes == 10022 && kSmallestPacBytes == 787);

// The title (blank-padded or cut to 17 bytes) and the frame count.
std::array<std::uint8_t, kPacHeaderBytes> EncodePacHeader(std::string_view title,
                                                          std::int16_t frame_count);
struct PacHeader {
  std::string title;  // 17 bytes as stored
  std::int16_t frame_count = 0;
};
PacHeader DecodePacHeader(std::span<const std::uint8_t, kPacHeaderBytes> bytes);

// What a pack keeps of a stored frame beside its block: the rows and columns
// of its used cells' bounding box and the last word index of the block
// (BlockLastWordFor of the box). The editor keeps one per slot.
struct FrameRecord {
  std::int16_t top = 0;
  std::int16_t bottom = 0;
  std::int16_t left = 0;
  std::int16_t right = 0;
  std::int32_t block_last_word = 0;
  bool operator==(const FrameRecord&) const = default;
};

// The record of a frame whose used cells' bounding box is `extent`.
FrameRecord RecordOf(const Extent& extent);

// The 14 bytes in front of a stored block: the slot, then the frame's record.
struct PacRecordHeader {
  std::int16_t slot = 0;
  FrameRecord frame;
};
std::array<std::uint8_t, kRecordHeaderBytes> EncodeRecordHeader(const PacRecordHeader& header);
PacRecordHeader DecodeRecordHeader(std::span<const std::uint8_t, kRecordHeaderBytes> bytes);

// Whether a decoded record is one a pack can hold: a slot 1..32, an extent
// inside the 99 x 99 frame, a block of at most the largest size that holds
// its image (header words matching the extent). `block` is the record's
// 2n + 2 block bytes.
bool IsSoundRecord(const PacRecordHeader& header, std::span<const std::uint8_t> block);

// One frame record as found in a file.
struct PacRecord {
  int index = 0;  // 1 for the first record of the file
  PacRecordHeader header;
  std::span<const std::uint8_t> block;  // the 2n + 2 stored bytes
  bool sound = false;                   // IsSoundRecord
};

// Why the walk over the records ended.
enum class PacWalkEnd {
  kAllRecords,     // as many records as the count says
  kMissingRecord,  // no room for the next record's header
  kRecordCutShort  // a record's block runs past the end of the records
};

// The records of a pack, walked from offset 19 in file order.
struct PacWalk {
  std::vector<PacRecord> records;  // sound and unsound, up to where the walk ended
  PacWalkEnd end = PacWalkEnd::kAllRecords;
  int end_index = 0;           // with an early end: the record that is missing or cut short
  std::size_t end_offset = 0;  // just after the last whole record
};

// Walks the `count` records that `bytes` (the file from offset 0) holds
// before `records_end` (the palette's start, or less when only part of the
// file is at hand). A damaged record is returned unsound and the walk goes
// on after its block; the walk ends at the first record that does not lie
// whole before records_end.
PacWalk WalkPacRecords(std::span<const std::uint8_t> bytes, int count, std::size_t records_end);

// A pack: the title (17 bytes as stored), the 32 slots (slot n at index n - 1;
// an unused slot has no used cell) and the palette.
struct Pack {
  std::string title = std::string(kTitleBytes, ' ');
  std::array<Frame, kSlotCount> slots{};
  Palette palette{};
  bool operator==(const Pack&) const = default;
};

// A pack decoded from its file, with what had to be passed over.
struct PackDecoding {
  Pack pack;
  int frame_count = 0;                 // the count the file gives
  std::vector<PacRecord> passed_over;  // unsound records, in file order
  PacWalkEnd end = PacWalkEnd::kAllRecords;
  int end_index = 0;
  std::size_t records_end = 0;  // offset just after the last record read
};

// Decodes a whole pack file: the title, the palette from the last 768 bytes,
// and each sound record's block painted at its extent into a cleared slot (a
// later record of the same slot wins). Nothing when the file is shorter than
// a header and a palette.
std::optional<PackDecoding> DecodePack(std::span<const std::uint8_t> bytes);

// Whether the bytes are a pack as it is written: decodable with no record
// passed over or missing, the palette right after the last record.
bool IsWellFormedPack(std::span<const std::uint8_t> bytes);

// Encodes a pack: the title and the number of used slots, a record for each
// used slot in ascending order (extent = the used cells' bounding box, its
// stored block), and the palette as the last 768 bytes.
std::vector<std::uint8_t> EncodePack(const Pack& pack);

}  // namespace brixo::format
