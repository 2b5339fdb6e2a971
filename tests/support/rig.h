// A fresh editor for a test: scripted input and a captured console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_host.h"
#include "platform/kit.h"
#include "state/editor.h"

namespace brixo::test {

// The headless host of a test rig. It also keeps the screen as it stood at
// each of the last few left presses, so that a test can read what a box
// showed when it was clicked away, even where no file can be written.
class PressRecordingHost : public platform::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  platform::MouseState PollMouse(const platform::Display& display,
                                 const platform::MouseState& current) override;
  // The screens at the last presses, oldest first (640 x 480 pixels each).
  const std::deque<std::vector<std::uint8_t>>& ScreensAtPresses() const { return screens_; }

 private:
  static constexpr std::size_t kKept = 4;
  std::deque<std::vector<std::uint8_t>> screens_;
};

class Rig {
 public:
  // `script` uses the headless script syntax. The display starts in text
  // mode; a test sets the mode and builds the tables it needs.
  explicit Rig(std::string_view script = "", platform::MachineProfile profile = {});
  ~Rig();

  std::string Console();  // everything printed so far

  std::FILE* out = nullptr;
  char* out_buffer = nullptr;
  std::size_t out_size = 0;
  std::unique_ptr<PressRecordingHost> host;
  std::unique_ptr<platform::Kit> kit;
  std::unique_ptr<Editor> ed;
};

// The script parsed, or a test failure.
std::vector<platform::ScriptEvent> Script(std::string_view text);

// A temporary directory made the current one for the test's lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string Read(const std::string& name) const;  // whole file, "" if missing
  void Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
  std::string old_;
};

// Runs build/brixo with arguments in `dir`; returns the exit status and
// fills stdout and stderr.
int RunBrixo(const std::string& dir, const std::string& args, std::string* out, std::string* err);

}  // namespace brixo::test
