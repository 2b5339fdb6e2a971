/*
 * Reads palettes of five kinds into 256 entries of 6-bit levels and writes four of them.
 * ReadPalette recognises a source by its content: the text and RIFF signatures first, then a
 * well-formed pack, and a raw file last, since raw levels carry no mark of their own. The three
 * readers of listed colours also return how many the file gave, and FilledNote builds its message
 * from that count. ToSixBit and ToEightBit convert between the stored levels and the 8-bit levels
 * of the other formats. WritePalette writes all 256 entries in every format.
 */
#include "interop/palette_formats.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "format/bytes.h"
#include "format/palette.h"

namespace brixo::interop {

using format::GetInt16;
using format::GetInt32;
using format::kPaletteBytes;
using format::PutInt16;
using format::PutInt32;

namespace {

constexpr int kEntries = kPaletteEntries;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The bytes are compared as unsigned values, because a char such as 0xEF may be negative. Too few
// bytes after `at` count as no match, so callers need not check the length first.
bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text, std::size_t at = 0) {
  if (bytes.size() < at + text.size()) return false;
  return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The lines of a text file, each without its line end ("\n", "\r\n" or a
// "\r" alone, as old Mac tools write), as views into the bytes.
std::vector<std::string_view> Lines(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    lines.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
    if (end == text.npos) break;
    start = end + 1;
    // A CR LF pair is one line end, so a, CR LF, b, CR, c gives the three lines a, b and c.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  // A line end at the very end of the text leaves one empty piece, which is no line; empty input
  // leaves the same piece and so gives no lines. Blank lines before it stay, which keeps the line
  // numbers in messages right.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string NoColours() { return "it lists no colours; a palette needs at least one"; }

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == text.npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Reads the whole number at the start of `text` (after blanks) and moves past
// it. Only the leading blanks are passed over: the number ends at its last
// digit whatever follows.
std::optional<int> TakeNumber(std::string_view& text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  int value = 0;
  // from_chars takes a minus sign but no plus, and reports a number too large for int as an error.
  // From 12abc it reads 12 and leaves abc.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// Reads "r g b" 8-bit levels at the start of `text` into entry `index`.
bool TakeColour(std::string_view& text, int index, format::Palette& palette) {
  // A failure can leave the entry half written, so callers drop the palette then. `index` must be
  // below 256. What follows the third level stays in `text`.
  for (std::size_t c = 0; c < 3; ++c) {
    const std::optional<int> level = TakeNumber(text);
    if (!level || *level < 0 || *level > 255) return false;
    palette[3 * static_cast<std::size_t>(index) + c] = ToSixBit(static_cast<std::uint8_t>(*level));
  }
  return true;
}

std::string LineError(std::size_t line, std::string_view what) {
  return "line " + std::to_string(line + 1) + ": " + std::string(what);
}

std::string TooMany(long count) {
  return "it holds " + std::to_string(count) + " colours; a palette has at most 256";
}

void Append(std::vector<std::uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// Appends entry `index` as "r g b" 8-bit levels; with `width`, each level
// padded with blanks to three digits.
void AppendLevels(std::vector<std::uint8_t>& bytes, const format::Palette& palette, int index,
                  bool width) {
  const auto at = 3 * static_cast<std::size_t>(index);
  for (std::size_t c = 0; c < 3; ++c) {
    std::array<char, 3> digits{};
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), ToEightBit(palette[at + c]))
            .ptr;
    const auto length = static_cast<std::size_t>(end - digits.data());
    if (c > 0) bytes.push_back(' ');
    if (width) bytes.insert(bytes.end(), digits.size() - length, ' ');
    bytes.insert(bytes.end(), digits.data(), end);
  }
}

// Looks for the dot after the last slash, so dir.d/file has no extension, while a.b.GPL gives gpl.
std::string ExtensionOf(std::string_view file_name) {
  const auto slash = file_name.find_last_of('/');
  const std::string_view base = slash == file_name.npos ? file_name : file_name.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  if (dot == base.npos) return {};
  return Lower(base.substr(dot + 1));
}

}  // namespace

// Relies on ReadPalette to have matched the first line. The count is held to 1 to 256 before it
// serves as a number of lines or an index.
std::optional<ListedPalette> ReadJascPalette(std::span<const std::uint8_t> bytes,
                                             std::string* error) {
  const std::vector<std::string_view> lines = Lines(bytes);
  if (lines.size() < 3 || Trim(lines[1]) != "0100") {
    *error = "a JASC-PAL file starts with the lines JASC-PAL, 0100 and the colour count";
    return std::nullopt;
  }
  std::string_view count_text = lines[2];
  const std::optional<int> count = TakeNumber(count_text);
  if (!count || *count < 0 || !Trim(count_text).empty()) {
    *error = LineError(2, "not a colour count");
    return std::nullopt;
  }
  if (*count > kEntries) {
    *error = TooMany(*count);
    return std::nullopt;
  }
  if (*count == 0) {
    *error = NoColours();
    return std::nullopt;
  }
  // With a count of 16 and 13 lines in the file, 10 colours are listed and the file is refused.
  // Lines beyond the count are not looked at.
  if (lines.size() < 3 + static_cast<std::size_t>(*count)) {
    *error = "it lists " + std::to_string(lines.size() - 3) + " colours of the " +
             std::to_string(*count) + " its count says";
    return std::nullopt;
  }
  ListedPalette listed;
  for (int i = 0; i < *count; ++i) {
    const std::size_t line = 3 + static_cast<std::size_t>(i);
    std::string_view text = lines[line];
    if (!TakeColour(text, i, listed.palette)) {
      *error = LineError(line, "not three levels 0 to 255");
      return std::nullopt;
    }
  }
  listed.colours = *count;
  return listed;
}

// This format is read without a stated count, so colours are counted as they are met. Reading
// starts at the second line, since ReadPalette has matched the first.
std::optional<ListedPalette> ReadGimpPalette(std::span<const std::uint8_t> bytes,
                                             std::string* error) {
  const std::vector<std::string_view> lines = Lines(bytes);
  ListedPalette listed;
  format::Palette& palette = listed.palette;
  int count = 0;
  for (std::size_t line = 1; line < lines.size(); ++line) {
    const std::string_view text = Trim(lines[line]);
    if (text.empty() || text.front() == '#' || text.starts_with("Name:") ||
        text.starts_with("Columns:")) {
      continue;
    }
    // Tested before TakeColour, which would otherwise write past entry 255.
    if (count == kEntries) {
      long total = count;
      // Starts at the current line, so 300 colour lines give 256 + 44 = 300 in the message.
      for (std::size_t rest = line; rest < lines.size(); ++rest) {
        const std::string_view more = Trim(lines[rest]);
        if (!more.empty() && more.front() != '#') ++total;
      }
      *error = TooMany(total);
      return std::nullopt;
    }
    // Whatever is left after the three levels, such as a colour name, is ignored.
    std::string_view colour = text;
    if (!TakeColour(colour, count, palette)) {
      *error = LineError(line, "not three levels 0 to 255");
      return std::nullopt;
    }
    ++count;
  }
  if (count == 0) {
    *error = NoColours();
    return std::nullopt;
  }
  listed.colours = count;
  return listed;
}

// Walks the chunks until one named data. A chunk that does not fit in the file, or is too small
// for its count, leaves the loop for the common error at the end.
std::optional<ListedPalette> ReadRiffPalette(std::span<const std::uint8_t> bytes,
                                             std::string* error) {
  std::size_t position = 12;
  while (position + 8 <= bytes.size()) {
    const auto size = static_cast<std::uint32_t>(GetInt32(bytes, position + 4));
    const std::size_t body = position + 8;
    if (StartsWith(bytes, "data", position)) {
      if (size < 4 || body + size > bytes.size()) break;
      // The two bytes before the count are not examined. Taken as unsigned, a count from 32768 up
      // is reported as too many instead of turning negative.
      const int count = static_cast<std::uint16_t>(GetInt16(bytes, body + 2));
      if (count > kEntries) {
        *error = TooMany(count);
        return std::nullopt;
      }
      if (count == 0) {
        *error = NoColours();
        return std::nullopt;
      }
      // Four bytes precede the entries and each entry takes four: 16 colours need 68 bytes.
      if (4 + 4 * static_cast<std::size_t>(count) > size) break;
      ListedPalette listed;
      for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
          // The fourth byte of an entry is not a level and is skipped.
          listed.palette[3 * i + c] = ToSixBit(bytes[body + 4 + 4 * i + c]);
        }
      }
      listed.colours = count;
      return listed;
    }
    if (size > bytes.size() - body) break;
    position = body + size + (size % 2);  // chunks are padded to even sizes
  }
  *error = "a RIFF PAL file without a complete data chunk";
  return std::nullopt;
}

// Adding 127, about half of 255, rounds to the nearest level: 128 gives 8191 / 255 = 32, and 255
// gives 63. The product is computed as int, so it does not overflow a byte.
std::uint8_t ToSixBit(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * 63 + 127) / 255);
}

