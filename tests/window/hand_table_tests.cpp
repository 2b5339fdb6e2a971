// What a person's hand does in each state of the editor's window, row by
// row: every question box, message box, text entry, preview screen and the
// playback, crossed with a click (press, a pause, release), a key, Esc,
// Enter, a close of the window and a stop signal. Each row ends with the
// editor still taking input and showing what the headless run of the same
// events, in the order the editor reads them, shows; or with the run ended
// cleanly (status 0, the title line) and the folder as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "platform/window_view.h"
#include "window/editor_window.h"

namespace brixo::test {
namespace {

using platform::ScriptEvent;
using std::chrono::milliseconds;

// The kinds of input a row gives the state it opened.
enum class Hand { kClick, kKey, kEsc, kEnter, kClose, kSignal };

// Files a state needs in its folder before the editor starts.
enum class Files { kNone, kPack, kPalette, kFrame };

// Points a person clicks (screen pixels): the question box's Y and N, the
// message box, anywhere on a preview screen, the title field, the entry line.
constexpr const char* kYes = "560 100";
constexpr const char* kNo = "600 100";
constexpr const char* kBox = "580 90";
constexpr const char* kAnywhere = "300 300";
constexpr const char* kTitleField = "560 52";
constexpr const char* kEntryLine = "560 306";

struct State {
  const char* name;
  Files files;
  std::string open;      // what a person does to bring it up
  std::string headless;  // the headless events that bring it up
  // It reads only the keyboard (a text entry).
  bool entry = false;
  // The state passes of itself (playback): the hand comes while it runs.
  bool passing = false;
  // It opens after a playback, which the hand waits for.
  bool after_playback = false;
};

struct Row {
  const State* state;
  Hand hand;
  std::string input;     // the point of a click, the key of a key
  std::string after;     // what the person does next
  std::string headless;  // all the events in the order the editor reads them; "" the run ends
  int signal = 0;
};

std::string Answer(const char* point) {
  return std::string("move ") + point + "\nclick " + point + "\n";
}

// A headless run's shot is taken at the first poll after its last event,
// which may come before the editor has drawn what that event began; the
// window's picture is read once it has settled. Moves of the pointer to where
// it rests, which a state that reads the mouse takes without effect, let
// the run draw that far first.
const std::string kRest =
    "move 300 450\nmove 300 450\nmove 300 450\nmove 300 450\n"
    "move 300 450\nmove 300 450\n";
// The headless main loop reads a key in the pass that handles a press,
// before the press's command runs; a key it ignores stands there for the
// window's empty read, so that the command's own key reads get the keys after.
const std::string kLoopKeyRead = "key F1\n";
// A close request of the window.
const std::string kClosed = "close\n";

// Swatch 2 and a painted cell, so that every frame-wide change shows.
const std::string kPaint = "click 490 20\nclick 41 41\n";
const std::string kSave = "click 615 37\n";
const std::string kTitleHeld = kSave + "move 560 100\npress 560 100 left\n";
// Animation end 2 and one loop; for the playback, end 4.
const std::string kShortAnimation =
    kPaint + "click 600 246\nclick 600 246\nrclick 515 276\nrclick 515 276\n";
const std::string kPlayback = kShortAnimation + "click 600 246\nclick 600 246\n";

const State kQuit{"Quit", Files::kNone, "key Esc\n", "key Esc\n"};
const State kEras{"Eras", Files::kNone, kPaint + "click 515 81\n", kPaint + "click 515 81\n"};
const State kSameNum{"SameNum", Files::kNone, kSave, kSave};
const State kTitle{"title entry", Files::kNone, kSave + "click 560 100\n", kTitleHeld, true};
const State kSaveQuestion{"Save question", Files::kNone, kTitle.open + "key Enter\n",
                          kTitleHeld + "key Enter\nrelease\n"};
const State kOverwrite{"OvrWrite", Files::kPack, kSaveQuestion.open, kSaveQuestion.headless};
const State kNewMessage{"Erasing PAC message", Files::kNone, "click 515 37\n", "click 515 37\n"};
const State kNewQuestion{"New PAC question", Files::kNone, kNewMessage.open + "click 580 90\n",
                         kNewMessage.headless + Answer(kBox)};
const State kLoadMissing{"Doesnt Exist message", Files::kNone, "click 565 37\n", "click 565 37\n"};
const State kLoadQuestion{"Load question", Files::kPack, kPaint + "click 565 37\n",
                          kPaint + "click 565 37\n"};
const State kPalEntry{"PAL entry", Files::kNone, "click 515 157\n",
                      "press 515 157 left\n" + kLoopKeyRead, true};
const State kPalMissing{"PAL not in directory", Files::kNone, "click 515 157\nkey Enter\n",
                        kPalEntry.headless + "key Enter\nrelease\n"};
const State kPalQuestion{"Load PAL question", Files::kPalette, kPalMissing.open,
                         kPalMissing.headless};
const State kExtractEntry{"Extract entry", Files::kNone, kPaint + "click 560 291\n",
                          kPaint + "press 560 291 left\n" + kLoopKeyRead, true};
const State kSaveFme{"Save FME question", Files::kNone, kExtractEntry.open + "key Enter\n",
                     kExtractEntry.headless + "key Enter\nrelease\n"};
const State kFmeEntry{"Load FME entry", Files::kNone, "click 560 321\n",
                      "press 560 321 left\n" + kLoopKeyRead, true};
const State kFmeMissing{"FME not in directory", Files::kNone, "click 560 321\nkey Enter\n",
                        kFmeEntry.headless + "key Enter\nrelease\n"};
const State kFmeQuestion{"Load FME question", Files::kFrame, kFmeMissing.open,
                         kFmeMissing.headless};
const State kInsFrame{"InsFrame", Files::kNone, kPaint + "click 515 216\n",
                      kPaint + "click 515 216\n"};
const State kPrev{"Prev", Files::kNone, kPaint + "click 515 126\n", kPaint + "click 515 126\n"};
const State kAnPr{.name = "AnPr",
                  .files = Files::kNone,
                  .open = kShortAnimation + "click 515 142\n",
                  .headless = kShortAnimation + "click 515 142\n",
                  .after_playback = true};
const State kAnimate{.name = "Animate",
                     .files = Files::kNone,
                     .open = kPlayback + "click 560 232\n",
                     .headless = kPlayback + "click 560 232\n",
                     .passing = true};

// The table. A click answers what it is on (Y, N, the box, a preview); in a
// text entry, which reads only the keyboard, it is on the field. A key that
// the state does not read waits for the next key read.
std::vector<Row> Rows() {
  const auto click = [](const State& s, const char* point, std::string after,
                        std::string headless) {
    return Row{&s, Hand::kClick, point, std::move(after), std::move(headless)};
  };
  const auto key = [](const State& s, std::string input, std::string after, std::string headless) {
    return Row{&s, Hand::kKey, std::move(input), std::move(after), std::move(headless)};
  };
  const auto esc = [](const State& s, std::string after, std::string headless) {
    return Row{&s, Hand::kEsc, "", std::move(after), std::move(headless)};
  };
  const auto enter = [](const State& s, std::string after, std::string headless) {
    return Row{&s, Hand::kEnter, "", std::move(after), std::move(headless)};
  };
  const auto close = [](const State& s, std::string headless = "") {
    return Row{&s, Hand::kClose, "", "", headless.empty() ? s.headless + kClosed : headless};
  };
  const auto signal = [](const State& s, int number) {
    return Row{&s, Hand::kSignal, "", "", "", number};
  };
  const std::string no = std::string("click ") + kNo + "\n";
  const std::string box = std::string("click ") + kBox + "\n";
  const std::string anywhere = std::string("click ") + kAnywhere + "\n";
  return {
      click(kQuit, kYes, "", ""),
      enter(kQuit, no, "key Esc\n" + Answer(kNo) + "key Enter\n"),
      esc(kQuit, no, "key Esc\n" + Answer(kNo) + "key Esc\n"),
      close(kQuit),
      signal(kQuit, SIGTERM),

      click(kEras, kYes, "", kEras.headless + Answer(kYes)),
      key(kEras, "y", no, kEras.headless + Answer(kNo) + "key y\n"),
      esc(kEras, no, kEras.headless + Answer(kNo) + "key Esc\n"),
      signal(kEras, SIGINT),

      // No moves File Num on and opens the title entry; a key typed while
      // the question waits is the entry's first.
      click(kSameNum, kNo, "key Esc\n",
            kSave + "move 600 100\npress 600 100 left\nkey Esc\nrelease\n"),
      enter(kSameNum, std::string("click ") + kYes + "\n", kTitleHeld + "key Enter\nrelease\n"),
      esc(kSameNum, std::string("click ") + kYes + "\n", kTitleHeld + "key Esc\nrelease\n"),
      signal(kSameNum, SIGHUP),

      click(kTitle, kTitleField, "key Enter\n", kTitleHeld + "key Enter\nrelease\n"),
      key(kTitle, "Q", "", kTitleHeld + "key Q\n"),
      esc(kTitle, "", kTitleHeld + "key Esc\nrelease\n"),
      close(kTitle, kTitleHeld + kClosed + "release\n"),
      signal(kTitle, SIGTERM),

      click(kSaveQuestion, kYes, "", kSaveQuestion.headless + Answer(kYes)),
      esc(kSaveQuestion, no, kSaveQuestion.headless + Answer(kNo) + "key Esc\n"),
      close(kSaveQuestion),
      signal(kSaveQuestion, SIGINT),

      click(kOverwrite, kNo, "", kOverwrite.headless + Answer(kNo)),
      close(kOverwrite),
      signal(kOverwrite, SIGHUP),

      click(kNewMessage, kBox, "", kNewMessage.headless + Answer(kBox)),
      enter(kNewMessage, box, kNewMessage.headless + Answer(kBox)),
      close(kNewMessage),
      signal(kNewMessage, SIGTERM),

      click(kNewQuestion, kYes, "", kNewQuestion.headless + Answer(kYes)),
      esc(kNewQuestion, no, kNewQuestion.headless + Answer(kNo) + "key Esc\n"),
      close(kNewQuestion),
      signal(kNewQuestion, SIGINT),

      click(kLoadMissing, kBox, "", kLoadMissing.headless + Answer(kBox)),
      esc(kLoadMissing, box, kLoadMissing.headless + Answer(kBox) + "key Esc\n"),
      close(kLoadMissing),
      signal(kLoadMissing, SIGHUP),

      click(kLoadQuestion, kYes, "", kLoadQuestion.headless + Answer(kYes)),
      enter(kLoadQuestion, no, kLoadQuestion.headless + Answer(kNo) + "key Enter\n"),
      close(kLoadQuestion),
      signal(kLoadQuestion, SIGTERM),

      key(kPalEntry, "Q", "", kPalEntry.headless + "key Q\n"),
      enter(kPalEntry, "", kPalMissing.headless),
      esc(kPalEntry, "", kPalEntry.headless + "key Esc\nrelease\n"),
      signal(kPalEntry, SIGINT),

      click(kPalMissing, kBox, "", kPalMissing.headless + Answer(kBox)),
      esc(kPalMissing, box, kPalMissing.headless + Answer(kBox) + "key Esc\n"),
      close(kPalMissing),
      signal(kPalMissing, SIGHUP),

      click(kPalQuestion, kYes, "", kPalQuestion.headless + Answer(kYes)),
      close(kPalQuestion),
      signal(kPalQuestion, SIGTERM),

      click(kExtractEntry, kEntryLine, "key Enter\n", kSaveFme.headless),
      key(kExtractEntry, "Q", "", kExtractEntry.headless + "key Q\n"),
      esc(kExtractEntry, "", kExtractEntry.headless + "key Esc\nrelease\n"),
      close(kExtractEntry),
      signal(kExtractEntry, SIGINT),

      click(kSaveFme, kYes, "", kSaveFme.headless + Answer(kYes)),
      esc(kSaveFme, no, kSaveFme.headless + Answer(kNo) + "key Esc\n"),
      close(kSaveFme),
      signal(kSaveFme, SIGHUP),

      click(kFmeEntry, kEntryLine, "key Esc\n", kFmeEntry.headless + "key Esc\nrelease\n"),
      key(kFmeEntry, "Q", "", kFmeEntry.headless + "key Q\n"),
      enter(kFmeEntry, "", kFmeMissing.headless),
      close(kFmeEntry),
      signal(kFmeEntry, SIGTERM),

      click(kFmeMissing, kBox, "", kFmeMissing.headless + Answer(kBox)),
      close(kFmeMissing),
      signal(kFmeMissing, SIGINT),

      click(kFmeQuestion, kYes, "", kFmeQuestion.headless + Answer(kYes)),
      close(kFmeQuestion),
      signal(kFmeQuestion, SIGHUP),

      click(kInsFrame, kYes, "", kInsFrame.headless + Answer(kYes)),
      esc(kInsFrame, no, kInsFrame.headless + Answer(kNo) + "key Esc\n"),
      close(kInsFrame),
      signal(kInsFrame, SIGTERM),

      click(kPrev, kAnywhere, "", kPrev.headless + Answer(kAnywhere)),
      esc(kPrev, anywhere, kPrev.headless + Answer(kAnywhere) + "key Esc\n"),
      close(kPrev),
      signal(kPrev, SIGINT),

      click(kAnPr, kAnywhere, "", kAnPr.headless + Answer(kAnywhere)),
      esc(kAnPr, anywhere, kAnPr.headless + Answer(kAnywhere) + "key Esc\n"),
      close(kAnPr),
      signal(kAnPr, SIGHUP),

      // Nothing is read while the frames play; keys typed meanwhile are
      // dropped, a close is taken once they have played.
      esc(kAnimate, "", kAnimate.headless),
      enter(kAnimate, "", kAnimate.headless),
      close(kAnimate),
      signal(kAnimate, SIGTERM),
  };
}

// 1.PAC titled FIRST without frames; a palette and a 2 x 2 frame file
// under the name the entries start with.
void WriteFiles(const TempDir& dir, Files files) {
  std::string palette;
  for (int i = 0; i < 768; ++i) palette += static_cast<char>(i * 7 % 64);
  switch (files) {
    case Files::kNone:
      break;
    case Files::kPack:
      dir.Write("1.PAC", "FIRST            " + std::string(2, '\0') + palette);
      break;
    case Files::kPalette:
      dir.Write("Filename.PAL", palette);
      break;
    case Files::kFrame: {
      std::string frame;
      const auto word = [&frame](std::int32_t v) {
        for (int i = 0; i < 4; ++i) frame += static_cast<char>((v >> (8 * i)) & 0xFF);
      };
      for (const std::int32_t v : {-6, -18, 0, 32}) word(v);
      frame += std::string(16, ' ');
      for (const std::int32_t v : {2, 2, 0, 0}) word(v);
      frame += std::string(8, ' ');
      frame += "\x01\x02\x03\x04";
      dir.Write("Filename.FME", frame);
      break;
    }
  }
}

// The folder's files and their bytes (the run's own output aside).
std::map<std::string, std::string> Contents(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.Read(name);
  }
  return files;
}

// The picture of a headless run of `script` in a folder holding `files`, as
// a 640 x 480 window shows it: the 320 x 200 mode fills the same 4:3 area.
Picture Reference(Files files, const std::string& script) {
  const TempDir folder;
  WriteFiles(folder, files);
  const Picture screen = HeadlessPictureIn(folder.path(), "", script, 1);
  if (screen.width == platform::Display::kMaxWidth || screen.width == 0) return screen;
  Picture shown;
  shown.width = platform::Display::kMaxWidth;
  shown.height = platform::Display::kMaxHeight;
  const platform::ViewRect view = platform::FitView(shown.width, shown.height);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      int sx = 0, sy = 0;
      platform::ViewToScreen(view, screen.width, screen.height, x, y, &sx, &sy);
      shown.pixels.push_back(screen.pixels[static_cast<std::size_t>(sy * screen.width + sx)]);
    }
  }
  return shown;
}

