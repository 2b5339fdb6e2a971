// The 320 x 200 preview screens.
#include "anim/preview.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "anim/playback.h"
#include "edit/grid.h"
#include "platform/display.h"
#include "screen/dialogs.h"
#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

// Where a frame is shown on the 320 x 200 screen.
constexpr Point kPreviewScreenOrigin{100, 50};

// Puts PreviewOrigin back when it goes out of scope, so that an input that
// ends in the middle of a playback does not leave the editor drawing its
// preview square at the 320 x 200 position.
class PreviewOriginGuard {
 public:
  PreviewOriginGuard(Editor& ed, Point moved_to) : ed_(ed), saved_(ed.layout.PreviewOrigin) {
    ed_.layout.PreviewOrigin = moved_to;
  }
  ~PreviewOriginGuard() { ed_.layout.PreviewOrigin = saved_; }
  PreviewOriginGuard(const PreviewOriginGuard&) = delete;
  PreviewOriginGuard& operator=(const PreviewOriginGuard&) = delete;

 private:
  Editor& ed_;
  Point saved_;
};

// Entries 254 and 255 back to the panel grey and cyan.
void ForceUiColours(Editor& ed) {
  std::copy(UiColourBytes.begin(), UiColourBytes.end(),
            ed.colour.PaletteBytes.begin() + 3 * kPanelGrey);
}

void SetWholeDac(Editor& ed) { ed.kit.PaletteSet(ed.colour.PaletteBytes, 0, 255); }

}  // namespace

void PreviewFrame(Editor& ed) {
  platform::Kit& kit = ed.kit;
  kit.MouseHide();
  const Point origin = ed.layout.PreviewOrigin;
  std::vector<std::uint8_t> block = NewBlockBuffer();
  kit.BlockGet(origin.x, origin.y, origin.x + ed.layout.GridColumns, origin.y + ed.layout.GridRows,
               block);
  kit.SetMode320();
  ForceUiColours(ed);
  SetWholeDac(ed);
  // Drawn in XOR, kept from the DOS program: on the freshly cleared screen
  // it gives exactly the captured square.
  kit.BlockPut(platform::kXor, kPreviewScreenOrigin.x, kPreviewScreenOrigin.y, block);
  ReturnToEditor(ed);
}

void PreviewAnimation(Editor& ed) {
  ed.kit.SetMode320();
  // Entries 254 and 255 are shown as PaletteBytes holds them (a written
  // pack's own values), unlike Prev.
  SetWholeDac(ed);
  {
    PreviewOriginGuard guard(ed, kPreviewScreenOrigin);
    PlayAnimation(ed);
  }
  ReturnToEditor(ed);
}

void ReturnToEditor(Editor& ed) {
  platform::Kit& kit = ed.kit;
  kit.MouseEnter();
  WaitButtonRelease(ed);
  kit.MouseShow();
  // Only the left button alone closes the screen; the keyboard is not read.
  do {
    ReadMouse(ed);
  } while (ed.input.MouseButtons != 1 && !kit.CloseRequested());
  kit.SetMode640();
  ForceUiColours(ed);
  SetWholeDac(ed);
  DrawPanel(ed);
  ShowFrameImage(ed);
  LoadGridColours(ed);
  // Ends with a release wait, so the closing click does not reach the editor.
  RedrawGridLines(ed);
  kit.MouseEnter();
}

}  // namespace brixo
