/*
 * Turns the frames of a source into the bytes of the image files an export asks for, held in
 * memory until a caller writes them. PlanFrameOutputs collects the used slots once, then appends
 * the PNGs, the GIF and the sheet with its data to one list, in that order. The first failure
 * drops the whole list, so the caller gets a full set of files or none. PlanThumbnail and
 * PlanPaletteImage each make a single PNG. `error` is written through unchecked and must point to
 * a string.
 */
#include "interop/export_plan.h"

#include <algorithm>
#include <filesystem>

#include "fileio/places.h"
#include "format/bytes.h"
#include "interop/code_page.h"
#include "interop/commands.h"
#include "interop/gif_io.h"
#include "png/indexed_png.h"

#ifndef BRIXO_VERSION
// Used when the build defines no version; the value ends up in the sheet's data file.
#define BRIXO_VERSION "0"
#endif

namespace brixo::interop {

namespace {

namespace fs = std::filesystem;

constexpr int kRefreshesPerSecond = 60;

// Slot numbers count from 1 while the array counts from 0, hence slot - 1. The result ascends,
// which PlanThumbnail relies on when it takes front() as the lowest used slot.
std::vector<int> UsedSlots(const format::Pack& pack) {
  std::vector<int> slots;
  for (int slot = 1; slot <= format::kSlotCount; ++slot) {
    if (format::IsUsed(pack.slots[static_cast<std::size_t>(slot - 1)])) slots.push_back(slot);
  }
  return slots;
}

// `slot` must lie in 1..kSlotCount, as nothing checks it here. The reference points into `pack`
// and lives no longer than it.
const format::Frame& SlotFrame(const format::Pack& pack, int slot) {
  return pack.slots[static_cast<std::size_t>(slot - 1)];
}

// The slots played from `first` to `last`, downwards when first > last.
std::vector<int> PlayedSlots(int first, int last) {
  std::vector<int> slots;
  const int step = last >= first ? 1 : -1;
  // The test sits after the push, so both ends are included and first == last gives one slot: 5 to
  // 3 gives 5, 4, 3.
  for (int slot = first;; slot += step) {
    slots.push_back(slot);
    if (slot == last) break;
  }
  return slots;
}

// The sheet's path as the data file names it: relative to the data file's folder.
std::string RelativeImagePath(const std::string& sheet, const std::string& data) {
  std::error_code ec;
  // Both paths are made absolute and normalised first because lexically_relative compares text
  // alone, without looking at the disk. With out/a.png as the sheet and out/json/a.json as the
  // data, the result is ../a.png.
  const fs::path image = fs::absolute(fileio::PathOf(sheet), ec).lexically_normal();
  const fs::path folder = fs::absolute(fileio::PathOf(data), ec).lexically_normal().parent_path();
  const fs::path relative = image.lexically_relative(folder);
  // An empty result means that no relative path exists, so the absolute one is named instead.
  return relative.empty() ? image.string() : relative.generic_string();
}

bool AddPng(const png::IndexedImage& image, const ExportChoices& choices, std::string path,
            std::vector<Output>& outputs, std::string* error) {
  std::optional<std::vector<std::uint8_t>> bytes =
      png::EncodeIndexedPng(image, choices.transparent, error);
  if (!bytes) return false;
  outputs.push_back({std::move(path), std::move(*bytes)});
  return true;
}

// The pack's title as an image carries it: its code page 437 bytes in
// UTF-8, trailing blanks cut, and cut at a zero byte, which a PNG text cannot
// hold. A frame file has none.
std::string TitleText(const ExportSource& source) {
  if (source.single_frame) return {};
  std::string title = source.pack.title.substr(0, source.pack.title.find('\0'));
  // For a title of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // title is erased.
  title.erase(title.find_last_not_of(' ') + 1);
  return Cp437ToUtf8(title);
}

// The image's title chunk: the pack's title, in Latin-1 where it has that form.
void SetTitle(png::IndexedImage& image, const ExportSource& source) {
  image.title = TitleText(source);
  image.title_latin1 = Utf8ToTextLatin1(image.title);
}

// The part of the frame an image shows: the used extent with --crop.
format::Extent ShownArea(const format::Frame& frame, bool crop) {
  // The extent is dereferenced unchecked, so with `crop` the frame must be a used one; callers
  // pass slots that UsedSlots returned.
  return crop ? *format::UsedExtent(frame) : kWholeFrame;
}

bool AddSheet(const ExportSource& source, const ExportChoices& choices,
              const std::vector<int>& slots, std::vector<Output>& outputs, std::string* error) {
  const SheetLayout layout = LayOutSheet(static_cast<int>(slots.size()), choices.sheet_type);
  // Cells keep the full frame size even with `crop`, so the grid does not depend on what the
  // frames hold.
  const int cell = format::kFrameSide * choices.scale;
  png::IndexedImage sheet;
  sheet.width = layout.columns * cell;
  sheet.height = layout.rows * cell;
  sheet.palette = ImagePalette(source.pack.palette);
  SetTitle(sheet, source);
  // Starts as index 0 throughout, which is what remains around a cropped frame and in cells
  // without a frame.
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0);
  std::vector<SheetFrame> frames;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const int x = layout.cells[i].first * cell;
    const int y = layout.cells[i].second * cell;
    const format::Frame& frame = SlotFrame(source.pack, slots[i]);
    const format::Extent area = ShownArea(frame, choices.crop);
    const png::IndexedImage image = FrameImage(frame, area, choices.scale, source.pack.palette);
    // A cropped frame goes to the corner of its cell, not to its old place within the frame. That
    // place is kept in source_x and source_y: an area starting at column 10 gives source_x 20 at
    // scale 2.
    PasteImage(image, x, y, sheet);
    SheetFrame entry{source.stem + " " + std::to_string(slots[i]),
                     x,
                     y,
                     image.width,
                     image.height,
                     DelayMilliseconds(choices.delay)};
    entry.trimmed = choices.crop;
    entry.source_x = area.left * choices.scale;
    entry.source_y = area.top * choices.scale;
    entry.source_w = cell;
    entry.source_h = cell;
    frames.push_back(entry);
  }
  if (!AddPng(sheet, choices, *choices.sheet, outputs, error)) return false;
  // The data file describes the sheet, so it is planned here alone: `data` without `sheet` yields
  // no file.
  if (choices.data) {
    SheetMeta meta;
    meta.app = "brixo";
    meta.version = BRIXO_VERSION;
    meta.image = RelativeImagePath(*choices.sheet, *choices.data);
    meta.width = sheet.width;
    meta.height = sheet.height;
    meta.scale = choices.scale;
    meta.title = sheet.title;
    const std::string json = SheetJson(frames, meta);
    outputs.push_back({*choices.data, std::vector<std::uint8_t>(json.begin(), json.end())});
  }
  return true;
}

}  // namespace