// A person at the window: a click is a press, a pause of 80 to 150 ms and
// the release; a key stays down about as long; the next gesture follows a
// moment later, without waiting for the picture. The gestures that bring a
// state up are the quick ones of a practised hand, 80 ms down.
class Person {
 public:
  Person(EditorWindow& editor, int seed) : editor_(editor), next_(seed) {}

  void Play(const std::string& script) {
    const std::vector<ScriptEvent> events = Script(script);
    for (std::size_t i = 0; i < events.size(); ++i) {
      const ScriptEvent& e = events[i];
      if (e.kind == ScriptEvent::Kind::Press) {
        Click(e.x, e.y, e.buttons == 2 ? 3 : 1, kQuick);
        if (i + 1 < events.size() && events[i + 1].kind == ScriptEvent::Kind::Release) ++i;
      } else if (e.kind == ScriptEvent::Kind::Key) {
        Type(e.key, kQuick);
      } else if (e.kind == ScriptEvent::Kind::Move) {
        editor_.x().MoveTo(editor_.window(), e.x, e.y);
      }
      std::this_thread::sleep_for(kBetween);
    }
  }

  void Click(int x, int y, int button = 1, std::optional<milliseconds> down = std::nullopt) {
    editor_.x().MoveTo(editor_.window(), x, y);
    editor_.x().Button(button, true);
    std::this_thread::sleep_for(down.value_or(Gap()));
    editor_.x().Button(button, false);
  }

