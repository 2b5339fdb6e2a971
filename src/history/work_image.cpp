/*
 * Copies the live editor's work into a flat byte image and back, a chunk at a time, and redraws
 * the screen from it. Slot chunks move straight between the XMS blocks and the caller's buffer,
 * while the tail chunk is packed field by field from the editor's state. WorkParts says which
 * pieces a restore may write, and Mark derives it from changed byte ranges. Restoring draws
 * nothing, so ShowWork comes after it, with the same parts, and reads the live editor rather than
 * the image.
 */
#include "history/work_image.h"

#include <algorithm>
#include <cstring>

#include "screen/panel.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

using namespace work_image;

// Keeps only the low 16 bits, low byte first. Word widens them with their sign, so -1 is stored as
// FF FF and comes back as -1.
void PutWord(std::span<std::uint8_t> out, std::size_t at, std::int32_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::int16_t Word(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::int16_t>(in[at] | (in[at + 1] << 8));
}

// The value is shifted as unsigned, so a negative one keeps its bit pattern: 0x00012345 is stored
// as 45 23 01 00, and Long puts it together again.
void PutLong(std::span<std::uint8_t> out, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t Long(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The field is cleared first, so a short title leaves no old buffer bytes behind it that would
// later look like a change. A title longer than the field is cut.
void PutTitle(std::span<std::uint8_t> out, std::size_t at, const std::string& title) {
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), format::kTitleBytes, std::uint8_t{0});
  std::memcpy(out.data() + at, title.data(), std::min(title.size(), format::kTitleBytes));
}

// Gives the whole field, padding included: a title stored with 5 characters comes back 17 long,
// its last 12 bytes zero.
std::string Title(std::span<const std::uint8_t> in, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(in.data() + at), format::kTitleBytes);
}

// Offsets inside the XMS blocks, where slots lie a stride apart; in the image they lie kFramePart
// or kGridPart apart, so the two kinds of offset must not be mixed.
std::int32_t FrameOffset(int slot) { return (slot - 1) * brixo::kFrameStride; }
std::int32_t GridOffset(int slot) { return (slot - 1) * brixo::kGridStride; }

// Interior of the cell at index k, in its colour (empty cells in 0).
void PaintCellInterior(Editor& ed, std::size_t k) {
  // The box is drawn one pixel inside the cell's rectangle on each side, which leaves its border
  // as it is.
  const Rect& r = ed.layout.CellRects[k];
  const int colour = std::max<int>(ed.grid.WorkGrid[k], 0);
  ed.kit.FillBox(platform::kSet, colour, r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1);
}

}  // namespace

// Ranges are half-open, so a run that ends where a part begins does not touch it, while two bytes
// from kPalette - 1 on mark both work_grid and palette. Flags are only ever set, so calls for
// several runs add up in one WorkParts.
void WorkParts::Mark(std::size_t offset, std::size_t length) {
  const std::size_t end = offset + length;
  auto overlaps = [&](std::size_t low, std::size_t high) { return offset < high && low < end; };
  for (int s = 1; s <= kSlots; ++s) {
    const std::size_t f = kFrames + static_cast<std::size_t>(s - 1) * kFramePart;
    const std::size_t g = kGrids + static_cast<std::size_t>(s - 1) * kGridPart;
    if (overlaps(f, f + kFramePart)) frames[static_cast<std::size_t>(s)] = true;
    if (overlaps(g, g + kGridPart)) grids[static_cast<std::size_t>(s)] = true;
  }
  info = info || overlaps(kInfo, kWorkGrid);
  work_grid = work_grid || overlaps(kWorkGrid, kPalette);
  palette = palette || overlaps(kPalette, kDac);
  dac = dac || overlaps(kDac, kPacTitle);
  titles = titles || overlaps(kPacTitle, kCurrentFrame);
  current_frame = current_frame || overlaps(kCurrentFrame, kFrameCount);
  frame_count = frame_count || overlaps(kFrameCount, kFileNumber);
  file_number = file_number || overlaps(kFileNumber, kBytes);
}

