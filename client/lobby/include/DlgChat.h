// The room's text chat window: a skinned panel with a read-only history above
// a one-line input box and two small buttons for the font and the colour of
// one's own text. A line the user enters is shown at once and sent to the room
// on relay channel 4; lines of others arrive on the relay thread, wait in the
// window's queue and are shown on the window thread with the sender's alias,
// font and colour.
//
// Rules:
// - OnChatPacket runs on the relay thread: it reads only the room number and
//   the peer id, refuses a malformed packet, copies the payload into the queue
//   and posts WM_PACKET_READY. Everything else runs on the window thread.
// - A line is shown only when its sender is in the user directory with this
//   window's room (the relay's sender field is written by the sender); others
//   are logged and dropped.
// - The windows are made, placed and destroyed by CChatWindowTable.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ChatRichEdit.h"
#include "DlgSkin.h"
#include "PacketQueue.h"
#include "RelayChannel.h"
#include "SkinButton.h"
#include "plat/toolkit.h"

inline constexpr UINT IDD_CHAT_DOCKED = 147;
inline constexpr UINT IDD_CHAT_FLOATING = 19196;
inline constexpr UINT IDC_CHAT_COLOUR_PICKER = 1117;
inline constexpr UINT IDC_CHAT_INPUT = 4102;
inline constexpr UINT IDC_CHAT_HISTORY = 4368;
inline constexpr UINT IDC_CHAT_FONT_BUTTON = 4357;
inline constexpr UINT IDC_CHAT_COLOUR_BUTTON = 4358;
inline constexpr int kChatRelayChannel = kRelayChannelChat;
// Posted to a chat window for each packet that reaches the table: the side
// panel may switch to its chat tab (decided on the window thread).
inline constexpr UINT WM_CHAT_TAB_REQUEST = WM_APP + 0x1C4;
// Paragraph indent of a message text; headers and their breaks have none.
inline constexpr int kChatTextIndent = 100;

class CDlgChat : public CDlgSkin, public ChatLineSink {
 public:
  CDlgChat(int roomNumber, const char* peerId, CWnd* parent);
  ~CDlgChat() override;

  void SetRoomNumber(int roomNumber) { roomNumber_.store(roomNumber); }
  int GetRoomNumber() const { return roomNumber_.load(); }
  const std::string& GetPeerId() const { return peerId_; }
  // Enables or disables the input box; 1.
  int EnableInput(BOOL enable);

  // From the input box: shows the line, then sends it on channel 4.
  void SendChat(const std::uint8_t* text, int bytes) override;
  // Relay thread: true when the packet is this window's and was queued.
  bool OnChatPacket(const char* senderId, const void* packet, int length);

  CChatRichEdit& History() { return history_; }
  CChatRichEdit& Input() { return input_; }
  CTkColorButton& ColourPicker() { return colourPicker_; }

  // The rectangle CChatWindowTable::MoveWindow stored last (all 0 before).
  RECT chatWindowRect{};

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter and Escape do not close the window.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void SetUpSkin();
  void CreateTextBoxes();
  void Arrange(int width, int height);
  LRESULT ShowQueuedPacket();
  void AppendLine(const std::string& senderAlias, const ChatFontRecord& font, const std::uint8_t* text, int bytes);
  void ChooseFont();
  void OpenColourPicker();
  void OnDestroyWindow();

  std::atomic<int> roomNumber_;
  const std::string peerId_;
  CChatRichEdit history_{CChatRichEdit::kHistory};
  CChatRichEdit input_{CChatRichEdit::kInput};
  std::unique_ptr<CSkinCommandButton> buttons_[2];
  CTkColorButton colourPicker_;
  ChatFontRecord headerFont_;
  CPacketSlotQueue queue_;
  // Buffers of the window thread, reused for every packet shown or sent.
  std::unique_ptr<std::uint8_t[]> packetBuffer_;
};
