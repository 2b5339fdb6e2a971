// Drawing straight into an X11 window through the X library that SDL itself
// talks to the server with. SDL's window surface is a second picture of the
// whole window in this process (4.7 MiB at 1280 x 960, and SDL waits for the
// server after each update); here the window's pixels exist only on the
// server. A changed band of one colour goes as a fill, one of two colours as
// a bitmap (one bit a pixel), any other as pixels converted into a small
// strip and sent with XPutImage, a strip at a time. A strip goes out as the
// request's own data, so it can be reused at once, and no round trip to the
// server waits for it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/window_view.h"
#include "platform/x11_library.h"
#include "platform/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

namespace brixo::platform {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Bytes of the strip; a band taller than this holds is sent in parts.
constexpr std::size_t kStripBytes = 64 * 1024;
// Bits to which each bitmap row is padded.
constexpr int kBitmapPad = 32;

// The X library functions the canvas calls.
struct XFunctions {
  decltype(&XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&XCreateGC) CreateGC = nullptr;
  decltype(&XFreeGC) FreeGC = nullptr;
  decltype(&XCreateImage) CreateImage = nullptr;
  decltype(&XPutImage) PutImage = nullptr;
  decltype(&XFlush) Flush = nullptr;
  decltype(&XSetForeground) SetForeground = nullptr;
  decltype(&XSetBackground) SetBackground = nullptr;
  decltype(&XFillRectangle) FillRectangle = nullptr;
};

// Looks the functions up in the X library that SDL's X11 driver has loaded.
bool LoadXFunctions(XFunctions* x) {
  LoadedLibrary xlib("libX11.so.6");
  xlib.LookUp(x->GetWindowAttributes, "XGetWindowAttributes");
  xlib.LookUp(x->CreateGC, "XCreateGC");
  xlib.LookUp(x->FreeGC, "XFreeGC");
  xlib.LookUp(x->CreateImage, "XCreateImage");
  xlib.LookUp(x->PutImage, "XPutImage");
  xlib.LookUp(x->Flush, "XFlush");
  xlib.LookUp(x->SetForeground, "XSetForeground");
  xlib.LookUp(x->SetBackground, "XSetBackground");
  xlib.LookUp(x->FillRectangle, "XFillRectangle");
  return xlib.complete();
}

// Where a colour channel lies in a pixel value, from the visual's mask.
struct Channel {
  int shift = 0;
  int bits = 0;
};

Channel ChannelOf(unsigned long mask) {
  return Channel{std::countr_zero(mask), std::popcount(mask)};
}

// An 8-bit level in a channel: the top bits for a narrower channel (as
// SDL_MapRGB does), the level repeated down for a wider one.
std::uint32_t Level(std::uint8_t level, const Channel& channel) {
  std::uint32_t v = level;
  if (channel.bits <= 8) {
    v >>= 8 - channel.bits;
  } else {
    v = (v << (channel.bits - 8)) | (v >> std::max(0, 16 - channel.bits));
  }
  return v << channel.shift;
}

// Bytes of a bitmap row `width` pixels wide.
int BitmapPitch(int width) {
  return (std::max(1, width) + kBitmapPad - 1) / kBitmapPad * (kBitmapPad / 8);
}

void FreeImage(XImage*& described) {
  if (described == nullptr) return;
  described->data = nullptr;  // the strip is not the X library's to free
  XDestroyImage(described);
  described = nullptr;
}

class X11Canvas : public WindowPresenter {
 public:
  X11Canvas() = default;
  ~X11Canvas() override {
    FreeImage(image_);
    FreeImage(bitmap_);
    if (gc_ != nullptr) x_.FreeGC(display_, gc_);
    if (fill_gc_ != nullptr) x_.FreeGC(display_, fill_gc_);
  }
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  // Sets the canvas up for the window; false when it cannot draw on it.
  bool Open(const SdlLibrary& sdl, SDL_Window* window);

  bool Present(const Display& display, int width, int height) override;
  void Invalidate() override { view_.Invalidate(); }
  bool ServerSize(int* width, int* height) override;

 private:
  std::uint32_t Map(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    return Level(r, red_) | Level(g, green_) | Level(b, blue_);
  }
  // How many rows of `row` bytes the strip holds, at least one; allocated
  // when first drawn into, and only ever as large as the widest row needs
  // when one row does not fit kStripBytes.
  int RowsOf(std::size_t row) {
    const std::size_t need = std::max(row, kStripBytes);
    if (strip_.size() < need) strip_.resize(need);
    return static_cast<int>(std::max<std::size_t>(1, kStripBytes / row));
  }
  // Sends w x h pixels of rows `bytes_per_line` apart from the strip, as
  // `described` lays them out, to window position (left, top).
  void PutStrip(XImage* described, GC context, int bytes_per_line, int left, int top, int w,
                int h) const {
    if (w <= 0 || h <= 0) return;
    described->width = w;
    described->height = h;
    described->bytes_per_line = bytes_per_line;
    described->data = reinterpret_cast<char*>(const_cast<std::uint8_t*>(strip_.data()));
    x_.PutImage(display_, window_, context, described, 0, 0, left, top, static_cast<unsigned>(w),
                static_cast<unsigned>(h));
  }
  void SendBand(const ViewRect& band);

