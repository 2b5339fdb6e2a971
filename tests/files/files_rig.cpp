/*
 * Builds a working editor for the file tests and gives them ways to fill slots, look at the
 * results and make file operations fail. The constructor brings up store, screen and panel in that
 * order; PutFrame and Show then go through the editor's own grid and store routines, while
 * SlotGrid, SlotImage and PreviewPixels read back what those left in memory and on the screen.
 * ShowedMessage works afterwards, from the screens the host kept at each press. The two limit
 * classes change settings of the whole process and put them back when they go out of scope.
 */
#include "files/files_rig.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "edit/grid.h"
#include "screen/geometry.h"
#include "screen/panel.h"
#include "screen/screen_match.h"
#include "store/frame_store.h"

namespace brixo::test {

::testing::AssertionResult ShowedMessage(const FilesRig& r, std::string_view line1,
                                         std::string_view line2) {
  // The box's two 12-character lines over the preview at (538, 77).
  constexpr int kLineX = 538 + 2;
  constexpr int kLine1Y = 77 + 2;
  constexpr int kLine2Y = 77 + 16;
  constexpr int kText = 255;
  constexpr int kField = 254;
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  // A box is gone once it is dismissed, so it is looked for in the screens saved at the moment of
  // each press.
  for (const std::vector<std::uint8_t>& screen : r.rig.host->ScreensAtPresses()) {
    // A screen of another size cannot be indexed as 640 x 480.
    if (screen.size() != static_cast<std::size_t>(kWidth) * kHeight) continue;
    const ScreenView view{screen, kWidth, kHeight};
    // An empty line matches anything; with both empty the first full-size screen is enough.
    if ((line1.empty() || ShowsText(view, line1, kLineX, kLine1Y, kText, kField)) &&
        (line2.empty() || ShowsText(view, line2, kLineX, kLine2Y, kText, kField))) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure()
         << "no press dismissed a box showing \"" << line1 << "\" / \"" << line2 << "\"";
}

// The store must exist before it is initialised, and the mode must be set before the palette is
// read from the display and the panel drawn.
FilesRig::FilesRig(std::string_view script) : rig(script) {
  AllocateFrameStore(ed());
  InitFrameStore(ed());
  kit().SetMode640();
  kit().PaletteGet(ed().colour.PaletteBytes, 0, 255);
  BuildScreenTables(ed());
  DrawPanel(ed());
  kit().MouseEnter();
}

// Builds the frame in the grid and saves it the way the editor would. CurrentFrame is set first
// because the save goes to that slot; the slot stays current afterwards.
void FilesRig::PutFrame(int slot, const std::vector<Cell>& cells) {
  Editor& e = ed();
  e.store.CurrentFrame = static_cast<std::int16_t>(slot);
  ClearFrame(e);
  for (const Cell& c : cells) {
    e.grid.WorkGrid[static_cast<std::size_t>(c.row * 99 + c.column)] =
        static_cast<std::int16_t>(c.colour);
  }
  // Cells and preview are drawn before the save, because a slot keeps a preview picture besides
  // its cells.
  PaintUsedCells(e);
  DrawPreviewFromGrid(e);
  SaveFrame(e);
}

// Clearing comes first, so nothing of the previous frame remains under the slot's picture and
// cells.
void FilesRig::Show(int slot) {
  ed().store.CurrentFrame = static_cast<std::int16_t>(slot);
  ClearFrame(ed());
  ShowFrameImage(ed());
  LoadGridColours(ed());
}

// Slots count from 1 but lie from offset 0, hence slot - 1. Reads the store itself, not WorkGrid,
// so cells painted but not yet saved do not appear.
Grid FilesRig::SlotGrid(int slot) {
  Bytes bytes(kGridBytes);
  EXPECT_NE(kit().XmsGet(ed().store.GridHandle, (slot - 1) * kGridStride, bytes.data(), kGridBytes),
            0);
  Grid grid(kGridCells);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Cells are 16-bit words, low byte first: bytes 5, 0 give 5.
    grid[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return grid;
}

Bytes FilesRig::SlotImage(int slot) {
  Bytes bytes(kFrameBytes);
  EXPECT_NE(
      kit().XmsGet(ed().store.FrameHandle, (slot - 1) * kFrameStride, bytes.data(), kFrameBytes),
      0);
  return bytes;
}

// Taken from the screen, so it shows what was drawn even if nothing was stored. Cell (10, 20) is
// at 20 * 99 + 10 = 1990.
Bytes FilesRig::PreviewPixels() {
  Bytes out;
  for (int y = 0; y < 99; ++y) {
    for (int x = 0; x < 99; ++x) {
      out.push_back(static_cast<std::uint8_t>(kit().GetPoint(kPreviewX + x, kPreviewY + y)));
    }
  }
  return out;
}

// Cells not named are 0, and a cell named twice takes its last colour, as in PutFrame. Columns and
// rows must be 0 to 98; nothing checks them.
Grid GridOf(const std::vector<Cell>& cells) {
  Grid grid(kGridCells);
  for (const Cell& c : cells) {
    grid[static_cast<std::size_t>(c.row * 99 + c.column)] = static_cast<std::int16_t>(c.colour);
  }
  return grid;
}

// The expected result of an extract and load, since a frame file does not record where the picture
// stood. Cells (10, 20) and (10, 21) become (0, 0) and (0, 1). A blank grid gives a blank grid:
// the second loop then finds nothing to move.
Grid MovedToCorner(const Grid& grid) {
  int top = 99, left = 99;
  for (int k = 0; k < kGridCells; ++k) {
    if (grid[static_cast<std::size_t>(k)] > 0) {
      top = std::min(top, k / 99);
      left = std::min(left, k % 99);
    }
  }
  Grid moved(kGridCells);
  for (int k = 0; k < kGridCells; ++k) {
    if (grid[static_cast<std::size_t>(k)] > 0) {
      moved[static_cast<std::size_t>((k / 99 - top) * 99 + (k % 99 - left))] =
          grid[static_cast<std::size_t>(k)];
    }
  }
  return moved;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Low byte first; negative values come out in two's complement, so -3 gives FD FF.
Bytes Le16(int value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
}

// Shifting the unsigned copy keeps the bit pattern of negative sizes: -2 gives FE FF FF FF.
Bytes Le32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
          static_cast<std::uint8_t>((bits >> 16) & 0xFF),
          static_cast<std::uint8_t>((bits >> 24) & 0xFF)};
}

// `more` must not be `out` itself, as the insertion may move its bytes.
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Every level is below 64, so masking to six bits changes nothing. Entry 100, at byte 300, is (36,
// 25, 44).
Bytes TestPalette() {
  Bytes palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i % 64);
    palette[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((i / 4) % 64);
    palette[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>((3 * i) % 64);
  }
  return palette;
}

// 17 + 2 + 768 = 787 bytes, the shortest complete pack.
Bytes EmptyPack(std::string_view title) {
  Bytes file = AsBytes(FixedText(title, 17));
  Append(file, {0, 0});
  Append(file, TestPalette());
  return file;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  old_soft_ = limit.rlim_cur;
  // Past the limit a write fails with EFBIG instead of ending the process.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again.
  limit.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// The limit goes back before the signal handler, so no write in between can end the process.
FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_soft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

NoFreeDescriptors::NoFreeDescriptors() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  old_soft_ = limit.rlim_cur;
  // The lowest free descriptor is the one the next open would get.
  const int lowest = ::open("/dev/null", O_RDONLY);
  EXPECT_GE(lowest, 0);
  ::close(lowest);
  // The limit is one more than the highest number allowed. All descriptors below the lowest free
  // one are taken, so the next open has none to use; files already open keep working.
  limit.rlim_cur = static_cast<rlim_t>(lowest);
  EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

NoFreeDescriptors::~NoFreeDescriptors() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = old_soft_;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Sorted because directory iteration has no fixed order.
std::vector<std::string> NamesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace brixo::test
