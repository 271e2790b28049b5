/*
 * Runs a chat panel made of a read-only history box, an input box and two skin buttons. A typed
 * line goes through SendChat, which shows it locally and then writes it into a packet for the
 * relay channel. An arriving packet goes through OnChatPacket, which checks that it belongs to
 * this chat, queues the raw bytes and posts WM_PACKET_READY; WindowProc then has ShowQueuedPacket
 * take one packet out and draw it. Sending and showing share packetBuffer_, so neither may rely on
 * its content after returning. Child windows may be missing, hence the handle checks throughout.
 */
#include "DlgChat.h"

#include <strings.h>

#include <cstring>

#include "ChatWindowTable.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "Log.h"
#include "SessionEngines.h"
#include "SkinLayout.h"
#include "UserRecords.h"
#include "plat/commdlg.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(ChatDialogs) {
  // Both hold only the hidden colour picker.
  const std::vector<plat::DialogItemResource> items = {{"BUTTON", IDC_CHAT_COLOUR_PICKER, WS_VISIBLE, 0, 0, 0, 0, 0, "Color"}};
  plat::DialogResource docked;
  docked.id = IDD_CHAT_DOCKED;
  docked.style = WS_CHILD;
  docked.cx = 200;
  docked.cy = 150;
  docked.items = items;
  plat::RegisterDialog(std::move(docked));
  plat::DialogResource floating;
  floating.id = IDD_CHAT_FLOATING;
  floating.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  floating.cx = 200;
  floating.cy = 150;
  floating.items = items;
  plat::RegisterDialog(std::move(floating));
}

// The frame pieces of the background picture, in CSkinBorder's part order.
constexpr RECT kFramePieces[CSkinBorder::kPartCount] = {
    {50, 0, 90, 20},    // top edge
    {50, 50, 90, 85},   // bottom edge
    {0, 20, 50, 50},    // left edge
    {90, 20, 172, 50},  // right edge
    {0, 0, 50, 20},     // top-left corner
    {90, 0, 172, 20},   // top-right corner
    {0, 50, 85, 85},    // bottom-left corner
    {90, 50, 172, 85},  // bottom-right corner
};
// Red, green and blue are equal in both greys, so the blue-first byte order of COLORREF makes no
// difference here.
constexpr COLORREF kFrameFill = 0xE3E3E3;
constexpr COLORREF kHeaderColour = 0x707070;
// The edition with a task-bar button for its floating chat.
constexpr int kFloatingChatSite = 59;
// ChooseFont flags: screen and printer fonts, initialised from the record.
constexpr DWORD kFontDialogFlags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT;
// PopWithSender is given no size for the sender buffer, so this must be at least as large as the
// longest id the queue hands back, terminator included.
constexpr int kSenderIdBytes = 50;

constexpr DWORD kHistoryStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN | ES_MULTILINE | ES_AUTOVSCROLL |
                                ES_READONLY | ES_WANTRETURN;
// ES_WANTRETURN keeps the Enter key in the box as text input; without it the dialog would take
// Enter as a press of its default button.
constexpr DWORD kInputStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPCHILDREN | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

std::string Utf16Bytes(const std::string& utf8) { return ChatTextBytes(plat::Utf8ToUtf16(utf8)); }

const std::string& LineBreak() {
  static const std::string bytes = Utf16Bytes("\r\n");
  return bytes;
}

}  // namespace

// A null peerId is stored as an empty string, which OnChatPacket reads as "no peer": such a chat
// accepts packets by room number only.
CDlgChat::CDlgChat(int roomNumber, const char* peerId, CWnd* parent)
    : CDlgSkin(IDD_CHAT_DOCKED, parent),
      roomNumber_(roomNumber),
      peerId_(peerId ? peerId : ""),
      headerFont_(DefaultChatFont(kHeaderColour)),
      packetBuffer_(new std::uint8_t[kChatPacketBufferBytes]) {}

// The window has to go while the object is still a CDlgChat: WM_DESTROY then still reaches this
// class's WindowProc, which takes down the buttons and text boxes.
CDlgChat::~CDlgChat() {
  if (m_hWnd) DestroyWindow();
}

BOOL CDlgChat::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  SetUpSkin();
  CreateTextBoxes();
  // Windows here carry no icons; the task-bar style is what remains.
  if (TheSettings().GetSiteCode() == kFloatingChatSite) ModifyStyleEx(0, WS_EX_APPWINDOW);
  colourPicker_.SubclassDlgItem(IDC_CHAT_COLOUR_PICKER, this);
  colourPicker_.EnableAutomaticButton("Automatic", RGB(0, 0, 0));
  colourPicker_.EnableOtherButton("Other...");
  colourPicker_.SetColumnsNumber(10);
  // CLR_DEFAULT stands for the automatic entry. It is not a real colour, so the WM_COMMAND branch
  // in WindowProc replaces it with GetAutomaticColor, black as set here.
  colourPicker_.SetColor(CLR_DEFAULT);
  CRect client;
  GetClientRect(&client);
  // The text boxes were created with empty rectangles, so this first layout must come after the
  // children exist.
  Arrange(client.Width(), client.Height());
  return TRUE;
}

