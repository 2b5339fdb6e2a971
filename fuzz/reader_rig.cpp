/*
 * Hosts one editor in a temporary directory and checks what a file reader under test did to it. A
 * target that checks the screen or the store first puts the slots in a known state, then marks
 * where drawing is allowed, then takes a reference of screen, store and layout; the later checks
 * compare against that copy, so it must exist before they run. Between inputs the target writes
 * used slots back from the same copy instead of starting the editor again. Command-line paths have
 * to be made absolute before the rig is first built, because building it changes the working
 * directory.
 */
#include "reader_rig.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "control/startup.h"
#include "edit/grid.h"
#include "store/frame_store.h"

namespace brixo::fuzz {

namespace {

// Pixel (x, y) has index y * kWidth + x in the display's pixels, the saved screen and the mask of
// allowed pixels, so the three must keep the same row length.
constexpr int kWidth = platform::Display::kMaxWidth;
constexpr int kHeight = platform::Display::kMaxHeight;
constexpr std::size_t kFrameAreaBytes = static_cast<std::size_t>(kFrameAreaKb) * 1024;
constexpr std::size_t kGridAreaBytes = static_cast<std::size_t>(kGridAreaKb) * 1024;
constexpr std::size_t kSlotsEnd = static_cast<std::size_t>(kSlots);
constexpr std::size_t kBlockPixels = 4;        // the block image's header bytes
constexpr int kCapturedSide = kFrameSide + 1;  // the store captures 100 x 100 pixels

// Slots count from 1, so slot 1 starts at byte 0 and slot 3 at 2 * kFrameStride. Slot 0 would wrap
// around to a huge offset.
std::size_t FrameOffset(int slot) { return static_cast<std::size_t>(slot - 1) * kFrameStride; }
std::size_t GridOffset(int slot) { return static_cast<std::size_t>(slot - 1) * kGridStride; }

// Whether two byte ranges are equal. A plain loop rather than memcmp: the
// sanitizer's memcmp checks the whole range on every call, which would cost
// more than the reader under test.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Collects the differing bits of the whole range without an early exit; one unequal byte leaves
  // it nonzero.
  unsigned difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

bool SameLayout(const LayoutState& a, const LayoutState& b) {
  auto same_point = [](Point p, Point q) { return p.x == q.x && p.y == q.y; };
  return a.CellSize == b.CellSize && a.GridColumns == b.GridColumns && a.GridRows == b.GridRows &&
         same_point(a.SwatchOrigin, b.SwatchOrigin) && a.SwatchSize == b.SwatchSize &&
         same_point(a.PreviewOrigin, b.PreviewOrigin) && a.PreviewWidth == b.PreviewWidth &&
         a.PreviewHeight == b.PreviewHeight && a.CellRects == b.CellRects &&
         a.SwatchRects == b.SwatchRects && a.ButtonRects == b.ButtonRects &&
         a.ColourColumnRects == b.ColourColumnRects;
}

// Removes the temporary directory when the process ends normally.
std::string& DirectoryToRemove() {
  static std::string dir;
  return dir;
}

void RemoveDirectory() {
  // With an error_code a failed removal is ignored; an exception leaving an exit handler would end
  // the process abnormally.
  std::error_code ec;
  if (!DirectoryToRemove().empty()) std::filesystem::remove_all(DirectoryToRemove(), ec);
}

}  // namespace

// Low byte first, then read as signed: 34 12 (hex) gives 4660 and FF FF gives -1. Both bytes must
// lie inside the span, as nothing is checked here.
std::int16_t Le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int32_t Le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // The top byte is widened to unsigned before its shift, because a byte of 80 hex or more would
  // reach the sign bit of an int.
  const std::uint32_t value = bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
                              (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
  return static_cast<std::int32_t>(value);
}

// The span points into this image: it shows new bytes once the image is read again and dangles
// once its buffer is reallocated or gone.
std::span<const std::uint8_t> StoreImage::FrameSlot(int slot) const {
  return std::span<const std::uint8_t>(frames).subspan(FrameOffset(slot), kFrameBytes);
}

std::span<const std::uint8_t> StoreImage::GridSlot(int slot) const {
  return std::span<const std::uint8_t>(grids).subspan(GridOffset(slot), kGridBytes);
}

Grid StoreImage::GridWords(int slot) const {
  const std::span<const std::uint8_t> bytes = GridSlot(slot);
  Grid words(kGridBytes / 2);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = Le16(bytes, 2 * i);
  return words;
}

ReaderRig::ReaderRig() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brixo-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in the pattern itself, so the directory's name is known only
  // after the call.
  Require(mkdtemp(pattern.data()) != nullptr, "a temporary directory can be made");
  dir_ = pattern;
  // From here on relative names, such as those given to WriteInput and those the editor opens,
  // resolve inside the temporary directory. It has to come before start-up.
  Require(chdir(dir_.c_str()) == 0, "the temporary directory can be entered");
  // The first call creates the static string before the handler is registered. Exit work runs in
  // reverse order, so the handler still finds the string alive.
  DirectoryToRemove() = dir_;
  std::atexit(RemoveDirectory);

