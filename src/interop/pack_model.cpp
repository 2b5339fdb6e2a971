/*
 * Converts between the bytes of a pack file and a Pack value. Decoding walks the records between
 * the header and the palette, collects in problems what it has to skip, and notes where the walk
 * stopped. IsWellFormedPack judges a file by running that decoder and checking both results.
 * Encoding measures each slot with UsedExtent, stores just that box and pads its block to the size
 * StoredBlockLastWord gives, which is the size the decoder works out again.
 */
#include "interop/pack_model.h"

#include <algorithm>

#include "files/pac_format.h"

namespace brixo::interop {

std::optional<Extent> UsedExtent(const Frame& frame) {
  std::optional<Extent> extent;
  for (int y = 0; y < kFrameSide; ++y) {
    for (int x = 0; x < kFrameSide; ++x) {
      if (frame.at(x, y) == 0) continue;
      if (!extent) {
        // The first used cell settles the top, since rows are scanned downwards. Cells at (5, 2)
        // and (3, 4) give left 3, top 2, right 5, bottom 4.
        extent = Extent{x, y, x, y};
      } else {
        extent->left = std::min(extent->left, x);
        extent->right = std::max(extent->right, x);
        // y does not decrease during the scan, so no comparison is needed.
        extent->bottom = y;
      }
    }
  }
  return extent;
}

bool IsUsed(const Frame& frame) {
  return std::any_of(frame.cells.begin(), frame.cells.end(), [](std::uint8_t c) { return c > 0; });
}

std::int32_t StoredBlockLastWord(int w, int h) {
  // The half is judged on the whole sum: 2 x 2 gives 7.5, stored as 8.
  return RoundHalfEven(static_cast<std::int64_t>(w + 1) * (h + 1) + 6, 2);
}

std::optional<PackReading> DecodePack(std::span<const std::uint8_t> bytes, std::string* error) {
  // This bound keeps the fixed-size header view and the subtraction of the palette size below from
  // running out of range.
  if (bytes.size() < kPacHeaderBytes + kPaletteBytes) {
    *error = "too short for a pack (" + std::to_string(bytes.size()) +
             " bytes; a pack has at least " + std::to_string(kPacHeaderBytes + kPaletteBytes) + ")";
    return std::nullopt;
  }
  PackReading reading;
  Pack& pack = reading.pack;
  const PacHeader header = DecodePacHeader(bytes.first<kPacHeaderBytes>());
  pack.title = header.title;
  std::copy(bytes.end() - static_cast<std::ptrdiff_t>(kPaletteBytes), bytes.end(),
            pack.palette.begin());

  // The records lie between the header and the palette at the file's end.
  const std::size_t records_end = bytes.size() - kPaletteBytes;
  std::size_t position = kPacHeaderBytes;
  for (int index = 1; index <= header.frame_count; ++index) {
    const std::string where = "frame record " + std::to_string(index);
    if (position + kRecordHeaderBytes > records_end) {
      reading.problems.push_back("the frame count is " + std::to_string(header.frame_count) +
                                 " but only " + std::to_string(index - 1) + " records are present");
      break;
    }
    const PacRecordHeader record =
        DecodeRecordHeader(bytes.subspan(position).first<kRecordHeaderBytes>());
    // Computed in 64 bits, because doubling a large last word would overflow 32. A last word of 8
    // means 18 bytes; -1 means 0 and is refused below.
    const std::int64_t block_bytes = 2 * static_cast<std::int64_t>(record.block_last_word) + 2;
    if (block_bytes <= 0 ||
        position + kRecordHeaderBytes + static_cast<std::size_t>(block_bytes) > records_end) {
      reading.problems.push_back(where + " runs past the palette at the end of the file");
      break;
    }
    const auto block =
        bytes.subspan(position + kRecordHeaderBytes, static_cast<std::size_t>(block_bytes));
    // Moves on before the soundness check, so a record that is passed over still leaves the walk
    // at the start of the next one.
    position += kRecordHeaderBytes + block.size();
    if (!IsSoundRecord(record, block)) {
      reading.problems.push_back(where + " (slot " + std::to_string(record.slot) +
                                 ") does not fit a 99 x 99 frame of 32 slots; passed over");
      continue;
    }
    Frame& frame = pack.slots[static_cast<std::size_t>(record.slot - 1)];
    // Cleared first, so a second record for the same slot replaces the earlier frame instead of
    // mixing with it.
    frame = Frame{};
    const int w = record.right - record.left + 1;
    // The first four bytes of the block hold width - 1 and height - 1, as EncodePack writes them;
    // the cells follow row by row.
    std::size_t pixel = 4;
    for (int y = record.top; y <= record.bottom; ++y) {
      for (int x = record.left; x < record.left + w; ++x) frame.set(x, y, block[pixel++]);
    }
  }
  reading.records_end = position;
  return reading;
}

bool IsWellFormedPack(std::span<const std::uint8_t> bytes) {
  std::string error;
  const std::optional<PackReading> reading = DecodePack(bytes, &error);
  return reading && reading->problems.empty() &&
         reading->records_end == bytes.size() - kPaletteBytes;
}

std::vector<std::uint8_t> EncodePack(const Pack& pack) {
  // Counted ahead, because the header with the count comes before the records.
  std::int16_t used = 0;
  for (const Frame& frame : pack.slots) {
    if (IsUsed(frame)) ++used;
  }
  std::vector<std::uint8_t> bytes;
  const auto header = EncodePacHeader(pack.title, used);
  bytes.insert(bytes.end(), header.begin(), header.end());

  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const Frame& frame = pack.slots[static_cast<std::size_t>(slot - 1)];
    const std::optional<Extent> extent = UsedExtent(frame);
    if (!extent) continue;
    const std::int32_t last_word = StoredBlockLastWord(extent->width(), extent->height());
    const PacRecordHeader record{
        static_cast<std::int16_t>(slot),           static_cast<std::int16_t>(extent->top),
        static_cast<std::int16_t>(extent->bottom), static_cast<std::int16_t>(extent->left),
        static_cast<std::int16_t>(extent->right),  last_word};
    const auto record_bytes = EncodeRecordHeader(record);
    bytes.insert(bytes.end(), record_bytes.begin(), record_bytes.end());

    // The zero bytes after the image are the editor's own padding, kept so a
    // pack written here matches the editor's byte for byte.
    std::vector<std::uint8_t> block(2 * static_cast<std::size_t>(last_word) + 2, 0);
    // For 2 x 2 cells the last word is 8, so the block has 18 bytes: 4 for the sizes, 4 cells and
    // 10 zeros.
    PutInt16(block, 0, extent->width() - 1);
    PutInt16(block, 2, extent->height() - 1);
    std::size_t pixel = 4;
    for (int y = extent->top; y <= extent->bottom; ++y) {
      for (int x = extent->left; x <= extent->right; ++x) block[pixel++] = frame.at(x, y);
    }
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  bytes.insert(bytes.end(), pack.palette.begin(), pack.palette.end());
  return bytes;
}

}  // namespace brixo::interop
