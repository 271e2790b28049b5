// TrdChatForm: windows, layout and input of the chat; the logic is ChatModel's.
#include "remote/ChatForm.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/globalmem.h"
#include "plat/menu.h"
#include "plat/richedit.h"
#include "plat/text.h"

namespace remote {

namespace {

// Draws the chat of one remote user as a borderless window and turns its input into calls on
// model_. Typed characters, pasted text and button clicks go into the model, which answers through
// the three callbacks set in Create: text to send, a new history line, and changed typing boxes.
// The typing boxes are plain painted windows that read their content from the model at paint time,
// so a change needs just a repaint. shown_ holds the history lines next to the rich edit control,
// because saving works from the lines. Open starts the timer and file drops and EndLink stops
// them; closing the window ends the link and then destroys the window.
constexpr char kFormClass[] = "TrdChatForm";
constexpr char kBoxClass[] = "TRdUserChatField";
constexpr int kWidth = 320, kHeight = 440;
constexpr int kTitleHeight = 20, kButtonHeight = 22, kBoxHeight = 50, kNameHeight = 16;
constexpr int kEdge = 3;  // the borderless window resizes by its 3-pixel edges
constexpr UINT_PTR kCursorTimer = 1;
constexpr UINT kCursorMs = 500;
constexpr int kOwnBox = -1;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Pairs of description and pattern, each ended by a null, with an empty string closing the list;
// the embedded nulls are why this must stay a char array and not become a std::string built from a
// plain pointer.
constexpr char kHistoryFilter[] = "History(*.hst)\0*.hst\0\0";
// Numbering starts at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed.
enum MenuItem : UINT { kSaveHistory = 1, kLoadHistory, kCopyHistory, kCopyBox, kPasteBox };

// The history as rich text: one paragraph per line in its colour, bold where bold.
std::string HistoryRtf(const std::vector<ChatLine>& lines) {
  // Two passes: the first collects each distinct colour once, in order of appearance, since the
  // colour table must stand before the text that refers to it. A single bold blue line "a{b" gives
  // a table of "\red0\green0\blue255;" and then "\cf1\b a\{b\par".
  std::vector<COLORREF> colours;
  for (const ChatLine& line : lines)
    if (std::find(colours.begin(), colours.end(), line.colour) == colours.end()) colours.push_back(line.colour);
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\colortbl;";
  for (COLORREF c : colours)
    rtf += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
           std::to_string(GetBValue(c)) + ";";
  rtf += "}\n";
  for (const ChatLine& line : lines) {
    // The colour table opens with a bare ";", which is entry 0, the reader's default colour. The
    // collected colours therefore count from 1, hence the + 1.
    const size_t index = std::find(colours.begin(), colours.end(), line.colour) - colours.begin() + 1;
    rtf += "\\cf" + std::to_string(index) + (line.bold ? "\\b " : "\\b0 ");
    for (char16_t unit : plat::Utf8ToUtf16(line.text)) {
      // Backslash and braces are RTF syntax and must be escaped, or a chat line containing "}"
      // would end the document early.
      if (unit == '\\' || unit == '{' || unit == '}') rtf += std::string("\\") + static_cast<char>(unit);
      else if (unit < 0x80) rtf += static_cast<char>(unit);
      else rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
    }
    rtf += "\\par\n";
  }
  return rtf + "}";
}

// Position within the text being streamed in; it points at the caller's string, which must outlive
// the EM_STREAMIN call.
struct Reading {
  const std::string* text;
  size_t at = 0;
};
DWORD CALLBACK StreamIn(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
  auto* reading = reinterpret_cast<Reading*>(cookie);
  // Hands out at most what is left. Once the text is used up the count is 0, which tells the
  // control that the stream has ended; the return value 0 means no error.
  const size_t count = std::min(static_cast<size_t>(bytes), reading->text->size() - reading->at);
  std::memcpy(buffer, reading->text->data() + reading->at, count);
  reading->at += count;
  *done = static_cast<LONG>(count);
  return 0;
}

// The buttons: first text, second text.
struct ButtonTexts {
  // Also the button's lasting key: Create stores it as Button::name, and ButtonWindow, Click and
  // OnCommand compare against it even while the caption shows the other text. Changing a text here
  // means changing the comparisons too.
  const char* first;
  // Null for a button whose caption doesn't toggle.
  const char* second;
};
constexpr ButtonTexts kButtons[] = {
    {"To Top", "Normal"},      {"Lock Chat Boxes", "Unlock Boxes"}, {"Hide History", "Show History"},
    {"Clear History", nullptr}, {"Desktop", nullptr},                {"Hide my Typing", "Show my Typing"},
};

TrdChatForm* FormOf(HWND hwnd) {
  // The window's user data must hold a FormWindow pointer, so the cast goes through that type
  // first; the dynamic_cast then gives null for an empty slot or for a form of another class.
  return dynamic_cast<TrdChatForm*>(reinterpret_cast<FormWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
}

void DrawLine(HDC dc, const std::string& text, RECT area, COLORREF colour, bool bold) {
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  HFONT font = CreateFont(-12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Liberation Sans");
  HGDIOBJ old = SelectObject(dc, font);
  // DT_NOPREFIX keeps an "&" in a user's text from being drawn as an underline mark.
  DrawText(dc, text.c_str(), -1, &area, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

// One typing box: its index in the model's boxes (kOwnBox for the own one)
// is kept in the window's user data word, offset by 2 so 0 means none.
LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) {
    // The form takes the keyboard input, as WM_CHAR and WM_KEYDOWN, so a click on a box gives the
    // focus to the form and not to the box.
    if (message == WM_LBUTTONDOWN) SetFocus(GetParent(hwnd));
    if (message == WM_RBUTTONUP) {
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &screen);
      // The form gets this box as the menu's target, with the point in screen coordinates.
      // Returning 0 without DefWindowProc keeps the same click from producing a second
      // WM_CONTEXTMENU.
      SendMessage(GetParent(hwnd), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  TrdChatForm* form = FormOf(GetParent(hwnd));
  // Undoes the offset: stored 1 is the own box (-1), 2 is the first user box (0), 3 the second
  // (1). A window whose word is still 0 gives -2 and matches nothing.
  const LONG_PTR slot = GetWindowLongPtr(hwnd, GWLP_USERDATA) - 2;
  const ChatBox* box = nullptr;
  bool own = slot == kOwnBox;
  // The index is checked against the model's current boxes because the model can shrink before
  // ShowBoxes has removed the surplus windows; a box without a match paints nothing.
  if (form && own) box = &form->Model().Own();
  else if (form && slot >= 0 && static_cast<size_t>(slot) < form->Model().Boxes().size()) box = &form->Model().Boxes()[static_cast<size_t>(slot)];
  RECT client;
  GetClientRect(hwnd, &client);
  if (box) {
    RECT name{0, 0, client.right, kNameHeight};
    HBRUSH nameBrush = CreateSolidBrush(box->colour);
    FillRect(dc, &name, nameBrush);
    DeleteObject(nameBrush);
    DrawLine(dc, " " + box->user, name, kWhite, true);
    RECT body{0, kNameHeight, client.right, client.bottom};
    HBRUSH bodyBrush = CreateSolidBrush(own ? kWhite : kChatBody);
    FillRect(dc, &body, bodyBrush);
    DeleteObject(bodyBrush);
    // Two text lines share the space below the name. A user box is 48 pixels high, so each line
    // gets (48 - 16) / 2 = 16: the last line at 16 to 32, the live one at 32 to 48.
    const int lineHeight = (client.bottom - kNameHeight) / 2;
    RECT last{4, kNameHeight, client.right - 4, kNameHeight + lineHeight};
    RECT live{4, kNameHeight + lineHeight, client.right - 4, client.bottom};
    if (!box->lastLine.empty()) DrawLine(dc, box->lastLine, last, RGB(96, 96, 96), false);
    // Without a last line the live text moves up into the first row, so the box doesn't show an
    // empty row above it.
    DrawLine(dc, box->Live(), box->lastLine.empty() ? last : live, own ? RGB(0, 0, 0) : box->colour, !own);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

void RegisterBoxClass() {
  WNDCLASS box{};
  box.lpfnWndProc = BoxProc;
  box.lpszClassName = kBoxClass;
  RegisterClass(&box);  // a second registration fails harmlessly
}

}  // namespace

// Builds the form with its child windows and connects the model to it. Once created, the object
// belongs to its window and is freed with it, so callers must not delete it. Null when the window
// can't be created.
TrdChatForm* TrdChatForm::Create() {
  RegisterForm(kFormClass, GetSysColorBrush(COLOR_BTNFACE));
  RegisterBoxClass();
  auto* form = new TrdChatForm;
  if (!form->CreateForm(WS_EX_APPWINDOW, kFormClass, "", WS_POPUP | WS_CLIPCHILDREN, kWidth, kHeight)) {
    delete form;
    return nullptr;
  }
  for (const ButtonTexts& texts : kButtons) {
    HWND button = CreateWindowEx(0, WC_BUTTON, texts.first, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10,
                                 form->hwnd_, nullptr, nullptr, nullptr);
    form->buttons_.push_back({texts.first, button});
  }
  form->history_ = CreateWindowEx(WS_EX_CLIENTEDGE, RICHEDIT_CLASS, "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                                  0, 10, 10, form->hwnd_, nullptr, nullptr, nullptr);
  form->ownBox_ = CreateWindowEx(0, kBoxClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, form->hwnd_, nullptr, nullptr,
                                 nullptr);
  SetWindowLongPtr(form->ownBox_, GWLP_USERDATA, kOwnBox + 2);
  // The callbacks keep a bare pointer to the form; that holds because the model is a member and
  // can't outlive it.
  form->model_.send = [form](const std::string& text) { return form->SendText(text); };
  form->model_.onHistory = [form](const ChatLine& line) { form->AppendHistory(line); };
  form->model_.onBoxes = [form] { form->ShowBoxes(); };
  form->Layout();
  return form;
}

HWND TrdChatForm::ButtonWindow(const std::string& button) const {
  for (const Button& b : buttons_)
    if (b.name == button) return b.hwnd;
  return nullptr;
}

std::string TrdChatForm::ButtonText(const std::string& button) const {
  char text[64] = {};
  GetWindowText(ButtonWindow(button), text, sizeof text);
  return text;
}

void TrdChatForm::SetButtonText(const std::string& button, const std::string& text) {
  SetWindowText(ButtonWindow(button), text.c_str());
}

// Stacks title, buttons, history and user boxes from the top, while the own box is fixed to the
// bottom edge. At 320 x 440 with six buttons and two users: the buttons end at 20 + 2 * 22 = 64,
// the history gets 440 - 64 - 150 - 3 = 223, the user boxes start at 287 and 337, and the own box
// at 387.
void TrdChatForm::Layout() {
  RECT client;
  GetClientRect(hwnd_, &client);
  const int width = client.right;
  const int perRow = 3;
  int y = kTitleHeight;
  std::vector<HWND> shown;
  // Hidden buttons are left out, so the ones after them close the gap.
  for (const Button& b : buttons_)
    if (IsWindowVisible(b.hwnd)) shown.push_back(b.hwnd);
  for (size_t i = 0; i < shown.size(); ++i) {
    const int column = static_cast<int>(i % perRow), row = static_cast<int>(i / perRow);
    MoveWindow(shown[i], column * width / perRow, y + row * kButtonHeight, width / perRow, kButtonHeight, TRUE);
  }
  // Rounds up to whole rows: five buttons need (5 + 2) / 3 = 2, just as six do.
  y += static_cast<int>((shown.size() + perRow - 1) / perRow) * kButtonHeight;
  const int boxesHeight = static_cast<int>(boxes_.size() + 1) * kBoxHeight;
  // The + 1 above counts the own box. The history keeps at least 40 pixels, even if a small window
  // or many users then make the boxes overlap.
  const int historyHeight = historyHidden_ ? 0 : std::max(40, client.bottom - y - boxesHeight - kEdge);
  // The inset leaves the outer pixels to the form itself; a child window there would take the
  // mouse and the resize edges in OnHitTest would not be reached.
  MoveWindow(history_, kEdge, y, width - 2 * kEdge, historyHeight, TRUE);
  ShowWindow(history_, historyHidden_ ? SW_HIDE : SW_SHOW);
  y += historyHeight;
  for (HWND box : boxes_) {
    MoveWindow(box, kEdge, y, width - 2 * kEdge, kBoxHeight - 2, TRUE);
    y += kBoxHeight;
  }
  MoveWindow(ownBox_, kEdge, client.bottom - kBoxHeight - kEdge, width - 2 * kEdge, kBoxHeight, TRUE);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Brings the number of box windows in line with the model. A window stands for a position and not
// for a user: when the first of three users leaves, the last window goes and the other two show
// the remaining users. That is why all boxes are repainted, even when the count stays the same.
void TrdChatForm::ShowBoxes() {
  const size_t count = model_.Boxes().size();
  while (boxes_.size() < count) {
    HWND box = CreateWindowEx(0, kBoxClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd_, nullptr, nullptr, nullptr);
    // The slot is the position the window is about to take in boxes_, so it must be set before the
    // push_back.
    SetWindowLongPtr(box, GWLP_USERDATA, static_cast<LONG_PTR>(boxes_.size()) + 2);
    boxes_.push_back(box);
  }
  while (boxes_.size() > count) {
    DestroyWindow(boxes_.back());
    boxes_.pop_back();
  }
  Layout();
  for (HWND box : boxes_) InvalidateRect(box, nullptr, TRUE);
  InvalidateRect(ownBox_, nullptr, TRUE);
}

void TrdChatForm::AppendHistory(const ChatLine& line) {
  shown_.push_back(line);
  // The order matters: move the selection to the end, set the format of that empty selection, then
  // insert, so that the new text takes the line's colour and weight and earlier lines keep theirs.
  const LRESULT end = SendMessage(history_, WM_GETTEXTLENGTH, 0, 0);
  SendMessage(history_, EM_SETSEL, static_cast<WPARAM>(end), end);
  CHARFORMAT format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR | CFM_BOLD;
  format.crTextColor = line.colour;
  format.dwEffects = line.bold ? CFE_BOLD : 0;
  SendMessage(history_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  // The break goes before the line, not after it, so the view has no empty last line; the first
  // line after a clear gets none.
  const std::string text = (end > 0 ? "\r\n" : "") + line.text;
  SendMessage(history_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Sets the two titles, which differ in word order: for user "ann" and "(Closed) " the window
// caption is "(Closed) ann - Chat" and the painted bar reads "(Closed) Chat - ann". The borderless
// window has no system title bar, so title_ is drawn by OnPaint.
void TrdChatForm::SetPrefix(const std::string& prefix) {
  prefix_ = prefix;
  SetWindowText(hwnd_, (prefix + User() + " - Chat").c_str());
  title_ = prefix + "Chat - " + User();
  RECT title{0, 0, kWidth * 4, kTitleHeight};
  InvalidateRect(hwnd_, &title, TRUE);
}

void TrdChatForm::Init() {
  initialised_ = true;
  SetPrefix("(Init) ");
}

void TrdChatForm::Open() {
  // The button depends on desktop_ at this moment, so that link must be set before the chat opens.
  ShowWindow(ButtonWindow("Desktop"), desktop_ ? SW_SHOW : SW_HIDE);
  // At the right edge of the screen, 40 pixels above the bottom.
  RECT window;
  GetWindowRect(hwnd_, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  // On a 1920 x 1080 screen a 320 x 440 form lands at 1600, 600.
  SetWindowPos(hwnd_, nullptr, GetSystemMetrics(SM_CXSCREEN) - width, GetSystemMetrics(SM_CYSCREEN) - height - 40, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  SetPrefix("");
  // An unbound form, or a module without a client, opens with an empty own name.
  const std::string own = BoundModule() && BoundModule()->Client() ? BoundModule()->Client()->UserName() : "";
  model_.Open(own);
  SetTimer(hwnd_, kCursorTimer, kCursorMs, nullptr);
  DragAcceptFiles(hwnd_, TRUE);
  // Needed last, since showing or hiding the Desktop button changes the rows above the history.
  Layout();
}

// Undoes what Open started but leaves the window up, so the history can still be read and saved. A
// minimized form closes instead.
void TrdChatForm::EndLink(const std::string& prefix) {
  SetPrefix(prefix);
  model_.Close();
  KillTimer(hwnd_, kCursorTimer);
  DragAcceptFiles(hwnd_, FALSE);
  // Posted, not sent: WM_CLOSE destroys the window and frees this object, and Error still calls
  // Unbind after this returns.
  if (IsIconic(hwnd_)) PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

void TrdChatForm::Close() { EndLink("(Closed) "); }

void TrdChatForm::Error() {
  EndLink("(DISCONNECTED) ");
  Unbind();
}

void TrdChatForm::LogOut() { PostMessage(hwnd_, WM_CLOSE, 0, 0); }

void TrdChatForm::Message(const std::string& user, const std::string& text) {
  // A message arriving while another window is in front brings the chat forward and beeps; with
  // the chat already in front it is just added.
  if (GetForegroundWindow() != hwnd_) {
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
    MessageBeep(MB_OK);
  }
  model_.Received(user, text);
}

void TrdChatForm::UserJoined(const std::string& user) { model_.UserJoined(user); }

void TrdChatForm::UserLeft(const std::string& user) { model_.UserLeft(user); }

void TrdChatForm::Click(const std::string& button) {
  // Takes the same path as a real click; an unknown name does nothing.
  HWND control = ButtonWindow(button);
  if (control) OnCommand(control);
}

void TrdChatForm::OnCommand(HWND control) {
  std::string name;
  for (const Button& b : buttons_)
    if (b.hwnd == control) name = b.name;
  if (name == "To Top") {
    onTop_ = !onTop_;
    SetWindowPos(hwnd_, onTop_ ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetButtonText(name, onTop_ ? "Normal" : "To Top");
  } else if (name == "Lock Chat Boxes") {
    locked_ = !locked_;
    model_.SetBoxesLocked(locked_);
    SetButtonText(name, locked_ ? "Unlock Boxes" : "Lock Chat Boxes");
  } else if (name == "Hide History") {
    historyHidden_ = !historyHidden_;
    SetButtonText(name, historyHidden_ ? "Show History" : "Hide History");
    Layout();
  } else if (name == "Clear History") {
    // The model's history, the lines kept for saving and the visible text are cleared together;
    // leaving one out would bring old lines back in a saved file or in the view.
    model_.ClearHistory();
    shown_.clear();
    SetWindowText(history_, "");
  } else if (name == "Desktop") {
    if (desktop_) desktop_->Open(User());
  } else if (name == "Hide my Typing") {
    model_.SetTypingHidden(!model_.TypingHidden());
    SetButtonText(name, model_.TypingHidden() ? "Show my Typing" : "Hide my Typing");
  }
  // The clicked button has taken the focus; without this, further typing would go to the button
  // and not to the chat.
  SetFocus(hwnd_);
}

LRESULT TrdChatForm::OnChar(WPARAM wParam) {
  // Other control characters count as taken, so Escape or the character that Ctrl+V produces is
  // ignored without a beep. A beep means that the model refused the input.
  bool taken = true;
  if (wParam == VK_BACK) taken = model_.Backspace();
  else if (wParam == VK_RETURN) taken = model_.Enter();
  else if (wParam > 31) taken = model_.TypeChar(static_cast<char32_t>(wParam));
  if (!taken) MessageBeep(MB_OK);
  return 0;
}

LRESULT TrdChatForm::OnKeyDown(WPARAM wParam) {
  // GetKeyState is negative while the key is down.
  if (wParam != 'V' || GetKeyState(VK_CONTROL) >= 0) return 0;
  if (!model_.Paste(ClipboardText())) MessageBeep(MB_OK);
  return 0;
}

std::string TrdChatForm::ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    // Copied before the clipboard closes, because the data belongs to the clipboard and the
    // pointer is not valid afterwards.
    if (const char* chars = static_cast<const char*>(GlobalLock(data))) text = chars;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void TrdChatForm::SetClipboardText(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

bool TrdChatForm::SaveHistory(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << HistoryRtf(shown_);
  return static_cast<bool>(out);
}

bool TrdChatForm::LoadHistory(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string rtf = bytes.str();
  Reading reading{&rtf};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&reading), 0, &StreamIn};
  // Runs synchronously and replaces the whole content, so reading and rtf may live on this stack
  // frame.
  SendMessage(history_, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  // The loaded lines count as shown (their text; the colours stay in the view).
  const int length = GetWindowTextLength(history_);
  // GetWindowText writes a terminating null, hence one character more, which the resize drops
  // again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(history_, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  shown_.clear();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    shown_.push_back({line, RGB(0, 0, 0), false});
  }
  return stream.dwError == 0;
}

void TrdChatForm::CopyHistory() {
  const int length = GetWindowTextLength(history_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(history_, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  SetClipboardText(text);
}

void TrdChatForm::CopyBox(HWND box) {
  const LONG_PTR slot = GetWindowLongPtr(box, GWLP_USERDATA) - 2;
  const ChatBox* found = slot == kOwnBox ? &model_.Own()
                         : slot >= 0 && static_cast<size_t>(slot) < model_.Boxes().size()
                             ? &model_.Boxes()[static_cast<size_t>(slot)]
                             : nullptr;
  // Between messages the text is empty, and the last finished line is copied instead.
  if (found) SetClipboardText(found->text.empty() ? found->lastLine : found->text);
}

void TrdChatForm::PasteTyped() {
  const std::string text = ClipboardText();
  for (size_t at = 0; at < text.size();) {
    // At least one byte is consumed per round, so a byte that doesn't start a valid sequence can't
    // stall the loop.
    const size_t length = std::max(1, plat::Utf8SequenceLength(static_cast<unsigned char>(text[at])));
    const std::u16string units = plat::Utf8ToUtf16(text.substr(at, length));
    char32_t code = units.empty() ? 0 : units[0];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (units.size() == 2) code = 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    // CR sends the line as Enter does, and LF is dropped with the other control characters, so a
    // CR LF pair sends once.
    if (code == '\r') model_.Enter();
    else if (code > 31) model_.TypeChar(code);
    at += length;
  }
}

void TrdChatForm::OnContextMenu(HWND target, POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (target == history_) {
    AppendMenu(menu, MF_STRING, kSaveHistory, "Save History");
    AppendMenu(menu, MF_STRING, kLoadHistory, "Load History");
    AppendMenu(menu, MF_STRING, kCopyHistory, "Copy to Clipboard");
  } else {
    AppendMenu(menu, MF_STRING, kCopyBox, "Copy");
    AppendMenu(menu, MF_STRING, kPasteBox, "Paste");
  }
  // TPM_RETURNCMD gives the choice back here instead of sending WM_COMMAND, which OnMessage would
  // take for a button click.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, screen.x, screen.y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  // Must start empty, because the file dialogs take its content as the initial file name.
  char path[1024] = {};
  OPENFILENAME dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd_;
  dialog.lpstrFilter = kHistoryFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrDefExt = "hst";
  switch (chosen) {
    case kSaveHistory:
      if (GetSaveFileName(&dialog)) SaveHistory(path);
      break;
    case kLoadHistory:
      if (GetOpenFileName(&dialog)) LoadHistory(path);
      break;
    case kCopyHistory: CopyHistory(); break;
    case kCopyBox: CopyBox(target); break;
    case kPasteBox: PasteTyped(); break;
    default: break;
  }
}

// Gives the borderless window its resize edges and drag bar. Corners are tested before edges, and
// edges before the title: with the window's top at 600, rows 600 to 602 resize and rows 603 to 619
// move it.
LRESULT TrdChatForm::OnHitTest(LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT window;
  GetWindowRect(hwnd_, &window);
  const bool left = point.x < window.left + kEdge, right = point.x >= window.right - kEdge;
  const bool top = point.y < window.top + kEdge, bottom = point.y >= window.bottom - kEdge;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  if (point.y < window.top + kTitleHeight) return HTCAPTION;
  return HTCLIENT;
}

void TrdChatForm::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  RECT bar{0, 0, client.right, kTitleHeight};
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
  bar.left += 6;
  DrawLine(dc, title_, bar, kWhite, true);
  EndPaint(hwnd_, &ps);
}

void TrdChatForm::OnDropFiles(HDROP drop) {
  // DroppedPaths also finishes the drop, so it runs even when there is no file transfer to send
  // to.
  for (const std::string& path : DroppedPaths(drop))
    if (files_) files_->Send(User(), path);
}

LRESULT TrdChatForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_NCHITTEST: return OnHitTest(lParam);
    case WM_CONTEXTMENU:
      OnContextMenu(reinterpret_cast<HWND>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_COMMAND: OnCommand(reinterpret_cast<HWND>(lParam)); return 0;
    case WM_CHAR: return OnChar(wParam);
    case WM_KEYDOWN: return OnKeyDown(wParam);
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_TIMER:
      if (wParam == kCursorTimer) {
        cursorPhase_ = !cursorPhase_;
        // The phase flips every 500 ms, which blinks the cursor; while another window is in front
        // it stays off.
        model_.SetCursor(GetForegroundWindow() == hwnd_ && cursorPhase_);
      }
      return 0;
    case WM_CLOSE:
      // The link is closed first, while the object still exists. DestroyWindow frees the form, so
      // no member may be touched after it.
      CloseLink();
      DestroyWindow(hwnd_);
      return 0;
    default: return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

}  // namespace remote
