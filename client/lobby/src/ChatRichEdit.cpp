/*
 * Runs the rich edit controls of the chat: CChatRichEdit, a typing box or a history view depending
 * on mode_, and the plainer CWideRichEdit. Text enters and leaves through stream callbacks as
 * UTF-16, with lengths counted in bytes. In the typing box Enter works in two steps: key-down
 * stores the line in pending_, and a later key-up sends it to the parent if that is a
 * ChatLineSink. IME state kept between messages can hold the key-up back. The font in font_ is
 * loaded at creation and saved at destruction if fontChanged_ is set.
 */
#include "ChatRichEdit.h"

#include <algorithm>
#include <cstring>

#include "plat/com.h"
#include "plat/dragdrop.h"
#include "plat/globalmem.h"
#include "plat/menu.h"
#include "plat/resource.h"

namespace {

// EM_UNDO (199), and the framework's undo/cut/copy/paste/clear messages that
// menu commands of the same numbers stand for.
constexpr UINT kForwardedCommands[] = {EM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
// The composition message's change flags while a syllable is being composed.
constexpr LPARAM kComposingFlags = 0x1BF;

PLAT_RESOURCES(ChatTextMenu) {
  plat::MenuResource menu;
  menu.id = IDR_CHAT_TEXT_MENU;
  menu.items = {{0,
                 MF_POPUP,
                 "Text",
                 {{ID_CHAT_EDIT_COPY, 0, "Copy\tCtrl+C", {}},
                  {ID_CHAT_EDIT_PASTE, 0, "Paste\tCtrl+P", {}},
                  {ID_CHAT_EDIT_CUT, 0, "Cut\tCtrl+X", {}}}}};
  plat::RegisterMenu(std::move(menu));
}

// Each base keeps its own holder of the library.
RichEditLibrary g_chatEditLibrary;
RichEditLibrary g_wideEditLibrary;

bool CtrlDown() { return ::GetKeyState(VK_CONTROL) < 0; }

// Passed as the cookie of a stream callback, so it must live until StreamIn or StreamOut returns.
struct StreamBuffer {
  std::string bytes;
  std::size_t read = 0;
};

DWORD CALLBACK CollectBytes(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
  auto* out = reinterpret_cast<StreamBuffer*>(cookie);
  out->bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::max<LONG>(bytes, 0)));
  *done = bytes;
  return 0;
}

DWORD CALLBACK HandOverBytes(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
  auto* in = reinterpret_cast<StreamBuffer*>(cookie);
  // Hands out what is left, up to the size asked for. With 10 bytes and requests of 4096 the calls
  // give 10 and then 0, and 0 ends the stream.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<LONG>(bytes, 0)),
                                               in->bytes.size() - in->read);
  std::memcpy(buffer, in->bytes.data() + in->read, n);
  in->read += n;
  *done = static_cast<LONG>(n);
  return 0;
}

// Puts `text` (UTF-8) on the open clipboard as CF_TEXT.
void PutClipboardText(const std::string& text) {
  // The extra byte is the terminator that CF_TEXT needs. Once SetClipboardData takes the block the
  // system owns it, so it is not freed here.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!block) return;
  if (auto* p = static_cast<char*>(::GlobalLock(block))) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    ::GlobalUnlock(block);
  }
  ::SetClipboardData(CF_TEXT, block);
}

// Creates the control's window of `className` (the caller's class is never
// used), once `library` is loaded.
BOOL CreateRichEditWindow(CWnd* control, RichEditLibrary& library, LPCTSTR className, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id) {
  // Loading the library registers its window classes, so creating the window without it would
  // fail.
  if (!library.Load()) return FALSE;
  return control->CWnd::CreateEx(0, className, "", style, rect, parent, id);
}

}  // namespace

// ----- RichEditLibrary

RichEditLibrary::~RichEditLibrary() {
  if (module_) ::FreeLibrary(module_);
}

bool RichEditLibrary::Load() {
  // A failed load leaves module_ null, so the next creation tries again.
  if (!module_) module_ = ::LoadLibrary("RICHED20.DLL");
  return module_ != nullptr;
}

