#include "interop/gif_io.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace brixo::interop {

namespace {

// The global table's size, and the NETSCAPE2.0 extension that carries the
// loop count.
constexpr int kColours = 256;
constexpr int kColourResolution = 1;  // the field as earlier files carried it: 0
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr int kLoopApplicationBytes = 11;
constexpr GifByteType kLoopSubBlockId = 1;

// Appends what giflib writes to the vector the file was opened with.
int OnWrite(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// Closes an encoder that a failure left open.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};
using GifWriter = std::unique_ptr<GifFileType, GifCloser>;

struct MapFreer {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string Failed(const char* what, int code) {
  const char* reason = GifErrorString(code);
  return std::string("GIF encoding failed: ") + what + " (" +
         (reason != nullptr ? reason : "giflib error " + std::to_string(code)) + ")";
}

// The loop extension: the animation shown `repeats` times more (0 = forever).
bool PutLoop(GifFileType* gif, int repeats) {
  const GifByteType count[] = {kLoopSubBlockId, static_cast<GifByteType>(repeats & 0xFF),
                               static_cast<GifByteType>((repeats >> 8) & 0xFF)};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, kLoopApplicationBytes, kLoopApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof count, count) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

// One frame: its control extension (delay; with a see-through index, that
// index and "restore to background" so no leftover of the frame before
// shows through it; otherwise "do not dispose"), then the whole image.
bool PutFrame(GifFileType* gif, const Animation& animation,
              const std::vector<std::uint8_t>& image) {
  GraphicsControlBlock control{};
  control.DelayTime = animation.delay_hundredths;
  control.DisposalMode = animation.transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  control.TransparentColor = animation.transparent ? *animation.transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
  // No see-through index: its byte is unused, and written as 0 as before.
  constexpr std::size_t kIndexByte = 3;
  if (!animation.transparent) extension[kIndexByte] = 0;
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK) return false;
  if (EGifPutImageDesc(gif, 0, 0, animation.width, animation.height, false, nullptr) != GIF_OK) {
    return false;
  }
  // giflib takes a mutable row and leaves it as it was.
  std::vector<GifPixelType> row(static_cast<std::size_t>(animation.width));
  for (int y = 0; y < animation.height; ++y) {
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(y) * animation.width;
    std::copy(from, from + animation.width, row.begin());
    if (EGifPutLine(gif, row.data(), animation.width) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeAnimatedGif(const Animation& animation,
                                                           std::string* error) {
  std::vector<std::uint8_t> out;
  int code = 0;
  GifWriter gif(EGifOpen(&out, OnWrite, &code));
  if (gif == nullptr) {
    *error = Failed("giflib could not start the file", code);
    return std::nullopt;
  }
  EGifSetGifVersion(gif.get(), true);
  GifColorType table[kColours];
  for (int i = 0; i < kColours; ++i) {
    table[i] = GifColorType{animation.colours[3 * i], animation.colours[3 * i + 1],
                            animation.colours[3 * i + 2]};
  }
  const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(kColours, table));
  bool ok = map != nullptr && EGifPutScreenDesc(gif.get(), animation.width, animation.height,
                                                kColourResolution, 0, map.get()) == GIF_OK;
  if (ok && animation.plays != 1)
    ok = PutLoop(gif.get(), animation.plays == 0 ? 0 : animation.plays - 1);
  for (std::size_t i = 0; ok && i < animation.frames.size(); ++i) {
    ok = PutFrame(gif.get(), animation, animation.frames[i]);
  }
  if (!ok) {
    *error = Failed("giflib could not write the file", gif->Error);
    return std::nullopt;
  }
  const int closed = EGifCloseFile(gif.release(), &code);
  if (closed != GIF_OK) {
    *error = Failed("giflib could not finish the file", code);
    return std::nullopt;
  }
  return out;
}

}  // namespace brixo::interop