// Multiplies before dividing to keep the fraction for the rounding, in 64 bits so the product
// cannot overflow: 8 refreshes are 800 / 60 = 13.33, giving 13.
int DelayHundredths(int refreshes) {
  return format::RoundHalfEven(static_cast<std::int64_t>(refreshes) * 100, kRefreshesPerSecond);
}

// Works as DelayHundredths does, but finer: 8 refreshes are 8000 / 60 = 133.33, giving 133, where
// the GIF has to make do with 13 hundredths.
int DelayMilliseconds(int refreshes) {
  return format::RoundHalfEven(static_cast<std::int64_t>(refreshes) * 1000, kRefreshesPerSecond);
}

std::optional<std::vector<Output>> PlanFrameOutputs(const ExportSource& source,
                                                    const ExportChoices& choices,
                                                    std::string* error) {
  const std::vector<int> used = UsedSlots(source.pack);
  // A GIF with an explicit range is exempt, since it plays the slots it was told to, used or not.
  const bool needs_used = choices.png_directory || choices.sheet || (choices.gif && !choices.range);
  if (used.empty() && needs_used) {
    *error = source.single_frame ? "the frame has no pixel above index 0, nothing to export"
                                 : "the pack has no used slot, nothing to export";
    return std::nullopt;
  }
  std::vector<Output> outputs;
  if (choices.png_directory) {
    for (int slot : used) {
      const format::Frame& frame = SlotFrame(source.pack, slot);
      const format::Extent area = ShownArea(frame, choices.crop);
      // A frame file's image takes the stem of its source; a pack's images are named by slot, as
      // in 3.png.
      const std::string name = source.single_frame ? source.stem : std::to_string(slot);
      const std::string path =
          fileio::TextOf(fileio::PathOf(*choices.png_directory) / fileio::PathOf(name + ".png"));
      png::IndexedImage image = FrameImage(frame, area, choices.scale, source.pack.palette);
      SetTitle(image, source);
      // Records where the cropped area stood in the enlarged frame: left 10 at scale 3 becomes 30.
      if (choices.crop) image.offset = {area.left * choices.scale, area.top * choices.scale};
      if (!AddPng(image, choices, path, outputs, error)) return std::nullopt;
    }
  }
  if (choices.gif) {
    Animation animation;
    // `crop` has no effect on the GIF. The encoder reads width x height indices from each frame,
    // so the frames must share this one size.
    animation.width = format::kFrameSide * choices.scale;
    animation.height = animation.width;
    animation.colours = EightBitColours(source.pack.palette);
    animation.delay_hundredths = DelayHundredths(choices.delay);
    animation.plays = choices.loops;
    animation.transparent = choices.transparent;
    const std::vector<int> slots =
        choices.range ? PlayedSlots(choices.range->first, choices.range->second) : used;
    for (int slot : slots) {
      // Just the indices are kept, as the colours go once into the animation's global table.
      animation.frames.push_back(
          FrameImage(SlotFrame(source.pack, slot), kWholeFrame, choices.scale, source.pack.palette)
              .pixels);
    }
    std::optional<std::vector<std::uint8_t>> bytes = EncodeAnimatedGif(animation, error);
    if (!bytes) return std::nullopt;
    outputs.push_back({*choices.gif, std::move(*bytes)});
  }
  if (choices.sheet && !AddSheet(source, choices, used, outputs, error)) return std::nullopt;
  return outputs;
}

