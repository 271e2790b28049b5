// The exports: extended players live in the platform's handle table, so a
// released or made-up handle is answered as null; the module-wide player is
// one window object for the library's lifetime.
#include "PLMTMMPlayer.h"

#include <memory>
#include <string>

#include "PlaybackCore.h"
#include "plat/afx.h"
#include "plat/gdi.h"
#include "plat/handle.h"

namespace {

using mmplayer::PlaybackCore;

// One player behind a handle: the window its video is shown in and, while a file is open, the core
// that plays it. `open` and `core` change together, and Core() is the way the exports ask for both
// at once.
class ExPlayer final : public plat::KernelObject {
 public:
  explicit ExPlayer(HWND window) : window(window) {}
  HWND window;
  std::unique_ptr<PlaybackCore> core;
  std::string path;
  bool open = false;

  bool OpenFile(const char* file, HWND owner, int& width, int& height) {
    // The old file goes first, so a failed open leaves the player with nothing open even if
    // something was playing before.
    Close();
    // The new core is built aside and taken over once it has opened. On failure it is destroyed
    // here, and width and height keep the caller's values.
    auto next = std::make_unique<PlaybackCore>();
    if (!next->Open(file, owner)) return false;
    core = std::move(next);
    path = file;
    open = true;
    width = core->Width(), height = core->Height();
    return true;
  }
  void Close() {
    if (!open) return;
    core.reset();
    path.clear();
    open = false;
  }
  PlaybackCore* Core() const { return open ? core.get() : nullptr; }
};

// Whether a key message is one the player window keeps to itself.
bool SwallowedKey(const MSG& msg) {
  // Key-down and key-up messages carry a virtual key and WM_CHAR carries a character, so Return,
  // Escape and Space are tested in both forms.
  if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR)
    return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE || msg.wParam == VK_SPACE ||
           (msg.message == WM_CHAR && (msg.wParam == '\r' || msg.wParam == 0x1B || msg.wParam == ' '));
  // Alt+F4 arrives as a system key. Left to default handling it would ask for a window to be
  // closed.
  if (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) return msg.wParam == VK_F4;
  return false;
}

// The module-wide player's window. It holds its ExPlayer directly, outside the handle table, and
// drops the keys of SwallowedKey on two paths: before dispatch and in the window procedure.
class PlayerWnd final : public CWnd {
 public:
  // Its own window field stays null, because VideoPlayer_OpenFile passes this window's handle as
  // the owner instead.
  ExPlayer player{nullptr};
  RECT videoRect{0, 0, 0, 0};

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg && msg->hwnd == m_hWnd && SwallowedKey(*msg)) return TRUE;
    return CWnd::PreTranslateMessage(msg);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    // Catches keys that reach the window without passing through PreTranslateMessage, such as sent
    // messages.
    if (SwallowedKey(msg)) return 0;
    // Claims the background as erased, so that Paint alone decides what turns black and the video
    // is not wiped first.
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint must run even when Paint draws nothing: they validate the area,
      // and without them WM_PAINT would keep coming.
      HDC dc = BeginPaint(m_hWnd, &paint);
      Paint(dc);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    // The video window is a child of this one, so the core has to detach it while this window
    // still exists.
    if (message == WM_DESTROY) player.Close();
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  // Black outside the video (all of it while nothing is open).
  void Paint(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (player.Core()) {
      const RECT& v = videoRect;
      // A video that covers the whole client area leaves nothing to blacken.
      if (v.left <= client.left && v.top <= client.top && v.right >= client.right && v.bottom >= client.bottom) return;
      // Cuts the video out of the fill below. With a client area of 300 x 200 and a video at 100,
      // 50 to 200, 150, the black goes around that square.
      ExcludeClipRect(dc, v.left, v.top, v.right, v.bottom);
    }
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
};

PlayerWnd& Module() {
  static PlayerWnd* window = new PlayerWnd();  // outlives exit handlers that may still call in
  return *window;
}
// Null when the window does not exist and also when it has no file open. Callers that must tell
// these apart ask ModuleExists first.
PlaybackCore* ModuleCore() { return Module().GetSafeHwnd() ? Module().player.Core() : nullptr; }
bool ModuleExists() { return Module().GetSafeHwnd() != nullptr; }

}  // namespace

