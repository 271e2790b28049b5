/*
 * Drives a capture window that it subclasses: the driver calls go to that window, and SubclassProc
 * sees its messages first. Create comes before Connect, and Connect before preview, format and
 * streaming calls. Connect fills the format, capabilities and sequence settings that later calls
 * read, and a failed or ended connection drops the format again. Preview frames arrive in OnFrame,
 * which copies them to a process-wide buffer, and WM_PAINT draws from that buffer when the window
 * does not match the frame size. Destroying the window disconnects the driver on the way out.
 */
#include "AviCapWnd.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include "plat/kernel.h"
#include "plat/keybd.h"
#include "plat/vfw.h"

namespace {

// The static window procedure has no object, so it finds its CAviCapWnd through this window
// property.
constexpr const char* kSelfProp = "AviCapWnd";
constexpr UINT kAbortKey = 0x7C;  // F13
constexpr BYTE kAbortScanCode = 69;

// The frame callback keeps a copy of the last preview frame for painting; one
// capture window at a time is in use per process.
std::mutex g_frameMutex;
// Guarded by g_frameMutex. Disconnect leaves the bytes here but empties format_, so PaintLastFrame
// draws nothing until a new driver has given its format.
std::vector<std::uint8_t> g_lastFrame;

// Size of the header with its colour table. A biClrUsed of 0 means a full table at up to 8 bits:
// with a 40-byte header, 8 bits give 40 + 256 * 4 = 1064 bytes, 4 bits give 104 and 24 bits just
// 40.
std::size_t FormatBytes(const BITMAPINFOHEADER& h) {
  DWORD colours = h.biClrUsed;
  if (colours == 0 && h.biBitCount <= 8) colours = h.biBitCount == 1 ? 2 : h.biBitCount == 4 ? 16 : 256;
  return h.biSize + std::size_t(colours) * 4;
}

bool StandardWidth(LONG width) { return width == 160 || width == 320 || width == 400 || width == 640; }

}  // namespace

CAviCapWnd::~CAviCapWnd() { DestroyWindow(); }

std::size_t CAviCapWnd::LastFrameBytes() {
  std::lock_guard lock(g_frameMutex);
  return g_lastFrame.size();
}

int CAviCapWnd::Create(DWORD style, const RECT& rect, HWND parent, int centreInParent) {
  if (hwnd_) return 0;
  centreInParent_ = centreInParent;
  hwnd_ = capCreateCaptureWindowA("AviCap_Basic", style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent, 0xFFFF);
  if (!hwnd_) return 0;
  // The property goes on before the subclassing, since SubclassProc hands messages to
  // DefWindowProc instead of the capture window's own procedure when it finds no object.
  SetProp(hwnd_, kSelfProp, this);
  baseProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CAviCapWnd::SubclassProc)));
  EnumerateDrivers();
  return 1;
}

