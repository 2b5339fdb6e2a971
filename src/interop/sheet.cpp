/*
 * Places a sheet's frames on a grid and writes the JSON that describes the finished sheet. The two
 * jobs are separate: LayOutSheet yields grid cells, not pixels, while SheetJson prints the pixel
 * rectangles its caller has already put in each SheetFrame. SheetJson assembles the text by hand,
 * so every caller-supplied string goes through JsonString, while numbers and fixed keys are
 * appended directly.
 */
#include "interop/sheet.h"

#include <cstdio>

namespace brixo::interop {

namespace {

// The smallest n with n * n >= count.
int SquareSide(int count) {
  int side = 1;
  while (side * side < count) ++side;
  return side;
}

std::string Rect(int x, int y, int w, int h) {
  return "{ \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
         ", \"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + " }";
}

std::string Size(int w, int h) {
  return "{ \"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + " }";
}

}  // namespace

std::optional<SheetType> SheetTypeNamed(std::string_view word) {
  if (word == "horizontal") return SheetType::kHorizontal;
  if (word == "vertical") return SheetType::kVertical;
  if (word == "rows") return SheetType::kRows;
  if (word == "columns") return SheetType::kColumns;
  return std::nullopt;
}

SheetLayout LayOutSheet(int count, SheetType type) {
  SheetLayout layout;
  // No frames gives a 0 x 0 grid without cells. Past this point columns and rows are both at least
  // 1, which the divisions below rely on.
  if (count <= 0) return layout;
  const int side = SquareSide(count);
  switch (type) {
    case SheetType::kHorizontal:
      layout.columns = count;
      layout.rows = 1;
      break;
    case SheetType::kVertical:
      layout.columns = 1;
      layout.rows = count;
      break;
    case SheetType::kRows:
      layout.columns = side;
      // Rounds up so that a part-filled last row is counted: 5 frames have side 3 and (5 + 2) / 3
      // = 2 rows.
      layout.rows = (count + side - 1) / side;
      break;
    case SheetType::kColumns:
      layout.rows = side;
      layout.columns = (count + side - 1) / side;
      break;
  }
  const bool by_columns = type == SheetType::kVertical || type == SheetType::kColumns;
  for (int i = 0; i < count; ++i) {
    if (by_columns) {
      // Column first, then row, as in the other branch. With 5 frames in kColumns the grid has 3
      // rows, so frame 4 lands at (1, 1).
      layout.cells.emplace_back(i / layout.rows, i % layout.rows);
    } else {
      layout.cells.emplace_back(i % layout.columns, i / layout.columns);
    }
  }
  return layout;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the control-character
    // test below. Unsigned, they are copied unchanged, so UTF-8 text stays UTF-8.
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string SheetJson(const std::vector<SheetFrame>& frames, const SheetMeta& meta) {
  std::string out = "{ \"frames\": [\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const SheetFrame& f = frames[i];
    out += "   {\n    \"filename\": " + JsonString(f.filename) + ",\n";
    out += "    \"frame\": " + Rect(f.x, f.y, f.w, f.h) + ",\n";
    out +=
        "    \"rotated\": false,\n    \"trimmed\": " + std::string(f.trimmed ? "true" : "false") +
        ",\n";
    out += "    \"spriteSourceSize\": " + Rect(f.source_x, f.source_y, f.w, f.h) + ",\n";
    out += "    \"sourceSize\": " + Size(f.source_w, f.source_h) + ",\n";
    out += "    \"duration\": " + std::to_string(f.duration_ms) + "\n   }";
    // JSON allows no comma after the last element.
    out += i + 1 < frames.size() ? ",\n" : "\n";
  }
  out += " ],\n \"meta\": {\n";
  out += "  \"app\": " + JsonString(meta.app) + ",\n";
  out += "  \"version\": " + JsonString(meta.version) + ",\n";
  out += "  \"image\": " + JsonString(meta.image) + ",\n";
  out += "  \"format\": \"I8\",\n";
  out += "  \"size\": " + Size(meta.width, meta.height) + ",\n";
  out += "  \"scale\": " + JsonString(std::to_string(meta.scale)) + ",\n";
  if (!meta.title.empty()) out += "  \"title\": " + JsonString(meta.title) + ",\n";
  out += "  \"frameTags\": [],\n  \"layers\": [],\n  \"slices\": []\n }\n}\n";
  return out;
}

}  // namespace brixo::interop
