// The window on desktops that ask more than the editor can give: a scale
// larger than the screen, and a Wayland compositor without input devices
// beside an X server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "window/editor_window.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

constexpr char kNote[] = "does not fit the screen's usable area";

// On a 1400 x 1100 screen two whole scales fit: a larger one asked for
// becomes 2, with a line on stderr; one that fits is kept without a word.
TEST(Scale, LargerThanTheScreenUsesTheLargestThatFitsAndSaysSo) {
  XSession session(false, 1400, 1100);
  if (!session.ok()) GTEST_SKIP() << session.error();
  const struct {
    int asked;
    int used;
    bool note;
  } kCases[] = {{1, 1, false}, {2, 2, false}, {3, 2, true}, {40, 2, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.asked);
    EditorWindow editor(session, c.asked);
    ASSERT_TRUE(editor.ok()) << editor.Errors();
    const XClient::Geometry g = editor.x().GeometryOf(editor.window());
    EXPECT_EQ(g.width, 640 * c.used);
    EXPECT_EQ(g.height, 480 * c.used);
    EXPECT_EQ(Difference(editor.Settled(), HeadlessPicture("", c.used)), "");
    const bool noted = editor.Errors().find(kNote) != std::string::npos;
    EXPECT_EQ(noted, c.note) << editor.Errors();
    if (c.note) {
      EXPECT_NE(editor.Errors().find("using --scale " + std::to_string(c.used)), std::string::npos)
          << editor.Errors();
    }
  }
}

// A Wayland session without a seat (weston's headless backend has no input
// device; SDL 2.26 crashes in its video start-up there) beside an X server:
// the editor takes X11, as it does whenever both are there, and works.
TEST(Wayland, WithoutInputDevicesBesideX11TheEditorOpensOnX11) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  const std::string socket = "brixo-seatless-" + std::to_string(::getpid());
  Child weston({"weston", "--backend=headless-backend.so", "--socket=" + socket, "--use-pixman",
                "--idle-time=0"},
               {"XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY", "DISPLAY"}, runtime.path(),
               runtime.path() + "/weston.out", runtime.path() + "/weston.err");
  for (int i = 0; i < 500 && !std::filesystem::exists(runtime.path() + "/" + socket); ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (!std::filesystem::exists(runtime.path() + "/" + socket)) {
    GTEST_SKIP() << "weston did not start: " << runtime.Read("weston.err");
  }
  EditorWindow editor(session, 1,
                      {"XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY=" + socket});
  ASSERT_TRUE(editor.ok()) << "no X11 window: " << editor.Errors();
  const std::string script = "click 490 20\nclick 41 41\n";
  editor.Play(script);
  EXPECT_EQ(Difference(editor.Settled(), HeadlessPicture(script, 1)), "");
  editor.Play("key Esc\nclick 558 97\n");  // Y to Quit
  EXPECT_EQ(editor.WaitForExit(), 0) << editor.Errors();
}

}  // namespace
}  // namespace brixo::test
