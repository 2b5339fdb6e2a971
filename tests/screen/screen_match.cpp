/*
 * Compares rectangles of palette indices and returns assertion results that name the first
 * differing pixel. The View overloads bring a display and a decoded image to one form, so either
 * can be compared with the other. Filled and SameArea check their bounds before reading, and
 * ShowsText draws its expectation on a display of its own and leaves the comparison to SameArea.
 */
#include "screen/screen_match.h"

#include <sstream>

namespace brixo::test {

// The view holds a span and no copy, so the display must outlive it.
ScreenView View(const platform::Display& display) {
  return ScreenView{display.pixels(), display.width(), display.height()};
}

ScreenView View(const IndexedImage& image) {
  return ScreenView{image.pixels, image.width, image.height};
}

namespace {

bool Inside(ScreenView s, int x1, int y1, int x2, int y2) {
  // ScreenView::at has no bounds check of its own. Reversed corners are refused too, because the
  // loops would then run zero times and report success.
  return x1 >= 0 && y1 >= 0 && x2 < s.width && y2 < s.height && x1 <= x2 && y1 <= y2;
}

}  // namespace

::testing::AssertionResult Filled(ScreenView screen, int colour, int x1, int y1, int x2, int y2) {
  if (!Inside(screen, x1, y1, x2, y2)) return ::testing::AssertionFailure() << "outside screen";
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (screen.at(x, y) != colour) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << screen.at(x, y) << ", not " << colour;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameArea(ScreenView a, ScreenView b, int x1, int y1, int x2, int y2) {
  if (!Inside(a, x1, y1, x2, y2) || !Inside(b, x1, y1, x2, y2)) {
    return ::testing::AssertionFailure() << "outside screen";
  }
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (a.at(x, y) != b.at(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << a.at(x, y)
                                             << ", expected " << b.at(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsText(ScreenView screen, std::string_view text, int x, int y, int fg,
                                     int bg) {
  platform::Display reference;
  reference.SetMode640();
  reference.DrawText(platform::kSet, fg, bg, text, x, y);
  const int cells = static_cast<int>(text.size());
  // Corners are inclusive, hence the - 1. An empty text gives a right edge left of x, which fails
  // as outside the screen.
  auto result =
      SameArea(screen, View(reference), x, y, x + platform::Display::kCellWidth * cells - 1,
               y + platform::Display::kCellHeight - 1);
  if (!result) result << " (text \"" << text << "\" at " << x << ", " << y << ")";
  return result;
}

}  // namespace brixo::test
