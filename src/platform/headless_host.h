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
  enum class Kind { Move, Press, Release, Hold, Key, Shot, Close };
  Kind kind = Kind::Move;
  int line = 0;      // line number in the script, from 1
  int x = 0, y = 0;  // Move, Press
  int buttons = 0;   // Press: bits of the buttons that go down
  int count = 0;     // Hold: polls left
  std::string key;   // Key: the key as InKey returns it
  std::string path;  // Shot
};

// Parses a whole script: one event a line, blank lines and lines starting
// with # skipped; click and rclick become a press and a release. On a bad
// line returns nothing and puts "line N: reason" in *error.
std::optional<std::vector<ScriptEvent>> ParseScript(std::string_view text, std::string* error);

// Hands the script's events to the polls in order: a mouse poll takes the
// next event only when it is a mouse event (or one step of a hold), a key
// poll only when it is a key; shots and closes at the head run first at
// either poll. A close asks to close the window, as a window manager's close
// button does, until the main loop takes the request.
// It keeps apart from the live hosts' input rule: a script has no time, so
// input that came while the editor read something else cannot be told from
// input still to come, and the strict order is what lets a line nobody reads
// end the run as a stall instead of passing unnoticed.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<ScriptEvent> events);

  MouseState PollMouse(const Display& display, const MouseState& current) override;
  std::string PollKey(const Display& display) override;
  void WaitRefreshes(const Display& display, int n, int hertz) override;
  void SetPointerVisible(bool visible) override { pointer_visible_ = visible; }
  void AllowEndOfInput() override { end_allowed_ = true; }
  bool CloseRequested() const override { return close_requested_; }
  bool TakeCloseRequest() override;

  // Polls in a row that took nothing before the run counts as stalled.
  static constexpr long kStallLimit = 1'000'000;

 private:
  // Writes every shot at the head of the script (a warning when it cannot)
  // and takes every close there.
  void RunShots(const Display& display);
  // Throws InputClosed once when the script is used up and ending is allowed.
  void CheckEnd();
  // Counts a poll that took nothing; exits with status 3 on a stall.
  void TookNothing();

  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  bool end_allowed_ = false;
  bool pointer_visible_ = false;
  long idle_polls_ = 0;
  int hold_taken_ = 0;   // polls already taken by the hold at the head
  bool closed_ = false;  // InputClosed has been thrown
  bool close_requested_ = false;
};

}  // namespace brixo::platform
