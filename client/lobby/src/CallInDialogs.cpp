/*
 * Builds the dialogs around a call: two count-down dialogs, one to answer a call and one to wait
 * for its result, and a child panel whose button asks for a connection. SetRequest has to run
 * before a count-down dialog opens, because OnInitDialog takes the text and the starting time from
 * it. The shared WindowProc then counts down and calls OnTimeUp; the waiting dialog turns that
 * into a posted result, so an answer and a timeout end it along one path. The panel behaves
 * differently at site code 114, where its button follows the lecturer's presence.
 */
#include "CallInDialogs.h"

#include <cstdio>
#include <vector>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/controls.h"
#include "plat/resource.h"

namespace {

constexpr UINT kCountDownTimer = 1;
constexpr UINT kCountDownMs = 1000;
constexpr const char* kWaitingText = "접속 대기 중...";
constexpr const char* kCallText = "호출";
constexpr const char* kCancelCallText = "호출 취소";

// Shared by the request and wait templates. Controls with id 0xFFFF are fixed decoration, while
// OnInitDialog replaces the text "Message". The group box ends at y = 4 + 70 = 74, so the buttons
// at y = 80 lie below it.
std::vector<plat::DialogItemResource> CallInItems() {
  return {
      {"BUTTON", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 236, 70, ""},
      {"STATIC", IDC_CALLIN_MESSAGE, WS_VISIBLE, 0, 14, 14, 222, 32, "Message"},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 14, 52, 60, 10, "Time Remaining"},
      {PROGRESS_CLASS, IDC_CALLIN_PROGRESS, WS_VISIBLE | WS_BORDER, 0, 76, 51, 160, 10, ""},
  };
}

PLAT_RESOURCES(CallInResources) {
  plat::DialogResource request;
  request.id = IDD_CALLIN_REQUEST;
  request.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  request.cx = 250;
  request.cy = 100;
  request.caption = "Call In";
  request.items = CallInItems();
  request.items.push_back({"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 70, 80, 50, 14, "OK"});
  request.items.push_back({"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 130, 80, 50, 14, "Reject"});
  plat::RegisterDialog(std::move(request));

  plat::DialogResource wait;
  wait.id = IDD_CALLIN_WAIT;
  wait.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  wait.cx = 250;
  wait.cy = 80;
  wait.caption = "Call In";
  wait.items = CallInItems();
  plat::RegisterDialog(std::move(wait));

  plat::DialogResource connect;
  connect.id = IDD_CONNECT_REQUEST;
  connect.style = WS_CHILD | DS_SETFONT;
  connect.cx = 300;
  connect.cy = 200;
  connect.fontFace = "굴림";
  connect.fontPointSize = 12;
  // The text area lacks WS_VISIBLE: it just marks out the rectangle in which PaintText draws.
  connect.items = {
      {"BUTTON", IDC_CONNECT_CALL, WS_VISIBLE | WS_TABSTOP, 0, 110, 110, 80, 20, "연결요청"},
      {"STATIC", IDC_CONNECT_TEXT_AREA, 0, 0, 0, 0, 300, 100, ""},
  };
  plat::RegisterDialog(std::move(connect));
}

}  // namespace

// ===== the count-down

BOOL CCallInDialogBase::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetDlgItemText(IDC_CALLIN_MESSAGE, message_.c_str());
  // With zero or fewer seconds no timer starts and the dialog has no time limit. Otherwise the bar
  // starts full: 30 seconds give a range of 0 to 30 and position 30.
  if (seconds_ > 0) {
    HWND progress = ::GetDlgItem(m_hWnd, IDC_CALLIN_PROGRESS);
    ::SendMessage(progress, PBM_SETRANGE32, 0, seconds_);
    ::SendMessage(progress, PBM_SETPOS, seconds_, 0);
    SetTimer(kCountDownTimer, kCountDownMs, nullptr);
  }
  CenterWindow();
  return TRUE;
}

LRESULT CCallInDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kCountDownTimer) {
    // From seconds_ = 3 the ticks show 2 and 1, and the third reaches 0 and ends the count. The
    // timer stops before OnTimeUp, so the handler runs once even if it leaves the dialog open.
    --seconds_;
    if (seconds_ >= 1) {
      ::SendDlgItemMessage(m_hWnd, IDC_CALLIN_PROGRESS, PBM_SETPOS, seconds_, 0);
    } else {
      KillTimer(kCountDownTimer);
      OnTimeUp();
    }
    return 0;
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}

// ===== CDlgCallInRequest

CDlgCallInRequest::CDlgCallInRequest(CWnd* parent) : CCallInDialogBase(IDD_CALLIN_REQUEST, parent) {}

void CDlgCallInRequest::SetRequest(const std::string& callerId, const std::string& message, int seconds) {
  callerId_ = callerId;
  message_ = message;
  seconds_ = seconds;
}

// ===== CDlgCallInWait

CDlgCallInWait::CDlgCallInWait(CWnd* parent) : CCallInDialogBase(IDD_CALLIN_WAIT, parent) {}

BOOL CDlgCallInWait::OnInitDialog() {
  SetBackgroundColor(RGB(255, 255, 255), FALSE);
  return CCallInDialogBase::OnInitDialog();
}

void CDlgCallInWait::SetRequest(int kind, const std::string& message, int seconds) {
  kind_ = kind;
  message_ = message;
  seconds_ = seconds;
}

void CDlgCallInWait::OnTimeUp() { PostMessage(WM_CALLIN_RESULT, 0, 3); }

LRESULT CDlgCallInWait::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CALLIN_RESULT) {
    result_ = static_cast<int>(lParam);
    // Results 1 to 5 are final. A value such as 0 or 6 is kept in result_ but leaves the dialog
    // open and the count running. Stopping the timer keeps a late tick from posting another
    // result.
    if (result_ >= 1 && result_ <= 5) {
      KillTimer(kCountDownTimer);
      EndDialog(result_ == 1 ? IDOK : IDCANCEL);
    }
    return 0;
  }
  return CCallInDialogBase::WindowProc(message, wParam, lParam);
}

