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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_library.h"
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

// The window's pixels sent a strip at a time through the editor's own
// X11Canvas.
bool Strips(SDL_Window* window, int scale) {
  brixo::platform::SdlLibrary sdl;
  std::string error;
  if (!brixo::platform::LoadSdlLibrary(&sdl, &error)) return false;
  const std::unique_ptr<brixo::platform::X11Canvas> canvas =
      brixo::platform::X11Canvas::Open(sdl, window);
  if (!canvas) return false;
  const int bpp = canvas->bytes_per_pixel();
  const int width = 640 * scale;
  const int rows = canvas->StripRows(width);
  std::vector<std::uint32_t> picture(640 * 480);
  for (int step = 0; step < 10; ++step) {
    Picture(picture, step);
    for (int y0 = 0; y0 < 480 * scale; y0 += rows) {
      const int h = std::min(rows, 480 * scale - y0);
      std::uint8_t* out = canvas->strip();
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < width; ++x, out += bpp) {
          const std::uint32_t grey =
              picture[static_cast<std::size_t>(((y0 + y) / scale) * 640 + x / scale)] & 0xFF;
          const std::uint32_t value =
              canvas->Map(static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                          static_cast<std::uint8_t>(grey));
          std::memcpy(out, &value, static_cast<std::size_t>(bpp));
        }
      }
      canvas->Put(0, y0, width, h);
    }
    canvas->Flush();
    SDL_PumpEvents();
  }
  return true;
}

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
    ok = Strips(window, scale);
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
