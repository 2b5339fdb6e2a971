// The pieces the history and the recovery writer read the work in: runs
// found a piece at a time equal those of a whole-image comparison however
// the images are cut, packed chunks read back as they were, and recovery
// files packed in pieces or by an earlier build's whole-image packing load.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "history/packed_work.h"
#include "history/recovery_file.h"
#include "history/work_diff.h"

namespace brixo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The runs as a comparison of the two whole images finds them: from each
// changed byte on until kRunGap equal bytes follow the last changed one.
std::vector<WorkRun> WholeImageRuns(const Bytes& before, const Bytes& after) {
  std::vector<WorkRun> runs;
  std::size_t k = 0;
  while (k < before.size()) {
    while (k < before.size() && before[k] == after[k]) ++k;
    if (k >= before.size()) break;
    std::size_t end = k + 1, same = 0;
    while (end < before.size() && same < kRunGap) {
      same = before[end] == after[end] ? same + 1 : 0;
      ++end;
    }
    end -= same;
    WorkRun run;
    run.offset = static_cast<std::uint32_t>(k);
    run.bytes.assign(before.begin() + static_cast<std::ptrdiff_t>(k),
                     before.begin() + static_cast<std::ptrdiff_t>(end));
    runs.push_back(std::move(run));
    k = end;
  }
  return runs;
}

std::vector<WorkRun> PieceRuns(const Bytes& before, const Bytes& after, std::size_t piece) {
  RunFinder finder;
  for (std::size_t at = 0; at < before.size(); at += piece) {
    const std::size_t n = std::min(piece, before.size() - at);
    finder.Feed(at, std::span(before).subspan(at, n), std::span(after).subspan(at, n));
  }
  return finder.Finish();
}

std::string Describe(const std::vector<WorkRun>& runs) {
  std::string out;
  for (const WorkRun& run : runs) {
    out += std::to_string(run.offset) + "+" + std::to_string(run.bytes.size()) + ":";
    for (const std::uint8_t b : run.bytes) out += std::to_string(b) + ",";
    out += " ";
  }
  return out;
}

TEST(RunFinder, PiecesFindTheRunsOfTheWholeImage) {
  constexpr std::size_t kSize = 300;
  struct Case {
    const char* name;
    std::vector<std::size_t> changed;  // offsets whose byte differs
  };
  std::vector<Case> cases = {
      {"no change", {}},
      {"first byte", {0}},
      {"last byte", {kSize - 1}},
      {"15 equal bytes between: one run", {40, 56}},
      {"16 equal bytes between: two runs", {40, 57}},
      {"a run through many pieces", {10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"a run ending on a piece's last byte", {63}},
      {"a run starting on a piece's first byte", {64}},
      {"gap across a piece boundary, 15 equal", {60, 76}},
      {"gap across a piece boundary, 16 equal", {60, 77}},
      {"every byte", {}},
  };
  for (std::size_t k = 0; k < kSize; ++k) cases.back().changed.push_back(k);
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i) {
    Case c{"random", {}};
    for (std::size_t k = 0; k < kSize; ++k) {
      if (random() % 23 == 0) c.changed.push_back(k);
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    Bytes before(kSize), after;
    for (std::size_t k = 0; k < kSize; ++k) before[k] = static_cast<std::uint8_t>(k * 13);
    after = before;
    for (const std::size_t k : c.changed) after[k] ^= 0x5A;
    const std::string whole = Describe(WholeImageRuns(before, after));
    for (const std::size_t piece : {1, 7, 16, 17, 64, 100, 299, 300}) {
      EXPECT_EQ(Describe(PieceRuns(before, after, piece)), whole)
          << c.name << ", pieces of " << piece;
    }
  }
}

// Chunk `out` read back a block at a time; false when a block is refused.
bool Unpack(PackedReader& reader, Bytes& out) {
  std::array<std::uint8_t, kPackBlockBytes> fill;
  for (std::size_t at = 0; at < out.size(); at += kPackBlockBytes) {
    const std::size_t n = std::min(kPackBlockBytes, out.size() - at);
    const std::span<const std::uint8_t> block = reader.NextBlock(n, fill);
    if (block.size() != n) return false;
    std::memcpy(out.data() + at, block.data(), n);
  }
  return true;
}

TEST(PackedWork, ChunksReadBackAsTheyWere) {
  std::mt19937 random(3);
  auto filled = [](std::size_t n, std::uint8_t v) { return Bytes(n, v); };
  auto noise = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  Bytes mixed = filled(1000, 0);
  std::memset(mixed.data() + 300, 9, 200);
  mixed[777] = 1;
  const std::vector<Bytes> chunks = {
      filled(1, 0), filled(255, 4), filled(256, 0), filled(257, 0), noise(1),
      noise(256),   noise(257),     noise(19604),   mixed,          filled(10008, 255)};
  Bytes packed;
  for (const Bytes& chunk : chunks) PackChunk(chunk, packed);
  PackedReader reader(packed);
  for (const Bytes& chunk : chunks) {
    Bytes out(chunk.size());
    ASSERT_TRUE(Unpack(reader, out));
    EXPECT_EQ(out, chunk) << chunk.size();
  }
  // Cut short, the last chunk is refused; a foreign tag is refused.
  PackedReader short_reader{std::span(packed).first(packed.size() - 1)};
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    Bytes out(chunks[i].size());
    EXPECT_EQ(Unpack(short_reader, out), i + 1 < chunks.size()) << i;
  }
  Bytes foreign = packed;
  foreign[0] = 7;
  Bytes out(1);
  PackedReader foreign_reader(foreign);
  EXPECT_FALSE(Unpack(foreign_reader, out));
}

