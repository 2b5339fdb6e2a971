/*
 * Decodes a palette PNG through libpng into a flat pixel buffer and a colour table that tests can
 * look up. The header fields are copied first because width and height size the buffer, and the
 * rows are then decoded straight into the caller's image.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>

namespace brixo::test {

bool ReadIndexedPng(const std::string& path, IndexedImage* image) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  image->colour_type = png_get_color_type(png, info);
  image->bit_depth = png_get_bit_depth(png, info);
  image->interlace = png_get_interlace_type(png, info);
  png_colorp plte = nullptr;
  int entries = 0;
  image->palette.clear();
  if (png_get_PLTE(png, info, &plte, &entries)) {
    for (int i = 0; i < entries; ++i)
      image->palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
  }
  image->pixels.assign(static_cast<std::size_t>(image->width * image->height), 0);
  std::vector<png_bytep> rows(static_cast<std::size_t>(image->height));
  // Each row pointer aims into the one pixel buffer, so with a width of 640 row 2 starts at byte
  // 1280.
  for (int y = 0; y < image->height; ++y)
    rows[static_cast<std::size_t>(y)] =
        image->pixels.data() + static_cast<std::size_t>(y * image->width);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace brixo::test
