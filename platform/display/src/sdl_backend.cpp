// The real screen on SDL2: each visible top-level window is an SDL window that
// shows the window's pixels; SDL input goes to the window layer's input.
// Every SDL call runs on one thread of this module.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "display_internal.h"
#include "plat/text.h"

namespace plat::display {

namespace {

UINT VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return UINT('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return UINT('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return UINT(0x70 + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_TAB: return 0x09;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    default: return 0;
  }
}

struct Shown {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  RECT rect{};
  std::uint64_t version = 0;
  DWORD exStyle = 0;
  BYTE alpha = 255;
  std::string title;
  std::vector<std::uint8_t> shape;  // what shows, one byte a pixel, as last applied (empty: whole window)
};

class SdlBackend : public Backend {
 public:
  bool Start() {
    std::promise<bool> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] { Run(&started); });
    if (!result.get()) {
      thread_.join();
      return false;
    }
    return true;
  }

  ~SdlBackend() override {
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
  }

  SIZE ScreenSize() const override { return screen_; }

  void Changed() override {
    dirty_ = true;
    Wake();
  }

  bool ReadBack(HWND hwnd, Image* out) override {
    auto done = std::make_shared<std::promise<bool>>();
    auto result = done->get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back([this, hwnd, out, done] { done->set_value(ReadBackNow(hwnd, out)); });
    }
    Wake();
    return result.get();
  }

 private:
  void Wake() {
    if (wakeEvent_ == std::uint32_t(-1)) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  // SDL wakes its event wait from other threads (Wake) by sending an X event
  // to one of its windows over a second connection; when that window is being
  // destroyed at the same moment, the server answers BadWindow, and Xlib's
  // default handler would end the whole program for it. A failed request on a
  // window that is gone is harmless: it is reported and ignored.
  static int TolerateXError(Display* display, XErrorEvent* error) {
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error ignored: %s (request %d)\n", text, error->request_code);
    return 0;
  }

  void Run(std::promise<bool>* started) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SIGINT and SIGTERM belong to the program (plat/signals.h), not to SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that brings a window the keyboard focus is a click too; the
    // window layer decides about activation (WM_MOUSEACTIVATE).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Windows are drawn in software: their framebuffer goes to the screen as it
    // is, without loading a GL driver to show it through a texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      started->set_value(false);
      return;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "x11")
      XSetErrorHandler(TolerateXError);
    wakeEvent_ = SDL_RegisterEvents(1);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) screen_ = SIZE{bounds.w, bounds.h};
    SDL_StartTextInput();
    started->set_value(true);
    while (!stop_) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 20)) {
        do Handle(e);
        while (SDL_PollEvent(&e));
      }
      if (dirty_.exchange(false)) Sync();
      GiveFocusToActiveWindow();
      SyncCursor();
      NoticePointerLeaving();
      std::deque<std::function<void()>> todo;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        todo.swap(requests_);
      }
      for (auto& fn : todo) {
        Sync();
        fn();
      }
    }
    for (auto& [h, s] : shown_) Close(s);
    shown_.clear();
    for (auto& [h, c] : cursors_) SDL_FreeCursor(c);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Requests that arrived while stopping are answered.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& fn : requests_) fn();
  }

  void Close(Shown& s) {
    if (s.window && SDL_GetKeyboardFocus() == s.window) focusLost_ = true;
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s = Shown{};
  }

  // Brings the SDL windows in line with the snapshots.
  void Sync() {
    std::map<HWND, Snapshot> copy;
    {
      auto& st = state();
      std::lock_guard<std::mutex> lock(st.mutex);
      for (auto& [h, snap] : st.windows) {
        auto it = shown_.find(h);
        if (it != shown_.end() && it->second.version == snap.version) {
          Snapshot light;  // unchanged: keep only what decides visibility
          light.visible = snap.visible;
          light.version = snap.version;
          copy.emplace(h, std::move(light));
        } else {
          copy.emplace(h, snap);
        }
      }
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
      auto c = copy.find(it->first);
      if (c == copy.end() || !c->second.visible) {
        Close(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [h, snap] : copy) {
      if (!snap.visible) continue;
      Shown& s = shown_[h];
      if (s.version == snap.version && s.window) continue;
      if (s.window && (s.w != snap.width || s.h != snap.height)) Close(s);
      if (!s.window) {
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
        if (snap.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (snap.exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
        s.window = SDL_CreateWindow(snap.title.c_str(), snap.rect.left, snap.rect.top, snap.width, snap.height, flags);
        if (!s.window) continue;
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
        if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
        if (s.renderer)
          s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, snap.width,
                                        snap.height);
        s.w = snap.width;
        s.h = snap.height;
      }
      if (s.rect.left != snap.rect.left || s.rect.top != snap.rect.top)
        SDL_SetWindowPosition(s.window, snap.rect.left, snap.rect.top);
      if (snap.title != s.title) {
        SDL_SetWindowTitle(s.window, snap.title.c_str());
        s.title = snap.title;
      }
      if (snap.Alpha() != s.alpha || s.version == 0) SDL_SetWindowOpacity(s.window, snap.Alpha() / 255.0f);
      if ((snap.exStyle ^ s.exStyle) & WS_EX_TOPMOST)
        SDL_SetWindowAlwaysOnTop(s.window, (snap.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
      s.rect = snap.rect;
      s.exStyle = snap.exStyle;
      s.alpha = snap.Alpha();
      s.version = snap.version;
      std::vector<std::uint32_t> px(snap.pixels.size());
      for (int y = 0; y < snap.height; ++y)
        for (int x = 0; x < snap.width; ++x) {
          size_t i = size_t(y) * snap.width + x;
          px[i] = snap.Shows(x, y) ? (0xFF000000u | snap.pixels[i]) : 0u;
        }
      ApplyShape(s, snap);
      if (s.texture) {
        SDL_UpdateTexture(s.texture, nullptr, px.data(), snap.width * 4);
        SDL_RenderClear(s.renderer);
        SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
        SDL_RenderPresent(s.renderer);
      }
    }
    GiveFocusToActiveWindow();
  }

  // When the real window with the keyboard focus is closed (hidden, or made
  // anew at another size), the focus goes to the window layer's active window
  // as soon as there is one, as a window manager would do. Without one, X
  // leaves the focus nowhere and every typed key would be lost until a click
  // (SDL itself gives the focus to each window it maps there, so a
  // short-lived window took it and kept it).
  void GiveFocusToActiveWindow() {
    if (!focusLost_) return;
    auto it = shown_.find(GetForegroundWindow());
    if (it == shown_.end() || !it->second.window) return;
    SDL_SetWindowInputFocus(it->second.window);
    focusLost_ = false;
  }

  // A window region or colour key shapes the real window: the X Shape
  // extension on SDL's X11 window (SDL's own shaped windows lose their shape
  // once a renderer is made for them). Other video drivers show the whole
  // window.
  static void ApplyShape(Shown& s, const Snapshot& snap) {
    std::vector<std::uint8_t> shape;
    const bool keyed = (snap.exStyle & WS_EX_LAYERED) && (snap.layeredFlags & LWA_COLORKEY);
    if (!snap.mask.empty() || keyed) {
      shape.resize(size_t(snap.width) * snap.height);
      for (int y = 0; y < snap.height; ++y)
        for (int x = 0; x < snap.width; ++x) shape[size_t(y) * snap.width + x] = snap.Shows(x, y) ? 1 : 0;
    }
    if (shape == s.shape) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(s.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return;
    if (shape.empty()) {
      XShapeCombineMask(display, info.info.x11.window, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
      // Runs of shown pixels, row by row (sorted as YXBanded asks).
      std::vector<XRectangle> runs;
      for (int y = 0; y < snap.height; ++y)
        for (int x = 0; x < snap.width;) {
          if (!shape[size_t(y) * snap.width + x]) {
            ++x;
            continue;
          }
          const int start = x;
          while (x < snap.width && shape[size_t(y) * snap.width + x]) ++x;
          runs.push_back(XRectangle{short(start), short(y), static_cast<unsigned short>(x - start), 1});
        }
      XShapeCombineRectangles(display, info.info.x11.window, ShapeBounding, 0, 0, runs.data(), int(runs.size()),
                              ShapeSet, YXBanded);
    }
    XFlush(display);
    s.shape = std::move(shape);
  }

  bool ReadBackNow(HWND hwnd, Image* out) {
    auto it = shown_.find(hwnd);
    if (it == shown_.end() || !it->second.renderer || !out) return false;
    Shown& s = it->second;
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    out->width = s.w;
    out->height = s.h;
    out->pixels.assign(size_t(s.w) * s.h, 0);
    out->hasAlpha = false;
    bool ok = SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels.data(), s.w * 4) == 0;
    SDL_RenderPresent(s.renderer);
    for (auto& p : out->pixels) p |= 0xFF000000u;
    return ok;
  }

  // The pointer left our windows for the desktop or another program's: the
  // window layer hears of it as a move there (WM_MOUSELEAVE; hover pictures
  // and tool tips end). Read from the pointer itself while it was last over
  // us, because the X server's leave notices are not sent for every way of
  // leaving (a button released as a grab ends, for one).
  void NoticePointerLeaving() {
    if (!pointerOverUs_) return;
    const POINT p = GlobalPointer();
    for (const auto& [h, s] : shown_)
      if (s.window && PtInRect(&s.rect, p)) return;
    pointerOverUs_ = false;
    InjectMouseMove(p.x, p.y);
  }

  // Where the pointer is on the screen now. On X11 the server is asked:
  // SDL's own answer is a copy it refreshes only on raw device motion, so a
  // pointer moved by a warp (or by input the server reports no raw motion
  // for) would stay where a drag began.
  POINT GlobalPointer() const {
    POINT p{};
    for (const auto& [h, s] : shown_) {
      if (!s.window) continue;
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (!SDL_GetWindowWMInfo(s.window, &info) || info.subsystem != SDL_SYSWM_X11) break;
      Display* display = info.info.x11.display;
      Window root = 0, child = 0;
      int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
      unsigned int mask = 0;
      if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                        &mask))
        return POINT{rootX, rootY};
      break;
    }
    SDL_GetGlobalMouseState(&p.x, &p.y);
    return p;
  }

  const std::pair<const HWND, Shown>* ByWindowId(Uint32 id) const {
    for (auto& entry : shown_)
      if (entry.second.window && SDL_GetWindowID(entry.second.window) == id) return &entry;
    return nullptr;
  }

  // Shows the window layer's current cursor (hidden while the show counter
  // is below zero). Standard cursors use the system's pictures; others are
  // made from their image and hot spot.
  void SyncCursor() {
    HCURSOR wanted = GetCursorShowCount() >= 0 ? GetCursor() : nullptr;
    if (cursorSynced_ && wanted == shownCursor_) return;
    cursorSynced_ = true;
    shownCursor_ = wanted;
    if (!wanted) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    if (SDL_Cursor* cursor = SdlCursor(wanted)) SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
  }

  SDL_Cursor* SdlCursor(HCURSOR handle) {
    auto it = cursors_.find(handle);
    if (it != cursors_.end()) return it->second;
    SDL_Cursor* cursor = nullptr;
    if (int id = StandardCursorId(handle)) {
      cursor = SDL_CreateSystemCursor(SystemCursor(id));
    } else {
      Image img;
      if (GetIconImage(handle, &img)) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32,
                                                               img.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surf) {
          cursor = SDL_CreateColorCursor(surf, img.hotSpot.x, img.hotSpot.y);
          SDL_FreeSurface(surf);
        }
      }
    }
    if (!cursor) cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors_[handle] = cursor;
    return cursor;
  }

  static SDL_SystemCursor SystemCursor(int standardId) {
    switch (standardId) {
      case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
      case 32514: return SDL_SYSTEM_CURSOR_WAIT;
      case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
      case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
      case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
      case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
      case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
      case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
      case 32648: return SDL_SYSTEM_CURSOR_NO;
      case 32649: return SDL_SYSTEM_CURSOR_HAND;
      case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
      default: return SDL_SYSTEM_CURSOR_ARROW;
    }
  }

  // The files of one drop go to the window under the pointer; a pointer that
  // is not over the window dropped on counts as the middle of that window.
  void DeliverDrop(Uint32 windowId) {
    std::vector<std::string> paths;
    paths.swap(dropPaths_);
    if (paths.empty()) return;
    POINT point = GlobalPointer();
    HWND target = nullptr;
    if (auto* w = ByWindowId(windowId)) {
      const RECT& rc = w->second.rect;
      if (!PtInRect(&rc, point)) point = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
      target = w->first;
    }
    if (HWND under = WindowFromPoint(point)) target = under;
    if (target) DeliverFileDrop(target, point, std::move(paths));
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION: {
        if (auto* w = ByWindowId(e.motion.windowID)) {
          POINT p{w->second.rect.left + e.motion.x, w->second.rect.top + e.motion.y};
          // While a button is held the window may be moving with the mouse
          // (a caption drag): its events' window coordinates were taken where
          // it was then, so the pointer's screen position is used instead.
          if (e.motion.state) p = GlobalPointer();
          InjectMouseMove(p.x, p.y);
          pointerOverUs_ = true;
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        auto* w = ByWindowId(e.button.windowID);
        if (!w) break;
        MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                        : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                               : MouseButton::Left;
        const RECT& rect = w->second.rect;
        POINT p{rect.left + e.button.x, rect.top + e.button.y};
        // A window that moved with the mouse while the button was held (a
        // caption drag): the release's window coordinates were taken where it
        // was then, so the pointer's screen position is used instead.
        if (e.type == SDL_MOUSEBUTTONDOWN) pressedAt_ = POINT{rect.left, rect.top};
        else if (rect.left != pressedAt_.x || rect.top != pressedAt_.y) p = GlobalPointer();
        InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y);
        break;
      }
      case SDL_MOUSEWHEEL: {
        const POINT p = GlobalPointer();
        InjectMouseWheel(e.wheel.y * 120, p.x, p.y);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        UINT vk = VirtualKey(e.key.keysym.sym);
        keyModifiers_ = e.key.keysym.mod;
        // The typed text comes as SDL text (once, after dead keys and input
        // methods); the key makes only its key messages and control characters.
        if (vk) InjectKey(vk, e.type == SDL_KEYDOWN, KeyText::Separate);
        break;
      }
      case SDL_TEXTINPUT: {
        // Ctrl and Alt combinations are commands, not text (AltGr, the right
        // Alt, still types). The modifiers are those of the key that typed
        // the text: SDL's current state may already hold keys pressed after it.
        if (keyModifiers_ & (KMOD_CTRL | KMOD_LALT)) break;
        std::u16string u = Utf8ToUtf16(e.text.text);
        for (size_t i = 0; i < u.size(); ++i) {
          char32_t cp = u[i];
          if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < u.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++i] - 0xDC00);
          InjectChar(cp);
        }
        break;
      }
      case SDL_DROPBEGIN:
        dropPaths_.clear();
        break;
      case SDL_DROPFILE:
        if (e.drop.file) dropPaths_.emplace_back(e.drop.file);
        SDL_free(e.drop.file);
        break;
      case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
      case SDL_DROPCOMPLETE:
        DeliverDrop(e.drop.windowID);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          if (auto* w = ByWindowId(e.window.windowID)) PostMessage(w->first, WM_CLOSE, 0, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          dirty_ = true;
          for (auto& [h, s] : shown_) s.version = 0;  // present again
        }
        break;
      default: break;
    }
  }

  std::thread thread_;
  SIZE screen_{0, 0};
  std::atomic<bool> stop_{false}, dirty_{true};
  std::atomic<std::uint32_t> wakeEvent_{std::uint32_t(-1)};
  std::mutex mutex_;
  std::deque<std::function<void()>> requests_;
  std::map<HWND, Shown> shown_;
  bool focusLost_ = false;  // the focused real window was closed: see GiveFocusToActiveWindow
  std::map<HCURSOR, SDL_Cursor*> cursors_;
  HCURSOR shownCursor_ = nullptr;
  bool cursorSynced_ = false;
  std::vector<std::string> dropPaths_;  // the drop being gathered
  bool pointerOverUs_ = false;          // the last pointer move was over one of our windows
  POINT pressedAt_{0, 0};               // where the window of the last button press was then
  std::uint16_t keyModifiers_ = 0;      // the modifiers of the last key event (SDL thread)
};

}  // namespace

std::shared_ptr<Backend> StartSdlBackend() {
  auto b = std::make_shared<SdlBackend>();
  if (!b->Start()) return nullptr;
  return b;
}

}  // namespace plat::display
