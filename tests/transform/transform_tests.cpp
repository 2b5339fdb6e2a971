/*
 * Checks the seven frame transforms against three independent descriptions: a table of landing
 * places, a coordinate formula for each transform, and sequences that must cancel or equal another
 * transform. Each test starts a fresh editor on slot 7, draws a frame, applies transforms and
 * reads back WorkGrid; most also compare the screen, and some the stored slot. Frames are 99 x 99,
 * row by row, so pixel (x, y) is element y * 99 + x. The last tests cover where the input is read
 * from, empty results and the wait for the mouse button.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "edit/frame_helpers.h"
#include "edit/grid.h"
#include "screen/dialogs.h"
#include "screen/geometry.h"
#include "store/frame_store.h"
#include "store/store_rig.h"
#include "support/rig.h"
#include "transform/transforms.h"

namespace brixo {
namespace {

using T = Transform;

// An editor after start-up, editing slot 7.
class TransformRig : public test::StoreRig {
 public:
  explicit TransformRig(std::string_view script = "") : StoreRig(script) {
    // Set after the base constructor has emptied the store. ApplyTransform stores its result in
    // the current slot, so the checks of slot 7 depend on this.
    ed().store.CurrentFrame = 7;
  }
};

struct At {
  int x, y;
};

// The points are where A, B, C and P land after the transform, not where they are painted. A, B
// and C form a lopsided corner, one step along x and two along y, so every turn or mirror leaves
// them in a different arrangement.
struct ExampleCase {
  T t;
  std::string name;
  At a, b, c, p;
};

class WorkedExampleTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(WorkedExampleTest, FourPixelsLandWhereTheTableSays) {
  const ExampleCase e = GetParam();
  TransformRig r;
  test::PaintAt(r.ed(), 0, 0, 11);    // A
  test::PaintAt(r.ed(), 1, 0, 12);    // B
  test::PaintAt(r.ed(), 0, 2, 13);    // C
  test::PaintAt(r.ed(), 10, 20, 14);  // P

  ApplyTransform(r.ed(), e.t);

  // The whole frame is compared, so a pixel left behind at its old place fails as surely as one
  // that lands wrongly. For LSM, P goes from (10, 20) to (20, 10), which is element 10 * 99 + 20 =
  // 1010.
  std::vector<std::int16_t> expected(kGridCells + 1, 0);
  expected[e.a.y * 99 + e.a.x] = 11;
  expected[e.b.y * 99 + e.b.x] = 12;
  expected[e.c.y * 99 + e.c.x] = 13;
  expected[e.p.y * 99 + e.p.x] = 14;
  EXPECT_EQ(r.Frame(), expected);
  EXPECT_TRUE(test::ScreenMatchesGrid(r.ed()));
  // Stored in the current slot at once, and kept on screen.
  EXPECT_EQ(r.StoredGrid(7), expected);
  EXPECT_EQ(r.ed().store.FrameInfo[7].InUse, 1);
  // The store began empty, so storing the result counts slot 7 as the first frame.
  EXPECT_EQ(r.ed().store.FrameCount, 1);
}

// Coordinates run from 0 to 98, so a mirrored one is 98 minus the old. CW, for example, takes (x,
// y) to (98 - y, x): P at (10, 20) lands on (78, 10), and the corner A on (98, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, WorkedExampleTest,
    ::testing::Values(ExampleCase{T::LSM, "LSM", {0, 0}, {0, 1}, {2, 0}, {20, 10}},
                      ExampleCase{T::UDM, "UDM", {0, 98}, {1, 98}, {0, 96}, {10, 78}},
                      ExampleCase{T::CCW, "CCW", {0, 98}, {0, 97}, {2, 98}, {20, 88}},
                      ExampleCase{T::RSM, "RSM", {98, 98}, {98, 97}, {96, 98}, {78, 88}},
                      ExampleCase{T::RLM, "RLM", {98, 0}, {97, 0}, {98, 2}, {88, 20}},
                      ExampleCase{T::CW, "CW", {98, 0}, {98, 1}, {96, 0}, {78, 10}},
                      ExampleCase{T::D, "D", {98, 98}, {97, 98}, {98, 96}, {88, 78}}),
    [](const auto& tp) { return tp.param.name; });

// Where the old frame's pixel for new(x, y) comes from.
struct MappingCase {
  T t;
  std::string name;
  // This runs backwards compared with the table above: it takes a new position and gives the old
  // one. For CW, new (78, 10) gives old (10, 98 - 78) = (10, 20), the place where P was painted.
  At (*source)(int x, int y);
};

class MappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTest, EveryPixelOfARandomFrameMoves) {
  const MappingCase m = GetParam();
  TransformRig r;
  test::RandomFrame(r.ed(), 4242);
  // A copy taken before the transform, because WorkGrid is overwritten with the result.
  const auto old = r.Frame();

  ApplyTransform(r.ed(), m.t);

  for (int y = 0; y < 99; ++y) {
    for (int x = 0; x < 99; ++x) {
      const At s = m.source(x, y);
      ASSERT_EQ(r.ed().grid.WorkGrid[y * 99 + x], old[s.y * 99 + s.x]) << x << "," << y;
    }
  }
  // The 99 * 99 = 9801 pixels fill elements 0 to 9800; this extra element belongs to no pixel and
  // must stay 0.
  EXPECT_EQ(r.ed().grid.WorkGrid[9801], 0);
  EXPECT_TRUE(test::ScreenMatchesGrid(r.ed()));
  EXPECT_EQ(r.StoredGrid(7), r.Frame());

  // The stored picture is the new preview square, with its blank extra
  // column and row.
  const auto image = r.StoredImage(7);
  // The picture starts with two 16-bit words, low byte first. Each holds 99, one less than the 100
  // pixels in a stored row or column.
  EXPECT_EQ(image[0] | image[1] << 8, 99);
  EXPECT_EQ(image[2] | image[3] << 8, 99);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const int want = x < 99 && y < 99 ? r.ed().grid.WorkGrid[y * 99 + x] : 0;
      // Pixels follow the 4 header bytes, one byte each and 100 to a row, so (0, 1) is byte 104.
      // Column 99 and row 99 are the blank extras.
      ASSERT_EQ(image[4 + static_cast<std::size_t>(y * 100 + x)], want) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Result, MappingTest,
                         ::testing::Values(MappingCase{T::LSM, "LSM",
                                                       [](int x, int y) {
                                                         return At{y, x};
                                                       }},
                                           MappingCase{T::UDM, "UDM",
                                                       [](int x, int y) {
                                                         return At{x, 98 - y};
                                                       }},
                                           MappingCase{T::CCW, "CCW",
                                                       [](int x, int y) {
                                                         return At{98 - y, x};
                                                       }},
                                           MappingCase{T::RSM, "RSM",
                                                       [](int x, int y) {
                                                         return At{98 - y, 98 - x};
                                                       }},
                                           MappingCase{T::RLM, "RLM",
                                                       [](int x, int y) {
                                                         return At{98 - x, y};
                                                       }},
                                           MappingCase{T::CW, "CW",
                                                       [](int x, int y) {
                                                         return At{y, 98 - x};
                                                       }},
                                           MappingCase{T::D, "D",
                                                       [](int x, int y) {
                                                         return At{98 - x, 98 - y};
                                                       }}),
                         [](const auto& tp) { return tp.param.name; });

// Two sequences of transforms that must turn the same starting frame into the same result.
struct IdentityCase {
  std::string name;
  std::vector<T> sequence;
  std::vector<T> same_as;  // empty: the frame it started from
};

class IdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTest, SequencesAgree) {
  const IdentityCase c = GetParam();
  TransformRig r;
  test::RandomFrame(r.ed(), 77);
  const auto start = r.Frame();
  // With an empty same_as nothing is applied, and the expected frame is the start itself.
  for (T t : c.same_as) ApplyTransform(r.ed(), t);
  const auto expected = r.Frame();

  TransformRig s;
  test::RandomFrame(s.ed(), 77);
  // Both editors must begin with the same random frame, or comparing their results would prove
  // nothing.
  ASSERT_EQ(s.Frame(), start);
  for (T t : c.sequence) ApplyTransform(s.ed(), t);
  EXPECT_EQ(s.Frame(), expected);
  EXPECT_TRUE(test::ScreenMatchesGrid(s.ed()));
}

// Order matters in the mixed pairs. LSM takes (x, y) to (y, x) and RLM then gives (98 - y, x),
// which is CW; the other way round, (98 - x, y) becomes (y, 98 - x), which is CCW.
INSTANTIATE_TEST_SUITE_P(
    Inverses, IdentityTest,
    ::testing::Values(IdentityCase{"RLMTwice", {T::RLM, T::RLM}, {}},
                      IdentityCase{"UDMTwice", {T::UDM, T::UDM}, {}},
                      IdentityCase{"LSMTwice", {T::LSM, T::LSM}, {}},
                      IdentityCase{"RSMTwice", {T::RSM, T::RSM}, {}},
                      IdentityCase{"DTwice", {T::D, T::D}, {}},
                      IdentityCase{"CWThenCCW", {T::CW, T::CCW}, {}},
                      IdentityCase{"CCWThenCW", {T::CCW, T::CW}, {}},
                      IdentityCase{"CWTwiceIsD", {T::CW, T::CW}, {T::D}},
                      IdentityCase{"LSMThenRLMIsCW", {T::LSM, T::RLM}, {T::CW}},
                      IdentityCase{"RLMThenLSMIsCCW", {T::RLM, T::LSM}, {T::CCW}}),
    [](const auto& tp) { return tp.param.name; });

TEST(Transform, ReadsThePreviewAndStoresAnEmptyResultAsNotInUse) {
  TransformRig r;
  test::PaintAt(r.ed(), 4, 4, 9);
  SaveFrame(r.ed());  // slot 7 in use; the grid and preview are blank again
  ASSERT_EQ(r.ed().store.FrameCount, 1);

  // The preview is the input: pixels that WorkGrid does not hold come back.
  r.kit().FillBox(platform::kSet, 3, 538, 77, 636, 175);
  ApplyTransform(r.ed(), T::CW);
  // A frame of one colour looks the same after any turn, so all 9801 pixels are 3 and only the
  // extra element is 0.
  EXPECT_EQ(r.Frame(), [] {
    std::vector<std::int16_t> all(kGridCells + 1, 3);
    all[kGridCells] = 0;
    return all;
  }());

  // A blank preview gives an empty frame and an unused slot.
  ClearFrame(r.ed());
  // Slot 7 was in use until now, so this checks that storing an empty result takes the mark away
  // and lowers the count again.
  ApplyTransform(r.ed(), T::D);
  EXPECT_EQ(r.Frame(), std::vector<std::int16_t>(kGridCells + 1, 0));
  EXPECT_TRUE(test::ScreenMatchesGrid(r.ed()));
  EXPECT_EQ(r.ed().store.FrameInfo[7].InUse, 0);
  EXPECT_EQ(r.ed().store.FrameCount, 0);
}

TEST(Transform, WaitsForTheReleaseUnlessTold) {
  for (ReleaseWait wait : {ReleaseWait::kWait, ReleaseWait::kSkip}) {
    // ReadMouse takes in the press, leaving the hold and the release in the script. With kWait the
    // transform must read on until the button is up; with kSkip it returns while the button still
    // reads 1.
    TransformRig r("press 560 335 left\nhold 5\nrelease\n");
    ReadMouse(r.ed());
    ASSERT_EQ(r.ed().input.MouseButtons, 1);
    ApplyTransform(r.ed(), T::LSM, wait);
    EXPECT_EQ(r.ed().input.MouseButtons, wait == ReleaseWait::kSkip ? 1 : 0);
  }
}

}  // namespace
}  // namespace brixo
