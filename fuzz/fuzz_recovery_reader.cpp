// Fuzz target of the recovery file's reader: the input is a whole recovery
// file, read for the working folder it names (any folder will do: the name
// is only compared). It is read as it is and, so that the
// mutations reach past the CRC, once more with its CRC made right. An
// image the reader takes is restored into the editor, which must then hold
// only what its register allows, store and bring back its frame, and step
// through its slots without an extended-memory failure.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "history/recovery.h"
#include "history/recovery_file.h"
#include "history/work_image.h"
#include "reader_rig.h"
#include "state/editor.h"
#include "store/frame_store.h"

namespace brixo::fuzz {
namespace {

constexpr std::size_t kFolderLengthAt = 10;
constexpr std::size_t kCrcAt = 22;

// The folder name the file holds, as far as the file holds it.
std::string FolderOf(std::span<const std::uint8_t> file) {
  if (file.size() < kRecoveryHeaderBytes) return {};
  const std::size_t length = file[kFolderLengthAt] | (file[kFolderLengthAt + 1] << 8);
  const auto name = file.subspan(kRecoveryHeaderBytes);
  return std::string(name.begin(),
                     name.begin() + static_cast<std::ptrdiff_t>(std::min(length, name.size())));
}

// The input with its CRC-32 (over all of it but the CRC field) made right.
std::vector<std::uint8_t> WithRightCrc(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> out(file.begin(), file.end());
  if (out.size() < kRecoveryHeaderBytes) return out;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data(), static_cast<uInt>(kCrcAt));
  crc = crc32(crc, out.data() + kRecoveryHeaderBytes,
              static_cast<uInt>(out.size() - kRecoveryHeaderBytes));
  for (std::size_t i = 0; i < 4; ++i) out[kCrcAt + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

void NextSlot(Editor& ed) {
  SaveFrame(ed);
  ed.store.CurrentFrame = static_cast<std::int16_t>(ed.store.CurrentFrame % kSlots + 1);
  ShowFrameImage(ed);
  LoadGridColours(ed);
}

// What the editor's operations rely on after a restore.
void CheckRestored(const Editor& ed) {
  const StoreState& store = ed.store;
  Require(store.CurrentFrame >= 1 && store.CurrentFrame <= kSlots, "CurrentFrame is 1..32");
  int in_use = 0;
  for (int slot = 1; slot <= kSlots; ++slot) {
    const SlotRecord& r = store.FrameInfo[static_cast<std::size_t>(slot)];
    Require(r.InUse == 0 || r.InUse == 1, "InUse is 0 or 1");
    const format::FrameRecord& f = r.frame;
    Require(f.left >= 0 && f.left <= f.right && f.right < kFrameSide && f.top >= 0 &&
                f.top <= f.bottom && f.bottom < kFrameSide,
            "extents lie in the frame");
    in_use += r.InUse;
  }
  Require(store.FrameCount == in_use, "FrameCount counts the slots in use");
  for (int i = 0; i < kWorkGridWords; ++i) {
    const std::int16_t cell = ed.grid.WorkGrid[static_cast<std::size_t>(i)];
    Require(cell >= 0 && cell <= (i < kGridCells ? 255 : 0), "WorkGrid cells hold 0..255");
  }
  Require(ed.files.FileNumber >= 1 && ed.files.FileNumber <= 200, "FileNumber is 1..200");
}

void Check(ReaderRig& rig, std::span<const std::uint8_t> file) {
  const auto image = ReadRecoveryImage(file, FolderOf(file));
  if (!image) return;
  Require(image->size() == work_image::kBytes, "a restored image is a whole work image");
  Editor& ed = rig.ed();
  RestoreRecoveredWork(ed, *image);
  CheckRestored(ed);
  for (int i = 0; i < kSlots; ++i) rig.Run(NextSlot, "every restored slot can be shown");
  CheckRestored(ed);
  // Every image restored is whole: the next one leaves nothing of this one.
}

}  // namespace
}  // namespace brixo::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  brixo::fuzz::KeepPathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brixo::fuzz::ReaderRig& rig = brixo::fuzz::Rig();
  const std::span<const std::uint8_t> file(data, size);
  brixo::fuzz::Check(rig, file);
  brixo::fuzz::Check(rig, brixo::fuzz::WithRightCrc(file));
  return 0;
}
