// The Prev and AnPr screens: what they show, what closes them, and the
// editor screen they leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/anim_rig.h"
#include "anim/preview.h"
#include "edit/grid.h"
#include "store/frame_store.h"
#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

using PreviewCommand = void (*)(Editor&);

struct Command {
  const char* name;
  PreviewCommand run;
};

const Command kCommands[] = {{"Prev", PreviewFrame}, {"AnPr", PreviewAnimation}};

// What the main loop does before either preview.
void SaveAndRun(AnimRig& rig, PreviewCommand run) {
  SaveFrame(*rig.ed, AfterSave::kKeepGrid);
  run(*rig.ed);
}

// Puts a frame into WorkGrid and on screen without storing it.
void Edit(AnimRig& rig, const std::vector<std::pair<int, int>>& cells) {
  for (auto [cell, colour] : cells) {
    rig.ed->grid.WorkGrid[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(colour);
  }
  PaintUsedCells(*rig.ed);
  DrawPreviewFromGrid(*rig.ed);
}

IndexedImage Shot(const std::string& name) {
  IndexedImage image;
  EXPECT_TRUE(ReadIndexedPng(name, &image)) << name;
  return image;
}

bool AllBlack(const IndexedImage& image) {
  return !image.pixels.empty() &&
         std::all_of(image.pixels.begin(), image.pixels.end(), [](auto p) { return p == 0; });
}

// The first press is the click on the command button, still held when the
// screen opens. Right, both and middle follow; only the left button alone
// closes the screen.
constexpr const char* kClosingScript =
    "press 10 10 left\nhold 2\nshot held.png\nrelease\n"
    "press 10 10 right\nshot right.png\nrelease\n"
    "press 10 10 both\nshot both.png\nrelease\n"
    "press 10 10 middle\nshot middle.png\nrelease\n"
    "press 10 10 left\nshot closed.png\nrelease\n";

TEST(PreviewScreens, OnlyTheLeftButtonAloneClosesThem) {
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    AnimRig rig(kClosingScript);
    rig.ed->anim = {1, 3, 0, 1};  // empty slots
    SaveAndRun(rig, c.run);
    for (const char* name : {"held.png", "right.png", "both.png", "middle.png"}) {
      SCOPED_TRACE(name);
      const IndexedImage image = Shot(name);
      EXPECT_EQ(image.width, 320);
      EXPECT_EQ(image.height, 200);
      // An empty frame, or a range of empty slots, shows as a black screen.
      EXPECT_TRUE(AllBlack(image));
    }
    const IndexedImage closed = Shot("closed.png");
    EXPECT_EQ(closed.width, 640);
    EXPECT_EQ(closed.height, 480);
    // The closing click was waited out and does not reach the editor.
    EXPECT_EQ(rig.ed->input.MouseButtons, 0);
  }
}

constexpr const char* kOneClickScript = "move 10 10\nshot open.png\nclick 10 10\n";

// Entries 254 and 255 as a written pack leaves them, and one ordinary entry.
void PackColours(AnimRig& rig) {
  auto& bytes = rig.ed->colour.PaletteBytes;
  const std::uint8_t pack[] = {1, 2, 3, 4, 5, 6};
  std::copy(std::begin(pack), std::end(pack), bytes.begin() + 762);
  bytes[21] = 10, bytes[22] = 20, bytes[23] = 30;
  rig.kit->PaletteSet(bytes, 0, 255);
}

void ExpectUiColoursBack(const AnimRig& rig) {
  const auto& bytes = rig.ed->colour.PaletteBytes;
  const auto& dac = rig.kit->display().dac();
  EXPECT_TRUE(std::equal(UiColourBytes.begin(), UiColourBytes.end(), bytes.begin() + 762));
  EXPECT_TRUE(std::equal(UiColourBytes.begin(), UiColourBytes.end(), dac.begin() + 762));
  EXPECT_EQ(dac[21], 10);
}

TEST(PreviewFrame, ShowsTheSquareAt100x50WithThePanelColoursForced) {
  TempDir dir;
  AnimRig rig(kOneClickScript);
  PackColours(rig);
  Edit(rig, {{0, 7}, {1, 254}, {99, 255}, {9800, 7}});
  SaveAndRun(rig, PreviewFrame);

  const IndexedImage open = Shot("open.png");
  ASSERT_EQ(open.width, 320);
  ASSERT_EQ(open.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      int want = 0;
      if (x == 100 && y == 50) want = 7;
      if (x == 101 && y == 50) want = 254;
      if (x == 100 && y == 51) want = 255;
      if (x == 198 && y == 148) want = 7;
      ASSERT_EQ(open.at(x, y), want) << x << "," << y;
    }
  }
  ASSERT_EQ(open.palette.size(), 256u);
  EXPECT_EQ(open.palette[254], PngLevels(31, 31, 32));
  EXPECT_EQ(open.palette[255], PngLevels(0, 63, 63));
  EXPECT_EQ(open.palette[7], PngLevels(10, 20, 30));
  ExpectUiColoursBack(rig);
}

