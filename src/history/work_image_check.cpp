// The field-by-field check of a work image read back from a file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/frame.h"
#include "history/work_image.h"
#include "store/frame_store.h"

namespace brixo {

namespace {

using namespace work_image;

// Pack numbers run from 1 to this; 0 is "no pack found yet".
constexpr int kLastPackNumber = 200;
// The largest level of a 6-bit DAC.
constexpr std::uint8_t kLargestLevel = 63;
// A stored picture is a capture of the 100 x 100 preview square, or the
// 1 x 1 header a capture outside the editor screen leaves; its header
// holds the width and height less one.
constexpr int kCaptureLessOne = format::kFrameSide;
constexpr std::size_t kPictureHeader = 4;
constexpr std::size_t kCaptureSide = format::kFrameSide + 1;

int Word(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::int16_t>(in[at] | (in[at + 1] << 8));
}

std::int32_t Long(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool SoundPicture(std::span<const std::uint8_t> picture) {
  const int width = Word(picture, 0);
  const int height = Word(picture, 2);
  std::size_t used = 0;
  if (width == kCaptureLessOne && height == kCaptureLessOne) {
    used = kCaptureSide * kCaptureSide;
  } else if (width == 0 && height == 0) {
    used = 1;
  } else {
    return false;
  }
  const auto spare = picture.subspan(kPictureHeader + used);
  return std::all_of(spare.begin(), spare.end(), [](std::uint8_t b) { return b == 0; });
}

// `cells` colour words 0..255, then `zeros` words of 0.
bool SoundCells(std::span<const std::uint8_t> words, std::size_t cells, std::size_t zeros) {
  for (std::size_t k = 0; k < cells; ++k) {
    if (words[2 * k + 1] != 0) return false;  // a colour's high byte
  }
  for (std::size_t k = cells; k < cells + zeros; ++k) {
    if (words[2 * k] != 0 || words[2 * k + 1] != 0) return false;
  }
  return true;
}

bool SoundLevels(std::span<const std::uint8_t> levels) {
  return std::all_of(levels.begin(), levels.end(),
                     [](std::uint8_t level) { return level <= kLargestLevel; });
}

// The slot records; the count of slots in use, or -1 when a record is unsound.
int SlotsInUse(std::span<const std::uint8_t> image) {
  int in_use = 0;
  for (std::size_t s = 0; s < kSlots; ++s) {
    const std::size_t at = kInfo + s * kInfoBytes;
    const int right = Word(image, at), left = Word(image, at + 2);
    const int top = Word(image, at + 4), bottom = Word(image, at + 6);
    const std::int32_t last_word = Long(image, at + 8);
    const int flag = Word(image, at + 12);
    const bool sound =
        InRange(left, 0, format::kFrameLast) && InRange(right, left, format::kFrameLast) &&
        InRange(top, 0, format::kFrameLast) && InRange(bottom, top, format::kFrameLast) &&
        last_word >= 0 && last_word <= format::kLargestBlockLastWord && InRange(flag, 0, 1);
    if (!sound) return -1;
    in_use += flag;
  }
  return in_use;
}

}  // namespace

bool IsSoundWorkImage(std::span<const std::uint8_t> image) {
  if (image.size() != kBytes) return false;
  constexpr auto kFrameCells = static_cast<std::size_t>(kGridCells);
  for (std::size_t s = 0; s < kSlots; ++s) {
    if (!SoundPicture(image.subspan(kFrames + s * kFramePart, kFramePart))) return false;
    if (!SoundCells(image.subspan(kGrids + s * kGridPart, kGridPart), kFrameCells,
                    kGridPart / 2 - kFrameCells)) {
      return false;
    }
  }
  const int in_use = SlotsInUse(image);
  if (in_use < 0) return false;
  if (!SoundCells(image.subspan(kWorkGrid, kPalette - kWorkGrid), kFrameCells,
                  kWorkGridWords - kFrameCells)) {
    return false;
  }
  if (!SoundLevels(image.subspan(kPalette, kPacTitle - kPalette))) return false;  // and the DAC
  return InRange(Word(image, kCurrentFrame), 1, kSlots) && Word(image, kFrameCount) == in_use &&
         InRange(Word(image, kFileNumber), 1, kLastPackNumber) &&
         InRange(Word(image, kFoundPacNumber), 0, kLastPackNumber);
}

}  // namespace brixo
