/*
 * Drives the editor in a real X window and works out the picture it ought to show. EditorWindow
 * starts the program, finds its window by process id, and turns script events into X pointer,
 * button and key input, multiplying editor coordinates by the scale. HeadlessPicture runs the same
 * kind of script through the headless program and enlarges its final shot by the same scale.
 * Difference then compares the two pictures and describes any mismatch in words.
 */
#include "window/editor_window.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/keys.h"
#include "support/png_reader.h"

namespace brixo::test {

namespace {

// The program the window tests start: this build's, or the command that
// BRIXO_WINDOW_PROGRAM names (words between spaces), such as the Windows
// build under Wine.
std::vector<std::string> ProgramWords() {
  const char* named = std::getenv("BRIXO_WINDOW_PROGRAM");
  // A variable that is set but empty counts as not set.
  if (named == nullptr || named[0] == '\0') return {BRIXO_BINARY};
  std::vector<std::string> words;
  std::istringstream in(named);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

using platform::ScriptEvent;

// The script's button bits and X's button numbers.
constexpr std::pair<int, int> kButtons[] = {{1, 1}, {2, 3}, {4, 2}};

// The X keysym name of a key as the key read returns it.
std::string KeysymOf(const std::string& key) {
  if (key == "\x1b") return "Escape";
  if (key == "\r") return "Return";
  if (key == "\b") return "BackSpace";
  // Keys without a character come as a zero byte and a code. Outside the four arrows the code is
  // taken as a function key: 59 gives F1 and 68 gives F10.
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case 0x4b:
        return "Left";
      case 0x4d:
        return "Right";
      case 0x48:
        return "Up";
      case 0x50:
        return "Down";
      default:
        return "F" + std::to_string(key[1] - 58);
    }
  }
  if (key == " ") return "space";
  if (key == platform::kUndoKey) return "Ctrl+z";
  if (key == platform::kRedoKey) return "Ctrl+y";
  // Letters and digits are their own keysym names.
  return key;
}

}  // namespace

Picture HeadlessPicture(std::string_view script, int scale) {
  // An empty folder to run in; it lasts until the picture has been read.
  const TempDir dir;
  return HeadlessPictureIn(dir.path(), "", script, scale);
}

Picture HeadlessPictureIn(const std::string& folder, const std::string& args,
                          std::string_view script, int scale) {
  // The script and the shot go here and not into `folder`. Creating it changes the current
  // directory, so `folder` must be an absolute path for the cd in RunBrixo to find it.
  const TempDir dir;
  // The first event moves the pointer where the window tests rest it, so
  // that start-up's key polls leave the script alone.
  dir.Write("run.txt",
            "move 300 450\n" + std::string(script) + "\nshot " + dir.path() + "/end.png\n");
  std::string out, err;
  Picture picture;
  const std::string command =
      "--headless --script " + dir.path() + "/run.txt " + kMachine + " " + args;
  // A failed run or an unreadable shot raises no test failure here; the caller gets the picture as
  // it was first built.
  if (RunBrixo(folder, command, &out, &err) != 0) return picture;
  IndexedImage image;
  if (!ReadIndexedPng(dir.path() + "/end.png", &image)) return picture;
  picture.width = image.width * scale;
  picture.height = image.height * scale;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Each shot pixel becomes a block of scale x scale: at scale 2, x 2 and 3 both read shot
      // column 1. The palette entry is packed as 0xRRGGBB, so 255, 0, 128 becomes 0xff0080.
      const auto& rgb = image.palette[image.at(x / scale, y / scale)];
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                     static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
  }
  return picture;
}

std::string Difference(const Picture& got, const Picture& want) {
  std::ostringstream s;
  // Sizes are settled first, because below one index, computed from the width of `got`, is used
  // for both pictures.
  if (got.width != want.width || got.height != want.height) {
    s << "size " << got.width << " x " << got.height << ", want " << want.width << " x "
      << want.height;
    return s.str();
  }
  long count = 0;
  int first_x = -1, first_y = -1;
  // The bounding box starts inside out, so the first differing pixel sets all four sides.
  int x0 = got.width, y0 = got.height, x1 = -1, y1 = -1;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(got.width) +
                            static_cast<std::size_t>(x);
      if (got.pixels[i] == want.pixels[i]) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
      if (count++ == 0) {
        first_x = x;
        first_y = y;
        s << std::hex << "first at (" << std::dec << x << ", " << y << "): " << std::hex
          << got.pixels[i] << ", want " << want.pixels[i] << std::dec;
      }
    }
  }
  // An empty string means the pictures are equal; the tests compare against "".
  if (count == 0) return "";
  s << "; " << count << " pixels differ, within (" << x0 << ", " << y0 << ") to (" << x1 << ", "
    << y1 << ")";
  (void)first_x;
  (void)first_y;
  return s.str();
}

