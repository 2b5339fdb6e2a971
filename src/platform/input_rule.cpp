// The input and pacing rule: queues, the reading state and the sleeps.
#include "platform/input_rule.h"

#include <utility>

namespace brixo::platform {

void InputRule::Pointer(PointerSample sample) {
  latest_ = sample;
  if (!reading_mouse_) return;
  if (samples_.size() >= kMaxPointerSamples && samples_.back().buttons == sample.buttons) {
    samples_.back() = sample;
    return;
  }
  samples_.push_back(sample);
}

void InputRule::Key(std::string key) {
  // What was typed while the editor played or paused is not carried out later.
  if (paused_ || keys_.size() >= kMaxKeys) return;
  keys_.push_back(std::move(key));
}

std::optional<PointerSample> InputRule::PollMouse(InputWait& wait) {
  Note(Read::Mouse);
  key_polls_in_row_ = 0;
  if (!reading_mouse_) {
    // Clicks and motion while nobody read the mouse have no effect of their
    // own: this poll sees the pointer and the buttons as they are now.
    reading_mouse_ = true;
    Took();
    return latest_;
  }
  if (samples_.empty()) Idle(wait);
  if (samples_.empty()) return std::nullopt;
  Took();
  const PointerSample sample = samples_.front();
  samples_.pop_front();
  return sample;
}

std::string InputRule::PollKey(InputWait& wait) {
  Note(Read::Keys);
  // The main loop reads the mouse before each key; a second key poll in a
  // row is a loop that reads only the keyboard.
  if (++key_polls_in_row_ >= 2) StopReadingMouse();
  if (keys_.empty()) Idle(wait);
  if (keys_.empty()) return {};
  Took();
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool InputRule::TakeCloseRequest() { return std::exchange(close_requested_, false); }

void InputRule::Pause(InputWait& wait, InputClock::time_point asked, int n, int hertz) {
  if (n <= 0 || hertz <= 0) return;
  // A pause polls nothing.
  StopReadingMouse();
  paused_ = true;
  Took();
  if (hertz != pace_hz_ || asked > DeadlineAt(pace_ticks_ + 1)) {
    pace_base_ = wait.Now();
    pace_ticks_ = 0;
    pace_hz_ = hertz;
  }
  pace_ticks_ += n;
  const InputClock::time_point deadline = DeadlineAt(pace_ticks_);
  // After the end of input the remaining pauses are skipped so the run ends promptly.
  while (!ended_ && wait.Now() < deadline) wait.Sleep(deadline);
}

bool InputRule::Woken() const {
  // Samples are queued only while the editor reads the mouse.
  return close_requested_ || ended_ || !samples_.empty() || (ReadsKeys() && !keys_.empty());
}

void InputRule::Note(Read read) {
  paused_ = false;
  read_before_ = std::exchange(last_read_, read);
}

void InputRule::Idle(InputWait& wait) {
  // Start-up's discarding key reads never wait.
  if (!main_loop_ && last_read_ == Read::Keys) return;
  if (++empty_polls_ < kIdlePolls) return;
  empty_polls_ = 0;
  std::optional<InputClock::time_point> until;
  if (reading_mouse_ && latest_.buttons != 0) until = wait.Now() + kHeldSleep;
  while (!Woken()) {
    if (until && wait.Now() >= *until) return;
    wait.WaitForEvent(until);
  }
}

void InputRule::StopReadingMouse() {
  reading_mouse_ = false;
  samples_.clear();
}

InputClock::time_point InputRule::DeadlineAt(std::int64_t ticks) const {
  if (pace_hz_ <= 0) return pace_base_;
  return pace_base_ + std::chrono::duration_cast<InputClock::duration>(
                          std::chrono::nanoseconds(ticks * 1'000'000'000 / pace_hz_));
}

}  // namespace brixo::platform
