#include "ChatRichEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatTestSupport.h"
#include "plat/menu.h"
#include "plat/resource.h"
#include "plat/testdriver.h"

using chat_test::Utf16;
using chat_test::Utf8;

namespace {

// A parent that offers the send-line function and keeps the lines.
class LineParent : public CWnd, public ChatLineSink {
 public:
  void SendChat(const std::uint8_t* text, int bytes) override {
    lines.emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
  }
  std::vector<std::string> lines;
};

// A dialog that offers the send-line function, as the chat window does.
constexpr UINT kLineDialogId = 29901;
PLAT_RESOURCES(LineDialogTemplate) {
  plat::DialogResource d;
  d.id = kLineDialogId;
  d.style = WS_POPUP | WS_VISIBLE;
  d.cx = 200;
  d.cy = 100;
  d.items = {{"BUTTON", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 10, 70, 50, 14, "OK"}};
  plat::RegisterDialog(std::move(d));
}

class LineDialog : public CDialog, public ChatLineSink {
 public:
  LineDialog() : CDialog(kLineDialogId, nullptr) {}
  void SendChat(const std::uint8_t* text, int bytes) override {
    lines.emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
  }
  std::vector<std::string> lines;
  int oks = 0;

 protected:
  void OnOK() override { ++oks; }
};

// A key as the program's message loop hands it on: through the windows'
// PreTranslateMessage (the dialog manager among them), then dispatched.
void LoopKey(HWND target, UINT message, WPARAM key) {
  MSG msg{};
  msg.hwnd = target;
  msg.message = message;
  msg.wParam = key;
  if (!AfxPreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  plat::test::Pump();
}

constexpr DWORD kInputStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

class ChatRichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "chat parent", WS_POPUP | WS_VISIBLE,
                                 CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(input_.Create(kInputStyle, CRect(0, 0, 300, 40), &parent_, 4102));
    ASSERT_TRUE(history_.Create(kInputStyle | ES_READONLY, CRect(0, 50, 300, 250), &parent_, 4368));
    ::SetFocus(input_.GetSafeHwnd());
  }
  void TearDown() override {
    plat::SetPopupMenuHook(nullptr);
    if (input_.GetSafeHwnd()) input_.DestroyWindow();
    if (history_.GetSafeHwnd()) history_.DestroyWindow();
    parent_.DestroyWindow();
  }
  std::string InputText() {
    std::string text;
    input_.GetText(text);
    return Utf8(text);
  }
  void Fill(CChatRichEdit& box, const std::string& utf16) {
    box.InsertText(utf16.data(), static_cast<int>(utf16.size()));
  }

  chat_test::DataFolder data_;
  LineParent parent_;
  CChatRichEdit input_{CChatRichEdit::kInput};
  CChatRichEdit history_{CChatRichEdit::kHistory};
};

}  // namespace

TEST_F(ChatRichEditTest, WindowClassIsAlwaysTheControlsOwnWithoutWantReturn) {
  EXPECT_EQ(plat::test::ClassOf(input_.GetSafeHwnd()), "RichEdit20A");
  EXPECT_FALSE(plat::test::Style(input_.GetSafeHwnd()) & ES_WANTRETURN);
  CChatRichEdit other(CChatRichEdit::kInput);
  ASSERT_TRUE(other.Create("EDIT", "", kInputStyle, CRect(0, 0, 10, 10), &parent_, 7));
  EXPECT_EQ(plat::test::ClassOf(other.GetSafeHwnd()), "RichEdit20A");
  CWideRichEdit wide;
  ASSERT_TRUE(wide.Create("EDIT", "", kInputStyle, CRect(0, 0, 10, 10), &parent_, 8));
  EXPECT_EQ(plat::test::ClassOf(wide.GetSafeHwnd()), "RichEdit20W");
}

TEST_F(ChatRichEditTest, EnterSendsTheLineAndEmptiesTheBox) {
  plat::test::Key(VK_RETURN);
  EXPECT_TRUE(parent_.lines.empty()) << "an empty box sends nothing";
  EXPECT_EQ(InputText(), "");

  plat::test::Type(input_.GetSafeHwnd(), "안녕 hello");
  plat::test::Key(VK_RETURN);
  ASSERT_EQ(parent_.lines.size(), 1u);
  EXPECT_EQ(parent_.lines[0], Utf16("안녕 hello"));
  EXPECT_EQ(InputText(), "");
}

TEST_F(ChatRichEditTest, CtrlEnterNeitherSendsNorClears) {
  plat::test::Type(input_.GetSafeHwnd(), "hi");
  plat::test::Key(VK_RETURN, false, true);
  EXPECT_TRUE(parent_.lines.empty());
  EXPECT_EQ(InputText().substr(0, 2), "hi");
}

