/*
 * Holds a student in a modal window until a room number is known, driven by timers that fire once
 * and are started again by their own handler. OnInitDialog picks the texts and the first timers by
 * site code; where the teacher must be found first, a search timer settles teacherId_ before
 * kAskTeacher takes over. The answer reaches OnTeacherReply through the user message channel, and
 * a room number in it posts IDOK, which lets OnOK close the window. Site 136 skips that exchange:
 * a successful probe posts IDOK by itself.
 */
#include "LectureWaitDialog.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "GlobalSettings.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "FieldSplitter.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/resource.h"

namespace {

constexpr const char* kTeacherNotOnline = "The teacher(%s) is not online yet. Please wait...";
constexpr const char* kPreparing = "Prepparing lecture session. Please wait...";
constexpr const char* kCloseQuestion = "Do you want to close the program?.";

PLAT_RESOURCES(LectureWaitResources) {
  plat::DialogResource d;
  d.id = IDD_LECTURE_WAIT;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  d.cx = 230;
  d.cy = 130;
  d.caption = "Checking lecture room status";
  d.items = {
      {"STATIC", IDC_WAIT_STATUS, 0, 0, 7, 7, 216, 20, ""},
      {"BUTTON", IDC_WAIT_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 7, 30, 216, 70, "[  Status  ]"},
      {"STATIC", IDC_WAIT_TEACHER_LABEL, WS_VISIBLE, 0, 14, 44, 60, 10, "Teacher Name"},
      {"EDIT", IDC_WAIT_TEACHER, WS_VISIBLE | WS_BORDER | ES_READONLY, 0, 80, 42, 136, 12, ""},
      {"STATIC", IDC_WAIT_START_LABEL, WS_VISIBLE, 0, 14, 62, 60, 10, "Start time"},
      {"EDIT", IDC_WAIT_START, WS_VISIBLE | WS_BORDER | ES_READONLY, 0, 80, 60, 136, 12, ""},
      {"STATIC", IDC_WAIT_DURATION_LABEL, WS_VISIBLE, 0, 14, 80, 60, 10, "Duration"},
      {"EDIT", IDC_WAIT_DURATION, WS_VISIBLE | WS_BORDER | ES_READONLY, 0, 80, 78, 40, 12, ""},
      {"STATIC", IDC_WAIT_MINUTES_LABEL, WS_VISIBLE, 0, 124, 80, 30, 10, "Min"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 90, 108, 50, 15, "Exit"},
  };
  plat::RegisterDialog(std::move(d));
}

std::string Format(const char* pattern, const std::string& value) {
  char text[512];
  // snprintf cuts the result at 511 characters, so a long id cannot overrun the buffer.
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

int Site() { return TheSettings().GetSiteCode(); }
bool SiteIn(std::initializer_list<int> sites) {
  for (int site : sites)
    if (Site() == site) return true;
  return false;
}

}  // namespace

std::string LectureStartShown(const std::string& text) {
  // A dashed date with two-digit month and day has 10 characters; eight digits alone are refused
  // and pass only when more text, such as a time, follows.
  if (text.size() <= 9) return "Unknown";
  std::tm when{};
  const char* end = strptime(text.c_str(), "%Y-%m-%d", &when);
  if (!end) end = strptime(text.c_str(), "%Y%m%d", &when);
  if (!end) return "Unknown";
  // mktime normalises the fields and works out the weekday that %A prints; -1 lets it decide on
  // daylight saving itself.
  when.tm_isdst = -1;
  if (std::mktime(&when) == static_cast<std::time_t>(-1)) return "Unknown";
  char shown[128];
  std::strftime(shown, sizeof shown, "%A, %B %d, %Y", &when);
  return shown;
}

CDlgLectureWait::CDlgLectureWait(CWnd* parent) : CDialog(IDD_LECTURE_WAIT, parent) {
  // The callback holds this dialog's address and is live before the window exists. The destructor
  // must clear it, or a late answer would reach a destroyed object.
  TheUserMessageChannel().SetSeatReplyCallback(
      [this](const char* sender, const char* payload, int length) { OnTeacherReply(sender, payload, length); });
}

CDlgLectureWait::~CDlgLectureWait() { TheUserMessageChannel().SetSeatReplyCallback(nullptr); }

void CDlgLectureWait::Start(UINT_PTR id, UINT periodMs) {
  SetTimer(id, periodMs, nullptr);
  // One bit per timer id: kFindCourseTeacher (2) sets bit value 4.
  running_ |= 1u << id;
}

void CDlgLectureWait::Stop(UINT_PTR id) {
  KillTimer(id);
  running_ &= ~(1u << id);
}

void CDlgLectureWait::HideTeacherFields(bool hideGroup) {
  for (UINT id : {IDC_WAIT_TEACHER_LABEL, IDC_WAIT_START_LABEL, IDC_WAIT_DURATION_LABEL, IDC_WAIT_MINUTES_LABEL,
                  IDC_WAIT_TEACHER, IDC_WAIT_START, IDC_WAIT_DURATION})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  if (hideGroup) ::ShowWindow(::GetDlgItem(m_hWnd, IDC_WAIT_GROUP), SW_HIDE);
}

BOOL CDlgLectureWait::OnInitDialog() {
  CDialog::OnInitDialog();
  GlobalSettings& s = TheSettings();
  // At site 149 this is a class key at first; kFindLectureRoom replaces it with the lecturer it
  // finds.
  teacherId_ = Site() == 149 ? s.ClassKeyText : s.RoomKey;
  const std::string title = s.GetProgramTitle();
  auto defaultTimers = [&] {
    // At site 108 a MaxUsers of 4 looks up the lecturer first, while 3 asks teacherId_ directly.
    const bool findRoomFirst = Site() == 149 || (Site() == 108 && s.MaxUsers > 3);
    if (findRoomFirst) Start(kFindLectureRoom, 100);
    else Start(kAskTeacher, 2000);
    Start(kKeepAlive, 30000);
  };
  bool teacherFields = false;
  // Tested on OriginalSiteCode and ahead of the other branches, so it wins whatever the current
  // site code is. It starts no keep-alive timer.
  if (s.OriginalSiteCode == 152) {
    SetWindowText("회의실 정보 확인 중...");
    HideTeacherFields(false);
    status_ = Format(kTeacherNotOnline, teacherId_);
    Start(kAskTeacher, 2000);
  } else if (SiteIn({111, 154, 165})) {
    HideTeacherFields(false);
    status_ = Format(kTeacherNotOnline, teacherId_);
    // The keep-alive timer waits until this search has found a teacher.
    Start(kFindCourseTeacher, 100);
  } else if (Site() == 136) {
    SetWindowText(title.c_str());
    HideTeacherFields(false);
    Start(kProbeTeacher, 100);
  } else if (SiteIn({105, 116})) {
    SetWindowText("화상 면회실");
    HideTeacherFields(true);
    // Only the button's size is taken from its screen rectangle; MoveWindow gets client
    // coordinates, centred and 10 pixels above the bottom.
    CRect client, button;
    GetClientRect(&client);
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDCANCEL), &button);
    ::MoveWindow(::GetDlgItem(m_hWnd, IDCANCEL), (client.Width() - button.Width()) / 2,
                 client.Height() - button.Height() - 10, button.Width(), button.Height(), TRUE);
    status_ = "The teacher is not online yet. Please wait...";
    defaultTimers();
  } else if (Site() == 75) {
    HideTeacherFields(false);
    status_ = Format(kTeacherNotOnline, teacherId_);
    teacherFields = true;
    defaultTimers();
  } else if (Site() == 129) {
    SetWindowText(title.c_str());
    HideTeacherFields(false);
    status_ = "The room admin is not online yet. Please wait...";
    defaultTimers();
  } else {
    status_ = Format(kTeacherNotOnline, teacherId_);
    teacherFields = true;
    defaultTimers();
  }
  if (teacherFields) {
    // The local directory comes first, and an alias there also moves the status on to "preparing".
    // The server request supplies only a name, so the status stays "not online".
    const std::string alias = TheUserDirectory().GetAlias(teacherId_.c_str());
    if (!alias.empty()) {
      teacherName_ = alias;
      status_ = kPreparing;
    } else {
      std::string asked;
      if (TheServerLink().SendUserAliasRequest(teacherId_.c_str(), asked) && !asked.empty()) teacherName_ = asked;
    }
    SetDlgItemText(IDC_WAIT_TEACHER, teacherName_.c_str());
    SetDlgItemText(IDC_WAIT_START, LectureStartShown(s.LectureStartText).c_str());
    SetDlgItemText(IDC_WAIT_DURATION, std::to_string(s.LectureDuration).c_str());
  }
  return TRUE;
}

