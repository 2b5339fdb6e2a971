#include "interop/gif_io.h"

#include <cgif.h>

#include <cstddef>

namespace brixo::interop {

namespace {

int OnWrite(void* context, const std::uint8_t* data, const std::size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), data, data + size);
  return CGIF_OK;
}

// The byte after a run of data sub-blocks starting at `at`, or the end.
std::size_t SkipSubBlocks(const std::vector<std::uint8_t>& gif, std::size_t at) {
  while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
  return at + 1;
}

// The size of the colour table a packed field announces, in bytes.
std::size_t TableBytes(std::uint8_t packed) {
  return (packed & 0x80) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
}

// Sets the disposal method of every Graphic Control Extension to "restore to
// background", so a see-through pixel shows no leftover of the frame before.
// libcgif leaves it at "do not dispose" and has no setting for it.
void ClearAfterEachFrame(std::vector<std::uint8_t>& gif) {
  constexpr std::uint8_t kExtension = 0x21;
  constexpr std::uint8_t kImage = 0x2C;
  constexpr std::uint8_t kControl = 0xF9;
  constexpr std::uint8_t kDisposalMask = 0x1C;
  constexpr std::uint8_t kRestoreBackground = 2 << 2;
  constexpr std::size_t kHeader = 13;  // signature and logical screen descriptor
  if (gif.size() < kHeader) return;
  std::size_t at = kHeader + TableBytes(gif[10]);
  while (at < gif.size()) {
    if (gif[at] == kExtension && at + 2 < gif.size()) {
      if (gif[at + 1] == kControl && gif[at + 2] >= 1 && at + 3 < gif.size()) {
        gif[at + 3] =
            static_cast<std::uint8_t>((gif[at + 3] & ~kDisposalMask) | kRestoreBackground);
      }
      at = SkipSubBlocks(gif, at + 2);
    } else if (gif[at] == kImage && at + 10 < gif.size()) {
      at += 10 + TableBytes(gif[at + 9]);
      at = SkipSubBlocks(gif, at + 1);  // past the LZW code size
    } else {
      break;  // the trailer
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeAnimatedGif(const Animation& animation,
                                                           std::string* error) {
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 768> colours = animation.colours;
  CGIF_Config config{};
  config.pGlobalPalette = colours.data();
  config.attrFlags = CGIF_ATTR_IS_ANIMATED;
  if (animation.plays == 1) config.attrFlags |= CGIF_ATTR_NO_LOOP;
  config.numLoops =
      static_cast<std::uint16_t>(animation.plays == 0 ? CGIF_INFINITE_LOOP : animation.plays - 1);
  config.width = static_cast<std::uint16_t>(animation.width);
  config.height = static_cast<std::uint16_t>(animation.height);
  config.numGlobalPaletteEntries = 256;
  config.pWriteFn = OnWrite;
  config.pContext = &out;

  CGIF* gif = cgif_newgif(&config);
  if (gif == nullptr) {
    *error = "GIF encoding failed: libcgif could not start the file";
    return std::nullopt;
  }
  // libcgif takes mutable buffers and may hold on to a frame until the next
  // one or the close, so every copy lives until then.
  std::vector<std::vector<std::uint8_t>> images = animation.frames;
  int result = CGIF_OK;
  for (std::vector<std::uint8_t>& image : images) {
    CGIF_FrameConfig frame{};
    frame.pImageData = image.data();
    frame.delay = static_cast<std::uint16_t>(animation.delay_hundredths);
    if (animation.transparent) {
      frame.attrFlags |= CGIF_FRAME_ATTR_HAS_SET_TRANS;
      frame.transIndex = static_cast<std::uint8_t>(*animation.transparent);
    }
    result = cgif_addframe(gif, &frame);
    if (result != CGIF_OK) break;
  }
  const int closed = cgif_close(gif);
  if (result == CGIF_OK) result = closed;
  if (result != CGIF_OK) {
    *error = "GIF encoding failed: libcgif error " + std::to_string(result);
    return std::nullopt;
  }
  if (animation.transparent) ClearAfterEachFrame(out);
  return out;
}

}  // namespace brixo::interop
