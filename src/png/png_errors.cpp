/*
 * Gives libpng callbacks that copy an error's text before jumping back and discard any warning.
 */
#include "png/png_errors.h"

namespace brixo::png {

void OnError(png_structp png, png_const_charp message) {
  static_cast<PngFailure*>(png_get_error_ptr(png))->message =
      message != nullptr ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace brixo::png
