// An editor as start-up leaves it, in a temporary current directory, with
// helpers to put frames into slots, read slots back, build pack and frame
// files byte by byte, and make file operations fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/rig.h"

namespace brixo::test {

inline constexpr int kPreviewX = 538;
inline constexpr int kPreviewY = 77;

// Script lines that answer the dialogs: each first lets the dialog's wait
// for the release pass, then presses inside the zone.
inline constexpr std::string_view kYes = "release\npress 541 100 left\n";
inline constexpr std::string_view kNo = "release\npress 600 100 left\n";
inline constexpr std::string_view kDismiss = "release\npress 560 90 left\n";

struct Cell {
  int column = 0;
  int row = 0;
  int colour = 0;
};

using Bytes = std::vector<std::uint8_t>;
using Grid = std::vector<std::int16_t>;  // cells 0..9800

class FilesRig {
 public:
  explicit FilesRig(std::string_view script = "");
  Editor& ed() { return *rig.ed; }
  platform::Kit& kit() { return *rig.kit; }

  // Stores a frame made of `cells` into `slot`, leaving the grid blank.
  void PutFrame(int slot, const std::vector<Cell>& cells);
  // Shows `slot` as the frame being edited, as the Frame command does.
  void Show(int slot);
  // The cells of `slot` as stored (WorkGrid elements 0..9800).
  Grid SlotGrid(int slot);
  // The slot's stored preview picture, 10008 bytes.
  Bytes SlotImage(int slot);
  // The pixels of the preview square (99 x 99), row by row.
  Bytes PreviewPixels();

  TempDir dir;  // first: the editor runs in it
  Rig rig;
};

// A message box with these two lines (an empty line is not checked)
// was on the screen at one of the rig's last left presses: the one that
// dismissed it.
::testing::AssertionResult ShowedMessage(const FilesRig& r, std::string_view line1,
                                         std::string_view line2);

// The names in the current directory, sorted: a writer leaves no
// temporary file behind.
std::vector<std::string> NamesHere();

// A grid of the given cells.
Grid GridOf(const std::vector<Cell>& cells);
// The grid moved so that its extent's top left cell is at (0, 0).
Grid MovedToCorner(const Grid& grid);

std::string AsText(const Bytes& bytes);
Bytes AsBytes(std::string_view text);
Bytes Le16(int value);
Bytes Le32(std::int32_t value);
void Append(Bytes& out, const Bytes& more);
// A palette whose entry i holds levels (i % 64, (i / 4) % 64, (3 * i) % 64).
Bytes TestPalette();

// A pack file without frames: the title, count 0 and TestPalette().
Bytes EmptyPack(std::string_view title);

// While alive, a write that would make a file longer than `bytes` fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();

 private:
  std::uint64_t old_soft_ = 0;
  void (*old_handler_)(int) = nullptr;
};

// While alive, no file can be opened (the descriptor table is full).
class NoFreeDescriptors {
 public:
  NoFreeDescriptors();
  ~NoFreeDescriptors();

 private:
  std::uint64_t old_soft_ = 0;
};

}  // namespace brixo::test
