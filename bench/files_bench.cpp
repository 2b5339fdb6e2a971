// The pack commands on a pack of 32 full frames, and the FileExists searches
// of the start-up search and File Num, in the temporary directory's file
// system. Budgets: 2 ms per command, 5 ms per 200-number search.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_rig.h"
#include "commands_bench.h"
#include "fileio/name_match.h"
#include "files/file_names.h"
#include "files/pac_file.h"
#include "files/pack_commands.h"
#include "table.h"

// The time the process spends in fsync, so that the save can be reported
// with and without the share of its crash-safety sync. An interposed libc
// function can only keep its tally in a process-wide variable.
namespace {
std::chrono::steady_clock::duration g_sync_time{};
}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  const auto start = std::chrono::steady_clock::now();
  const int result = real(fd);
  g_sync_time += std::chrono::steady_clock::now() - start;
  return result;
}

namespace brixo::bench {

namespace {

constexpr double kCommandBudgetMs = 2.0;
constexpr double kSearchBudgetMs = 5.0;
constexpr int kPacNumbers = 200;
constexpr int kCrowd = 10'000;

std::string YesScript(const Editor& ed) {
  const Point o = ed.layout.PreviewOrigin;
  const std::string at = std::to_string(o.x + 20) + " " + std::to_string(o.y + 23);
  // The release ends the box's wait for the release; the press answers.
  return "release\npress " + at + " left\n";
}

// An editor with 32 full frames whose pack 1 exists, written by the editor.
struct PackRig {
  PackRig() {
    rig.RandomSlots();
    Editor& ed = rig.ed();
    ed.files.FileNumber = 1;
    ed.files.FoundPacNumber = 1;
    ed.files.PacTitle = FixedText("BENCH PACK", 17);
    ed.files.FileTitle = ed.files.PacTitle;
    written = WritePacFile(ed);
  }
  ScratchDir dir;
  BenchRig rig;
  bool written = false;
};

void MakeFile(const std::string& name);

// Save: same number, title accepted with Enter, overwrite confirmed. With
// `crowd`, the pack lies among 10,000 other files, which the look for
// temporaries that killed saves left has to pass over.
void SavePack(benchmark::State& state, bool crowd) {
  PackRig pack;
  if (!pack.written) {
    state.SkipWithError("the pack could not be written");
    return;
  }
  for (int n = 1; crowd && n <= kCrowd; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.JPG", n);
    MakeFile(name);
  }
  Editor& ed = pack.rig.ed();
  const std::string yes = YesScript(ed);
  const std::string script = yes + "key Enter\n" + yes;
  Samples samples;
  Samples syncs;
  for (auto _ : state) {
    pack.rig.host().Feed(script);
    const auto synced = g_sync_time;
    samples.Time(state, [&] { SaveCommand(ed); });
    syncs.Keep(g_sync_time - synced);
  }
  samples.Report(state, kCommandBudgetMs);
  const double sync_ms = syncs.MedianMs();
  state.SetLabel("fsync " + FormatMs(sync_ms) + " of it, " +
                 FormatMs(samples.MedianMs() - sync_ms) + " without");
}

// Load: answered yes, the 32 frames read into the slots.
void LoadPack(benchmark::State& state) {
  PackRig pack;
  if (!pack.written) {
    state.SkipWithError("the pack could not be written");
    return;
  }
  Editor& ed = pack.rig.ed();
  const std::string yes = YesScript(ed);
  Samples samples;
  for (auto _ : state) {
    pack.rig.host().Feed(yes);
    samples.Time(state, [&] { LoadCommand(ed); });
    if (ed.store.FrameCount != kSlots) {
      state.SkipWithError("the pack did not load 32 frames");
      return;
    }
  }
  samples.Report(state, kCommandBudgetMs);
}

void MakeFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// Waits until a listing of the current directory read now would be trusted
// (read well after the directory's last change).
void LetDirectorySettle() {
  struct stat dir {};
  ::stat(".", &dir);
  const bool coarse = dir.st_mtim.tv_nsec == 0;
  std::this_thread::sleep_for(
      std::chrono::nanoseconds(coarse ? fileio::NameMatcher::kCoarseStepNanoseconds
                                      : fileio::NameMatcher::kFineStepNanoseconds));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

enum class Folder { Crowd, Packs, LowerCasePacks };

// FileExists for pack numbers 1..200, as the start-up search and File Num
// try them. With `changed`, the folder changes just before each search (a
// file made and removed), as right after a save.
void Search(benchmark::State& state, Folder folder, bool changed) {
  ScratchDir dir;
  for (int n = 1; n <= (folder == Folder::Crowd ? kCrowd : kPacNumbers); ++n) {
    char name[32];
    std::snprintf(name, sizeof name,
                  folder == Folder::Crowd            ? "IMG_%05d.JPG"
                  : folder == Folder::LowerCasePacks ? "%d.pac"
                                                     : "%d.PAC",
                  n);
    MakeFile(name);
  }
  LetDirectorySettle();
  BenchRig rig;
  Editor& ed = rig.ed();
  std::vector<std::string> names;
  for (int n = 1; n <= kPacNumbers; ++n) names.push_back(PacFileName(n));
  const int expected = folder == Folder::Crowd ? 0 : kPacNumbers;
  Samples samples;
  for (auto _ : state) {
    if (changed) {
      MakeFile("SAVE.TMP");
      ::unlink("SAVE.TMP");
    }
    int found = 0;
    samples.Time(state, [&] {
      for (const std::string& name : names) found += FileExists(ed, name) ? 1 : 0;
    });
    if (found != expected) {
      state.SkipWithError("the search found the wrong files");
      return;
    }
  }
  samples.Report(state, kSearchBudgetMs);
}

}  // namespace

void RegisterFileBenchmarks() {
  auto add = [](const char* name, auto&& body) {
    return benchmark::RegisterBenchmark(name, body)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  add("pack save, 32 frames of 99 x 99 (Save, with fsync)", [](benchmark::State& s) {
    SavePack(s, false);
  })->MinTime(1.0);
  add("pack save, 32 frames, folder of 10,000 other files", [](benchmark::State& s) {
    SavePack(s, true);
  })->MinTime(1.0);
  add("pack load, 32 frames of 99 x 99 (Load)", LoadPack)->MinTime(1.0);
  add("FileExists x 200, folder of 10,000 other files",
      [](benchmark::State& s) { Search(s, Folder::Crowd, false); });
  add("FileExists x 200, folder of 200 packs",
      [](benchmark::State& s) { Search(s, Folder::Packs, false); });
  add("FileExists x 200, 200 packs named in lower case",
      [](benchmark::State& s) { Search(s, Folder::LowerCasePacks, false); });
  add("FileExists x 200, 10,000 files, folder just changed",
      [](benchmark::State& s) { Search(s, Folder::Crowd, true); });
}

}  // namespace brixo::bench
