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
  return out;
}

}  // namespace brixo::interop
