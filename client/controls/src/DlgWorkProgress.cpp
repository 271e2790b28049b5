/*
 * Shows a small modeless box with an animation and a Cancel button while the caller works on the
 * same thread. The constructor creates and shows the window; the caller then has to call
 * PumpMessages regularly, or neither repainting nor Cancel gets through. Cancelling clears the
 * caller's flag, posts a message to the window to notify and closes the box. The dialog template
 * and the animation bitmap are built in code and registered as resources.
 */
#include "DlgWorkProgress.h"

#include <cmath>
#include <vector>

#include "plat/gdi.h"
#include "plat/resource.h"

namespace {

constexpr int kFrameWidth = 48;
constexpr int kFrameCount = 8;
constexpr UINT kFrameMs = 500;

// The animation strip: a dot walking round a ring on white (transparent).
std::vector<BYTE>& AnimationStrip() {
  static std::vector<BYTE> bytes = [] {
    plat::Image strip;
    strip.width = kFrameWidth * kFrameCount;
    strip.height = kFrameWidth;
    strip.pixels.assign(std::size_t(strip.width) * strip.height, 0xFFFFFFFFu);
    for (int frame = 0; frame < kFrameCount; ++frame) {
      for (int dot = 0; dot < kFrameCount; ++dot) {
        // The dots sit at equal angles, and y grows downwards, so the highlight moves clockwise.
        // In frame 1, dot 1 lies at 45 degrees: cx = 48 + 24 + 11 = 83, cy = 24 + 11 = 35. Offsets
        // of at most 16 + 3 around 24 stay between 5 and 43, so no dot leaves its frame.
        const double angle = 6.283185307179586 * dot / kFrameCount;
        const int cx = frame * kFrameWidth + 24 + int(16 * std::cos(angle));
        const int cy = 24 + int(16 * std::sin(angle));
        const std::uint32_t colour = dot == frame ? 0xFF2060C0u : 0xFFB0B8C8u;
        for (int y = cy - 3; y <= cy + 3; ++y)
          for (int x = cx - 3; x <= cx + 3; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9) strip.pixels[std::size_t(y) * strip.width + x] = colour;
      }
    }
    std::vector<std::uint8_t> bmp;
    plat::EncodeBmp(strip, &bmp);
    return std::vector<BYTE>(bmp.begin(), bmp.end());
  }();
  return bytes;
}

PLAT_RESOURCES(WorkProgressResources) {
  plat::DialogResource d;
  d.id = IDD_WORK_PROGRESS;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  d.cx = 223;
  d.cy = 58;
  d.caption = "Working";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {ANIMATE_CLASS, IDC_WORK_ANIMATION, WS_CHILD | WS_VISIBLE, 0, 7, 7, 32, 32, ""},
      {"STATIC", IDC_WORK_MESSAGE, WS_CHILD | WS_VISIBLE, 0, 46, 10, 170, 24, ""},
      {"BUTTON", IDCANCEL, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 166, 38, 50, 14, "Cancel"},
  };
  plat::RegisterDialog(std::move(d));
  // The resource below receives only a pointer and a size; the function-local static keeps those
  // bytes alive until the program ends.
  const auto& strip = AnimationStrip();
  plat::BinaryResource bitmap;
  bitmap.kind = plat::ResourceKind::Bitmap;
  bitmap.id = IDB_WORK_ANIMATION;
  bitmap.bytes = strip.data();
  bitmap.size = strip.size();
  plat::RegisterBinary(bitmap);
}

}  // namespace

CDlgWorkProgress::CDlgWorkProgress(int* continueFlag, LPCTSTR title, LPCTSTR text, CWnd* notify, BOOL showCancel,
                                   UINT message)
    : continueFlag_(continueFlag), notify_(notify), message_(message) {
  // After a failed creation the object exists without a window; SetMessageText and Close test for
  // that and do nothing.
  if (!Create(IDD_WORK_PROGRESS, nullptr)) return;
  SetWindowText(title ? title : "Working");
  SetDlgItemText(IDC_WORK_MESSAGE, text ? text : "Click Cancel to cancel the operation");
  // The button keeps the hidden state of the resource; Escape still cancels.
  if (!showCancel) {
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
  }
  CBitmap strip;
  if (animation_.SubclassDlgItem(IDC_WORK_ANIMATION, this) && strip.LoadBitmap(IDB_WORK_ANIMATION)) {
    animation_.OpenStrip(static_cast<HBITMAP>(strip.GetSafeHandle()), kFrameWidth, RGB(255, 255, 255), kFrameMs);
    animation_.Play(0, 0xFFFF, UINT(-1));
  }
  CenterWindow(CWnd::FromHandle(GetDesktopWindow()));
  ShowWindow(SW_SHOW);
}

CDlgWorkProgress::~CDlgWorkProgress() {
  Close();
}

BOOL CDlgWorkProgress::OnInitDialog() { return CDialog::OnInitDialog(); }

int CDlgWorkProgress::PumpMessages() {
  CWinThread* thread = AfxGetThread();
  MSG msg;
  // Peeking without removing leaves the message for the pump, so the loop handles what is queued
  // and never waits for more.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    const BOOL more = thread ? thread->PumpMessage() : [] {
      MSG m;
      if (!GetMessage(&m, nullptr, 0, 0)) return FALSE;
      TranslateMessage(&m);
      DispatchMessage(&m);
      return TRUE;
    }();
    if (!more) {
      // The quit message was consumed here, so it is posted again for the outer message loop; 0
      // tells the caller to stop.
      PostQuitMessage(0);
      return 0;
    }
  }
  if (thread) {
    LONG idle = 0;
    // Idle work runs until OnIdle reports that none is left, since the thread's own loop gets no
    // turn meanwhile.
    while (thread->OnIdle(idle++)) {
    }
  }
  return 1;
}

void CDlgWorkProgress::SetMessageText(LPCTSTR text) {
  if (GetSafeHwnd()) SetDlgItemText(IDC_WORK_MESSAGE, text);
}

void CDlgWorkProgress::OnCancel() {
  // The flag belongs to the caller and must outlive this box. The base handler is not called,
  // because it would use EndDialog, which is meant for modal dialogs.
  if (continueFlag_) *continueFlag_ = 0;
  if (notify_ && notify_->GetSafeHwnd()) notify_->PostMessage(message_, 0, 0);
  Close();
}

void CDlgWorkProgress::Close() {
  // Makes a second call harmless, for instance the destructor's after a cancel.
  if (!GetSafeHwnd()) return;
  // Enabling comes before DestroyWindow, as a disabled window could not take the activation when
  // the box goes away.
  CWnd* main = AfxGetMainWnd();
  ::EnableWindow(main && main->GetSafeHwnd() ? main->GetSafeHwnd() : GetDesktopWindow(), TRUE);
  if (animation_.GetSafeHwnd()) animation_.Stop();
  DestroyWindow();
}
