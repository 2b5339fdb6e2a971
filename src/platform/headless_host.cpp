// The scripted backend: parses the event script once, then hands its events
// out to the polls in the order the script gives them.
#include "platform/headless_host.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/keys.h"
#include "platform/png_writer.h"

namespace brixo::platform {

namespace {

using Kind = ScriptEvent::Kind;

constexpr std::string_view kBlanks = " \t";

// Text of blanks only gives an empty view; otherwise the result points into the caller's text,
// which must outlive it.
std::string_view TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// The blank-separated words of a line.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = TrimLeft(text);
    if (text.empty()) return words;
    // At the last word the search returns npos, so the minimum keeps remove_prefix within the
    // text.
    const std::size_t end = std::min(text.find_first_of(kBlanks), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// A whole word as a decimal integer (an optional minus sign, then digits).
std::optional<int> ParseInt(std::string_view word) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  // The ptr test refuses a number with a tail, such as "12x"; an empty word, a plus sign or a
  // value too large for int sets ec.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Bytes above 127 fail whether char is signed or not: as negative values they lie below the blank,
// as positive ones above the tilde.
bool IsPrintable(char c) { return c >= kFirstPrintable && c <= kLastPrintable; }

// A named key as the key read returns it, or nothing for an unknown name.
std::optional<std::string> NamedKey(std::string_view name) {
  static const std::pair<std::string_view, std::string> kNames[] = {
      {"Esc", std::string(1, kEsc)},
      {"Enter", std::string(1, kEnter)},
      {"Backspace", std::string(1, kBackspace)},
      {"Left", ExtendedKey(kScanLeft)},
      {"Right", ExtendedKey(kScanRight)},
      {"Up", ExtendedKey(kScanUp)},
      {"Down", ExtendedKey(kScanDown)},
      {"Ctrl+Z", std::string(kUndoKey)},
      {"Ctrl+Y", std::string(kRedoKey)},
      {"Ctrl+Shift+Z", std::string(kRedoKey)},
  };
  for (const auto& [key_name, key] : kNames) {
    if (name == key_name) return key;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    const std::optional<int> number = ParseInt(name.substr(1));
    // F1 to F10 pass; the test for '0' refuses spellings such as F01, which would otherwise parse
    // as 1.
    if (number && *number >= 1 && *number <= kFunctionKeys && name[1] != '0') {
      return FunctionKey(*number);
    }
  }
  return std::nullopt;
}

// Parses one event line into `out`; returns the reason when the line is bad.
std::optional<std::string> ParseLine(std::string_view line, int number,
                                     std::vector<ScriptEvent>& out) {
  const std::vector<std::string_view> words = Words(line);
  const std::string_view name = words[0];
  // What follows the event word and the single separator after it.
  std::string_view rest = TrimLeft(line).substr(name.size());
  if (!rest.empty()) rest.remove_prefix(1);

  ScriptEvent event;
  event.line = number;
  auto position = [&](std::size_t count) -> std::optional<std::string> {
    if (words.size() != count) {
      return std::string(name) + " takes " + std::to_string(count - 1) + " argument" +
             (count == 2 ? "" : "s");
    }
    const std::optional<int> x = ParseInt(words[1]);
    const std::optional<int> y = ParseInt(words[2]);
    if (!x || !y) return std::string(name) + ": X and Y must be whole numbers";
    event.x = *x;
    event.y = *y;
    return std::nullopt;
  };
  auto press = [&](int buttons) {
    event.kind = Kind::Press;
    event.buttons = buttons;
    out.push_back(event);
  };
  auto release = [&] {
    ScriptEvent up;
    up.kind = Kind::Release;
    up.line = number;
    out.push_back(up);
  };

  if (name == "move") {
    if (auto bad = position(3)) return bad;
    event.kind = Kind::Move;
    out.push_back(event);
  } else if (name == "press") {
    if (auto bad = position(4)) return bad;
    static const std::pair<std::string_view, int> kButtons[] = {
        {"left", 1}, {"right", 2}, {"middle", 4}, {"both", 3}};
    for (const auto& [button_name, bits] : kButtons) {
      if (words[3] == button_name) {
        press(bits);
        return std::nullopt;
      }
    }
    return "press: unknown button \"" + std::string(words[3]) + "\" (left, right, middle or both)";
  } else if (name == "click" || name == "rclick") {
    if (auto bad = position(3)) return bad;
    press(name == "click" ? 1 : 2);
    release();
  } else if (name == "release") {
    if (words.size() != 1) return std::string("release takes no arguments");
    release();
  } else if (name == "hold") {
    if (words.size() != 2) return std::string("hold takes 1 argument");
    const std::optional<int> count = ParseInt(words[1]);
    if (!count || *count < 1) return std::string("hold: N must be a whole number from 1");
    event.kind = Kind::Hold;
    event.count = *count;
    out.push_back(event);
  } else if (name == "key") {
    event.kind = Kind::Key;
    // A lone character right after the separator is that key, the blank included.
    if (rest.size() == 1 && IsPrintable(rest[0])) {
      event.key = std::string(rest);
    } else {
      const std::string_view key_name = TrimRight(TrimLeft(rest));
      if (key_name.size() == 1 && IsPrintable(key_name[0])) {
        event.key = std::string(key_name);
      } else if (std::optional<std::string> key = NamedKey(key_name)) {
        event.key = *key;
      } else {
        return "key: unknown key \"" + std::string(key_name) + "\"";
      }
    }
    out.push_back(event);
  } else if (name == "type") {
    event.kind = Kind::Key;
    for (const char c : rest) {
      if (!IsPrintable(c)) return std::string("type: only printable ASCII characters");
      event.key = std::string(1, c);
      out.push_back(event);
    }
  } else if (name == "close") {
    if (words.size() != 1) return std::string("close takes no arguments");
    event.kind = Kind::Close;
    out.push_back(event);
  } else if (name == "shot") {
    event.kind = Kind::Shot;
    event.path = std::string(TrimRight(TrimLeft(rest)));
    if (event.path.empty()) return std::string("shot needs a file name");
    out.push_back(event);
  } else {
    return "unknown event \"" + std::string(name) + "\"";
  }
  return std::nullopt;
}

bool IsMouseEvent(Kind kind) {
  return kind == Kind::Move || kind == Kind::Press || kind == Kind::Release || kind == Kind::Hold;
}

}  // namespace

std::optional<std::vector<ScriptEvent>> ParseScript(std::string_view text, std::string* error) {
  std::vector<ScriptEvent> events;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without a newline has end equal to the size; the minimum stops remove_prefix
    // from going one past the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Scripts written on DOS or Windows end their lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = TrimLeft(line);
    // Skipped lines have already been counted, so error messages give the true line number. Blanks
    // may stand before the #.
    if (content.empty() || content.front() == '#') continue;
    if (std::optional<std::string> bad = ParseLine(line, number, events)) {
      if (error) *error = "line " + std::to_string(number) + ": " + *bad;
      return std::nullopt;
    }
  }
  return events;
}

HeadlessHost::HeadlessHost(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

// Starts from the caller's current state and changes only what the event concerns, so a release
// keeps the position and a move keeps the buttons.
MouseState HeadlessHost::PollMouse(const Display& display, const MouseState& current) {
  RunShots(display);
  if (next_ < events_.size() && IsMouseEvent(events_[next_].kind)) {
    idle_polls_ = 0;
    const ScriptEvent& event = events_[next_];
    MouseState state = current;
    switch (event.kind) {
      case Kind::Move:
        state.x = event.x;
        state.y = event.y;
        break;
      case Kind::Press:
        state.x = event.x;
        state.y = event.y;
        // Buttons add up: a left press (1) followed by a right press (2) without a release gives
        // 3. A release lets go of all of them at once.
        state.buttons |= event.buttons;
        break;
      case Kind::Release:
        state.buttons = 0;
        break;
      default:  // Hold: one more poll sees the state unchanged
        // The hold stays at the head until its last poll. With a count of 3, the first two polls
        // return here, and the third resets the counter and moves on to the next event.
        if (++hold_taken_ < event.count) return state;
        hold_taken_ = 0;
        break;
    }
    ++next_;
    return state;
  }
  // Reached when the script is used up or a key is at the head. The key stays there for PollKey,
  // and this poll counts towards a stall.
  CheckEnd();
  TookNothing();
  return current;
}

std::string HeadlessHost::PollKey(const Display& display) {
  RunShots(display);
  if (next_ < events_.size() && events_[next_].kind == Kind::Key) {
    idle_polls_ = 0;
    return events_[next_++].key;
  }
  CheckEnd();
  TookNothing();
  return {};
}

// Returns at once, so the script advances with the program's polls and not with time.
void HeadlessHost::WaitRefreshes(const Display&, int, int) {}

bool HeadlessHost::TakeCloseRequest() { return std::exchange(close_requested_, false); }

void HeadlessHost::RunShots(const Display& display) {
  while (next_ < events_.size() &&
         (events_[next_].kind == Kind::Shot || events_[next_].kind == Kind::Close)) {
    const ScriptEvent& shot = events_[next_++];
    idle_polls_ = 0;
    if (shot.kind == Kind::Close) {
      close_requested_ = true;
      continue;
    }
    std::string error;
    if (!WriteScreenshot(shot.path, display, &error)) {
      std::fprintf(stderr, "line %d: shot %s not written: %s\n", shot.line, shot.path.c_str(),
                   error.c_str());
    }
  }
}

void HeadlessHost::CheckEnd() {
  // Until ending is allowed, and again after the one throw, polls on a used-up script fall through
  // to TookNothing, so the stall limit still stops an endless loop.
  if (next_ < events_.size() || !end_allowed_ || closed_) return;
  // Thrown once: the shutdown that follows must be able to run to its end.
  closed_ = true;
  throw InputClosed{};
}

void HeadlessHost::TookNothing() {
  // Mouse and key polls share this counter, and any event or shot taken sets it back to zero.
  if (++idle_polls_ < kStallLimit) return;
  const int line = next_ < events_.size() ? events_[next_].line
                   : events_.empty()      ? 1
                                          : events_.back().line + 1;
  std::fprintf(stderr, "script stalled at line %d\n", line);
  std::fflush(stderr);
  throw ProgramExit{3};
}

}  // namespace brixo::platform