void CDlgChat::SetUpSkin() {
  CSkinLayout layout;
  for (int part = 0; part < CSkinBorder::kPartCount; ++part) {
    const RECT& r = kFramePieces[part];
    Frame().SetPart(part, r.left, r.top, r.right, r.bottom);
  }
  const std::string background = layout.GetChatBackgroundPath();
  if (!background.empty()) SetBackgroundPicture(background.c_str(), kFrame, kFrameFill, TRUE);
  EnableToolTips(TRUE);
  for (int row = 0; row < 2; ++row) {
    SkinButtonInfo info{};
    if (!layout.GetChatFontButton(row, info, 0)) continue;
    buttons_[row] = std::make_unique<CSkinCommandButton>(row, 0);
    // The row number doubles as the offset of the control id. A button that cannot be created is
    // reset to null, and Arrange and OnDestroyWindow skip it.
    if (!buttons_[row]->CreateFromInfo(info, this, IDC_CHAT_FONT_BUTTON + static_cast<UINT>(row))) {
      buttons_[row].reset();
      continue;
    }
    if (info.tip[0]) AddToolTip(IDC_CHAT_FONT_BUTTON + static_cast<UINT>(row), info.tip);
  }
}

void CDlgChat::CreateTextBoxes() {
  const CRect none(0, 0, 0, 0);
  if (history_.Create(kHistoryStyle, none, this, IDC_CHAT_HISTORY)) {
    history_.SetAutoURLDetect(TRUE);
    // ENM_LINK is added to the present mask rather than replacing it. URL detection alone marks
    // the links; without this flag the control sends no notification when one is clicked.
    history_.SetEventMask(history_.GetEventMask() | ENM_LINK);
  }
  if (input_.Create(kInputStyle, none, this, IDC_CHAT_INPUT)) {
    input_.LimitText(kChatLineBytes);
    input_.SetFontChanged(true);
  }
}

// Keeps the input row at the bottom and gives the rest to the history. At 400 x 300 the history
// covers y 1 to 271, the input box starts at y 276 and spans x 3 to 320, and the buttons sit at x
// 327 and 347. The buttons keep their own size; only their position follows the window.
void CDlgChat::Arrange(int width, int height) {
  for (int row = 0; row < 2; ++row) {
    if (!buttons_[row] || !buttons_[row]->GetSafeHwnd()) continue;
    CRect frame;
    buttons_[row]->GetWindowRect(&frame);
    buttons_[row]->MoveWindow(width - (row == 0 ? 73 : 53), height - 23, frame.Width(), frame.Height());
  }
  if (input_.GetSafeHwnd()) input_.MoveWindow(3, height - 24, width - 83, 23);
  if (history_.GetSafeHwnd()) history_.MoveWindow(1, 1, width - 2, height - 30);
}

int CDlgChat::EnableInput(BOOL enable) {
  if (input_.GetSafeHwnd()) input_.EnableWindow(enable);
  return 1;
}

// Writes one message as two paragraphs: the sender line in the header font without indent, then
// the text in the sender's font with indent. Lengths count bytes, not characters. The history box
// must exist; both callers check that first.
void CDlgChat::AppendLine(const std::string& senderAlias, const ChatFontRecord& font, const std::uint8_t* text,
                          int bytes) {
  const std::string header = Utf16Bytes(senderAlias + " says");
  history_.AppendStyledText(headerFont_, 0, header.data(), static_cast<int>(header.size()));
  history_.AppendStyledText(headerFont_, 0, LineBreak().data(), static_cast<int>(LineBreak().size()));
  // The break after the text keeps the text's indent: it ends the indented paragraph.
  history_.AppendStyledText(font, kChatTextIndent, text, bytes);
  history_.AppendStyledText(font, kChatTextIndent, LineBreak().data(), static_cast<int>(LineBreak().size()));
}

// The local line is drawn here and does not wait for the packet to come back. Without a history
// box nothing is sent either. WriteChatPacket is not told the buffer size, so the packet must fit
// into kChatPacketBufferBytes.
void CDlgChat::SendChat(const std::uint8_t* text, int bytes) {
  if (!history_.GetSafeHwnd()) return;
  const ChatFontRecord& font = input_.GetFontRecord();
  AppendLine(TheSettings().alias, font, text, bytes);
  const int length = WriteChatPacket(packetBuffer_.get(), static_cast<std::uint32_t>(GetRoomNumber()), peerId_.c_str(),
                                     font, text, bytes);
  TheSessionEngines().PLMTRUDProxy_SendUDPPacket(kChatRelayChannel, packetBuffer_.get(), length);
}

