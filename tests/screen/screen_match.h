// Pixel comparisons for screen tests that never depend on glyph shapes: text
// is compared with what the kit's own DrawText puts on a blank screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "support/png_reader.h"

namespace brixo::test {

// A 640 x 480 screen's pixel indices, row by row.
struct ScreenView {
  std::span<const std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

ScreenView View(const platform::Display& display);
ScreenView View(const IndexedImage& image);

// Every pixel of the inclusive rectangle holds `colour`.
::testing::AssertionResult Filled(ScreenView screen, int colour, int x1, int y1, int x2, int y2);

// The inclusive rectangle is the same on both screens.
::testing::AssertionResult SameArea(ScreenView a, ScreenView b, int x1, int y1, int x2, int y2);

// The text's cells at (x, y) are exactly what DrawText(1, fg, bg, text, x, y)
// draws on a blank 640 x 480 screen.
::testing::AssertionResult ShowsText(ScreenView screen, std::string_view text, int x, int y, int fg,
                                     int bg);

// Script lines that answer a yes/no question as `answer` does (a release,
// then the press) with a shot of the open box written to `shot` before the
// press.
std::string ShootingTheQuestion(std::string_view answer, const std::string& shot);

// The yes/no box in the shot at `shot` asks `question`.
::testing::AssertionResult ShotAsks(const std::string& shot, std::string_view question);

}  // namespace brixo::test
