// The editor as a desktop program for a test: build/brixo started in a
// window on a private X server, driven through XTest, its picture read back
// and compared with the headless run of the same script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_host.h"
#include "support/rig.h"
#include "window/x_session.h"

namespace brixo::test {

// The machine every run of these tests emulates (no low-space warning).
inline const std::string kMachine = "--machine disk=10000000000";

// The picture a headless run of `script` ends on (a shot is added), scaled
// by `scale` as the window shows it; empty when the run failed.
Picture HeadlessPicture(std::string_view script, int scale);
// The same for a headless run in `folder` with `args` added to its command
// line (the script and the shot are kept elsewhere).
Picture HeadlessPictureIn(const std::string& folder, const std::string& args,
                          std::string_view script, int scale);

// Where two pictures first differ, and how many pixels do; "" when equal.
std::string Difference(const Picture& got, const Picture& want);

class EditorWindow {
 public:
  // Starts the editor at `scale` on `session`'s display in a fresh folder,
  // with `env` added to its environment, and waits for its first picture.
  EditorWindow(const XSession& session, int scale, std::vector<std::string> env = {},
               std::vector<std::string> args = {});
  bool ok() const { return window_ != 0; }
  XClient& x() { return client_; }
  unsigned long window() const { return window_; }
  int pid() const { return editor_.pid(); }
  const std::string& folder() const { return dir_.path(); }

  // Plays script events through the window, each once the picture has
  // settled after the one before (a hold only waits).
  void Play(std::string_view script);
  // One event of the script syntax, without waiting.
  void Send(const platform::ScriptEvent& event);
  void Click(int x, int y, int button = 1);
  // The window's picture once it has settled.
  Picture Settled() { return client_.Settle(window_); }
  // Waits for the editor to end: its status, -1 if it is still running.
  int WaitForExit(int ms = 10000) { return editor_.Wait(std::chrono::milliseconds(ms)); }
  std::string Output() const { return dir_.Read(".stdout"); }
  std::string Errors() const { return dir_.Read(".stderr"); }

 private:
  int scale_;
  TempDir dir_;
  XClient client_;
  Child editor_;
  unsigned long window_ = 0;
  int held_ = 0;  // script button bits held down
};

}  // namespace brixo::test
