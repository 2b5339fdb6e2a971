// The control panel's buttons, one row each: where the button lies, the
// label it shows pressed while its command runs, and the counter it steps.
// The screen tables, the hit test, the panel drawing and the dispatch all
// read these rows.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/panel.h"
#include "state/editor.h"

namespace brixo {

// Which corner of its button a number field is drawn at (its top edge).
enum class FieldCorner : std::uint8_t { kLeft, kRight };

// A counter button: its range (one click past an end wraps to the other),
// where its number stands and the value it steps.
struct CounterField {
  int low = 0;
  int high = 0;
  FieldCorner corner = FieldCorner::kLeft;
  std::int16_t& (*value)(Editor& ed) = nullptr;
};

struct ButtonRow {
  PanelButton button;
  // Corners from PreviewOrigin, both included.
  int dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
  // Drawn pressed at the top left corner while the command runs; empty for
  // the buttons whose command draws none.
  std::string_view highlight;
  // For the five counter buttons.
  const CounterField* counter = nullptr;
};

// The row of a button. The Unset slot's row is all zero and never set.
const ButtonRow& RowOf(PanelButton button);

// The counter a button steps, or nullptr.
const CounterField* CounterOf(PanelButton button);

// Draws the button's highlight text in the given look; nothing for a button
// without one.
void DrawButtonLabel(Editor& ed, PanelButton button, TextLook look);

// How a number field ends: right after the digits (the panel as first
// drawn), or with a blank that erases a longer number's last digit (a step).
enum class NumberEnd { kDigits, kBlank };

// Draws a counter's value as a blank and its digits, then what `end` says,
// in the counter's number field.
void DrawCounterField(Editor& ed, PanelButton button, NumberEnd end);

}  // namespace brixo
