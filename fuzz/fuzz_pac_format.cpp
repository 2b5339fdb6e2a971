// Fuzz target of the format layer's pack decoder: the input is a whole .PAC
// file. The title and palette must be the file's, every slot exactly the
// last sound record's block for it (painted here independently) and empty
// without one; and the pack decoded must encode to a well-formed pack that
// decodes to the same pack.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/pac.h"
#include "require.h"

namespace brixo::fuzz {
namespace {

using namespace format;

struct BlockCheck {
  bool holds = true;  // the frame is the pixels at the extent, clear elsewhere
  bool used = false;  // some pixel is used
};

// Compares a frame with the w x h `pixels` of a record's block drawn at the
// record's extent into a clear frame. Plain loops over this target's own
// values and a block the caller has bounded: left unsanitized, as a sanitized
// memcmp of each row would check its shadow and cost more than the comparison.
__attribute__((no_sanitize("address", "undefined"))) BlockCheck CheckBlock(
    const Frame& frame, const PacRecordHeader& h, const std::uint8_t* pixels) {
  BlockCheck check;
  std::uint8_t difference = 0;  // no early exit: the loops stay plain vector loops
  std::uint8_t any = 0;
  const auto w = static_cast<std::size_t>(h.frame.right - h.frame.left + 1);
  for (int y = 0; y < kFrameSide; ++y) {
    const std::uint8_t* row = frame.cells.data() + static_cast<std::size_t>(y) * kFrameSide;
    if (y < h.frame.top || y > h.frame.bottom) {
      for (std::size_t x = 0; x < kFrameSide; ++x) difference |= row[x];
      continue;
    }
    const std::uint8_t* inside = row + h.frame.left;
    for (const std::uint8_t* cell = row; cell < inside; ++cell) difference |= *cell;
    for (std::size_t x = 0; x < w; ++x) {
      difference |= inside[x] ^ pixels[x];
      any |= pixels[x];
    }
    for (const std::uint8_t* cell = inside + w; cell < row + kFrameSide; ++cell) {
      difference |= *cell;
    }
    pixels += w;
  }
  check.holds = difference == 0;
  check.used = any != 0;
  return check;
}

// Checks every slot that a sound record fills; returns how many of them hold
// a used cell.
int CheckSlots(std::span<const std::uint8_t> bytes, const PackDecoding& decoded) {
  const PacWalk walk =
      WalkPacRecords(bytes, GetInt16(bytes, kFrameCountOffset), bytes.size() - kPaletteBytes);
  std::array<const PacRecord*, kSlotCount + 1> last{};
  std::size_t passed = 0;
  int used = 0;
  for (const PacRecord& record : walk.records) {
    Require(record.block.data() >= bytes.data() + kPacHeaderBytes + kRecordHeaderBytes &&
                record.block.data() + record.block.size() <= bytes.data() + decoded.records_end,
            "a record's block lies between the header and the end of the records");
    if (!record.sound) {
      ++passed;
      continue;
    }
    last[static_cast<std::size_t>(record.header.slot)] = &record;
  }
  Require(passed == decoded.passed_over.size(), "every unsound record is passed over");
  Require(walk.end == decoded.end && walk.end_offset == decoded.records_end,
          "the decoder ends where the walk ends");
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const Frame& frame = decoded.pack.slots[static_cast<std::size_t>(slot - 1)];
    const PacRecord* record = last[static_cast<std::size_t>(slot)];
    if (record == nullptr) continue;  // EncodePack's count shows that it stayed empty
    const PacRecordHeader& h = record->header;
    const auto w = static_cast<std::size_t>(h.frame.right - h.frame.left + 1);
    const auto rows = static_cast<std::size_t>(h.frame.bottom - h.frame.top + 1);
    Require(record->block.size() >= kBlockHeaderBytes + w * rows,
            "a sound record's block holds its pixels");
    const BlockCheck check = CheckBlock(frame, h, record->block.data() + kBlockHeaderBytes);
    Require(check.holds, "a slot holds its last sound record's block");
    if (check.used) ++used;
  }
  return used;
}

// Whether two packs are equal, as Pack's operator== says. The two packs are
// this target's own values, so the comparison is left unsanitized: through
// memcmp, the sanitizer would check both 313 KB packs' shadow on every input,
// which cost more than the comparison itself.
__attribute__((no_sanitize("address", "undefined"))) bool SameCells(const Pack& a, const Pack& b) {
  std::uint8_t difference = 0;  // no early exit: the loop stays a plain vector loop
  for (std::size_t slot = 0; slot < a.slots.size(); ++slot) {
    const std::uint8_t* x = a.slots[slot].cells.data();
    const std::uint8_t* y = b.slots[slot].cells.data();
    for (std::size_t i = 0; i < kFrameCells; ++i) difference |= x[i] ^ y[i];
  }
  return difference == 0;
}

bool SamePack(const Pack& a, const Pack& b) {
  return a.title == b.title && a.palette == b.palette && SameCells(a, b);
}

}  // namespace
}  // namespace brixo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brixo::format;
  using brixo::fuzz::Require;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<PackDecoding> decoded = DecodePack(bytes);
  if (!decoded) {
    Require(size < kSmallestPacBytes, "a file with room for a header and a palette decodes");
    return 0;
  }
  const Pack& pack = decoded->pack;
  Require(pack.title.size() == kTitleBytes &&
              std::equal(pack.title.begin(), pack.title.end(), bytes.begin(),
                         [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }),
          "the title is the first 17 bytes");
  Require(std::equal(pack.palette.begin(), pack.palette.end(), bytes.end() - kPaletteBytes),
          "the palette is the last 768 bytes");
  Require(decoded->records_end >= kPacHeaderBytes && decoded->records_end <= size - kPaletteBytes,
          "the records lie between the header and the palette");
  const int used = brixo::fuzz::CheckSlots(bytes, *decoded);

  const std::vector<std::uint8_t> encoded = EncodePack(pack);
  // The encoder writes one record for each used slot: no other slot was filled.
  Require(GetInt16(encoded, kFrameCountOffset) == used, "only the slots records fill are used");
  const std::optional<PackDecoding> again = DecodePack(encoded);
  // What IsWellFormedPack checks, without decoding a third time.
  Require(again && again->passed_over.empty() && again->end == PacWalkEnd::kAllRecords &&
              again->records_end == encoded.size() - kPaletteBytes,
          "a decoded pack encodes to a well-formed pack");
  Require(brixo::fuzz::SamePack(again->pack, pack), "decode, encode and decode give the same pack");
  return 0;
}