TEST_F(ChatRichEditTest, LongLinesAreCutAtTwoThousandBytesKeepingPairsWhole) {
  Fill(input_, Utf16(std::string(1500, 'x')));
  plat::test::Key(VK_RETURN);
  ASSERT_EQ(parent_.lines.size(), 1u);
  EXPECT_EQ(parent_.lines[0], Utf16(std::string(1000, 'x')));

  // A pair on bytes 1,998 to 2,001 is left out whole.
  Fill(input_, Utf16(std::string(999, 'y') + "\U0001F600" + "zz"));
  plat::test::Key(VK_RETURN);
  ASSERT_EQ(parent_.lines.size(), 2u);
  EXPECT_EQ(parent_.lines[1], Utf16(std::string(999, 'y')));
}

TEST_F(ChatRichEditTest, KeyReleaseEndingACompositionDoesNotSend) {
  const HWND box = input_.GetSafeHwnd();
  plat::test::Type(box, "abc");
  ::SendMessage(box, WM_IME_STARTCOMPOSITION, 0, 0);
  ::SendMessage(box, WM_IME_COMPOSITION, 0, 0x1BF);
  ::SendMessage(box, WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_EQ(input_.GetImeState(), CChatRichEdit::kImeJustEnded);
  plat::test::Type(box, "안");
  ::SendMessage(box, WM_KEYUP, VK_PROCESSKEY, 0);
  EXPECT_TRUE(parent_.lines.empty());
  EXPECT_EQ(input_.GetImeState(), CChatRichEdit::kImeNormal);
  plat::test::Key(VK_RETURN);
  ASSERT_EQ(parent_.lines.size(), 1u);
  EXPECT_EQ(parent_.lines[0], Utf16("abc안"));
}

TEST_F(ChatRichEditTest, NoKeyReleaseSendsWhileComposing) {
  const HWND box = input_.GetSafeHwnd();
  plat::test::Type(box, "ab");
  ::SendMessage(box, WM_IME_COMPOSITION, 0, 0x1BF);
  ::SendMessage(box, WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_EQ(input_.GetImeState(), CChatRichEdit::kImeComposing);
  plat::test::Key(VK_RETURN);
  EXPECT_TRUE(parent_.lines.empty());
  // Other composition flags leave the state alone.
  ::SendMessage(box, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  ::SendMessage(box, WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_EQ(input_.GetImeState(), CChatRichEdit::kImeJustEnded);
}

TEST_F(ChatRichEditTest, MemoBoxesWithoutEnterSendingKeepTheirLines) {
  input_.SetEnterSends(false);
  plat::test::Type(input_.GetSafeHwnd(), "memo");
  plat::test::Key(VK_RETURN);
  EXPECT_TRUE(parent_.lines.empty());
  EXPECT_EQ(InputText().substr(0, 4), "memo");
}

TEST_F(ChatRichEditTest, ContextMenuGreying) {
  struct Row {
    const char* name;
    bool history;
    bool selection;
    bool clipboard;
    bool copy, paste, cut;  // enabled
  } rows[] = {
      {"input, nothing", false, false, false, false, false, false},
      {"input, selection", false, true, false, true, false, true},
      {"input, clipboard", false, false, true, false, true, false},
      {"input, both", false, true, true, true, true, true},
      {"history, nothing", true, false, false, false, false, false},
      {"history, selection", true, true, false, true, false, false},
      {"history, clipboard", true, false, true, false, false, false},
      {"history, both", true, true, true, true, false, false},
  };
  for (const Row& row : rows) {
    CChatRichEdit& box = row.history ? history_ : input_;
    box.SetWindowText("");
    Fill(box, Utf16("some words"));
    box.SetSel(0, row.selection ? 4 : 0);
    chat_test::SetClipboardText(row.clipboard ? "pasted" : "");
    bool shown = false;
    bool enabled[3] = {};
    plat::SetPopupMenuHook([&](HWND, HMENU menu) -> UINT {
      shown = true;
      const UINT ids[3] = {ID_CHAT_EDIT_COPY, ID_CHAT_EDIT_PASTE, ID_CHAT_EDIT_CUT};
      for (int i = 0; i < 3; ++i) enabled[i] = !(::GetMenuState(menu, ids[i], MF_BYCOMMAND) & MF_GRAYED);
      ::EndMenu();
      return 0;
    });
    box.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(shown) << row.name;
    EXPECT_EQ(enabled[0], row.copy) << row.name;
    EXPECT_EQ(enabled[1], row.paste) << row.name;
    EXPECT_EQ(enabled[2], row.cut) << row.name;
  }
}

TEST_F(ChatRichEditTest, CopyOfNothingLeavesAnEmptyText) {
  chat_test::SetClipboardText("old");
  Fill(history_, Utf16("line"));
  history_.SetSel(0, 0);
  history_.Copy();
  EXPECT_EQ(chat_test::ClipboardText(), "");
  history_.SetSel(0, 4);
  history_.Copy();
  EXPECT_EQ(chat_test::ClipboardText(), "line");
}

TEST_F(ChatRichEditTest, CutAndPasteOnlyInTheInputBox) {
  Fill(history_, Utf16("kept"));
  history_.SetSel(0, 4);
  chat_test::SetClipboardText("x");
  history_.Cut();
  history_.Paste();
  std::string text;
  history_.GetText(text);
  EXPECT_EQ(Utf8(text), "kept");
  EXPECT_EQ(chat_test::ClipboardText(), "x");

  Fill(input_, Utf16("move"));
  input_.SetSel(0, 4);
  input_.SendMessage(WM_COMMAND, ID_CHAT_EDIT_CUT, 0);
  EXPECT_EQ(InputText(), "");
  input_.SendMessage(WM_COMMAND, ID_CHAT_EDIT_PASTE, 0);
  EXPECT_EQ(InputText(), "move");
}

TEST_F(ChatRichEditTest, StyledAppendCutsFormatsAndIndents) {
  ChatFontRecord red = DefaultChatFont(RGB(255, 0, 0));
  red.font.lfWeight = 700;
  red.size = 120;
  const std::string head = Utf16("Kim says\r\n");
  history_.AppendStyledText(DefaultChatFont(), 0, head.data(), static_cast<int>(head.size()));
  const std::string line = Utf16(std::string(3000, 'w'));
  history_.AppendStyledText(red, 100, line.data(), static_cast<int>(line.size()));
  std::string text;
  history_.GetText(text);
  EXPECT_EQ(Utf8(text), "Kim says\r\n" + std::string(2048, 'w'));

  history_.SetSel(10, 11);
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  history_.GetSelectionCharFormat(cf);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
  EXPECT_EQ(cf.yHeight, 240);
  EXPECT_STREQ(cf.szFaceName, "Arial");
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  history_.GetParaFormat(pf);
  EXPECT_EQ(pf.dxStartIndent, 100);
  EXPECT_EQ(pf.dxRightIndent, 100);
  history_.SetSel(0, 1);
  history_.GetParaFormat(pf);
  EXPECT_EQ(pf.dxStartIndent, 0);
}

TEST_F(ChatRichEditTest, FontIsLoadedAtCreationAndWrittenBackWhenFlagged) {
  EXPECT_EQ(input_.GetFontRecord(), DefaultChatFont()) << "no profile: the default";
  ChatFontRecord chosen = DefaultChatFont(RGB(0, 0, 255));
  chosen.size = 140;
  input_.SetFontRecord(chosen);
  input_.SetFontChanged(true);
  input_.DestroyWindow();
  ChatFontRecord stored;
  ASSERT_TRUE(LoadChatFontRecord(stored, ChatFontProfilePath()));
  EXPECT_EQ(stored, chosen);

  CChatRichEdit next(CChatRichEdit::kInput);
  ASSERT_TRUE(next.Create(kInputStyle, CRect(0, 0, 10, 10), &parent_, 9));
  EXPECT_EQ(next.GetFontRecord(), chosen);
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  next.GetDefaultCharFormat(cf);
  EXPECT_EQ(cf.yHeight, 280);
  EXPECT_EQ(cf.crTextColor, RGB(0, 0, 255));
}

TEST(ChatRichEditInDialogTest, EnterInADialogSendsTheLineInsteadOfPressingTheDefaultButton) {
  chat_test::DataFolder data;
  LineDialog dialog;
  ASSERT_TRUE(dialog.Create(kLineDialogId, nullptr));
  CChatRichEdit input(CChatRichEdit::kInput);
  ASSERT_TRUE(input.Create(kInputStyle, CRect(0, 0, 300, 40), &dialog, 4102));
  plat::test::Type(input.GetSafeHwnd(), "hi");
  LoopKey(input.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN);
  LoopKey(input.GetSafeHwnd(), WM_KEYUP, VK_RETURN);
  EXPECT_EQ(dialog.lines, (std::vector<std::string>{Utf16("hi")}));
  EXPECT_EQ(dialog.oks, 0);
  input.DestroyWindow();
  dialog.DestroyWindow();
}
