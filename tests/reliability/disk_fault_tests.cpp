// A Save, an Extract and a Load that meet a full disk, a read-only folder or
// a file that vanishes between the check and the open, in whole runs of the
// editor: the message box says so, the editor runs on, and the slots, the
// palette and the old files are as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/child_run.h"
#include "reliability/editor_script.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

enum class Fault { kNone, kFullDisk, kReadOnly, kVanish };
enum class Operation { kSave, kSaveNew, kExtractNew, kExtractOld, kLoadPack, kLoadFme, kPal };

// The file size limit of the full-disk runs: less than a pack of large
// frames (40 kB) and a frame file of a full frame (10 kB), more than the
// screenshots of these runs.
constexpr unsigned long long kDiskLimit = 9 * 1024;

// The folder before each run.
constexpr int kStripedSlots = 4;  // slots 2..5
const std::string kOldTitle = "BEFORE THE FAULT ";
const std::string kNewTitle = "AFTER THE FAULT  ";

std::map<int, FramePixels> PackFrames() {
  std::map<int, FramePixels> frames = {{1, OneCell(30, 30, 7)}, {9, OneCell(98, 98, 9)}};
  for (int slot = 2; slot < 2 + kStripedSlots; ++slot) frames[slot] = StripedFrame(20 * slot);
  return frames;
}

std::string PackOf(const std::string& title, const std::map<int, FramePixels>& frames) {
  std::vector<PackFrame> list;
  for (const auto& [slot, pixels] : frames) list.push_back({slot, pixels});
  return PackBytes(title, list, TestPalette(3));
}

std::string SmallFme() { return OnePixelFme(5); }

struct Case {
  const char* name;
  Fault fault;
  Operation op;
  // The message box's lines when the command is to report the fault.
  std::optional<std::pair<std::string, std::string>> message;
};

const Case kCases[] = {
    {"full_disk_save", Fault::kFullDisk, Operation::kSave, {{"Cant write", "1.PAC"}}},
    {"full_disk_save_new_number", Fault::kFullDisk, Operation::kSaveNew, {{"Cant write", "2.PAC"}}},
    {"full_disk_extract_new",
     Fault::kFullDisk,
     Operation::kExtractNew,
     {{"Cant write", "NEWONE.FME"}}},
    {"full_disk_extract_over_old",
     Fault::kFullDisk,
     Operation::kExtractOld,
     {{"Cant write", "OLD.FME"}}},
    {"full_disk_load_pack", Fault::kFullDisk, Operation::kLoadPack, {}},
    {"read_only_save", Fault::kReadOnly, Operation::kSave, {{"Cant write", "1.PAC"}}},
    {"read_only_save_new_number", Fault::kReadOnly, Operation::kSaveNew, {{"Cant write", "2.PAC"}}},
    {"read_only_extract_new",
     Fault::kReadOnly,
     Operation::kExtractNew,
     {{"Cant write", "NEWONE.FME"}}},
    {"read_only_extract_over_old",
     Fault::kReadOnly,
     Operation::kExtractOld,
     {{"Cant write", "OLD.FME"}}},
    {"read_only_load_pack", Fault::kReadOnly, Operation::kLoadPack, {}},
    {"read_only_pal", Fault::kReadOnly, Operation::kPal, {}},
    {"vanish_load_pack", Fault::kVanish, Operation::kLoadPack, {{"Cant open", "1.PAC"}}},
    {"vanish_load_fme", Fault::kVanish, Operation::kLoadFme, {{"Cant open", "OLD.FME"}}},
    {"vanish_pal", Fault::kVanish, Operation::kPal, {{"Cant open", "COLOURS.PAL"}}},
    // The old file gone before the write begins: the write makes it anew.
    {"vanish_save", Fault::kVanish, Operation::kSave, {}},
    {"vanish_extract_over_old", Fault::kVanish, Operation::kExtractOld, {}},
    // Without a fault: the frame file the Extract cases write.
    {"reference_extract", Fault::kNone, Operation::kExtractNew, {}},
};

bool Extracts(Operation op) { return op == Operation::kExtractNew || op == Operation::kExtractOld; }

