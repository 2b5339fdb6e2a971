// The control panel's 31 button slots, named, in the order the hit test
// tries them: ButtonRects, the dispatch and the highlighted labels are all
// keyed by these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brixo {

enum class PanelButton : std::uint8_t {
  Load,
  Save,
  New,
  Title,  // the pack title field
  FileNum,
  Eras,
  FClr,
  Grid,
  Prev,
  AnPr,
  Pal,
  Quit,
  Frame,
  Insert,  // the InsertTarget counter
  InsertFrame,
  Animate,
  AnimStart,
  AnimEnd,
  Delay,
  Loop,
  ExtractFme,
  EntryLine,  // the file-name entry and message line
  LoadFme,
  LSM,
  UDM,
  CCW,
  RSM,
  RLM,
  CW,
  D,
  Unset,  // a slot whose rectangle is never set, so it is never hit
};

inline constexpr std::size_t kPanelButtons = 31;

// The button's slot in ButtonRects and its value in ButtonIndex.
constexpr std::size_t SlotOf(PanelButton button) { return static_cast<std::size_t>(button); }

static_assert(SlotOf(PanelButton::Unset) + 1 == kPanelButtons);

// Whether each row of a table keyed by button names the button of its own
// slot (row i is about button i), so that the table cannot drift.
template <typename Table>
constexpr bool InButtonOrder(const Table& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (SlotOf(table[i].button) != i) return false;
  }
  return true;
}

}  // namespace brixo
