// libpng reports its errors by a long jump back to the setjmp of the function
// that started the work; those functions keep every object with a destructor
// in their callers, so the jump passes over nothing that needs cleaning up.
#include "png/indexed_png.h"

#include <png.h>

#include "png/png_errors.h"

namespace brixo::png {

namespace {

// libpng hands over the encoded stream in pieces; the io pointer is the vector RunWrite
// registered, and appending in call order builds the file.
void OnWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The bytes are already in memory, but a function must still be given: with a null one libpng uses
// its default flush, which takes the io pointer for a FILE.
void OnFlush(png_structp) {}

// Everything the writer needs, prepared before libpng starts.
struct WriteJob {
  const IndexedImage* image = nullptr;
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;  // tRNS entries, empty for none
  // Pointers into the image's pixels, not copies, so the image must outlive the write.
  std::vector<png_bytep> rows;
  std::string title;  // as written: Latin-1 for tEXt, else UTF-8 for iTXt
  bool title_is_latin1 = true;
  std::vector<std::uint8_t> out;
  PngFailure failure;
};

bool RunWrite(WriteJob& job) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.failure, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Gives 0 at first and non-zero after OnError's jump. png and info are set before it and left
  // alone by the writing calls, so the cleanup can still use them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &job.out, OnWrite, OnFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.image->width),
               static_cast<png_uint_32>(job.image->height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, job.palette.data(), static_cast<int>(job.palette.size()));
  if (!job.alpha.empty()) {
    png_set_tRNS(png, info, job.alpha.data(), static_cast<int>(job.alpha.size()), nullptr);
  }
  if (job.image->offset) {
    png_set_oFFs(png, info, (*job.image->offset)[0], (*job.image->offset)[1], PNG_OFFSET_PIXEL);
  }
  png_text title{};
  if (!job.title.empty()) {
    title.compression = job.title_is_latin1 ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
    title.key = const_cast<png_charp>("Title");
    title.text = const_cast<png_charp>(job.title.c_str());
    if (job.title_is_latin1) {
      title.text_length = job.title.size();
    } else {
      title.itxt_length = job.title.size();
      title.lang = const_cast<png_charp>("");
      title.lang_key = const_cast<png_charp>("");
    }
    png_set_text(png, info, &title, 1);
  }
  // The chunks go out ahead of the pixels, so palette, offset and title must all be set by now.
  png_write_info(png, info);
  png_write_image(png, job.rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeIndexedPng(const IndexedImage& image,
                                                          std::optional<int> transparent,
                                                          std::string* error) {
  WriteJob job;
  job.image = &image;
  // A Latin-1 form wins whenever it is set; if it is empty, no title is written, whatever the
  // UTF-8 one holds.
  if (image.title_latin1) {
    job.title = *image.title_latin1;
  } else {
    job.title = image.title;
    job.title_is_latin1 = false;
  }
  for (const auto& entry : image.palette) job.palette.push_back({entry[0], entry[1], entry[2]});
  if (transparent) {
    // Entries past the end of tRNS count as opaque, so the list stops at the see-through index: 3
    // gives 255, 255, 255, 0. The index must not be negative.
    job.alpha.assign(static_cast<std::size_t>(*transparent) + 1, 255);
    job.alpha.back() = 0;
  }
  // Rows are packed without padding: at width 5, row 2 starts at byte 10.
  for (int y = 0; y < image.height; ++y) {
    job.rows.push_back(const_cast<png_bytep>(image.pixels.data()) +
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
  }
  if (!RunWrite(job)) {
    *error = "PNG encoding failed: " +
             (job.failure.message.empty() ? std::string("out of memory") : job.failure.message);
    return std::nullopt;
  }
  // A member is not moved implicitly on return; without the move the bytes would be copied.
  return std::move(job.out);
}

}  // namespace brixo::png
