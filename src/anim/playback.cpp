// Playing a range of slots in the preview square.
#include "anim/playback.h"

namespace brixo {

void PlayAnimation(Editor& ed) { (void)ed; }

void AnimateCommand(Editor& ed) { (void)ed; }

}  // namespace brixo
