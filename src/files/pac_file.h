// Pack files: title, frame records holding block images, and the palette.
#pragma once

#include <cstdint>
#include <span>

#include "state/editor.h"

namespace brixo {

// (w + 1) * (h + 1) / 2 + 3, a half rounded to the even neighbour.
std::int32_t BlockLastWordFor(int w, int h);

// The palette rule for every palette read from a file: 768 bytes into
// PaletteBytes, entries 254/255 to SavedUiEntries, UiColourBytes over them,
// all 256 DAC entries set.
void ApplyFilePalette(Editor& ed, std::span<const std::uint8_t, 768> bytes);

void MeasureFrameExtent(Editor& ed);
// Writes the pack to the file of FileNumber; true on success (on failure the
// message box has said why).
bool WritePacFile(Editor& ed);
void ReadPacFile(Editor& ed);

}  // namespace brixo
