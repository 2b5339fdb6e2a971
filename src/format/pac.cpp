#include "format/pac.h"

#include <algorithm>

namespace brixo::format {

std::array<std::uint8_t, kPacHeaderBytes> EncodePacHeader(std::string_view title,
                                                          std::int16_t frame_count) {
  std::array<std::uint8_t, kPacHeaderBytes> bytes{};
  for (std::size_t i = 0; i < kTitleBytes; ++i) {
    bytes[kTitleOffset + i] =
        i < title.size() ? static_cast<std::uint8_t>(title[i]) : std::uint8_t{' '};
  }
  PutInt16(bytes, kFrameCountOffset, frame_count);
  return bytes;
}

PacHeader DecodePacHeader(std::span<const std::uint8_t, kPacHeaderBytes> bytes) {
  PacHeader header;
  const auto title = bytes.subspan(kTitleOffset, kTitleBytes);
  header.title.assign(title.begin(), title.end());
  header.frame_count = GetInt16(bytes, kFrameCountOffset);
  return header;
}

std::array<std::uint8_t, kRecordHeaderBytes> EncodeRecordHeader(const PacRecordHeader& header) {
  std::array<std::uint8_t, kRecordHeaderBytes> bytes{};
  PutInt16(bytes, kRecordSlotOffset, header.slot);
  PutInt16(bytes, kRecordTopOffset, header.frame.top);
  PutInt16(bytes, kRecordBottomOffset, header.frame.bottom);
  PutInt16(bytes, kRecordLeftOffset, header.frame.left);
  PutInt16(bytes, kRecordRightOffset, header.frame.right);
  PutInt32(bytes, kRecordLastWordOffset, header.frame.block_last_word);
  return bytes;
}

PacRecordHeader DecodeRecordHeader(std::span<const std::uint8_t, kRecordHeaderBytes> bytes) {
  PacRecordHeader header;
  header.slot = GetInt16(bytes, kRecordSlotOffset);
  header.frame.top = GetInt16(bytes, kRecordTopOffset);
  header.frame.bottom = GetInt16(bytes, kRecordBottomOffset);
  header.frame.left = GetInt16(bytes, kRecordLeftOffset);
  header.frame.right = GetInt16(bytes, kRecordRightOffset);
  header.frame.block_last_word = GetInt32(bytes, kRecordLastWordOffset);
  return header;
}

bool IsSoundRecord(const PacRecordHeader& header, std::span<const std::uint8_t> block) {
  auto in_frame = [](int v) { return v >= 0 && v <= kFrameLast; };
  if (header.slot < 1 || header.slot > kSlotCount) return false;
  if (!in_frame(header.frame.top) || !in_frame(header.frame.bottom) ||
      !in_frame(header.frame.left) || !in_frame(header.frame.right) ||
      header.frame.left > header.frame.right || header.frame.top > header.frame.bottom) {
    return false;
  }
  if (header.frame.block_last_word < 0 || header.frame.block_last_word > kLargestBlockLastWord)
    return false;
  const std::size_t w = static_cast<std::size_t>(header.frame.right - header.frame.left + 1);
  const std::size_t h = static_cast<std::size_t>(header.frame.bottom - header.frame.top + 1);
  if (block.size() < kBlockHeaderBytes + w * h) return false;
  return GetInt16(block, kBlockWidthOffset) == header.frame.right - header.frame.left &&
         GetInt16(block, kBlockHeightOffset) == header.frame.bottom - header.frame.top;
}

PacWalk WalkPacRecords(std::span<const std::uint8_t> bytes, int count, std::size_t records_end) {
  PacWalk walk;
  records_end = std::min(records_end, bytes.size());
  std::size_t position = kPacHeaderBytes;
  // Room for every record the count and the bytes allow: one allocation.
  if (count > 0 && records_end > position) {
    walk.records.reserve(std::min(static_cast<std::size_t>(count),
                                  (records_end - position) / (kRecordHeaderBytes + 2)));
  }
  for (int index = 1; index <= count; ++index) {
    if (position + kRecordHeaderBytes > records_end) {
      walk.end = PacWalkEnd::kMissingRecord;
      walk.end_index = index;
      break;
    }
    PacRecord record;
    record.index = index;
    record.header = DecodeRecordHeader(bytes.subspan(position).first<kRecordHeaderBytes>());
    const std::int64_t block_bytes =
        2 * static_cast<std::int64_t>(record.header.frame.block_last_word) + 2;
    if (block_bytes <= 0 ||
        position + kRecordHeaderBytes + static_cast<std::size_t>(block_bytes) > records_end) {
      walk.end = PacWalkEnd::kRecordCutShort;
      walk.end_index = index;
      break;
    }
    record.block =
        bytes.subspan(position + kRecordHeaderBytes, static_cast<std::size_t>(block_bytes));
    record.sound = IsSoundRecord(record.header, record.block);
    position += kRecordHeaderBytes + record.block.size();
    walk.records.push_back(record);
  }
  walk.end_offset = position;
  return walk;
}

std::optional<PackDecoding> DecodePack(std::span<const std::uint8_t> bytes) {
  // A pack is large: it is built in place and every path returns `result`.
  std::optional<PackDecoding> result;
  if (bytes.size() < kSmallestPacBytes) return result;
  PackDecoding& decoding = result.emplace();
  Pack& pack = decoding.pack;
  const PacHeader header = DecodePacHeader(bytes.first<kPacHeaderBytes>());
  pack.title = header.title;
  decoding.frame_count = header.frame_count;
  pack.palette = DecodePalette(bytes.last<kPaletteBytes>());

  const PacWalk walk = WalkPacRecords(bytes, header.frame_count, bytes.size() - kPaletteBytes);
  std::array<bool, kSlotCount> painted{};  // a later record of a slot replaces the earlier
  for (const PacRecord& record : walk.records) {
    if (!record.sound) {
      decoding.passed_over.push_back(record);
      continue;
    }
    const auto slot = static_cast<std::size_t>(record.header.slot - 1);
    Frame& frame = pack.slots[slot];
    if (painted[slot]) frame.cells.fill(0);
    painted[slot] = true;
    PaintBlock(record.block, record.header.frame.left, record.header.frame.top, frame);
  }
  decoding.end = walk.end;
  decoding.end_index = walk.end_index;
  decoding.records_end = walk.end_offset;
  return result;
}

bool IsWellFormedPack(std::span<const std::uint8_t> bytes) {
  const std::optional<PackDecoding> decoding = DecodePack(bytes);
  // Testing for a value first ensures that the file holds a palette, so the subtraction cannot
  // wrap. For the shortest pack both sides are 787 - 768 = 19.
  return decoding && decoding->passed_over.empty() && decoding->end == PacWalkEnd::kAllRecords &&
         decoding->records_end == bytes.size() - kPaletteBytes;
}

FrameRecord RecordOf(const Extent& extent) {
  return FrameRecord{
      static_cast<std::int16_t>(extent.top), static_cast<std::int16_t>(extent.bottom),
      static_cast<std::int16_t>(extent.left), static_cast<std::int16_t>(extent.right),
      BlockLastWordFor(extent.width(), extent.height())};
}

std::vector<std::uint8_t> EncodePack(const Pack& pack) {
  std::array<std::optional<Extent>, kSlotCount> extents;
  std::int16_t used = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    extents[i] = UsedExtent(pack.slots[i]);
    if (extents[i]) ++used;
  }
  // The file's size is known from the extents: one allocation, records
  // appended in place.
  std::size_t size = kPacHeaderBytes + kPaletteBytes;
  for (const std::optional<Extent>& extent : extents) {
    if (!extent) continue;
    size += kRecordHeaderBytes +
            2 * static_cast<std::size_t>(BlockLastWordFor(extent->width(), extent->height())) + 2;
  }
  const auto header = EncodePacHeader(pack.title, used);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  bytes.insert(bytes.end(), header.begin(), header.end());
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const Frame& frame = pack.slots[static_cast<std::size_t>(slot - 1)];
    const std::optional<Extent>& extent = extents[static_cast<std::size_t>(slot - 1)];
    if (!extent) continue;
    const std::vector<std::uint8_t> block = EncodeBlock(frame, *extent);
    const PacRecordHeader record{static_cast<std::int16_t>(slot), RecordOf(*extent)};
    const auto record_header = EncodeRecordHeader(record);
    bytes.insert(bytes.end(), record_header.begin(), record_header.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  bytes.insert(bytes.end(), pack.palette.begin(), pack.palette.end());
  return bytes;
}

}  // namespace brixo::format