  void Type(const std::string& key, std::optional<milliseconds> down = std::nullopt) {
    // The window the person works in has the keyboard, as a window
    // manager gives it to the window last clicked.
    editor_.x().Focus(editor_.window());
    const std::string name = key == "\x1b" ? "Escape" : key == "\r" ? "Return" : key;
    editor_.x().Key(name, down.value_or(Gap()));
  }

 private:
  // The next pause, 80 to 150 ms.
  milliseconds Gap() {
    next_ = (next_ * 37 + 11) % 71;
    return milliseconds(80 + next_);
  }

  static constexpr milliseconds kQuick{80};
  static constexpr milliseconds kBetween{30};

  EditorWindow& editor_;
  int next_;
};

// Longer than any frame of a playback stays on the screen.
constexpr milliseconds kPlaybackQuiet{400};

const char* NameOf(Hand hand) {
  static constexpr std::array<const char*, 6> kNames = {"click", "key",   "Esc",
                                                        "Enter", "close", "signal"};
  return kNames[static_cast<std::size_t>(hand)];
}

void RunRow(const XSession& session, const Row& row, int seed) {
  const State& state = *row.state;
  SCOPED_TRACE(std::string(state.name) + " x " + NameOf(row.hand) + " " + row.input);
  const TempDir folder;
  WriteFiles(folder, state.files);
  EditorWindow editor(session, 1, {}, {folder.path()});
  ASSERT_TRUE(editor.ok()) << editor.Errors();
  const bool ends_in_entry = state.entry && row.hand == Hand::kKey;
  const Picture opened = row.headless.empty() && !state.passing
                             ? Reference(state.files, state.headless + (state.entry ? "" : kRest))
                             : Picture{};
  const Picture want = row.headless.empty()
                           ? Picture{}
                           : Reference(state.files, row.headless + (ends_in_entry ? "" : kRest));
  Person person(editor, seed);
  person.Play(state.open);
  if (state.after_playback) editor.x().Settle(editor.window(), kPlaybackQuiet);
  // Where the row's end shows nothing of the state, its picture shows it
  // was open.
  if (row.headless.empty() && !state.passing) {
    EXPECT_EQ(Difference(editor.Settled(), opened), "") << "the state did not open";
  }
  const std::map<std::string, std::string> before = Contents(folder);
  switch (row.hand) {
    case Hand::kClick: {
      int x = 0, y = 0;
      std::sscanf(row.input.c_str(), "%d %d", &x, &y);
      person.Click(x, y);
      break;
    }
    case Hand::kKey:
      person.Type(row.input);
      break;
    case Hand::kEsc:
      person.Type("\x1b");
      break;
    case Hand::kEnter:
      person.Type("\r");
      break;
    case Hand::kClose:
      editor.x().RequestClose(editor.window());
      break;
    case Hand::kSignal:
      ::kill(editor.pid(), row.signal);
      break;
  }
  std::this_thread::sleep_for(milliseconds(50));
  person.Play(row.after);
  if (row.headless.empty()) {
    EXPECT_EQ(editor.WaitForExit(), 0) << "-1: still running";
    const std::string out = editor.Output();
    EXPECT_GE(out.size(), 18u);
    if (out.size() >= 18) {
      EXPECT_EQ(out.substr(out.size() - 18), "VELDRAKE Brixo 95\n");
    }
    if (row.hand == Hand::kSignal) {
      EXPECT_TRUE(Contents(folder) == before) << "the folder changed";
    }
    return;
  }
  // Playback changes the picture only every few refreshes.
  const milliseconds quiet = state.passing ? kPlaybackQuiet : milliseconds(90);
  EXPECT_EQ(Difference(editor.x().Settle(editor.window(), quiet), want), "");
  EXPECT_EQ(editor.WaitForExit(0), -1) << "the editor ended";
}