// ----- CChatRichEdit

CChatRichEdit::CChatRichEdit(int mode) : mode_(mode) {}

CChatRichEdit::~CChatRichEdit() = default;

BOOL CChatRichEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(style, rect, parent, id);
}

BOOL CChatRichEdit::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
  return CreateControl(style, rect, parent, id);
}

BOOL CChatRichEdit::CreateControl(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CreateRichEditWindow(this, g_chatEditLibrary, RICHEDIT_CLASSA, style & ~ES_WANTRETURN, rect, parent, id))
    return FALSE;
  ::DragAcceptFiles(m_hWnd, TRUE);
  ::OleInitialize(nullptr);
  // Loading replaces font_, so a record set before creation does not survive. ApplyFont does
  // nothing without a window, hence its place after the creation.
  LoadFont();
  ApplyFont();
  return TRUE;
}

// The result holds raw UTF-16 bytes, and the return value counts bytes: "Hi" gives 4.
int CChatRichEdit::GetText(std::string& out) {
  StreamBuffer buffer;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&buffer), 0, &CollectBytes};
  StreamOut(SF_TEXT | SF_UNICODE, stream);
  out = std::move(buffer.bytes);
  return static_cast<int>(out.size());
}

// Replaces the selection. With null or a length of zero or less an empty stream goes in, which
// deletes what was selected.
void CChatRichEdit::StreamInSelection(const void* bytes, int length) {
  StreamBuffer buffer;
  if (bytes && length > 0) buffer.bytes.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&buffer), 0, &HandOverBytes};
  StreamIn(SF_TEXT | SF_UNICODE | SFF_SELECTION, stream);
}

void CChatRichEdit::InsertText(const void* bytes, int length) {
  StreamInSelection(bytes, length);
  SetSel(0, 0);
}

void CChatRichEdit::AppendText(const void* bytes, int length) {
  // To the end whatever the caret: everything selected, then collapsed at its end.
  SetSel(0, -1);
  SetSel(-1, -1);
  StreamInSelection(bytes, length);
  SetSel(0, 0);
}

void CChatRichEdit::AppendStyledText(const ChatFontRecord& record, int indent, const void* bytes, int length) {
  SetSel(-1, -1);
  PARAFORMAT paragraph{};
  paragraph.cbSize = sizeof paragraph;
  paragraph.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT;
  paragraph.dxStartIndent = indent;
  paragraph.dxRightIndent = indent;
  SetParaFormat(paragraph);
  const auto* text = static_cast<const std::uint8_t*>(bytes);
  const int cut = text ? ChatTextCut(text, length, kChatAppendBytes) : 0;
  const std::string shown = ChatTextBytes(ChatTextUnits(text, cut));
  long start = 0, end = 0;
  // The start is noted before the insert so that the later selection covers just the new text: if
  // it is 120, the format applies from 120 to the end and older lines keep theirs.
  GetSel(start, end);
  StreamInSelection(shown.data(), static_cast<int>(shown.size()));
  SetSel(start, -1);
  CHARFORMAT2 format = ChatCharFormat(record);
  SetSelectionCharFormat(format);
  SetSel(-1, -1);
  SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  UpdateScrollBarFlag();
}

void CChatRichEdit::SetFontRecord(const ChatFontRecord& record) {
  font_ = record;
  ApplyFont();
}

void CChatRichEdit::SetColour(COLORREF colour) {
  font_.colour = colour;
  ApplyFont();
}

void CChatRichEdit::ApplyFont() {
  if (!m_hWnd) return;
  CHARFORMAT2 format = ChatCharFormat(font_);
  SetDefaultCharFormat(format);
}

void CChatRichEdit::LoadFont() {
  if (!LoadChatFontRecord(font_, ChatFontProfilePath())) font_ = DefaultChatFont();
}

void CChatRichEdit::SaveFont() { SaveChatFontRecord(font_, ChatFontProfilePath()); }

