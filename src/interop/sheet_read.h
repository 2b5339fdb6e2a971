// The JSON data of a sprite sheet, as Aseprite writes it (json-array and
// json-hash) and as the editor's own export writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brixo::interop {

// One frame of a sheet: its rectangle in the sheet, and where that rectangle
// sits in the frame it was cut from (spriteSourceSize x and y; 0 and 0 for an
// untrimmed frame).
struct SheetCell {
  std::string name;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int left = 0;
  int top = 0;
  // The size of the whole frame (sourceSize), when the data gives it.
  std::optional<int> source_w;
  std::optional<int> source_h;
};

// What a data file says: its frames in file order, and from its meta the
// sheet image's path (relative to the data file) and the pack title (as the
// code page 437 bytes a pack holds; a character beyond it becomes '?').
struct SheetData {
  std::vector<SheetCell> frames;
  std::optional<std::string> image;
  std::optional<std::string> title;
  std::optional<std::string> app;  // meta.app: "brixo" for the editor's own export
  int scale = 1;                   // meta.scale: each pixel drawn scale x scale
};

// Parses the data: "frames" as an array of frame objects or as an object of
// them by name (kept in file order), each with "frame" {x, y, w, h} and, when
// trimmed, "spriteSourceSize" {x, y}, and "sourceSize" {w, h} when given;
// meta's image, title, app and scale (a whole number, or one written as a
// string as Aseprite writes it, from 1 to 32). Nothing (and *error set) for
// text that is not such JSON, a rotated frame, a number that is not a whole
// one in 0..65535, or a scale outside 1..32.
std::optional<SheetData> ParseSheetData(std::string_view text, std::string* error);

}  // namespace brixo::interop