std::uint8_t ToEightBit(std::uint8_t level) { return format::EightBitLevel(level); }

std::optional<PaletteFormat> PaletteFormatNamed(std::string_view given) {
  const std::string word = Lower(given);
  if (word == "pal" || word == "raw") return PaletteFormat::kRaw;
  if (word == "jasc") return PaletteFormat::kJasc;
  if (word == "gpl" || word == "gimp") return PaletteFormat::kGimp;
  if (word == "riff") return PaletteFormat::kRiff;
  return std::nullopt;
}

std::optional<PaletteFormat> PaletteFormatOfExtension(std::string_view file_name) {
  const std::string extension = ExtensionOf(file_name);
  if (extension == "pal") return PaletteFormat::kRaw;
  if (extension == "gpl") return PaletteFormat::kGimp;
  return std::nullopt;
}

std::string_view PaletteFormatTitle(PaletteFormat format) {
  switch (format) {
    case PaletteFormat::kRaw:
      return "raw .PAL";
    case PaletteFormat::kJasc:
      return "JASC-PAL";
    case PaletteFormat::kGimp:
      return "GIMP palette";
    case PaletteFormat::kRiff:
      return "RIFF PAL";
  }
  return "";
}

std::string FilledNote(const PaletteReading& reading) {
  // An empty string means there is nothing to report. With 16 colours the note names entries 16 to
  // 255.
  if (reading.colours >= kEntries) return {};
  return "it lists " + std::to_string(reading.colours) +
         (reading.colours == 1 ? " colour" : " colours") + "; entries " +
         std::to_string(reading.colours) + " to 255 are filled with black (0, 0, 0)";
}

