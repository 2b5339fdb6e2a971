// Drawing of the editor's fixed screen: swatches, colour column, borders,
// title and the control panel with its number fields and readouts.
#pragma once

#include <string>
#include <string_view>

#include "state/editor.h"

namespace brixo {

// A blank and the decimal digits: " 5", " 200".
std::string PlainNumber(int n);
// A blank, the digits and a blank, so a shorter number erases a longer: " 12 ".
std::string PlainNumberTrailing(int n);
// The digits and one blank, as the colour levels: "63 ".
std::string DigitsBlank(int n);

// Draws the swatches, the colour column and borders (DrawColourPanel), the
// title line and every panel row with its number fields.
void DrawPanel(Editor& ed);
// Draws the grid and preview borders and the colour column, then moves the
// selection mark: XORs the outline off MarkedSwatch (when >= 0) and records
// CurrentColour in MarkedSwatch. It does not draw the new outline; the
// caller does, before or after the call, so that one swatch keeps the mark.
void DrawColourPanel(Editor& ed);

// How panel text looks: normal (255 on 254), or pressed while its command
// runs (254 on 255).
enum class TextLook { kNormal, kPressed };

// Panel text in the given look.
void DrawPanelText(Editor& ed, std::string_view text, int x, int y,
                   TextLook look = TextLook::kNormal);

// The slot readout (" n " at the Frame button's x2, y1).
void DrawSlotReadout(Editor& ed);
// The file number readout (" n  " at the File Num button's x2, y1: two
// trailing blanks).
void DrawFileNumberReadout(Editor& ed);
// A title in the title field (the Title button's x1, y1), panel colours.
void DrawTitleField(Editor& ed, std::string_view title);

}  // namespace brixo
