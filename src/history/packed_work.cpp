#include "history/packed_work.h"

#include <algorithm>
#include <cstring>

#include "history/work_image.h"

namespace brixo {

namespace {

// Each block is a tag and either its value or its bytes.
constexpr std::size_t kBlockBytes = kPackBlockBytes;
constexpr std::uint8_t kFill = 0;
constexpr std::uint8_t kLiteral = 1;
// The most a packed image takes: every block a tag and its bytes. A buffer
// reserved so large is touched only as far as it is filled, and never grows.
constexpr std::size_t kPackedBound =
    work_image::kBytes + 2 * work_image::kChunks + work_image::kBytes / kBlockBytes;

bool AllEqual(const std::uint8_t* bytes, std::size_t n) {
  return n < 2 || std::memcmp(bytes, bytes + 1, n - 1) == 0;
}

}  // namespace

void PackChunk(std::span<const std::uint8_t> chunk, std::vector<std::uint8_t>& packed) {
  for (std::size_t at = 0; at < chunk.size(); at += kBlockBytes) {
    const std::size_t n = std::min(kBlockBytes, chunk.size() - at);
    const std::uint8_t* block = chunk.data() + at;
    if (AllEqual(block, n)) {
      packed.push_back(kFill);
      packed.push_back(block[0]);
    } else {
      packed.push_back(kLiteral);
      packed.insert(packed.end(), block, block + n);
    }
  }
}

void PackWork(Editor& ed, std::vector<std::uint8_t>& packed) {
  packed.clear();
  packed.reserve(kPackedBound);
  std::vector<std::uint8_t> scratch(work_image::kLargestChunk);
  for (std::size_t c = 0; c < work_image::kChunks; ++c) {
    const std::span<std::uint8_t> chunk = std::span(scratch).first(work_image::Chunk(c).size);
    CaptureChunk(ed, c, chunk);
    PackChunk(chunk, packed);
  }
}

std::span<const std::uint8_t> PackedReader::NextBlock(
    std::size_t n, std::span<std::uint8_t, kPackBlockBytes> fill) {
  if (n == 0 || n > kBlockBytes || at_ >= packed_.size()) return {};
  const std::uint8_t tag = packed_[at_++];
  const std::size_t body = tag == kFill ? 1 : n;
  if (tag > kLiteral || packed_.size() - at_ < body) return {};
  const std::size_t from = at_;
  at_ += body;
  if (tag == kLiteral) return packed_.subspan(from, n);
  std::fill_n(fill.begin(), n, packed_[from]);
  return std::span<const std::uint8_t>(fill).first(n);
}

}  // namespace brixo