  console_ = std::fopen("/dev/null", "w");
  Require(console_ != nullptr, "the console can be opened");
  platform::MachineProfile profile;
  profile.disk_bytes = 100'000'000;  // no low-space warning, whatever the real disk holds
  // Each object is handed the one made before it, so the order is host, kit, editor; the
  // destructor takes the editor and the kit down in reverse and closes the console last.
  host_ = std::make_unique<FuzzHost>();
  kit_ = std::make_unique<platform::Kit>(*host_, profile, console_);
  ed_ = std::make_unique<Editor>(*kit_);
  Run(Startup, "start-up ran to the main loop");
  // No pixel may change until a target allows it.
  allowed_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
}

ReaderRig::~ReaderRig() {
  ed_.reset();
  kit_.reset();
  if (console_ != nullptr) std::fclose(console_);
}

void ReaderRig::WriteInput(const std::string& name, const std::uint8_t* data,
                           std::size_t size) const {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  Require(file != nullptr, "the input file can be created");
  // An empty input skips fwrite, so its data pointer is not used.
  Require(size == 0 || std::fwrite(data, 1, size, file) == size, "the input file is written");
  // Buffered bytes may reach the disk only here, so a failed write can first show when the file is
  // closed.
  Require(std::fclose(file) == 0, "the input file is closed");
}

// Takes a plain function pointer, so an operation with further parameters, such as SaveFrame, is
// wrapped in a lambda without captures.
void ReaderRig::Run(void (*operation)(Editor&), const char* what) {
  // The fuzz target is its own program entry: an end of the program inside an
  // operation under test is reported as a broken invariant.
  try {
    operation(*ed_);
  } catch (const platform::ProgramExit&) {
    Require(false, what);
  } catch (const platform::InputClosed&) {
    Require(false, what);
  }
}

// Leaves CurrentFrame on the slot it emptied; a caller that empties several must choose the
// current slot again afterwards.
void ReaderRig::EmptySlot(int slot) {
  ed_->store.CurrentFrame = static_cast<std::int16_t>(slot);
  Run(ClearFrame, "a frame can be cleared");
  Run([](Editor& ed) { SaveFrame(ed); }, "an empty frame can be stored");
}

// Writes the reference's picture and cells back and marks the slot unused, so it suits only slots
// that were empty when the reference was taken. FrameCount and CurrentFrame stay as they are and
// are the caller's to reset.
void ReaderRig::RestoreSlot(int slot) {
  const StoreState& store = ed_->store;
  Require(kit_->XmsPut(store_.FrameSlot(slot).data(), store.FrameHandle,
                       static_cast<std::int32_t>(FrameOffset(slot)), kFrameBytes) != 0 &&
              kit_->XmsPut(store_.GridSlot(slot).data(), store.GridHandle,
                           static_cast<std::int32_t>(GridOffset(slot)), kGridBytes) != 0,
          "a slot can be written back");
  ed_->store.FrameInfo[static_cast<std::size_t>(slot)].InUse = 0;
}

