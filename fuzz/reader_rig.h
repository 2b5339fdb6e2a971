// One editor per fuzzing process, started the way the program starts, and the
// checks every input must pass: the register in range, the screen changed only
// where the readers draw, the frame store intact, and the editor still usable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_host.h"
#include "platform/kit.h"
#include "require.h"
#include "state/editor.h"

namespace brixo::fuzz {

// Whether a level the editor holds is the one a file stored: its low 6 bits,
// all a DAC level has.
inline bool LevelFromFile(std::uint8_t stored, std::uint8_t held) { return (stored & 63) == held; }

inline constexpr int kFrameX = 538;  // the preview square's top left pixel
inline constexpr int kFrameY = 77;
inline constexpr int kFrameSide = 99;

using Grid = std::vector<std::int16_t>;  // WorkGrid elements 0..9802

// Both extended-memory areas as read back: every slot at the offset and with
// the length the store uses, the gaps between slots and the areas' tails.
struct StoreImage {
  std::vector<std::uint8_t> frames;  // the FRAME area
  std::vector<std::uint8_t> grids;   // the GRCLR area

  std::span<const std::uint8_t> FrameSlot(int slot) const;
  std::span<const std::uint8_t> GridSlot(int slot) const;
  // The slot's stored WorkGrid elements 0..9801.
  Grid GridWords(int slot) const;
};

using SlotFlags = std::array<bool, kSlots + 1>;  // slots 1..32; 0 unused

class ReaderRig {
 public:
  // Makes a fresh temporary directory the current one and starts the editor
  // in it as the program does, up to the first pass of the main loop.
  ReaderRig();
  ~ReaderRig();
  ReaderRig(const ReaderRig&) = delete;
  ReaderRig& operator=(const ReaderRig&) = delete;

  Editor& ed() { return *ed_; }
  platform::Kit& kit() { return *kit_; }

  // Writes the input as the file `name` of the current directory.
  void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) const;
  // Runs one editor operation; the program ending inside it is a failure.
  void Run(void (*operation)(Editor&), const char* what);

  // Empties `slot` as New does: the frame cleared and stored into the slot.
  void EmptySlot(int slot);
  // Puts the slot's content of the reference back into the store and marks
  // it unused: a reset between inputs, done beside the editor, not through it.
  void RestoreSlot(int slot);
  // Makes `grid` the frame being edited in CurrentFrame, on the grid and in
  // the preview square, and stores it in the slot.
  void EditFrame(const Grid& grid);

  // Marks a rectangle (inclusive corners) that the reader under test may
  // draw in; the screen outside the marks must keep its reference pixels.
  void AllowDrawing(int x1, int y1, int x2, int y2);
  // Marks the 99 x 99 frame of the preview square and the cells' interiors.
  void AllowFrameDrawing();
  // Takes the screen, the store and the layout tables as they are now as the
  // reference of the checks below.
  void TakeReference();

  // WorkGrid values, CurrentFrame, the InUse flags and FrameCount, the layout
  // tables, the panel colours and the DAC against PaletteBytes.
  void CheckRegister() const;
  // The screen outside the marked rectangles is the reference screen.
  void CheckScreen() const;
  // The preview square and the grid's cells show WorkGrid.
  void CheckFrameShown() const;
  // Reads every slot back (each call must succeed); valid until the next call.
  const StoreImage& ReadStore();
  // Gaps and tails as in the reference; every slot's picture and cells agree.
  // Returns, per slot 1..32, whether it holds exactly what it held when the
  // reference was taken.
  SlotFlags CheckStore(const StoreImage& store) const;
  // Stores the frame being edited, clears it, and brings it back from the
  // slot as the Frame command does: it must come back unchanged.
  void CheckRoundTrip();

 private:
  // A slot's picture and cells agree and lie in range.
  static void CheckSlot(const StoreImage& store, int slot);
  bool SlotAsReference(const StoreImage& store, int slot) const;

  std::string dir_;
  std::FILE* console_ = nullptr;
  std::unique_ptr<FuzzHost> host_;
  std::unique_ptr<platform::Kit> kit_;
  std::unique_ptr<Editor> ed_;
  std::vector<std::uint8_t> allowed_;  // 640 x 480, 1 where drawing is allowed
  std::vector<std::uint8_t> screen_;   // the reference screen
  std::vector<std::pair<std::size_t, std::size_t>> compared_;  // runs outside the marks
  StoreImage store_;                                           // the reference store
  StoreImage read_;                                            // the last store read back
  std::unique_ptr<LayoutState> layout_;
};

// The editor runs in its own temporary directory, so paths that libFuzzer
// gets relative to the starting directory are made absolute before the
// first change of directory: the corpus directories and input files, the
// dictionary and the artifact paths; without an artifact prefix the crash
// files go to the starting directory, as usual.
void KeepPathsAbsolute(int* argc, char*** argv);

// The rig of this process, built at the first call. libFuzzer's entry points
// take no context, so the one editor of the process lives here.
ReaderRig& Rig();

// A fixed frame that uses a quarter of its cells, in many colours: laid
// under the readers so that what they must keep is visible.
Grid BaseFrame();

// Little-endian fields of an input, read independently of the readers.
std::int16_t Le16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::int32_t Le32(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace brixo::fuzz
