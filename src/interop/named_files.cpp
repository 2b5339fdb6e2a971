/*
 * Reads palette files and interprets the file names that subcommands are given. ReadPaletteFile
 * does the reading and hands back its error; LoadPaletteFile wraps it and reports, and
 * StartupPalette builds on that with a fallback when the file is absent. FilledEntriesInUse finds
 * the entries a short palette would blacken, and FilledEntriesRefusal words the message from its
 * result. The name functions share PackNumber, so the checks on pack names and on bare numbers
 * agree.
 */
#include "interop/named_files.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "fileio/places.h"
#include "format/palette.h"
#include "interop/commands.h"
#include "interop/file_access.h"
#include "interop/options.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

namespace {

constexpr int kLastPackNumber = 200;

// Changes ASCII letters alone; the bytes of other UTF-8 characters pass through as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

// The number of a "N" that names a pack: 1..200 without leading zeros.
std::optional<int> PackNumber(std::string_view digits) {
  // ParseNumber accepts leading zeros, so "05" must be stopped here.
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
  // Only the start of a longer file was read, which is enough for a raw palette. For any other
  // outcome, a failed reading included, the size becomes the reason given, replacing what
  // ReadPalette may have put in *error.
  if (longer && !(reading && reading->kind == PaletteFormatTitle(PaletteFormat::kRaw))) {
    *error = "the file is larger than a palette file can be (at most " +
             std::to_string(kLargestPaletteFileBytes) + " bytes)";
    reading.reset();
  }
  return reading;
}

std::optional<PaletteReading> LoadPaletteFile(std::string_view command, const std::string& name) {
  std::string error;
  std::optional<PaletteReading> reading = ReadPaletteFile(name, &error);
  if (!reading) {
    ReportFailure(command, name, error);
    return std::nullopt;
  }
  // Filled entries are worth a note but are no failure: the reading is still returned.
  if (const std::string note = FilledNote(*reading); !note.empty()) {
    ReportNote(command, name, note);
  }
  return reading;
}

std::optional<format::Palette> StartupPalette(std::string_view command, const std::string& folder) {
  constexpr std::string_view kStartupPalette = "ridaviz.pal";
  std::string name = ResolveName(kStartupPalette);
  if (!folder.empty() && folder != ".") {
    // Matched as the editor matches it when it works in that folder.
    namespace fs = std::filesystem;
    name = fileio::TextOf(fileio::PathOf(folder) / fileio::PathOf(kStartupPalette));
    // With ec passed, a folder that cannot be opened gives an empty loop instead of an exception,
    // and name stays the path built above.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(fileio::PathOf(folder), ec)) {
      const std::string entry_name = fileio::TextOf(entry.path().filename());
      if (entry_name == kStartupPalette) break;
      if (Lower(entry_name) == kStartupPalette) name = fileio::TextOf(entry.path());
    }
  }
  // A missing file is normal and gives the default. One that exists but cannot be read gives
  // nothing, so the caller does not go on with the wrong colours.
  if (!PathExists(name)) return format::VgaDefaultPalette();
  std::optional<PaletteReading> reading = LoadPaletteFile(command, name);
  if (!reading) return std::nullopt;
  return reading->palette;
}

std::vector<int> FilledEntriesInUse(const format::Pack& pack, int colours) {
  // Marking first and listing afterwards gives each entry once, in rising order: with 16 colours
  // and cells 3, 200, 20, 20 the result is 20, 200.
  std::array<bool, kPaletteEntries> used{};
  for (const format::Frame& frame : pack.slots) {
    for (std::uint8_t cell : frame.cells) used[cell] = true;
  }
  std::vector<int> filled;
  for (int i = colours; i < kPaletteEntries; ++i) {
    if (used[static_cast<std::size_t>(i)]) filled.push_back(i);
  }
  return filled;
}

std::string FilledEntriesRefusal(const std::vector<int>& entries, std::string_view source) {
  constexpr std::size_t kNamed = 8;
  std::string list;
  for (std::size_t i = 0; i < entries.size() && i < kNamed; ++i) {
    list += (i == 0 ? "" : ", ") + std::to_string(entries[i]);
  }
  // Ten entries show as the first eight " and 2 more".
  if (entries.size() > kNamed) list += " and " + std::to_string(entries.size() - kNamed) + " more";
  return "the pack's frames use " + std::string(entries.size() == 1 ? "entry " : "entries ") +
         list + ", which " + std::string(source) +
         " does not list: they would turn black (--pad writes it all the same); nothing was "
         "written";
}

std::string ExtensionOf(std::string_view name) {
  // The folder goes first, so that the dot in "v1.2/pack" is not taken for an extension.
  const std::string base = BaseName(name);
  const auto dot = base.find_last_of('.');
  return dot == std::string::npos ? "" : Upper(std::string_view(base).substr(dot + 1));
}

bool IsPackName(std::string_view name) { return PackNumberOfName(name).has_value(); }

std::optional<int> PackNumberOfName(std::string_view name) {
  const std::string base = BaseName(name);
  if (ExtensionOf(base) != "PAC") return std::nullopt;
  // The 4 is the length of the dot and "PAC", which the test above has made sure of. "dir/12.pac"
  // gives 12; a bare ".PAC" leaves no digits and gives nothing.
  return PackNumber(std::string_view(base).substr(0, base.size() - 4));
}

std::string ResolveSourceName(std::string_view name) {
  // "05" and "201" are no pack numbers, so they are looked up as they stand.
  if (PackNumber(name)) return ResolveName(std::string(name) + ".PAC");
  return ResolveName(name);
}

}  // namespace brixo::interop
