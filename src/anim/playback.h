// Playing a range of slots in the preview square.
#pragma once

#include "state/editor.h"

namespace brixo {

void PlayAnimation(Editor& ed);
void AnimateCommand(Editor& ed);

}  // namespace brixo