void ReaderRig::EditFrame(const Grid& grid) {
  Run(ClearFrame, "a frame can be cleared");
  // The grid may be no longer than WorkGrid, since the copy does not check the room.
  std::copy(grid.begin(), grid.end(), ed_->grid.WorkGrid.begin());
  Run(PaintUsedCells, "the grid can be painted");
  // The stored picture is a capture of the preview square, so the preview must be drawn before the
  // save; otherwise CheckSlot would find picture and cells different.
  Run(DrawPreviewFromGrid, "the preview can be drawn");
  // A plain save clears WorkGrid, as CheckRoundTrip requires; kKeepGrid leaves the frame there for
  // editing.
  Run([](Editor& ed) { SaveFrame(ed, AfterSave::kKeepGrid); }, "a frame can be stored");
}

// Both corners are included and parts off the screen are cut away: x 10..12 with y 5..5 allows
// three pixels. Regions only add up, and they count from the next TakeReference, which turns the
// mask into the ranges to compare.
void ReaderRig::AllowDrawing(int x1, int y1, int x2, int y2) {
  for (int y = std::max(y1, 0); y <= std::min(y2, kHeight - 1); ++y) {
    for (int x = std::max(x1, 0); x <= std::min(x2, kWidth - 1); ++x) {
      allowed_[static_cast<std::size_t>(y * kWidth + x)] = 1;
    }
  }
}

void ReaderRig::AllowFrameDrawing() {
  AllowDrawing(kFrameX, kFrameY, kFrameX + kFrameSide - 1, kFrameY + kFrameSide - 1);
  for (const Rect& r : ed_->layout.CellRects) {
    // Only the inside of a cell is opened, so its border lines stay under CheckScreen: a cell with
    // x1 = 10 and x2 = 16 allows columns 11 to 15. Rectangles without width are passed over.
    if (r.x2 > r.x1) AllowDrawing(r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
  }
}

// Call it after the last region is allowed and while each slot holds a sound frame. A later call
// replaces the whole reference.
void ReaderRig::TakeReference() {
  const std::span<const std::uint8_t> pixels = kit_->display().pixels();
  screen_.assign(pixels.begin(), pixels.end());
  compared_.clear();
  for (std::size_t i = 0; i < allowed_.size();) {
    if (allowed_[i] != 0) {
      ++i;
      continue;
    }
    // Neighbouring forbidden pixels become one (start, length) range, which may run on over row
    // ends. A mask of 0 0 1 0 gives (0, 2) and (3, 1).
    const std::size_t start = i;
    while (i < allowed_.size() && allowed_[i] == 0) ++i;
    compared_.emplace_back(start, i - start);
  }
  // This is a copy: ReadStore returns its own reused buffer, which the next read overwrites.
  store_ = ReadStore();
  for (int slot = 1; slot <= kSlots; ++slot) CheckSlot(store_, slot);
  layout_ = std::make_unique<LayoutState>(ed_->layout);
}

// Needs a reference, because the layout is compared with the saved one.
void ReaderRig::CheckRegister() const {
  const Grid& grid = ed_->grid.WorkGrid;
  Require(grid.size() == static_cast<std::size_t>(kWorkGridWords), "WorkGrid keeps its size");
  for (int i = 0; i < kGridCells; ++i) {
    Require(grid[i] >= 0 && grid[i] <= 255, "WorkGrid cells hold 0..255");
  }
  // The 99 x 99 = 9801 cells take indices 0..9800; the two words behind them belong to no cell.
  Require(grid[kGridCells] == 0 && grid[kGridCells + 1] == 0, "WorkGrid 9801 and 9802 are 0");

  const StoreState& store = ed_->store;
  Require(store.CurrentFrame >= 1 && store.CurrentFrame <= kSlots, "CurrentFrame is 1..32");
  int in_use = 0;
  for (int slot = 1; slot <= kSlots; ++slot) {
    const std::int16_t flag = store.FrameInfo[static_cast<std::size_t>(slot)].InUse;
    Require(flag == 0 || flag == 1, "InUse is 0 or 1");
    in_use += flag;
  }
  Require(store.FrameCount == in_use, "FrameCount counts the slots in use");
  Require(SameLayout(ed_->layout, *layout_), "the layout tables are unchanged");

  const platform::PaletteArray& palette = ed_->colour.PaletteBytes;
  // Three bytes per entry put entry 254 at byte 762, so this covers the table's last six bytes. A
  // palette read from a file must not replace them.
  Require(std::equal(UiColourBytes.begin(), UiColourBytes.end(), palette.begin() + 3 * kPanelGrey),
          "entries 254 and 255 hold the panel colours");
  const platform::PaletteArray& dac = kit_->display().dac();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The display keeps the low six bits of a level: a byte of 200 must show as 200 & 63 = 8.
    Require(dac[i] == (palette[i] & 63), "the DAC shows PaletteBytes");
  }
  Require(kit_->display().mode() == platform::VideoMode::Mode640, "the editor screen stays set");
}