class HandTable : public testing::TestWithParam<Hand> {};

// Whether the window runs on SDL's public path (BRIXO_X11=off).
bool OnSdlPath() {
  const char* path = std::getenv("BRIXO_X11");
  return path != nullptr && std::string(path) == "off";
}

// On SDL's public path only the pointer's events and the sleeping wait that
// a signal ends are the path's own (keys and close requests are the same
// SDL events on both paths): its run takes the click and signal columns for
// one state of each kind of wait.
bool OnSdlPathToo(const Row& row) {
  const State* const kinds[] = {&kQuit, &kNewMessage, &kTitle, &kPrev, &kAnPr, &kAnimate};
  return (row.hand == Hand::kClick || row.hand == Hand::kSignal) &&
         std::find(std::begin(kinds), std::end(kinds), row.state) != std::end(kinds);
}

TEST_P(HandTable, EveryStateGoesOnOrEndsAsTheHeadlessRunDoes) {
  std::vector<Row> rows;
  for (Row& row : Rows()) {
    if (row.hand == GetParam() && (!OnSdlPath() || OnSdlPathToo(row)))
      rows.push_back(std::move(row));
  }
  if (rows.empty()) GTEST_SKIP() << "SDL's public path: the X11 path's run covers this column";
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  for (std::size_t i = 0; i < rows.size(); ++i) RunRow(session, rows[i], static_cast<int>(i));
}

