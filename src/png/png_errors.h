// libpng reports an error through a callback that must not return: these
// leave the message where the function that started the work reads it after
// libpng's long jump back to that function's setjmp.
#pragma once

#include <png.h>

#include <string>

namespace brixo::png {

// Given to libpng as its error pointer.
struct PngFailure {
  std::string message;
};

// The error callback: the message into the PngFailure, then the long jump.
[[noreturn]] void OnError(png_structp png, png_const_charp message);
// The warning callback: warnings are not reported.
void OnWarning(png_structp png, png_const_charp message);

}  // namespace brixo::png
