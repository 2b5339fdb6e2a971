// The window surface: SDL's picture of the whole window in this process,
// which SDL's video driver hands to the display server a rectangle at a time.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/window_presenter.h"
#include "platform/window_view.h"

namespace brixo::platform {

namespace {

class SurfacePresenter : public WindowPresenter {
 public:
  SurfacePresenter(const SdlLibrary& sdl, SDL_Window* window) : sdl_(sdl), window_(window) {}

  bool Present(const Display& display, int, int) override {
    // The surface's own size, which follows the window's after a resize.
    SDL_Surface* surface = sdl_.GetWindowSurface(window_);
    if (surface == nullptr || (SDL_MUSTLOCK(surface) && sdl_.LockSurface(surface) != 0)) {
      view_.Invalidate();
      return false;
    }
    const ViewTarget target{static_cast<std::uint8_t*>(surface->pixels), surface->pitch,
                            surface->format->BytesPerPixel, std::max(1, surface->w),
                            std::max(1, surface->h)};
    const SDL_PixelFormat* format = surface->format;
    const ViewRect changed = view_.Update(
        display, target, [this, format](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
          return sdl_.MapRGB(format, r, g, b);
        });
    if (SDL_MUSTLOCK(surface)) sdl_.UnlockSurface(surface);
    if (changed.w <= 0 || changed.h <= 0) return true;
    rects_.clear();
    for (const ViewRect& band : view_.changed_rects()) {
      rects_.push_back(SDL_Rect{band.x, band.y, band.w, band.h});
    }
    sdl_.UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    return true;
  }

  void Invalidate() override { view_.Invalidate(); }

 private:
  SdlLibrary sdl_;
  SDL_Window* window_;
  WindowView view_;
  std::vector<SDL_Rect> rects_;  // the bands of the last present
};

}  // namespace

std::unique_ptr<WindowPresenter> OpenSurfacePresenter(const SdlLibrary& sdl, SDL_Window* window) {
  if (sdl.GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<SurfacePresenter>(sdl, window);
}

}  // namespace brixo::platform