INSTANTIATE_TEST_SUITE_P(Hands, HandTable,
                         testing::Values(Hand::kClick, Hand::kKey, Hand::kEsc, Hand::kEnter,
                                         Hand::kClose, Hand::kSignal),
                         [](const testing::TestParamInfo<Hand>& p) {
                           return std::string(NameOf(p.param));
                         });

// The headless host's counterpart of a signal: a script that ends while a
// state is open ends the run cleanly there, and nothing is written.
TEST(HeadlessHand, AScriptEndingInEachStateEndsTheRunAndWritesNothing) {
  if (OnSdlPath()) GTEST_SKIP() << "a headless run";
  std::vector<const State*> states;
  for (const Row& row : Rows()) {
    if (std::find(states.begin(), states.end(), row.state) == states.end()) {
      states.push_back(row.state);
    }
  }
  for (const State* state : states) {
    SCOPED_TRACE(state->name);
    const TempDir folder;
    WriteFiles(folder, state->files);
    const std::map<std::string, std::string> before = Contents(folder);
    const TempDir script;
    script.Write("run.txt", "move 300 450\n" + state->headless);
    std::string out, err;
    EXPECT_EQ(RunBrixo(folder.path(),
                       "--headless --script " + script.path() + "/run.txt " + kMachine, &out, &err),
              0)
        << err;
    EXPECT_GE(out.size(), 18u);
    if (out.size() >= 18) {
      EXPECT_EQ(out.substr(out.size() - 18), "VELDRAKE Brixo 95\n");
    }
    EXPECT_TRUE(Contents(folder) == before) << "the folder changed";
  }
}

