// Screenshots as indexed PNG files, encoded by the one indexed-PNG writer.
#include "platform/png_writer.h"

#include <cstdio>
#include <utility>

#include "png/indexed_png.h"

namespace brixo::platform {

// Checks the size, builds the image and encodes it wholly in memory before the file is opened, so
// bad input or a failed encode leaves an existing file untouched. WriteScreenshot sends the
// display's pixels and DAC down the same path. Failures return false, with a message when error is
// not null.
bool WriteIndexedPng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> indices, const PaletteArray& dac,
                     std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (width <= 0 || height <= 0) return fail("empty image");
  // Both sides are positive by now, so the casts cannot wrap.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (indices.size() < count) return fail("fewer pixels than the image size");

  png::IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(count));
  image.palette.resize(256);
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    // Entry i starts at byte 3 * i, so entry 255 reads bytes 765 to 767; level 63 becomes 252 | 3
    // = 255.
    image.palette[i] = {ExpandLevel(dac[3 * i]), ExpandLevel(dac[3 * i + 1]),
                        ExpandLevel(dac[3 * i + 2])};
  }
  std::string why;
  const auto bytes = png::EncodeIndexedPng(image, std::nullopt, &why);
  if (!bytes) return fail(why);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return fail("cannot create " + path);
  const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
  // Closing flushes buffered bytes, so a full disk may show only here; it runs even after a short
  // write.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    // A partial file must not pass for a screenshot.
    std::remove(path.c_str());
    return fail("cannot write " + path);
  }
  return true;
}

bool WriteScreenshot(const std::string& path, const Display& display, std::string* error) {
  if (display.mode() == VideoMode::Text) {
    if (error) *error = "the display is in text mode";
    return false;
  }
  return WriteIndexedPng(path, display.width(), display.height(), display.pixels(), display.dac(),
                         error);
}

}  // namespace brixo::platform
