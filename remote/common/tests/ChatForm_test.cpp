// TrdChatForm on both sides of a chat through the gateway.
#include <cstring>
#include <fstream>

#include "DeskPortalFixture.h"
#include "plat/globalmem.h"
#include "remote/ChatForm.h"

namespace desktest {

// Each side's form is created inside its chat's onNewUI callback, so the form pointers stay null
// until a chat opens. Tests drive a form with window messages or button clicks and wait with
// PumpFor for the effect on the other side, because the text has to travel through the gateway
// first.
class ChatFormTest : public DeskPortalTest {
 protected:
  void SetUp() override {
    DeskPortalTest::SetUp();
    hostChat.onNewUI = [this](const std::string& user) {
      hostForm = remote::TrdChatForm::Create();
      hostForm->Bind(&hostChat, user);
      ShowWindow(hostForm->Handle(), SW_SHOW);
      hostWindow = hostForm->Handle();
    };
    ctlChat.onNewUI = [this](const std::string& user) {
      ctlForm = remote::TrdChatForm::Create();
      // Only the controlling side gets a desktop module; the opening test relies on this
      // difference for the Desktop button.
      ctlForm->SetDesktopControl(&ctlDesk);
      ctlForm->Bind(&ctlChat, user);
      ShowWindow(ctlForm->Handle(), SW_SHOW);
      ctlWindow = ctlForm->Handle();
    };
  }
  // The window handles are kept beside the form pointers because IsWindow can be asked about a
  // window that is already gone. The windows go before the base fixture is torn down, as their
  // forms are bound to its chats.
  void TearDown() override {
    for (HWND window : {hostWindow, ctlWindow})
      if (IsWindow(window)) DestroyWindow(window);
    DeskPortalTest::TearDown();
  }
  void OpenChat() {
    StartBoth();
    ctlChat.Open("host");
    // Waits for both forms and also for the host's box in the controlling form, since the tests
    // use the peer at once.
    ASSERT_TRUE(PumpFor([&] { return hostForm && ctlForm && ctlForm->Model().Box("host"); }));
  }
  void Type(HWND window, const std::string& keys) {
    // The cast keeps bytes above 127 from being sign-extended into a huge wParam. SendMessage
    // returns only after the key is handled, so the keys keep their order.
    for (char c : keys) SendMessage(window, WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  static std::string Caption(HWND hwnd) {
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
  }
  std::vector<std::string> HostHistory() const {
    std::vector<std::string> texts;
    for (const auto& line : hostForm->Model().History()) texts.push_back(line.text);
    return texts;
  }

  remote::TrdChatForm* hostForm = nullptr;
  remote::TrdChatForm* ctlForm = nullptr;
  HWND hostWindow = nullptr, ctlWindow = nullptr;
};

TEST_F(ChatFormTest, OpensWithCaptionsTitleAndPlace) {
  OpenChat();
  EXPECT_EQ(Caption(ctlWindow), "host - Chat");
  EXPECT_EQ(ctlForm->TitleText(), "Chat - host");
  EXPECT_EQ(Caption(hostWindow), "ctl - Chat");
  EXPECT_EQ(ctlForm->Model().Own().user, "ctl");
  EXPECT_EQ(ctlForm->Model().Own().colour, RGB(128, 128, 128));
  RECT r;
  GetWindowRect(ctlWindow, &r);
  EXPECT_EQ(r.right, 320);        // the right edge of the screen
  EXPECT_EQ(r.bottom, 240 - 40);  // 40 pixels above the bottom
  // The Desktop button shows only with a desktop module.
  EXPECT_FALSE(IsWindowVisible(FindWindowEx(hostWindow, nullptr, "Button", "Desktop")));
  EXPECT_TRUE(IsWindowVisible(FindWindowEx(ctlWindow, nullptr, "Button", "Desktop")));
}

TEST_F(ChatFormTest, TypedKeysReachThePeersBoxAndHistory) {
  OpenChat();
  // The backspace removes the b before Enter, so the line that arrives is "a", stored in the
  // history behind three blanks.
  Type(ctlWindow, "ab\b\r");
  // The empty check comes first because back() on an empty vector is undefined.
  ASSERT_TRUE(PumpFor([&] { return !HostHistory().empty() && HostHistory().back() == "   a"; }));
  EXPECT_EQ(hostForm->Model().Box("ctl")->lastLine, "a");
  Type(ctlWindow, "hello");
  // The text is in the peer's box before Enter is typed, which shows that the keys travel one by
  // one.
  ASSERT_TRUE(PumpFor([&] { return hostForm->Model().Box("ctl")->text == "hello"; }));
  Type(ctlWindow, "\r");
  ASSERT_TRUE(PumpFor([&] { return HostHistory().back() == "   hello"; }));
  // One name line for the run.
  const std::vector<std::string> history = HostHistory();
  EXPECT_EQ(std::count(history.begin(), history.end(), "ctl:"), 1);
}

TEST_F(ChatFormTest, HiddenTypingSendsOnlyTheWholeText) {
  OpenChat();
  // The button is looked up by its first caption even after its text has changed.
  ctlForm->Click("Hide my Typing");
  EXPECT_EQ(ctlForm->ButtonText("Hide my Typing"), "Show my Typing");
  Type(ctlWindow, "hi");
  // The peer learns that something is being typed, but its box text stays empty until Enter sends
  // the whole line.
  ASSERT_TRUE(PumpFor([&] { return hostForm->Model().Box("ctl")->suffix == "Typing ..."; }));
  EXPECT_EQ(hostForm->Model().Box("ctl")->text, "");
  Type(ctlWindow, "\r");
  ASSERT_TRUE(PumpFor([&] { return !HostHistory().empty() && HostHistory().back() == "   hi"; }));
}

TEST_F(ChatFormTest, ButtonsToggleTheirTexts) {
  OpenChat();
  struct Row {
    const char* button;
    const char* second;
  };
  const Row rows[] = {{"To Top", "Normal"}, {"Lock Chat Boxes", "Unlock Boxes"}, {"Hide History", "Show History"}};
  for (const Row& row : rows) {
    ctlForm->Click(row.button);
    EXPECT_EQ(ctlForm->ButtonText(row.button), row.second);
    ctlForm->Click(row.button);
    EXPECT_EQ(ctlForm->ButtonText(row.button), row.button);
  }
  // The loop clicked each button twice, so the history is visible again here and this click hides
  // it.
  ctlForm->Click("Hide History");
  EXPECT_FALSE(IsWindowVisible(ctlForm->HistoryWindow()));
}

TEST_F(ChatFormTest, PeerLogoutMarksTheWindowDisconnected) {
  OpenChat();
  ctl->client.Disconnect();
  gateway->DropSession("ctl");
  ASSERT_TRUE(PumpFor([&] { return Caption(hostWindow) == "(DISCONNECTED) ctl - Chat"; }));
  EXPECT_EQ(hostForm->TitleText(), "(DISCONNECTED) Chat - ctl");
  EXPECT_EQ(HostHistory().back(), "ctl has LEFT the Chat.");
  // Typing now beeps and sends nothing.
  Type(hostWindow, "x");
  // No pumping is needed: the key was handled within SendMessage, and the own text stayed empty.
  EXPECT_EQ(hostForm->Model().Own().text, "");
}

TEST_F(ChatFormTest, HistorySavesLoadsAndCopies) {
  OpenChat();
  Type(ctlWindow, "first\r");
  ASSERT_TRUE(PumpFor([&] { return !HostHistory().empty() && HostHistory().back() == "   first"; }));
  const auto path = (folder / "talk.hst").string();
  ASSERT_TRUE(hostForm->SaveHistory(path));
  std::ifstream saved(path);
  const std::string rtf(std::istreambuf_iterator<char>(saved), {});
  // rfind with position 0 matches only at the very start, so this is a prefix test.
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf.substr(0, 80);  // rich text
  // Clearing first makes sure that the text copied further down can only come from the loaded
  // file.
  hostForm->Click("Clear History");
  EXPECT_EQ(GetWindowTextLength(hostForm->HistoryWindow()), 0);
  ASSERT_TRUE(hostForm->LoadHistory(path));
  hostForm->CopyHistory();
  std::string copied;
  ASSERT_TRUE(OpenClipboard(nullptr));
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    // The clipboard keeps ownership of this block. The text is copied out while it is locked and
    // the clipboard is still open, and the block is not freed.
    copied = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  EXPECT_NE(copied.find("ctl:"), std::string::npos) << copied;
  EXPECT_NE(copied.find("   first"), std::string::npos) << copied;
}

TEST_F(ChatFormTest, PasteFromABoxMenuTypesCharacterByCharacter) {
  OpenChat();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Three bytes hold "ok" and its terminating zero. The clipboard needs a movable block and owns
  // it once SetClipboardData succeeds, so the test doesn't free it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(block), "ok", 3);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
  ctlForm->PasteTyped();
  // The text stands in the peer's box as unfinished typing, because no Enter follows it.
  ASSERT_TRUE(PumpFor([&] { return hostForm->Model().Box("ctl")->text == "ok"; }));
}

}  // namespace desktest
