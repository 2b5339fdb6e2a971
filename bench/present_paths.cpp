// The memory cost of SDL2's ways to put a 640 x 480 picture in a window, each
// measured in a process of its own (the peak resident size, VmHWM, after a
// few presents):
//
//   brixo_present_probe surface SCALE   the window surface, scaled by us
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
  const std::string figure =
      "drawing path: " +
      std::string(path == "surface"    ? "window surface"
                  : path == "renderer" ? "software renderer + streaming texture"
                                       : "default renderer (GL)") +
      ", " + std::to_string(640 * scale) + " x " + std::to_string(480 * scale);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    PrintRow({figure, "-", "-", std::string("not measured: ") + SDL_GetError()});
    return 0;
  }
  SDL_Window* window = SDL_CreateWindow("present probe", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, 0);
  bool ok = false;
  if (window != nullptr) {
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