void CChatRichEdit::Copy() {
  if (!::OpenClipboard(m_hWnd)) return;
  ::EmptyClipboard();
  // An empty text goes in first, so a selection that yields nothing leaves a block with just the
  // terminator. ShowContextMenu tests for more than one byte to tell this from real text.
  PutClipboardText("");
  std::string text = plat::Utf8Cut(GetSelText().GetString(), kChatCopyBytes);
  // CF_TEXT ends at the first zero, so a zero inside the selection would hide what follows.
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  if (!text.empty()) {
    ::EmptyClipboard();
    PutClipboardText(text);
  }
  ::CloseClipboard();
}

void CChatRichEdit::Cut() {
  if (mode_ != kInput) return;
  Copy();
  Clear();
  SetFocus();
}

void CChatRichEdit::Paste() {
  if (mode_ != kInput) return;
  CRichEditCtrl::Paste();
  SetFocus();
}

LRESULT CChatRichEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      OnKeyDown(wParam);
      break;
    case WM_KEYUP:
      if (mode_ == kInput && !CtrlDown()) OnKeyUp();
      break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
      OnImeMessage(message, lParam);
      break;
    case WM_RBUTTONUP:
      ShowContextMenu(lParam);
      return 0;
    case WM_COMMAND:
      // A zero lParam marks a menu or accelerator command, not a notification from a control.
      if (lParam == 0 && OnCommandId(LOWORD(wParam))) return 0;
      break;
    case WM_DROPFILES:
      // Acknowledged; dropped files are not taken.
      ::DragFinish(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SIZE: {
      // The control takes the new size first, so the scroll range read next is current.
      const LRESULT result = CRichEditCtrl::WindowProc(message, wParam, lParam);
      UpdateScrollBarFlag();
      return result;
    }
    case WM_DESTROY:
      if (fontChanged_) SaveFont();
      SetWindowText("");
      break;
    default: break;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}

