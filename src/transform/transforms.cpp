#include "transform/transforms.h"

#include <cstdint>

#include "edit/grid.h"
#include "screen/dialogs.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

// How the preview is read back: the outer loop a and the inner loop b each
// run up or down over 0..98, and the pixel read is (a, b) or, swapped, (b, a)
// in frame coordinates. WorkGrid[k] is written in plain index order, so the
// outer loop walks the new rows and the inner loop the new columns.
struct ReadOrder {
  bool outer_up;
  bool inner_up;
  bool swapped;  // pixel (b, a) instead of (a, b)
};

ReadOrder OrderOf(Transform t) {
  switch (t) {
    case Transform::LSM:  // new(x, y) = old(y, x)
      return {true, true, false};
    case Transform::UDM:  // new(x, y) = old(x, 98 - y)
      return {false, true, true};
    case Transform::CCW:  // new(x, y) = old(98 - y, x)
      return {false, true, false};
    case Transform::RSM:  // new(x, y) = old(98 - y, 98 - x)
      return {false, false, false};
    case Transform::RLM:  // new(x, y) = old(98 - x, y)
      return {true, false, true};
    case Transform::CW:  // new(x, y) = old(y, 98 - x)
      return {true, false, false};
    case Transform::D:  // new(x, y) = old(98 - x, 98 - y)
      return {false, false, true};
  }
  return {true, true, false};
}

}  // namespace

void ApplyTransform(Editor& ed, Transform t, ReleaseWait wait) {
  BlankUsedCells(ed);

  // The screen holds the old frame while WorkGrid is rebuilt from it.
  const ReadOrder order = OrderOf(t);
  const int last = ed.layout.GridColumns - 1;
  const Point origin = ed.layout.PreviewOrigin;
  auto& grid = ed.grid.WorkGrid;
  int k = 0;
  for (int i = 0; i <= last; ++i) {
    const int a = order.outer_up ? i : last - i;
    for (int j = 0; j <= last; ++j, ++k) {
      const int b = order.inner_up ? j : last - j;
      const int px = order.swapped ? b : a;
      const int py = order.swapped ? a : b;
      grid[k] = static_cast<std::int16_t>(ed.kit.GetPoint(origin.x + px, origin.y + py));
    }
  }

  RepaintFromWorkGrid(ed, wait);
}

void RepaintFromWorkGrid(Editor& ed, ReleaseWait wait) {
  PaintUsedCells(ed);
  DrawPreviewFromGrid(ed);
  SaveFrame(ed, AfterSave::kKeepGrid);
  if (wait == ReleaseWait::kWait) WaitButtonRelease(ed);
}

}  // namespace brixo
