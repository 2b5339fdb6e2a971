// Sending the changed parts of the window view to an X11 window in as few
// bytes as their colours allow.
#pragma once

#include "platform/sdl_library.h"
#include "platform/window_view.h"

namespace brixo::platform {

// Sends every band of the view's last plan to the canvas's window without
// flushing: a band of one colour as a fill, one of two colours as a bitmap
// (one bit a pixel), any other as pixels, a strip at a time. The window then
// shows what Draw would have written. The user interface's changes (text on
// a field, a filled box, painted cells) are mostly of the first two kinds.
void SendPlannedBands(const WindowView& view, X11Canvas& canvas);

}  // namespace brixo::platform
