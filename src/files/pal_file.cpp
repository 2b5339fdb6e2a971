#include "files/pal_file.h"

namespace brixo {

void ReadPalFile(Editor&) {}
void LoadStartupPalette(Editor&) {}
void PalCommand(Editor&) {}

}  // namespace brixo
