// Animate, Prev and AnPr clicked in a whole headless run of the program.
#include <gtest/gtest.h>

#include <string>

#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

IndexedImage Shot(const TempDir& dir, const std::string& name) {
  IndexedImage image;
  EXPECT_TRUE(ReadIndexedPng(dir.path() + "/" + name, &image)) << name;
  return image;
}

// Colour 2 in cell (10, 10) of slot 1 and colour 3 in cell (20, 20) of slot
// 2, AnimEnd stepped down to 2, then Animate, Prev and AnPr in turn.
std::string Script() {
  std::string s =
      "click 490 20\npress 41 41 left\nrelease\n"        // slot 1: colour 2 at (10, 10)
      "click 510 186\n"                                  // Frame: slot 2
      "click 497 20\npress 81 81 left\nrelease\n";       // colour 3 at (20, 20)
  for (int i = 0; i < 30; ++i) s += "rclick 610 246\n";  // AnimEnd 32 -> 2
  s += "click 560 230\nshot animate.png\n";              // Animate
  s += "press 510 125 left\nrelease\nshot prev.png\n";   // Prev
  s += "rclick 10 10\nshot still.png\nclick 10 10\nshot back.png\n";
  s += "press 510 140 left\nrelease\nshot anpr.png\n";  // AnPr
  s += "click 10 10\nshot back2.png\n";
  return s;
}

void ExpectEditorOnSlot2(const IndexedImage& image) {
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(image.at(558, 97), 3) << "preview pixel of cell (20, 20)";
  EXPECT_EQ(image.at(548, 87), 0) << "slot 1's pixel is not in slot 2";
  EXPECT_EQ(image.at(82, 82), 3) << "grid cell (20, 20)";
  EXPECT_EQ(image.at(42, 42), 0) << "grid cell (10, 10)";
}

TEST(AnimationRun, AnimatePrevAndAnPrFromThePanel) {
  TempDir dir;
  dir.Write("run.txt", Script());
  std::string out, err;
  const int status =
      RunBrixo(dir.path(), "--headless --script run.txt --machine disk=10000000000", &out, &err);
  ASSERT_EQ(status, 0) << err;

  SCOPED_TRACE("after Animate");
  ExpectEditorOnSlot2(Shot(dir, "animate.png"));

  for (const char* name : {"prev.png", "still.png", "anpr.png"}) {
    SCOPED_TRACE(name);
    const IndexedImage image = Shot(dir, name);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(image.at(120, 70), 3) << "cell (20, 20) at (100, 50) + (20, 20)";
    EXPECT_EQ(image.at(110, 60), 0);
    ASSERT_EQ(image.palette.size(), 256u);
    const std::array<std::uint8_t, 3> grey = {125, 125, 130};  // levels 31, 31, 32
    EXPECT_EQ(image.palette[254], grey);
  }
  for (const char* name : {"back.png", "back2.png"}) {
    SCOPED_TRACE(name);
    ExpectEditorOnSlot2(Shot(dir, name));
  }
}

}  // namespace
}  // namespace brixo::test
