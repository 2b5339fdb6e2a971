// The editor on SDL's Wayland driver, under weston. Weston runs on its X11
// backend inside a private Xvfb, with its kiosk shell (the window fills the
// output; the desktop shell's panel would take stray clicks): its headless
// backend has no input device and Debian's weston ships no test module that
// could inject one, while on the X11 backend XTest input to weston's output
// window reaches the editor as Wayland pointer events, and the composited
// output reads back from Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "window/editor_window.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

// Where `want` lies inside `got` (a window holding it unscaled), if anywhere.
std::optional<std::pair<int, int>> Find(const Picture& got, const Picture& want) {
  auto at = [](const Picture& p, int x, int y) {
    return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                    static_cast<std::size_t>(x)];
  };
  for (int oy = 0; oy + want.height <= got.height; ++oy) {
    for (int ox = 0; ox + want.width <= got.width; ++ox) {
      bool same = true;
      for (int y = 0; y < want.height && same; y += 7) {
        for (int x = 0; x < want.width && same; x += 5) {
          same = at(got, ox + x, oy + y) == at(want, x, y);
        }
      }
      if (same) return std::make_pair(ox, oy);
    }
  }
  return std::nullopt;
}

// `got`'s part at (ox, oy) of `want`'s size.
Picture Crop(const Picture& got, int ox, int oy, int w, int h) {
  Picture part;
  part.width = w;
  part.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      part.pixels.push_back(
          got.pixels[static_cast<std::size_t>(oy + y) * static_cast<std::size_t>(got.width) +
                     static_cast<std::size_t>(ox + x)]);
    }
  }
  return part;
}

TEST(Wayland, EditorOpensDrawsTheSamePictureAndTakesClicks) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  const std::string socket = "brixo-test-" + std::to_string(::getpid());
  Child weston(
      {"weston", "--backend=x11-backend.so", "--socket=" + socket, "--width=800", "--height=600",
       "--use-pixman", "--idle-time=0", "--shell=kiosk-shell.so"},
      {"DISPLAY=" + session.display(), "XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY"},
      runtime.path(), runtime.path() + "/weston.out", runtime.path() + "/weston.err");
  XClient x(session.display());
  const auto output = x.WaitForClass("Weston Compositor", milliseconds(15000));
  if (!output) GTEST_SKIP() << "weston did not start: " << runtime.Read("weston.err");
  for (int i = 0; i < 500 && !std::filesystem::exists(runtime.path() + "/" + socket); ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Pointer events in weston's first moments after the socket appears reach
  // its clients at wrong positions (seen under load); it gets time to settle.
  std::this_thread::sleep_for(milliseconds(500));
  TempDir dir;
  Child editor({BRIXO_BINARY, "--scale", "1", "--machine", "disk=10000000000"},
               {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY=" + socket,
                "SDL_VIDEODRIVER=wayland", "HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.path()},
               dir.path(), dir.path() + "/.stdout", dir.path() + "/.stderr");

  x.MoveTo(*output, 799, 599);  // the output's corner, off the editor's picture
  const Picture start = HeadlessPicture("", 1);
  std::optional<std::pair<int, int>> place;
  for (int i = 0; i < 100 && !place; ++i) {
    place = Find(x.Grab(*output), start);
    if (!place) std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_TRUE(place) << "the editor's picture never showed: " << dir.Read(".stderr");
  const auto [ox, oy] = *place;
  // Weston draws the pointer into its output: it rests beside the picture.
  const auto rest = [&, ox = ox, oy = oy] { x.MoveTo(*output, ox + 700, oy + 500); };
  rest();
  // Weston hands the editor the pointer focus once the pointer is over it.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(Difference(Crop(x.Settle(*output), ox, oy, 640, 480), start), "");

  // A swatch, then a stroke on the grid.
  const std::string script = "click 490 20\npress 41 41 left\nmove 45 41\nmove 49 45\nrelease\n";
  for (const platform::ScriptEvent& event : Script(script)) {
    if (event.kind != platform::ScriptEvent::Kind::Release) {
      x.MoveTo(*output, ox + event.x, oy + event.y);
    }
    if (event.kind == platform::ScriptEvent::Kind::Press) x.Button(1, true);
    std::this_thread::sleep_for(milliseconds(100));
    if (event.kind == platform::ScriptEvent::Kind::Release) x.Button(1, false);
    x.Settle(*output);
  }
  rest();
  const Picture got = Crop(x.Settle(*output), ox, oy, 640, 480);
  EXPECT_EQ(Difference(got, HeadlessPicture(script, 1)), "")
      << dir.Read(".stderr") << runtime.Read("weston.err");
}

}  // namespace
}  // namespace brixo::test