std::optional<Output> PlanThumbnail(const ExportSource& source, const std::string& path, int size,
                                    std::string* error) {
  const std::vector<int> used = UsedSlots(source.pack);
  if (used.empty()) {
    *error = source.single_frame ? "the frame has no pixel above index 0, no thumbnail"
                                 : "the pack has no used slot, no thumbnail";
    return std::nullopt;
  }
  const format::Frame& frame = SlotFrame(source.pack, used.front());
  const format::Extent area = *format::UsedExtent(frame);
  const int side = std::max(area.width(), area.height());
  png::IndexedImage image;
  if (side <= size) {
    // Whole division gives the largest factor that fits: a 30 x 20 extent with size 128 is
    // enlarged 128 / 30 = 4 times, to 120 x 80.
    image = FrameImage(frame, area, size / side, source.pack.palette);
  } else {
    // Rounds up to the smallest step that fits; `size` must be above 0. A side of 99 with size 64
    // gives (99 + 63) / 64 = 2, and the image side is (99 + 1) / 2 = 50.
    const int step = (side + size - 1) / size;
    image.width = (area.width() + step - 1) / step;
    image.height = (area.height() + step - 1) / step;
    image.palette = ImagePalette(source.pack.palette);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Rounding the image sides up keeps the samples inside the area: with 50 pixels at step 2
        // the last offset is 98, within a side of 99.
        image.pixels.push_back(frame.at(area.left + x * step, area.top + y * step));
      }
    }
  }
  std::optional<std::vector<std::uint8_t>> bytes = png::EncodeIndexedPng(image, 0, error);
  if (!bytes) return std::nullopt;
  return Output{path, std::move(*bytes)};
}

std::optional<Output> PlanPaletteImage(const format::Palette& palette, const std::string& path,
                                       int side, std::optional<int> transparent,
                                       std::string* error) {
  png::IndexedImage image;
  image.width = side;
  image.height = side;
  image.palette = ImagePalette(palette);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The row is divided down to a whole number before it is multiplied by 16; otherwise its
      // fraction would spill into the column. With side 32, y = 5 and x = 7 give row 2 and column
      // 3, index 35. The largest index is 16 * 15 + 15 = 255, which fits the byte.
      image.pixels.push_back(static_cast<std::uint8_t>(kPaletteSide * (y * kPaletteSide / side) +
                                                       x * kPaletteSide / side));
    }
  }
  std::optional<std::vector<std::uint8_t>> bytes = png::EncodeIndexedPng(image, transparent, error);
  if (!bytes) return std::nullopt;
  return Output{path, std::move(*bytes)};
}

}  // namespace brixo::interop
