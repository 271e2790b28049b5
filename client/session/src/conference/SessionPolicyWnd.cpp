/*
 * Runs the talk right policy of a conference from a timer on a child window. Start chooses the
 * mode: nonzero hands the talk right to queued users one at a time, zero makes this client leave
 * once its own right has lasted too long. Both work on TheTalkRightList and the server options.
 * Create must come before Start, because the timer needs the window.
 */
#include "SessionPolicyWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ConferenceController.h"
#include "FieldSplitter.h"
#include "GlobalSettings.h"
#include "PushTargets.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "UserIdentity.h"

namespace {

CSessionPolicyWnd* g_policyWnd = nullptr;

// Talk slots and time limit of the server options (clamped when they are read).
int TalkSlots() { return TheServerOptions().D[4]; }
int TimeLimitMinutes() { return TheServerOptions().D[6]; }

}  // namespace

CSessionPolicyWnd* GetSessionPolicyWnd() { return g_policyWnd; }

CSessionPolicyWnd::CSessionPolicyWnd() : m_now([] { return std::time(nullptr); }) { g_policyWnd = this; }

CSessionPolicyWnd::~CSessionPolicyWnd() {
  if (GetSafeHwnd()) DestroyWindow();
  // Cleared only if it still points here, so destroying an older object does not unregister a
  // newer one.
  if (g_policyWnd == this) g_policyWnd = nullptr;
}

BOOL CSessionPolicyWnd::Create(CWnd* parent) {
  // A child of zero size without WS_VISIBLE: it only receives timer messages. For a child window
  // the menu argument carries its id.
  return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 0, 0, parent ? parent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(kSessionPolicyWndId));
}

int CSessionPolicyWnd::Start(int mode) {
  m_mode = mode;
  const ServerOptions& options = TheServerOptions();
  // The timer runs only if both options are on, yet 1 is returned either way. Calling Start again
  // resets the same timer and adds no second one.
  if (options.GetLectureVideoOption() && options.CanPushToTalk()) SetTimer(kTimerId, kTimerPeriodMs);
  return 1;
}

void CSessionPolicyWnd::Stop() { KillTimer(kTimerId); }

LRESULT CSessionPolicyWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    if (m_mode) HandOverTalkRight();
    else CheckTimeLimit();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

std::vector<std::string> CSessionPolicyWnd::ListQueuedUsers() {
  std::vector<std::string> texts;
  ConferenceController* controller = GetConferenceController();
  if (!controller) return {};
  for (int i = 0; i < controller->GetParticipantCount(); ++i) {
    ParticipantRecord record{};
    if (!controller->GetParticipantAt(i, record)) continue;
    if (std::string(record.role) == kRoleLecturer) continue;
    // Queue text comes first so that it decides the order, with the id breaking ties: 03|amy|
    // sorts before 03|bob|. The id is split out again below.
    texts.push_back(std::string(record.queueText) + "|" + record.userId + "|");
  }
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  std::vector<std::string> ids;
  for (const std::string& text : texts) {
    CFieldSplitter fields('|', '|');
    fields.Split(text.c_str(), static_cast<int>(text.size()));
    if (const char* id = fields.GetField(1)) ids.push_back(id);
  }
  return ids;
}

void CSessionPolicyWnd::HandOverTalkRight() {
  ConferenceController* controller = GetConferenceController();
  if (!controller) return;
  CTalkRightList& holders = TheTalkRightList();
  const int held = holders.GetCount();
  // Stops one short of both limits: with 4 talk slots nobody is added once 3 users hold the right,
  // and with 3 participants once 2 do.
  if (held >= TalkSlots() - 1 || held >= controller->GetParticipantCount() - 1) return;

  CServerLink& link = TheServerLink();
  for (const std::string& id : ListQueuedUsers()) {
    if (holders.Contains(id.c_str())) continue;
    // If the request cannot be sent, the next user in the queue is tried and the local list stays
    // as it was.
    if (!link.SendTalkRightGrantRequest(controller->GetRoomKey(), id.c_str())) continue;
    link.SendCommand542Request(id.c_str());  // a failed report changes nothing
    // Recorded at once, so the next tick counts this holder and skips the user.
    holders.Add(id.c_str());
    ThePushTargets().VoiceAddUser(id.c_str());
    ThePushTargets().RoomMediaStateChanged();
    return;  // one hand-over per tick
  }
}

long CSessionPolicyWnd::ElapsedMinutes(const char* grantTime, std::time_t now) {
  if (!grantTime) return -1;
  int year, month, day, hour, minute, second;
  if (std::strlen(grantTime) < 19 ||
      std::sscanf(grantTime, "%4d/%2d/%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
    return -1;
  // tm counts years from 1900 and months from 0, so 2024/03 becomes 124 and 2.
  std::tm granted{};
  granted.tm_year = year - 1900;
  granted.tm_mon = month - 1;
  granted.tm_mday = day;
  granted.tm_hour = hour;
  granted.tm_min = minute;
  granted.tm_sec = second;
  // Lets mktime work out daylight saving itself, as the stamp is local time without that
  // information.
  granted.tm_isdst = -1;
  const std::time_t start = std::mktime(&granted);
  if (start == static_cast<std::time_t>(-1)) return -1;
  const double elapsed = std::difftime(now, start);
  // Whole minutes of the whole elapsed time: a limit of 60 minutes or more
  // applies too, and 61 minutes count as 61.
  return elapsed <= 0 ? 0 : static_cast<long>(elapsed) / 60;
}

void CSessionPolicyWnd::CheckTimeLimit() {
  const std::string& self = TheSettings().id;
  const CTalkRightList& holders = TheTalkRightList();
  for (int i = 0; i < holders.GetCount(); ++i) {
    const TalkRightRecord* record = holders.GetAt(i);
    if (!record || !SameUserId(record->userId, self)) continue;
    const long minutes = ElapsedMinutes(record->grantTime, m_now());
    // A stamp that cannot be read gives -1 and leaves the timer running. With a limit of 30, 29
    // minutes 59 seconds count as 29 and the user stays.
    if (minutes < 0 || minutes < TimeLimitMinutes()) return;
    // Stopped before posting, so later ticks do not ask to leave again.
    KillTimer(kTimerId);
    ConferenceController* controller = GetConferenceController();
    if (controller && controller->GetSafeHwnd()) ::PostMessage(controller->GetSafeHwnd(), WM_LEAVE_CONFERENCE, 0, 0);
    return;
  }
}
