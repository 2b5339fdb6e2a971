// Sprite sheets: where each frame goes, and the JSON that describes them in
// the form of Aseprite's json-array data, which engine importers read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brixo::interop {

// How frames are laid out: one row, one column, or a near-square grid
// filled row by row (rows) or column by column (columns).
enum class SheetType { kHorizontal, kVertical, kRows, kColumns };

// The sheet type a --sheet-type word names.
std::optional<SheetType> SheetTypeNamed(std::string_view word);

// Cell positions (column, row) of `count` frames, and the grid's size.
struct SheetLayout {
  int columns = 0;
  int rows = 0;
  std::vector<std::pair<int, int>> cells;
};
SheetLayout LayOutSheet(int count, SheetType type);

// One frame of the sheet, in the sheet's pixels.
struct SheetFrame {
  std::string filename;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int duration_ms = 0;
  // Where the rectangle sits in the whole frame (spriteSourceSize), and that
  // frame's size (sourceSize); a trimmed frame shows only its used extent.
  bool trimmed = false;
  int source_x = 0;
  int source_y = 0;
  int source_w = 0;
  int source_h = 0;
};

// What the data file says about the whole sheet.
struct SheetMeta {
  std::string app;
  std::string version;
  std::string image;  // the sheet's path relative to the data file
  int width = 0;
  int height = 0;
  int scale = 1;
  std::string title;  // the pack's title in UTF-8, written when not empty
};

// The JSON text: {"frames": [...], "meta": {...}} with, for each frame,
// filename, frame{x,y,w,h}, rotated, trimmed, spriteSourceSize, sourceSize and
// duration, and meta's app, version, image, format, size{w,h}, scale and
// (when not empty) title.
std::string SheetJson(const std::vector<SheetFrame>& frames, const SheetMeta& meta);

// `text` as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace brixo::interop
