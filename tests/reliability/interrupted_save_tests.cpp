// A Save killed (SIGKILL) at many points from the first byte of the new
// pack to the replace of the old one: the pack on disk is always the old one
// or the new one, byte for byte, never cut short or mixed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "fileio/replacement.h"
#include "reliability/child_run.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

const std::string kSaveScript = std::string(BRIXO_SOURCE_DIR) + "/tests/reliability/save.script";

// The folder before the save: a pack of large and small frames.
std::string OldPack() {
  std::vector<PackFrame> frames = {{1, OneCell(30, 30, 7)}};
  for (int slot = 2; slot <= 5; ++slot)
    frames.push_back({slot, FullFrame(static_cast<unsigned>(slot))});
  frames.push_back({9, OneCell(98, 98, 9)});
  return PackBytes("BEFORE THE SAVE", frames, TestPalette(3));
}

ChildResult RunSave(const std::string& dir, const std::string& faults) {
  ChildOptions options;
  options.dir = dir;
  options.fault_hooks = !faults.empty();
  options.args = {"--headless", "--script", kSaveScript, "--machine", "disk=10000000000" + faults};
  return RunChild(options);
}

std::int64_t Le(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return static_cast<std::int64_t>(v);
}

// The byte counts at which the writer moves from one part of the pack to the
// next: after the title and count, after each record's header and its block.
std::set<std::int64_t> PartBoundaries(const std::string& pack) {
  std::set<std::int64_t> cuts = {0, 17, 19};
  const std::int64_t count = Le(pack, 17, 2);
  std::int64_t at = 19;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t n = Le(pack, static_cast<std::size_t>(at) + 10, 4);
    cuts.insert(at + 14);
    at += 14 + 2 * n + 2;
    cuts.insert(at);
  }
  cuts.insert(static_cast<std::int64_t>(pack.size()));
  return cuts;
}

TEST(InterruptedSave, KilledAnywhereTheOldPackOrTheNewOneIsOnDisk) {
  const std::string old_pack = OldPack();
  Folder clean;
  WriteFile(clean / "1.PAC", old_pack);
  const ChildResult first = RunSave(clean.path(), "");
  ASSERT_TRUE(first.exited && first.status == 0) << first.Describe();
  const std::string new_pack = ReadFile(clean / "1.PAC");
  ASSERT_NE(new_pack, old_pack);
  ASSERT_EQ(new_pack.substr(0, 17), "AFTER THE SAVE   ");
  ASSERT_EQ(Names(clean.path()), std::vector<std::string>{"1.PAC"});
  // The new pack loads: the same edit on it, saved again, gives it back.
  const ChildResult reload = RunSave(clean.path(), "");
  ASSERT_TRUE(reload.exited && reload.status == 0) << reload.Describe();
  ASSERT_EQ(ReadFile(clean / "1.PAC"), new_pack);

  // The kill points: every byte the save writes counts one, and so do its
  // sync, its close and its replace, in that order after the last byte.
  const auto size = static_cast<std::int64_t>(new_pack.size());
  const std::int64_t after_replace = size + 3;
  std::set<std::int64_t> points;
  constexpr int kSpread = 240;
  for (int i = 0; i <= kSpread; ++i) points.insert(i * (after_replace + 2) / kSpread);
  for (std::int64_t cut : PartBoundaries(new_pack)) {
    for (std::int64_t d = -1; d <= 1; ++d) points.insert(std::max<std::int64_t>(0, cut + d));
  }
  for (std::int64_t d = 0; d <= 5; ++d) points.insert(size + d);
  const std::vector<std::int64_t> sweep(points.begin(), points.end());

  std::mutex lock;
  int killed = 0, lost = 0, old_kept = 0, new_written = 0, temporaries = 0;
  std::vector<std::unique_ptr<Folder>> keep;  // folders with a leftover, for the next start
  ParallelFor(static_cast<int>(sweep.size()), [&](int i) {
    const std::int64_t n = sweep[static_cast<std::size_t>(i)];
    auto dir = std::make_unique<Folder>();
    WriteFile(*dir / "1.PAC", old_pack);
    const ChildResult r = RunSave(dir->path(), ",killwrite=" + std::to_string(n));
    const std::string pack = ReadFile(*dir / "1.PAC");
    const std::vector<std::string> names = Names(dir->path());
    std::string problem;
    if (n <= after_replace && r.signal != SIGKILL) problem = "not killed: " + r.Describe();
    if (n > after_replace && !(r.exited && r.status == 0)) problem = r.Describe();
    const bool is_old = pack == old_pack, is_new = pack == new_pack;
    if (!is_old && !is_new) {
      problem += " 1.PAC is neither pack (" + std::to_string(pack.size()) + " bytes)";
    }
    // Before the replace the old pack stands; from it on, the new one.
    if (n < after_replace && !is_old) problem += " the new pack before its replace";
    if (n >= after_replace && !is_new) problem += " the old pack after the replace";
    bool leftover = false;
    for (const std::string& name : names) {
      if (name == "1.PAC") continue;
      if (fileio::IsTemporaryFor(name, "1.PAC") && n < after_replace) {
        leftover = true;
        continue;
      }
      problem += " extra file " + name;
    }
    const std::lock_guard<std::mutex> hold(lock);
    if (!problem.empty()) ADD_FAILURE() << "killwrite=" << n << ":" << problem;
    if (r.signal != SIGKILL) return;
    ++killed;
    if (!is_old && !is_new) ++lost;
    if (is_old) ++old_kept;
    if (is_new) ++new_written;
    if (leftover) {
      ++temporaries;
      if (keep.size() < 8) keep.push_back(std::move(dir));
    }
  });
  EXPECT_GE(killed, 200);
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_written, 0);
  EXPECT_EQ(lost, 0);

  // A temporary file left by a kill is never taken for a pack, and the next
  // save of that number goes through and removes it. That save starts from
  // the old pack the kill left, so it also shows the old pack loads whole.
  for (const auto& dir : keep) {
    const ChildResult again = RunSave(dir->path(), "");
    EXPECT_TRUE(again.exited && again.status == 0) << again.Describe();
    EXPECT_EQ(ReadFile(*dir / "1.PAC"), new_pack);
    EXPECT_EQ(Names(dir->path()), std::vector<std::string>{"1.PAC"});
  }

  Figure("interrupted_saves", killed);
  Figure("interrupted_saves_old_pack_kept", old_kept);
  Figure("interrupted_saves_new_pack_complete", new_written);
  Figure("interrupted_saves_packs_lost", lost);
  Figure("interrupted_saves_temporary_left", temporaries);
}

}  // namespace
}  // namespace brixo::test