std::optional<PaletteReading> ReadPalette(std::span<const std::uint8_t> bytes, std::string* error) {
  PaletteReading reading;
  // Text written by some editors starts with a byte-order mark.
  const std::span<const std::uint8_t> text =
      StartsWith(bytes, kByteOrderMark) ? bytes.subspan(kByteOrderMark.size()) : bytes;
  std::optional<ListedPalette> listed;
  if (StartsWith(text, "JASC-PAL")) {
    reading.kind = PaletteFormatTitle(PaletteFormat::kJasc);
    listed = ReadJascPalette(text, error);
  } else if (StartsWith(text, "GIMP Palette")) {
    reading.kind = PaletteFormatTitle(PaletteFormat::kGimp);
    listed = ReadGimpPalette(text, error);
  } else if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "PAL ", 8)) {
    // Works on `bytes`, not `text`, because a RIFF file is binary and its signature must stand at
    // the true start.
    reading.kind = PaletteFormatTitle(PaletteFormat::kRiff);
    listed = ReadRiffPalette(bytes, error);
  }
  // A recognised signature is final: if its reader failed, its error stands and the file is not
  // tried as a pack or a raw palette.
  if (!reading.kind.empty()) {
    if (!listed) return std::nullopt;
    reading.palette = listed->palette;
    reading.colours = listed->colours;
    return reading;
  }
  // A file of exactly 768 bytes is taken for raw without being tried as a pack. A pack's palette
  // is its last 768 bytes, and colours keeps its initial value.
  if (bytes.size() != kPaletteBytes && format::IsWellFormedPack(bytes)) {
    reading.kind = "pack";
    reading.palette = format::DecodePalette(bytes.last<kPaletteBytes>());
    return reading;
  }
  if (bytes.size() < kPaletteBytes) {
    *error = "not a palette: " + std::to_string(bytes.size()) +
             " bytes, not JASC-PAL, GIMP or RIFF PAL, and shorter than a raw .PAL (768 bytes)";
    return std::nullopt;
  }
  // The first 768 bytes alone are judged, so a longer file is not refused for what comes after
  // them. The length test above keeps this range inside the file.
  const auto high = std::find_if(bytes.begin(), bytes.begin() + kPaletteBytes,
                                 [](std::uint8_t b) { return b > 63; });
  if (high != bytes.begin() + kPaletteBytes) {
    *error = "not a palette: byte " + std::to_string(high - bytes.begin()) + " is " +
             std::to_string(*high) +
             ", above the 6-bit levels of a raw .PAL, and the file is not JASC-PAL, GIMP, "
             "RIFF PAL or a pack";
    return std::nullopt;
  }
  reading.kind = PaletteFormatTitle(PaletteFormat::kRaw);
  reading.palette = *format::DecodePalFile(bytes);  // the file holds 768 bytes or more
  return reading;
}

