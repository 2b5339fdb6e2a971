/*
 * Builds sample packs and frames, runs brixo subcommands inside the test process, and moves bytes
 * between files and memory. A command run points descriptors 1 and 2 at temporary files, calls the
 * command's entry function, then puts the descriptors back and returns the status with both texts.
 * Because stdio buffers sit above the descriptors, they have to be flushed before each switch. The
 * PNG helpers either decode a whole picture or split a file into its raw chunks.
 */
#include "interop_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "interop/cli.h"
#include "interop/picture.h"

namespace brixo::test {

using format::Frame;
using format::Pack;

format::Pack SamplePack() {
  format::Pack pack;
  pack.title = "SAMPLE PACK      ";
  for (std::size_t i = 0; i < pack.palette.size(); ++i) {
    pack.palette[i] = static_cast<std::uint8_t>((i * 7 + i / 3) % 64);
  }
  const std::uint8_t ui[6] = {63, 0, 0, 12, 34, 56};  // entries 254 and 255 as a file has them
  // Entry 254 starts at 3 * 254 = 762, so the six levels fill the last two entries.
  std::copy(std::begin(ui), std::end(ui), pack.palette.begin() + 762);

  pack.slots[0] = FrameWith({{10, 20}}, 5);
  format::Frame& full = pack.slots[1];
  for (int y = 0; y < format::kFrameSide; ++y) {
    for (int x = 0; x < format::kFrameSide; ++x) {
      // Cells where 3x + 5y is a multiple of 7 are zero, such as (1, 5) with 28; others hold x +
      // y, at most 196.
      full.set(x, y, static_cast<std::uint8_t>((x * 3 + y * 5) % 7 == 0 ? 0 : (x + y) % 256));
    }
  }
  // The pattern leaves both corners zero, as (0, 0) gives 0 and (98, 98) gives 784 = 7 * 112, so
  // they are set by hand.
  full.set(0, 0, 1);
  full.set(98, 98, 2);
  pack.slots[4] = FrameWith({{3, 4}, {60, 90}}, 17);
  pack.slots[31] = FrameWith({{40, 40}, {41, 40}, {40, 41}}, 254);
  pack.slots[31].set(41, 41, 255);
  return pack;
}

format::Frame FrameWith(const std::vector<std::pair<int, int>>& cells, std::uint8_t index) {
  format::Frame frame;
  for (const auto& [x, y] : cells) frame.set(x, y, index);
  return frame;
}

namespace {

// Points a standard descriptor at a temporary file for a scope.
class Capture {
 public:
  // Members initialise in declaration order, so the original descriptor is duplicated before dup2
  // replaces it.
  explicit Capture(int fd) : fd_(fd), file_(std::tmpfile()), saved_(::dup(fd)) {
    ::dup2(::fileno(file_), fd_);
  }
  // A copy would restore and close the same descriptor a second time.
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  ~Capture() { Restore(); }
  std::string Restore() {
    std::string text;
    // A negative saved_ means already restored, so the destructor does nothing after an explicit
    // call.
    if (saved_ < 0) return text;
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
    // Duplicated descriptors share one file offset, which the captured writes left at the end.
    std::rewind(file_);
    // An int keeps EOF distinct from the byte 0xFF.
    int c = 0;
    while ((c = std::fgetc(file_)) != EOF) text.push_back(static_cast<char>(c));
    std::fclose(file_);
    return text;
  }

 private:
  int fd_;
  std::FILE* file_;
  int saved_;
};

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"brixo"};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers refer to the strings in words, which must not grow or change from here on.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  CommandResult result;
  // Text buffered earlier must go to the real streams, not into the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  Capture out(1);
  Capture err(2);
  result.status = RunInteropCommand(static_cast<int>(words.size()), argv.data());
  // Without this, output still in the buffers would miss the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  result.err = err.Restore();
  result.out = out.Restore();
  return result;
}

// A file that can't be opened reads as an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

png::IndexedImage ReadPng(const std::string& path) {
  std::string error;
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::optional<interop::Picture> picture =
      interop::DecodePngPicture(bytes, 1 << 16, 1 << 16, std::size_t{1} << 32, &error);
  // EXPECT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(picture.has_value()) << path << ": " << error;
  png::IndexedImage image;
  if (!picture) return image;
  EXPECT_TRUE(picture->indexed) << path << " is not an indexed PNG";
  image.width = picture->width;
  image.height = picture->height;
  image.pixels = picture->indices;
  image.palette = picture->palette;
  image.offset = picture->offset;
  image.title = picture->title.value_or("");
  return image;
}

std::vector<PngChunk> PngChunks(const std::vector<std::uint8_t>& bytes) {
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    // Lengths are big-endian: 00 00 00 0D is 13, which moves `at` from 8 to 33.
    const std::size_t length = (static_cast<std::size_t>(bytes[at]) << 24) |
                               (static_cast<std::size_t>(bytes[at + 1]) << 16) |
                               (static_cast<std::size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
    PngChunk chunk;
    chunk.type.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // A chunk cut short by the end of the file is dropped, and reading stops.
    if (at + 12 + length > bytes.size()) break;
    chunk.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

}  // namespace brixo::test
