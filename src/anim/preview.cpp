// The 320 x 200 preview screens.
#include "anim/preview.h"

namespace brixo {

void PreviewFrame(Editor& ed) { (void)ed; }

void PreviewAnimation(Editor& ed) { (void)ed; }

void ReturnToEditor(Editor& ed) { (void)ed; }

}  // namespace brixo
