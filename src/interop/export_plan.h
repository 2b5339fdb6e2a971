// What an export reads and writes, between the parsing of its arguments and
// the files: the frames of the source and the files made from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interop/pack_reading.h"
#include "interop/sheet.h"

namespace brixo::interop {

// The frames an export works on: a pack's slots, or a frame file's one frame
// as slot 1.
struct ExportSource {
  std::string name;  // the file as resolved
  std::string stem;  // its name without directory and extension
  format::Pack pack;
  bool single_frame = false;  // a frame file
};

// The choices of the command line, already checked.
struct ExportChoices {
  std::optional<std::string> png_directory;
  bool crop = false;
  std::optional<std::string> gif;
  std::optional<std::pair<int, int>> range;  // first and last slot, as played
  int loops = 0;
  std::optional<std::string> sheet;
  std::optional<std::string> data;
  SheetType sheet_type = SheetType::kHorizontal;
  int delay = 8;  // refreshes of the 60 Hz display after each frame
  int scale = 1;
  std::optional<int> transparent;
  std::optional<std::string> thumbnail;  // the thumbnail's path
  int thumbnail_size = 128;              // the most pixels a side of it may have
};

// A file to write.
struct Output {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// The files of an export, or nothing with *error set (the reason, naming no
// file) when an image cannot be encoded or there is no frame to write.
std::optional<std::vector<Output>> PlanFrameOutputs(const ExportSource& source,
                                                    const ExportChoices& choices,
                                                    std::string* error);

// The thumbnail of the source: the used extent of its first used frame (the
// lowest used slot of a pack), enlarged by the largest whole factor that
// keeps both sides within `size`, or, when it is larger than `size`, every
// k-th pixel for the smallest k that fits; index 0 see-through. Nothing (and
// *error set) when no frame is used.
std::optional<Output> PlanThumbnail(const ExportSource& source, const std::string& path, int size,
                                    std::string* error);

// The entries a side of the palette image shows.
inline constexpr int kPaletteSide = 16;

// The palette image of a palette: `side` x `side` pixels showing the 16 x 16
// entries, index 16 * row + column, each entry side / 16 pixels wide when
// side is a multiple of 16 (a smaller side shows every k-th entry), with
// `transparent` as for the frame images.
std::optional<Output> PlanPaletteImage(const format::Palette& palette, const std::string& path,
                                       int side, std::optional<int> transparent,
                                       std::string* error);

// The display's delay of `refreshes` at 60 Hz in the GIF's hundredths and in
// milliseconds, each rounded to the nearest whole, a half to the even one.
int DelayHundredths(int refreshes);
int DelayMilliseconds(int refreshes);

}  // namespace brixo::interop
