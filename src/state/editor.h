// The editor's state register: every shared variable of the program, grouped
// by the subsystem that owns it, in one object that every operation receives.
// Operations take their inputs from here and leave their results here, so a
// caller sets an input, calls, and reads the result right after the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/pac.h"
#include "platform/kit.h"
#include "state/history_state.h"
#include "state/panel_buttons.h"

namespace brixo {

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// Which way a click steps a level, a counter, a slot or the pack number:
// the left button up (on to the next), the right button down (back).
enum class Step { kUp, kDown };

// Inclusive corners.
struct Rect {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Rect&) const = default;
};

// A row of the colour column table; note both x values come first.
struct ColumnRect {
  std::int16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool operator==(const ColumnRect&) const = default;
};

// One record per frame slot: its stored frame as a pack keeps it, and
// whether the slot holds a used cell (InUse 1) or not (0).
struct SlotRecord {
  format::FrameRecord frame;
  std::int16_t InUse = 0;
};

inline constexpr int kGridCells = static_cast<int>(format::kFrameCells);
// WorkGrid and CellRects hold two elements past the last cell (0..9802); the
// frame store keeps the first of them with each slot's cells.
inline constexpr int kWorkGridWords = kGridCells + 2;
inline constexpr int kSlots = format::kSlotCount;
static_assert(kGridCells == 9801 && kWorkGridWords == 9803 && kSlots == 32);

// The block buffer between the screen and the frame store: words 0..5004,
// one word more than the largest stored block.
inline constexpr std::size_t kBlockBufferBytes = 2 * (format::kLargestBlockLastWord + 2);
static_assert(kBlockBufferBytes == 10010);

// The screen under a dialog box: words 0..1410, room for the block image of
// the 97 x 29 box.
inline constexpr std::size_t kDialogSaveBytes = 2 * 1411;
static_assert(format::kBlockHeaderBytes + 97 * 29 <= kDialogSaveBytes);

// The two interface colours and their fixed levels.
inline constexpr int kPanelGrey = 254;
inline constexpr int kPanelCyan = 255;
inline constexpr std::array<std::uint8_t, 6> UiColourBytes = {31, 31, 32, 0, 63, 63};

// Screen layout constants and the hit/draw tables.
struct LayoutState {
  std::int16_t CellSize = 4;
  std::int16_t GridColumns = 99;
  std::int16_t GridRows = 99;
  Point SwatchOrigin{472, 15};
  std::int16_t SwatchSize = 7;
  Point PreviewOrigin{538, 77};
  std::int16_t PreviewWidth = 99;
  std::int16_t PreviewHeight = 99;
  std::vector<Rect> CellRects = std::vector<Rect>(kWorkGridWords);
  std::array<Rect, 256> SwatchRects{};
  std::array<Rect, kPanelButtons> ButtonRects{};   // by SlotOf(PanelButton)
  std::array<ColumnRect, 25> ColourColumnRects{};  // rows 1..24; row 0 unused
};

// The palette in memory and the colour being painted with.
struct ColourState {
  std::int16_t CurrentColour = 0;
  std::int16_t CurrentRed = 0;
  std::int16_t CurrentGreen = 0;
  std::int16_t CurrentBlue = 0;
  std::int16_t MarkedSwatch = -1;
  platform::PaletteArray PaletteBytes{};
  std::array<std::uint8_t, 6> SavedUiEntries{};
};

// The frame being edited.
struct GridState {
  std::vector<std::int16_t> WorkGrid = std::vector<std::int16_t>(kWorkGridWords);
  std::int16_t GridLinesOn = 0;
};

// The frame store in extended memory and its bookkeeping.
struct StoreState {
  std::int16_t CurrentFrame = 0;
  std::int16_t InsertTarget = 1;
  std::int16_t FrameCount = 0;
  int FrameHandle = 0;
  int GridHandle = 0;
  std::array<SlotRecord, kSlots + 1> FrameInfo{};             // slots 1..32; 0 unused
  std::array<std::uint8_t, kBlockBufferBytes> BlockBuffer{};  // one preview image, block layout
};

// Animation counters.
struct AnimState {
  std::int16_t AnimStart = 1;
  std::int16_t AnimEnd = 32;
  std::int16_t AnimDelay = 8;
  std::int16_t AnimLoops = 3;
};

// Pack, frame and palette files.
struct FileState {
  std::int16_t FileNumber = 0;
  std::int16_t FoundPacNumber = 0;
  std::string PacTitle = std::string(format::kTitleBytes, '\0');   // fixed length
  std::string FileTitle = std::string(format::kTitleBytes, '\0');  // fixed length
  std::string PalName = "RIDAVIZ";
  std::string FmeName;
  std::uint64_t PacWrites = 0;  // packs written whole; the recovery layer's clean points
};

// The pointer record and the key and button of the pass.
struct InputState {
  std::int16_t MouseX = 0;
  std::int16_t MouseY = 0;
  std::int16_t MouseButtons = 0;
  std::int16_t KeyCode = 0;
  std::int16_t ButtonIndex = 0;
};

// The screen under an open dialog box.
struct DialogState {
  std::array<std::uint8_t, kDialogSaveBytes> DialogSaveBuffer{};
};

// Program control.
struct ProgramState {
  std::int16_t QuitRequested = 0;
  std::int16_t VideoMemoryClass = 0;
  std::int16_t VideoMemoryKB = 0;
};

struct Editor {
  explicit Editor(platform::Kit& k) : kit(k) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  platform::Kit& kit;
  LayoutState layout;
  ColourState colour;
  GridState grid;
  StoreState store;
  AnimState anim;
  FileState files;
  InputState input;
  DialogState dialog;
  ProgramState program;
  HistoryState history;
  RecoveryState recovery;
};

// Pads or cuts a text to exactly n bytes (blanks on the right).
std::string FixedText(std::string_view text, std::size_t n);

// An extended-memory failure to report: the driver's error number and the
// frame store's step that met it ("FRAME1 SAVE", ...).
struct XmsFailure {
  int error_number = 0;
  std::string_view step;
};

// Ends the program after an extended-memory failure or at shutdown: hands
// the mouse back, returns to text mode, prints the title line and, for a
// failure whose error number is not 0, the error line; exit status 0. Never
// returns.
[[noreturn]] void FatalExit(Editor& ed, const XmsFailure& failure = {});

// Ends the program at once with an exit status, as DOS "end the program".
[[noreturn]] void EndProgram(int status = 0);

}  // namespace brixo