// The folder's packs by name.
std::map<std::string, std::string> PacksIn(const std::string& dir) {
  std::map<std::string, std::string> packs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".PAC") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    packs[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return packs;
}

// The picture of a headless run of `script` in a folder holding `packs`.
Picture WithPacks(const std::map<std::string, std::string>& packs, const std::string& script) {
  const TempDir folder;
  for (const auto& [name, bytes] : packs) folder.Write(name, bytes);
  return HeadlessPictureIn(folder.path(), "", script + kRest, 1);
}

// Two windows on one folder, side by side, with one state folder: one saves
// its work twice, the other loads what was saved each time. Each shows what
// a headless run shows, the pack is the one the headless run writes, and
// both end cleanly without leaving a recovery file behind.
TEST(TwoWindows, OnOneFolderEachSeesWhatTheOtherSaved) {
  if (OnSdlPath()) GTEST_SKIP() << "the folder's files are the same on both paths";
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const TempDir folder;
  const TempDir state;
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
  EditorWindow saver(session, 1, env, {folder.path()});
  ASSERT_TRUE(saver.ok()) << saver.Errors();
  EditorWindow loader(session, 1, env, {folder.path()});
  ASSERT_TRUE(loader.ok()) << loader.Errors();
  // Side by side: each window's points are its own.
  saver.x().Move(saver.window(), 0, 0);
  loader.x().Move(loader.window(), 700, 0);
  Person saving(saver, 1);
  Person loading(loader, 2);

  const std::string save = "click 615 37\nclick 560 100\nkey Enter\nclick 560 100\n";
  const std::string save_headless =
      kSave + "move 560 100\npress 560 100 left\nkey Enter\n" + "release\n" + Answer(kYes);
  const std::string load = "click 565 37\nclick 560 100\n";
  const std::string load_headless = "click 565 37\n" + Answer(kYes);
  std::string saved_headless;
  for (const char* cell : {"41 41", "81 81"}) {
    SCOPED_TRACE(cell);
    const std::string paint = std::string("click 490 20\nclick ") + cell + "\n";
    saving.Play(paint + save);
    saved_headless += paint + save_headless;
    loading.Play(load);
    const std::map<std::string, std::string> packs = PacksIn(folder.path());
    ASSERT_EQ(packs.size(), 1u);
    const TempDir alone;
    const Picture saver_want = HeadlessPictureIn(alone.path(), "", saved_headless + kRest, 1);
    EXPECT_EQ(PacksIn(alone.path()), packs) << "the pack differs from the headless run's";
    EXPECT_EQ(Difference(saver.Settled(), saver_want), "") << "the saving window";
    EXPECT_EQ(Difference(loader.Settled(), WithPacks(packs, load_headless)), "")
        << "the loading window";
  }
  for (EditorWindow* editor : {&saver, &loader}) {
    Person(*editor, 3).Play(std::string("key Esc\nclick ") + kYes + "\n");
    EXPECT_EQ(editor->WaitForExit(), 0) << editor->Errors();
  }
  EXPECT_TRUE(std::filesystem::is_empty(state.path() + "/brixo")) << "a recovery file was left";
}

