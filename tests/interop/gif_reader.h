// A reader of GIF files for the tests: the structure (screen, colour table,
// loop extension, each frame's control extension) and each frame's indices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brixo::test {

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay_hundredths = -1;  // -1 without a Graphic Control Extension
  bool has_local_table = false;
  std::vector<std::uint8_t> pixels;  // row by row
};

struct GifFile {
  std::string signature;  // "GIF87a" or "GIF89a"
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> global_table;  // 3 bytes an entry
  std::optional<int> loop_count;           // the NETSCAPE2.0 extension's count
  std::vector<GifFrame> frames;
};

// The file read, or nothing with *error set when its structure is broken.
std::optional<GifFile> ReadGif(const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace brixo::test