// Gives an empty string for results without a failure text, 1 among them.
std::string CallInResultText(int result, const std::string& alias) {
  const char* format = nullptr;
  switch (result) {
    case 2: format = "%s is initializing. Please call sometimes later."; break;
    case 3: format = "%s is already in a session. Please call sometimes later."; break;
    case 4: format = "%s has rejected your call."; break;
    case 5: format = "Call in timed out due to system problem at %s side. Please call sometimes later."; break;
    default: return {};
  }
  char text[512];
  std::snprintf(text, sizeof text, format, alias.c_str());
  return text;
}

// ===== CDlgConnectRequest

CDlgConnectRequest::CDlgConnectRequest(CWnd* parent) : CDialog(IDD_CONNECT_REQUEST, parent) {}

BOOL CDlgConnectRequest::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateButton();
  CenterWindow();
  return TRUE;
}

// Other sites keep the template's caption and an enabled button. At site 114, with no lecturer
// present, the button is disabled and callState_ falls back to 0, so the caption does not offer to
// cancel a call to someone who has left.
void CDlgConnectRequest::UpdateButton() {
  if (TheSettings().GetSiteCode() != 114) return;
  ConferenceController* controller = GetConferenceController();
  const bool lecturer = controller && controller->IsLecturerPresent();
  if (!lecturer) callState_ = 0;
  HWND button = ::GetDlgItem(m_hWnd, IDC_CONNECT_CALL);
  ::EnableWindow(button, lecturer);
  ::SetWindowText(button, callState_ ? kCancelCallText : kCallText);
}

void CDlgConnectRequest::OnCall() {
  if (TheSettings().GetSiteCode() == 114) {
    ConferenceController* controller = GetConferenceController();
    if (controller && controller->IsLecturerPresent()) {
      TheUserMessageChannel().SendUserMessage19To({controller->GetCurrentOwnerId()}, 1);
      callState_ = !callState_;
    }
  } else {
    std::vector<std::string> supporters;
    const CUserList& users = TheUserDirectory();
    for (int i = 0; i < users.GetCount(); ++i) {
      if (std::string(users.GetAt(i)->userType) == "tarvSupportor") supporters.emplace_back(users.GetAt(i)->userId);
    }
    if (!supporters.empty()) TheUserMessageChannel().SendUserMessage19To(supporters, 1);
  }
  UpdateButton();
}

void CDlgConnectRequest::Layout(int cx, int cy) {
  HWND area = ::GetDlgItem(m_hWnd, IDC_CONNECT_TEXT_AREA);
  ::MoveWindow(area, 0, 0, cx, cy / 2, TRUE);
  HWND button = ::GetDlgItem(m_hWnd, IDC_CONNECT_CALL);
  RECT r{};
  ::GetWindowRect(button, &r);
  // Only differences are used, so the screen coordinates need no conversion. A 300 by 200 area and
  // an 80 by 20 button give x = (300 - 80) / 2 = 110 and y = 200 / 2 + 10 = 110.
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  ::MoveWindow(button, (cx - width) / 2, cy / 2 + 10, width, height, TRUE);
}

void CDlgConnectRequest::PaintText(HDC dc) {
  RECT area{};
  HWND item = ::GetDlgItem(m_hWnd, IDC_CONNECT_TEXT_AREA);
  ::GetWindowRect(item, &area);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
  // A negative height means character height: 48 points at 96 dpi give -(48 * 96 / 72) = -64.
  HFONT font = ::CreateFont(-::MulDiv(48, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, 0, 0, 0,
                            DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(255, 0, 0));
  ::DrawText(dc, kWaitingText, -1, &area, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}

// At site 114 a cancel, such as from Escape, is ignored; kConnectCloseMessage still closes the
// panel through OnOK.
void CDlgConnectRequest::OnCancel() {
  if (TheSettings().GetSiteCode() == 114) return;
  CDialog::OnCancel();
}

LRESULT CDlgConnectRequest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: Layout(LOWORD(lParam), HIWORD(lParam)); break;
    case WM_PAINT: {
      // The base class paints first and validates the window, then the text is drawn on top
      // through a separate DC. In the other order the background could cover the text.
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      HDC dc = ::GetDC(m_hWnd);
      PaintText(dc);
      ::ReleaseDC(m_hWnd, dc);
      return result;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_CONNECT_CALL) {
        OnCall();
        return 0;
      }
      break;
    case kConnectCloseMessage: OnOK(); return 0;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
