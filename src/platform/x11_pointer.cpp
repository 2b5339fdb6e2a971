// The X library converts each event it reads from the connection with the
// function registered for its type (XESetWireToEvent); a function that
// returns False keeps the event out of the queue. The reader registers one
// for the pointer's event types, lets the library's own function convert the
// event, and takes the window's pointer events for itself.
#include "platform/x11_pointer.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <utility>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#endif

namespace brixo::platform {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);

// The event types whose conversion the reader takes over. The pointer
// entering the window is noted as a motion and left queued: SDL tracks which
// window holds the pointer from it.
constexpr int kHookedTypes[] = {ButtonPress, ButtonRelease, MotionNotify, EnterNotify};
constexpr int kEventTypes = 128;  // event codes 0..127; bit 7 marks a sent event
// The connection's extension data carries the reader under this number (the
// X library numbers its extensions from 1 up), so that the conversion
// function, which is given only the connection, can find it.
constexpr int kReaderNumber = 0x42524958;

}  // namespace

struct X11Pointer::Impl {
  decltype(&XESetWireToEvent) SetWireToEvent = nullptr;
  decltype(&XEventsQueued) EventsQueued = nullptr;
  decltype(&XChangeProperty) ChangeProperty = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XFlush) Flush = nullptr;
  decltype(&XEHeadOfExtensionList) HeadOfExtensionList = nullptr;
  decltype(&XAddToExtensionList) AddToExtensionList = nullptr;

  ::Display* display = nullptr;
  ::Window window = 0;
  Atom user_time_atom = None;
  XExtData* link = nullptr;  // on the connection's extension list while reading
  WireToEvent previous[kEventTypes] = {};
  std::vector<Event> pending;    // read, not yet taken
  unsigned long press_time = 0;  // server time of the last press, 0 when none
  unsigned long announced_time = 0;

  // Takes the converted event when it is the window's pointer's; false when
  // it was taken (and so stays out of the X library's queue).
  bool Keep(const XEvent& event);
};

namespace {

X11Pointer::Impl* ReaderOf(::Display* display) {
  for (XExtData* data = display->ext_data; data != nullptr; data = data->next) {
    if (data->number == kReaderNumber) {
      return reinterpret_cast<X11Pointer::Impl*>(data->private_data);
    }
  }
  return nullptr;
}

Bool ConvertPointerEvent(::Display* display, XEvent* event, xEvent* wire) {
  X11Pointer::Impl* reader = ReaderOf(display);
  const int type = wire->u.u.type & (kEventTypes - 1);
  if (reader == nullptr || reader->previous[type] == nullptr) return False;
  if (reader->previous[type](display, event, wire) == False) return False;
  return reader->Keep(*event) ? True : False;
}

// The extension data's own storage is the reader's: nothing to free here.
int KeepPrivateData(XExtData*) { return 0; }

}  // namespace

bool X11Pointer::Impl::Keep(const XEvent& event) {
  if (event.xany.window != window) return true;
  switch (event.type) {
    case MotionNotify:
      pending.push_back(Event{Event::Kind::Motion, event.xmotion.x, event.xmotion.y, 0});
      return false;
    case ButtonPress:
    case ButtonRelease: {
      const bool press = event.type == ButtonPress;
      pending.push_back(Event{press ? Event::Kind::Press : Event::Kind::Release, event.xbutton.x,
                              event.xbutton.y, static_cast<int>(event.xbutton.button)});
      if (press) press_time = event.xbutton.time;
      return false;
    }
    case EnterNotify:
      pending.push_back(Event{Event::Kind::Motion, event.xcrossing.x, event.xcrossing.y, 0});
      return true;
    default:
      return true;
  }
}

std::unique_ptr<X11Pointer> X11Pointer::Open(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11WindowInfo(sdl, window, &info)) return nullptr;
  auto impl = std::make_unique<Impl>();
  LoadedLibrary xlib("libX11.so.6");
  xlib.LookUp(impl->SetWireToEvent, "XESetWireToEvent");
  xlib.LookUp(impl->EventsQueued, "XEventsQueued");
  xlib.LookUp(impl->ChangeProperty, "XChangeProperty");
  xlib.LookUp(impl->InternAtom, "XInternAtom");
  xlib.LookUp(impl->Flush, "XFlush");
  xlib.LookUp(impl->HeadOfExtensionList, "XEHeadOfExtensionList");
  xlib.LookUp(impl->AddToExtensionList, "XAddToExtensionList");
  if (!xlib.complete()) return nullptr;
  impl->display = info.info.x11.display;
  impl->window = info.info.x11.window;
  impl->user_time_atom = impl->InternAtom(impl->display, "_NET_WM_USER_TIME", False);

  // Allocated as the X library allocates its own, since it frees what is
  // still on the list when the connection closes.
  auto* link = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
  if (link == nullptr) return nullptr;
  link->number = kReaderNumber;
  link->free_private = KeepPrivateData;
  link->private_data = reinterpret_cast<XPointer>(impl.get());
  XEDataObject object;
  object.display = impl->display;
  impl->AddToExtensionList(impl->HeadOfExtensionList(object), link);
  impl->link = link;
  for (const int type : kHookedTypes) {
    impl->previous[type] = impl->SetWireToEvent(impl->display, type, ConvertPointerEvent);
  }
  return std::unique_ptr<X11Pointer>(new X11Pointer(std::move(impl)));
}

X11Pointer::X11Pointer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Pointer::~X11Pointer() {
  Impl& impl = *impl_;
  for (const int type : kHookedTypes) {
    impl.SetWireToEvent(impl.display, type, impl.previous[type]);
  }
  for (XExtData** at = &impl.display->ext_data; *at != nullptr; at = &(*at)->next) {
    if (*at == impl.link) {
      *at = impl.link->next;
      std::free(impl.link);
      break;
    }
  }
}

bool X11Pointer::Take(std::vector<Event>* events) {
  Impl& impl = *impl_;
  // Sends what the X library still holds (as SDL's pump would), and reads
  // only when the queue is empty; either way every pointer event read so far
  // is in `pending` afterwards.
  const int queued = impl.EventsQueued(impl.display, QueuedAfterFlush);
  events->insert(events->end(), impl.pending.begin(), impl.pending.end());
  impl.pending.clear();
  return queued > 0;
}

void X11Pointer::AnnounceUserTime() {
  Impl& impl = *impl_;
  if (impl.press_time == 0 || impl.press_time == impl.announced_time) return;
  impl.announced_time = impl.press_time;
  const long value = static_cast<long>(impl.press_time);  // 32-bit items travel as longs
  impl.ChangeProperty(impl.display, impl.window, impl.user_time_atom, XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  impl.Flush(impl.display);
}

#else  // no X11 in this SDL

struct X11Pointer::Impl {};

std::unique_ptr<X11Pointer> X11Pointer::Open(const SdlLibrary&, SDL_Window*) { return nullptr; }
X11Pointer::X11Pointer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Pointer::~X11Pointer() = default;
bool X11Pointer::Take(std::vector<Event>*) { return false; }
void X11Pointer::AnnounceUserTime() {}

#endif

}  // namespace brixo::platform
