#include "interop/named_files.h"

#include <algorithm>

#include "format/palette.h"
#include "interop/commands.h"
#include "interop/file_access.h"
#include "interop/options.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr int kLastPackNumber = 200;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

// The number of a "N" that names a pack: 1..200 without leading zeros.
std::optional<int> PackNumber(std::string_view digits) {
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  return ParseNumber(digits, 1, kLastPackNumber);
}

}  // namespace

std::optional<PaletteReading> ReadPaletteFile(const std::string& name, std::string* error) {
  bool longer = false;
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileStart(name, kLargestPaletteFileBytes, &longer, error);
  if (!bytes) return std::nullopt;
  // A raw .PAL is its first 768 bytes, whatever follows; the other formats
  // are read whole, and none of them is this long.
  std::optional<PaletteReading> reading = ReadPalette(*bytes, error);
  if (longer && !(reading && reading->kind == PaletteFormatTitle(PaletteFormat::kRaw))) {
    *error = "the file is larger than a palette file can be (at most " +
             std::to_string(kLargestPaletteFileBytes) + " bytes)";
    reading.reset();
  }
  return reading;
}

std::optional<Palette> LoadPaletteFile(std::string_view command, const std::string& name) {
  std::string error;
  const std::optional<PaletteReading> reading = ReadPaletteFile(name, &error);
  if (!reading) {
    ReportFailure(command, name, error);
    return std::nullopt;
  }
  return reading->palette;
}

std::optional<Palette> StartupPalette(std::string_view command) {
  const std::string name = ResolveName("ridaviz.pal");
  if (PathExists(name)) return LoadPaletteFile(command, name);
  return format::VgaDefaultPalette();
}

std::string ExtensionOf(std::string_view name) {
  const std::string base = BaseName(name);
  const auto dot = base.find_last_of('.');
  return dot == std::string::npos ? "" : Upper(std::string_view(base).substr(dot + 1));
}

bool IsPackName(std::string_view name) { return PackNumberOfName(name).has_value(); }

std::optional<int> PackNumberOfName(std::string_view name) {
  const std::string base = BaseName(name);
  if (ExtensionOf(base) != "PAC") return std::nullopt;
  return PackNumber(std::string_view(base).substr(0, base.size() - 4));
}

std::string ResolveSourceName(std::string_view name) {
  if (PackNumber(name)) return ResolveName(std::string(name) + ".PAC");
  return ResolveName(name);
}

}  // namespace brixo::interop
