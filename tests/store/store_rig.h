// An editor as start-up leaves it for the frame store: both areas allocated
// and emptied in text mode, then the 640 x 480 screen and its tables. Reads
// the slots back from extended memory at the documented offsets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/geometry.h"
#include "store/frame_store.h"
#include "support/rig.h"

namespace brixo::test {

class StoreRig {
 public:
  explicit StoreRig(std::string_view script = "", platform::MachineProfile profile = {})
      : rig(script, std::move(profile)) {
    AllocateFrameStore(ed());
    InitFrameStore(ed());
    kit().SetMode640();
    kit().MouseEnter();
    BuildScreenTables(ed());
  }
  Editor& ed() { return *rig.ed; }
  platform::Kit& kit() { return *rig.kit; }

  // Raw bytes of an area.
  std::vector<std::uint8_t> Read(int handle, std::int32_t offset, std::int32_t length) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    EXPECT_NE(kit().XmsGet(handle, offset, bytes.data(), length), 0) << "offset " << offset;
    return bytes;
  }
  // The FRAME slot's 10008 bytes.
  std::vector<std::uint8_t> StoredImage(int slot) {
    return Read(ed().store.FrameHandle, (slot - 1) * kFrameStride, kFrameBytes);
  }
  // The GRCLR slot's words (WorkGrid elements 0..9801).
  std::vector<std::int16_t> StoredGrid(int slot) {
    const auto bytes = Read(ed().store.GridHandle, (slot - 1) * kGridStride, kGridBytes);
    std::vector<std::int16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
      words[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return words;
  }
  // WorkGrid elements 0..9801, the part a slot holds.
  std::vector<std::int16_t> Frame() {
    return {ed().grid.WorkGrid.begin(), ed().grid.WorkGrid.begin() + kGridCells + 1};
  }

  test::Rig rig;
};

}  // namespace brixo::test