void ReaderRig::CheckScreen() const {
  const std::span<const std::uint8_t> pixels = kit_->display().pixels();
  Require(pixels.size() == screen_.size(), "the screen keeps its size");
  for (const auto& [start, length] : compared_) {
    if (SameBytes(pixels.subspan(start, length),
                  std::span<const std::uint8_t>(screen_).subspan(start, length))) {
      continue;
    }
    // The range is already known to differ; this pass only finds its first changed pixel and turns
    // the index back into column and row for the message.
    for (std::size_t i = start; i < start + length; ++i) {
      if (pixels[i] == screen_[i]) continue;
      std::fprintf(stderr, "brixo fuzz: pixel (%zu, %zu) is %d, was %d\n", i % kWidth, i / kWidth,
                   pixels[i], screen_[i]);
      break;
    }
    Require(false, "nothing is drawn outside the regions the readers draw in");
  }
}

void ReaderRig::CheckFrameShown() const {
  const Grid& grid = ed_->grid.WorkGrid;
  const std::span<const std::uint8_t> pixels = kit_->display().pixels();
  auto pixel = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * kWidth + x)]; };
  for (int row = 0; row < kFrameSide; ++row) {
    for (int column = 0; column < kFrameSide; ++column) {
      const int value = grid[row * kFrameSide + column];
      Require(pixel(kFrameX + column, kFrameY + row) == value, "the preview square shows WorkGrid");
      const Rect& r = ed_->layout.CellRects[static_cast<std::size_t>(row * kFrameSide + column)];
      // These are the cell insides that AllowFrameDrawing exempts from CheckScreen, so what may
      // change there is still held to the grid's value.
      for (int y = r.y1 + 1; y < r.y2; ++y) {
        for (int x = r.x1 + 1; x < r.x2; ++x) {
          Require(pixel(x, y) == value, "the edit grid shows WorkGrid");
        }
      }
    }
  }
}

// The result refers to a buffer shared by all calls and is valid until the next one. Whoever needs
// it longer must copy it.
const StoreImage& ReaderRig::ReadStore() {
  StoreImage& image = read_;
  image.frames.resize(kFrameAreaBytes);
  image.grids.resize(kGridAreaBytes);
  const StoreState& store = ed_->store;
  auto get = [&](int handle, std::size_t offset, std::uint8_t* dest, std::size_t length) {
    Require(kit_->XmsGet(handle, static_cast<std::int32_t>(offset), dest,
                         static_cast<std::int32_t>(length)) != 0,
            "every part of the store can be read");
  };
  for (int slot = 1; slot <= kSlots; ++slot) {
    get(store.FrameHandle, FrameOffset(slot), image.frames.data() + FrameOffset(slot), kFrameBytes);
    get(store.GridHandle, GridOffset(slot), image.grids.data() + GridOffset(slot), kGridBytes);
    // The byte between two FRAME slots, with the slot's last byte (reads are even).
    const std::size_t gap = FrameOffset(slot) + kFrameBytes - 1;
    get(store.FrameHandle, gap, image.frames.data() + gap, 2);
  }
  // This is where a slot 33 would start; the rest of the area is read too, so that a write past
  // the last slot is noticed.
  const std::size_t frame_tail = kSlotsEnd * kFrameStride;
  get(store.FrameHandle, frame_tail, image.frames.data() + frame_tail,
      kFrameAreaBytes - frame_tail);
  const std::size_t grid_tail = kSlotsEnd * kGridStride;
  get(store.GridHandle, grid_tail, image.grids.data() + grid_tail, kGridAreaBytes - grid_tail);
  return image;
}

