// A work image kept packed: most of a pack's slots are empty or hold large
// areas of one colour, so a block of equal bytes is kept as its value. The
// history's snapshot at the start of a change and the image the recovery
// writer compresses are kept so, and read back a block at a time, in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "state/editor.h"

namespace brixo {

// A chunk is packed in blocks of this many bytes (its last block shorter).
inline constexpr std::size_t kPackBlockBytes = 256;

// Packs the live work into `packed` (its old content replaced, its capacity
// kept), a chunk at a time.
void PackWork(Editor& ed, std::vector<std::uint8_t>& packed);

// Packs one chunk's bytes onto the end of `packed`.
void PackChunk(std::span<const std::uint8_t> chunk, std::vector<std::uint8_t>& packed);

// Reads a packed image back, the blocks of the chunks in order from the first.
class PackedReader {
 public:
  explicit PackedReader(std::span<const std::uint8_t> packed) : packed_(packed) {}
  // The next block, `n` bytes (kPackBlockBytes, or what is left of its
  // chunk): where the packed image holds them, or, for a block of one value,
  // `fill` filled with it. Empty when the packed bytes end too early or are
  // not a packed image.
  std::span<const std::uint8_t> NextBlock(std::size_t n,
                                          std::span<std::uint8_t, kPackBlockBytes> fill);

 private:
  std::span<const std::uint8_t> packed_;
  std::size_t at_ = 0;
};

}  // namespace brixo
