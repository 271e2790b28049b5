// The ConferenceController window: creation as the startup window's hidden
// child, the conference lock and the messages the window answers.
#include "ConferenceController.h"

#include "Log.h"
#include "UserMessageServices.h"

ConferenceController::ConferenceController() = default;

ConferenceController::~ConferenceController() {
  // Clears the global pointer only while it names this object, so another registered controller
  // keeps its place.
  if (GetConferenceController() == this) SetConferenceController(nullptr);
}

bool ConferenceController::CreateHidden(CWnd* parent) {
  // Without WS_VISIBLE and with zero size the window stays unseen. For a child window the menu
  // argument carries the child id.
  const BOOL created = CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 0, 0,
                                parent ? parent->GetSafeHwnd() : nullptr, reinterpret_cast<HMENU>(kConferenceControllerId));
  if (!created) {
    WriteLog("Failed to create conference manager");
    return false;
  }
  return true;
}

void ConferenceController::WaitForLock() {
  // The body is empty because acquiring the lock is the wait: the call returns once the holder has
  // released it.
  CCriticalLock::Scoped hold(m_conferenceLock);
}

bool ConferenceController::HasRoomWindow() const { return m_roomWindow != nullptr; }

HWND ConferenceController::GetRoomWindowHandle() const { return m_roomWindow ? m_roomWindow->GetSafeHwnd() : nullptr; }

// Program end: the room window and the push-to-talk bar go with the controller.
void ConferenceController::OnControllerDestroyed() {
  // The window object may exist without a window handle, so both are tested before it is
  // destroyed.
  if (m_roomWindow && m_roomWindow->GetSafeHwnd()) m_roomWindow->DestroyWindow();
  m_roomWindow = nullptr;
  if (m_pushToTalkBar) TheUserMessageServices().DestroyPushToTalkBar();
  m_pushToTalkBar = false;
}

LRESULT ConferenceController::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CONFERENCE_SYNC: WaitForLock(); return 0;
    case WM_LEAVE_CONFERENCE: return OnLeaveConference(static_cast<int>(lParam));
    case WM_LOAD_ROOM_INFO: return OnLoadRoomInfo(static_cast<int>(lParam));
    // Breaks instead of returning, so that CWnd still does its own WM_DESTROY work; the messages
    // above are answered here in full.
    case WM_DESTROY: OnControllerDestroyed(); break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