void CDlgLectureWait::SetStatus(const std::string& text) {
  // Timer ticks set the same text again and again; returning early spares the redraw.
  if (text == status_) return;
  status_ = text;
  Invalidate();
}

void CDlgLectureWait::AskTeacher() {
  TheUserMessageChannel().SendUserMessage30(teacherId_.c_str(), TheSettings().RoomName);
}

void CDlgLectureWait::OnTimerTick(UINT_PTR id) {
  GlobalSettings& s = TheSettings();
  // Makes each tick a one-shot: the next period starts only when a case calls Start after its
  // work, and a case that does not leaves its timer off.
  Stop(id);
  switch (id) {
    case kAskTeacher:
      if (TheUserDirectory().Contains(teacherId_.c_str())) {
        AskTeacher();
        if (SiteIn({105, 116})) Invalidate();
        else SetStatus(kPreparing);
      }
      // Started again whether or not the teacher was listed, so the question repeats every two
      // seconds until the dialog ends.
      Start(kAskTeacher, 2000);
      break;
    case kKeepAlive:
      // The conditions are tested at each tick, so the timer keeps running even while nothing is
      // sent.
      if (TheServerOptions().GetStartTimeOption() && s.IsLecturer == 0)
        TheServerLink().SendLectureSessionRequest(s.ClassIdText.c_str(), s.ClassNoText.c_str(),
                                                  s.ClassInfoText.c_str(), s.LectureValue, 0);
      Start(kKeepAlive, 30000);
      break;
    case kFindCourseTeacher: {
      std::vector<char> buffer(38400, 0);
      // Passed in as the buffer's size; the std::min below keeps Split inside the buffer whatever
      // length comes back.
      int length = static_cast<int>(buffer.size());
      CFieldSplitter fields;
      if (TheServerLink().SendCommand740Request(s.CompanyRoomKey.c_str(), buffer.data(), length))
        fields.Split(buffer.data(), std::min(length, static_cast<int>(buffer.size())));
      // A failed request leaves the splitter unfilled and is handled like an answer that is too
      // short: the search repeats after a second.
      if (fields.GetFieldCount() >= 3) {
        teacherId_ = fields.GetField(0);
        Start(kAskTeacher, 2000);
        Start(kKeepAlive, 30000);
      } else {
        Start(kFindCourseTeacher, 1000);
      }
      break;
    }
    case kFindLectureRoom: {
      std::string lecturer;
      if (CServerSql().FindLectureRoomLecturer(teacherId_.c_str(), lecturer)) {
        teacherId_ = lecturer;
        // Asks at once instead of waiting for the first kAskTeacher tick in two seconds.
        if (TheUserDirectory().Contains(teacherId_.c_str())) AskTeacher();
        Start(kAskTeacher, 2000);
      } else {
        Start(kFindLectureRoom, 2000);
      }
      break;
    }
    case kProbeTeacher: {
      std::vector<char> buffer(38400, 0);
      int length = static_cast<int>(buffer.size());
      // Posted rather than called, so the dialog ends after this tick has returned. OnOK accepts
      // it without a room number at site 136, the one site that starts this timer.
      if (TheServerLink().SendCommand62Request(teacherId_.c_str(), buffer.data(), length)) PostMessage(WM_COMMAND, IDOK);
      else Start(kProbeTeacher, 3000);
      break;
    }
    default: break;
  }
}

