// The graphics kit, the mouse and keyboard, extended memory, detection and
// the DOS services, as one object the editor holds. It owns the screen and
// the DAC (Display) and asks its Host for input, presentation and time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/machine_profile.h"
#include "platform/xms.h"

namespace brixo::platform {

class Kit {
 public:
  Kit(Host& host, MachineProfile profile, std::FILE* console_out = stdout);

  Display& display() { return display_; }
  const Display& display() const { return display_; }
  Host& host() { return host_; }
  Xms& xms() { return xms_; }
  Dos& dos() { return dos_; }
  Console& console() { return console_; }
  const MachineProfile& profile() const { return profile_; }

  // Modes. SetMode320 and SetTextMode release the mouse layer.
  int SetMode640();
  int SetMode320();
  int SetTextMode();

  // Drawing (see Display).
  void DrawPoint(int mode, int colour, int x, int y) { display_.DrawPoint(mode, colour, x, y); }
  int GetPoint(int x, int y) const { return display_.GetPoint(x, y); }
  void DrawLine(int mode, int colour, int x1, int y1, int x2, int y2) {
    display_.DrawLine(mode, colour, x1, y1, x2, y2);
  }
  void DrawBox(int mode, int colour, int x1, int y1, int x2, int y2) {
    display_.DrawBox(mode, colour, x1, y1, x2, y2);
  }
  void FillBox(int mode, int colour, int x1, int y1, int x2, int y2) {
    display_.FillBox(mode, colour, x1, y1, x2, y2);
  }
  void DrawText(int mode, int foreground, int background, std::string_view text, int x, int y) {
    display_.DrawText(mode, foreground, background, text, x, y);
  }
  int BlockGet(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const {
    return display_.BlockGet(x1, y1, x2, y2, buffer);
  }
  int BlockPut(int mode, int x, int y, std::span<const std::uint8_t> buffer) {
    return display_.BlockPut(mode, x, y, buffer);
  }
  void PaletteGet(std::span<std::uint8_t, 768> bytes, int first, int last) const {
    display_.PaletteGet(bytes, first, last);
  }
  void PaletteSet(std::span<const std::uint8_t, 768> bytes, int first, int last) {
    display_.PaletteSet(bytes, first, last);
  }

  // n refreshes of the emulated display: 60 Hz in 640 x 480, 70 Hz in
  // 320 x 200 (and text mode); n <= 0 returns at once.
  void WaitRetrace(int n);

  // Mouse. Show and Hide set a visible flag (idempotent). Status clamps the
  // position to the current mode's screen.
  void MouseEnter();
  void MouseExit();
  void MouseShow();
  void MouseHide();
  void MouseStatus(int& x, int& y, int& buttons);
  int MouseReset();  // number of buttons, 0 without a driver
  void MouseInfo(int& major, int& minor, int& type, int& irq) const;
  bool mouse_entered() const { return mouse_entered_; }
  bool mouse_visible() const { return mouse_visible_; }

  // Key read that never waits: "" , one character, or "\0" + scan code.
  std::string InKey();

  // A close of the window is pending: every entry and dialog ends as Esc
  // would end it until the main loop takes the request and asks to quit.
  bool CloseRequested() const { return host_.CloseRequested(); }
  bool TakeCloseRequest() { return host_.TakeCloseRequest(); }

  // Detection.
  int IdentifyCard() const { return profile_.card; }
  int DetectProcessor() const { return profile_.cpu; }
  int VideoMemorySize() const { return profile_.vram_kb; }

  // Extended memory (see Xms).
  void XmsQuery(int& ok, long& largest_kb, int& free_handles) {
    xms_.Query(ok, largest_kb, free_handles);
  }
  int XmsAllocate(long kb) { return xms_.Allocate(kb); }
  int XmsFree(int handle) { return xms_.Free(handle); }
  int XmsPut(const void* source, int handle, std::int32_t offset, std::int32_t length) {
    return xms_.Put(source, handle, offset, length);
  }
  int XmsGet(int handle, std::int32_t offset, void* dest, std::int32_t length) {
    return xms_.Get(handle, offset, dest, length);
  }
  int XmsLastError() const { return xms_.LastError(); }

  // DOS.
  std::uint64_t FreeDiskBytes() const { return dos_.FreeDiskBytes(); }

 private:
  Host& host_;
  MachineProfile profile_;
  Display display_;
  Xms xms_;
  Dos dos_;
  Console console_;
  MouseState mouse_;
  bool mouse_entered_ = false;
  bool mouse_visible_ = false;
};

}  // namespace brixo::platform
