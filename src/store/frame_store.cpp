/*
 * Moves frames between the screen, WorkGrid and two extended-memory areas, one slot at a time.
 * CurrentFrame picks the slot for saves and loads alike, so the old slot has to be saved before
 * CurrentFrame changes. A save captures the preview square through BlockBuffer, writes the grid
 * words, recounts the used slots and by default blanks the frame; a load redraws the picture and
 * paints the cells onto that blank grid. AllocateFrameStore has to run before any transfer, and a
 * failed transfer ends the program through StoreFailed.
 */
#include "store/frame_store.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/grid.h"
#include "platform/display.h"
#include "screen/dialogs.h"
#include "screen/panel.h"

namespace brixo {

namespace {

// The GRCLR slot holds WorkGrid elements 0..9801, low byte first.
constexpr std::size_t kGridWordsStored = kGridBytes / 2;
// 19604 / 2 = 9802 words, one more than the 9801 cells. WorkGrid has 9803 elements, so copying
// this many words stays inside it.
static_assert(kGridWordsStored == kGridCells + 1);
static_assert(kFrameBytes <= static_cast<std::int32_t>(StoreState{}.BlockBuffer.size()));

using GridBytes = std::array<std::uint8_t, kGridBytes>;

std::int32_t FrameOffset(const Editor& ed) {
  // Slots count from 1, so slot 3 starts at 2 * 10009 = 20018; CurrentFrame must be in 1..32 or
  // the offset falls outside the slots. The stride is one byte more than kFrameBytes.
  return static_cast<std::int32_t>(ed.store.CurrentFrame - 1) * kFrameStride;
}

std::int32_t GridOffset(const Editor& ed) {
  return static_cast<std::int32_t>(ed.store.CurrentFrame - 1) * kGridStride;
}

// Ends the program with the failed store step named in the report.
[[noreturn]] void StoreFailed(Editor& ed, std::string_view message) {
  FatalExit(ed, XmsFailure{static_cast<std::int16_t>(ed.kit.XmsLastError()), message});
}

// WorkGrid words in the byte order of the XMS area, whatever the host's.
// The stored form is little-endian words: on a little-endian host a copy.
void PackGrid(const std::vector<std::int16_t>& grid, GridBytes& bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data(), grid.data(), 2 * kGridWordsStored);
  } else {
    for (std::size_t i = 0; i < kGridWordsStored; ++i) {
      const auto word = static_cast<std::uint16_t>(grid[i]);
      bytes[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
    }
  }
}

void UnpackGrid(const GridBytes& bytes, std::vector<std::int16_t>& grid) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(grid.data(), bytes.data(), 2 * kGridWordsStored);
  } else {
    for (std::size_t i = 0; i < kGridWordsStored; ++i) {
      const auto word = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      grid[i] = static_cast<std::int16_t>(word);
    }
  }
}

}  // namespace

void AllocateFrameStore(Editor& ed) {
  // A failed allocation runs the normal release of both handles, which then
  // fails on the handle that is still 0 and reports that release. The report
  // is kept, so a failed start ends with the same lines as it always has.
  ed.store.FrameHandle = ed.kit.XmsAllocate(kFrameAreaKb);
  if (ed.store.FrameHandle == 0) {
    ed.kit.console().PrintLine("CANT ALLOC FRAME");
    FreeFrameStore(ed);
    EndProgram(0);
  }
  ed.store.GridHandle = ed.kit.XmsAllocate(kGridAreaKb);
  if (ed.store.GridHandle == 0) {
    ed.kit.console().PrintLine("CANT ALLOC GRCLR");
    FreeFrameStore(ed);
    EndProgram(0);
  }
}

void InitFrameStore(Editor& ed) {
  auto& grid = ed.grid.WorkGrid;
  for (int i = 0; i < kGridCells; ++i) grid[i] = 0;
  // Counting down leaves CurrentFrame on slot 1, since SaveFrame stores into whichever slot
  // CurrentFrame names.
  for (int slot = kSlots; slot >= 1; --slot) {
    ed.store.CurrentFrame = static_cast<std::int16_t>(slot);
    SaveFrame(ed);
  }
}

void CopyFrameToSlot(Editor& ed) {
  StoreState& store = ed.store;
  const Point origin = ed.layout.PreviewOrigin;
  // Outside graphics mode the capture fails and leaves a 1 x 1 header; that
  // image is stored as it is.
  ed.kit.BlockGet(origin.x, origin.y, origin.x + ed.layout.GridColumns,
                  origin.y + ed.layout.GridRows, store.BlockBuffer);
  if (ed.kit.XmsPut(store.BlockBuffer.data(), store.FrameHandle, FrameOffset(ed), kFrameBytes) ==
      0) {
    StoreFailed(ed, "FRAME1 SAVE");
  }
  GridBytes bytes;
  PackGrid(ed.grid.WorkGrid, bytes);
  if (ed.kit.XmsPut(bytes.data(), store.GridHandle, GridOffset(ed), kGridBytes) == 0) {
    StoreFailed(ed, "GRCLR1");
  }
}