// The picture a headless run restores after `script` left its work unsaved.
Picture Restored(const std::string& script) {
  const TempDir work;
  const TempDir state;
  const std::string recover = "--recover " + state.path() + "/brixo";
  HeadlessPictureIn(work.path(), recover, script, 1);
  return HeadlessPictureIn(work.path(), recover, "", 1);
}

// Two windows on one folder, each with unsaved work, both ended by a signal:
// the next two windows on the folder offer one work each, and Yes gives each
// back; quitting them leaves no recovery file.
TEST(TwoWindows, OnOneFolderEachKeepsItsOwnUnsavedWork) {
  if (OnSdlPath()) GTEST_SKIP() << "the folder's files are the same on both paths";
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const TempDir folder;
  const TempDir state;
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
  const std::string works[] = {kPaint, "click 490 20\nclick 81 81\n"};
  {
    EditorWindow first(session, 1, env, {folder.path()});
    ASSERT_TRUE(first.ok()) << first.Errors();
    EditorWindow second(session, 1, env, {folder.path()});
    ASSERT_TRUE(second.ok()) << second.Errors();
    first.x().Move(first.window(), 0, 0);
    second.x().Move(second.window(), 700, 0);
    Person(first, 1).Play(works[0]);
    Person(second, 2).Play(works[1]);
    first.Settled();
    second.Settled();
    for (EditorWindow* editor : {&first, &second}) {
      ::kill(editor->pid(), SIGTERM);
      EXPECT_EQ(editor->WaitForExit(), 0) << editor->Errors();
    }
  }
  const Picture restored[] = {Restored(works[0]), Restored(works[1])};
  ASSERT_NE(Difference(restored[0], restored[1]), "");
  EditorWindow first(session, 1, env, {folder.path()});
  ASSERT_TRUE(first.ok()) << first.Errors();
  first.x().Move(first.window(), 0, 0);
  EditorWindow second(session, 1, env, {folder.path()});
  ASSERT_TRUE(second.ok()) << second.Errors();
  second.x().Move(second.window(), 700, 0);
  std::vector<int> given;
  for (EditorWindow* editor : {&first, &second}) {
    Person(*editor, 3).Play(std::string("click ") + kYes + "\n");
    const Picture got = editor->Settled();
    for (int i = 0; i < 2; ++i) {
      if (Difference(got, restored[i]).empty()) given.push_back(i);
    }
  }
  std::sort(given.begin(), given.end());
  EXPECT_EQ(given, (std::vector<int>{0, 1})) << "each window gives back one of the two works";
  for (EditorWindow* editor : {&first, &second}) {
    Person(*editor, 4).Play(std::string("key Esc\nclick ") + kYes + "\n");
    EXPECT_EQ(editor->WaitForExit(), 0) << editor->Errors();
  }
  EXPECT_TRUE(std::filesystem::is_empty(state.path() + "/brixo")) << "a recovery file was left";
}

