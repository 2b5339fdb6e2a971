// The byte runs in which a work image before a change differs from the
// image after it, found while both are read a chunk at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "state/history_state.h"

namespace brixo {

// Changed bytes closer together than this are kept as one run: a run costs
// more than a few unchanged bytes inside it.
inline constexpr std::size_t kRunGap = 16;

// Collects the runs of `before` that differ from `after`: every changed
// byte lies in a run, runs begin and end on a changed byte, and two changed
// bytes with fewer than kRunGap equal bytes between them share a run. The
// result is the same however the images are cut into pieces.
class RunFinder {
 public:
  // The next piece of both images, from image offset `offset` on (each
  // piece follows the one before it).
  void Feed(std::size_t offset, std::span<const std::uint8_t> before,
            std::span<const std::uint8_t> after);
  // The runs found, oldest offset first; the finder is empty afterwards.
  std::vector<WorkRun> Finish();

 private:
  void Close();

  std::vector<WorkRun> runs_;
  bool open_ = false;
  std::size_t last_end_ = 0;  // image offset after the open run's last changed byte
};

}  // namespace brixo
