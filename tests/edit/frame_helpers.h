// Small helpers shared by the frame editing and frame store tests: drawing a
// frame the way the user does, and reading the grid and preview back.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "edit/grid.h"
#include "platform/kit.h"
#include "state/editor.h"

namespace brixo::test {

inline constexpr int kPreviewX = 538;
inline constexpr int kPreviewY = 77;

// Paints one cell with `colour` through PaintCell, as a left click on it.
inline void PaintAt(Editor& ed, int column, int row, int colour) {
  ed.colour.CurrentColour = static_cast<std::int16_t>(colour);
  ed.input.MouseX = static_cast<std::int16_t>(4 * column + 2);
  ed.input.MouseY = static_cast<std::int16_t>(4 * row + 2);
  PaintCell(ed, ed.input.MouseX, ed.input.MouseY);
}

// The colour shown in a cell's interior (its centre pixel).
inline int CellColour(platform::Kit& kit, int column, int row) {
  return kit.GetPoint(4 * column + 2, 4 * row + 2);
}

inline int PreviewColour(platform::Kit& kit, int column, int row) {
  return kit.GetPoint(kPreviewX + column, kPreviewY + row);
}

// The pixels of an inclusive rectangle, row by row.
inline std::vector<int> Region(platform::Kit& kit, int x1, int y1, int x2, int y2) {
  std::vector<int> out;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) out.push_back(kit.GetPoint(x, y));
  }
  return out;
}

// The whole screen.
inline std::vector<std::uint8_t> Screen(platform::Kit& kit) {
  auto pixels = kit.display().pixels();
  return {pixels.begin(), pixels.end()};
}

// Fills WorkGrid with a random frame (about a third of the cells used, colours
// 1..253) and shows it on the grid and in the preview.
inline void RandomFrame(Editor& ed, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> used(0, 2);
  std::uniform_int_distribution<int> colour(1, 253);
  for (int i = 0; i < kGridCells; ++i) {
    ed.grid.WorkGrid[i] = static_cast<std::int16_t>(used(gen) == 0 ? colour(gen) : 0);
  }
  PaintUsedCells(ed);
  DrawPreviewFromGrid(ed);
}

// Every cell interior and preview pixel shows its WorkGrid value.
inline bool ScreenMatchesGrid(Editor& ed) {
  for (int row = 0; row < 99; ++row) {
    for (int column = 0; column < 99; ++column) {
      const int value = ed.grid.WorkGrid[row * 99 + column];
      if (CellColour(ed.kit, column, row) != value) return false;
      if (PreviewColour(ed.kit, column, row) != value) return false;
    }
  }
  return true;
}

}  // namespace brixo::test
