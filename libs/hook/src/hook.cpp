// Each hook posts Ctrl events from two roads: a key observer of the platform
// (this program's display input and test driver) and, when an X display with
// the input extension 2 is reachable, a thread of its own that reads raw key
// events of the whole display on a connection of its own.
#include "hook.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

void PostKey(HWND window, UINT message, bool down) {
  ::PostMessage(window, message, 0, static_cast<LPARAM>(down ? kCtrlPressedCode : kCtrlReleasedCode));
}

// Raw key events of the whole X display, until Stop.
class DisplayKeyWatch {
 public:
  DisplayKeyWatch(HWND window, UINT message) : window_(window), message_(message) {}
  ~DisplayKeyWatch() { Stop(); }

  // False when there is no display or it lacks the input extension 2.
  bool Start() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
      Close();
      return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    leftCtrl_ = XKeysymToKeycode(display_, XK_Control_L);
    rightCtrl_ = XKeysymToKeycode(display_, XK_Control_R);
    // Selected before SetHook returns, so no key after it is missed.
    XSync(display_, False);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
      Close();
      return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
      thread_.join();
    }
    Close();
  }

 private:
  void Close() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
  }

  void Run() {
    for (;;) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie)) continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if (raw->detail == leftCtrl_ || raw->detail == rightCtrl_) {
          PostKey(window_, message_, cookie->evtype == XI_RawKeyPress);
        }
        XFreeEventData(display_, cookie);
      }
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      if (fds[0].revents & (POLLERR | POLLHUP)) return;
    }
  }

  HWND window_;
  UINT message_;
  Display* display_ = nullptr;
  int opcode_ = 0;
  int leftCtrl_ = 0;
  int rightCtrl_ = 0;
  int wake_ = -1;
  std::thread thread_;
};

struct Hook {
  int observer = 0;
  std::unique_ptr<DisplayKeyWatch> displayWatch;
};

struct Hooks {
  std::mutex mutex;
  HookHandle last = 0;
  std::map<HookHandle, Hook> hooks;
};

// A plain static: the client unloads the library once its hooks are removed,
// and the registry goes with it.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

bool IsCtrl(UINT virtualKey) { return virtualKey == VK_CONTROL || virtualKey == VK_LCONTROL || virtualKey == VK_RCONTROL; }

}  // namespace

extern "C" HookHandle SetHook(HWND window, UINT message) {
  if (!window) return 0;
  Hook hook;
  hook.observer = plat::AddKeyObserver([window, message](UINT virtualKey, bool down) {
    if (IsCtrl(virtualKey)) PostKey(window, message, down);
  });
  auto watch = std::make_unique<DisplayKeyWatch>(window, message);
  if (watch->Start()) hook.displayWatch = std::move(watch);
  Hooks& hooks = TheHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  const HookHandle handle = ++hooks.last;
  hooks.hooks.emplace(handle, std::move(hook));
  return handle;
}

extern "C" BOOL RemoveHook(HookHandle handle) {
  Hook hook;
  {
    Hooks& hooks = TheHooks();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    const auto found = hooks.hooks.find(handle);
    if (found == hooks.hooks.end()) return FALSE;
    hook = std::move(found->second);
    hooks.hooks.erase(found);
  }
  plat::RemoveKeyObserver(hook.observer);
  if (hook.displayWatch) hook.displayWatch->Stop();
  return TRUE;
}
