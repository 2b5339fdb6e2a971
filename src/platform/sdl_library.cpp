#include "platform/sdl_library.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <bit>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#if __has_include(<X11/extensions/XInput2.h>)
#include <X11/extensions/XInput2.h>
#define BRIXO_HAVE_XINPUT2 1
#endif
#endif

namespace brixo::platform {

namespace {

// SDL 2's shared library under its run-time name, then the development link.
constexpr const char* kLibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

#if defined(SDL_VIDEO_DRIVER_X11)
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
#endif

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

}  // namespace

struct X11Canvas::Impl {
#if defined(SDL_VIDEO_DRIVER_X11)
  XFunctions x;
  ::Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  // The strip's description for XPutImage; its size and data are set before
  // each put.
  XImage* image = nullptr;
  // The same for bitmaps, or null when the server's bitmap layout is one
  // the strip is not written in.
  XImage* bitmap = nullptr;
  // Fills and bitmaps take their colours from this one, so that the
  // image's context never changes.
  GC fill_gc = nullptr;

  // Sends w x h pixels of rows `bytes_per_line` apart from `data`, as
  // `described` lays them out, to window position (left, top).
  void PutStrip(XImage* described, GC context, std::uint8_t* data, int bytes_per_line, int left,
                int top, int w, int h) const {
    if (w <= 0 || h <= 0) return;
    described->width = w;
    described->height = h;
    described->bytes_per_line = bytes_per_line;
    described->data = reinterpret_cast<char*>(data);
    x.PutImage(display, window, context, described, 0, 0, left, top, static_cast<unsigned>(w),
               static_cast<unsigned>(h));
  }

  ~Impl() {
    for (XImage* described : {image, bitmap}) {
      if (described == nullptr) continue;
      described->data = nullptr;  // the strip is not the X library's to free
      XDestroyImage(described);
    }
    if (gc != nullptr) x.FreeGC(display, gc);
    if (fill_gc != nullptr) x.FreeGC(display, fill_gc);
  }
#endif
  Channel red, green, blue;
};

LoadedLibrary::LoadedLibrary(const char* file)
    : handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)), complete_(handle_ != nullptr) {}

void* LoadedLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

