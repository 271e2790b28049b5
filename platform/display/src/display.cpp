// The compositor, screenshots and backend selection.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display_internal.h"

namespace plat::display {

State& state() {
  static State* s = new State;  // outlives the windows of static objects
  return *s;
}

namespace {

// Copies the pixels inside `area` into the window's snapshot when it has one
// of the window's size; false when the whole window must be copied.
bool RefreshArea(HWND hwnd, const RECT& area) {
  WindowPixels px;
  if (!GetWindowPixels(hwnd, &px) || !px.bits) return false;
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  const bool visible = IsWindowVisible(hwnd) && !IsIconic(hwnd);
  // Drawing in a window DC may go with a new title (the caption is drawn so).
  WindowSummary summary;
  const bool titled = GetWindowSummary(hwnd, &summary);
  const DWORD exStyle = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
  COLORREF key = 0;
  BYTE alpha = 255;
  DWORD layeredFlags = 0;
  if (exStyle & WS_EX_LAYERED) GetLayeredWindowAttributes(hwnd, &key, &alpha, &layeredFlags);
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.windows.find(hwnd);
  if (!s.running || it == s.windows.end()) return false;
  Snapshot& kept = it->second;
  if (kept.width != px.width || kept.height != px.height) return false;
  const int left = std::max<int>(0, area.left), right = std::min<int>(px.width, area.right);
  const int top = std::max<int>(0, area.top), bottom = std::min<int>(px.height, area.bottom);
  for (int y = top; y < bottom && left < right; ++y)
    std::memcpy(&kept.pixels[size_t(y) * px.width + left],
                reinterpret_cast<const std::uint8_t*>(px.bits) + std::ptrdiff_t(y) * px.strideBytes + left * 4,
                size_t(right - left) * 4);
  kept.rect = rect;
  kept.visible = visible;
  if (titled) kept.title = summary.text;
  kept.exStyle = exStyle;
  if (exStyle & WS_EX_LAYERED) kept.key = key, kept.alpha = alpha, kept.layeredFlags = layeredFlags;
  kept.version = s.nextVersion++;
  if (!s.watches.empty()) CheckPixelWatchesLocked(s, kept);
  return true;
}

// Copies what the window layer holds of a top-level window. Runs without our lock
// while it calls the window layer.
void Refresh(HWND hwnd) {
  Snapshot snap;
  snap.hwnd = hwnd;
  // Only top-level windows have pixels of their own (an owned pop-up is top-level too).
  bool alive = IsWindow(hwnd) != FALSE;
  WindowPixels px;
  if (alive && GetWindowPixels(hwnd, &px) && px.bits) {
    GetWindowRect(hwnd, &snap.rect);
    snap.visible = IsWindowVisible(hwnd) && !IsIconic(hwnd);
    snap.width = px.width;
    snap.height = px.height;
    {
      auto& s = state();
      std::lock_guard<std::mutex> lock(s.mutex);
      auto it = s.spare.find(hwnd);
      if (it != s.spare.end()) snap.pixels.swap(it->second);
    }
    snap.pixels.resize(size_t(px.width) * px.height);
    for (int y = 0; y < px.height; ++y)
      std::memcpy(&snap.pixels[size_t(y) * px.width],
                  reinterpret_cast<const std::uint8_t*>(px.bits) + std::ptrdiff_t(y) * px.strideBytes,
                  size_t(px.width) * 4);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(hwnd, rgn) != ERROR) {
      DWORD size = GetRegionData(rgn, 0, nullptr);
      std::vector<char> buf(size);
      if (size && GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(buf.data())) == size) {
        auto* data = reinterpret_cast<RGNDATA*>(buf.data());
        snap.mask.assign(snap.pixels.size(), 0);
        const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) {
          RECT r = rects[i];
          int l = std::max<int>(0, r.left), t = std::max<int>(0, r.top);
          int rr = std::min<int>(snap.width, r.right), b = std::min<int>(snap.height, r.bottom);
          for (int y = t; y < b; ++y)
            if (l < rr) std::memset(&snap.mask[size_t(y) * snap.width + l], 1, size_t(rr - l));
        }
      }
    }
    DeleteObject(rgn);
    WindowSummary summary;
    if (GetWindowSummary(hwnd, &summary)) snap.title = summary.text;
    snap.exStyle = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
    if (snap.exStyle & WS_EX_LAYERED) GetLayeredWindowAttributes(hwnd, &snap.key, &snap.alpha, &snap.layeredFlags);
  }
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.running) return;
  if (!snap.width) {
    s.windows.erase(hwnd);
    s.spare.erase(hwnd);
  } else {
    snap.version = s.nextVersion++;
    Snapshot& kept = s.windows[hwnd];
    s.spare[hwnd] = std::move(kept.pixels);
    kept = std::move(snap);
    if (!s.watches.empty()) CheckPixelWatchesLocked(s, kept);
  }
}