// The flags are indexed by slot number, with entry 0 unused, and tell which slots still equal the
// reference. Only changed slots go through the costly cell-by-cell check.
SlotFlags ReaderRig::CheckStore(const StoreImage& image) const {
  for (int slot = 1; slot <= kSlots; ++slot) {
    const std::size_t gap = FrameOffset(slot) + kFrameBytes;
    Require(image.frames[gap] == store_.frames[gap], "the bytes between slots are unchanged");
  }
  const std::size_t frame_tail = kSlotsEnd * kFrameStride;
  const std::size_t grid_tail = kSlotsEnd * kGridStride;
  Require(SameBytes(std::span<const std::uint8_t>(image.frames).subspan(frame_tail),
                    std::span<const std::uint8_t>(store_.frames).subspan(frame_tail)),
          "the FRAME area after slot 32 is unchanged");
  Require(SameBytes(std::span<const std::uint8_t>(image.grids).subspan(grid_tail),
                    std::span<const std::uint8_t>(store_.grids).subspan(grid_tail)),
          "the GRCLR area after slot 32 is unchanged");

  // The reference slots were found sound when the reference was taken.
  SlotFlags unchanged{};
  for (int slot = 1; slot <= kSlots; ++slot) {
    unchanged[static_cast<std::size_t>(slot)] = SlotAsReference(image, slot);
    if (!unchanged[static_cast<std::size_t>(slot)]) CheckSlot(image, slot);
  }
  return unchanged;
}

// Holds a slot's two halves against each other: the picture in the FRAME area must show the cells
// in the grid area, pixel by pixel.
void ReaderRig::CheckSlot(const StoreImage& image, int slot) {
  const std::span<const std::uint8_t> block = image.FrameSlot(slot);
  const Grid words = image.GridWords(slot);
  for (int i = 0; i < kGridCells; ++i) {
    Require(words[i] >= 0 && words[i] <= 255, "stored cells hold 0..255");
  }
  Require(words[kGridCells] == 0, "stored element 9801 is 0");
  // A slot stored in the editor screen holds the 100 x 100 capture of the
  // preview square; one stored before the screen was set, a 1 x 1 header.
  const int width = Le16(block, 0) + 1;
  const int height = Le16(block, 2) + 1;
  Require((width == kCapturedSide && height == kCapturedSide) || (width == 1 && height == 1),
          "a stored picture is a whole capture of the preview square");
  // A full capture ends at byte 4 + 100 * 100 = 10004, a 1 x 1 one at byte 5.
  const std::size_t pixels_end = kBlockPixels + static_cast<std::size_t>(width * height);
  for (int row = 0; row < kCapturedSide; ++row) {
    for (int column = 0; column < kCapturedSide; ++column) {
      const bool in_block = column < width && row < height;
      // Pixels beyond a 1 x 1 picture count as 0, so such a slot passes only if its cells other
      // than the first are 0.
      const int pixel =
          in_block ? block[kBlockPixels + static_cast<std::size_t>(row * width + column)] : 0;
      if (row < kFrameSide && column < kFrameSide) {
        Require(pixel == words[row * kFrameSide + column],
                "a stored picture shows the stored cells");
      } else {
        Require(pixel == 0, "a stored picture is blank outside the 99 x 99 frame");
      }
    }
  }
  Require(std::all_of(block.begin() + static_cast<std::ptrdiff_t>(pixels_end), block.end(),
                      [](std::uint8_t b) { return b == 0; }),
          "a stored picture's spare bytes are 0");
}

bool ReaderRig::SlotAsReference(const StoreImage& image, int slot) const {
  return SameBytes(image.FrameSlot(slot), store_.FrameSlot(slot)) &&
         SameBytes(image.GridSlot(slot), store_.GridSlot(slot));
}

