// The desktop of a remote-desktop host: the X server's root window and XTest
// when the SDL backend runs on X11, the composited screen and the window
// layer's input otherwise.
#include "display_internal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <mutex>

#include "plat/display.h"

namespace plat {

namespace {

// One connection of our own to the X server (SDL's is its thread's).
struct XDesktop {
  // Guards the connection and the shared image. It is not recursive, and CaptureRoot, FakeKey and
  // FakeButton take it themselves, so do not call them while holding it.
  std::mutex lock;
  Display* display = nullptr;
  // Cleared for good when a segment cannot be set up; captures then go through XGetImage.
  bool shm = false;
  XShmSegmentInfo segment{};
  XImage* shmImage = nullptr;
  // The root window size the shared image was made for; a different size means it must be made
  // again.
  int shmWidth = 0, shmHeight = 0;

  ~XDesktop() {
    DropShm();
    if (display) XCloseDisplay(display);
  }
  // The server detaches first, while the segment's description is still valid. Destroying a shared
  // memory image frees only its structure, so the mapping is released separately. Does nothing
  // without an image, and in CaptureRoot runs under the lock.
  void DropShm() {
    if (!shmImage) return;
    XShmDetach(display, &segment);
    XDestroyImage(shmImage);
    shmdt(segment.shmaddr);
    shmImage = nullptr;
  }
};

// The X desktop while the SDL backend shows windows on an X server; null otherwise.
XDesktop* X() {
  // Decided once, by the first call from whichever thread, and kept for the life of the process, a
  // null result included.
  static XDesktop* desktop = [] () -> XDesktop* {
    if (CurrentDisplayBackend() != DisplayBackend::Sdl || !std::getenv("DISPLAY")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int event, error, major, minor;
    // Input depends on XTest, so without it the X path is given up as a whole and both capture and
    // input use the window layer.
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
      XCloseDisplay(display);
      return nullptr;
    }
    auto* made = new XDesktop;
    made->display = display;
    made->shm = XShmQueryExtension(display);
    return made;
  }();
  return desktop;
}

// Scales one colour channel to 0..255. With the mask 0xF800 the shift is 11 and the mask becomes
// 0x1F, so a field of 31 gives 255 and one of 16 gives 16 * 255 / 31 = 131. An empty mask returns
// early, since the loop would find no set bit to stop at.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) mask >>= 1, ++shift;
  const unsigned long value = (pixel >> shift) & mask;
  return static_cast<std::uint32_t>(value * 255 / mask);
}

bool ReadImage(XImage* image, Image* out) {
  out->width = image->width;
  out->height = image->height;
  out->hasAlpha = false;
  out->pixels.resize(static_cast<size_t>(image->width) * image->height);
  // In this layout a pixel already has red, green and blue where Image wants them, so rows need no
  // work per channel.
  const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                    image->blue_mask == 0xFF;
  for (int y = 0; y < image->height; ++y) {
    std::uint32_t* row = &out->pixels[static_cast<size_t>(y) * image->width];
    if (fast) {
      // Rows are found by bytes_per_line, because the image may pad them beyond the width.
      const auto* in = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      // The top byte is not part of any colour mask here, so it is replaced with full alpha.
      for (int x = 0; x < image->width; ++x) row[x] = 0xFF000000u | (in[x] & 0xFFFFFF);
      continue;
    }
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      row[x] = 0xFF000000u | Channel(pixel, image->red_mask) << 16 | Channel(pixel, image->green_mask) << 8 |
               Channel(pixel, image->blue_mask);
    }
  }
  return true;
}

bool CaptureRoot(XDesktop& x, Image* out) {
  // Held until the pixels are copied out, because the next capture overwrites the same shared
  // image.
  std::lock_guard<std::mutex> hold(x.lock);
  Display* display = x.display;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return false;
  const int width = attributes.width, height = attributes.height;
  if (x.shm) {
    // The screen size has changed, so the old image no longer fits and the block below makes a new
    // one.
    if (x.shmImage && (x.shmWidth != width || x.shmHeight != height)) x.DropShm();
    if (!x.shmImage) {
      x.shmImage = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                   nullptr, &x.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
      if (x.shmImage) {
        x.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(x.shmImage->bytes_per_line) * height, IPC_CREAT | 0600);
        x.segment.shmaddr = x.shmImage->data = static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
        x.segment.readOnly = False;
        const bool attached = x.segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &x.segment);
        // Waits until the server has handled the attach request. Otherwise the segment could be
        // marked for removal before the server had attached to it.
        XSync(display, False);
        // Marking it now means the system reclaims the segment even if the process ends without
        // cleaning up.
        shmctl(x.segment.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        if (!attached) {
          XDestroyImage(x.shmImage);
          x.shmImage = nullptr;
          x.shm = false;
        }
        x.shmWidth = width;
        x.shmHeight = height;
      } else {
        x.shm = false;
      }
    }
    // If the shared read fails, control falls through to the plain XGetImage, which is slower but
    // needs no segment.
    if (x.shmImage && XShmGetImage(display, root, x.shmImage, 0, 0, AllPlanes)) return ReadImage(x.shmImage, out);
  }
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return false;
  const bool read = ReadImage(image, out);
  XDestroyImage(image);
  return read;
}

