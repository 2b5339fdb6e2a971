/*
 * Paints the fixed screen from the layout tables and rewrites the parts that change while editing.
 * DrawPanel runs the full sequence: swatches, colour column and borders, title line, row labels,
 * and last the numbers, which have to land on top of the labels. Positions come from ed.layout, so
 * BuildScreenTables must have filled the rectangle tables first. Panel text goes through
 * DrawPanelText, which draws with a background colour, so a readout replaces its old value by
 * being drawn over it, with trailing blanks where the new text may be shorter.
 */
#include "screen/panel.h"

#include <array>
#include <string>

#include "platform/display.h"
#include "screen/buttons.h"
#include "screen/geometry.h"

namespace brixo {
namespace {

using platform::kSet;
using platform::kXor;

constexpr int kText = kPanelCyan;   // panel text colour
constexpr int kField = kPanelGrey;  // panel field and outline colour
constexpr int kTitleBackground = 0;
constexpr int kRowPitch = 15;  // one panel row every 15 pixels
constexpr int kCellHeight = platform::Display::kCellHeight;

// The panel's fixed rows from the top, one every kRowPitch pixels. The rows
// of the title field and of the entry line are filled boxes, not text.
constexpr std::array<const char*, 22> kPanelRows = {
    " New--Load--Save ",
    "",
    "File Num         ",
    "Eras",
    "FClr",
    "Grid",
    "Prev",
    "AnPr",
    "PAL ",
    "Quit",
    "   Frame         ",
    "   Insert        ",
    "  Insert Frame   ",
    "     Animate     ",
    "       to        ",
    "   Delay         ",
    "   Loop          ",
    " Extract to .FME ",
    "",
    "Load FME to Frame",
    "Flip LSM UDM CCW ",
    "Flip RSM RLM CW D",
};
// These two indexes have to match the empty strings in kPanelRows; a row inserted above them
// shifts both.
constexpr int kTitleRow = 1;
constexpr int kEntryRow = 18;

void DrawSwatches(Editor& ed) {
  platform::Kit& kit = ed.kit;
  const auto& rects = ed.layout.SwatchRects;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    // The index is the colour number itself, so swatch 200 is filled with colour 200. The outline
    // goes on second because the fill covers the same corners.
    kit.FillBox(kSet, static_cast<int>(i), r.x1, r.y1, r.x2, r.y2);
    kit.DrawBox(kSet, kField, r.x1, r.y1, r.x2, r.y2);
  }
}

void DrawPanelRows(Editor& ed) {
  platform::Kit& kit = ed.kit;
  const Point o = ed.layout.PreviewOrigin;
  const int x = o.x - 35;
  for (std::size_t row = 0; row < kPanelRows.size(); ++row) {
    // With PreviewOrigin at (538, 77) the rows start at x 503, y 30, and row 18 comes to 30 + 15 *
    // 18 = 300.
    const int y = o.y - 47 + kRowPitch * static_cast<int>(row);
    if (row == kTitleRow) {
      const Rect& r = ButtonRect(ed, PanelButton::Title);
      kit.FillBox(kSet, kField, r.x1, r.y1, r.x2, r.y2);
      DrawTitleField(ed, ed.files.PacTitle);
    } else if (row == kEntryRow) {
      // One full text cell high, one row taller than the entry line's slot.
      const Rect& r = ButtonRect(ed, PanelButton::EntryLine);
      kit.FillBox(kSet, kField, r.x1, r.y1, r.x2, r.y1 + kCellHeight - 1);
    } else {
      DrawPanelText(ed, kPanelRows[row], x, y);
    }
  }
}

void DrawPanelNumbers(Editor& ed) {
  const Rect& file = ButtonRect(ed, PanelButton::FileNum);
  DrawPanelText(ed, PlainNumber(ed.files.FileNumber), file.x2, file.y1);
  const Rect& frame = ButtonRect(ed, PanelButton::Frame);
  DrawPanelText(ed, PlainNumberTrailing(ed.store.CurrentFrame), frame.x2, frame.y1);
  for (std::size_t slot = 0; slot < kPanelButtons; ++slot) {
    DrawCounterField(ed, static_cast<PanelButton>(slot), NumberEnd::kDigits);
  }
}

// The box from a column row's top to the next row's bottom + 5.
void FillColumnPair(Editor& ed, int colour, int first_row) {
  const ColumnRect& top = ed.layout.ColourColumnRects[first_row];
  const ColumnRect& bottom = ed.layout.ColourColumnRects[first_row + 1];
  ed.kit.FillBox(kSet, colour, top.x1, top.y1, top.x2, bottom.y2 + 5);
}

// Text at a column row's x1, y1 + dy.
void DrawColumnText(Editor& ed, std::string_view text, int row, int dy) {
  const ColumnRect& r = ed.layout.ColourColumnRects[row];
  DrawPanelText(ed, text, r.x1, r.y1 + dy);
}

}  // namespace

