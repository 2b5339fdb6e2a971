/*
 * Decodes a frame file through the format layer and lays the result over an empty frame. Raw files
 * are checked further, for size and completeness, and refused with a sentence in *error; coded
 * files skip those checks.
 */
#include "interop/fme_model.h"

namespace brixo::interop {

std::optional<format::Frame> DecodeFme(std::span<const std::uint8_t> bytes, std::string* error) {
  const std::optional<format::FmeDecoding> decoding = format::DecodeFme(bytes);
  if (!decoding) {
    *error = "too short for a frame file (" + std::to_string(bytes.size()) +
             " bytes; the header alone has 56)";
    return std::nullopt;
  }
  const format::FmeHeader& header = decoding->header;
  if (header.compression == 0) {
    // The editor draws what it can of a raw file; a converter refuses it.
    const int w = header.columns;
    const int h = header.column_height;
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    // Negative sides must be refused before the cast to std::size_t below, which would turn them
    // into huge counts. A side of 0 passes.
    if (w < 0 || h < 0 || w > format::kRawSideLimit || h > format::kRawSideLimit) {
      *error = "its header gives a frame of " + size + "; a frame is at most 99 x 99";
      return std::nullopt;
    }
    if (!decoding->complete) {
      // A 10 x 20 frame needs 200 pixel bytes, so a file of 156 bytes, 56 of them header, is
      // refused as holding 100.
      const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      *error = "it holds " + std::to_string(bytes.size() - format::kFmeHeaderBytes) +
               " pixel bytes, fewer than the " + std::to_string(pixels) + " of its " + size +
               " frame";
      return std::nullopt;
    }
  }
  format::Frame frame;
  decoding->layer.LayOver(frame);
  return frame;
}

}  // namespace brixo::interop
