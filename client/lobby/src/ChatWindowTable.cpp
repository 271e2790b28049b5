/*
 * Keeps chat windows in a fixed row of slots and hands relayed chat packets to the windows that
 * are open. InstallChatWindowTable gives the chat service plain functions that reach the single
 * table through TheChatWindowTable. The table owns the dialogs, and callers name them by slot
 * index. One shared lock guards the slots, and methods call each other while holding it, so it
 * must be a lock that the same thread can take again.
 */
#include "ChatWindowTable.h"

#include <cstdio>

#include "ChatWindowService.h"
#include "ConferenceController.h"
#include "CriticalLock.h"
#include "GlobalSettings.h"
#include "RoomRecords.h"
#include "ServerOptions.h"
#include "SessionEngines.h"
#include "SidePanelService.h"
#include "SkinLayout.h"

namespace {

// The only edition that floats and docks its chat window.
constexpr int kDockingSite = 59;

// Constructed before the table (first use) and destroyed after it.
CCriticalLock& TableLock() {
  static CCriticalLock lock;
  return lock;
}

bool IsRoomPolicySite() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsRoomPolicySite();
}

bool IsSelfLecturer() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsSelfLecturer();
}

void ReleaseTheTable() { TheChatWindowTable().Release(); }

int OpenRoomChat(CWnd* parent, int roomNumber, const RECT& rect) {
  return TheChatWindowTable().Create(parent, roomNumber, rect.left, rect.top, rect.right, rect.bottom, FALSE);
}

// The room number goes to 0 while the dialog still exists; after Destroy the slot is empty and
// SetRoomNumber would find nothing.
void CloseRoomChat(int slot) {
  CChatWindowTable& table = TheChatWindowTable();
  table.SetRoomNumber(slot, 0);
  table.Destroy(slot);
}

}  // namespace

void OnChatTabRequest() {
  SidePanelService* panel = GetSidePanelService();
  if (panel && ChatPacketShowsChatTab(TheServerOptions().GetChatTabOption(), IsSelfLecturer())) panel->ShowChatTab();
}

// Option 1 shows the tab to everyone but the lecturer, option 2 shows it to the lecturer too, and
// other values never show it.
bool ChatPacketShowsChatTab(int chatTabOption, bool selfLecturer) {
  return (chatTabOption == 1 && !selfLecturer) || chatTabOption == 2;
}

CChatWindowTable& TheChatWindowTable() {
  // Function statics are destroyed in the reverse order of their construction. Without this call
  // the lock could be built after the table and be gone when the table's destructor calls
  // DestroyAll.
  TableLock();
  static CChatWindowTable table;
  return table;
}

void InstallChatWindowTable() {
  SetChatWindowHooks({&CChatWindowTable::OnRelayChat, &ReleaseTheTable, &OpenRoomChat, &CloseRoomChat});
}

CChatWindowTable::~CChatWindowTable() { DestroyAll(); }

// Takes no lock itself, so the caller must hold it. A bad index and an empty slot both give null,
// which leaves callers a single test.
CDlgChat* CChatWindowTable::WindowAt(int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return slots_[slot].get();
}

// The lock ends with this call, so the pointer is good only until the slot is destroyed.
CDlgChat* CChatWindowTable::GetAt(int slot) {
  CCriticalLock::Scoped hold(TableLock());
  return WindowAt(slot);
}

// Uses the lowest free slot and returns its index, or -1 when all are taken. The right and bottom
// arguments are edges, not sizes: left 100 and right 400 make a window 300 wide.
int CChatWindowTable::Create(CWnd* parent, int roomNumber, int left, int top, int right, int bottom, BOOL floating) {
  CCriticalLock::Scoped hold(TableLock());
  int slot = 0;
  while (slot < kSlotCount && slots_[slot]) ++slot;
  if (slot == kSlotCount) return -1;
  auto window = std::make_unique<CDlgChat>(roomNumber, "", parent);
  if (floating) {
    if (window->Create(IDD_CHAT_FLOATING, parent)) {
      char caption[256];
      std::snprintf(caption, sizeof caption, "문자대화 창(%s)", TheRoomList().GetRoomName(roomNumber).c_str());
      window->SetWindowText(caption);
      window->SetWindowPos(&CWnd::wndTopMost, left, top, right - left, bottom - top, SWP_SHOWWINDOW);
    }
  } else if (window->Create(IDD_CHAT_DOCKED, parent)) {
    window->CWnd::MoveWindow(left, top, right - left, bottom - top);
    window->ShowWindow(SW_SHOW);
  }
  // The dialog is stored whether or not its window came up, which is why other methods test
  // GetSafeHwnd first.
  slots_[slot] = std::move(window);
  return slot;
}

