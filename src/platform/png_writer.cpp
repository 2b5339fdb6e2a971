// Indexed PNG output through libpng. libpng reports errors by longjmp, so the
// function that calls it holds only trivially destructible locals.
#include "platform/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace brixo::platform {

namespace {

// Where libpng's error callback leaves its message for the caller.
struct PngErrors {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  errors->message = message != nullptr ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the image into `file`; false (message in errors) when libpng fails.
bool EncodePng(std::FILE* file, int width, int height, png_bytepp rows, const png_color* plte,
               PngErrors* errors) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, OnPngError, OnPngWarning);
  if (png == nullptr) {
    errors->message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, plte, 256);
  // Palette images compress best unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, int width, int height,
                     std::span<const std::uint8_t> indices, const PaletteArray& dac,
                     std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (width <= 0 || height <= 0) return fail("empty image");
  const std::size_t stride = static_cast<std::size_t>(width);
  if (indices.size() < stride * static_cast<std::size_t>(height)) {
    return fail("fewer pixels than the image size");
  }

  png_color plte[256];
  for (std::size_t i = 0; i < 256; ++i) {
    plte[i] = png_color{ExpandLevel(dac[3 * i]), ExpandLevel(dac[3 * i + 1]),
                        ExpandLevel(dac[3 * i + 2])};
  }
  // libpng only reads through the row pointers.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(indices.data() + y * stride);
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return fail("cannot create " + path);
  PngErrors errors;
  const bool encoded = EncodePng(file, width, height, rows.data(), plte, &errors);
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    // A partial file must not pass for a screenshot.
    std::remove(path.c_str());
    return fail(encoded ? "cannot write " + path : errors.message);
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