// The start-up question about unsaved work, crossed with the hands that do
// not answer it Yes (its Yes and the signals have tests of their own): No,
// or a key that waits for the main loop, leaves the start screen; a close
// leads to the Quit question, and work not taken back is offered again at
// the next start.
TEST(RestoreQuestionHand, NoAKeyOrACloseLeaveTheWorkForTheNextStart) {
  if (OnSdlPath()) GTEST_SKIP() << "the X11 path's run covers the question's reading";
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const Picture start = Reference(Files::kNone, kRest);
  const Picture quit = Reference(Files::kNone, "key Esc\n" + kRest);
  const struct {
    const char* name;
    Hand hand;
    std::string after;
    const Picture& want;
  } kCases[] = {
      {"click No", Hand::kClick, "", start},
      {"Esc", Hand::kEsc, std::string("click ") + kNo + "\n", quit},
      {"Enter", Hand::kEnter, std::string("click ") + kNo + "\n", start},
      {"close", Hand::kClose, "", quit},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir folder;
    const TempDir state;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
    {
      EditorWindow editor(session, 1, env, {folder.path()});
      ASSERT_TRUE(editor.ok()) << editor.Errors();
      Person(editor, 7).Play(kPaint);
      editor.Settled();
      ::kill(editor.pid(), SIGTERM);
      ASSERT_EQ(editor.WaitForExit(), 0) << editor.Errors();
    }
    Picture asking;
    {
      EditorWindow editor(session, 1, env, {folder.path()});
      ASSERT_TRUE(editor.ok()) << editor.Errors();
      asking = editor.Settled();
      ASSERT_NE(Difference(asking, start), "") << "no question was asked";
      Person person(editor, 8);
      if (c.hand == Hand::kClick) person.Click(600, 100);
      if (c.hand == Hand::kEsc) person.Type("\x1b");
      if (c.hand == Hand::kEnter) person.Type("\r");
      if (c.hand == Hand::kClose) editor.x().RequestClose(editor.window());
      std::this_thread::sleep_for(milliseconds(50));
      person.Play(c.after);
      EXPECT_EQ(Difference(editor.Settled(), c.want), "");
      person.Play(Difference(c.want, quit).empty() ? std::string("click ") + kYes + "\n"
                                                   : std::string("key Esc\nclick ") + kYes + "\n");
      EXPECT_EQ(editor.WaitForExit(), 0) << editor.Errors();
    }
    EditorWindow next(session, 1, env, {folder.path()});
    ASSERT_TRUE(next.ok()) << next.Errors();
    EXPECT_EQ(Difference(next.Settled(), asking), "") << "the work is not offered again";
  }
}

// A stop signal while the button is still down in a stroke: the stroke so
// far is work like any other, and the next start on the folder gives it back.
TEST(StopSignal, DuringAHeldStrokeTheStrokeIsOfferedAtTheNextStart) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const TempDir folder;
  const TempDir state;
  const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
  const Picture want =
      Restored("click 490 20\npress 41 41 left\nmove 51 41\nmove 61 41\nrelease\nmove 300 450\n");
  {
    EditorWindow editor(session, 1, env, {folder.path()});
    ASSERT_TRUE(editor.ok()) << editor.Errors();
    Person(editor, 5).Play("click 490 20\n");
    editor.x().MoveTo(editor.window(), 41, 41);
    editor.x().Button(1, true);
    for (const int x : {51, 61}) {
      std::this_thread::sleep_for(milliseconds(60));
      editor.x().MoveTo(editor.window(), x, 41);
    }
    editor.Settled();
    ::kill(editor.pid(), SIGTERM);
    EXPECT_EQ(editor.WaitForExit(), 0) << editor.Errors();
    editor.x().Button(1, false);
  }
  EditorWindow next(session, 1, env, {folder.path()});
  ASSERT_TRUE(next.ok()) << next.Errors();
  Person(next, 6).Play(std::string("click ") + kYes + "\n");
  EXPECT_EQ(Difference(next.Settled(), want), "");
}

}  // namespace
}  // namespace brixo::test
