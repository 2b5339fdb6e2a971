// The editor as people meet it: build/brixo in a window on a private X
// server, driven with XTest and read back from the server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "window/editor_window.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

// Panel points (screen pixels) the scripts click.
constexpr const char* kPal = "515 157";
constexpr const char* kEras = "515 81";
constexpr const char* kAnimate = "560 232";

#define REQUIRE_SESSION(session) \
  if (!(session).ok()) GTEST_SKIP() << (session).error()

// Checks `done` every 20 ms until it holds or `limit` has passed; whether it
// held. The tests wait so for what they expect the editor or the window
// manager to do, however loaded the machine is.
template <typename Done>
bool WaitUntil(Done done, milliseconds limit = milliseconds(10000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

// The window's settled picture once it equals `want`, or the last one
// when it does not within the limit.
Picture SettledAs(EditorWindow& editor, const Picture& want) {
  Picture got = editor.Settled();
  WaitUntil([&] { return Difference(got = editor.Settled(), want).empty(); });
  return got;
}

struct PictureCase {
  const char* name;
  const char* script;
};

// Scripts whose every event the editor reads while it polls the mouse, so
// that the window sees them in the headless order.
const PictureCase kPictureCases[] = {
    {"freehand_and_erase",
     "click 490 20\npress 41 41 left\nmove 45 41\nmove 49 45\nmove 60 60\nrelease\n"
     "rclick 45 41\n"},
    {"colour_levels_and_grid",
     "click 500 100\nclick 450 20\nclick 450 20\nclick 450 50\nrclick 450 80\nclick 515 110\n"},
    {"frame_counters_and_mirror",
     "click 490 20\nclick 41 41\nclick 45 45\nclick 547 186\nclick 547 201\nclick 547 276\n"
     "rclick 547 261\nclick 555 336\n"},
    {"erase_question_answered_no", "click 41 41\nclick 515 81\nclick 600 100\n"},
    // Ctrl+Z and Ctrl+Y reach the editor from the keyboard: a stroke undone,
    // a mirror undone and redone.
    {"undo_and_redo",
     "click 490 20\npress 41 41 left\nmove 61 41\nrelease\nclick 41 61\nkey Ctrl+Z\n"
     "click 555 336\nkey Ctrl+Z\nkey Ctrl+Y\n"},
};

class WindowPicture : public testing::TestWithParam<int> {};

TEST_P(WindowPicture, EqualsTheHeadlessShotScaled) {
  const int scale = GetParam();
  XSession session;
  REQUIRE_SESSION(session);
  for (const PictureCase& c : kPictureCases) {
    SCOPED_TRACE(c.name);
    const Picture want = HeadlessPicture(c.script, scale);
    ASSERT_FALSE(want.pixels.empty());
    EditorWindow editor(session, scale);
    ASSERT_TRUE(editor.ok()) << editor.Errors();
    editor.Play(c.script);
    EXPECT_EQ(Difference(editor.Settled(), want), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowPicture, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& p) {
                           return "scale" + std::to_string(p.param);
                         });

// Clicks made while the editor reads only the keyboard, or nothing at all,
// have no effect afterwards: the picture is that of the run without them.
TEST(UndoKeys, CtrlShiftZRedoesInTheWindow) {
  XSession session;
  REQUIRE_SESSION(session);
  const std::string undone = "click 490 20\nclick 41 41\nkey Ctrl+Z\n";
  EditorWindow editor(session, 1);
  ASSERT_TRUE(editor.ok()) << editor.Errors();
  editor.Play(undone);
  editor.x().Key("Ctrl+Shift+z");
  const Picture got = editor.Settled();
  EXPECT_EQ(Difference(got, HeadlessPicture(undone + "key Ctrl+Y\n", 1)), "");
  EXPECT_NE(Difference(got, HeadlessPicture(undone, 1)), "") << "the redo changed nothing";
}

// Unsaved work that a headless run left in a recovery file is offered when
// the window opens on that folder; Y gives back the work as the headless
// restore shows it.
TEST(Recovery, TheWindowAsksAndYesRestoresTheWork) {
  XSession session;
  REQUIRE_SESSION(session);
  const TempDir work;
  const TempDir state;
  const std::string recover = "--recover " + state.path() + "/brixo";
  HeadlessPictureIn(work.path(), recover, "click 490 20\nclick 41 41\nclick 61 41\n", 1);
  const Picture restored = HeadlessPictureIn(work.path(), recover, "", 1);
  ASSERT_FALSE(restored.pixels.empty());
  ASSERT_NE(Difference(restored, HeadlessPicture("", 1)), "") << "nothing was recovered";

  EditorWindow editor(session, 1, {"XDG_STATE_HOME=" + state.path()}, {work.path()});
  ASSERT_TRUE(editor.ok()) << editor.Errors();
  const Picture asking = editor.Settled();
  EXPECT_NE(Difference(asking, restored), "") << "no question was asked";
  editor.Click(538 + 20, 77 + 20);  // Y in the question box
  EXPECT_EQ(Difference(editor.Settled(), restored), "");
}

// A state folder that cannot be made (XDG_STATE_HOME names a file, or a
// folder others may write): the window opens and works without recovery,
// and stderr says so once, naming the folder.
TEST(Recovery, AnUnusableStateFolderIsToldOnceAndTheWindowOpens) {
  XSession session;
  REQUIRE_SESSION(session);
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "a file" : "a folder others may write");
    const TempDir state;
    const std::string home = state.path() + "/home";
    if (file) {
      std::FILE* f = std::fopen(home.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    } else {
      ::mkdir(home.c_str(), 0700);
      ::mkdir((home + "/brixo").c_str(), 0777);
      ::chmod((home + "/brixo").c_str(), 0777);
    }
    EditorWindow editor(session, 1, {"XDG_STATE_HOME=" + home});
    ASSERT_TRUE(editor.ok()) << editor.Errors();
    editor.Play("click 490 20\nclick 41 41\n");
    EXPECT_EQ(Difference(editor.Settled(), HeadlessPicture("click 490 20\nclick 41 41\n", 1)), "");
    const std::string errors = editor.Errors();
    EXPECT_NE(errors.find("recovery of unsaved work is off"), std::string::npos) << errors;
    EXPECT_NE(errors.find(home + "/brixo"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("recovery"), errors.rfind("recovery")) << "told once: " << errors;
  }
}

// A state folder reached through a symbolic link: the run keeps its files
// in the folder start-up checked, so a link changed later on the way to it
// (by whoever may change it) does not send them elsewhere.
TEST(Recovery, AStateFolderThroughALinkStaysWhereStartUpFoundIt) {
  XSession session;
  REQUIRE_SESSION(session);
  const TempDir state;
  const std::string checked = state.path() + "/checked", other = state.path() + "/other";
  const std::string home = state.path() + "/home";
  ::mkdir(checked.c_str(), 0700);
  ::mkdir(other.c_str(), 0700);
  ::mkdir((other + "/brixo").c_str(), 0700);
  ASSERT_EQ(::symlink(checked.c_str(), home.c_str()), 0);
  EditorWindow editor(session, 1, {"XDG_STATE_HOME=" + home});
  ASSERT_TRUE(editor.ok()) << editor.Errors();
  editor.Play("click 490 20\n");
  ASSERT_EQ(::unlink(home.c_str()), 0);
  ASSERT_EQ(::symlink(other.c_str(), home.c_str()), 0);
  editor.Play("click 41 41\n");
  editor.Settled();
  const auto recovery_files = [](const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      n += e.path().extension() == ".rec";
    }
    return n;
  };
  // The file is written on a thread of its own, soon after the change.
  for (int i = 0; i < 100 && recovery_files(checked + "/brixo") == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(recovery_files(checked + "/brixo"), 1) << editor.Errors();
  EXPECT_EQ(recovery_files(other + "/brixo"), 0);
  EXPECT_EQ(editor.Errors().find("recovery"), std::string::npos) << editor.Errors();
}

// A window run whose stdout is closed (the display connection would take
// descriptor 1) or a pipe whose reader has gone: the window opens, takes
// clicks and draws them as the headless run does.
TEST(StandardStreams, AWindowRunWithStdoutClosedOrBrokenWorks) {
  XSession session;
  REQUIRE_SESSION(session);
  const std::vector<std::string> redirects = {"exec 1>&-", "exec 1> >(exec true); sleep 0.3"};
  for (const std::string& redirect : redirects) {
    SCOPED_TRACE(redirect);
    const TempDir dir;
    Child editor({"bash", "-c", redirect + "; exec \"$0\" --scale 1 " + kMachine, BRIXO_BINARY},
                 {"DISPLAY=" + session.display(), "HOME=" + dir.path(),
                  "XDG_STATE_HOME=" + dir.path(), "SDL_VIDEODRIVER"},
                 dir.path(), "", dir.path() + "/.stderr");
    XClient x(session.display());
    const auto window = x.WaitForWindow(editor.pid(), milliseconds(15000));
    ASSERT_TRUE(window) << dir.Read(".stderr");
    x.MoveTo(*window, 41, 41);
    x.Settle(*window);
    EXPECT_EQ(editor.Wait(milliseconds(200)), -1) << "the editor ended: " << dir.Read(".stderr");
  }
}

TEST(StaleInput, ClicksDuringAnEntryOrPlaybackAreNotCarriedOutLater) {
  XSession session;
  REQUIRE_SESSION(session);
  {
    SCOPED_TRACE("PAL entry");
    EditorWindow editor(session, 1);
    ASSERT_TRUE(editor.ok());
    editor.Play(std::string("click ") + kPal + "\n");
    // Three cells and the Grid button, then Esc ends the entry.
    for (const char* cell : {"41 41", "61 41", "81 41", "515 110"}) {
      editor.Play(std::string("click ") + cell + "\n");
    }
    editor.Play("key Esc\n");
    EXPECT_EQ(Difference(editor.Settled(),
                         HeadlessPicture(
                             std::string("press ") + kPal + " left\nkey x\nkey Esc\nrelease\n", 1)),
              "");
  }
  {
    SCOPED_TRACE("Animate");
    // Swatch 2 to paint with, then slots 1 to 4, three times: about 1.6 s
    // of playback.
    const std::string setup =
        "click 490 20\nclick 41 41\nclick 600 246\nclick 600 246\nclick 600 246\n"
        "click 600 246\n";
    EditorWindow editor(session, 1);
    ASSERT_TRUE(editor.ok());
    editor.Play(setup);
    const Picture before = editor.Settled();
    editor.Click(560, 232);
    // Animate first blanks the grid; the clicks come while it plays.
    ASSERT_TRUE(WaitUntil([&] { return !(editor.x().Grab(editor.window()) == before); }))
        << "the playback did not start";
    editor.Click(61, 61);
    editor.Click(81, 81);
    const Picture want = HeadlessPicture(setup + "click " + kAnimate + "\n", 1);
    EXPECT_EQ(Difference(SettledAs(editor, want), want), "");
  }
}

// While the editor reads the mouse, every motion of a fast stroke is
// painted in order, as in the headless run: a stroke sent as fast as XTest
// takes it, with no wait between the samples.
TEST(StaleInput, AFastStrokeKeepsEverySample) {
  XSession session;
  REQUIRE_SESSION(session);
  std::string script = "click 490 20\npress 2 42 left\n";
  for (int i = 1; i < 300; ++i) {
    const int row = i / 98, step = i % 98;
    const int cell = row % 2 == 0 ? step : 97 - step;
    script += "move " + std::to_string(2 + 4 * cell) + " " + std::to_string(42 + 4 * row) + "\n";
  }
  script += "release\n";
  EditorWindow editor(session, 1);
  ASSERT_TRUE(editor.ok());
  const std::vector<platform::ScriptEvent> events = Script(script);
  editor.Play("click 490 20\n");
  for (std::size_t i = 2; i < events.size(); ++i) editor.Send(events[i]);  // after the click
  EXPECT_EQ(Difference(editor.Settled(), HeadlessPicture(script, 1)), "");
}

struct CloseCase {
  const char* name;
  const char* open;      // what is open when the close comes
  const char* headless;  // the same state, then what Esc and the Quit question give
};

const CloseCase kCloseCases[] = {
    {"main_loop", "click 41 41\n", "click 41 41\nkey Esc\n"},
    {"pal_entry", "click 515 157\n", "press 515 157 left\nkey x\nkey Esc\nrelease\nkey Esc\n"},
    {"erase_question", "click 41 41\nclick 515 81\n",
     "click 41 41\nclick 515 81\nclick 600 100\nkey Esc\n"},
    // Save's first question, whose No would move File Num: the number and
    // the title field stay.
    {"same_number_question", "click 41 41\nclick 615 37\n", "click 41 41\nkey Esc\n"},
};

// One close request, wherever it comes, shows the Quit question; Yes ends
// the program normally.
TEST(CloseRequest, EndsWhatIsOpenAndAsksToQuitAtOnce) {
  XSession session;
  REQUIRE_SESSION(session);
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    EditorWindow editor(session, 1);
    ASSERT_TRUE(editor.ok());
    editor.Play(c.open);
    editor.x().RequestClose(editor.window());
    EXPECT_EQ(Difference(editor.Settled(), HeadlessPicture(c.headless, 1)), "");
    editor.Click(560, 100);  // Yes
    EXPECT_EQ(editor.WaitForExit(), 0);
    const std::string out = editor.Output();
    EXPECT_EQ(out.substr(out.size() - 18), "VELDRAKE Brixo 95\n");
  }
}

TEST(ApplicationWindow, OrdinaryWindowWithClassTitleIconAndMinimum) {
  XSession session;
  REQUIRE_SESSION(session);
  for (int scale : {1, 2}) {
    EditorWindow editor(session, scale);
    ASSERT_TRUE(editor.ok());
    XClient& x = editor.x();
    const unsigned long w = editor.window();
    EXPECT_EQ(x.Class(w), std::make_pair(std::string("brixo"), std::string("Brixo")));
    EXPECT_EQ(x.Title(w), "VELDRAKE Brixo 95");
    EXPECT_TRUE(x.Property32(w, "WM_TRANSIENT_FOR").empty()) << "a dialog's hint";
    const std::vector<long> icon = x.Property32(w, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 64u * 64u);
    EXPECT_EQ(icon[0], 64);
    EXPECT_EQ(icon[1], 64);
    // The panel's cyan and the sprite's red, opaque.
    EXPECT_EQ(icon[2 + 11 * 64 + 50] & 0xFFFFFFFFL, 0xFF00FCFCL);
    EXPECT_EQ(icon[2 + 11 * 64 + 20] & 0xFFFFFFFFL, 0xFFFC5454L);
    EXPECT_EQ(x.MinimumSize(w), std::make_pair(640, 480));
    const XClient::Geometry g = x.GeometryOf(w);
    EXPECT_EQ(g.width, 640 * scale);
    EXPECT_EQ(g.height, 480 * scale);
  }
}

// Under a window manager: framed, minimisable, resizable down to one whole
// scale and no further.
TEST(ApplicationWindow, UnderAWindowManager) {
  XSession session(true);
  REQUIRE_SESSION(session);
  EditorWindow editor(session, 2);
  ASSERT_TRUE(editor.ok()) << editor.Errors();
  XClient& x = editor.x();
  const unsigned long w = editor.window();
  EXPECT_NE(x.FrameOf(w), w) << "not decorated";
  const std::vector<long> extents = x.Property32(w, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_GT(extents[2], 0) << "no title bar";
  EXPECT_EQ(x.Class(w).second, "Brixo");

  // A press tells the window manager when the user last used the window.
  const std::vector<long> before = x.Property32(w, "_NET_WM_USER_TIME");
  editor.Click(475, 18);  // the first swatch
  const long earlier = before.empty() ? 0 : before[0];
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<long> now = x.Property32(w, "_NET_WM_USER_TIME");
    return !now.empty() && now[0] > earlier;
  })) << "no user time after a press";

  // Asked for less, the window manager keeps one whole scale.
  auto size_is = [&](int width, int height) {
    const XClient::Geometry g = x.GeometryOf(w);
    return g.width == width && g.height == height;
  };
  x.Resize(w, 300, 200);
  EXPECT_TRUE(WaitUntil([&] { return size_is(640, 480); })) << "not kept at 640 x 480";
  // The picture follows: one whole scale, the same as the headless shot.
  const Picture one = HeadlessPicture("", 1);
  EXPECT_EQ(Difference(SettledAs(editor, one), one), "");
  x.Resize(w, 700, 500);
  EXPECT_TRUE(WaitUntil([&] { return size_is(700, 500); })) << "not resized to 700 x 500";

  x.Iconify(w);
  EXPECT_TRUE(WaitUntil([&] { return x.WmState(w) == 3; })) << "not minimised";
}

