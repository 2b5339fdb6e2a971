#include "interop/commands.h"

#include <cstdio>

#include "interop/options.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

int ReportFailure(std::string_view command, std::string_view file, std::string_view reason) {
  ReportNote(command, file, reason);
  return kExitFailure;
}

void ReportNote(std::string_view command, std::string_view file, std::string_view note) {
  const std::string line =
      "brixo " + std::string(command) + ": " + std::string(file) + ": " + std::string(note) + "\n";
  std::fputs(line.c_str(), stderr);
}

int ReportUsage(std::string_view command, std::string_view message) {
  const std::string text = "brixo " + std::string(command) + ": " + std::string(message) +
                           "\nTry 'brixo " + std::string(command) + " --help'.\n";
  std::fputs(text.c_str(), stderr);
  return kExitUsage;
}

int PrintHelp(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kExitSuccess;
}

std::array<std::uint8_t, 768> EightBitColours(const format::Palette& palette) {
  std::array<std::uint8_t, 768> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = ToEightBit(palette[i]);
  return colours;
}

std::vector<std::array<std::uint8_t, 3>> ImagePalette(const format::Palette& palette) {
  const std::array<std::uint8_t, 768> colours = EightBitColours(palette);
  std::vector<std::array<std::uint8_t, 3>> entries(256);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
  }
  return entries;
}

png::IndexedImage FrameImage(const format::Frame& frame, const format::Extent& area, int scale,
                             const format::Palette& palette) {
  png::IndexedImage image;
  image.width = area.width() * scale;
  image.height = area.height() * scale;
  image.palette = ImagePalette(palette);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          frame.at(area.left + x / scale, area.top + y / scale);
    }
  }
  return image;
}

void PasteImage(const png::IndexedImage& from, int x, int y, png::IndexedImage& to) {
  for (int row = 0; row < from.height; ++row) {
    const auto source = from.pixels.begin() + static_cast<std::ptrdiff_t>(row) * from.width;
    const auto target = to.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * to.width + x;
    std::copy(source, source + from.width, target);
  }
}

}  // namespace brixo::interop
