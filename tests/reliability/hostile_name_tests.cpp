// Hostile names typed into the PAL, Extract to .FME and Load FME to Frame
// entries: path separators, "..", wildcards, control keys, blanks only and
// the names of directories. Each is refused with a message (or, with the
// control keys, never reaches the name), and no file outside the current
// folder is read, created or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reliability/child_run.h"
#include "reliability/editor_script.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

enum class Outcome {
  kRefused,    // "Not a plain " / "file name   "
  kDirectory,  // the name of a directory in the folder: no such file
  kPlain,      // the control keys left out: the plain name "XY"
  kCancelled,  // Esc: "Request Cancelled" in the entry line
};

struct Input {
  const char* what;
  std::vector<std::string> keys;  // typed over "Filename"
  Outcome outcome;
};

// Each typed name fills the 8 cells, so nothing of "Filename" is left.
const std::vector<Input> kInputs = {
    {"parent", {"type ../X    "}, Outcome::kRefused},
    {"grandparent", {"type ../../X "}, Outcome::kRefused},
    {"parent_backslash", {"type ..\\X    "}, Outcome::kRefused},
    {"sibling", {"type ../S/X  "}, Outcome::kRefused},
    {"absolute", {"type /X      "}, Outcome::kRefused},
    {"inner_separator", {"type S/X     "}, Outcome::kRefused},
    {"dot_dot", {"type ..      "}, Outcome::kRefused},
    {"dot", {"type .       "}, Outcome::kRefused},
    {"star", {"type *       "}, Outcome::kRefused},
    {"star_suffix", {"type X*      "}, Outcome::kRefused},
    {"question_mark", {"type X?      "}, Outcome::kRefused},
    {"drive", {"type C:X     "}, Outcome::kRefused},
    {"blanks_only", {"type         "}, Outcome::kRefused},
    {"directory", {"type SUB     "}, Outcome::kDirectory},
    {"control_keys",
     {"type X", "key F1", "key Up", "type Y", "key Down", "key F10", "type       "},
     Outcome::kPlain},
    {"escape", {"type ../", "key Esc"}, Outcome::kCancelled},
};

enum class Command { kPal, kExtract, kLoadFme };

struct CommandRun {
  Command command;
  const char* name;
  const char* extension;
  int x, y;
};

// In this order, so that the frame file the Extract makes is not there for
// Load FME to find.
const CommandRun kCommands[] = {
    {Command::kPal, "PAL", ".PAL", EditorScript::kPalX, EditorScript::kPalY},
    {Command::kLoadFme, "Load FME", ".FME", EditorScript::kLoadFmeX, EditorScript::kLoadFmeY},
    {Command::kExtract, "Extract", ".FME", EditorScript::kExtractX, EditorScript::kExtractY},
};

// What the message box or the entry line shows for an input.
struct Shown {
  std::string question;      // asked before the message ("" for none)
  std::string line1, line2;  // the message box ("" for none)
  bool cancelled = false;
};

Shown ShownFor(Command command, Outcome outcome, const std::string& extension) {
  switch (outcome) {
    case Outcome::kRefused:
      return {"", "Not a plain ", "file name   "};
    case Outcome::kCancelled:
      return {"", "", "", true};
    case Outcome::kDirectory:
      // The check finds no file of the name; the Extract's write then meets
      // the directory and fails.
      if (command == Command::kExtract) return {"Save FME", "Cant write  ", "SUB" + extension};
      return {"", "File is not ", "in directory"};
    case Outcome::kPlain:
      if (command == Command::kExtract) return {"Save FME", "", ""};
      return {"", "File is not ", "in directory"};
  }
  return {};
}

std::string ScriptFor(const CommandRun& c, const std::string& shots) {
  EditorScript s(shots);
  for (std::size_t i = 0; i < kInputs.size(); ++i) {
    const std::string tag = std::to_string(i);
    s.NameKeys(c.x, c.y, kInputs[i].keys);
    const Shown shown = ShownFor(c.command, kInputs[i].outcome, c.extension);
    if (!shown.question.empty()) s.Answer(true, "question" + tag + ".png");
    if (!shown.line1.empty()) {
      s.Message("message" + tag + ".png");
    } else {
      if (!shown.question.empty()) s.Release();
      s.Shot("after" + tag + ".png");
    }
  }
  return s.Shot("final.png").text();
}

// A frame file whose one pixel (colour 77) would show in the preview if it
// were ever loaded.
std::string SentinelFme() { return OnePixelFme(77); }

std::string PaletteFile(int seed) {
  const auto palette = TestPalette(seed);
  return std::string(palette.begin(), palette.end());
}

