// Single-frame files.
#pragma once

#include "state/editor.h"

namespace brixo {

void WriteFmeFile(Editor& ed);
void ReadFmeFile(Editor& ed);
void ExtractFmeCommand(Editor& ed);
void LoadFmeCommand(Editor& ed);

}  // namespace brixo
