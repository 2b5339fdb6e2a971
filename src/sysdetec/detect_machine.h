// The machine check that runs before anything else.
#pragma once

#include "state/editor.h"

namespace brixo {

// Checks card, processor, video memory, XMS and mouse with one console line
// per passed check; ends the program at the first failure. Sets
// VideoMemoryKB and VideoMemoryClass.
void DetectMachine(Editor& ed);

}  // namespace brixo
