#include "platform/window_icon.h"

#include <algorithm>
#include <cmath>

namespace brixo::platform {

namespace {

// One filled rectangle of the icon on its 64 x 64 grid, with rounded corners
// of radius `rx`, in the order the picture paints them.
struct IconShape {
  int x, y, w, h, rx;
  std::uint32_t rgb;
};

// The rectangles of brixo.svg (its thin grid lines are narrower than a
// pixel of the icon and left out).
constexpr IconShape kShapes[] = {
    {2, 2, 60, 60, 6, 0x1c1c24},   {44, 6, 14, 52, 2, 0x7c7c80}, {46, 9, 10, 5, 0, 0x00fcfc},
    {46, 17, 10, 5, 0, 0x00fcfc},  {46, 25, 10, 5, 0, 0x00fcfc}, {46, 33, 10, 5, 0, 0x00fcfc},
    {6, 6, 36, 52, 0, 0x2c2c38},   {14, 10, 20, 4, 0, 0xfc5454}, {10, 14, 28, 4, 0, 0xfc5454},
    {10, 18, 28, 12, 0, 0xfcd8a8}, {14, 22, 4, 4, 0, 0x101010},  {30, 22, 4, 4, 0, 0x101010},
    {10, 30, 28, 16, 0, 0x5454fc}, {22, 34, 4, 4, 0, 0xfcfc54},  {22, 40, 4, 4, 0, 0xfcfc54},
    {10, 46, 8, 8, 0, 0xa85400},   {30, 46, 8, 8, 0, 0xa85400},
};

constexpr double kGrid = 64.0;

// Whether grid point (px, py) lies inside the shape, its rounded corners included.
bool Covers(const IconShape& s, double px, double py) {
  if (px < s.x || py < s.y || px >= s.x + s.w || py >= s.y + s.h) return false;
  if (s.rx == 0) return true;
  // Distance past the corner circle's centre, in each direction.
  const double dx = std::max({0.0, s.x + s.rx - px, px - (s.x + s.w - s.rx)});
  const double dy = std::max({0.0, s.y + s.rx - py, py - (s.y + s.h - s.rx)});
  return dx * dx + dy * dy <= static_cast<double>(s.rx) * s.rx;
}

}  // namespace

std::vector<std::uint32_t> WindowIcon(int size) {
  size = std::max(1, size);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size),
                                    0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The grid point under the pixel's centre.
      const double gx = (x + 0.5) * kGrid / size;
      const double gy = (y + 0.5) * kGrid / size;
      for (const IconShape& shape : kShapes) {
        if (Covers(shape, gx, gy)) {
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                 static_cast<std::size_t>(x)] = 0xFF000000u | shape.rgb;
        }
      }
    }
  }
  return pixels;
}

}  // namespace brixo::platform
