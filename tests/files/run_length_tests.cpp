// The decoder of run-length coded columns, drawn into the preview square.
#include <gtest/gtest.h>

#include <random>

#include "files/files_rig.h"
#include "files/fme_file.h"
#include "format/fme.h"
#include "format/pac.h"

namespace brixo {
namespace {

using namespace format;

using test::Bytes;
using test::kPreviewX;
using test::kPreviewY;

// A pixel in screen coordinates. The defaulted comparison lets whole lists be compared at once.
struct Pixel {
  int x, y, colour;
  bool operator==(const Pixel&) const = default;
};

// A coded frame file: the header, the column table, D and 20 margin bytes.
Bytes CodedFile(int w, int h, const std::vector<std::int32_t>& table, const Bytes& d) {
  Bytes file(kFmeHeaderBytes);
  const auto header = EncodeFmeHeader(w, h);
  std::copy(header.begin(), header.end(), file.begin());
  for (std::int32_t entry : table) test::Append(file, test::Le32(entry));
  test::Append(file, d);
  test::Append(file, Bytes(20, 0xEE));
  // The encoder writes 0 for both fields, so they are set afterwards. The coded size can be known
  // only once everything is appended, as it counts the table, the data and the margin but not the
  // header.
  PutInt32(file, 40, 1);
  PutInt32(file, 44, static_cast<std::int32_t>(file.size() - kFmeHeaderBytes));
  return file;
}

class Decoder : public ::testing::Test {
 protected:
  Decoder() {
    rig.kit->SetMode640();
    // Another frame in the preview square, so that drawn pixels show.
    for (int y = 0; y < 99; ++y) {
      for (int x = 0; x < 99; ++x) {
        // The pattern uses colours 100 to 149, which the fixed examples below never draw, so each
        // pixel they draw differs from it.
        rig.kit->DrawPoint(1, 100 + (x + y) % 50, kPreviewX + x, kPreviewY + y);
      }
    }
    // Taken after the pattern is drawn, or the pattern itself would count as a change.
    before = Screen();
  }

  Bytes Screen() {
    auto pixels = rig.kit->display().pixels();
    return Bytes(pixels.begin(), pixels.end());
  }

  // Decoded by the format layer and drawn as the frame reader draws it.
  void Decode(const Bytes& file, int w, int h) { Decode(file, w, h, GetInt32(file, 44)); }
  void Decode(const Bytes& file, int w, int h, int l) {
    FrameLayer layer;
    DecodeFmeColumns(file, w, h, l, layer);
    DrawFrameLayer(*rig.ed, layer);
  }

  // Every pixel of the screen that differs from before the decoding.
  std::vector<Pixel> Changed() {
    const Bytes after = Screen();
    std::vector<Pixel> out;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] != before[i]) {
        // The screen is stored in rows of 640, so pixels are listed from top to bottom and then
        // from left to right. Expected lists must keep that order.
        out.push_back({static_cast<int>(i % 640), static_cast<int>(i / 640), after[i]});
      }
    }
    return out;
  }

  test::Rig rig;
  Bytes before;
};

TEST_F(Decoder, WorkedExampleDrawsThreePixelsOverTheFrame) {
  // Table entries count from the first one, so column 2 starts at byte 1004 - 1000 = 4. Column 1
  // reads 0x02 as two pixels, 10 and then 11 above it, and 0x81 as one row skipped. Column 2 skips
  // one row and draws 12 level with the 11.
  const Bytes d = {0x02, 0x0A, 0x0B, 0x81, 0x81, 0x01, 0x0C};
  const Bytes file = CodedFile(2, 3, {1000, 1004}, d);
  // Two table entries of 4 bytes, 7 data bytes and 20 margin bytes.
  ASSERT_EQ(GetInt32(file, 44), 35);
  Decode(file, 2, 3);
  const std::vector<Pixel> expected = {{587, 127, 11}, {588, 127, 12}, {587, 128, 10}};
  EXPECT_EQ(Changed(), expected);
}