EditorWindow::EditorWindow(const XSession& session, int scale, std::vector<std::string> env,
                           std::vector<std::string> args)
    : scale_(scale), client_(session.display()) {
  if (!client_.ok()) return;
  std::vector<std::string> argv = ProgramWords();
  argv.insert(argv.end(), {"--scale", std::to_string(scale)});
  std::istringstream machine(kMachine);
  for (std::string word; machine >> word;) argv.push_back(word);
  argv.insert(argv.end(), args.begin(), args.end());
  // HOME and XDG_STATE_HOME point into the temporary directory, so that files looked up through
  // them are not the user's own. The caller's entries are added after these, as when a test gives
  // WAYLAND_DISPLAY a value.
  std::vector<std::string> full{"DISPLAY=" + session.display(),
                                "HOME=" + dir_.path(),
                                "XDG_STATE_HOME=" + dir_.path(),
                                "XDG_RUNTIME_DIR",
                                "WAYLAND_DISPLAY",
                                "SDL_VIDEODRIVER"};
  full.insert(full.end(), env.begin(), env.end());
  editor_ = Child(argv, full, dir_.path(), dir_.path() + "/.stdout", dir_.path() + "/.stderr");
  // Waits at most 15 seconds for a window of this process; without one, the constructor stops
  // before any input is sent.
  const auto found = client_.WaitForWindow(editor_.pid(), std::chrono::milliseconds(15000));
  if (!found) return;
  window_ = *found;
  // The pointer rests outside the editor's regions until a script moves it.
  client_.MoveTo(window_, 300 * scale_, 450 * scale_);
  client_.Settle(window_);
}

void EditorWindow::Send(const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::Move:
      client_.MoveTo(window_, event.x * scale_, event.y * scale_);
      break;
    case ScriptEvent::Kind::Press:
      // The pointer moves first, so that the button goes down at the event's own position.
      client_.MoveTo(window_, event.x * scale_, event.y * scale_);
      for (const auto& [bit, button] : kButtons) {
        // Only buttons not yet down are pressed. With held_ 1 and event.buttons 3, bit 1 is
        // skipped, bit 2 presses X button 3, and held_ becomes 3.
        if ((event.buttons & bit) != 0 && (held_ & bit) == 0) client_.Button(button, true);
      }
      held_ |= event.buttons;
      break;
    case ScriptEvent::Kind::Release:
      // A release lets go of every held button, whatever the event itself names, and leaves the
      // pointer where it is.
      for (const auto& [bit, button] : kButtons) {
        if ((held_ & bit) != 0) client_.Button(button, false);
      }
      held_ = 0;
      break;
    case ScriptEvent::Kind::Key:
      client_.Key(KeysymOf(event.key));
      break;
    case ScriptEvent::Kind::Hold:
      // A fixed pause for each Hold event, in real time.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      break;
    case ScriptEvent::Kind::Close:
      client_.RequestClose(window_);
      break;
    case ScriptEvent::Kind::Shot:
      // Shots are ignored here.
      break;
  }
}

void EditorWindow::Play(std::string_view script) {
  for (const ScriptEvent& event : Script(script)) {
    Send(event);
    // Lets the window settle after each event before the next one is sent.
    client_.Settle(window_);
  }
}

// `button` is a script bit, so the right button is 2 and not X's 3. Unlike Play, this does not
// settle between press and release or afterwards; a caller that needs the result on screen must
// wait for it.
void EditorWindow::Click(int x, int y, int button) {
  ScriptEvent press;
  press.kind = ScriptEvent::Kind::Press;
  press.x = x;
  press.y = y;
  press.buttons = button;
  Send(press);
  ScriptEvent release;
  release.kind = ScriptEvent::Kind::Release;
  Send(release);
}

}  // namespace brixo::test