// The system call sends WM_DESTROY before it returns, so SubclassProc disconnects the driver and
// clears hwnd_ during it. The last assignment covers a window that was already gone, for instance
// with its parent.
void CAviCapWnd::DestroyWindow() {
  if (!hwnd_) return;
  if (IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

int CAviCapWnd::EnumerateDrivers() {
  names_.clear();
  versions_.clear();
  numbers_.clear();
  if (!Alive()) return 0;
  // The first index without a description ends the search, while one that is described but does
  // not connect is passed over. The three lists stay parallel, and numbers_ keeps the driver
  // index: if 0 and 2 connect and 1 does not, it holds {0, 2}.
  for (UINT i = 0; i < 10; ++i) {
    char name[80] = {}, version[80] = {};
    if (!capGetDriverDescriptionA(i, name, sizeof name, version, sizeof version)) break;
    if (!capDriverConnect(hwnd_, int(i))) continue;
    names_.push_back(name);
    versions_.push_back(version);
    numbers_.push_back(i);
    capDriverDisconnect(hwnd_);
  }
  return int(names_.size());
}

int CAviCapWnd::GetDriverLists(std::vector<std::string>* names, std::vector<std::string>* versions,
                               std::vector<UINT>* numbers) {
  if (names_.empty()) EnumerateDrivers();
  if (names) *names = names_;
  if (versions) *versions = versions_;
  if (numbers) *numbers = numbers_;
  return int(names_.size());
}

// Asks for the size first, then fills a buffer of that size, because a format may carry a colour
// table after its header. With size 0 the old format is dropped, so Format() gives null.
bool CAviCapWnd::ReadFormat() {
  const DWORD size = capGetVideoFormat(hwnd_, nullptr, 0);
  if (size == 0) {
    format_.clear();
    return false;
  }
  format_.assign(size, 0);
  return capGetVideoFormat(hwnd_, format_.data(), size) != 0;
}

// Sized to the frame and centred in the parent (the desktop without one).
void CAviCapWnd::FitToFrame() {
  const BITMAPINFOHEADER* f = Format();
  if (!f) return;
  RECT area{};
  HWND parent = GetParent(hwnd_);
  if (parent)
    GetClientRect(parent, &area);
  else
    GetWindowRect(GetDesktopWindow(), &area);
  // A negative biHeight marks a top-down picture, so its absolute value is the window height. A
  // 320 x 240 frame in an 800 x 600 area goes to x = 240, y = 180.
  const int w = f->biWidth, h = f->biHeight < 0 ? -f->biHeight : f->biHeight;
  const int x = (area.right - area.left - w) / 2, y = (area.bottom - area.top - h) / 2;
  RECT now{};
  GetWindowRect(hwnd_, &now);
  // GetWindowRect answers in screen coordinates but a child is placed in its parent's, so the
  // corners are converted before the comparison that skips a needless move.
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
  if (now.left != x || now.top != y || now.right - now.left != w || now.bottom - now.top != h)
    SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

int CAviCapWnd::Connect(int index) {
  if (!Alive()) return 0;
  if (index == -1) index = 0;
  if (index < 0 || index > int(names_.size())) return 0;
  if (!capDriverConnect(hwnd_, index)) return 0;
  // Set before the driver's data is read; the failure branch puts it back to -1, so a failed
  // Connect leaves the object unconnected.
  connectedIndex_ = index;
  bool ok = capDriverGetCaps(hwnd_, &caps_, sizeof caps_);
  if (!ok) {
    // The capabilities get one more try after 20 ms before the connection is given up.
    Sleep(20);
    ok = capDriverGetCaps(hwnd_, &caps_, sizeof caps_);
    if (!ok) {
      caps_ = {};
      status_ = {};
    }
  }
  ok = ok && capCaptureGetSetup(hwnd_, &parms_, sizeof parms_) && capGetStatus(hwnd_, &status_, sizeof status_) &&
       ReadFormat();
  if (!ok) {
    capDriverDisconnect(hwnd_);
    connectedIndex_ = -1;
    format_.clear();
    return 0;
  }
  if (centreInParent_ == 1) FitToFrame();
  const bool visible = IsWindowVisible(hwnd_);
  if (visible) ShowWindow(hwnd_, SW_HIDE);
  capSetCallbackOnFrame(hwnd_, &CAviCapWnd::OnFrame);
  capPreviewRate(hwnd_, UINT(previewRate_));
  // 20000 microseconds a frame asks for 50 frames a second. The settings are read back after being
  // set, so parms_ holds what the window took, not just what was asked.
  parms_.dwRequestMicroSecPerFrame = 20000;
  parms_.fYield = TRUE;
  capCaptureSetSetup(hwnd_, &parms_, sizeof parms_);
  capCaptureGetSetup(hwnd_, &parms_, sizeof parms_);
  if (visible) ShowWindow(hwnd_, SW_SHOW);
  return 1;
}

int CAviCapWnd::Disconnect() {
  if (!Connected()) return owner_ == Owner::Video ? 1 : 0;
  // Both callbacks go before the driver does, so neither is left registered after the connection
  // ends. If the driver refuses, connectedIndex_ stays and the answer is 0.
  capSetCallbackOnFrame(hwnd_, nullptr);
  capSetCallbackOnVideoStream(hwnd_, nullptr);
  if (capDriverDisconnect(hwnd_)) connectedIndex_ = -1;
  format_.clear();
  return connectedIndex_ < 0 ? 1 : 0;
}

int CAviCapWnd::SetPreview(int on) {
  if (!Connected()) return 0;
  if (on == previewOn_) return 1;
  if (!capPreview(hwnd_, on)) return 0;
  // Stored only after the window accepted it, since an equal value returns early above without
  // asking the window. SetOverlay works the same way.
  previewOn_ = on;
  return 1;
}

int CAviCapWnd::SetOverlay(int on) {
  if (!Connected()) return 0;
  if (on == overlayOn_) return 1;
  if (!capOverlay(hwnd_, on)) return 0;
  overlayOn_ = on;
  return 1;
}

int CAviCapWnd::SetPreviewRate(int milliseconds) {
  if (!Connected() || milliseconds < 0) return 0;
  if (!capPreviewRate(hwnd_, UINT(milliseconds))) return 0;
  // Kept for later connections too: Connect applies the stored rate to each driver it opens.
  previewRate_ = milliseconds;
  return 1;
}

int CAviCapWnd::SetScale() {
  if (!Connected()) return 0;
  return capPreviewScale(hwnd_, TRUE) ? 1 : 0;
}

int CAviCapWnd::StartStreaming(CAPVIDEOCALLBACK callback) {
  if (!Connected()) return 0;
  SetPreview(1);
  capPreviewScale(hwnd_, TRUE);
  capSetCallbackOnVideoStream(hwnd_, callback);
  // Starts from zeros, not from parms_, so Connect's 20 ms a frame gives way to 100000
  // microseconds, ten frames a second.
  CAPTUREPARMS p{};
  p.dwRequestMicroSecPerFrame = 100000;
  p.fMakeUserHitOKToCapture = FALSE;
  p.wPercentDropForError = 100;
  p.fYield = TRUE;
  p.dwIndexSize = 27000;
  p.wChunkGranularity = 0;
  p.fUsingDOSMemory = FALSE;
  p.wNumVideoRequested = 32;
  p.fCaptureAudio = FALSE;
  p.wNumAudioRequested = 4;
  // StopStreaming presses this same key, so the two must agree. With the mouse buttons and the
  // time limit off, wTimeLimit has no effect.
  p.vKeyAbort = kAbortKey;
  p.fAbortLeftMouse = FALSE;
  p.fAbortRightMouse = FALSE;
  p.fLimitEnabled = FALSE;
  p.wTimeLimit = 20000;
  p.fMCIControl = FALSE;
  p.fStepMCIDevice = FALSE;
  p.dwMCIStartTime = 10000;
  p.dwMCIStopTime = 20000;
  p.fStepCaptureAt2x = FALSE;
  p.wStepCaptureAverageFrames = 1;
  p.dwAudioBufferSize = 0;
  p.fDisableWriteCache = FALSE;
  p.AVStreamMaster = 0;
  capCaptureSetSetup(hwnd_, &p, sizeof p);
  capCaptureGetSetup(hwnd_, &parms_, sizeof parms_);
  // With fYield set the capture runs on a thread of its own and this call returns at once; without
  // it the caller would be held here until the capture ended.
  capCaptureSequenceNoFile(hwnd_);
  return 1;
}

int CAviCapWnd::StopStreaming() {
  if (!Connected()) return 0;
  // The capture ends on its abort key, pressed and released as an extended key.
  keybd_event(BYTE(kAbortKey), kAbortScanCode, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(BYTE(kAbortKey), kAbortScanCode, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  SetPreview(0);
  capPreviewScale(hwnd_, FALSE);
  capSetCallbackOnVideoStream(hwnd_, nullptr);
  return 1;
}

int CAviCapWnd::SetFormat(const BITMAPINFO* format) {
  if (!Connected() || !format) return 0;
  if (!capSetVideoFormat(hwnd_, format, UINT(FormatBytes(format->bmiHeader)))) return 0;
  // Read again because the driver may have filled in or adjusted fields, and the window is then
  // fitted to what it really uses.
  ReadFormat();
  if (centreInParent_ == 1) FitToFrame();
  return 1;
}

int CAviCapWnd::GetDeviceInfo(CaptureDeviceInfo* info) {
  if (!Connected() || !info) return 0;
  std::memset(info, 0, sizeof *info);
  const std::size_t at = std::size_t(connectedIndex_);
  const std::string name = at < names_.size() ? names_[at] : "";
  // At most 127 characters are copied into the zeroed record, so a longer name is cut and still
  // ends in a zero.
  std::strncpy(info->name, name.c_str(), sizeof info->name - 1);
  if (const BITMAPINFOHEADER* f = Format()) {
    info->bitCount = f->biBitCount;
    info->standardSize = StandardWidth(f->biWidth) ? 1 : 0;
    info->compression = f->biCompression;
    info->width = std::uint32_t(f->biWidth);
    info->height = std::uint32_t(f->biHeight);
  }
  info->hasFormatDialog = caps_.fHasDlgVideoFormat ? 1 : 0;
  info->hasSourceDialog = caps_.fHasDlgVideoSource ? 1 : 0;
  info->hasDisplayDialog = caps_.fHasDlgVideoDisplay ? 1 : 0;
  return 1;
}

int CAviCapWnd::ShowFormatDialog() {
  if (!Connected()) return 0;
  const int result = capDlgVideoFormat(hwnd_) ? 1 : 0;
  // Done after Cancel as well; it reads the format anew, so a size picked in the dialog reaches
  // format_ and the window.
  Recentre();
  return result;
}

int CAviCapWnd::ShowSourceDialog() {
  if (!Connected()) return 0;
  const int result = capDlgVideoSource(hwnd_) ? 1 : 0;
  Recentre();
  return result;
}

int CAviCapWnd::Recentre() {
  if (!Alive()) return 0;
  if (Connected()) ReadFormat();
  if (centreInParent_ == 1) {
    FitToFrame();
    return 1;
  }
  RECT area{}, now{};
  HWND parent = GetParent(hwnd_);
  if (parent) GetClientRect(parent, &area);
  GetWindowRect(hwnd_, &now);
  const int w = now.right - now.left, h = now.bottom - now.top;
  SetWindowPos(hwnd_, nullptr, (area.right - w) / 2, (area.bottom - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 1;
}

LRESULT CAviCapWnd::OnFrame(HWND, VIDEOHDR* header) {
  if (!header || !header->lpData) return 0;
  std::lock_guard lock(g_frameMutex);
  // Copied because the buffer belongs to the capture window and is reused after the callback
  // returns.
  g_lastFrame.assign(header->lpData, header->lpData + header->dwBytesUsed);
  return 1;
}

void CAviCapWnd::PaintLastFrame() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  const BITMAPINFOHEADER* f = Format();
  std::lock_guard lock(g_frameMutex);
  // The kept frame may date from a smaller format. 320 x 240 at 24 bits is 230400 bytes, too few
  // for a 640 x 480 format with 921600, so it is not drawn rather than read past its end.
  // BeginPaint and EndPaint still run, or WM_PAINT would keep coming.
  if (f && f->biCompression == BI_RGB && g_lastFrame.size() >= DibImageBytes(*f)) {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    BITMAPINFO info{};
    info.bmiHeader = *f;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, rc.right, rc.bottom, 0, 0, f->biWidth, f->biHeight, g_lastFrame.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK CAviCapWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CAviCapWnd*>(GetProp(hwnd, kSelfProp));
  if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
  const WNDPROC base = self->baseProc_;
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background is erased, which avoids a flash between frames.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 0;
    case WM_DESTROY:
      // Disconnect needs hwnd_ and the property still in place, so it runs first. Then the
      // original procedure is restored and gets the message itself.
      self->Disconnect();
      RemoveProp(hwnd, kSelfProp);
      SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
      self->hwnd_ = nullptr;
      return CallWindowProc(base, hwnd, msg, wParam, lParam);
    case WM_PAINT: {
      const BITMAPINFOHEADER* f = self->Format();
      RECT rc{};
      GetClientRect(hwnd, &rc);
      // The capture window paints by itself only at the exact frame size; otherwise the kept frame
      // is stretched over the client area.
      if (self->Connected() && f && rc.right == f->biWidth && rc.bottom == f->biHeight) break;
      self->PaintLastFrame();
      return 0;
    }
    default:
      break;
  }
  return CallWindowProc(base, hwnd, msg, wParam, lParam);
}
