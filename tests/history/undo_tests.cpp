// Every kind of step, undone and redone in a whole run: the shot before the
// action equals the shot after undo, the shot after it equals the shot after
// redo, and a Save after undo writes the pack a Save before the action wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_rig.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

struct Action {
  const char* name;
  const char* before;  // not a step: puts the editor where the action starts
  const char* action;
};

// Dialog answers: Yes and the message box at (560, 100). A command with a
// name entry reads one key for itself first, so a spare key goes before.
const std::vector<Action> kActions = {
    {"stroke", "", "press 41 41 left\nmove 45 41\nmove 49 45\nrelease\n"},
    {"erasing stroke", "", "press 41 41 right\nmove 45 41\nmove 49 49\nrelease\n"},
    {"level up", "", "click 455 30\n"},
    {"level down", "", "rclick 455 85\n"},
    {"Eras", "", "click 520 82\nmove 580 120\nclick 560 100\n"},
    {"Insert Frame", "click 547 201\nclick 547 201\n",
     "click 575 216\nmove 580 120\nclick 560 100\n"},
    {"LSM", "", "click 555 336\n"},
    {"UDM", "", "click 583 336\n"},
    {"CCW", "", "click 613 336\n"},
    {"RSM", "", "click 555 351\n"},
    {"RLM", "click 547 186\n", "click 583 351\n"},  // slot 2: the stripes are symmetric
    {"CW", "", "click 613 351\n"},
    {"D", "", "click 634 351\n"},
    {"Load", "click 510 66\n", "click 567 37\nmove 580 120\nclick 560 100\n"},
    {"New", "", "click 515 37\nmove 580 120\nclick 560 100\nmove 580 120\nclick 560 100\n"},
    {"Load FME", "click 547 186\n",
     "press 570 321 left\nkey x\ntype SPRITE  \nkey Enter\nrelease\nmove 580 120\nclick 560 100\n"},
    {"PAL", "",
     "press 519 157 left\nkey x\ntype COLOURS \nkey Enter\nrelease\nmove 580 120\nclick 560 100\n"},
    {"title edit", "",
     "click 615 37\nmove 580 120\npress 560 100 left\ntype A NEW TITLE    \nkey Enter\nrelease\n"
     "move 580 120\nclick 560 100\n"},
    {"stroke on slot 3", "click 547 186\nclick 547 186\n",
     "press 101 101 left\nmove 121 101\nrelease\n"},
};

TEST(Undo, EveryStepUndoneAndRedoneGivesBackScreenAndPack) {
  std::vector<std::string> failures(kActions.size());
  ParallelFor(static_cast<int>(kActions.size()), [&](int i) {
    const Action& a = kActions[static_cast<std::size_t>(i)];
    std::string& fail = failures[static_cast<std::size_t>(i)];
    Folder undone, reference, shots;
    FillWorkingFolder(undone.path());
    FillWorkingFolder(reference.path());
    const std::string script = std::string(kScriptStart) + a.before + "shot " + (shots / "a.png") +
                               "\n" + a.action + "shot " + (shots / "b.png") +
                               "\nkey Ctrl+Z\nshot " + (shots / "c.png") + "\nkey Ctrl+Y\nshot " +
                               (shots / "d.png") + "\nkey Ctrl+Z\nkey Ctrl+Shift+Z\nshot " +
                               (shots / "e.png") + "\nkey Ctrl+Z\n" + kSaveScript;
    const ChildResult run = RunScript(undone.path(), shots / "undo.txt", script);
    const ChildResult ref = RunScript(reference.path(), shots / "ref.txt",
                                      std::string(kScriptStart) + a.before + kSaveScript);
    if (!run.exited || run.status != 0) fail += " run: " + run.Describe();
    if (!ref.exited || ref.status != 0) fail += " reference: " + ref.Describe();
    const std::string before = ReadFile(shots / "a.png"), after = ReadFile(shots / "b.png");
    if (before.empty() || before == after) fail += " the action changed nothing on the screen;";
    if (ReadFile(shots / "c.png") != before) fail += " undo does not give back the screen;";
    if (ReadFile(shots / "d.png") != after) fail += " redo does not give back the screen;";
    if (ReadFile(shots / "e.png") != after) fail += " Ctrl+Shift+Z does not redo;";
    if (Packs(undone.path()) != Packs(reference.path())) fail += " Save after undo differs;";
  });
  for (std::size_t i = 0; i < kActions.size(); ++i) {
    EXPECT_EQ(failures[i], "") << kActions[i].name;
  }
}

}  // namespace
}  // namespace brixo::test