void CChatWindowTable::Destroy(int slot) {
  CCriticalLock::Scoped hold(TableLock());
  if (CDlgChat* window = WindowAt(slot)) {
    // The window goes before the object, because messages sent during DestroyWindow still need the
    // object.
    if (window->GetSafeHwnd()) window->DestroyWindow();
    slots_[slot].reset();
  }
}

void CChatWindowTable::DestroyAll() {
  CCriticalLock::Scoped hold(TableLock());
  for (int slot = 0; slot < kSlotCount; ++slot) Destroy(slot);
}

void CChatWindowTable::Release() {
  // The callback is cleared first, so the relay no longer points at the table while its windows go
  // away.
  TheSessionEngines().PLMTRUDProxy_SetCallback(kChatRelayChannel, nullptr);
  DestroyAll();
}

void CChatWindowTable::MoveWindow(int slot, int left, int top, int right, int bottom) {
  CCriticalLock::Scoped hold(TableLock());
  CDlgChat* window = WindowAt(slot);
  if (!window) return;
  // Stored even when there is no window handle yet; DockOrFloat reads this rectangle when it gives
  // the frame back.
  window->chatWindowRect = RECT{left, top, right, bottom};
  if (window->GetSafeHwnd()) window->CWnd::MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CChatWindowTable::DockOrFloat(CWnd* newParent, int slot, BOOL floatIt, int left, int top, int right,
                                   int bottom) {
  if (TheSettings().GetSiteCode() != kDockingSite) return;
  CCriticalLock::Scoped hold(TableLock());
  CDlgChat* window = WindowAt(slot);
  if (!window || !window->GetSafeHwnd()) return;
  const int width = right - left, height = bottom - top;
  if (IsRoomPolicySite()) {
    // The window floats anyway; only its frame comes and goes.
    if (floatIt) {
      if (window->IsIconic()) window->ShowWindow(SW_RESTORE);
      window->SetWindowPos(&CWnd::wndTop, left, top, width, height, SWP_SHOWWINDOW);
      window->ModifyStyle(WS_OVERLAPPEDWINDOW, 0, SWP_FRAMECHANGED);
    } else {
      const RECT& stored = window->chatWindowRect;
      // Returns only when neither width nor height is positive, as with 0, 0, 0, 0; the window
      // then keeps its present style and place.
      if (stored.right - stored.left <= 0 && stored.bottom - stored.top <= 0) return;
      window->ModifyStyle(0, WS_OVERLAPPEDWINDOW, SWP_FRAMECHANGED);
      window->CWnd::MoveWindow(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top);
    }
    return;
  }
  if (floatIt) {
    window->SetParent(newParent);
    window->ModifyStyle(WS_CHILD, WS_POPUP, SWP_FRAMECHANGED);
    window->SetWindowPos(&CWnd::wndTopMost, left, top, width, height, SWP_SHOWWINDOW);
  } else {
    window->SetParent(newParent);
    window->ModifyStyle(WS_POPUP, WS_CHILD, SWP_FRAMECHANGED);
    // The docked place comes from the skin, so the caller's coordinates count only for floating
    // here.
    const RECT chat = CSkinLayout().GetChatWindowRect();
    window->CWnd::MoveWindow(chat.left, chat.top, chat.right - chat.left, chat.bottom - chat.top);
  }
}

void CChatWindowTable::SetRoomNumber(int slot, int roomNumber) {
  CCriticalLock::Scoped hold(TableLock());
  if (CDlgChat* window = WindowAt(slot)) window->SetRoomNumber(roomNumber);
}

void CChatWindowTable::Show(int slot, int showCommand) {
  CCriticalLock::Scoped hold(TableLock());
  CDlgChat* window = WindowAt(slot);
  if (window && window->GetSafeHwnd()) window->ShowWindow(showCommand);
}

int CChatWindowTable::EnableAll(BOOL enable) {
  CCriticalLock::Scoped hold(TableLock());
  for (auto& window : slots_)
    if (window) window->EnableInput(enable);
  return 1;
}

int CChatWindowTable::OnRelayChat(const char* senderId, const void* payload, int length) {
  TheChatWindowTable().Distribute(senderId, payload, length);
  return 1;
}

// The tab request goes out once per packet, to the first live window, while the packet goes to
// each live one. With windows in slots 1 and 3, window 1 gets the request and both get the packet.
// Posting does not wait, so the tab change does not hold up the packet.
void CChatWindowTable::Distribute(const char* senderId, const void* payload, int length) {
  CCriticalLock::Scoped hold(TableLock());
  bool tabRequested = false;
  for (auto& window : slots_) {
    if (!window || !window->GetSafeHwnd()) continue;
    if (!tabRequested) {
      window->PostMessage(WM_CHAT_TAB_REQUEST, 0, 0);
      tabRequested = true;
    }
    window->OnChatPacket(senderId, payload, length);
  }
}