Bytes Image() {
  Bytes image(70000);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = i % 3000 < 1000 ? 0 : static_cast<std::uint8_t>(i * 7 % 251);
  }
  return image;
}

// A recovery file as builds before the packing in pieces wrote it: the
// image packed whole by compress2 with zlib's default window and memory.
Bytes WholeImageFile(std::string_view folder, const Bytes& image) {
  uLongf packed = compressBound(static_cast<uLong>(image.size()));
  Bytes file(kRecoveryHeaderBytes + folder.size() + packed);
  compress2(file.data() + kRecoveryHeaderBytes + folder.size(), &packed, image.data(),
            static_cast<uLong>(image.size()), 1);
  file.resize(kRecoveryHeaderBytes + folder.size() + packed);
  auto put32 = [&](std::size_t at, std::size_t v) {
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::memcpy(file.data(), "BRIXOREC", 8);
  file[8] = kRecoveryVersion & 0xFF;
  file[9] = kRecoveryVersion >> 8;
  put32(10, folder.size());
  put32(14, image.size());
  put32(18, packed);
  std::memcpy(file.data() + kRecoveryHeaderBytes, folder.data(), folder.size());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, file.data(), 22);
  crc = crc32(crc, file.data() + kRecoveryHeaderBytes,
              static_cast<uInt>(file.size() - kRecoveryHeaderBytes));
  put32(22, crc);
  return file;
}

TEST(RecoveryFile, PackedInPiecesOrWholeByAnEarlierBuildLoads) {
  const Bytes image = Image();
  const std::string folder = "/home/u/sprites";
  const auto old = DecodeRecovery(WholeImageFile(folder, image), folder, image.size());
  ASSERT_TRUE(old);
  EXPECT_EQ(*old, image);
  for (const std::size_t piece : {1, 999, 19604, 70000}) {
    std::size_t at = 0;
    const Bytes file = EncodeRecoveryPieces(folder, image.size(), [&] {
      const std::size_t n = std::min(piece, image.size() - at);
      const auto span = std::span(image).subspan(at, n);
      at += n;
      return span;
    });
    const auto back = DecodeRecovery(file, folder, image.size());
    ASSERT_TRUE(back) << piece;
    EXPECT_EQ(*back, image) << piece;
  }
  // Pieces that do not add up to the image make no file.
  bool handed = false;
  EXPECT_TRUE(EncodeRecoveryPieces(folder, image.size() + 1, [&] {
                const auto piece = handed ? std::span<const std::uint8_t>{} : std::span(image);
                handed = true;
                return piece;
              }).empty());
}

}  // namespace
}  // namespace brixo