KeySym KeySymOf(UINT virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
    return static_cast<KeySym>(virtualKey >= 'A' && virtualKey <= 'Z' ? virtualKey + 32 : virtualKey);
  // Both sets number the function keys in sequence, so VK_F5 becomes XK_F1 + 4.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return XK_F1 + (virtualKey - VK_F1);
  switch (virtualKey) {
    case VK_BACK: return XK_BackSpace;
    case VK_TAB: return XK_Tab;
    case VK_RETURN: return XK_Return;
    case VK_SHIFT: return XK_Shift_L;
    case VK_CONTROL: return XK_Control_L;
    case VK_MENU: return XK_Alt_L;
    case VK_ESCAPE: return XK_Escape;
    case VK_SPACE: return XK_space;
    case VK_PRIOR: return XK_Prior;
    case VK_NEXT: return XK_Next;
    case VK_END: return XK_End;
    case VK_HOME: return XK_Home;
    case VK_LEFT: return XK_Left;
    case VK_UP: return XK_Up;
    case VK_RIGHT: return XK_Right;
    case VK_DOWN: return XK_Down;
    case VK_INSERT: return XK_Insert;
    case VK_DELETE: return XK_Delete;
    case VK_LWIN: return XK_Super_L;
    case VK_RWIN: return XK_Super_R;
    // Other keys have no mapping, and FakeKey ignores NoSymbol.
    default: return NoSymbol;
  }
}

void FakeKey(XDesktop& x, KeySym symbol, bool down) {
  if (symbol == NoSymbol) return;
  std::lock_guard<std::mutex> hold(x.lock);
  const KeyCode code = XKeysymToKeycode(x.display, symbol);
  // Zero means no key of the current layout gives this symbol, so nothing is sent.
  if (!code) return;
  XTestFakeKeyEvent(x.display, code, down ? True : False, CurrentTime);
  // Requests wait in Xlib's buffer; without the flush the key could sit there until a later call.
  XFlush(x.display);
}

void FakeButton(XDesktop& x, unsigned button, bool down, int px, int py) {
  std::lock_guard<std::mutex> hold(x.lock);
  // Moves the pointer first so that the button acts at the given point. Screen -1 means the one
  // the pointer is on.
  XTestFakeMotionEvent(x.display, -1, px, py, CurrentTime);
  XTestFakeButtonEvent(x.display, button, down ? True : False, CurrentTime);
  XFlush(x.display);
}

}  // namespace

bool CaptureDesktop(Image* out) {
  if (XDesktop* x = X()) return CaptureRoot(*x, out);
  return CaptureScreen(out);
}

// Unlike CaptureDesktop it does not fall back to the composited screen: false without an X
// desktop.
bool CaptureXDesktop(Image* out) {
  XDesktop* x = X();
  return x && CaptureRoot(*x, out);
}

POINT DesktopCursorPos() {
  POINT point{0, 0};
  if (XDesktop* x = X()) {
    std::lock_guard<std::mutex> hold(x->lock);
    Window root, child;
    int rootX = 0, rootY = 0, winX, winY;
    unsigned mask;
    XQueryPointer(x->display, DefaultRootWindow(x->display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return POINT{rootX, rootY};
  }
  GetCursorPos(&point);
  return point;
}

void InjectDesktopMouseMove(int px, int py) {
  if (XDesktop* x = X()) {
    std::lock_guard<std::mutex> hold(x->lock);
    XTestFakeMotionEvent(x->display, -1, px, py, CurrentTime);
    XFlush(x->display);
    return;
  }
  InjectMouseMove(px, py);
}

void InjectDesktopMouseButton(MouseButton button, bool down, int px, int py) {
  if (XDesktop* x = X()) {
    // X numbers the buttons 1 left, 2 middle, 3 right; whatever is neither left nor middle is sent
    // as 3.
    FakeButton(*x, button == MouseButton::Left ? 1 : button == MouseButton::Middle ? 2 : 3, down, px, py);
    return;
  }
  InjectMouseButton(button, down, px, py);
}

void InjectDesktopMouseWheel(int delta, int px, int py) {
  if (XDesktop* x = X()) {
    // One wheel notch is a press and release of button 4 (up) or 5 (down).
    const unsigned button = delta > 0 ? 4 : 5;
    // A delta of 360 gives three notches and -240 gives two downwards. A smaller step such as 60
    // divides to 0 and is raised to one notch, so fine scrolling still has an effect.
    for (int notch = 0; notch < std::max(1, std::abs(delta) / 120); ++notch) {
      FakeButton(*x, button, true, px, py);
      FakeButton(*x, button, false, px, py);
    }
    return;
  }
  InjectMouseWheel(delta, px, py);
}

void InjectDesktopKey(UINT virtualKey, bool down) {
  if (XDesktop* x = X()) {
    FakeKey(*x, KeySymOf(virtualKey), down);
    return;
  }
  InjectKey(virtualKey, down);
}

void InjectDesktopChar(char32_t codePoint) {
  if (XDesktop* x = X()) {
    // Latin-1 characters are their own key symbols, so 0xE9 stays 0xE9. Higher code points get the
    // Unicode flag: U+0416 becomes 0x1000416.
    const KeySym symbol = codePoint < 0x100 ? static_cast<KeySym>(codePoint) : static_cast<KeySym>(0x1000000 | codePoint);
    FakeKey(*x, symbol, true);
    FakeKey(*x, symbol, false);
    return;
  }
  InjectChar(codePoint);
}

}  // namespace plat
