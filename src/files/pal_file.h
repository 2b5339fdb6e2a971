// Palette files and the start-up palette.
#pragma once

#include <string_view>

#include "state/editor.h"

namespace brixo {

// The palette file read at start-up when no pack file is found.
inline constexpr std::string_view kStartupPaletteName = "ridaviz.pal";

// Reads the first 768 bytes of PalName.PAL into the palette (the palette
// rule for entries 254 and 255 applied); the current levels are kept. A file
// that cannot be read, or is shorter than a palette, changes nothing and the
// message box says so.
void ReadPalFile(Editor& ed);
// The start-up palette branch of the pack reader: "ridaviz.pal" when it
// exists, else the palette in PaletteBytes, through the palette rule.
void LoadStartupPalette(Editor& ed);
// The PAL command: name entry, question, ReadPalFile. The main loop draws
// the command's highlighted label around it.
void PalCommand(Editor& ed);

}  // namespace brixo