// Slot 1 is painted (a change held only in memory), then the command runs
// on slot 1 (slot 2, a full frame, for the Extracts), then six slots are
// shown in turn from the current one.
std::string ScriptFor(const Case& c, const std::string& shots) {
  EditorScript s(shots);
  s.PaintCell(10, 10);
  switch (c.op) {
    case Operation::kSave:
    case Operation::kSaveNew:
      // "SameNum?": No moves to the first free number, 2.
      s.Click(EditorScript::kSaveX, EditorScript::kSaveY).Answer(c.op == Operation::kSave);
      s.Title(kNewTitle).Answer(true, "question.png");
      break;
    case Operation::kExtractNew:
    case Operation::kExtractOld:
      s.NextFrame();
      s.NameCommand(EditorScript::kExtractX, EditorScript::kExtractY,
                    c.op == Operation::kExtractNew ? "NEWONE" : "OLD");
      s.Answer(true, "question.png");
      break;
    case Operation::kLoadPack:
      s.Click(EditorScript::kLoadX, EditorScript::kLoadY).Answer(true, "question.png");
      break;
    case Operation::kLoadFme:
      s.NameCommand(EditorScript::kLoadFmeX, EditorScript::kLoadFmeY, "OLD");
      s.Answer(true, "question.png");
      break;
    case Operation::kPal:
      s.NameCommand(EditorScript::kPalX, EditorScript::kPalY, "COLOURS");
      s.Answer(true, "question.png");
      break;
  }
  if (c.message) {
    s.Message("message.png");
  } else {
    s.Release();
  }
  for (int i = 0; i < 6; ++i) {
    s.Shot("walk" + std::to_string(i) + ".png");
    if (i < 5) s.NextFrame();
  }
  return s.text();
}

std::string QuestionOf(const Case& c) {
  switch (c.op) {
    case Operation::kSave:
    case Operation::kExtractOld:
      return "OvrWrite";
    case Operation::kSaveNew:
      return "  Save  ";
    case Operation::kExtractNew:
      return "Save FME";
    case Operation::kLoadPack:
      return "  Load  ";
    case Operation::kLoadFme:
      return "Load FME";
    case Operation::kPal:
      return "Load PAL";
  }
  return "";
}

struct FaultRun {
  ChildResult result;
  std::string mechanism;                     // how the read-only folder was made
  std::map<std::string, std::string> files;  // the folder afterwards
  std::vector<IndexedImage> walk;
  IndexedImage question;
  std::optional<IndexedImage> message;
};

FaultRun RunCase(const Case& c) {
  Folder work, shots;
  WriteFile(work / "1.PAC", PackOf(kOldTitle, PackFrames()));
  WriteFile(work / "OLD.FME", SmallFme());
  const auto colours = TestPalette(40);
  WriteFile(work / "COLOURS.PAL", std::string(colours.begin(), colours.end()));
  WriteFile(shots / "run.script", ScriptFor(c, shots.path()));

  ChildOptions options;
  options.dir = work.path();
  std::string machine = "disk=10000000000";
  FaultRun run;
  switch (c.fault) {
    case Fault::kNone:
      break;
    case Fault::kFullDisk:
      options.file_size_limit = kDiskLimit;
      break;
    case Fault::kReadOnly:
      if (ReadOnlyDirAvailable()) {
        options.read_only_dir = true;
        run.mechanism = "read-only bind mount";
      } else {
        options.fault_hooks = true;
        machine += ",rodir=1";
        run.mechanism = "the platform's rodir hook";
      }
      break;
    case Fault::kVanish:
      // Opens 1 and 2 are start-up's (the pack's title, then the pack); the
      // command's first open is the third.
      options.fault_hooks = true;
      machine += ",vanish=3";
      break;
  }
  options.args = {"--headless", "--script", shots / "run.script", "--machine", machine};
  run.result = RunChild(options);
  for (const std::string& name : Names(work.path())) run.files[name] = ReadFile(work / name);
  for (int i = 0; i < 6; ++i)
    run.walk.push_back(Shot(shots / ("walk" + std::to_string(i) + ".png")));
  run.question = Shot(shots / "question.png");
  if (c.message) run.message = Shot(shots / "message.png");
  return run;
}

