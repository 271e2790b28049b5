// Helpers for tests of the real display: a test program runs its real-display
// cases again inside a virtual X server (xvfb-run) with the SDL backend, and
// there drives the X server as a user would, through the XTest extension
// (keys, pointer, clicks), and reads back what the X server shows.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plat/gdi.h"
#include "plat/win.h"

// After the platform headers: X11 defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace realdisplay {

constexpr const char* kChildMarker = "PLMT_REAL_DISPLAY_RUN";

// True in the run that RunUnderXvfb started: a virtual X server is there and
// the display is SDL.
inline bool UnderXvfb() {
  const char* marker = std::getenv(kChildMarker);
  const char* display = std::getenv("DISPLAY");
  return marker && *marker && display && *display;
}

inline bool HaveXvfb() { return access("/usr/bin/xvfb-run", X_OK) == 0; }

// Starts a program (no shell) with the environment plus `extra`
// ("NAME=value"), its standard error into `stderrFile` when one is named;
// returns its pid, or -1.
inline pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                   const std::string& stderrFile = {}) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& x : extra) replaced |= entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Waits for a started program; its exit status, or -1 when a signal ended it.
inline int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs this test program again under xvfb-run with the SDL display and only
// the tests that `filter` names; their exit status.
inline int RunUnderXvfb(const std::string& filter) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  return Wait(Start({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", self, "--gtest_filter=" + filter},
                    {std::string(kChildMarker) + "=1", "PLMT_DISPLAY=sdl"}));
}

// Repeats `done` (pumping this thread's messages between tries) until it
// holds; the limit is a safety net for the X server's own pace.
inline bool Eventually(const std::function<bool()>& done, int limitMs = 10000) {
  for (int waited = 0;; waited += 10) {
    plat::PumpPending();
    if (done()) return true;
    if (waited >= limitMs) return false;
    usleep(10000);
  }
}

// The X server of the run, driven and read as a user's session would be.
class XServer {
 public:
  XServer() : display_(XOpenDisplay(nullptr)) {
    // Windows come and go while they are looked at (another test's window
    // closing): a request about a window just gone fails, it does not end
    // the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XServer() {
    if (display_) XCloseDisplay(display_);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool ok() const { return display_ != nullptr; }

  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
  }
  // Moves the pointer as a program would (a warp, not device input: the
  // server sends no raw device motion for it).
  void WarpPointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }
  // The left button goes down (true) or up where the pointer is.
  void Press(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void Click(int x, int y) {
    MovePointer(x, y);
    Press(true);
    Press(false);
  }
  // Presses and releases the key of `keysym` (XK_...), with `modifiers`
  // (XK_Shift_L, XK_Control_L, ...) held around it.
  void Key(KeySym keysym, const std::vector<KeySym>& modifiers = {}) {
    for (KeySym m : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, m), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *m), False, CurrentTime);
    XSync(display_, False);
  }

  // The screen rectangle of the mapped top-level X window titled `title`.
  bool FindWindow(const std::string& title, RECT* out) {
    ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return false;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (XFetchName(display_, children[i], &name) && name) {
        if (title == name) {
          int x = 0, y = 0;
          ::Window child = 0;
          XTranslateCoordinates(display_, children[i], root, 0, 0, &x, &y, &child);
          if (out) *out = RECT{x, y, x + attributes.width, y + attributes.height};
          found = true;
        }
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // True when the X keyboard focus is on the top-level X window titled `title`.
  bool HasKeyboardFocus(const std::string& title) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == None || focus == PointerRoot) return false;
    char* name = nullptr;
    const bool same = XFetchName(display_, focus, &name) && name && title == name;
    if (name) XFree(name);
    return same;
  }

  // What the X server shows in a screen rectangle (opaque pixels).
  plat::Image Capture(const RECT& r) {
    plat::Image image;
    XImage* x = XGetImage(display_, DefaultRootWindow(display_), r.left, r.top, unsigned(r.right - r.left),
                          unsigned(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!x) return image;
    image.width = r.right - r.left;
    image.height = r.bottom - r.top;
    image.pixels.resize(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
      for (int px = 0; px < image.width; ++px)
        image.pixels[size_t(y) * image.width + px] = 0xFF000000u | (std::uint32_t(XGetPixel(x, px, y)) & 0xFFFFFF);
    XDestroyImage(x);
    return image;
  }

  // The colour the X server shows where no window is.
  void SetDesktopColour(COLORREF colour) {
    const unsigned long pixel = (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
    XSetWindowBackground(display_, DefaultRootWindow(display_), pixel);
    XClearWindow(display_, DefaultRootWindow(display_));
    XSync(display_, False);
  }

 private:
  Display* display_;
};

inline std::uint32_t At(const plat::Image& image, int x, int y) {
  return image.pixels[size_t(y) * image.width + x] & 0xFFFFFF;
}

inline std::uint32_t Rgb(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// True when the two pictures agree on the rectangle (picture coordinates).
inline bool SamePixels(const plat::Image& a, const plat::Image& b, const RECT& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(a, x, y) != At(b, x, y)) return false;
  return true;
}

}  // namespace realdisplay
