// How the emulated screen is shown in a window: where it sits (scaled,
// letterboxed, 320 x 200 stretched to 4:3), which window pixels changed since
// the last showing, and which screen pixel lies under a window pixel. Plain
// memory only, so the window backend's arithmetic can be checked without one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display.h"
#include "platform/screen_changes.h"

namespace brixo::platform {

// A rectangle of window pixels: top left corner and size.
struct ViewRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// Where the screen goes in a window of width x height pixels: the largest
// whole multiple of 640 x 480 that fits, or, in a smaller window, the largest
// 4:3 rectangle; centred. Both graphics modes fill the same 4:3 rectangle.
ViewRect FitView(int width, int height);

// The largest whole factor by which 640 x 480 fits in width x height; at least 1.
int FitScale(int width, int height);

// The pixel of a screen screen_w x screen_h under window pixel (x, y) when
// the screen fills `view`; outside the view the result lies off the screen.
void ViewToScreen(const ViewRect& view, int screen_w, int screen_h, int x, int y, int* screen_x,
                  int* screen_y);

// The window's pixel memory as the view writes it.
struct ViewTarget {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;            // bytes from one row to the next
  int bytes_per_pixel = 4;  // 1 to 4; values are stored in native byte order
  int width = 0;
  int height = 0;
};

// The window's pixel value of an 8-bit red, green, blue colour.
using MapColour = std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)>;

class WindowView {
 public:
  // Brings the target up to date with the display and returns the window
  // rectangle that changed (w == 0 when nothing did): Plan, then Draw of
  // every changed rectangle straight into the target's memory.
  ViewRect Update(const Display& display, const ViewTarget& target, const MapColour& map);

  // Notes what changed since the last showing in a window of width x height
  // pixels of bytes_per_pixel bytes, and returns the window rectangle that
  // changed (w == 0 when nothing did); changed_rects() then lists the parts
  // to draw. The first call, a call after Invalidate, and a change of mode,
  // window size or pixel size ask for all of the window, the letterbox bars
  // included. Otherwise the window rectangles of the screen's changed bands
  // (ScreenChanges), so a DAC change redraws only the pixels that show the
  // entries it changed.
  ViewRect Plan(const Display& display, int width, int height, int bytes_per_pixel,
                const MapColour& map);

  // Converts window rectangle `part` of the screen as last planned into
  // `out`, whose rows lie `pitch` bytes apart, bytes_per_pixel bytes a pixel;
  // window pixels outside the view are black. Any rectangle inside the
  // window can be drawn, so that a caller can send a band in strips.
  void Draw(const ViewRect& part, std::uint8_t* out, int pitch) const;

  // How many window pixel values `part` of the screen as last planned
  // shows when they are one or two, with the values in `values`; 0 when it
  // shows more (a solid part can go to the window as a fill, a two-coloured
  // one as a bitmap, at a fraction of the bytes of its pixels).
  int PartColours(const ViewRect& part, std::array<std::uint32_t, 2>* values) const;

  // Converts window rectangle `part` as Draw would, but as one bit a pixel,
  // set where the pixel's value is `one`: rows `pitch` bytes apart, each
  // byte's leftmost pixel in its lowest bit when lsb_first, else its highest.
  void DrawBits(const ViewRect& part, std::uint32_t one, bool lsb_first, std::uint8_t* out,
                int pitch) const;

  // The window rectangles the last Plan or Update asked for, at most
  // kMaxRects; all of them lie inside the rectangle it returned.
  const std::vector<ViewRect>& changed_rects() const { return changed_rects_; }
  static constexpr std::size_t kMaxRects = ScreenChanges::kMaxBands;

  // The next Plan redraws everything (the window's contents were lost).
  void Invalidate() { valid_ = false; }

 private:
  void Rebuild(int width, int height, int bytes_per_pixel);
  // The window rectangle of a screen band.
  ViewRect WindowRect(const ScreenBand& band) const;

  bool valid_ = false;
  ScreenChanges changes_;  // the screen as last shown
  int src_w_ = 0, src_h_ = 0;
  int target_w_ = 0, target_h_ = 0, target_bpp_ = 0;
  int target_pitch_ = 0;  // of the memory Update last wrote
  ViewRect rect_;
  std::vector<int> col_start_;            // first view column of each screen column, and the end
  std::vector<int> row_start_;            // first view row of each screen row, and the end
  std::array<std::uint32_t, 256> lut_{};  // window pixel value of each palette index
  std::uint32_t black_ = 0;               // window pixel value of the letterbox
  std::vector<ViewRect> changed_rects_;
};

}  // namespace brixo::platform