void CDlgLectureWait::OnTeacherReply(const char* senderId, const char* payload, int length) {
  // Only the awaited teacher may answer; the id is compared without regard to case.
  if (!senderId || strcasecmp(senderId, teacherId_.c_str()) != 0 || !payload || length <= 0) return;
  // Copied by length, so the payload need not end in a zero byte.
  const std::string text(payload, static_cast<size_t>(length));
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return;
  // Anything after a second comma is dropped: "12,Ready,x" gives room 12 and status "Ready".
  const size_t next = text.find(',', comma + 1);
  roomNumber_ = std::atoi(text.substr(0, comma).c_str());
  status_ = text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
  // Room 0, which atoi also gives for a text that is no number, only updates the status shown. The
  // window handle is tested because an answer may come before the window is created.
  if (roomNumber_ != 0) PostMessage(WM_COMMAND, IDOK);
  else if (m_hWnd) Invalidate();
}

void CDlgLectureWait::OnOK() {
  // Enter also raises IDOK in a dialog, so without a room number the command is ignored.
  if (roomNumber_ != 0 || Site() == 136) EndDialog(IDOK);
}

void CDlgLectureWait::OnCancel() {
  if (::MessageBox(m_hWnd, kCloseQuestion, TheSettings().GetProgramTitle().c_str(),
                   MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES)
    EndDialog(IDCANCEL);
}

namespace {

// Draws a text centred in `area` in a colour and a size in points.
void DrawCentred(HDC dc, const std::string& text, RECT area, COLORREF colour, int points, UINT format) {
  // A negative height asks for the character height in pixels, here at 96 dots per inch: 10 points
  // give -13, 12 points give -16.
  HFONT font = ::CreateFont(-points * 96 / 72, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  ::SetTextColor(dc, colour);
  ::DrawText(dc, text.c_str(), -1, &area, DT_CENTER | format);
  // A font must not be deleted while selected, so the old one goes back first. When no font could
  // be created, the text was drawn in the context's current one.
  if (font) {
    ::SelectObject(dc, old);
    ::DeleteObject(font);
  }
}

}  // namespace

void CDlgLectureWait::Paint() {
  HDC dc = ::GetDC(m_hWnd);
  ::SetBkMode(dc, TRANSPARENT);
  // The status control is created without WS_VISIBLE and serves only as a placeholder: its
  // rectangle says where the text is drawn. Sites 105 and 116 use the client area without its
  // lowest 100 pixels instead.
  CRect area;
  if (SiteIn({105, 116})) {
    GetClientRect(&area);
    area.bottom -= 100;
  } else {
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_WAIT_STATUS), &area);
    ScreenToClient(&area);
  }
  // Broken into lines where the status is wider than its area.
  DrawCentred(dc, status_, area, RGB(0, 0, 255), 10, DT_WORDBREAK);
  CRect group;
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_WAIT_GROUP), &group);
  ScreenToClient(&group);
  if (Site() == 75) {
    CRect name = group;
    // Cutting 120 pixels off the bottom lifts the vertically centred name by 60.
    name.bottom -= 120;
    DrawCentred(dc, Format("Teacher Name : %s", teacherName_), name, RGB(0, 0, 0), 12, DT_VCENTER | DT_SINGLELINE);
  } else if (SiteIn({111, 129, 136, 154, 165})) {
    DrawCentred(dc, "Please wait...", group, RGB(0, 0, 255), 10, DT_VCENTER | DT_SINGLELINE);
  }
  ::ReleaseDC(m_hWnd, dc);
}

LRESULT CDlgLectureWait::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    OnTimerTick(wParam);
    return 0;
  }
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  // Runs after the base class has handled the message, so the texts land on top of what it
  // painted; Paint therefore takes its own device context with GetDC.
  if (message == WM_PAINT) Paint();
  return result;
}