WorkParts AllWorkParts() {
  WorkParts parts;
  parts.Mark(0, kBytes);
  return parts;
}

namespace {

// The tail chunk's numbers and titles, at their image offsets less kInfo.
constexpr std::size_t At(std::size_t offset) { return offset - kInfo; }

// Must stay in step with RestoreTail and the offsets in work_image: a field moved in one place
// alone would be read back as another. Offsets are relative to the chunk, so the slot records
// start at 0.
void CaptureTail(Editor& ed, std::span<std::uint8_t> out) {
  for (int s = 1; s <= kSlots; ++s) {
    const SlotRecord& r = ed.store.FrameInfo[static_cast<std::size_t>(s)];
    const std::size_t at = At(kInfo) + static_cast<std::size_t>(s - 1) * kInfoBytes;
    PutWord(out, at, r.frame.right);
    PutWord(out, at + 2, r.frame.left);
    PutWord(out, at + 4, r.frame.top);
    PutWord(out, at + 6, r.frame.bottom);
    PutLong(out, at + 8, r.frame.block_last_word);
    PutWord(out, at + 12, r.InUse);
  }
  for (std::size_t k = 0; k < kWorkGridWords; ++k) {
    PutWord(out, At(kWorkGrid) + 2 * k, ed.grid.WorkGrid[k]);
  }
  std::copy(ed.colour.PaletteBytes.begin(), ed.colour.PaletteBytes.end(), &out[At(kPalette)]);
  std::copy(ed.colour.SavedUiEntries.begin(), ed.colour.SavedUiEntries.end(), &out[At(kSavedUi)]);
  // The display's colour table is read from the kit and kept apart from PaletteBytes, with a part
  // flag of its own.
  ed.kit.PaletteGet(out.subspan(At(kDac)).first<768>(), 0, 255);
  PutTitle(out, At(kPacTitle), ed.files.PacTitle);
  PutTitle(out, At(kFileTitle), ed.files.FileTitle);
  PutWord(out, At(kCurrentFrame), ed.store.CurrentFrame);
  PutWord(out, At(kFrameCount), ed.store.FrameCount);
  PutWord(out, At(kFileNumber), ed.files.FileNumber);
  // The word after FileNumber once kept the number of the last pack found,
  // which was FileNumber from the first find on; nothing reads it back now.
  PutWord(out, At(kFoundPacNumber), ed.files.FileNumber);
}

// Fields whose part is not marked keep their live values, even though `in` holds the whole tail
// chunk.
void RestoreTail(Editor& ed, std::span<const std::uint8_t> in, const WorkParts& parts) {
  if (parts.info) {
    for (int s = 1; s <= kSlots; ++s) {
      SlotRecord& r = ed.store.FrameInfo[static_cast<std::size_t>(s)];
      const std::size_t at = At(kInfo) + static_cast<std::size_t>(s - 1) * kInfoBytes;
      r.frame.right = Word(in, at);
      r.frame.left = Word(in, at + 2);
      r.frame.top = Word(in, at + 4);
      r.frame.bottom = Word(in, at + 6);
      r.frame.block_last_word = Long(in, at + 8);
      r.InUse = Word(in, at + 12);
    }
  }
  if (parts.work_grid) {
    for (std::size_t k = 0; k < kWorkGridWords; ++k) {
      ed.grid.WorkGrid[k] = Word(in, At(kWorkGrid) + 2 * k);
    }
  }
  if (parts.palette) {
    std::copy_n(&in[At(kPalette)], 768, ed.colour.PaletteBytes.begin());
    std::copy_n(&in[At(kSavedUi)], 6, ed.colour.SavedUiEntries.begin());
  }
  if (parts.dac) ed.kit.PaletteSet(in.subspan(At(kDac)).first<768>(), 0, 255);
  if (parts.titles) {
    ed.files.PacTitle = Title(in, At(kPacTitle));
    ed.files.FileTitle = Title(in, At(kFileTitle));
  }
  if (parts.current_frame) ed.store.CurrentFrame = Word(in, At(kCurrentFrame));
  if (parts.frame_count) ed.store.FrameCount = Word(in, At(kFrameCount));
  if (parts.file_number) ed.files.FileNumber = Word(in, At(kFileNumber));
}

}  // namespace

