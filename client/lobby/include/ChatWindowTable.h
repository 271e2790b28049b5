// Every chat window of the process, in one table of 42 slots (one per video
// pane of the room window); a slot index is what callers keep to address
// their window. The table is also the receiver of relay channel 4: it offers
// each chat packet to every window it holds.
//
// Rules:
// - Slots change only under the table's lock, and Distribute (relay thread)
//   holds the same lock while it offers a packet, so no window is destroyed
//   during a delivery. Every other operation runs on the window thread.
// - A slot outside 0..41, or a slot without a window, makes a slot operation
//   do nothing.
// - The relay thread never calls into the room: the chat-tab switch of each
//   packet is posted to a chat window and decided on the window thread.
#pragma once

#include <memory>

#include "DlgChat.h"

class CChatWindowTable {
 public:
  static constexpr int kSlotCount = 42;

  CChatWindowTable() = default;
  CChatWindowTable(const CChatWindowTable&) = delete;
  CChatWindowTable& operator=(const CChatWindowTable&) = delete;
  ~CChatWindowTable();

  // The first free slot with a new window, or -1 when all 42 are taken.
  // Floating: a topmost pop-up (dialog 19196) captioned with the room's
  // name, at (left, top) with the rectangle's size; docked: a child (dialog
  // 147) of `parent` at the rectangle. Both shown.
  int Create(CWnd* parent, int roomNumber, int left, int top, int right, int bottom, BOOL floating);
  void Destroy(int slot);
  void DestroyAll();
  // Clears the channel-4 callback, then destroys every window.
  void Release();
  void MoveWindow(int slot, int left, int top, int right, int bottom);
  // SiteCode 59 only: floats the window above a full-screen view or docks it
  // back into `newParent`.
  void DockOrFloat(CWnd* newParent, int slot, BOOL floatIt, int left, int top, int right, int bottom);
  void SetRoomNumber(int slot, int roomNumber);
  void Show(int slot, int showCommand);
  // Enables or disables the input box of every window; 1.
  int EnableAll(BOOL enable);
  // The window of a slot; null for an empty or bad slot.
  CDlgChat* GetAt(int slot);

  // The receive callback of relay channel 4 (relay thread): Distribute, 1.
  static int OnRelayChat(const char* senderId, const void* payload, int length);
  void Distribute(const char* senderId, const void* payload, int length);

 private:
  CDlgChat* WindowAt(int slot);
  std::unique_ptr<CDlgChat> slots_[kSlotCount];
};

// The one table of the process.
CChatWindowTable& TheChatWindowTable();
// The chat-tab rule: true when a packet switches the side panel to its chat
// tab (E 26 is 1 and I am no lecturer, or E 26 is 2).
bool ChatPacketShowsChatTab(int chatTabOption, bool selfLecturer);
// WM_CHAT_TAB_REQUEST of a chat window: switches the side panel, when there
// is one, to its chat tab by that rule.
void OnChatTabRequest();
// Makes the session's start and end register and release the table (the
// program calls it once at start).
void InstallChatWindowTable();
