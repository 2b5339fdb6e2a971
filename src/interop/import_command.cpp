// brixo import: an indexed PNG becomes a frame of a frame file or a pack.
#include <algorithm>
#include <cstdio>

#include "interop/commands.h"
#include "interop/file_access.h"
#include "interop/fme_model.h"
#include "interop/options.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr std::string_view kCommand = "import";

constexpr std::string_view kHelp =
    "Usage: brixo import IMAGE.png --fme FILE [--force]\n"
    "       brixo import IMAGE.png --pack FILE --slot N [--palette] [--force]\n"
    "Makes an indexed PNG of at most 99 x 99 pixels a frame, its palette indices kept\n"
    "as they are (index 0 is an empty cell). A bare name is found as the editor finds it.\n"
    "\n"
    "  --fme FILE     write the frame as a new frame file\n"
    "  --pack FILE    put the frame into slot N of the pack (a new pack when FILE does\n"
    "                 not exist, taking the image's palette); the pack is replaced in\n"
    "                 one step\n"
    "  --slot N       the slot, 1 to 32\n"
    "  --palette      also take the image's palette into an existing pack (without it\n"
    "                 the pack keeps its palette and a difference is reported)\n"
    "  --force        replace an existing frame file, or a used slot\n"
    "  --help         show this help\n"
    "\n"
    "Exit status: 0 done, 1 a failure reported on stderr, 2 a usage error.\n";

const OptionTable kOptions{{"--fme", "--pack", "--slot"}, {"--palette", "--force"}};

// The image's colours as 6-bit levels over `base`, entries it lacks kept.
Palette TakeColours(const IndexedImage& image, const Palette& base) {
  Palette palette = base;
  for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) palette[3 * i + c] = ToSixBit(image.palette[i][c]);
  }
  return palette;
}

Frame FrameOf(const IndexedImage& image) {
  Frame frame;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      frame.set(x, y, image.pixels[static_cast<std::size_t>(y) * image.width + x]);
    }
  }
  return frame;
}

int ImportFrameFile(const std::string& image_name, const Frame& frame, const std::string& target,
                    bool force) {
  if (!IsUsed(frame)) {
    return ReportFailure(kCommand, image_name,
                         "no pixel above index 0: an empty frame makes no frame file");
  }
  std::string error;
  if (!WriteFileInOneStep(target, EncodeFme(frame), force, &error)) {
    return ReportFailure(kCommand, target, error);
  }
  std::printf("wrote %s\n", target.c_str());
  return kExitSuccess;
}

int ImportIntoPack(const std::string& image_name, const IndexedImage& image,
                   const std::string& target, int slot, bool take_palette, bool force) {
  std::string error;
  const bool exists = PathExists(target);
  Pack pack;
  if (exists) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(target, &error);
    if (!bytes) return ReportFailure(kCommand, target, error);
    std::optional<PackReading> reading = DecodePack(*bytes, &error);
    if (!reading) return ReportFailure(kCommand, target, error);
    if (!reading->problems.empty()) {
      // Writing the pack again would drop what could not be read.
      for (const std::string& problem : reading->problems) ReportNote(kCommand, target, problem);
      return ReportFailure(kCommand, target,
                           "frame records cannot be read; the pack is left as it is");
    }
    pack = std::move(reading->pack);
    if (IsUsed(pack.slots[static_cast<std::size_t>(slot - 1)]) && !force) {
      return ReportFailure(kCommand, target,
                           "slot " + std::to_string(slot) + " is in use (--force replaces it)");
    }
  }

  const Palette image_palette = TakeColours(image, pack.palette);
  int differing = 0;
  int first_difference = -1;
  for (std::size_t i = 0; i < 256; ++i) {
    if (!std::equal(image_palette.begin() + 3 * i, image_palette.begin() + 3 * i + 3,
                    pack.palette.begin() + 3 * i)) {
      if (first_difference < 0) first_difference = static_cast<int>(i);
      ++differing;
    }
  }
  const std::string palette_note = std::to_string(differing) + " of its " +
                                   std::to_string(image.palette.size()) +
                                   " colours differ from the pack's (the first at index " +
                                   std::to_string(first_difference) + ")";
  if (!exists) {
    pack.palette = image_palette;
  } else if (differing > 0 && take_palette) {
    pack.palette = image_palette;
    ReportNote(kCommand, image_name, palette_note + "; the pack takes the image's palette");
  } else if (differing > 0) {
    ReportNote(kCommand, image_name,
               palette_note + "; the pack keeps its palette (--palette takes the image's)");
  }

  const Frame frame = FrameOf(image);
  pack.slots[static_cast<std::size_t>(slot - 1)] = frame;
  if (!IsUsed(frame)) {
    ReportNote(kCommand, image_name,
               "no pixel above index 0: slot " + std::to_string(slot) + " is now empty");
  }
  if (!WriteFileInOneStep(target, EncodePack(pack), exists, &error)) {
    return ReportFailure(kCommand, target, error);
  }
  std::printf("wrote %s (slot %d)\n", target.c_str(), slot);
  return kExitSuccess;
}

}  // namespace

int RunImport(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<Arguments> args = Arguments::Parse(arguments, kOptions, &error);
  if (!args) return ReportUsage(kCommand, error);
  if (args->Has("--help")) return PrintHelp(kHelp);
  if (args->operands().size() != 1) return ReportUsage(kCommand, "give one IMAGE.png file");
  const bool to_fme = args->Has("--fme");
  const bool to_pack = args->Has("--pack");
  if (to_fme == to_pack) return ReportUsage(kCommand, "give either --fme FILE or --pack FILE");
  if (to_fme && (args->Has("--slot") || args->Has("--palette"))) {
    return ReportUsage(kCommand,
                       "a frame file has no slots and no palette: --slot and "
                       "--palette go with --pack");
  }
  std::optional<int> slot;
  if (to_pack) {
    const std::optional<std::string> text = args->Value("--slot");
    if (!text) return ReportUsage(kCommand, "--pack needs --slot N");
    slot = ParseNumber(*text, 1, kSlotCount);
    if (!slot)
      return ReportUsage(kCommand, "--slot needs a slot from 1 to 32, not '" + *text + "'");
  }

  const std::string image_name = ResolveName(args->operands()[0]);
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(image_name, &error);
  if (!bytes) return ReportFailure(kCommand, image_name, error);
  const std::optional<IndexedImage> image =
      DecodeIndexedPng(*bytes, kFrameSide, kFrameSide, &error);
  if (!image) return ReportFailure(kCommand, image_name, error);

  const bool force = args->Has("--force");
  if (to_fme) {
    return ImportFrameFile(image_name, FrameOf(*image), ResolveName(*args->Value("--fme")), force);
  }
  return ImportIntoPack(image_name, *image, ResolveName(*args->Value("--pack")), *slot,
                        args->Has("--palette"), force);
}

}  // namespace brixo::interop