void SaveFrame(Editor& ed, AfterSave after) {
  StoreState& store = ed.store;
  CopyFrameToSlot(ed);
  const auto& grid = ed.grid.WorkGrid;
  SlotRecord& record = store.FrameInfo[static_cast<std::size_t>(store.CurrentFrame)];
  record.InUse = 0;
  for (int i = 0; i < kGridCells; ++i) {
    // Only values above 0 make a slot used; the first one found settles it.
    if (grid[i] > 0) {
      record.InUse = 1;
      break;
    }
  }
  // Recounting all the records, after InUse is set, keeps the total right when the same slot is
  // saved again.
  store.FrameCount = UsedSlotCount(store);

  if (after == AfterSave::kClear) ClearFrame(ed);
}

std::int16_t UsedSlotCount(const StoreState& store) {
  std::int16_t count = 0;
  for (int slot = 1; slot <= kSlots; ++slot) {
    if (store.FrameInfo[static_cast<std::size_t>(slot)].InUse == 1) ++count;
  }
  return count;
}

void ShowFrameImage(Editor& ed) {
  StoreState& store = ed.store;
  ed.kit.MouseHide();
  if (ed.kit.XmsGet(store.FrameHandle, FrameOffset(ed), store.BlockBuffer.data(), kFrameBytes) ==
      0) {
    StoreFailed(ed, "FRAME1 SHOW");
  }
  // The buffer is 10010 bytes long, so the span is cut to the 10008 that were just read. The same
  // buffer serves saves, so its contents last only until the next transfer.
  const std::span<const std::uint8_t> image(store.BlockBuffer.data(), kFrameBytes);
  ed.kit.BlockPut(platform::kSet, ed.layout.PreviewOrigin.x, ed.layout.PreviewOrigin.y, image);
}

void LoadGridColours(Editor& ed) {
  LoadGridValues(ed);
  PaintUsedCells(ed);
}

void LoadGridValues(Editor& ed) {
  GridBytes bytes;
  if (ed.kit.XmsGet(ed.store.GridHandle, GridOffset(ed), bytes.data(), kGridBytes) == 0) {
    StoreFailed(ed, "GRCLR1 SHOW");
  }
  UnpackGrid(bytes, ed.grid.WorkGrid);
}

void FreeFrameStore(Editor& ed) {
  StoreState& store = ed.store;
  if (ed.kit.XmsFree(store.FrameHandle) == 0) StoreFailed(ed, "FRAME DEALLOC");
  // Each handle returns to 0 as soon as its area is released, so a nonzero handle means the area
  // is still held.
  store.FrameHandle = 0;
  if (ed.kit.XmsFree(store.GridHandle) == 0) StoreFailed(ed, "GRCLR DEALLOC");
  store.GridHandle = 0;
}

void FrameCommand(Editor& ed, Step step) {
  StoreState& store = ed.store;
  // This has to come before CurrentFrame moves, or the edited frame would overwrite the
  // neighbouring slot. Its default clear also provides the blank grid LoadGridColours needs.
  // Stepping up from 32 gives 1, and down from 1 gives 32.
  SaveFrame(ed);
  if (step == Step::kDown) {
    store.CurrentFrame =
        static_cast<std::int16_t>(store.CurrentFrame <= 1 ? kSlots : store.CurrentFrame - 1);
  } else {
    store.CurrentFrame =
        static_cast<std::int16_t>(store.CurrentFrame >= kSlots ? 1 : store.CurrentFrame + 1);
  }
  DrawSlotReadout(ed);
  ShowFrameImage(ed);
  LoadGridColours(ed);
  ed.kit.MouseHide();
  WaitButtonRelease(ed);
}

void InsertFrameCommand(Editor& ed) {
  if (ConfirmDialog(ed, "InsFrame") == Answer::kYes) {
    StoreState& store = ed.store;
    // The grid is kept here because the second save writes the same frame again, this time into
    // InsertTarget; that save then clears it for the reload. Editing slot 3 with InsertTarget 7
    // stores the frame in 3, replaces what 7 held and carries on in 7; no other slots are shifted.
    SaveFrame(ed, AfterSave::kKeepGrid);
    store.CurrentFrame = store.InsertTarget;
    DrawSlotReadout(ed);
    SaveFrame(ed);
    ShowFrameImage(ed);
    LoadGridColours(ed);
  }
  ed.kit.MouseHide();
}

}  // namespace brixo