TEST_F(Decoder, ControlBytesOfOneColumn) {
  // One column of height 98: column 1 at x = 538 + 49 + 1, row count r at y = 175 - r.
  struct Case {
    const char* what;
    int w;
    Bytes d;
    std::vector<Pixel> drawn;
  };
  // A control byte from 128 up skips that many rows less 128: 0xB2 is 178, so 50 rows, and y is
  // 175 - 50 = 125. Lower values announce that many pixels. 0xE2 skips 98 rows, so the 7 lands at
  // y 77 and the 8 would lie above the frame.
  const Case cases[] = {
      {"skip 128 passes no row", 1, {0x80, 0x01, 0x05}, {{588, 175, 5}}},
      {"skip 50 rows", 1, {0xB2, 0x01, 0x05}, {{588, 125, 5}}},
      {"skip 255 passes 127 rows, past the limit", 1, {0xFF, 0x01, 0x05}, {}},
      {"literal of no pixels", 1, {0x00, 0x01, 0x09}, {{588, 175, 9}}},
      {"no columns", 0, {0x01, 0x05}, {}},
      {"the last row", 1, {0xE2, 0x02, 0x07, 0x08}, {{588, 77, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With one column the entry's value has no effect, because only its distance from the first
    // entry counts.
    const Bytes file = CodedFile(c.w, 98, std::vector<std::int32_t>(c.w, 7), c.d);
    Decode(file, c.w, 98);
    EXPECT_EQ(Changed(), c.drawn);
    // Puts the old colours back, so that the next case starts from the same picture.
    for (const Pixel& p : c.drawn) rig.kit->DrawPoint(1, before[p.y * 640 + p.x], p.x, p.y);
  }
}

TEST_F(Decoder, LiteralRunIsCutAtNinetyNineBytesOfTheColumn) {
  // The control byte is itself one of the 99, which leaves 98 of the 120 pixels, at y 175 up to
  // 78.
  Bytes d = {120};
  d.insert(d.end(), 120, 3);
  Decode(CodedFile(1, 98, {0}, d), 1, 98);
  const std::vector<Pixel> changed = Changed();
  ASSERT_EQ(changed.size(), 98u);  // rows 0..97 of the column; its top row is not reached
  for (const Pixel& p : changed) {
    EXPECT_EQ(p.x, 588);
    EXPECT_EQ(p.colour, 3);
    EXPECT_GE(p.y, 78);
  }
}

// Equal entries give column 1 a length of zero, so the data belongs to column 2. Two columns start
// at x 587, which puts the 7 at 588.
TEST_F(Decoder, EqualTableEntriesLeaveTheFirstColumnEmpty) {
  Decode(CodedFile(2, 98, {100, 100}, {0x01, 0x07}), 2, 98);
  const std::vector<Pixel> expected = {{588, 175, 7}};
  EXPECT_EQ(Changed(), expected);
}

TEST_F(Decoder, MalformedDataNeverDrawsOutsideTheFrameNorReadsPastTheFile) {
  std::mt19937 gen(5);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(gen);
  };
  for (int round = 0; round < 400; ++round) {
    const int w = uniform(-3, 98);
    const int h = uniform(-3, 98);
    Bytes file(kFmeHeaderBytes + static_cast<std::size_t>(uniform(0, 700)));
    for (std::size_t i = kFmeHeaderBytes; i < file.size(); ++i) {
      file[i] = static_cast<std::uint8_t>(uniform(0, 255));
    }
    // Small table entries now and then, so that columns start inside D.
    for (std::size_t i = kFmeHeaderBytes; round % 2 == 0 && i + 4 <= file.size() && i < 120;
         i += 4) {
      PutInt32(file, i, uniform(-4, 300));
    }
    const int l = uniform(-50, 900);  // often more than the file holds
    Decode(file, std::max(w, 0), std::max(h, 0), l);
    for (const Pixel& p : Changed()) {
      ASSERT_TRUE(p.x >= kPreviewX && p.x <= kPreviewX + 98 && p.y >= kPreviewY &&
                  p.y <= kPreviewY + 98)
          << "round " << round << " drew at " << p.x << ", " << p.y;
    }
  }
}

}  // namespace
}  // namespace brixo