// What went wrong in a run, one finding a line ("" when nothing did).
std::string Problems(const Case& c, const FaultRun& run, const std::string& reference_fme) {
  std::ostringstream found;
  if (!run.result.exited || run.result.status != 0) return run.result.Describe();
  if (!ShowsQuestion(run.question, QuestionOf(c))) found << "no question " << QuestionOf(c) << "\n";
  if (c.message &&
      !(run.message && ShowsMessage(*run.message, c.message->first, c.message->second))) {
    found << "no message box " << c.message->first << " / " << c.message->second << "\n";
  }

  // The slots as the editor holds them afterwards: the pack as loaded,
  // slot 1 with its painted cell (lost only to a Load that succeeded).
  std::map<int, FramePixels> memory = PackFrames();
  const bool loaded = c.op == Operation::kLoadPack && !c.message;
  if (!loaded) memory[1][10 * kFrameSide + 10] = 2;
  const int first_slot = Extracts(c.op) ? 2 : 1;
  const auto palette = c.op == Operation::kPal && !c.message ? TestPalette(40) : TestPalette(3);
  for (int k = 0; k < 6; ++k) {
    const int slot = first_slot + k;
    const FramePixels want = memory.count(slot) ? memory[slot] : FramePixels(99 * 99, 0);
    if (PreviewOf(run.walk[static_cast<std::size_t>(k)]) != want) found << "slot " << slot << "\n";
    // The palette is the pack's, or the palette file's after a PAL that
    // went through (a failed one changes nothing).
    if (DacOf(run.walk[static_cast<std::size_t>(k)]) != WithPanelColours(palette)) {
      found << "palette at slot " << slot << "\n";
    }
  }

  // The folder: the old files as they were, but for what a command that
  // went through has written and the file that the vanish hook removed.
  std::map<std::string, std::string> want_files = {{"1.PAC", PackOf(kOldTitle, PackFrames())},
                                                   {"OLD.FME", SmallFme()}};
  const auto colours = TestPalette(40);
  want_files["COLOURS.PAL"] = std::string(colours.begin(), colours.end());
  if (c.fault == Fault::kVanish) {
    switch (c.op) {
      case Operation::kSave:
        want_files["1.PAC"] = PackOf(kNewTitle, memory);
        break;
      case Operation::kExtractOld:
        want_files["OLD.FME"] = reference_fme;
        break;
      case Operation::kLoadPack:
        want_files.erase("1.PAC");
        break;
      case Operation::kLoadFme:
        want_files.erase("OLD.FME");
        break;
      case Operation::kPal:
        want_files.erase("COLOURS.PAL");
        break;
      default:
        break;
    }
  }
  if (c.fault == Fault::kNone) want_files["NEWONE.FME"] = reference_fme;
  for (const auto& [name, content] : want_files) {
    const auto it = run.files.find(name);
    if (it == run.files.end()) {
      found << "missing " << name << "\n";
    } else if (it->second != content) {
      found << "changed " << name << " (" << it->second.size() << " bytes)\n";
    }
  }
  for (const auto& [name, content] : run.files) {
    if (want_files.count(name) == 0) found << "extra " << name << "\n";
  }
  return found.str();
}

TEST(DiskFaults, MessageBoxSaysSoAndNothingIsLost) {
  constexpr int kCount = static_cast<int>(std::size(kCases));
  std::vector<FaultRun> runs(kCount);
  ParallelFor(kCount, [&](int i) { runs[static_cast<std::size_t>(i)] = RunCase(kCases[i]); });

  const std::string reference_fme = runs[kCount - 1].files["NEWONE.FME"];
  ASSERT_EQ(reference_fme.size(), 56u + 2 * 5003 - 2) << "a full frame's file";

  int faults = 0, survived = 0;
  for (int i = 0; i < kCount; ++i) {
    const Case& c = kCases[i];
    const FaultRun& run = runs[static_cast<std::size_t>(i)];
    if (!run.mechanism.empty()) std::cout << c.name << ": " << run.mechanism << "\n";
    const std::string problems = Problems(c, run, reference_fme);
    EXPECT_EQ(problems, "") << c.name;
    if (c.fault != Fault::kNone) {
      ++faults;
      if (problems.empty()) ++survived;
    }
  }
  Figure("disk_faults_injected", faults);
  Figure("disk_faults_survived", survived);
}

}  // namespace
}  // namespace brixo::test