// Top-level windows of this process, topmost first.
std::vector<HWND> ZOrder() {
  std::vector<HWND> out;
  for (HWND h = GetTopWindow(nullptr); h && out.size() < 100000; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
  if (a >= 255) return src;
  unsigned inv = 255 - a;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((src >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * inv + 127) / 255) << shift;
  return out;
}

// Row loops of the composition. They work in blocks of 8 pixels through
// local copies, which the compiler turns into vector code at our -O2 (a plain
// loop over two pointers that may overlap stays scalar): about three times
// faster on a full-screen window.
constexpr int kBlock = 8;

void CopyOpaque(std::uint32_t* dst, const std::uint32_t* src, int n) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    std::uint32_t block[kBlock];
    std::memcpy(block, src + i, sizeof block);
    for (std::uint32_t& p : block) p |= 0xFF000000u;
    std::memcpy(dst + i, block, sizeof block);
  }
  for (; i < n; ++i) dst[i] = 0xFF000000u | src[i];
}

// Pixels of the key colour leave the screen as it is.
void CopyKeyed(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t key) {
  auto pick = [key](std::uint32_t source, std::uint32_t screen) {
    const std::uint32_t p = source & 0xFFFFFF;
    return p != key ? 0xFF000000u | p : screen;  // a select, not a branch
  };
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    std::uint32_t from[kBlock], to[kBlock];
    std::memcpy(from, src + i, sizeof from);
    std::memcpy(to, dst + i, sizeof to);
    for (int j = 0; j < kBlock; ++j) to[j] = pick(from[j], to[j]);
    std::memcpy(dst + i, to, sizeof to);
  }
  for (; i < n; ++i) dst[i] = pick(src[i], dst[i]);
}

// Composites the snapshots, bottom window first, into the screen buffer. Caller holds the lock.
// The common windows (opaque, or layered with only a colour key, and no
// region) take a row loop without per-pixel tests of the window's kind: a
// full-screen picture under a keyed presenter is composed 30 times a second.
void CompositeLocked(State& s, const std::vector<HWND>& order) {
  std::uint32_t desk = (std::uint32_t(GetRValue(kDesktopColour)) << 16) |
                       (std::uint32_t(GetGValue(kDesktopColour)) << 8) | GetBValue(kDesktopColour);
  // Windows under the topmost one that is opaque and covers the screen are hidden.
  std::size_t bottom = order.size();
  bool covered = false;
  for (std::size_t i = 0; i < order.size() && !covered; ++i) {
    auto w = s.windows.find(order[i]);
    if (w == s.windows.end()) continue;
    const Snapshot& snap = w->second;
    const bool opaque = snap.visible && snap.mask.empty() && snap.Alpha() == 255 &&
                        !((snap.layeredFlags & LWA_COLORKEY) && (snap.exStyle & WS_EX_LAYERED));
    if (opaque && snap.rect.left <= 0 && snap.rect.top <= 0 && snap.rect.left + snap.width >= s.screenW &&
        snap.rect.top + snap.height >= s.screenH) {
      bottom = i + 1;
      covered = true;
    }
  }
  if (!covered) std::fill(s.screen.begin(), s.screen.end(), 0xFF000000u | desk);
  for (auto it = order.rend() - std::ptrdiff_t(bottom); it != order.rend(); ++it) {
    auto w = s.windows.find(*it);
    if (w == s.windows.end() || !w->second.visible) continue;
    const Snapshot& snap = w->second;
    BYTE a = snap.Alpha();
    if (a == 0) continue;
    const bool keyed = (snap.layeredFlags & LWA_COLORKEY) && (snap.exStyle & WS_EX_LAYERED);
    const std::uint32_t key = (std::uint32_t(GetRValue(snap.key)) << 16) |
                              (std::uint32_t(GetGValue(snap.key)) << 8) | GetBValue(snap.key);
    const bool plain = snap.mask.empty() && a == 255;
    int x0 = std::max<int>(0, snap.rect.left), y0 = std::max<int>(0, snap.rect.top);
    int x1 = std::min<int>(s.screenW, snap.rect.left + snap.width);
    int y1 = std::min<int>(s.screenH, snap.rect.top + snap.height);
    for (int y = y0; y < y1; ++y) {
      int wy = y - snap.rect.top;
      std::uint32_t* dst = &s.screen[size_t(y) * s.screenW] + x0;
      const std::uint32_t* src = &snap.pixels[size_t(wy) * snap.width] + (x0 - snap.rect.left);
      const int n = x1 - x0;
      if (plain && !keyed) {
        CopyOpaque(dst, src, n);
      } else if (plain) {
        CopyKeyed(dst, src, n, key);
      } else {
        for (int i = 0; i < n; ++i) {
          if (!snap.Shows(x0 + i - snap.rect.left, wy)) continue;
          dst[i] = 0xFF000000u | Blend(dst[i], src[i] & 0xFFFFFF, a);
        }
      }
    }
  }
}

// Remembers the z-order and marks the screen for compositing when it is next read.
void MarkChanged() {
  std::vector<HWND> order = ZOrder();
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.order = std::move(order);
  s.screenDirty = true;
}

