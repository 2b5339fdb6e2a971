// Fuzz target of the format layer's frame file decoder: the input is a whole
// .FME file, raw or run-length coded by its compression word. The header
// fields must be the file's, the pixels drawn only where the layout puts
// them (raw data in its W x H corner, exactly one cell per byte held; coded
// data in its centred columns, never below the picture); and the frame
// drawn must encode to a raw file that decodes to the same frame at the top
// left corner and encodes to the same bytes again.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/fme.h"
#include "require.h"

namespace brixo::fuzz {
namespace {

using namespace format;

// The frame moved so that its used extent starts at the top left corner.
Frame AtCorner(const Frame& frame, const Extent& extent) {
  Frame moved;
  for (int y = extent.top; y <= extent.bottom; ++y) {
    for (int x = extent.left; x <= extent.right; ++x) {
      moved.set(x - extent.left, y - extent.top, frame.at(x, y));
    }
  }
  return moved;
}

void CheckDrawn(std::span<const std::uint8_t> bytes, const FmeDecoding& decoded) {
  const FmeHeader& header = decoded.header;
  Require(header.columns == GetInt16(bytes, 32) && header.column_height == GetInt16(bytes, 36) &&
              header.compression == GetInt16(bytes, 40) && header.coded_size == GetInt16(bytes, 44),
          "the header fields are the low halves of the words at 32, 36, 40 and 44");
  const bool raw = header.compression == 0;
  const int limit = raw ? kRawSideLimit : kCodedSideLimit;
  const int w = std::clamp<int>(header.columns, 0, limit);
  const int h = std::clamp<int>(header.column_height, 0, limit);
  const int off_x = raw ? 0 : RoundHalfEven(kFrameSide - w, 2) + 1;
  const int bottom = raw ? h - 1 : RoundHalfEven(kFrameSide - h, 2) + h;
  std::bitset<kFrameCells> seen;
  for (const FrameLayer::Pixel& p : decoded.layer.pixels) {
    Require(p.x >= off_x && p.x < off_x + w && p.y <= bottom,
            "pixels are drawn only in the picture's columns, none below it");
    const auto k = static_cast<std::size_t>(p.y * kFrameSide + p.x);
    Require(!seen[k], "no cell is drawn twice");
    seen[k] = true;
  }
  const std::size_t drawn = decoded.layer.pixels.size();
  if (raw) {
    const std::size_t wanted = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const std::size_t held = bytes.size() - kFmeHeaderBytes;
    Require(drawn == std::min(wanted, held), "raw data draws one cell for each byte it holds");
    Require(decoded.complete == (held >= wanted), "raw data is complete when it holds W x H bytes");
  }
}

}  // namespace
}  // namespace brixo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brixo::format;
  using brixo::fuzz::Require;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<FmeDecoding> decoded = DecodeFme(bytes);
  if (!decoded) {
    Require(size < kFmeHeaderBytes, "a file with a whole header decodes");
    return 0;
  }
  brixo::fuzz::CheckDrawn(bytes, *decoded);

  Frame frame;
  decoded->layer.LayOver(frame);
  const std::optional<Extent> extent = UsedExtent(frame);
  if (!extent) return 0;  // an empty frame is not written
  const std::vector<std::uint8_t> encoded = EncodeFme(frame);
  const std::optional<FmeDecoding> again = DecodeFme(encoded);
  Require(again && again->complete && again->header.compression == 0 &&
              again->header.columns == extent->width() &&
              again->header.column_height == extent->height(),
          "a drawn frame encodes to a complete raw file of its extent");
  Frame back;
  again->layer.LayOver(back);
  Require(back == brixo::fuzz::AtCorner(frame, *extent),
          "decode, encode and decode give the frame at the top left corner");
  Require(EncodeFme(back) == encoded, "encoding the frame again gives the same bytes");
  return 0;
}