std::string PlainNumber(int n) { return " " + std::to_string(n); }

std::string PlainNumberTrailing(int n) { return " " + std::to_string(n) + " "; }

std::string DigitsBlank(int n) { return std::to_string(n) + " "; }

void DrawPanel(Editor& ed) {
  DrawSwatches(ed);
  DrawColourPanel(ed);
  const ColumnRect& first = ed.layout.ColourColumnRects[1];
  ed.kit.DrawText(kSet, kText, kTitleBackground, "VELDRAKE Brixo 95", first.x1, 0);
  DrawPanelRows(ed);
  DrawPanelNumbers(ed);
}

void DrawColourPanel(Editor& ed) {
  platform::Kit& kit = ed.kit;
  const LayoutState& lay = ed.layout;
  const Point o = lay.PreviewOrigin;
  // The border runs from (536, 75) to (639, 178), outside the square CopyFrameToSlot captures, so
  // it stays out of the stored picture.
  kit.DrawBox(kSet, kText, o.x - 2, o.y - 2, o.x + lay.PreviewWidth + 2,
              o.y + lay.PreviewHeight + 2);
  kit.DrawBox(kSet, kText, 0, 0, lay.CellSize * lay.GridColumns, lay.CellSize * lay.GridRows);

  constexpr std::array<const char*, 3> kZoneLabels = {"Red", "Grn", "Blu"};
  // Each zone takes two rows, the label on the odd one and the level on the even one: m = 3 gives
  // rows 5 and 6.
  for (int m = 1; m <= 3; ++m) FillColumnPair(ed, kField, 2 * m - 1);
  for (int m = 1; m <= 3; ++m) DrawColumnText(ed, kZoneLabels[m - 1], 2 * m - 1, 0);
  DrawColumnText(ed, DigitsBlank(ed.colour.CurrentRed), 2, -1);
  DrawColumnText(ed, DigitsBlank(ed.colour.CurrentGreen), 4, -1);
  DrawColumnText(ed, DigitsBlank(ed.colour.CurrentBlue), 6, -1);

  FillColumnPair(ed, ed.colour.CurrentColour, 9);
  FillColumnPair(ed, kField, 7);
  DrawColumnText(ed, "CLR", 7, 0);
  // This number has no trailing blank, so it relies on the refill of rows 7 and 8 to clear a
  // longer one, as when 200 gives way to 5.
  DrawColumnText(ed, std::to_string(ed.colour.CurrentColour), 8, -1);

  // Only the old outline is toggled here; the caller draws the new one.
  const int marked = ed.colour.MarkedSwatch;
  // MarkedSwatch starts at -1, when there is no outline to remove. If the colour has not changed,
  // this toggles the mark on that same swatch and the caller's own XOR toggles it back.
  if (marked >= 0 && marked < static_cast<int>(lay.SwatchRects.size())) {
    const Rect& r = lay.SwatchRects[marked];
    kit.DrawBox(kXor, kText, r.x1, r.y1, r.x2, r.y2);
  }
  ed.colour.MarkedSwatch = ed.colour.CurrentColour;
}

void DrawPanelText(Editor& ed, std::string_view text, int x, int y, TextLook look) {
  const bool pressed = look == TextLook::kPressed;
  ed.kit.DrawText(kSet, pressed ? kField : kText, pressed ? kText : kField, text, x, y);
}

void DrawSlotReadout(Editor& ed) {
  const Rect& r = ButtonRect(ed, PanelButton::Frame);
  DrawPanelText(ed, PlainNumberTrailing(ed.store.CurrentFrame), r.x2, r.y1);
}

void DrawFileNumberReadout(Editor& ed) {
  const Rect& r = ButtonRect(ed, PanelButton::FileNum);
  // The blanks cover a drop from three digits to one: " 5  " is as wide as " 100".
  DrawPanelText(ed, PlainNumber(ed.files.FileNumber) + "  ", r.x2, r.y1);
}

void DrawTitleField(Editor& ed, std::string_view title) {
  const Rect& r = ButtonRect(ed, PanelButton::Title);
  // Nothing is cleared first, so a title shorter than the one on screen would leave its tail
  // standing; a fixed-length title such as PacTitle covers the old one.
  DrawPanelText(ed, title, r.x1, r.y1);
}

}  // namespace brixo
