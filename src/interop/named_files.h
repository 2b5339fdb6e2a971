// Files the subcommands name: palettes of any format and the editor's
// start-up palette, pack names the editor can open, and file extensions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interop/pack_reading.h"
#include "interop/palette_formats.h"

namespace brixo::interop {

// Reads a palette file of any format 'brixo palette' reads (ReadPalette),
// taking at most kLargestPaletteFileBytes of it. Nothing, with *error set,
// when it cannot be read, is no palette, or is a text or RIFF palette longer
// than that.
std::optional<PaletteReading> ReadPaletteFile(const std::string& name, std::string* error);

// Reads a palette file of any format 'brixo palette' reads; on failure
// reports it as "brixo COMMAND: NAME: REASON" and gives nothing. A file of
// fewer than 256 colours is noted on stderr with what fills the rest.
std::optional<PaletteReading> LoadPaletteFile(std::string_view command, const std::string& name);

// The palette the editor starts with when it finds no pack in `folder` ("" or
// "." for the current directory): ridaviz.pal there, its name matched in any
// case, else the display's start-up palette. Reports a failure to read
// ridaviz.pal.
std::optional<format::Palette> StartupPalette(std::string_view command,
                                              const std::string& folder = "");

// The entries from `colours` on (those a palette of that many colours fills
// black) that a frame of the pack uses, in order.
std::vector<int> FilledEntriesInUse(const format::Pack& pack, int colours);
// The refusal that names the first of those entries and the palette `source`.
std::string FilledEntriesRefusal(const std::vector<int>& entries, std::string_view source);

// Whether `name` (its directory part aside) is a pack name the editor can
// open: N.PAC with N from 1 to 200 in decimal without leading zeros, the
// extension in any case.
bool IsPackName(std::string_view name);
// The N of such a name, or nothing.
std::optional<int> PackNumberOfName(std::string_view name);

// The rule IsPackName checks, for messages.
inline constexpr std::string_view kPackNameRule =
    "the editor opens packs named N.PAC with N from 1 to 200";

// The last extension of a name in capitals, without the dot ("3.pac" gives
// "PAC"); "" for none.
std::string ExtensionOf(std::string_view name);

// The pack file a bare number names ("5" gives 5.PAC, found as the editor
// finds it); any other name as ResolveName gives it.
std::string ResolveSourceName(std::string_view name);

}  // namespace brixo::interop
