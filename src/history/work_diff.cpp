#include "history/work_diff.h"

#include <algorithm>
#include <cstring>

namespace brixo {

namespace {

// Equal bytes are skipped this many at a time first.
constexpr std::size_t kSkipBytes = 64;

// The first k from `k` on below `end` where the pieces differ, or `end`.
std::size_t FirstDifference(std::span<const std::uint8_t> before,
                            std::span<const std::uint8_t> after, std::size_t k, std::size_t end) {
  while (k + kSkipBytes <= end && std::memcmp(&before[k], &after[k], kSkipBytes) == 0) {
    k += kSkipBytes;
  }
  while (k < end && before[k] == after[k]) ++k;
  return k;
}

}  // namespace

void RunFinder::Close() {
  WorkRun& run = runs_.back();
  run.bytes.resize(last_end_ - run.offset);
  run.bytes.shrink_to_fit();  // kept for as long as the step is
  open_ = false;
}

void RunFinder::Feed(std::size_t offset, std::span<const std::uint8_t> before,
                     std::span<const std::uint8_t> after) {
  const std::size_t n = before.size();
  std::size_t k = 0;
  auto keep = [&](std::size_t from, std::size_t to) {
    std::vector<std::uint8_t>& bytes = runs_.back().bytes;
    bytes.insert(bytes.end(), before.begin() + static_cast<std::ptrdiff_t>(from),
                 before.begin() + static_cast<std::ptrdiff_t>(to));
  };
  for (;;) {
    if (open_) {
      // Changed bytes less than kRunGap after the last one join the open
      // run; while it is open, it holds every byte up to this piece.
      std::size_t last = last_end_;
      std::size_t q = offset + k;
      const std::size_t stop = offset + n;
      for (; q < stop && q < last + kRunGap; ++q) {
        if (before[q - offset] != after[q - offset]) last = q + 1;
      }
      last_end_ = last;
      if (q == stop && q < last + kRunGap) {
        keep(k, n);  // the next piece may still join it
        return;
      }
      if (last > offset + k) keep(k, last - offset);
      Close();
      k = q - offset;
    }
    const std::size_t p = FirstDifference(before, after, k, n);
    if (p >= n) return;
    WorkRun run;
    run.offset = static_cast<std::uint32_t>(offset + p);
    run.bytes.push_back(before[p]);
    runs_.push_back(std::move(run));
    open_ = true;
    last_end_ = offset + p + 1;
    k = p + 1;
  }
}

std::vector<WorkRun> RunFinder::Finish() {
  if (open_) Close();
  std::vector<WorkRun> runs;
  runs.swap(runs_);
  return runs;
}

}  // namespace brixo