extern "C" {

void* VideoPlayerEx_Create(HWND window) { return plat::MakeHandle(new ExPlayer(window)); }

// The file is closed while a reference holds the player. The inner block then ends that reference
// before the handle itself is closed.
void VideoPlayerEx_Release(void* handle) {
  {
    plat::HandleRef<ExPlayer> player(handle);
    if (!player) return;
    player->Close();
  }
  CloseHandle(handle);
}

bool VideoPlayerEx_OpenFile(void* handle, const char* path, int& width, int& height) {
  plat::HandleRef<ExPlayer> player(handle);
  return player && player->OpenFile(path, player->window, width, height);
}

void VideoPlayerEx_Close(void* handle) {
  plat::HandleRef<ExPlayer> player(handle);
  if (player) player->Close();
}

// Leaves the function with `none` when the handle is no player or has no file open; void functions
// pass it empty. It declares `player` and `core` in the caller's scope, so it fits once per
// function, and the reference keeps the player alive until that function returns.
#define WITH_CORE(handle, none)                     \
  plat::HandleRef<ExPlayer> player(handle);         \
  PlaybackCore* core = player ? player->Core() : nullptr; \
  if (!core) return none

bool VideoPlayerEx_Play(void* handle) {
  WITH_CORE(handle, false);
  return core->Play();
}
bool VideoPlayerEx_Pause(void* handle) {
  WITH_CORE(handle, false);
  return core->Pause();
}
bool VideoPlayerEx_Stop(void* handle) {
  WITH_CORE(handle, false);
  return core->Stop();
}
void VideoPlayerEx_SetVolume(void* handle, int volume) {
  WITH_CORE(handle, );
  core->SetVolume(volume);
}
PLAY_STATE VideoPlayerEx_GetPlayerState(void* handle) {
  WITH_CORE(handle, PLAY_STATE_NONE);
  return core->State();
}
// Three answers: 0.0 for a handle that is no player, -1.0 for a player without a file, otherwise
// the core's time. GetDuration follows the same rule.
double VideoPlayerEx_GetCurrentTime(void* handle) {
  plat::HandleRef<ExPlayer> player(handle);
  if (!player) return 0.0;
  return player->Core() ? player->Core()->CurrentTime() : -1.0;
}
void VideoPlayerEx_SeekTime(void* handle, double seconds) {
  WITH_CORE(handle, );
  core->Seek(seconds);
}
double VideoPlayerEx_GetDuration(void* handle) {
  plat::HandleRef<ExPlayer> player(handle);
  if (!player) return 0.0;
  return player->Core() ? player->Core()->Duration() : -1.0;
}
void VideoPlayerEx_SetPalyWindowPos(void* handle, const RECT& rect) {
  WITH_CORE(handle, );
  core->PlaceVideo(rect);
}

BOOL VideoPlayer_Create(CWnd* parent, UINT id) {
  if (ModuleExists()) return FALSE;
  // The window starts with no area, so nothing shows until VideoPlayer_SetWindowPos gives it a
  // place.
  const RECT empty{0, 0, 0, 0};
  return Module().Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, empty, parent, id, nullptr);
}
void VideoPlayer_Release() {
  // Destroying the window closes the file by way of WM_DESTROY. The object itself stays, so
  // VideoPlayer_Create can be called again.
  if (ModuleExists()) Module().DestroyWindow();
}
bool VideoPlayer_OpenFile(const char* path, int& width, int& height) {
  if (!ModuleExists()) return false;
  return Module().player.OpenFile(path, Module().GetSafeHwnd(), width, height);
}
void VideoPlayer_Close() {
  if (ModuleExists()) Module().player.Close();
}
void VideoPlayer_Refresh() {
  PlaybackCore* core = ModuleCore();
  // Repaints just while the picture stands still; during playback the call does nothing.
  if (!core || core->State() == PLAY_STATE_PLAYING) return;
  Module().Invalidate(TRUE);
  Module().UpdateWindow();
}
bool VideoPlayer_Play() { return ModuleCore() && ModuleCore()->Play(); }
bool VideoPlayer_Stop() { return ModuleCore() && ModuleCore()->Stop(); }
bool VideoPlayer_Pause() { return ModuleCore() && ModuleCore()->Pause(); }
void VideoPlayer_SetVolume(int volume) {
  if (PlaybackCore* core = ModuleCore()) core->SetVolume(volume);
}
PLAY_STATE VideoPlayer_GetPlayerState() { return ModuleCore() ? ModuleCore()->State() : PLAY_STATE_NONE; }
void VideoPlayer_SeekTime(double seconds) {
  if (PlaybackCore* core = ModuleCore()) core->Seek(seconds);
}
double VideoPlayer_GetCurrentTime() {
  if (!ModuleExists()) return 0.0;
  return ModuleCore() ? ModuleCore()->CurrentTime() : -1.0;
}
double VideoPlayer_GetDuration() {
  if (!ModuleExists()) return 0.0;
  return ModuleCore() ? ModuleCore()->Duration() : -1.0;
}
void VideoPlayer_SetWindowPos(const RECT& rect) {
  if (!ModuleExists()) return;
  // The rectangle holds edges, so they are turned into a size: 100, 50, 200, 150 becomes 100 wide
  // and 100 high.
  Module().SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_NOZORDER | SWP_FRAMECHANGED);
}
void VideoPlayer_SetPalyWindowPos(const RECT& rect) {
  PlaybackCore* core = ModuleCore();
  if (!core) return;
  // Paint leaves out this rectangle, so it has to match the place the video is given on the next
  // line.
  Module().videoRect = rect;
  core->PlaceVideo(rect);
}
HBITMAP VideoPlayer_Test() { return nullptr; }

}  // extern "C"