// However the sizes come (one after another faster than the editor reads
// them, through a window manager that keeps the minimum, while a playback
// runs, or followed by a window manager's late notice of an older size),
// the picture ends at the window's last real size, as the headless shot
// scaled to it.
struct ResizeCase {
  const char* name;
  bool window_manager;
  // Played before the sizes, each event once the picture has settled, then
  // events sent at once, just before them.
  const char* played;
  const char* sent;
  // The editor is stopped while `sent` and the sizes go out, as on a loaded
  // machine, so that it reads them all at once when it goes on.
  bool stopped;
  // Sizes asked for one after another without waiting in between.
  std::vector<std::pair<int, int>> sizes;
  // A size the window manager then tells the editor, stale (0: none).
  std::pair<int, int> told;
  int final_scale;  // the whole scale the window ends at
};

// Swatch 2, slots 1 to 4 painted; then Animate plays them.
constexpr const char* kFourSlots =
    "click 490 20\nclick 41 41\nclick 600 246\nclick 600 246\nclick 600 246\n"
    "click 600 246\n";

const ResizeCase kResizeCases[] = {
    {"shrink", false, "", "", false, {{640, 480}}, {}, 1},
    {"shrink_grow_shrink", false, "", "", false, {{640, 480}, {1280, 960}, {640, 480}}, {}, 1},
    {"shrink_and_back", false, "", "", false, {{640, 480}, {1280, 960}}, {}, 2},
    {"many", false, "", "", false, {{700, 500}, {900, 700}, {1280, 960}, {640, 480}}, {}, 1},
    {"wm_below_minimum", true, "", "", false, {{300, 200}}, {}, 1},
    {"wm_below_minimum_and_back", true, "", "", false, {{300, 200}, {1280, 960}}, {}, 2},
    {"wm_twice", true, "", "", false, {{300, 200}, {1280, 960}, {300, 200}}, {}, 1},
    {"during_playback", false, kFourSlots, "click 560 232\n", false, {{640, 480}}, {}, 1},
    // A click made at the old size means the spot it was made on.
    {"click_then_shrink", false, "click 490 20\n", "click 41 41\n", true, {{640, 480}}, {}, 1},
    // The notice of the old size comes after the shrink.
    {"stale_notice_after_shrink", false, "", "", false, {{640, 480}}, {1280, 960}, 1},
    {"wm_stale_notice_after_shrink", true, "", "", false, {{300, 200}}, {1280, 960}, 1},
};

