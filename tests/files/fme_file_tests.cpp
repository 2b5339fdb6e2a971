// Single-frame files: the writer's byte layout, the raw and coded readers,
// and Extract then Load giving back the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "edit/grid.h"
#include "files/files_rig.h"
#include "files/fme_file.h"
#include "format/fme.h"
#include "format/pac.h"
#include "store/frame_store.h"

namespace brixo {
namespace {

using namespace format;

using test::Append;
using test::AsBytes;
using test::Bytes;
using test::Cell;
using test::FilesRig;
using test::Grid;
using test::GridOf;

// Only the cells of the square, so it can be compared directly with SlotGrid and GridOf.
Grid Working(Editor& ed) {
  return Grid(ed.grid.WorkGrid.begin(), ed.grid.WorkGrid.begin() + kGridCells);
}

// The frame of `cells` in slot 1, on screen, extracted to NAME.FME.
void Extract(FilesRig& r, const std::vector<Cell>& cells, const std::string& name) {
  // Storing and then showing the frame puts the editor in the state it has when a user extracts a
  // slot.
  r.PutFrame(1, cells);
  r.Show(1);
  r.ed().files.FmeName = name;
  WriteFmeFile(r.ed());
}

// NAME.FME read onto the (empty) slot 2.
void LoadOntoEmpty(FilesRig& r, const std::string& name) {
  // Slot 2 is made current first, because the reader lays the picture onto the frame being edited.
  r.Show(2);
  r.ed().files.FmeName = name;
  ReadFmeFile(r.ed());
}

// `data` is added as given, without padding or a check against w * h, so a test can make it too
// short for its header.
Bytes RawFile(int w, int h, const Bytes& data) {
  const auto header = EncodeFmeHeader(w, h);
  Bytes file(header.begin(), header.end());
  Append(file, data);
  return file;
}

// The smallest file: 56 bytes of header, the colour, and seven zeros after it. Where the cell
// stood is not recorded.
TEST(FmeWriter, OneCellFrameGivesThe64ByteFile) {
  FilesRig r;
  Extract(r, {{10, 20, 5}}, "ONE");
  Bytes expected;
  const auto header = EncodeFmeHeader(1, 1);
  expected.assign(header.begin(), header.end());
  Append(expected, {5, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.dir.Read("ONE.FME"), test::AsText(expected));
  // The frame stands as before, on screen and in its slot.
  EXPECT_EQ(Working(r.ed()), GridOf({{10, 20, 5}}));
  EXPECT_EQ(r.SlotGrid(1), GridOf({{10, 20, 5}}));
  EXPECT_EQ(r.kit().GetPoint(test::kPreviewX + 10, test::kPreviewY + 20), 5);

  // Loaded into an empty slot, the cell arrives at the corner and not at (10, 20).
  LoadOntoEmpty(r, "ONE");
  EXPECT_EQ(r.SlotGrid(2), GridOf({{0, 0, 5}}));
}

// Columns are stored from the bottom up: the cell in row 21 is colour 9 and comes before the 7 of
// row 20.
TEST(FmeWriter, TwoCellsOfAColumnAreWrittenBottomFirst) {
  FilesRig r;
  Extract(r, {{10, 20, 7}, {10, 21, 9}}, "TWO");
  const Bytes file = AsBytes(r.dir.Read("TWO.FME"));
  // 56 bytes of header and 10 of data, of which two are cells.
  ASSERT_EQ(file.size(), 66u);
  EXPECT_EQ(GetInt32(file, 32), 1);
  EXPECT_EQ(GetInt32(file, 36), 2);
  Bytes data = {9, 7};
  data.resize(10, 0);
  EXPECT_EQ(Bytes(file.begin() + 56, file.end()), data);

  LoadOntoEmpty(r, "TWO");
  EXPECT_EQ(r.SlotGrid(2), GridOf({{0, 0, 7}, {0, 1, 9}}));
}

// The writer goes over an existing file in place. Of 200 bytes the first 64 are replaced and the
// other 136 stay.
TEST(FmeWriter, ExistingLongerFileKeepsItsLengthAndTail) {
  FilesRig r;
  r.dir.Write("OLD.FME", std::string(200, '\xAB'));
  Extract(r, {{10, 20, 5}}, "OLD");
  const std::string file = r.dir.Read("OLD.FME");
  ASSERT_EQ(file.size(), 200u);
  const auto header = EncodeFmeHeader(1, 1);
  EXPECT_EQ(file.substr(0, 56), std::string(header.begin(), header.end()));
  // The length is given because the text holds zero bytes, which would otherwise end it after the
  // 5.
  EXPECT_EQ(file.substr(56, 8), std::string("\x05\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(file.substr(64), std::string(136, '\xAB'));
}

// A frame with no used cell has no extent to write, so not even an empty file appears.
TEST(FmeWriter, EmptyFrameIsNotWritten) {
  FilesRig r;
  Extract(r, {}, "NOTHING");
  EXPECT_FALSE(std::filesystem::exists("NOTHING.FME"));
}

// The shapes come back cell for cell, moved so that their extent starts at (0, 0).
TEST(FmeRoundTrip, ExtractThenLoadGivesBackEveryFrame) {
  std::vector<Cell> dense;
  std::mt19937 gen(9);
  for (int k = 0; k < kGridCells; ++k) {
    // About a third of the cells, in colours 1 to 253; 0 is blank, and 254 and 255 are the
    // panel's.
    if (gen() % 3 == 0) dense.push_back({k % 99, k / 99, static_cast<int>(1 + gen() % 253)});
  }
  // The two opposite corners stretch the extent over the whole square, so this frame must return
  // unmoved. They come last and so win if the loop already used those cells.
  dense.push_back({0, 0, 1});
  dense.push_back({98, 98, 2});
  std::vector<Cell> full_row, full_column;
  // One cell high and one cell wide, the narrowest extents that still reach both edges. The
  // colours 1 to 99 show any cell out of order.
  for (int i = 0; i < 99; ++i) {
    full_row.push_back({i, 50, 1 + i});
    full_column.push_back({30, i, 1 + i});
  }
  struct Case {
    const char* what;
    std::vector<Cell> cells;
  };
  const Case cases[] = {
      {"one cell in the corner", {{0, 0, 4}}},
      {"one cell inside", {{40, 60, 4}}},
      {"left and right edges", full_row},
      {"top and bottom edges", full_column},
      {"four corners", {{0, 0, 1}, {98, 0, 2}, {0, 98, 3}, {98, 98, 4}}},
      {"dense over the whole square", dense},
      {"a small shape", {{20, 20, 6}, {21, 20, 7}, {20, 23, 8}, {24, 22, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesRig r;
    Extract(r, c.cells, "TRIP");
    const Grid original = GridOf(c.cells);
    EXPECT_EQ(r.SlotGrid(1), original);
    LoadOntoEmpty(r, "TRIP");
    EXPECT_EQ(r.SlotGrid(2), test::MovedToCorner(original));
    EXPECT_EQ(Working(r.ed()), test::MovedToCorner(original));
  }
}

// With height 1 each column is one byte, so 4, 5, 6 must end up side by side and not on top of
// each other.
TEST(FmeReader, RawColumnsAreCutByTheirHeight) {
  FilesRig r;
  r.dir.Write("ROW.FME", test::AsText(RawFile(3, 1, {4, 5, 6})));
  LoadOntoEmpty(r, "ROW");
  EXPECT_EQ(r.SlotGrid(2), GridOf({{0, 0, 4}, {1, 0, 5}, {2, 0, 6}}));
}

// A raw picture has no see-through cells: its 0 clears the 8 at (0, 0). The cell at (5, 5) is
// outside the 2 x 2 rectangle and stays.
TEST(FmeReader, RawPictureReplacesItsRectangleOnly) {
  FilesRig r;
  r.PutFrame(3, {{0, 0, 8}, {1, 1, 8}, {5, 5, 8}, {1, 0, 8}});
  r.Show(3);
  // Two columns of two: column 0 bottom 2 top 0; column 1 bottom 3 top 4.
  r.dir.Write("OVER.FME", test::AsText(RawFile(2, 2, {2, 0, 3, 4})));
  r.ed().files.FmeName = "OVER";
  ReadFmeFile(r.ed());
  const Grid expected = GridOf({{0, 1, 2}, {1, 0, 4}, {1, 1, 3}, {5, 5, 8}});
  EXPECT_EQ(r.SlotGrid(3), expected);
  EXPECT_EQ(Working(r.ed()), expected);
  // The cell that became 0 is blank on the grid, the others show their colours.
  EXPECT_EQ(r.kit().GetPoint(2, 2), 0);
  // Grid cells are 4 pixels apart, and 2 pixels in from a cell's edge is inside it: column 1 is
  // tested at x = 6.
  EXPECT_EQ(r.kit().GetPoint(4 * 1 + 2, 2), 4);
  EXPECT_EQ(r.kit().GetPoint(4 * 5 + 2, 4 * 5 + 2), 8);
}

// A coded picture, unlike a raw one, goes to the middle of the square and leaves the cells it
// skips as they were.
TEST(FmeReader, CodedPictureIsCentredAndLaidOverTheFrame) {
  FilesRig r;
  r.PutFrame(3, {{49, 49, 8}, {49, 50, 8}, {10, 10, 8}});
  r.Show(3);
  Bytes file(kFmeHeaderBytes);
  const auto header = EncodeFmeHeader(2, 3);
  std::copy(header.begin(), header.end(), file.begin());
  // The two column starts lie far beyond the end of this short file, so they cannot be plain file
  // positions. They are 4 apart.
  Append(file, test::Le32(1000));
  Append(file, test::Le32(1004));
  Append(file, {0x02, 0x0A, 0x0B, 0x81, 0x81, 0x01, 0x0C});
  Append(file, Bytes(20, 0));
  // A 1 at offset 40 marks the picture as coded. Offset 44 takes the number of bytes after the
  // header: 8 of column starts, 7 of codes and 20 zeros make 35.
  PutInt32(file, 40, 1);
  PutInt32(file, 44, 35);
  r.dir.Write("CODED.FME", test::AsText(file));
  r.ed().files.FmeName = "CODED";
  ReadFmeFile(r.ed());
  // Columns 49 and 50, rows 50 and 51; row 49 is skipped and keeps its cell.
  EXPECT_EQ(r.SlotGrid(3),
            GridOf({{49, 49, 8}, {49, 50, 11}, {49, 51, 10}, {50, 50, 12}, {10, 10, 8}}));
}

TEST(FmeReader, RawFileCutShortDrawsWhatItHoldsAndSaysSo) {
  FilesRig r(test::kDismiss);
  // One byte less than the four cells need. Column 0 gets 1 at the bottom and 2 at the top, column
  // 1 gets 3 at the bottom, and its top cell stays blank.
  r.dir.Write("CUT.FME", test::AsText(RawFile(2, 2, {1, 2, 3})));
  LoadOntoEmpty(r, "CUT");
  EXPECT_EQ(r.SlotGrid(2), GridOf({{0, 1, 1}, {0, 0, 2}, {1, 1, 3}}));
  EXPECT_TRUE(test::ShowedMessage(r, "Short file  ", "CUT.FME     "));
}

// The file exists, so the lookup succeeds and only the opening fails. Slot, grid and preview must
// all be as before.
TEST(FmeReader, FileThatCannotBeOpenedChangesNothing) {
  FilesRig r(test::kDismiss);
  r.dir.Write("ANY.FME", test::AsText(RawFile(1, 1, {7})));
  r.PutFrame(2, {{3, 3, 3}});
  r.Show(2);
  const Bytes preview = r.PreviewPixels();
  r.ed().files.FmeName = "ANY";
  {
    // Held for the read alone, so that descriptors are available again when the checks run.
    test::NoFreeDescriptors full;
    ReadFmeFile(r.ed());
  }
  EXPECT_TRUE(test::ShowedMessage(r, "Cant open   ", ""));
  EXPECT_EQ(r.SlotGrid(2), GridOf({{3, 3, 3}}));
  EXPECT_EQ(Working(r.ed()), GridOf({{3, 3, 3}}));
  EXPECT_EQ(r.PreviewPixels(), preview);
}

// Random headers and data, read over and over into one editor; pixels outside the grid and the
// preview must not change.
TEST(FmeReader, HostileHeadersNeverDrawOutsideTheFrame) {
  std::string script;
  // More dismissals than rounds, as a round may end with a message.
  for (int i = 0; i < 200; ++i) script += test::kDismiss;
  FilesRig r(script);
  std::mt19937 gen(21);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(gen);
  };
  r.Show(1);
  const auto pixels = r.kit().display().pixels();
  // A copy, since the display's own pixels change with each read.
  const Bytes before(pixels.begin(), pixels.end());
  for (int round = 0; round < 150; ++round) {
    // The range goes past what 16 bits hold, in both directions.
    Bytes file = RawFile(uniform(-40000, 40000), uniform(-40000, 40000), {});
    if (round % 2 == 0) {
      // Every other round gets sizes near those of a real frame, or few rounds would come as far
      // as drawing anything.
      PutInt32(file, 32, uniform(-3, 120));
      PutInt32(file, 36, uniform(-3, 120));
    }
    PutInt32(file, 40, round % 3 == 0 ? 1 : 0);
    // The size field is picked without regard to the bytes that follow, so it may be negative, too
    // small or too large.
    PutInt32(file, 44, uniform(-100, 40000));
    // Up to 12000 bytes of one value: enough, at times, for a full picture of 99 * 99 = 9801
    // cells.
    file.resize(file.size() + static_cast<std::size_t>(uniform(0, 12000)),
                static_cast<std::uint8_t>(uniform(0, 255)));
    r.dir.Write("HOSTILE.FME", test::AsText(file));
    r.ed().files.FmeName = "HOSTILE";
    ReadFmeFile(r.ed());
    const auto now = r.kit().display().pixels();
    for (std::size_t i = 0; i < now.size(); ++i) {
      const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
      // The preview covers 99 pixels each way, 538 to 636 and 77 to 175. The grid ends at 4 * 99 =
      // 396.
      const bool preview = x >= 538 && x <= 636 && y >= 77 && y <= 175;
      const bool grid = x <= 396 && y <= 396;
      if (!preview && !grid && now[i] != before[i]) {
        FAIL() << "round " << round << " drew at " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace brixo
