// The user's work as one flat image of bytes: the 32 slots as the frame
// store holds them, the frame being edited, the palette and the display's
// colour table, the titles, the current frame and the file number. The undo
// history keeps the bytes of it a step changed; the recovery file keeps it
// whole. Reading and writing it goes around the XMS driver's counted calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "state/editor.h"
#include "store/frame_store.h"

namespace brixo {

// Offsets of the parts of a work image; each slot's part at slot - 1 times
// its size. Numbers are little-endian, titles 17 bytes.
namespace work_image {
inline constexpr std::size_t kFramePart = kFrameBytes;    // a FRAME slot's copy
inline constexpr std::size_t kGridPart = kGridBytes;      // a GRCLR slot's copy
inline constexpr std::size_t kInfoBytes = 4 * 2 + 4 + 2;  // a FrameInfo record
inline constexpr std::size_t kFrames = 0;
inline constexpr std::size_t kGrids = kFrames + kSlots * kFramePart;
inline constexpr std::size_t kInfo = kGrids + kSlots * kGridPart;
inline constexpr std::size_t kWorkGrid = kInfo + kSlots * kInfoBytes;
inline constexpr std::size_t kPalette = kWorkGrid + 2 * kWorkGridWords;
inline constexpr std::size_t kSavedUi = kPalette + format::kPaletteBytes;
inline constexpr std::size_t kDac = kSavedUi + 6;
inline constexpr std::size_t kPacTitle = kDac + format::kPaletteBytes;
inline constexpr std::size_t kFileTitle = kPacTitle + format::kTitleBytes;
inline constexpr std::size_t kCurrentFrame = kFileTitle + format::kTitleBytes;
inline constexpr std::size_t kFrameCount = kCurrentFrame + 2;
inline constexpr std::size_t kFileNumber = kFrameCount + 2;
inline constexpr std::size_t kFoundPacNumber = kFileNumber + 2;
inline constexpr std::size_t kBytes = kFoundPacNumber + 2;
// Recovery files written before hold images of this size.
static_assert(kBytes == 969222);

// The image read and written a chunk at a time, so that no pass over it
// needs a second whole image: chunk c < kSlots is FRAME slot c + 1, the next
// kSlots chunks the GRCLR slots, and the last one everything from kInfo on.
inline constexpr std::size_t kChunks = 2 * kSlots + 1;
inline constexpr std::size_t kTailChunk = kChunks - 1;
inline constexpr std::size_t kTailBytes = kBytes - kInfo;
inline constexpr std::size_t kLargestChunk = kTailBytes > kGridPart ? kTailBytes : kGridPart;

// Where chunk c lies in the image.
struct ChunkRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};
constexpr ChunkRange Chunk(std::size_t c) {
  if (c < kSlots) return {kFrames + c * kFramePart, kFramePart};
  if (c < 2 * kSlots) return {kGrids + (c - kSlots) * kGridPart, kGridPart};
  return {kInfo, kTailBytes};
}
}  // namespace work_image

// Which parts of the work image a change touched.
struct WorkParts {
  std::array<bool, kSlots + 1> frames{};  // slots 1..32
  std::array<bool, kSlots + 1> grids{};
  bool info = false;
  bool work_grid = false;
  bool palette = false;  // PaletteBytes and SavedUiEntries
  bool dac = false;
  bool titles = false;
  bool current_frame = false;
  bool frame_count = false;
  bool file_number = false;  // FileNumber and the word after it

  // Marks the parts that bytes [offset, offset + length) lie in.
  void Mark(std::size_t offset, std::size_t length);
};

// Whether `image` (work_image::kBytes) holds only values the editor can
// hold, field by field: every stored picture a whole capture of the preview
// square with its spare bytes 0, every stored cell and every cell of the
// frame being edited a colour 0..255 (the words past the frame 0), the slot
// records' extents inside the frame and in order, their block sizes ones a
// frame can have, InUse 0 or 1 and FrameCount their count, every level of
// the palettes and the display 0..63, CurrentFrame 1..32, FileNumber 1..200
// and the word after it 0..200. An image that fails any check is restored in
// no part: it was not written by this editor.
bool IsSoundWorkImage(std::span<const std::uint8_t> image);

// Fills `out` (work_image::Chunk(c).size bytes) with chunk c of the live work.
void CaptureChunk(Editor& ed, std::size_t c, std::span<std::uint8_t> out);
// Writes the marked parts of `image` back into the live editor (no drawing).
void RestoreWork(Editor& ed, std::span<const std::uint8_t> image, const WorkParts& parts);
// Writes the marked parts that chunk c (its bytes in `in`) holds back into
// the live editor (no drawing).
void RestoreChunk(Editor& ed, std::size_t c, std::span<const std::uint8_t> in,
                  const WorkParts& parts);
// Redraws what the marked parts show: the grid and the preview from
// WorkGrid, the slot and file number readouts, the colour table.
void ShowWork(Editor& ed, const WorkParts& parts);
// Every part marked.
WorkParts AllWorkParts();

}  // namespace brixo