// Saves into the current slot, so a caller checks the store before this and not after.
void ReaderRig::CheckRoundTrip() {
  const Grid before = ed_->grid.WorkGrid;
  Run([](Editor& ed) { SaveFrame(ed); }, "the frame can be stored after the read");
  // With the grid proven empty, the cells found after loading can only have come from the slot.
  Require(std::all_of(ed_->grid.WorkGrid.begin(), ed_->grid.WorkGrid.end(),
                      [](std::int16_t v) { return v == 0; }),
          "storing the frame clears it");
  Run(ShowFrameImage, "the frame can be shown after the read");
  Run(LoadGridColours, "the frame's cells can be loaded after the read");
  Require(ed_->grid.WorkGrid == before, "the frame comes back from its slot unchanged");
  CheckFrameShown();
  CheckScreen();
}

void KeepPathsAbsolute(int* argc, char*** argv) {
  // libFuzzer keeps pointers into argv for the whole run.
  static std::vector<std::string> kept;
  static std::vector<char*> args;
  // The directory the user started in. It must be read before the rig is built, which moves to the
  // temporary one.
  const std::filesystem::path start = std::filesystem::current_path();
  auto absolute = [&](std::string_view path) {
    // Started in /work, "corpus" becomes "/work/corpus"; absolute and empty paths stay as given.
    return path.empty() || path.front() == '/' ? std::string(path)
                                               : (start / std::string(path)).string();
  };
  kept.reserve(static_cast<std::size_t>(*argc) + 1);
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    const std::string_view arg((*argv)[i]);
    std::string changed(arg);
    // Arguments after the program name without a leading dash are corpus directories or input
    // files.
    if (i > 0 && !arg.empty() && arg.front() != '-') {
      changed = absolute(arg);
    } else {
      for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        if (arg.substr(0, flag.size()) == flag) {
          changed = std::string(flag) + absolute(arg.substr(flag.size()));
          // A prefix ending in a separator names a directory and keeps it.
          if (arg.back() == '/' && changed.back() != '/') changed += '/';
          // A dictionary is only read, so it does not settle where findings are written.
          has_prefix = has_prefix || flag != "-dict=";
        }
      }
    }
    kept.push_back(changed);
  }
  // Without a prefix libFuzzer writes findings to the working directory, which is the temporary
  // one and is deleted at exit.
  if (!has_prefix) kept.push_back("-artifact_prefix=" + start.string() + "/");
  // Pointers are taken once the list is complete, since a growing vector may move its strings and
  // leave earlier pointers dangling.
  for (std::string& arg : kept) args.push_back(arg.data());
  // argv ends with a null pointer that argc does not count.
  args.push_back(nullptr);
  *argc = static_cast<int>(kept.size());
  *argv = args.data();
}

// The first call does the whole set-up, including start-up and the change of directory; later
// calls return the same rig.
ReaderRig& Rig() {
  // Deliberately never destroyed: libFuzzer may end the process from any
  // thread or handler, and the editor must not be torn down under it.
  static ReaderRig* rig = new ReaderRig();
  return *rig;
}

// Gives the same frame on each call, at WorkGrid's full length with the words after the cells left
// 0, as CheckRegister expects.
Grid BaseFrame() {
  Grid grid(kWorkGridWords, 0);
  for (int row = 0; row < kFrameSide; ++row) {
    for (int column = 0; column < kFrameSide; ++column) {
      // A cell is used when the sum divides by 4, about one in four. Row 1, column 3 gives 7 + 9 =
      // 16, so it is used and gets 1 + (31 + 51) % 253 = 83. Used values stay within 1..253, clear
      // of entries 254 and 255.
      const bool blank = (row * 7 + column * 3) % 4 != 0;
      grid[static_cast<std::size_t>(row * kFrameSide + column)] =
          blank ? std::int16_t{0} : static_cast<std::int16_t>(1 + (row * 31 + column * 17) % 253);
    }
  }
  return grid;
}

}  // namespace brixo::fuzz
