// The scripted backend: input events from a script file, screenshots on
// request, no window and no waiting. Used by end-to-end tests and automation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace brixo::platform {

struct ScriptEvent {
  enum class Kind { Move, Press, Release, Hold, Key, Shot };
  Kind kind = Kind::Move;
  int line = 0;        // line number in the script, from 1
  int x = 0, y = 0;    // Move, Press
  int buttons = 0;     // Press: bits of the buttons that go down
  int count = 0;       // Hold: polls left
  std::string key;     // Key: the key as InKey returns it
  std::string path;    // Shot
};

// Parses a whole script. On a bad line returns nothing and puts
// "line N: reason" in *error.
std::optional<std::vector<ScriptEvent>> ParseScript(std::string_view text, std::string* error);

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<ScriptEvent> events);

  MouseState PollMouse(const Display& display, const MouseState& current) override;
  std::string PollKey(const Display& display) override;
  void WaitRefreshes(const Display& display, int n, int hertz) override;
  void SetPointerVisible(bool visible) override { pointer_visible_ = visible; }
  void AllowEndOfInput() override { end_allowed_ = true; }

  // Polls in a row that took nothing before the run counts as stalled.
  static constexpr long kStallLimit = 1'000'000;

 private:
  void RunShots(const Display& display);
  void CheckEnd();   // throws InputClosed, or exits with status 3 on a stall
  void TookNothing();

  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  bool end_allowed_ = false;
  bool pointer_visible_ = false;
  long idle_polls_ = 0;
};

}  // namespace brixo::platform
