/*
 * Turns displays and saved pictures into views and compares rectangles of pixels in them.
 * ShowsText draws the wanted text on a fresh display and leaves the comparison to SameArea;
 * ShotAsks does the same for a picture read from disk. A small script helper places the line that
 * takes such a picture.
 */
#include "screen/screen_match.h"

#include <sstream>

namespace brixo::test {

// A view owns no pixels: its span points into the display or image, which has to outlive it.
ScreenView View(const platform::Display& display) {
  return ScreenView{display.pixels(), display.width(), display.height()};
}

ScreenView View(const IndexedImage& image) {
  return ScreenView{image.pixels, image.width, image.height};
}

namespace {

// Bounds are inclusive, so 639 is the last column of a 640 wide screen. A reversed rectangle is
// refused too; otherwise the loops would not run and the comparison would pass without reading a
// pixel.
bool Inside(ScreenView s, int x1, int y1, int x2, int y2) {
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
  // Four characters at x = 591 end at 591 + 8 * 4 - 1 = 622. An empty text puts the right edge
  // left of x, which Inside refuses, so it fails instead of matching.
  const int cells = static_cast<int>(text.size());
  auto result =
      SameArea(screen, View(reference), x, y, x + platform::Display::kCellWidth * cells - 1,
               y + platform::Display::kCellHeight - 1);
  if (!result) result << " (text \"" << text << "\" at " << x << ", " << y << ")";
  return result;
}

std::string ShootingTheQuestion(std::string_view answer, const std::string& shot) {
  constexpr std::string_view kRelease = "release\n";
  const std::string line = "shot " + shot + "\n";
  // The shot has to follow the release, because the box is still waiting for the button to come up
  // before that. An answer with no such first line gets the shot in front.
  if (answer.starts_with(kRelease)) {
    return std::string(kRelease) + line + std::string(answer.substr(kRelease.size()));
  }
  return line + std::string(answer);
}

::testing::AssertionResult ShotAsks(const std::string& shot, std::string_view question) {
  // The question's place in the box over the preview at (538, 77).
  constexpr int kQuestionX = 538 + 18;
  constexpr int kQuestionY = 77 + 16;
  constexpr int kText = 255;
  constexpr int kBackground = 0;
  IndexedImage image;
  // An unreadable picture fails here with its path, before anything is compared.
  if (!ReadIndexedPng(shot, &image)) return ::testing::AssertionFailure() << "no shot " << shot;
  return ShowsText(View(image), question, kQuestionX, kQuestionY, kText, kBackground);
}

}  // namespace brixo::test