std::vector<std::uint8_t> WritePalette(const format::Palette& palette, PaletteFormat format,
                                       std::string_view name) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(32 * kEntries);  // more than the longest line of any format for each entry
  switch (format) {
    case PaletteFormat::kRaw:
      bytes.assign(palette.begin(), palette.end());
      break;
    case PaletteFormat::kJasc:
      Append(bytes, "JASC-PAL\r\n0100\r\n256\r\n");
      for (int i = 0; i < kEntries; ++i) {
        AppendLevels(bytes, palette, i, false);
        Append(bytes, "\r\n");
      }
      break;
    case PaletteFormat::kGimp: {
      std::string title(name);
      // A line end in the name would split the header line, so it becomes a blank.
      std::replace_if(
          title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
      Append(bytes, "GIMP Palette\nName: " + title + "\n#\n");
      for (int i = 0; i < kEntries; ++i) {
        AppendLevels(bytes, palette, i, true);
        Append(bytes, "\tIndex ");
        Append(bytes, std::to_string(i));
        Append(bytes, "\n");
      }
      break;
    }
    case PaletteFormat::kRiff: {
      // This is 4 + 4 * 256 = 1028, which makes the whole file 12 + 8 + 1028 = 1048 bytes.
      constexpr std::size_t kData = 4 + 4 * kEntries;  // version, count, entries
      // The zeros also serve as the fourth byte of each entry, which nothing below writes.
      bytes.assign(12 + 8 + kData, 0);
      std::copy_n("RIFF", 4, bytes.begin());
      // The size field leaves out itself and the four bytes before it: 1048 - 8 = 1040.
      PutInt32(bytes, 4, static_cast<std::int32_t>(bytes.size() - 8));
      std::copy_n("PAL data", 8, bytes.begin() + 8);
      PutInt32(bytes, 16, static_cast<std::int32_t>(kData));
      PutInt16(bytes, 20, 0x0300);
      PutInt16(bytes, 22, kEntries);
      for (std::size_t i = 0; i < kEntries; ++i) {
        for (std::size_t c = 0; c < 3; ++c) bytes[24 + 4 * i + c] = ToEightBit(palette[3 * i + c]);
      }
      break;
    }
  }
  return bytes;
}

}  // namespace brixo::interop
