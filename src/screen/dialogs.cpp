#include "screen/dialogs.h"

#include <string>

#include "platform/display.h"
#include "platform/keys.h"

namespace brixo {
namespace {

using platform::kSet;
using platform::kXor;

constexpr int kText = kPanelCyan;
constexpr int kField = kPanelGrey;
constexpr int kQuestionBackground = 0;
constexpr int kCellWidth = platform::Display::kCellWidth;
constexpr int kLeftAlone = 1;

// Key codes (KeyCodeOf) the entry acts on.
constexpr int kBackspace = platform::kBackspace;
constexpr int kEnter = platform::kEnter;
constexpr int kEsc = platform::kEsc;
constexpr int kFirstPrintable = platform::kFirstPrintable;
// The entry takes the printable characters up to '}' and ignores the tilde.
constexpr int kLastTaken = '}';
constexpr int kLeftArrow = -platform::kScanLeft;
constexpr int kRightArrow = -platform::kScanRight;

// The box over the top of the preview: (PreviewOrigin + 2) to
// (PreviewOrigin + (98, 30)), two 12-character lines 14 pixels apart.
struct Box {
  int x1, y1, x2, y2;
  int line2_y;
};

Box DialogBox(const Editor& ed) {
  const Point o = ed.layout.PreviewOrigin;
  return Box{o.x + 2, o.y + 2, o.x + 98, o.y + 30, o.y + 16};
}

void SaveUnderBox(Editor& ed, const Box& box) {
  ed.kit.BlockGet(box.x1, box.y1, box.x2, box.y2, ed.dialog.DialogSaveBuffer);
}

void RestoreUnderBox(Editor& ed, const Box& box) {
  ed.kit.BlockPut(kSet, box.x1, box.y1, ed.dialog.DialogSaveBuffer);
}

bool Between(int low, int v, int high) { return low < v && v < high; }

// The XOR bar under character cell p of the entry field, on the cell's rows
// 11 and 12. It is 9 pixels wide, one column into the next cell, kept so that
// the field looks as it always has; drawing it twice at the same p removes it.
void ToggleCursor(Editor& ed, const EntryField& f, int p) {
  const int x = f.x + kCellWidth * p;
  ed.kit.FillBox(kXor, f.foreground, x - kCellWidth, f.y + 11, x, f.y + 12);
}

// The whole entry text in the field's colours.
void DrawEntry(Editor& ed, const EntryField& f, std::string_view text) {
  ed.kit.DrawText(kSet, f.foreground, f.background, text, f.x, f.y);
}

// Polls the keyboard until a key comes (the host makes an empty poll wait);
// a close of the window counts as Esc.
int NextKeyCode(Editor& ed) {
  for (;;) {
    const std::string key = ed.kit.InKey();
    if (!key.empty()) return KeyCodeOf(key);
    if (ed.kit.CloseRequested()) return kEsc;
  }
}

}  // namespace

int KeyCodeOf(std::string_view key) {
  if (key.empty()) return 0;
  if (key.size() >= 2 && key[0] == '\0') return -static_cast<unsigned char>(key[1]);
  return static_cast<unsigned char>(key[0]);
}

void ReadMouse(Editor& ed) {
  int x = 0, y = 0, buttons = 0;
  ed.kit.MouseStatus(x, y, buttons);
  ed.input.MouseX = static_cast<std::int16_t>(x);
  ed.input.MouseY = static_cast<std::int16_t>(y);
  ed.input.MouseButtons = static_cast<std::int16_t>(buttons);
}

Answer ConfirmDialog(Editor& ed, std::string_view question, std::string_view heading) {
  platform::Kit& kit = ed.kit;
  const Box box = DialogBox(ed);
  const Point o = ed.layout.PreviewOrigin;
  SaveUnderBox(ed, box);
  kit.DrawText(kSet, kText, kField, heading, box.x1, box.y1);
  kit.DrawText(kSet, kText, kField, "Y          N", box.x1, box.line2_y);
  kit.DrawText(kSet, kText, kQuestionBackground, question, o.x + 18, o.y + 16);
  WaitButtonRelease(ed);
  Answer answer = Answer::kClosed;
  for (;;) {
    ReadMouse(ed);
    kit.MouseShow();
    // Closing the window ends the question unanswered, so that the Quit
    // question can follow.
    if (kit.CloseRequested()) {
      kit.MouseHide();
      break;
    }
    if (ed.input.MouseButtons != kLeftAlone) continue;
    kit.MouseHide();
    const int x = ed.input.MouseX, y = ed.input.MouseY;
    if (!Between(o.y + 16, y, o.y + 30)) continue;
    if (Between(o.x + 2, x, o.x + 50)) {
      answer = Answer::kYes;
      break;
    }
    if (Between(o.x + 51, x, o.x + 99)) {
      answer = Answer::kNo;
      break;
    }
  }
  RestoreUnderBox(ed, box);
  return answer;
}

void MessageDialog(Editor& ed, std::string_view line1, std::string_view line2) {
  platform::Kit& kit = ed.kit;
  const Box box = DialogBox(ed);
  const Point o = ed.layout.PreviewOrigin;
  SaveUnderBox(ed, box);
  const std::string blanks(12, ' ');
  kit.DrawText(kSet, kText, kField, blanks, box.x1, box.y1);
  kit.DrawText(kSet, kText, kField, blanks, box.x1, box.line2_y);
  kit.DrawText(kSet, kText, kField, line1, box.x1, box.y1);
  kit.DrawText(kSet, kText, kField, line2, box.x1, box.line2_y);
  WaitButtonRelease(ed);
  for (;;) {
    ReadMouse(ed);
    kit.MouseShow();
    const int x = ed.input.MouseX, y = ed.input.MouseY;
    if (kit.CloseRequested()) break;
    if (ed.input.MouseButtons == kLeftAlone && Between(o.x + 2, x, o.x + 96) &&
        Between(o.y + 2, y, o.y + 30)) {
      break;
    }
  }
  kit.MouseHide();
  RestoreUnderBox(ed, box);
}

Entry EnterText(Editor& ed, const EntryField& field, std::string_view start) {
  const int length = field.length;
  int p = 1;
  ed.kit.FillBox(kSet, field.background, field.x, field.y, field.x + kCellWidth * length - 1,
                 field.y + 13);
  DrawEntry(ed, field, start);
  Entry entry{FixedText(start, static_cast<std::size_t>(length)), false};
  std::string& text = entry.text;
  ToggleCursor(ed, field, p);
  for (;;) {
    const int code = NextKeyCode(ed);
    if (code == kBackspace) {
      if (p > 1) {
        text[p - 2] = ' ';
        if (p <= length) ToggleCursor(ed, field, p);
        --p;
        DrawEntry(ed, field, text);
        if (p <= length) ToggleCursor(ed, field, p);
      }
    } else if (code == kEnter) {
      text.erase(text.find_last_not_of(' ') + 1);
      entry.accepted = true;
      return entry;
    } else if (code == kEsc) {
      return entry;
    } else if (code >= kFirstPrintable && code <= kLastTaken) {
      // Overtype only; once the last cell is written the field is full and
      // shows no cursor until an arrow or Backspace moves back.
      if (p <= length) {
        text[p - 1] = static_cast<char>(code);
        ToggleCursor(ed, field, p);
        ++p;
        DrawEntry(ed, field, text);
        if (p != length + 1) ToggleCursor(ed, field, p);
      }
    } else if (code == kRightArrow) {
      if (p < length) {
        ToggleCursor(ed, field, p);
        ++p;
        ToggleCursor(ed, field, p);
      }
    } else if (code == kLeftArrow) {
      if (p > 1) {
        if (p != length + 1) ToggleCursor(ed, field, p);
        --p;
        if (p != length + 1) ToggleCursor(ed, field, p);
      }
    }
  }
}

void WaitButtonRelease(Editor& ed) {
  do {
    ReadMouse(ed);
  } while (ed.input.MouseButtons != 0 && !ed.kit.CloseRequested());
}

}  // namespace brixo