// `out` needs room for the whole chunk. The remainder gives the slot in both slot ranges: with 32
// slots, chunk 0 is FRAME slot 1 and chunk 33 is GRCLR slot 2.
void CaptureChunk(Editor& ed, std::size_t c, std::span<std::uint8_t> out) {
  platform::Xms& xms = ed.kit.xms();
  const int slot = static_cast<int>(c % kSlots) + 1;
  if (c < kSlots) {
    // A slot that cannot be read is kept as zeros, not as whatever the buffer held before.
    // IsSoundWorkImage accepts such a picture as the 1 x 1 case, and such a grid as all colour 0.
    if (!xms.Peek(ed.store.FrameHandle, FrameOffset(slot), out.data(),
                  static_cast<std::int32_t>(kFramePart))) {
      std::fill_n(out.begin(), kFramePart, std::uint8_t{0});
    }
  } else if (c < 2 * kSlots) {
    if (!xms.Peek(ed.store.GridHandle, GridOffset(slot), out.data(),
                  static_cast<std::int32_t>(kGridPart))) {
      std::fill_n(out.begin(), kGridPart, std::uint8_t{0});
    }
  } else {
    CaptureTail(ed, out);
  }
}

void RestoreChunk(Editor& ed, std::size_t c, std::span<const std::uint8_t> in,
                  const WorkParts& parts) {
  platform::Xms& xms = ed.kit.xms();
  const int slot = static_cast<int>(c % kSlots) + 1;
  // The part arrays have an unused entry 0, so the slot number itself is the index.
  const auto marked = static_cast<std::size_t>(slot);
  if (c < kSlots) {
    if (parts.frames[marked]) {
      xms.Poke(in.data(), ed.store.FrameHandle, FrameOffset(slot),
               static_cast<std::int32_t>(kFramePart));
    }
  } else if (c < 2 * kSlots) {
    if (parts.grids[marked]) {
      xms.Poke(in.data(), ed.store.GridHandle, GridOffset(slot),
               static_cast<std::int32_t>(kGridPart));
    }
  } else {
    RestoreTail(ed, in, parts);
  }
}

// `image` must be a whole image of kBytes, since the chunks are cut from it without a check. Its
// values are not checked here either.
void RestoreWork(Editor& ed, std::span<const std::uint8_t> image, const WorkParts& parts) {
  for (std::size_t c = 0; c < kChunks; ++c) {
    const ChunkRange range = Chunk(c);
    RestoreChunk(ed, c, image.subspan(range.offset, range.size), parts);
  }
}

void ShowWork(Editor& ed, const WorkParts& parts) {
  // Both the grid and the preview are drawn from WorkGrid, so either flag repaints the two
  // together.
  if (parts.work_grid || parts.current_frame) {
    for (std::size_t k = 0; k < kGridCells; ++k) PaintCellInterior(ed, k);
    const Point o = ed.layout.PreviewOrigin;
    ed.kit.FillBox(platform::kSet, 0, o.x - 1, o.y - 1, o.x + ed.layout.PreviewWidth + 1,
                   o.y + ed.layout.PreviewHeight + 1);
    // The box above has already cleared the preview to 0, so only other colours need a point.
    // Cells lie row by row, 99 to a row: row 2, column 5 is word 2 * 99 + 5 = 203.
    for (int row = 0; row < 99; ++row) {
      for (int column = 0; column < 99; ++column) {
        const int colour = ed.grid.WorkGrid[static_cast<std::size_t>(row * 99 + column)];
        if (colour != 0) ed.kit.DrawPoint(platform::kSet, colour, o.x + column, o.y + row);
      }
    }
  }
  if (parts.current_frame) DrawSlotReadout(ed);
  if (parts.file_number) DrawFileNumberReadout(ed);
}

}  // namespace brixo