// The tree around the editor's folder: sentinels in the parent ("../X") and
// in a sibling ("../S/X") under the names a hostile entry could reach, and
// in the folder the directories SUB.FME and SUB.PAL.
void PrepareTree(const Folder& root) {
  for (const std::string dir : {"", "S/"}) {
    std::filesystem::create_directories(root / dir);
    for (const std::string name : {"X", "SUB", "XY", "C:X", "*", "X*", "X?"}) {
      WriteFile(root / (dir + name + ".FME"), SentinelFme());
      WriteFile(root / (dir + name + ".PAL"), PaletteFile(50));
    }
  }
  WriteFile(root / "S/X", "a sentinel without an extension");
  std::filesystem::create_directories(root / "work/SUB.FME");
  std::filesystem::create_directories(root / "work/SUB.PAL");
  WriteFile(root / "work/SUB.FME/inside", "a file in a directory named like a frame file");
  WriteFile(root / "work/1.PAC", PackBytes("HOSTILE", {{1, OneCell(30, 30, 7)}}, TestPalette(3)));
}

TEST(HostileNames, RefusedWithAMessageAndNothingOutsideTheFolderIsTouched) {
  Folder root;
  PrepareTree(root);
  const bool reads_show = ReadsShowInAccessTimes(root.path());
  if (!reads_show) {
    std::cout << "access times are not recorded here: reads are checked by their effect only\n";
  }
  const Snapshot before = TakeSnapshot(root.path());
  for (const auto& [path, state] : before) {
    if (path.rfind("work", 0) != 0 && state.type == S_IFREG) AgeAccessTime(root / path);
  }
  const Snapshot aged = TakeSnapshot(root.path());

  constexpr int kRuns = static_cast<int>(std::size(kCommands));
  std::vector<ChildResult> results(kRuns);
  std::vector<std::unique_ptr<Folder>> shots(kRuns);
  for (auto& folder : shots) folder = std::make_unique<Folder>();
  // One command at a time: the three share the folder and its files.
  for (int i = 0; i < kRuns; ++i) {
    WriteFile(*shots[i] / "run.script", ScriptFor(kCommands[i], shots[i]->path()));
    ChildOptions options;
    options.dir = root / "work";
    options.args = {"--headless", "--script", *shots[i] / "run.script", "--machine",
                    "disk=10000000000"};
    results[i] = RunChild(options);
  }

  int tried = 0;
  for (int i = 0; i < kRuns; ++i) {
    const CommandRun& c = kCommands[i];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(results[i].exited && results[i].status == 0) << results[i].Describe();
    for (std::size_t k = 0; k < kInputs.size(); ++k) {
      ++tried;
      SCOPED_TRACE(kInputs[k].what);
      const std::string tag = std::to_string(k);
      const Shown shown = ShownFor(c.command, kInputs[k].outcome, c.extension);
      if (!shown.question.empty()) {
        EXPECT_TRUE(ShowsQuestion(Shot(*shots[i] / ("question" + tag + ".png")), shown.question));
      }
      if (!shown.line1.empty()) {
        EXPECT_TRUE(
            ShowsMessage(Shot(*shots[i] / ("message" + tag + ".png")), shown.line1, shown.line2))
            << shown.line1 << " / " << shown.line2;
      }
      if (shown.cancelled) {
        EXPECT_TRUE(ShowsText(Shot(*shots[i] / ("after" + tag + ".png")), "Request Cancelled", 503,
                              300, 255, 254));
      }
    }
    // Nothing was loaded from a sentinel: the palette and slot 1 are the pack's.
    const IndexedImage final_shot = Shot(*shots[i] / "final.png");
    EXPECT_EQ(DacOf(final_shot), WithPanelColours(TestPalette(3)));
    EXPECT_EQ(PreviewOf(final_shot), OneCell(30, 30, 7));
  }

  // Outside the folder nothing was read, created or changed; inside it only
  // the frame file of the plain name that the control keys left.
  const Snapshot after = TakeSnapshot(root.path());
  int touched_outside = 0;
  std::string outside, inside;
  for (const std::string& line : Lines(SnapshotChanges(aged, after))) {
    const std::string path = line.substr(line.find(": ") + 2);
    if (path == "work" && line.rfind("written", 0) == 0) continue;  // entries made and removed
    if (path.rfind("work/", 0) == 0) {
      if (line.rfind("read", 0) != 0) inside += line + "\n";  // the pack at start-up
    } else if (reads_show || line.rfind("read", 0) != 0) {
      ++touched_outside;
      outside += line + "\n";
    }
  }
  EXPECT_EQ(outside, "");
  EXPECT_EQ(inside, "created: work/XY.FME\n");
  Figure("hostile_inputs_tried", tried);
  Figure("hostile_files_touched_outside", touched_outside);
}

}  // namespace
}  // namespace brixo::test
