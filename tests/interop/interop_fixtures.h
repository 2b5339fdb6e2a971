// Shared pieces of the interop tests: packs built from bytes, running a
// subcommand in-process with its output captured, and reading files back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interop/pack_reading.h"
#include "png/indexed_png.h"

namespace brixo::test {

// A pack with frames of several shapes in slots 1, 2, 5 and 32: a single
// cell away from the corner, a full 99 x 99 pattern with zero cells inside,
// the two ends of a diagonal, and a frame using indices 254 and 255. Its
// palette uses every level 0..63, with entries 254 and 255 unlike the panel's.
format::Pack SamplePack();

// The slots of SamplePack that are used.
inline const std::vector<int> kSampleSlots = {1, 2, 5, 32};

// A frame with `index` at each (x, y) of `cells`.
format::Frame FrameWith(const std::vector<std::pair<int, int>>& cells, std::uint8_t index);

// What a subcommand did.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs "brixo ARGS..." through RunInteropCommand, capturing stdout and stderr.
CommandResult RunCommand(const std::vector<std::string>& args);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The file names in a directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

// The decoded PNG, or a test failure.
png::IndexedImage ReadPng(const std::string& path);

// A PNG chunk's type and data, in file order.
struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};
std::vector<PngChunk> PngChunks(const std::vector<std::uint8_t>& bytes);

}  // namespace brixo::test
