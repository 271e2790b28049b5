// The camera step: the camera list and a live preview through brxcamx (mode
// 1) or the camera kit (mode 2). Frames arrive on the capture thread; they
// are copied there and drawn into the preview area on the page's thread.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "CaptureSources.h"
#include "DeviceCheck.h"
#include "brxcamx.h"
#include "plat/clock.h"
#include "plat/controls.h"
#include "plat/dialog.h"

namespace devcheck {

namespace {

constexpr UINT_PTR kStartTimer = 1;
constexpr UINT kStartDelayMs = 500;
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr double kPreviewFrameRate = 15.0;
// This bounds a single wait, not the whole search: a camera that never connects costs three
// seconds, then the loop in OnTimer goes on to the next.
constexpr std::uint64_t kKitWaitMs = 3000;

// The page the capture callbacks draw into (one page exists at a time).
std::mutex g_pageMutex;
// Guarded by g_pageMutex, which a callback holds through its whole TakeFrame call, so the pointer
// can't be cleared midway. Locks are taken in the order g_pageMutex, then frameMutex_; the reverse
// order could deadlock.
CDeviceCheckCameraPage* g_page = nullptr;

using avengines::SplitBars;

// The kit reports state changes later on the platform clock; each wait is bounded.
bool WaitForKit(CameraKit* kit, bool (CameraKit::*state)(), bool wanted) {
  const std::uint64_t start = plat::GetClock().NowMs();
  const auto realStart = std::chrono::steady_clock::now();
  while ((kit->*state)() != wanted) {
    // Whichever clock reaches 3000 ms first ends the wait, so a platform clock that stands still
    // can't hang the page.
    if (plat::GetClock().NowMs() - start >= kKitWaitMs ||
        std::chrono::steady_clock::now() - realStart >= std::chrono::milliseconds(kKitWaitMs))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

using avengines::FindKitMode;
using avengines::KitCameraUsable;

// The static's initialiser registers the class once per process. If that fails, CreateWindowEx
// finds no class and the caller sees null.
HWND CreateHiddenChild(HWND parent, int id) {
  static const bool registered = [] {
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = "PLMTDCkrCaptureWindow";
    return RegisterClassA(&cls) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, "PLMTDCkrCaptureWindow", "", WS_CHILD, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

}  // namespace

HWND CDeviceCheckCameraPage::Create(HWND wizard) {
  return CreateDialogParam(Module(), MAKEINTRESOURCE(IDD_CAMERA), wizard, Proc, 0);
}

CDeviceCheckCameraPage* CDeviceCheckCameraPage::FromWindow(HWND page) {
  return reinterpret_cast<CDeviceCheckCameraPage*>(GetWindowLongPtr(page, DWLP_USER));
}

INT_PTR CALLBACK CDeviceCheckCameraPage::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  // Null until WM_INITDIALOG has stored the page. A dialog can get messages before that one, so
  // the other cases test self first.
  CDeviceCheckCameraPage* self = FromWindow(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      self = new CDeviceCheckCameraPage(hwnd);
      SetWindowLongPtr(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      self->OnInit();
      return TRUE;
    case WM_TIMER:
      if (self && wParam == kStartTimer) self->OnTimer();
      return TRUE;
    case WM_COMMAND:
      if (!self) return TRUE;
      if (LOWORD(wParam) == IDC_CAMERA_LIST && HIWORD(wParam) == CBN_SELCHANGE) self->OnCameraChange();
      if (LOWORD(wParam) == IDC_FORMAT && HIWORD(wParam) == BN_CLICKED) self->OnFormat();
      if (LOWORD(wParam) == IDC_SOURCE && HIWORD(wParam) == BN_CLICKED) self->OnSource();
      return TRUE;
    case kFrameMessage:
      if (self) self->PaintFrame();
      return TRUE;
    case WM_DESTROY:
      if (self) {
        // Must come before the delete, because it ends the capture whose callbacks write into this
        // object.
        self->OnDestroy();
        delete self;
        SetWindowLongPtr(hwnd, DWLP_USER, 0);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void CDeviceCheckCameraPage::OnInit() {
  const int mode = Settings().captureMode;
  // The format and source dialogs belong to the capture window of the default mode, so modes 1 and
  // 2 have no use for their buttons.
  if (mode == 1 || mode == 2) {
    ShowWindow(Item(IDC_FORMAT), SW_HIDE);
    ShowWindow(Item(IDC_SOURCE), SW_HIDE);
  }
  UpdateButtons();
  {
    std::lock_guard lock(g_pageMutex);
    g_page = this;
  }
  SetTimer(hwnd_, kStartTimer, kStartDelayMs, nullptr);
}

void CDeviceCheckCameraPage::UpdateButtons() {
  EnableWindow(Item(IDC_FORMAT), cameraReady_);
  EnableWindow(Item(IDC_SOURCE), cameraReady_);
}

// Runs once per page: lists the cameras of the chosen mode, then previews the one from the
// settings. An early return inside the switch leaves sourceReady_ false, which makes
// OnCameraChange ignore the list.
void CDeviceCheckCameraPage::OnTimer() {
  KillTimer(hwnd_, kStartTimer);
  HWND list = Item(IDC_CAMERA_LIST);
  std::vector<std::string> names;
  switch (Settings().captureMode) {
    case 1: {
      rplWindow_ = CreateHiddenChild(hwnd_, kRplWindowId);
      if (!rplWindow_) return;
      RPL_Initialize(rplWindow_, kRplWindowId);
      char text[1024] = {};
      RPL_EnumVideoDev(text);
      names = SplitBars(text);
      sourceReady_ = true;
      break;
    }
    case 2: {
      kit_ = AcquireCameraKit();
      if (!kit_) return;
      if (!kit_->Initialize() || !WaitForKit(kit_, &CameraKit::IsInitialized, true)) return;
      for (int d = 0; d < kit_->GetDeviceCount(); ++d) {
        // Usability can only be asked of a connected device, so each one is connected, tested and
        // disconnected before the next.
        if (!kit_->Connect(d) || !WaitForKit(kit_, &CameraKit::IsConnected, true)) continue;
        if (KitCameraUsable(kit_)) {
          char name[256] = {};
          kit_->GetDeviceName(d, name, sizeof name);
          names.push_back(name);
          // Keeps list rows and kit numbers in step when devices are skipped. With devices 0, 1
          // and 2 and only 1 unusable, kitCameras_ is {0, 2}, so list row 1 connects device 2.
          kitCameras_.push_back(d);
        }
        kit_->Disconnect();
        WaitForKit(kit_, &CameraKit::IsConnected, false);
      }
      sourceReady_ = true;
      break;
    }
    default: {
      if (!CreateAviCap()) return;
      std::vector<UINT> numbers;
      aviCap_->GetDriverLists(&names, nullptr, &numbers);
      sourceReady_ = true;
      break;
    }
  }
  for (const std::string& n : names) SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  if (names.empty()) return;
  DeviceCheckSettings& s = Settings();
  // A negative index (the settings' "none chosen yet") is out of range like one past the end.
  if (s.cameraIndex < 0 || s.cameraIndex >= int(names.size())) s.cameraIndex = 0;
  // CB_SETCURSEL sends no CBN_SELCHANGE, so OnCameraChange doesn't run here and the preview has to
  // be started explicitly.
  SendMessage(list, CB_SETCURSEL, WPARAM(s.cameraIndex), 0);
  cameraReady_ = StartPreview(s.cameraIndex);
  UpdateButtons();
}

void CDeviceCheckCameraPage::OnCameraChange() {
  if (!sourceReady_) return;
  const int camera = int(SendMessage(Item(IDC_CAMERA_LIST), CB_GETCURSEL, 0, 0));
  if (camera < 0) return;
  StopPreview();
  cameraReady_ = StartPreview(camera);
  // Stored only on success, so a camera that fails to start doesn't replace the earlier choice.
  if (cameraReady_) Settings().cameraIndex = camera;
  UpdateButtons();
}

// Replaces any earlier capture window with a new one filling the preview area, while the hidden
// holder is made once and kept. On failure aviCap_ stays null, which StartPreview then answers
// with false.
bool CDeviceCheckCameraPage::CreateAviCap() {
  aviCap_.reset();
  if (!aviHolder_) aviHolder_ = CreateHiddenChild(hwnd_, kAviCapWindowId);
  if (!aviHolder_) return false;
  HWND area = Item(IDC_PREVIEW_AREA);
  RECT client{};
  GetClientRect(area, &client);
  aviCap_ = std::make_unique<CAviCapWnd>(CAviCapWnd::Owner::DeviceCheck);
  if (!aviCap_->Create(WS_CHILD | WS_VISIBLE, client, area, 1)) {
    aviCap_.reset();
    return false;
  }
  return true;
}

void CDeviceCheckCameraPage::OnFormat() {
  if (!cameraReady_ || !aviCap_) return;
  aviCap_->ShowFormatDialog();
  // The dialog may have changed the frame size, so the size now in force goes back to the
  // settings, where the next StartPreview picks it up.
  if (const BITMAPINFOHEADER* f = aviCap_->Format()) {
    Settings().width = f->biWidth;
    Settings().height = f->biHeight;
  }
}

void CDeviceCheckCameraPage::OnSource() {
  if (cameraReady_ && aviCap_) aviCap_->ShowSourceDialog();
}

bool CDeviceCheckCameraPage::StartPreview(int camera) {
  const DeviceCheckSettings& s = Settings();
  if (s.captureMode == 0) {
    if (!aviCap_) return false;
    CAviCapWnd& window = *aviCap_;
    if (window.ConnectedIndex() >= 0) window.Disconnect();
    if (!window.Connect(camera) || !window.Format()) return false;
    window.SetScale();
    BITMAPINFO format{};
    // Copying the driver's header first keeps its values in the fields not set below. At 320 x 240
    // the image size becomes 320 * 240 * 3 = 230,400 bytes.
    format.bmiHeader = *window.Format();
    format.bmiHeader.biWidth = s.width;
    format.bmiHeader.biHeight = s.height;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    format.bmiHeader.biSizeImage = DWORD(s.width * s.height * 3);
    window.SetFormat(&format);
    window.SetOverlay(0);
    window.SetPreviewRate(66);
    CaptureDeviceInfo info{};
    window.GetDeviceInfo(&info);
    window.SetPreview(1);
    return true;
  }
  if (Settings().captureMode == 1) {
    char dialogs[1024] = {};
    if (RPL_SelectDevices(camera, -1, dialogs) <= 0) return false;
    rplSelected_ = true;
    RPL_SetPreviewParent(rplWindow_);
    RPL_StopCapture();
    RPL_SetVideoFormat(s.width, s.height);
    RPL_SetPreviewRect(0, 0, 0, 0);
    RPL_StartPreview(0, kPreviewFrameRate, RplFrame);
    return true;
  }
  if (!kit_ || camera >= int(kitCameras_.size())) return false;  // mode 2
  if (!kit_->Connect(kitCameras_[std::size_t(camera)]) || !WaitForKit(kit_, &CameraKit::IsConnected, true))
    return false;
  const int mode = FindKitMode(kit_, s.width, s.height);
  if (mode < 0 || !kit_->SelectMode(mode) || !kit_->StartCapture(KitFrame, this)) {
    // Undoes the connection made above, so a failed start leaves the kit ready for the next
    // Connect.
    kit_->Disconnect();
    WaitForKit(kit_, &CameraKit::IsConnected, false);
    return false;
  }
  return true;
}

void CDeviceCheckCameraPage::StopPreview() {
  if (Settings().captureMode == 0) {
    // A camera change builds the capture window anew.
    CreateAviCap();
    return;
  }
  if (Settings().captureMode == 1) {
    if (!rplSelected_) return;
    RPL_StopPreview();
    RPL_UnselectDevices();
    rplSelected_ = false;
    return;
  }
  if (!kit_) return;
  kit_->StopCapture();
  WaitForKit(kit_, &CameraKit::IsCapturing, false);
  // A StartPreview that failed has already disconnected the kit, so there may be nothing left to
  // disconnect.
  if (kit_->IsConnected()) {
    kit_->Disconnect();
    WaitForKit(kit_, &CameraKit::IsConnected, false);
  }
}

void CDeviceCheckCameraPage::ReleaseSource() {
  aviCap_.reset();
  if (aviHolder_) DestroyWindow(aviHolder_);
  aviHolder_ = nullptr;
  if (rplWindow_) {
    // The library was initialised with rplWindow_, so it is stopped and finalised before that
    // window is destroyed.
    RPL_StopPreview();
    rplSelected_ = false;
    RPL_ReleaseDevices();
    RPL_Finalize();
    DestroyWindow(rplWindow_);
    rplWindow_ = nullptr;
  }
  if (kit_) {
    // StopPreview picks its branch from Settings().captureMode, so the mode must still be 2 here
    // for the kit's capture to be stopped.
    StopPreview();
    kit_->Uninitialize();
    WaitForKit(kit_, &CameraKit::IsInitialized, false);
    ReleaseCameraKit(kit_);
    kit_ = nullptr;
  }
}

void CDeviceCheckCameraPage::OnDestroy() {
  KillTimer(hwnd_, kStartTimer);
  // Done before g_pageMutex is taken: a callback in progress needs that mutex, and waiting for the
  // capture to end while holding it would stall both threads.
  ReleaseSource();
  std::lock_guard lock(g_pageMutex);
  if (g_page == this) g_page = nullptr;
}

void CDeviceCheckCameraPage::TakeFrame(const BITMAPINFOHEADER& format, const BYTE* pixels) {
  // Rows of a 24-bit bitmap are padded to a multiple of four bytes: a width of 320 gives 960, and
  // 322 gives 966, rounded up to 968.
  const long stride = ((long(format.biWidth) * 3 + 3) & ~3L);
  const long height = format.biHeight < 0 ? -long(format.biHeight) : long(format.biHeight);
  if (format.biBitCount != 24 || format.biWidth <= 0 || height <= 0) return;
  const std::size_t bytes = std::size_t(stride) * std::size_t(height);
  // A size of zero is allowed for uncompressed bitmaps and counts as unknown. A stated size below
  // the padded total drops the frame, since the copy would read past its end.
  if (format.biSizeImage && format.biSizeImage < bytes) return;
  std::lock_guard lock(frameMutex_);
  frameFormat_ = format;
  frame_.assign(pixels, pixels + bytes);
  // At most one paint message is outstanding. Frames that arrive before it is handled overwrite
  // frame_, so a slow page skips to the newest picture instead of falling behind.
  if (!framePending_) {
    framePending_ = true;
    PostMessage(hwnd_, kFrameMessage, 0, 0);
  }
}

void CDeviceCheckCameraPage::RplFrame(BITMAPINFOHEADER* format, BYTE* pixels) {
  std::lock_guard lock(g_pageMutex);
  if (g_page && format && pixels) g_page->TakeFrame(*format, pixels);
}

// Wraps the kit's image in a bitmap header so that both capture libraries share TakeFrame. The
// page comes from g_page rather than the user pointer, so a late call finds null once the page is
// gone.
int CDeviceCheckCameraPage::KitFrame(const CameraKitImage* image, void*) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = image->width;
  header.biHeight = image->height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = DWORD(image->stride * image->height);
  std::lock_guard lock(g_pageMutex);
  if (g_page) g_page->TakeFrame(header, image->pixels);
  return 1;
}

void CDeviceCheckCameraPage::PaintFrame() {
  std::lock_guard lock(frameMutex_);
  // Cleared before the early returns below; otherwise a failed paint would leave it set and
  // TakeFrame would never post again.
  framePending_ = false;
  if (frame_.empty()) return;
  HWND area = Item(IDC_PREVIEW_AREA);
  RECT client{};
  GetClientRect(area, &client);
  HDC dc = GetDC(area);
  if (!dc) return;
  BITMAPINFO info{};
  info.bmiHeader = frameFormat_;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, COLORONCOLOR);
  // A negative height marks a top-down bitmap. The header keeps the sign, while the source
  // rectangle needs the positive value.
  StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, frameFormat_.biWidth,
                frameFormat_.biHeight < 0 ? -frameFormat_.biHeight : frameFormat_.biHeight, frame_.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(area, dc);
  ++framesShown_;
}

}  // namespace devcheck