BOOL CChatRichEdit::PreTranslateMessage(MSG* msg) {
  // Enter is dispatched straight to the control and reported as handled, so dialog keyboard
  // handling cannot take it as a press of the default button. WM_CHAR is covered too, because its
  // carriage return is 13, the value of VK_RETURN.
  const bool enterKey = (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN;
  if (mode_ == kInput && enterSends_ && enterKey && msg->hwnd == m_hWnd) {
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
  }
  return CRichEditCtrl::PreTranslateMessage(msg);
}

void CChatRichEdit::OnKeyDown(WPARAM key) {
  const bool ctrl = CtrlDown();
  if (ctrl && key == 'C') Copy();
  else if (ctrl && key == 'X') Cut();
  else if (!ctrl && key == VK_RETURN && mode_ == kInput && enterSends_) {
    // The line as it is before the Enter takes effect.
    GetText(pending_);
    linePending_ = true;
  }
}

void CChatRichEdit::OnKeyUp() {
  // In the composing state a key-up sends nothing, and the first one after the end is used up to
  // return to kImeNormal. The key whose press ended a syllable therefore does not send the line
  // when released.
  if (imeState_ == kImeComposing) return;
  if (imeState_ == kImeJustEnded) {
    imeState_ = kImeNormal;
    return;
  }
  if (!enterSends_ || !linePending_) return;
  // Cleared before sending, so a key-up handled during SendChat does not send the line twice.
  linePending_ = false;
  // At most kChatLineBytes are sent, without parting a surrogate pair. An empty line skips the
  // sink and still clears the box.
  const int bytes = ChatTextCut(reinterpret_cast<const std::uint8_t*>(pending_.data()),
                                static_cast<int>(pending_.size()), kChatLineBytes);
  if (bytes > 0)
    if (auto* sink = dynamic_cast<ChatLineSink*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
      sink->SendChat(reinterpret_cast<const std::uint8_t*>(pending_.data()), bytes);
  // The parent may have gone meanwhile; the box only when it is still here.
  if (::IsWindow(m_hWnd)) SetWindowText("");
}

// In the order start, composition, end, the start changes nothing while composing_ is false; the
// composition message sets it if its flags equal kComposingFlags exactly; the end then sets
// kImeJustEnded and clears it. A start that comes while composing_ is set moves to kImeComposing.
void CChatRichEdit::OnImeMessage(UINT message, LPARAM lParam) {
  if (message == WM_IME_COMPOSITION) {
    if (lParam == kComposingFlags) composing_ = true;
  } else if (composing_ && message == WM_IME_STARTCOMPOSITION) {
    imeState_ = kImeComposing;
  } else if (composing_ && message == WM_IME_ENDCOMPOSITION) {
    imeState_ = kImeJustEnded;
    composing_ = false;
  }
}

void CChatRichEdit::ShowContextMenu(LPARAM clientPoint) {
  HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(IDR_CHAT_TEXT_MENU));
  if (!menu) return;
  HMENU text = ::GetSubMenu(menu, 0);
  if (mode_ == kHistory) {
    ::EnableMenuItem(text, ID_CHAT_EDIT_PASTE, MF_BYCOMMAND | MF_GRAYED);
    ::EnableMenuItem(text, ID_CHAT_EDIT_CUT, MF_BYCOMMAND | MF_GRAYED);
  }
  bool clipboardHasText = false;
  if (::OpenClipboard(m_hWnd)) {
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) clipboardHasText = ::GlobalSize(data) > 1;
    ::CloseClipboard();
  }
  if (!clipboardHasText) ::EnableMenuItem(text, ID_CHAT_EDIT_PASTE, MF_BYCOMMAND | MF_GRAYED);
  long start = 0, end = 0;
  GetSel(start, end);
  if (start == end) {
    ::EnableMenuItem(text, ID_CHAT_EDIT_COPY, MF_BYCOMMAND | MF_GRAYED);
    ::EnableMenuItem(text, ID_CHAT_EDIT_CUT, MF_BYCOMMAND | MF_GRAYED);
  }
  // The casts keep the sign: a point just left of the control has 0xFFFF in the low word, which
  // must become -1 and not 65535. The chosen item comes back to this window as WM_COMMAND and
  // reaches OnCommandId.
  POINT at{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
  ::ClientToScreen(m_hWnd, &at);
  ::TrackPopupMenu(text, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

bool CChatRichEdit::OnCommandId(UINT id) {
  switch (id) {
    case ID_CHAT_EDIT_COPY: Copy(); return true;
    case ID_CHAT_EDIT_CUT: Cut(); return true;
    case ID_CHAT_EDIT_PASTE: Paste(); return true;
    default: break;
  }
  if (std::find(std::begin(kForwardedCommands), std::end(kForwardedCommands), id) != std::end(kForwardedCommands)) {
    SendMessage(id, 0, 0);
    return true;
  }
  return false;
}

void CChatRichEdit::UpdateScrollBarFlag() {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  CRect client;
  GetClientRect(&client);
  // With a client height of 100 and a range from 0 to 250 the bar counts as shown, provided the
  // page size is above zero. If GetScrollInfo fails, the zeroed info counts as hidden.
  if (client.Height() < info.nMax - info.nMin && info.nPage > 0) {
    scrollBarShown_ = true;
    return;
  }
  // The parent is repainted at once when the bar goes from shown to hidden; clearing the flag
  // keeps later calls from repainting it again.
  if (scrollBarShown_) {
    if (HWND parent = ::GetParent(m_hWnd))
      ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    scrollBarShown_ = false;
  }
}

// ----- CWideRichEdit

BOOL CWideRichEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Uses the wide window class and its own library holder, and passes the style on unchanged,
  // ES_WANTRETURN included. No font is loaded here.
  return CreateRichEditWindow(this, g_wideEditLibrary, RICHEDIT_CLASSW, style, rect, parent, id);
}

BOOL CWideRichEdit::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
  return CreateRichEditWindow(this, g_wideEditLibrary, RICHEDIT_CLASSW, style, rect, parent, id);
}
