#include "edit/colour.h"

#include <cstdint>

#include "platform/display.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "screen/panel.h"

namespace brixo {

namespace {

using platform::kSet;
using platform::kXor;

constexpr int kLevels = 64;                           // DAC levels 0..63
constexpr std::size_t kUiEntriesAt = 3 * kPanelGrey;  // bytes 762..767

// Toggles the XOR selection outline on swatch i.
void ToggleSwatchOutline(Editor& ed, int i) {
  const Rect& r = ed.layout.SwatchRects[i];
  ed.kit.DrawBox(kXor, kPanelCyan, r.x1, r.y1, r.x2, r.y2);
}

// CurrentRed, CurrentGreen, CurrentBlue from PaletteBytes entry CurrentColour.
void ReadCurrentLevels(Editor& ed) {
  const std::size_t at = 3 * static_cast<std::size_t>(ed.colour.CurrentColour);
  ed.colour.CurrentRed = ed.colour.PaletteBytes[at];
  ed.colour.CurrentGreen = ed.colour.PaletteBytes[at + 1];
  ed.colour.CurrentBlue = ed.colour.PaletteBytes[at + 2];
}

// The level variable of zone 1 red, 2 green, 3 blue; nullptr for any other.
std::int16_t* LevelOfZone(Editor& ed, int zone) {
  switch (zone) {
    case 1:
      return &ed.colour.CurrentRed;
    case 2:
      return &ed.colour.CurrentGreen;
    case 3:
      return &ed.colour.CurrentBlue;
    default:
      return nullptr;
  }
}

}  // namespace

void SelectSwatch(Editor& ed) {
  const int i = SwatchAt(ed, ed.input.MouseX, ed.input.MouseY);
  if (i < 0) return;  // on a line shared by two swatches: no swatch
  // DrawColourPanel toggles the old outline off; when i was already marked,
  // the two toggles cancel and the outline stays.
  ToggleSwatchOutline(ed, i);
  ed.colour.CurrentColour = static_cast<std::int16_t>(i);
  ReadCurrentLevels(ed);
  DrawColourPanel(ed);
  WaitButtonRelease(ed);
  ed.colour.MarkedSwatch = ed.colour.CurrentColour;
}

void StepColourLevel(Editor& ed, int zone, Step step) {
  std::int16_t* level = LevelOfZone(ed, zone);
  if (level == nullptr) return;
  const int next = (*level + (step == Step::kUp ? 1 : kLevels - 1)) % kLevels;
  *level = static_cast<std::int16_t>(next);
  ApplyColourChange(ed, zone);
}

void ApplyColourChange(Editor& ed, int component) {
  ColourState& colour = ed.colour;
  const std::size_t at = 3 * static_cast<std::size_t>(colour.CurrentColour);
  if (std::int16_t* level = LevelOfZone(ed, component)) {
    // Readout at the x1, y1 - 1 of the zone's second row (rows 2, 4, 6).
    const ColumnRect& row = ed.layout.ColourColumnRects[static_cast<std::size_t>(2 * component)];
    DrawPanelText(ed, DigitsBlank(*level), row.x1, row.y1 - 1);
    colour.PaletteBytes[at + static_cast<std::size_t>(component - 1)] =
        static_cast<std::uint8_t>(*level);
  }
  // The interface colours cannot be edited: a step on 254 or 255 changes
  // only the level variable and its readout.
  for (std::size_t b = 0; b < UiColourBytes.size(); ++b) {
    colour.PaletteBytes[kUiEntriesAt + b] = UiColourBytes[b];
  }
  ed.kit.PaletteSet(colour.PaletteBytes, colour.CurrentColour, colour.CurrentColour);
  WaitButtonRelease(ed);
}

void PickColourFromGrid(Editor& ed) {
  WaitButtonRelease(ed);
  ed.kit.MouseShow();
  do {
    ReadMouse(ed);
  } while (ed.input.MouseButtons != 1 && !ed.kit.CloseRequested());
  ed.kit.MouseHide();
  // Closing the window ends the command as a click off the grid would.
  if (ed.kit.CloseRequested()) return;

  const int x = ed.input.MouseX;
  const int y = ed.input.MouseY;
  // Only a click on the edit grid names a cell; a click anywhere else ends
  // the command with the colour, the levels and the outline unchanged.
  if (OnEditGrid(ed, x, y)) {
    ed.colour.CurrentColour = ed.grid.WorkGrid[CellIndexAt(ed, x, y)];
    ReadCurrentLevels(ed);
    DrawColourPanel(ed);
    ed.colour.MarkedSwatch = ed.colour.CurrentColour;
    ToggleSwatchOutline(ed, ed.colour.MarkedSwatch);
  }
  WaitButtonRelease(ed);
}

}  // namespace brixo
