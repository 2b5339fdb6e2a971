/*
 * Keeps the control panel's buttons in one constant table and draws their labels and number fields
 * from it. Lookups index the table by the button's slot, so the rows must stand in slot order.
 * Labels add a row's offsets to PreviewOrigin as they are drawn, while number fields take their
 * place from the rectangles BuildScreenTables stored in the layout, so that has to run first. A
 * counter's row points to a record whose function finds the value in the Editor it is given.
 */
#include "screen/buttons.h"

#include <array>

#include "screen/geometry.h"
#include "screen/panel.h"

namespace brixo {
namespace {

// The five counters: range, number field, value.
constexpr CounterField kInsertTarget = {
    1, 32, FieldCorner::kRight, [](Editor& ed) -> std::int16_t& { return ed.store.InsertTarget; }};
// The lambda captures nothing, so it converts to a plain function pointer and the record can be
// constexpr; the reference it returns lets a step write the value as well as read it.
constexpr CounterField kAnimStart = {1, 32, FieldCorner::kLeft,
                                     [](Editor& ed) -> std::int16_t& { return ed.anim.AnimStart; }};
constexpr CounterField kAnimEnd = {1, 32, FieldCorner::kLeft,
                                   [](Editor& ed) -> std::int16_t& { return ed.anim.AnimEnd; }};
constexpr CounterField kAnimDelay = {0, 20, FieldCorner::kRight,
                                     [](Editor& ed) -> std::int16_t& { return ed.anim.AnimDelay; }};
// Unlike the delay, this range starts at 1: a step past 50 lands on 1, not 0.
constexpr CounterField kAnimLoops = {1, 50, FieldCorner::kRight,
                                     [](Editor& ed) -> std::int16_t& { return ed.anim.AnimLoops; }};

// Several rectangles overlap their neighbours or run past the screen's right
// edge: the hit test's order and its outer bounds were built around exactly
// these values, so they stay.
constexpr std::array<ButtonRow, kPanelButtons> kRows = {{
    {PanelButton::Load, 13, -47, 45, -33, "Load"},
    {PanelButton::Save, 61, -47, 93, -33, "Save"},
    {PanelButton::New, -35, -47, -3, -33, " New"},
    {PanelButton::Title, -35, -32, 100, -19, ""},
    {PanelButton::FileNum, -35, -17, 53, 0, "File Num"},
    {PanelButton::Eras, -35, -2, -3, 11, "Eras"},
    {PanelButton::FClr, -35, 13, -3, 26, "FClr"},
    {PanelButton::Grid, -35, 28, -3, 41, ""},  // Grid shows its state instead
    {PanelButton::Prev, -35, 43, -3, 56, ""},
    {PanelButton::AnPr, -35, 58, -3, 72, ""},
    {PanelButton::Pal, -35, 73, -3, 87, "PAL "},
    {PanelButton::Quit, -35, 88, -3, 102, "Quit"},
    {PanelButton::Frame, -35, 103, 53, 116, "   Frame"},
    {PanelButton::Insert, -35, 118, 53, 131, "   Insert", &kInsertTarget},
    {PanelButton::InsertFrame, -35, 133, 109, 146, "  Insert Frame   "},
    {PanelButton::Animate, -35, 148, 109, 163, "     Animate     "},
    {PanelButton::AnimStart, -19, 163, 13, 176, "", &kAnimStart},
    {PanelButton::AnimEnd, 53, 163, 109, 176, "", &kAnimEnd},
    {PanelButton::Delay, -35, 178, 53, 191, "   Delay", &kAnimDelay},
    {PanelButton::Loop, -35, 193, 53, 206, "   Loop", &kAnimLoops},
    {PanelButton::ExtractFme, -35, 208, 100, 221, " Extract to .FME "},
    {PanelButton::EntryLine, -35, 223, 100, 235, ""},
    {PanelButton::LoadFme, -35, 238, 100, 251, "Load FME to Frame"},
    {PanelButton::LSM, 5, 253, 29, 266, "LSM"},
    {PanelButton::UDM, 37, 253, 61, 266, "UDM"},
    {PanelButton::CCW, 69, 253, 93, 266, "CCW"},
    {PanelButton::RSM, 5, 268, 29, 281, "RSM"},
    {PanelButton::RLM, 37, 268, 61, 281, "RLM"},
    {PanelButton::CW, 69, 268, 85, 281, "CW"},
    {PanelButton::D, 93, 268, 117, 281, "D"},
    {PanelButton::Unset, 0, 0, 0, 0, "", nullptr},
}};
// RowOf never compares a row's own button with the one asked for, so a misplaced row would lend
// its rectangle, label and counter to another button.
static_assert(InButtonOrder(kRows));

}  // namespace

const ButtonRow& RowOf(PanelButton button) { return kRows[SlotOf(button)]; }

const CounterField* CounterOf(PanelButton button) { return RowOf(button).counter; }

void DrawButtonLabel(Editor& ed, PanelButton button, TextLook look) {
  const ButtonRow& row = RowOf(button);
  if (row.highlight.empty()) return;
  const Point o = ed.layout.PreviewOrigin;
  // With the origin at (500, 60), Load's offsets 13 and -47 put its label at (513, 13).
  DrawPanelText(ed, row.highlight, o.x + row.dx1, o.y + row.dy1, look);
}

void DrawCounterField(Editor& ed, PanelButton button, NumberEnd end) {
  const CounterField* counter = CounterOf(button);
  if (counter == nullptr) return;
  const int value = counter->value(ed);
  const Rect& r = ButtonRect(ed, button);
  // A right corner starts the text at the button's right edge, beside its label; a left corner
  // starts it on the button itself, as for AnimStart, which has no label.
  const int x = counter->corner == FieldCorner::kRight ? r.x2 : r.x1;
  // Going from 10 to 9 would leave the old 0 standing without the trailing blank.
  DrawPanelText(ed, end == NumberEnd::kBlank ? PlainNumberTrailing(value) : PlainNumber(value), x,
                r.y1);
}

}  // namespace brixo