  XFunctions x_;
  ::Display* display_ = nullptr;
  ::Window window_ = 0;
  GC gc_ = nullptr;
  // The strip's description for XPutImage; its size and data are set before
  // each put.
  XImage* image_ = nullptr;
  // The same for bitmaps, or null when the server's bitmap layout is one
  // the strip is not written in.
  XImage* bitmap_ = nullptr;
  // Fills and bitmaps take their colours from this one, so that the
  // image's context never changes.
  GC fill_gc_ = nullptr;
  Channel red_, green_, blue_;
  int bytes_per_pixel_ = 4;
  std::vector<std::uint8_t> strip_;
  WindowView view_;
};

bool X11Canvas::Open(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info) || !LoadXFunctions(&x_)) return false;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  XWindowAttributes attributes{};
  if (x_.GetWindowAttributes(display_, window_, &attributes) == 0) return false;
  // SDL prefers a DirectColor visual where there is one and fills its
  // colormap with straight ramps, so that pixel values follow the masks as
  // on a TrueColor visual.
  const Visual* visual = attributes.visual;
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      visual->red_mask == 0 || visual->green_mask == 0 || visual->blue_mask == 0) {
    return false;
  }
  image_ = x_.CreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                          ZPixmap, 0, nullptr, 1, 1, 32, 0);
  if (image_ == nullptr) return false;
  const int bits = image_->bits_per_pixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  bytes_per_pixel_ = bits / 8;
  // The strip holds values in this machine's byte order; the X library
  // swaps them on the way if the server wants the other one.
  image_->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  gc_ = x_.CreateGC(display_, window_, 0, nullptr);
  fill_gc_ = x_.CreateGC(display_, window_, 0, nullptr);
  if (gc_ == nullptr || fill_gc_ == nullptr) return false;
  // A bitmap's rows are written a byte at a time, which is the server's
  // layout when its bytes and its bits run the same way.
  bitmap_ =
      x_.CreateImage(display_, attributes.visual, 1, XYBitmap, 0, nullptr, 1, 1, kBitmapPad, 0);
  if (bitmap_ != nullptr && bitmap_->byte_order != bitmap_->bitmap_bit_order) FreeImage(bitmap_);
  red_ = ChannelOf(visual->red_mask);
  green_ = ChannelOf(visual->green_mask);
  blue_ = ChannelOf(visual->blue_mask);
  return true;
}

bool X11Canvas::Present(const Display& display, int width, int height) {
  const ViewRect changed =
      view_.Plan(display, width, height, bytes_per_pixel_,
                 [this](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Map(r, g, b); });
  if (changed.w <= 0 || changed.h <= 0) return true;
  for (const ViewRect& band : view_.changed_rects()) SendBand(band);
  x_.Flush(display_);
  return true;
}

bool X11Canvas::ServerSize(int* width, int* height) {
  XWindowAttributes attributes{};
  if (x_.GetWindowAttributes(display_, window_, &attributes) == 0) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

void X11Canvas::SendBand(const ViewRect& band) {
  std::array<std::uint32_t, 2> colours{};
  const int count = view_.PartColours(band, &colours);
  if (count == 1) {
    x_.SetForeground(display_, fill_gc_, colours[0]);
    x_.FillRectangle(display_, window_, fill_gc_, band.x, band.y, static_cast<unsigned>(band.w),
                     static_cast<unsigned>(band.h));
    return;
  }
  const bool bits = count == 2 && bitmap_ != nullptr;
  const bool lsb_first = bits && bitmap_->bitmap_bit_order == LSBFirst;
  const int pitch = bits ? BitmapPitch(band.w) : band.w * bytes_per_pixel_;
  const int rows = RowsOf(static_cast<std::size_t>(std::max(1, pitch)));
  if (bits) {
    x_.SetForeground(display_, fill_gc_, colours[1]);
    x_.SetBackground(display_, fill_gc_, colours[0]);
  }
  // The strip is all the memory the converted pixels ever take here.
  for (int y = band.y; y < band.y + band.h; y += rows) {
    const ViewRect part{band.x, y, band.w, std::min(rows, band.y + band.h - y)};
    if (bits) {
      view_.DrawBits(part, colours[1], lsb_first, strip_.data(), pitch);
      PutStrip(bitmap_, fill_gc_, pitch, part.x, part.y, part.w, part.h);
    } else {
      view_.Draw(part, strip_.data(), pitch);
      PutStrip(image_, gc_, pitch, part.x, part.y, part.w, part.h);
    }
  }
}

}  // namespace

std::unique_ptr<WindowPresenter> OpenX11Canvas(const SdlLibrary& sdl, SDL_Window* window) {
  auto canvas = std::make_unique<X11Canvas>();
  if (!canvas->Open(sdl, window)) return nullptr;
  return canvas;
}

#else  // no X11 in this SDL

std::unique_ptr<WindowPresenter> OpenX11Canvas(const SdlLibrary&, SDL_Window*) { return nullptr; }

#endif

}  // namespace brixo::platform