TEST(PreviewAnimation, PlaysAt100x50WithThePaletteUnchanged) {
  TempDir dir;
  AnimRig rig(kOneClickScript);
  PackColours(rig);
  const std::vector<SlotPicture> pictures = {{4, 254, {0, 1}}, {5, 255, {2, 9800}}};
  rig.Store(pictures, 6);
  rig.ed->anim = {4, 5, 3, 2};
  SaveAndRun(rig, PreviewAnimation);

  ASSERT_EQ(rig.shown.size(), 4u);
  for (std::size_t i = 0; i < rig.shown.size(); ++i) {
    SCOPED_TRACE(i);
    const ShownFrame& f = rig.shown[i];
    EXPECT_EQ(f.screen_width, 320);
    EXPECT_EQ(f.hertz, 70);
    EXPECT_EQ(f.refreshes, 3);
    EXPECT_EQ(f.square, AnimRig::Expected(&pictures[i % 2]));  // read at (100, 50)
  }
  const IndexedImage open = Shot("open.png");
  ASSERT_EQ(open.width, 320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool last = (x == 102 && y == 50) || (x == 198 && y == 148);
      ASSERT_EQ(open.at(x, y), last ? 255 : 0) << x << "," << y;
    }
  }
  ASSERT_EQ(open.palette.size(), 256u);
  EXPECT_EQ(open.palette[254], PngLevels(1, 2, 3));
  EXPECT_EQ(open.palette[255], PngLevels(4, 5, 6));
  EXPECT_EQ(open.palette[7], PngLevels(10, 20, 30));
  ExpectUiColoursBack(rig);
  EXPECT_EQ(rig.ed->layout.PreviewOrigin.x, 538);
  EXPECT_EQ(rig.ed->layout.PreviewOrigin.y, 77);
}

TEST(PreviewAnimation, PutsPreviewOriginBackWhenTheInputEndsDuringPlayback) {
  AnimRig rig;
  rig.host->on_wait = [](const platform::Display&, int, int) { throw platform::InputClosed{}; };
  rig.ed->anim = {1, 2, 1, 1};
  EXPECT_THROW(SaveAndRun(rig, PreviewAnimation), platform::InputClosed);
  EXPECT_EQ(rig.ed->layout.PreviewOrigin.x, 538);
  EXPECT_EQ(rig.ed->layout.PreviewOrigin.y, 77);
}

// Back in the editor: the slot (Prev: the current one, AnPr: AnimEnd) in the
// preview, in WorkGrid and on the grid, and the grid lines as they were.
TEST(PreviewScreens, RebuildTheEditorWithTheGridLinesAsTheyWere) {
  const std::vector<SlotPicture> pictures = {{5, 40, {0, 4000}}, {8, 41, {1, 9800}}};
  for (const Command& c : kCommands) {
    for (int lines : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (lines ? ", lines on" : ", lines off"));
      AnimRig rig("move 10 10\nclick 10 10\n");
      rig.Store(pictures, 5);
      Edit(rig, {{0, 40}, {4000, 40}, {123, 42}});  // slot 5 with an unsaved change
      rig.ed->grid.GridLinesOn = static_cast<std::int16_t>(lines);
      rig.ed->anim = {6, 8, 0, 1};
      SaveAndRun(rig, c.run);

      const bool prev = c.run == PreviewFrame;
      SlotPicture shown = prev ? SlotPicture{5, 40, {0, 4000}} : pictures[1];
      std::vector<std::int16_t> grid(kWorkGridWords, 0);
      for (int cell : shown.cells) {
        grid[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(shown.colour);
      }
      auto square = AnimRig::Expected(&shown);
      if (prev) {
        grid[123] = 42;
        square[123 / 99 * 100 + 123 % 99] = 42;
      }
      EXPECT_EQ(rig.kit->display().width(), 640);
      EXPECT_EQ(rig.ed->store.CurrentFrame, prev ? 5 : 8);
      EXPECT_EQ(rig.ed->grid.WorkGrid, grid);
      EXPECT_EQ(rig.Square({538, 77}), square);
      for (int cell = 0; cell < kGridCells; ++cell) {
        if (grid[static_cast<std::size_t>(cell)] == 0) continue;
        EXPECT_EQ(rig.kit->GetPoint(4 * (cell % 99) + 2, 4 * (cell / 99) + 2),
                  grid[static_cast<std::size_t>(cell)])
            << cell;
      }
      // An inner line and the border.
      EXPECT_EQ(rig.kit->GetPoint(4, 2), lines ? kPanelGrey : 0);
      EXPECT_EQ(rig.kit->GetPoint(0, 2), lines ? kPanelGrey : kPanelCyan);
      EXPECT_EQ(rig.ed->grid.GridLinesOn, lines);
      EXPECT_TRUE(rig.kit->mouse_entered());
    }
  }
}

}  // namespace
}  // namespace brixo::test