TEST(WindowResize, ThePictureFollowsTheWindowsLastSize) {
  for (const ResizeCase& c : kResizeCases) {
    SCOPED_TRACE(c.name);
    // SDL's public path (BRIXO_X11=off) knows the size only as SDL's
    // notices tell it.
    const char* x11 = std::getenv("BRIXO_X11");
    if (c.told.first > 0 && x11 != nullptr && std::string_view(x11) == "off") continue;
    XSession session(c.window_manager);
    REQUIRE_SESSION(session);
    EditorWindow editor(session, 2);
    ASSERT_TRUE(editor.ok()) << editor.Errors();
    editor.Play(c.played);
    if (c.stopped) ::kill(editor.pid(), SIGSTOP);
    for (const platform::ScriptEvent& event : Script(c.sent)) editor.Send(event);
    for (const auto& [w, h] : c.sizes) editor.x().Resize(editor.window(), w, h);
    if (c.stopped) ::kill(editor.pid(), SIGCONT);
    if (c.told.first > 0) {
      const int last_w = c.window_manager ? 640 : c.sizes.back().first;
      ASSERT_TRUE(
          WaitUntil([&] { return editor.x().GeometryOf(editor.window()).width == last_w; }));
      editor.x().TellSize(editor.window(), c.told.first, c.told.second);
    }
    const Picture want = HeadlessPicture(std::string(c.played) + c.sent, c.final_scale);
    EXPECT_EQ(Difference(SettledAs(editor, want), want), "");
  }
}

}  // namespace
}  // namespace brixo::test
