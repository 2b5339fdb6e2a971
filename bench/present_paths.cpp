// The memory cost of SDL2's ways to put a 640 x 480 picture in a window, each
// measured in a process of its own (the peak resident size, VmHWM, after a
// few presents):
//
//   brixo_present_probe surface SCALE   the window surface, scaled by us
//   brixo_present_probe strips SCALE    no window surface: scaled by us into a
//                                       64 KiB strip sent with XPutImage, as
//                                       the editor draws on X11
//   brixo_present_probe renderer SCALE  SDL's software renderer with a
//                                       streaming 640 x 480 texture and
//                                       SDL_RenderSetLogicalSize
//   brixo_present_probe gpu SCALE       SDL's default renderer (OpenGL
//                                       where there is one)
//
// Prints one table row (see table.h).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "table.h"

namespace {

using brixo::bench::PrintRow;

long PeakRssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// A 640 x 480 picture in 32-bit pixels that changes with `step`.
void Picture(std::vector<std::uint32_t>& pixels, int step) {
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const auto v = static_cast<std::uint32_t>((x + step) ^ (y * 3));
      pixels[static_cast<std::size_t>(y * 640 + x)] = (v & 0xFF) * 0x010101u;
    }
  }
}

bool Surface(SDL_Window* window, int scale) {
  std::vector<std::uint32_t> picture(640 * 480);
  for (int step = 0; step < 10; ++step) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    Picture(picture, step);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = 0; y < 480 * scale && y < surface->h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * surface->pitch);
      for (int x = 0; x < 640 * scale && x < surface->w; ++x) {
        row[x] = picture[static_cast<std::size_t>((y / scale) * 640 + x / scale)];
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    SDL_PumpEvents();
  }
  return true;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's pixels sent from a strip of kStripBytes, with the X library
// functions looked up in the copy SDL has loaded (this program links to SDL
// only).
bool Strips(SDL_Window* window, int scale) {
  constexpr std::size_t kStripBytes = 64 * 1024;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return false;
  const auto get_attributes =
      reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(x11, "XGetWindowAttributes"));
  const auto create_image = reinterpret_cast<decltype(&XCreateImage)>(dlsym(x11, "XCreateImage"));
  const auto create_gc = reinterpret_cast<decltype(&XCreateGC)>(dlsym(x11, "XCreateGC"));
  const auto put_image = reinterpret_cast<decltype(&XPutImage)>(dlsym(x11, "XPutImage"));
  const auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(x11, "XFlush"));
  if (!get_attributes || !create_image || !create_gc || !put_image || !flush) return false;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  XWindowAttributes attributes{};
  if (get_attributes(display, xwindow, &attributes) == 0) return false;
  XImage* image = create_image(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                               ZPixmap, 0, nullptr, 1, 1, 32, 0);
  if (image == nullptr || image->bits_per_pixel != 32) return false;
  image->byte_order = LSBFirst;
  GC gc = create_gc(display, xwindow, 0, nullptr);
  const int width = 640 * scale;
  const int rows =
      std::max(1, static_cast<int>(kStripBytes / (static_cast<std::size_t>(width) * 4)));
  std::vector<std::uint32_t> strip(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(rows));
  std::vector<std::uint32_t> picture(640 * 480);
  for (int step = 0; step < 10; ++step) {
    Picture(picture, step);
    for (int y0 = 0; y0 < 480 * scale; y0 += rows) {
      const int h = std::min(rows, 480 * scale - y0);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < width; ++x) {
          strip[static_cast<std::size_t>(y * width + x)] =
              picture[static_cast<std::size_t>(((y0 + y) / scale) * 640 + x / scale)];
        }
      }
      image->width = width;
      image->height = h;
      image->bytes_per_line = width * 4;
      image->data = reinterpret_cast<char*>(strip.data());
      put_image(display, xwindow, gc, image, 0, 0, 0, y0, static_cast<unsigned>(width),
                static_cast<unsigned>(h));
    }
    flush(display);
    SDL_PumpEvents();
  }
  image->data = nullptr;
  XDestroyImage(image);
  return true;
}
#endif

bool Renderer(SDL_Window* window, bool software) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : 0);
  if (renderer == nullptr) return false;
  SDL_RenderSetLogicalSize(renderer, 640, 480);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  if (texture == nullptr) return false;
  std::vector<std::uint32_t> picture(640 * 480);
  for (int step = 0; step < 10; ++step) {
    Picture(picture, step);
    SDL_UpdateTexture(texture, nullptr, picture.data(), 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_PumpEvents();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc >= 2 ? argv[1] : "surface";
  const int scale = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 1;
  // The same surroundings as the editor's window backend.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The editor starts SDL's video under the C locale (no UTF-8 compose table
  // for the input method); a probe that exits at once need not restore it.
  setenv("LC_ALL", "C", 1);
  // The window's own framebuffer, not one that SDL emulates through OpenGL.
  if (path != "gpu") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (path == "renderer") SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  const std::string figure = "drawing path: " +
                             std::string(path == "surface"    ? "window surface"
                                         : path == "strips"   ? "XPutImage strips, no surface"
                                         : path == "renderer" ? "software renderer + texture"
                                                              : "default renderer (GL)") +
                             ", " + std::to_string(640 * scale) + " x " +
                             std::to_string(480 * scale);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    PrintRow({figure, "-", "-", std::string("not measured: ") + SDL_GetError()});
    return 0;
  }
  SDL_Window* window = SDL_CreateWindow("present probe", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, 0);
  bool ok = false;
  if (window != nullptr && path == "strips") {
#if defined(SDL_VIDEO_DRIVER_X11)
    ok = Strips(window, scale);
#endif
  } else if (window != nullptr) {
    ok = path == "surface" ? Surface(window, scale) : Renderer(window, path == "renderer");
  }
  if (!ok) {
    PrintRow({figure, "-", "-", std::string("not measured: ") + SDL_GetError()});
  } else {
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.1f MiB peak RSS",
                  static_cast<double>(PeakRssKb()) / 1024.0);
    PrintRow({figure, measured, "-", "info"});
  }
  SDL_Quit();
  return 0;
}