void OnWindowChanged(HWND hwnd, const RECT* area) {
  if (!area || !RefreshArea(hwnd, *area)) Refresh(hwnd);
  MarkChanged();
  auto& s = state();
  std::shared_ptr<Backend> sdl;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    sdl = s.sdl;
  }
  if (sdl) sdl->Changed();
}

bool WantSdl() {
  const char* forced = std::getenv("PLMT_DISPLAY");
  if (forced && std::strcmp(forced, "headless") == 0) return false;
  if (forced && std::strcmp(forced, "sdl") == 0) return true;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

}  // namespace plat::display

namespace plat {

using namespace display;

DisplayBackend StartDisplay() {
  auto& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running) return s.backend;
  }
  // SDL first: the screen takes the size of the real one.
  std::shared_ptr<Backend> sdl = WantSdl() ? StartSdlBackend() : nullptr;
  if (sdl) {
    SIZE real = sdl->ScreenSize();
    if (real.cx > 0 && real.cy > 0) SetScreenSize(real.cx, real.cy);
  }
  SIZE size = GetScreenSize();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running) return s.backend;  // another thread started it meanwhile
    s.running = true;
    s.screenW = size.cx;
    s.screenH = size.cy;
    s.screen.assign(size_t(size.cx) * size.cy, 0);
  }
  // The screen DC draws on (and reads) the composited screen.
  // It must not call the window layer: it runs inside drawing calls.
  SetScreenSurfaceProvider([] {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.running && st.screenDirty) {
      CompositeLocked(st, st.order);
      st.screenDirty = false;
    }
    return PixelSurface{st.screen.data(), st.screenW, st.screenH, st.screenW * 4};
  });
  int id = AddWindowChangeListener(OnWindowChanged);
  for (HWND h : ZOrder()) Refresh(h);
  MarkChanged();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.listener = id;
  s.backend = sdl ? DisplayBackend::Sdl : DisplayBackend::Headless;
  // Screen capture (CAPTUREBLT) sees every program's windows on an X server.
  if (sdl) SetScreenCaptureProvider(CaptureXDesktop);
  s.sdl = std::move(sdl);
  if (s.sdl) s.sdl->Changed();
  return s.backend;
}

void SayWhenHeadless(const char* program) {
  static std::once_flag once;
  if (CurrentDisplayBackend() != DisplayBackend::Headless || !IsDisplayRunning()) return;
  std::call_once(once, [program] {
    std::fprintf(stderr,
                 "%s: running on the headless display (no DISPLAY or WAYLAND_DISPLAY, or PLMT_DISPLAY=headless): "
                 "its windows are drawn in memory and nothing is shown. Stop it with Ctrl+C or kill %d.\n",
                 program, int(getpid()));
  });
}

void StopDisplay() {
  auto& s = state();
  std::shared_ptr<Backend> sdl;
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running) return;
    s.running = false;
    sdl = std::move(s.sdl);
    id = s.listener;
    s.windows.clear();
    s.spare.clear();
  }
  RemoveWindowChangeListener(id);
  SetScreenSurfaceProvider(nullptr);
  SetScreenCaptureProvider(nullptr);
  sdl.reset();  // joins the SDL thread
  std::lock_guard<std::mutex> lock(s.mutex);
  s.screen.clear();
}

bool IsDisplayRunning() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running;
}

DisplayBackend CurrentDisplayBackend() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.backend;
}

bool CaptureScreen(Image* out) {
  if (!out || !IsDisplayRunning()) return false;
  std::vector<HWND> order = ZOrder();
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.running) return false;
  s.order = order;
  CompositeLocked(s, order);
  s.screenDirty = false;
  out->width = s.screenW;
  out->height = s.screenH;
  out->pixels = s.screen;
  out->hasAlpha = false;
  return true;
}

bool CaptureWindow(HWND topLevel, Image* out) {
  if (!out || !IsDisplayRunning()) return false;
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.windows.find(topLevel);
  if (it == s.windows.end()) return false;
  const Snapshot& snap = it->second;
  out->width = snap.width;
  out->height = snap.height;
  out->pixels.resize(snap.pixels.size());
  out->hasAlpha = true;
  std::uint32_t a = std::uint32_t(snap.Alpha()) << 24;
  for (int y = 0; y < snap.height; ++y)
    for (int x = 0; x < snap.width; ++x) {
      size_t i = size_t(y) * snap.width + x;
      out->pixels[i] = snap.Shows(x, y) ? (a | (snap.pixels[i] & 0xFFFFFF)) : 0u;
    }
  return true;
}

bool SaveScreenshotPng(const std::string& path, HWND topLevel) {
  Image img;
  bool ok = topLevel ? CaptureWindow(topLevel, &img) : CaptureScreen(&img);
  return ok && SaveImageFile(path, img, ImageFormat::Png);
}

bool CaptureBackendWindow(HWND topLevel, Image* out) {
  auto& s = state();
  std::shared_ptr<Backend> sdl;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    sdl = s.sdl;
  }
  if (sdl) return sdl->ReadBack(topLevel, out);
  return CaptureWindow(topLevel, out);
}

}  // namespace plat
