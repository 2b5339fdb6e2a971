// The kit object: mode switches, retrace waits and the mouse layer over the
// host; drawing, XMS and DOS are forwarded to their own classes.
#include "platform/kit.h"

#include <algorithm>
#include <utility>

namespace brixo::platform {
namespace {

// Screen the pointer moves over: the mode's screen, or 640 x 480 in text mode.
int PointerWidth(const Display& display) { return display.width() > 0 ? display.width() : 640; }
int PointerHeight(const Display& display) { return display.height() > 0 ? display.height() : 480; }

}  // namespace

Kit::Kit(Host& host, MachineProfile profile, std::FILE* console_out)
    : host_(host),
      profile_(std::move(profile)),
      xms_(profile_),
      dos_(profile_),
      console_(console_out) {}

int Kit::SetMode640() { return display_.SetMode640(); }

int Kit::SetMode320() {
  MouseExit();
  return display_.SetMode320();
}

int Kit::SetTextMode() {
  MouseExit();
  return display_.SetTextMode();
}

void Kit::WaitRetrace(int n) {
  if (n <= 0) return;
  host_.WaitRefreshes(display_, n, display_.mode() == VideoMode::Mode640 ? 60 : 70);
}

void Kit::MouseEnter() {
  mouse_entered_ = true;
  MouseHide();
}

void Kit::MouseExit() {
  if (!mouse_entered_) return;
  MouseHide();
  mouse_entered_ = false;
}

void Kit::MouseShow() {
  if (mouse_visible_) return;
  mouse_visible_ = true;
  host_.SetPointerVisible(true);
}

void Kit::MouseHide() {
  if (!mouse_visible_) return;
  mouse_visible_ = false;
  host_.SetPointerVisible(false);
}

void Kit::MouseStatus(int& x, int& y, int& buttons) {
  MouseState next = host_.PollMouse(display_, mouse_);
  next.x = std::clamp(next.x, 0, PointerWidth(display_) - 1);
  next.y = std::clamp(next.y, 0, PointerHeight(display_) - 1);
  mouse_ = next;
  x = mouse_.x;
  y = mouse_.y;
  buttons = mouse_.buttons;
}

int Kit::MouseReset() { return profile_.buttons; }

void Kit::MouseInfo(int& major, int& minor, int& type, int& irq) const {
  major = profile_.mouse_major;
  minor = profile_.mouse_minor;
  type = profile_.mouse_type;
  // The interrupt line of a PS/2 mouse port.
  irq = 12;
}

std::string Kit::InKey() { return host_.PollKey(display_); }

}  // namespace brixo::platform
