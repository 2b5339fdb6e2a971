// Palette file formats: the editor's raw 768-byte .PAL of 6-bit levels, a
// pack's palette, JASC-PAL, GIMP .gpl and Microsoft RIFF PAL.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interop/pack_reading.h"

namespace brixo::interop {

// The formats a palette can be written in.
enum class PaletteFormat { kRaw, kJasc, kGimp, kRiff };

// An 8-bit level as the nearest 6-bit level: (v * 63 + 127) / 255.
std::uint8_t ToSixBit(std::uint8_t level);
// A 6-bit level spread over 8 bits: (v << 2) | (v >> 4). Levels above 63 are
// taken as the display takes them, by their low six bits.
std::uint8_t ToEightBit(std::uint8_t level);

// The format a --format word names, in any case: "raw" or "pal", "jasc",
// "gimp" or "gpl", or "riff".
std::optional<PaletteFormat> PaletteFormatNamed(std::string_view word);
// The format a file name's extension implies: .PAL the raw form, .gpl GIMP;
// nothing for other extensions (JASC and RIFF files also end in .pal, so they
// are chosen by name).
std::optional<PaletteFormat> PaletteFormatOfExtension(std::string_view file_name);
// A short name of the format for messages.
std::string_view PaletteFormatTitle(PaletteFormat format);

inline constexpr int kPaletteEntries = 256;

// The colours a text or chunk palette lists, made a palette: the entries it
// does not list are black (0, 0, 0).
struct ListedPalette {
  format::Palette palette{};
  int colours = 0;  // the entries the file lists, 1 to 256
};

// A palette read from a file, with the kind the content showed.
struct PaletteReading {
  format::Palette palette{};      // 6-bit levels; entries a file does not hold are 0
  std::string kind;               // "JASC-PAL", "GIMP palette", "RIFF PAL", "pack", "raw .PAL"
  int colours = kPaletteEntries;  // the entries the file holds; the rest are filled black
};

// "it lists N colours; entries N to 255 are filled with black" for a reading
// of fewer than 256 colours, else "".
std::string FilledNote(const PaletteReading& reading);

// Reads a palette, telling its format by its content: JASC-PAL, GIMP and RIFF
// by their signatures (the text formats also after a UTF-8 byte-order mark),
// a pack by its well-formed layout, else the first 768 bytes as 6-bit levels.
// Nothing (and *error set) when the content is none of these or a file holds
// no colour or more than 256.
std::optional<PaletteReading> ReadPalette(std::span<const std::uint8_t> bytes, std::string* error);

// The three text and chunk formats on their own, as ReadPalette reads them
// once the signature has chosen: the 8-bit levels made 6-bit, entries the
// file does not list 0. Lines end in LF, CR LF or CR alone. Nothing (and
// *error set) for a damaged file, no colour or more than 256 colours.
std::optional<ListedPalette> ReadJascPalette(std::span<const std::uint8_t> bytes,
                                             std::string* error);
std::optional<ListedPalette> ReadGimpPalette(std::span<const std::uint8_t> bytes,
                                             std::string* error);
std::optional<ListedPalette> ReadRiffPalette(std::span<const std::uint8_t> bytes,
                                             std::string* error);

// The bytes of a palette file in `format`; `name` is the GIMP palette's name.
std::vector<std::uint8_t> WritePalette(const format::Palette& palette, PaletteFormat format,
                                       std::string_view name);

}  // namespace brixo::interop
