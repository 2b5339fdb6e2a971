// The 320 x 200 preview screens.
#pragma once

#include "state/editor.h"

namespace brixo {

void PreviewFrame(Editor& ed);
void PreviewAnimation(Editor& ed);
void ReturnToEditor(Editor& ed);

}  // namespace brixo
