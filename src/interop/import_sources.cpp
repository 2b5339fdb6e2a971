#include "interop/import_sources.h"

#include <algorithm>

#include "interop/gif_read.h"
#include "interop/pack_model.h"
#include "interop/sheet_read.h"

namespace brixo::interop {

namespace {

// Whether a w x h picture fits the frame at (left, top); *error names why not.
bool Fits(int w, int h, int left, int top, const std::string& what, std::string* error) {
  if (left + w <= kFrameSide && top + h <= kFrameSide) return true;
  *error = what + " is " + std::to_string(w) + " x " + std::to_string(h) + " at (" +
           std::to_string(left) + ", " + std::to_string(top) +
           "), which reaches outside the 99 x 99 frame";
  return false;
}

// The rectangle (x, y, w, h) of `sheet` as a picture of its own.
Picture Cut(const Picture& sheet, const SheetCell& cell) {
  Picture out;
  out.width = cell.w;
  out.height = cell.h;
  out.indexed = sheet.indexed;
  out.palette = sheet.palette;
  for (int y = cell.y; y < cell.y + cell.h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * sheet.width + cell.x;
    out.rgba.insert(out.rgba.end(), sheet.rgba.begin() + row, sheet.rgba.begin() + row + cell.w);
    if (sheet.indexed) {
      out.indices.insert(out.indices.end(), sheet.indices.begin() + row,
                         sheet.indices.begin() + row + cell.w);
    }
  }
  return out;
}

// What happens to a GIF's delays, in one sentence.
std::string DelayNote(const std::vector<int>& delays) {
  const auto [low, high] = std::minmax_element(delays.begin(), delays.end());
  const std::string range =
      *low == *high ? std::to_string(*low) : std::to_string(*low) + " to " + std::to_string(*high);
  // The editor's Delay counts refreshes of its 60 Hz display.
  const int refreshes = (*low * 60 + 50) / 100;
  return "the frames' delays (" + range +
         " hundredths of a second) are not kept: a pack holds no delays; the editor plays "
         "every frame for its Delay setting (Delay " +
         std::to_string(refreshes) + " is " + std::to_string(*low) + " hundredths)";
}

}  // namespace

std::optional<ImportInput> ReadImageInput(std::span<const std::uint8_t> bytes, std::string* error) {
  ImportInput input;
  if (LooksLikeGif(bytes)) {
    std::optional<GifReading> gif = DecodeGif(bytes, kFrameSide, kFrameSide, error);
    if (!gif) return std::nullopt;
    for (Picture& frame : gif->frames) input.frames.push_back({std::move(frame), 0, 0});
    input.note = DelayNote(gif->delays_hundredths);
    input.animation = true;
    return input;
  }
  std::optional<Picture> picture =
      DecodePngPicture(bytes, kFrameSide, kFrameSide, kFrameCells, error);
  if (!picture) return std::nullopt;
  Placed placed{std::move(*picture)};
  if (placed.picture.offset) {
    placed.left = (*placed.picture.offset)[0];
    placed.top = (*placed.picture.offset)[1];
    if (placed.left < 0 || placed.top < 0) {
      *error = "its oFFs position (" + std::to_string(placed.left) + ", " +
               std::to_string(placed.top) + ") lies outside the frame";
      return std::nullopt;
    }
  }
  if (!Fits(placed.picture.width, placed.picture.height, placed.left, placed.top, "the image",
            error)) {
    return std::nullopt;
  }
  input.title = placed.picture.title;
  input.frames.push_back(std::move(placed));
  return input;
}

std::optional<Picture> DecodeSheetImage(std::span<const std::uint8_t> bytes, std::string* error) {
  return DecodePngPicture(bytes, kLargestSheetSide, kLargestSheetSide, kLargestSheetPixels, error);
}

std::optional<ImportInput> ReadSheetInput(const Picture& sheet, std::string_view data,
                                          std::string* error) {
  std::optional<SheetData> sheet_data = ParseSheetData(data, error);
  if (!sheet_data) return std::nullopt;
  const std::size_t count = sheet_data->frames.size();
  if (count == 0 || count > static_cast<std::size_t>(kSlotCount)) {
    *error = "the data names " + std::to_string(count) + " frames; a pack holds 1 to 32";
    return std::nullopt;
  }
  ImportInput input;
  input.title = sheet_data->title;
  for (const SheetCell& cell : sheet_data->frames) {
    const std::string what = "frame \"" + cell.name + "\"";
    if (cell.x + cell.w > sheet.width || cell.y + cell.h > sheet.height) {
      *error = what + " lies outside the " + std::to_string(sheet.width) + " x " +
               std::to_string(sheet.height) + " sheet";
      return std::nullopt;
    }
    if (!Fits(cell.w, cell.h, cell.left, cell.top, what, error)) return std::nullopt;
    input.frames.push_back({Cut(sheet, cell), cell.left, cell.top});
  }
  return input;
}

}  // namespace brixo::interop
