/*
 * Turns what a subcommand has to say into one text on stderr or stdout and hands back the matching
 * exit status, so a caller can report and return in one statement. File names and message texts
 * pass through Visible on their way to stderr; the command name goes in as given. The rest turns a
 * palette's 6-bit levels into 8-bit colours and a frame's indices into an indexed image that
 * carries those colours. The functions share no state and need no order of calls.
 */
#include "interop/commands.h"

#include <cstdio>

#include "interop/options.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

// The text with each control character that a terminal would act on (C0,
// DEL, and C1 as UTF-8 writes it) shown as \xNN, so that the names and
// texts a stranger's file carries into a message cannot drive the terminal.
std::string Visible(std::string_view text) {
  constexpr unsigned char kDelete = 0x7F;
  constexpr unsigned char kC1Lead = 0xC2;  // UTF-8 of U+0080..U+009F: C2 80..C2 9F
  constexpr unsigned char kC1First = 0x80;
  constexpr unsigned char kC1Last = 0x9F;
  std::string out;
  const auto hex = [&out](unsigned char c) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Past the end next is 0, which lies outside 80..9F, so a C2 that ends the text is copied as
    // it is.
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c < ' ' || c == kDelete) {
      hex(c);
    } else if (c == kC1Lead && next >= kC1First && next <= kC1Last) {
      // Both bytes are escaped and the second is then skipped: C2 9B gives \xc2\x9b, while C2 A0
      // is copied unchanged.
      hex(c);
      hex(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int ReportFailure(std::string_view command, std::string_view file, std::string_view reason) {
  ReportNote(command, file, reason);
  return kExitFailure;
}

void ReportNote(std::string_view command, std::string_view file, std::string_view note) {
  const std::string line =
      "brixo " + std::string(command) + ": " + Visible(file) + ": " + Visible(note) + "\n";
  std::fputs(line.c_str(), stderr);
}

int ReportUsage(std::string_view command, std::string_view message) {
  const std::string text = "brixo " + std::string(command) + ": " + Visible(message) +
                           "\nTry 'brixo " + std::string(command) + " --help'.\n";
  std::fputs(text.c_str(), stderr);
  return kExitUsage;
}

int PrintHelp(std::string_view text) {
  // A string_view need not end in a zero byte, so the length is passed.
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
      // Integer division repeats each frame pixel: at scale 3, x from 0 to 2 reads column
      // area.left and x = 3 reads the next one.
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          frame.at(area.left + x / scale, area.top + y / scale);
    }
  }
  return image;
}

// Nothing is clipped: `from` must lie wholly inside `to`, or a row runs on into the next one or
// past the end of the pixels. Only indices are copied, so both images need the same palette for
// the colours to stay right.
void PasteImage(const png::IndexedImage& from, int x, int y, png::IndexedImage& to) {
  for (int row = 0; row < from.height; ++row) {
    const auto source = from.pixels.begin() + static_cast<std::ptrdiff_t>(row) * from.width;
    const auto target = to.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * to.width + x;
    std::copy(source, source + from.width, target);
  }
}

}  // namespace brixo::interop
