// The push-to-talk window's rules: when a room allows the hook, who may talk
// by key, and the two roads the key events come by.
#include "KeyHookWnd.h"

#include <cstring>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "ServerOptions.h"
#include "SessionLists.h"

bool PushToTalkRoom::IsSharedScreenRoom() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsSharedScreenRoom();
}

bool PushToTalkRoom::IsLargeSharedScreen() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsLargeSharedScreen();
}

bool PushToTalkRoom::IsSharedScreenSite() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsSharedScreenSite();
}

// Without a conference controller the answer is no, whatever the server options say.
bool PushToTalkRoom::CanPushToTalk() { return GetConferenceController() && TheServerOptions().CanPushToTalk() != 0; }

bool PushToTalkRoom::CanPushToTalkAlt() {
  return GetConferenceController() && TheServerOptions().CanPushToTalkAlt() != 0;
}

bool PushToTalkRoom::HasPresenterRight(const char* userId) { return TheRoomState().HasPresenterRight(userId); }

bool PushToTalkRoom::IsSpeaker(const char* userId) { return TheTalkRightList().Contains(userId); }

bool PushToTalkRoom::IsSharedScreenTalker(const char* userId) { return TheSecondTalkRightList().Contains(userId); }

bool PushToTalkRoom::IsTalkKeyOn() { return TheRoomState().IsTalkKeyOn(); }

void PushToTalkRoom::SetTalking(const char* userId, int grant) {
  if (ConferenceController* controller = GetConferenceController()) controller->SetTalking(userId, grant);
}

// Zero is refused first, so an unknown sender does not pass. Only this process and its direct
// children count; a process started by a child has another parent and fails.
bool IsOwnOrStartedProcess(DWORD processId) {
  const DWORD self = GetCurrentProcessId();
  return processId != 0 && (processId == self || plat::GetParentProcessId(processId) == self);
}

CKeyHookWnd::CKeyHookWnd(PushToTalkRoom* room) : room_(room ? room : &defaultRoom_) {}

CKeyHookWnd::~CKeyHookWnd() {
  RemoveHook();
  // The hook is removed first because removeHook_ points into this library.
  if (library_) ::FreeLibrary(library_);
}

BOOL CKeyHookWnd::CreateHidden(CWnd* parent) {
  return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 0, 0, parent ? parent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kKeyHookWindowId)));
}

// Both entry points are needed. If one is missing the module handle is kept, so a later call
// repeats the lookup without loading the library again.
bool CKeyHookWnd::LoadHookLibrary() {
  if (setHook_ && removeHook_) return true;
  if (!library_) library_ = ::LoadLibrary("hook.dll");
  if (!library_) return false;
  setHook_ = reinterpret_cast<SetHookFunction>(::GetProcAddress(library_, "SetHook"));
  removeHook_ = reinterpret_cast<RemoveHookFunction>(::GetProcAddress(library_, "RemoveHook"));
  return setHook_ && removeHook_;
}

// Decides only whether the hook is installed; MayTalkByKey still judges each key. A small
// shared-screen room with CanPushToTalkAlt set gets the hook, yet its keys count only when
// CanPushToTalk holds too.
bool CKeyHookWnd::RoomAllowsPushToTalk() {
  if (room_->IsSharedScreenRoom()) return room_->IsLargeSharedScreen() || room_->CanPushToTalkAlt();
  return room_->IsSharedScreenSite() || room_->CanPushToTalkAlt();
}

void CKeyHookWnd::InstallHook() {
  // A call while hooked does nothing, so one hook is held at a time. The window must exist
  // already, because its handle is where the hook reports.
  if (hook_ || !GetSafeHwnd() || !RoomAllowsPushToTalk()) return;
  if (!LoadHookLibrary()) {
    WriteLog("The keyboard hook library is missing: push-to-talk by key is off");
    return;
  }
  hook_ = setHook_(GetSafeHwnd(), WM_HOOK_KEY);
}

void CKeyHookWnd::RemoveHook() {
  if (!hook_) return;
  if (removeHook_) removeHook_(hook_);
  hook_ = 0;
}

// The key road's rules; the copy-data road knows no presenter test outside a
// shared-screen room.
bool CKeyHookWnd::MayTalkByKey(Road road) {
  const char* me = TheSettings().id.c_str();
  if (room_->IsSharedScreenRoom()) {
    // In a large shared screen the second talk-right list alone decides; the two server options
    // are not asked.
    if (room_->IsLargeSharedScreen()) return room_->IsSharedScreenTalker(me);
    return room_->CanPushToTalk() && room_->CanPushToTalkAlt();
  }
  // On the hook road a shared-screen site turns away holders of the presenter right and lets
  // everybody else talk without the two options. The copy-data road falls through to the options
  // instead.
  if (road == Road::HookKey && room_->IsSharedScreenSite()) return !room_->HasPresenterRight(me);
  return room_->CanPushToTalk() && room_->CanPushToTalkAlt();
}

void CKeyHookWnd::OnHookKey(DWORD code) {
  const char* me = TheSettings().id.c_str();
  if (!MayTalkByKey(Road::HookKey)) return;
  // Site 162 adds two conditions on this road: the talk key must be on and the user must not hold
  // the presenter right. OnKeyRecord asks for the talk key only.
  if (TheSettings().OriginalSiteCode == 162 && (!room_->IsTalkKeyOn() || room_->HasPresenterRight(me))) return;
  if (code == kCtrlPressedCode) {
    // The speaker list filters repeats: a press while already listed asks for no second grant, and
    // a release while not listed sends nothing.
    if (!room_->IsSpeaker(me)) room_->SetTalking(me, 1);
  } else if (code == kCtrlReleasedCode) {
    if (room_->IsSpeaker(me)) room_->SetTalking(me, 0);
  }
}

void CKeyHookWnd::OnKeyRecord(const COPYDATASTRUCT* data) {
  if (!data || data->cbData != kKeyRecordSize || !data->lpData) return;
  // Copied out instead of cast, so the record needs no particular alignment. Word 1 must hold the
  // record kind and word 3 carries the key code; words 0 and 2 are not looked at.
  std::uint32_t words[4];
  std::memcpy(words, data->lpData, sizeof words);
  if (words[1] != kKeyRecordKind) return;
  // Anybody may send a window a record; my talk right follows only this
  // program and the programs it started.
  const DWORD sender = plat::GetSendingProcessId();
  if (!IsOwnOrStartedProcess(sender)) {
    WriteLog("Push-to-talk record of process %lu ignored: not this program or one it started",
             static_cast<unsigned long>(sender));
    return;
  }
  if (TheSettings().OriginalSiteCode == 162 && !room_->IsTalkKeyOn()) return;
  if (!MayTalkByKey(Road::CopyData)) return;
  const char* me = TheSettings().id.c_str();
  // Unlike the hook road there is no speaker test, so each accepted press or release calls
  // SetTalking, repeats included.
  if (words[3] == kCtrlPressedCode) room_->SetTalking(me, 1);
  else if (words[3] == kCtrlReleasedCode) room_->SetTalking(me, 0);
}

LRESULT CKeyHookWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HOOK_KEY: OnHookKey(static_cast<DWORD>(lParam)); return 1;
    case WM_COPYDATA: OnKeyRecord(reinterpret_cast<const COPYDATASTRUCT*>(lParam)); break;
    // The hook holds this window's handle, so it goes with the window. The destructor's later call
    // then finds hook_ at zero and does nothing.
    case WM_DESTROY: RemoveHook(); break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
