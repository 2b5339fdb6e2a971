// Palette files and the start-up palette.
#pragma once

#include "state/editor.h"

namespace brixo {

void ReadPalFile(Editor& ed);
// The start-up palette branch of the pack reader ("ridaviz.pal").
void LoadStartupPalette(Editor& ed);
void PalCommand(Editor& ed);

}  // namespace brixo
