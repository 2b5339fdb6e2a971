// The one input and pacing rule under the live hosts (the window and the
// browser page): what each poll of the mouse and the keyboard sees, when an
// idle editor may sleep and what wakes it, and the running deadline of
// refresh waits. A host only translates its own events into it and sleeps
// when it is told to; the rule keeps no clock and no event source of its own.
//
// The rule, from the editor's side:
// - The mouse has no queue while the editor does not read it. The first
//   mouse poll after a text entry (two key polls in a row) or a refresh wait
//   sees the pointer and the buttons as they are now; from then on every
//   sample comes in order, so a freehand stroke keeps each motion.
// - Keys typed ahead wait in order for the next key poll, through any number
//   of mouse polls; keys typed during a refresh wait are dropped.
// - A close request stays pending until the main loop takes it.
// - A poll that finds nothing, after kIdlePolls such polls in a row, sleeps
//   until input of a kind the editor is reading comes: the pointer when it
//   reads the mouse, keys when one of its last two polls read the keyboard;
//   a close request or the end of input wakes any sleep. While a button is
//   held over a mouse read the sleep lasts at most one refresh, so a held
//   action repeats at the display's rate.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace brixo::platform {

using InputClock = std::chrono::steady_clock;

// A pointer sample in the host's own coordinates (the host converts it when
// it hands it out): the position and the buttons down after the event, bit 0
// left, bit 1 right, bit 2 middle.
struct PointerSample {
  int x = 0;
  int y = 0;
  int buttons = 0;
  friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

// The host's side of waiting: its clock and its two ways of sleeping. Both
// sleeps hand every event that arrived to the rule before they return.
class InputWait {
 public:
  virtual ~InputWait() = default;
  virtual InputClock::time_point Now() = 0;
  // The editor waits for input: sleeps until an event arrives or `until`
  // passes (no limit when empty). Returns at once when events had already
  // arrived that were not handed over yet.
  virtual void WaitForEvent(std::optional<InputClock::time_point> until) = 0;
  // The editor pauses: sleeps until `until`, or less (the rule asks again).
  virtual void Sleep(InputClock::time_point until) = 0;
};

// The rule's state for one editor: its queues, what the editor is reading,
// the idle count, a pending close and the refresh deadline.
class InputRule {
 public:
  // Empty polls in a row before a poll sleeps: one idle pass of the main
  // loop (a mouse poll and a key poll).
  static constexpr int kIdlePolls = 2;
  // Queue bounds: beyond them motion samples merge and keys are dropped.
  static constexpr std::size_t kMaxPointerSamples = 65'536;
  static constexpr std::size_t kMaxKeys = 256;
  // Longest sleep while a button is held over a mouse read: one refresh.
  static constexpr InputClock::duration kHeldSleep = std::chrono::microseconds(16'667);

  // Events, as the host translated them.
  // The pointer moved or a button changed.
  void Pointer(PointerSample sample);
  // A key as the key read hands it out (see keys.h).
  void Key(std::string key);
  // The user asked to close the editor's window.
  void Close() { close_requested_ = true; }
  // Input has ended for good (a stop signal): no poll or pause sleeps again.
  void End() { ended_ = true; }
  // The main loop has begun: from now on key polls may sleep too (start-up
  // reads the keyboard a fixed number of times to discard typed-ahead keys).
  void MainLoopStarted() { main_loop_ = true; }

  // The editor's reads.
  // One mouse poll: the sample the editor sees next, or nothing (its state
  // stays as it was). Sleeps through `wait` when the rule says so.
  std::optional<PointerSample> PollMouse(InputWait& wait);
  // One key poll: the next key, or "" for none. Sleeps as a mouse poll does.
  std::string PollKey(InputWait& wait);
  // Whether a close request is pending.
  bool CloseRequested() const { return close_requested_; }
  // Takes a pending close request; true when there was one.
  bool TakeCloseRequest();
  // Waits for n refreshes at `hertz` through `wait.Sleep`; `asked` is when
  // the editor asked, before the host presented the screen. The deadline
  // runs on from the last wait's, so that a long playback's total stays
  // exact; it starts afresh from the end of the present when the last wait
  // lies more than a refresh in the past (or ran at another rate), so a slow
  // present does not come out of the frame's own time. Nothing is read
  // meanwhile: the mouse is read afresh by the next mouse poll, and keys
  // typed until the next poll are dropped. Returns at once for n <= 0 or
  // hertz <= 0.
  void Pause(InputWait& wait, InputClock::time_point asked, int n, int hertz);

  // Whether a sleeping poll has what it waits for: input of a kind the
  // editor reads, a close request, or the end of input.
  bool Woken() const;

 private:
  enum class Read : std::uint8_t { None, Mouse, Keys };
  // Counts a poll of kind `read`; a poll after a pause ends the pause.
  void Note(Read read);
  // A poll took something: the idle count starts again.
  void Took() { empty_polls_ = 0; }
  // A poll found nothing: sleeps when the rule says so.
  void Idle(InputWait& wait);
  // The editor stopped reading the mouse: queued samples are dropped.
  void StopReadingMouse();
  bool ReadsKeys() const { return last_read_ == Read::Keys || read_before_ == Read::Keys; }
  InputClock::time_point DeadlineAt(std::int64_t ticks) const;

  std::deque<PointerSample> samples_;
  PointerSample latest_;
  bool reading_mouse_ = false;
  std::deque<std::string> keys_;
  int key_polls_in_row_ = 0;
  Read last_read_ = Read::None;  // the kinds of the last two polls
  Read read_before_ = Read::None;
  int empty_polls_ = 0;
  bool paused_ = false;  // in a refresh wait: nothing polls
  bool close_requested_ = false;
  bool ended_ = false;
  bool main_loop_ = false;
  // Refresh pacing: deadlines are pace_base_ + pace_ticks_ refreshes at pace_hz_.
  InputClock::time_point pace_base_{};
  std::int64_t pace_ticks_ = 0;
  int pace_hz_ = 0;
};

}  // namespace brixo::platform