bool LoadSdlLibrary(SdlLibrary* sdl, std::string* error) {
  void* handle = nullptr;
  std::string why;
  for (const char* name : kLibraryNames) {
    // Never closed: the X client libraries that SDL loads register exit
    // handlers, which must find their code still mapped at exit.
    handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    if (const char* message = ::dlerror()) why = message;
  }
  if (handle == nullptr) {
    if (error) *error = "cannot load SDL 2 (" + why + ")";
    return false;
  }
  bool complete = true;
#define BRIXO_SDL_LOOKUP(name)                                                      \
  sdl->name = reinterpret_cast<decltype(sdl->name)>(::dlsym(handle, "SDL_" #name)); \
  if (sdl->name == nullptr && complete) {                                           \
    complete = false;                                                               \
    if (error) *error = "the SDL library lacks SDL_" #name;                         \
  }
  BRIXO_SDL_FUNCTIONS(BRIXO_SDL_LOOKUP)
  BRIXO_SDL_LOOKUP(GetWindowWMInfo)
#undef BRIXO_SDL_LOOKUP
  sdl->GetWindowSizeInPixels = reinterpret_cast<decltype(sdl->GetWindowSizeInPixels)>(
      ::dlsym(handle, "SDL_GetWindowSizeInPixels"));
  return complete;
}

void DressApplicationWindow(const SdlLibrary& sdl, SDL_Window* window, const char* res_name,
                            const char* res_class, int size,
                            const std::vector<std::uint32_t>& icon) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return;
  LoadedLibrary xlib("libX11.so.6");
  decltype(&XSetClassHint) set_class = nullptr;
  decltype(&XInternAtom) intern = nullptr;
  decltype(&XChangeProperty) change = nullptr;
  decltype(&XDeleteProperty) remove = nullptr;
  xlib.LookUp(set_class, "XSetClassHint");
  xlib.LookUp(intern, "XInternAtom");
  xlib.LookUp(change, "XChangeProperty");
  xlib.LookUp(remove, "XDeleteProperty");
  if (!xlib.complete()) return;
  ::Display* display = info.info.x11.display;
  const ::Window w = info.info.x11.window;
  XClassHint hint{const_cast<char*>(res_name), const_cast<char*>(res_class)};
  set_class(display, w, &hint);
  remove(display, w, XA_WM_TRANSIENT_FOR);
  // A 32-bit property travels as longs: width, height, then the pixels.
  std::vector<unsigned long> data;
  data.reserve(icon.size() + 2);
  data.push_back(static_cast<unsigned long>(size));
  data.push_back(static_cast<unsigned long>(size));
  data.insert(data.end(), icon.begin(), icon.end());
  change(display, w, intern(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
         reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
#else
  (void)sdl;
  (void)window;
  (void)res_name;
  (void)res_class;
  (void)size;
  (void)icon;
#endif
}

void StopXInput2PointerEvents(const SdlLibrary& sdl, SDL_Window* window) {
#if defined(BRIXO_HAVE_XINPUT2)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return;
  // SDL has loaded the XInput library when it selected the events.
  LoadedLibrary xi("libXi.so.6");
  decltype(&XISelectEvents) select_events = nullptr;
  xi.LookUp(select_events, "XISelectEvents");
  if (!xi.complete()) return;
  // An empty mask for the devices SDL selected for removes its selection;
  // SDL itself handles the core events that the window then receives.
  unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask none{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
  ::Display* display = info.info.x11.display;
  select_events(display, DefaultRootWindow(display), &none, 1);
  select_events(display, info.info.x11.window, &none, 1);
#else
  (void)sdl;
  (void)window;
#endif
}

std::unique_ptr<X11Canvas> X11Canvas::Open(const SdlLibrary& sdl, SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (!LoadXFunctions(&impl->x)) return nullptr;
  impl->display = info.info.x11.display;
  impl->window = info.info.x11.window;
  XWindowAttributes attributes{};
  if (impl->x.GetWindowAttributes(impl->display, impl->window, &attributes) == 0) return nullptr;
  // SDL prefers a DirectColor visual where there is one and fills its
  // colormap with straight ramps, so that pixel values follow the masks as
  // on a TrueColor visual.
  const Visual* visual = attributes.visual;
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      visual->red_mask == 0 || visual->green_mask == 0 || visual->blue_mask == 0) {
    return nullptr;
  }
  impl->image =
      impl->x.CreateImage(impl->display, attributes.visual, static_cast<unsigned>(attributes.depth),
                          ZPixmap, 0, nullptr, 1, 1, 32, 0);
  if (impl->image == nullptr) return nullptr;
  const int bits = impl->image->bits_per_pixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // The strip holds values in this machine's byte order; the X library
  // swaps them on the way if the server wants the other one.
  impl->image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  impl->gc = impl->x.CreateGC(impl->display, impl->window, 0, nullptr);
  impl->fill_gc = impl->x.CreateGC(impl->display, impl->window, 0, nullptr);
  if (impl->gc == nullptr || impl->fill_gc == nullptr) return nullptr;
  // A bitmap's rows are written a byte at a time, which is the server's
  // layout when its bytes and its bits run the same way.
  impl->bitmap = impl->x.CreateImage(impl->display, attributes.visual, 1, XYBitmap, 0, nullptr, 1,
                                     1, kBitmapPad, 0);
  if (impl->bitmap != nullptr && impl->bitmap->byte_order != impl->bitmap->bitmap_bit_order) {
    impl->bitmap->data = nullptr;
    XDestroyImage(impl->bitmap);
    impl->bitmap = nullptr;
  }
  impl->red = ChannelOf(visual->red_mask);
  impl->green = ChannelOf(visual->green_mask);
  impl->blue = ChannelOf(visual->blue_mask);
  std::unique_ptr<X11Canvas> canvas(new X11Canvas(std::move(impl)));
  canvas->bytes_per_pixel_ = bits / 8;
  return canvas;
#else
  (void)sdl;
  (void)window;
  return nullptr;
#endif
}

X11Canvas::X11Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Canvas::~X11Canvas() = default;

std::uint32_t X11Canvas::Map(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  return Level(r, impl_->red) | Level(g, impl_->green) | Level(b, impl_->blue);
}

int X11Canvas::StripRows(int width) {
  return RowsOf(static_cast<std::size_t>(std::max(1, width)) * bytes_per_pixel_);
}

int X11Canvas::RowsOf(std::size_t row) {
  // Allocated when first drawn into, and only ever as large as the widest
  // row needs when one row does not fit kStripBytes.
  const std::size_t need = std::max(row, kStripBytes);
  if (strip_.size() < need) strip_.resize(need);
  return static_cast<int>(std::max<std::size_t>(1, kStripBytes / row));
}

void X11Canvas::Put(int x, int y, int w, int h) {
#if defined(SDL_VIDEO_DRIVER_X11)
  impl_->PutStrip(impl_->image, impl_->gc, strip_.data(), w * bytes_per_pixel_, x, y, w, h);
#else
  (void)x, (void)y, (void)w, (void)h;
#endif
}

void X11Canvas::Fill(int x, int y, int w, int h, std::uint32_t value) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (w <= 0 || h <= 0) return;
  impl_->x.SetForeground(impl_->display, impl_->fill_gc, value);
  impl_->x.FillRectangle(impl_->display, impl_->window, impl_->fill_gc, x, y,
                         static_cast<unsigned>(w), static_cast<unsigned>(h));
#else
  (void)x, (void)y, (void)w, (void)h, (void)value;
#endif
}

bool X11Canvas::bitmaps() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  return impl_->bitmap != nullptr;
#else
  return false;
#endif
}

bool X11Canvas::bitmap_lsb_first() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  return impl_->bitmap != nullptr && impl_->bitmap->bitmap_bit_order == LSBFirst;
#else
  return true;
#endif
}

int X11Canvas::BitmapPitch(int width) {
  return (std::max(1, width) + kBitmapPad - 1) / kBitmapPad * (kBitmapPad / 8);
}

int X11Canvas::BitmapRows(int width) {
  return RowsOf(static_cast<std::size_t>(BitmapPitch(width)));
}

void X11Canvas::PutBits(int x, int y, int w, int h, std::uint32_t one, std::uint32_t zero) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (impl_->bitmap == nullptr) return;
  impl_->x.SetForeground(impl_->display, impl_->fill_gc, one);
  impl_->x.SetBackground(impl_->display, impl_->fill_gc, zero);
  impl_->PutStrip(impl_->bitmap, impl_->fill_gc, strip_.data(), BitmapPitch(w), x, y, w, h);
#else
  (void)x, (void)y, (void)w, (void)h, (void)one, (void)zero;
#endif
}

void X11Canvas::Flush() {
#if defined(SDL_VIDEO_DRIVER_X11)
  impl_->x.Flush(impl_->display);
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
bool X11WindowInfo(const SdlLibrary& sdl, SDL_Window* window, SDL_SysWMinfo* info) {
  SDL_VERSION(&info->version);
  return sdl.GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}
#endif

int X11ConnectionFd(const SdlLibrary& sdl, SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return -1;
  return ConnectionNumber(info.info.x11.display);
#else
  (void)sdl;
  (void)window;
  return -1;
#endif
}

}  // namespace brixo::platform