bool CDlgChat::OnChatPacket(const char* senderId, const void* packet, int length) {
  ChatPacketView view;
  if (!ReadChatPacket(packet, length, view)) return false;
  const int room = GetRoomNumber();
  // A nonzero room number decides alone: a chat for room 12 takes packets marked 12 and refuses
  // those marked 7. Only with room number 0 is the peer id compared, ignoring case, and an empty
  // peerId_ matches nothing.
  const bool accepted = view.roomNumber != 0 ? static_cast<int>(view.roomNumber) == room
                                             : !peerId_.empty() && strcasecmp(view.peerId.c_str(), peerId_.c_str()) == 0;
  if (!accepted) return false;
  // Queue first, post second, so the handler finds the packet waiting. Each queued packet gets its
  // own message, because ShowQueuedPacket takes out just one.
  if (!queue_.PushWithSender(senderId, packet, length)) return false;
  PostMessage(WM_PACKET_READY, 0, 0);
  return true;
}

// Returns 0 only when the queue was empty, and 1 once a packet was taken out, even if it is then
// dropped. The queue holds raw bytes, so the packet is parsed a second time here.
LRESULT CDlgChat::ShowQueuedPacket() {
  char sender[kSenderIdBytes] = {};
  int length = 0;
  if (!queue_.PopWithSender(sender, packetBuffer_.get(), &length)) return 0;
  ChatPacketView view;
  if (!ReadChatPacket(packetBuffer_.get(), length, view)) return 1;
  const UserRecord* user = TheUserDirectory().Find(sender);
  // Checked at display time, since the sender may have left or changed rooms while the packet was
  // queued.
  if (!user || user->roomNumber != GetRoomNumber()) {
    WriteLog("[Chat] line from %s dropped: not a user of room %d", sender, GetRoomNumber());
    return 1;
  }
  if (history_.GetSafeHwnd()) AppendLine(TheUserDirectory().GetAlias(sender), view.font, view.text, view.textBytes);
  return 1;
}

void CDlgChat::ChooseFont() {
  if (!input_.GetSafeHwnd()) return;
  // Works on a copy, so cancelling the dialog leaves the input box's font as it was.
  ChatFontRecord chosen = input_.GetFontRecord();
  CHOOSEFONT dialog{};
  dialog.lStructSize = sizeof dialog;
  HWND owner = ::GetParent(m_hWnd);
  dialog.hwndOwner = owner ? owner : m_hWnd;
  dialog.lpLogFont = &chosen.font;
  dialog.iPointSize = chosen.size;
  dialog.Flags = kFontDialogFlags;
  if (!::ChooseFont(&dialog)) return;
  // The font dialog reports its size in tenths of a point: a choice of 12 points is stored as 120.
  chosen.size = dialog.iPointSize;
  input_.SetFontRecord(chosen);
}

// The picker is a button of zero size. It is moved to the mouse position and given a made-up
// click, so that it opens there. The click is posted, not sent, so this method returns before the
// picker reacts.
void CDlgChat::OpenColourPicker() {
  if (!colourPicker_.GetSafeHwnd()) return;
  POINT at{};
  ::GetCursorPos(&at);
  ScreenToClient(&at);
  colourPicker_.MoveWindow(at.x, at.y, 0, 0);
  const LPARAM point = MAKELPARAM(0, 0);
  colourPicker_.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
  colourPicker_.PostMessage(WM_LBUTTONUP, 0, point);
}

void CDlgChat::OnDestroyWindow() {
  for (auto& button : buttons_) {
    if (button && button->GetSafeHwnd()) button->DestroyWindow();
    button.reset();
  }
  if (input_.GetSafeHwnd()) input_.DestroyWindow();
  if (history_.GetSafeHwnd()) history_.DestroyWindow();
}

LRESULT CDlgChat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PACKET_READY:
      return ShowQueuedPacket();
    case WM_CHAT_TAB_REQUEST:
      OnChatTabRequest();
      return 0;
    case WM_DIALOG_NOTIFY:
      if (lParam == 0) ChooseFont();
      else if (lParam == 1) OpenColourPicker();
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_CHAT_COLOUR_PICKER && input_.GetSafeHwnd()) {
        const COLORREF colour = colourPicker_.GetColor();
        input_.SetColour(colour == CLR_DEFAULT ? colourPicker_.GetAutomaticColor() : colour);
        return 0;
      }
      break;
    case WM_SIZE: {
      // The base class handles the new size first; the children are then placed and the whole
      // panel is repainted.
      const LRESULT result = CDlgSkin::WindowProc(message, wParam, lParam);
      Arrange(LOWORD(lParam), HIWORD(lParam));
      Invalidate();
      return result;
    }
    case WM_DESTROY: {
      const LRESULT result = CDlgSkin::WindowProc(message, wParam, lParam);
      OnDestroyWindow();
      return result;
    }
    default: break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}
