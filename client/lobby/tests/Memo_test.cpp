// Memos: the payload bytes, sending through the test server to another
// user, the refusals that keep the memo open, the reply, the memo list and
// the online users window's "Send message...".
#include <gtest/gtest.h>

#include <algorithm>

#include "ChatFormat.h"
#include "ConfServerFixture.h"
#include "FieldList.h"
#include "LobbyTestSupport.h"
#include "Memo.h"
#include "OnlineUsers.h"
#include "confserver/TestClient.h"
#include "plat/listview.h"
#include "plat/testdriver.h"

using namespace lobby_test;

namespace {

// Gives the text as raw UTF-16 bytes: "hi" becomes h, 0, i, 0. The string contains zero bytes, so
// its size must be used and never a search for the terminator.
std::string Utf16(const std::string& utf8) { return ChatTextBytes(plat::Utf8ToUtf16(utf8)); }

std::string BodyText(CDlgMemo& memo) {
  std::string bytes;
  memo.Body().GetText(bytes);
  return bytes;
}

// The memo list's owner as the file-offer window is: closed memos come back
// to it as WM_MEMO_CLOSED.
class HostWindow : public CWnd, public MemoHost {
 public:
  // The window is created before it is registered as the host, so MemoHostWindow has a real handle
  // from the first call on.
  HostWindow() {
    CreateEx(0, AfxRegisterWndClass(0), "memo host", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    SetMemoHost(this);
  }
  // The host is withdrawn first, so no new memo can be opened through it. The memos are destroyed
  // next, while their host window still exists, and the window itself goes last.
  ~HostWindow() override {
    SetMemoHost(nullptr);
    list.DestroyAll();
    DestroyWindow();
  }
  HWND MemoHostWindow() const override { return m_hWnd; }
  // The request is recorded before the memo is opened, which lets a test check who asked for it
  // and with which owner.
  void OpenMemo(const char* userId, HWND owner) override {
    opened.emplace_back(userId, owner);
    list.OpenForSend(userId, owner);
  }
  void OpenReceivedMemo(const char* senderId, const void* text, int length) override {
    list.OpenReceived(senderId, text, length);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A closed memo leaves the list here, found by its window handle. Without this step the tests
    // that pump until the list is empty would not finish successfully.
    if (message == WM_MEMO_CLOSED) {
      list.Remove(reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  MemoWindowList list;
  std::vector<std::pair<std::string, HWND>> opened;
};

}  // namespace

// Fixes the layout: 52 bytes for the sender id, 4 for the length, then the text. "hi" takes 4
// bytes, so the whole is 60.
TEST(MemoPayloadTest, BytesOnTheWireAndWhatTheReceiverKeeps) {
  const std::string payload = BuildMemoPayload("kim", Utf16("hi"));
  ASSERT_EQ(payload.size(), 60u);
  EXPECT_EQ(payload.substr(0, 4), std::string("kim\0", 4));
  // The id is filled up with zeros from offset 3 to 51, so no leftover memory may travel in the
  // unused part.
  EXPECT_EQ(payload.substr(3, 49), std::string(49, '\0'));
  // The length comes lowest byte first and counts bytes, not characters: 4 for the two letters.
  EXPECT_EQ(payload.substr(52), std::string("\x04\0\0\0h\0i\0", 8));

  ReceivedMemo memo;
  ASSERT_TRUE(ReadMemoPayload(payload.data(), static_cast<int>(payload.size()), &memo));
  EXPECT_EQ(memo.senderId, "kim");
  EXPECT_EQ(memo.text, Utf16("hi"));
  // A sender id filling all 52 bytes is read as 51.
  const std::string longId(60, 'a');
  // 56 is the bare header, 52 + 4, with an empty text. The temporary payload lives until the read
  // has finished, so its data pointer is still good during the call.
  ASSERT_TRUE(ReadMemoPayload(BuildMemoPayload(longId, "").data(), 56, &memo));
  EXPECT_EQ(memo.senderId, std::string(51, 'a'));

  struct Row {
    const char* name;
    std::string bytes;
    bool read;
    // Compared only when the row is expected to be read.
    size_t kept;
  };
  std::string odd = BuildMemoPayload("kim", "abc");  // 3 bytes: half a character at the end
  std::string huge = BuildMemoPayload("kim", std::string(40000, 'x'));
  std::string lying = BuildMemoPayload("kim", "ab");
  // Offset 52 holds the lowest byte of the length, so this one change turns 2 into 9.
  lying[52] = 9;  // says 9 bytes, carries 2
  // Two kinds of bad input are told apart. A payload whose header or text is incomplete is
  // refused, while a text that is merely odd or too long is read and shortened: 3 bytes to 2, and
  // 40,000 to 38,400.
  const Row rows[] = {
      {"shorter than the header", std::string(55, '\0'), false, 0},
      {"length past the bytes", lying, false, 0},
      {"odd length drops the last byte", odd, true, 2},
      {"cut at 38,400 bytes", huge, true, 38400},
      {"empty text", BuildMemoPayload("kim", ""), true, 0},
  };
  for (const Row& row : rows) {
    ReceivedMemo out;
    EXPECT_EQ(ReadMemoPayload(row.bytes.data(), static_cast<int>(row.bytes.size()), &out), row.read) << row.name;
    if (row.read) {
      EXPECT_EQ(out.text.size(), row.kept) << row.name;
    }
  }
}

namespace {

// Runs against a test server with two users. "me" signs in through the client's own link and bob
// through a separate test client, so what bob receives can be read from his connection.
class MemoLiveTest : public ConfServerTest {
 protected:
  void SetUp() override {
    model_.directory.openSignIn = true;
    ConfServerTest::SetUp();
    TheServerLink().SetConnected(true);
    ASSERT_EQ(TheServerLink().SendPasswordLoginRequest("me", "pw", DigestAsked::No), 1);
    ASSERT_TRUE(bob_.Connect(server_.Port()));
    ASSERT_TRUE(bob_.Request(14, BuildFieldList({"bob", "pw"})));
    AddDirectoryUser("bob");
    TheUserDirectory().SetAlias("bob", "Bobby");
  }
  // The host goes first, taking its memos and window with it while the link and the lobby scope
  // still exist. The server side is taken down last.
  void TearDown() override {
    host_.reset();
    bob_.Close();
    TheServerLink().SetConnected(false);
    ConfServerTest::TearDown();
  }
  // Matches whole log lines, so the caller must give the exact text.
  bool Logged(const std::string& line) const {
    const std::vector<std::string> log = model_.LogLines();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  CDlgMemo* OpenToBob() {
    CDlgMemo* memo = host_->list.OpenForSend("bob", host_->m_hWnd);
    plat::test::Pump();
    return memo;
  }

  // Declared before the host, so the scope is built first and destroyed after it.
  LobbyScope scope_{50};
  confserver::TestClient bob_;
  std::unique_ptr<HostWindow> host_ = std::make_unique<HostWindow>();
};

}  // namespace

// The click on "Send" starts the whole path: the memo builds the payload, the server pushes it to
// bob, and the closed memo leaves the host's list.
TEST_F(MemoLiveTest, SendingDeliversThePayloadAndClosesTheMemo) {
  CDlgMemo* memo = OpenToBob();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(plat::test::Text(memo->GetSafeHwnd()), "Send Message");
  EXPECT_EQ(std::string(memo->HeaderText().GetString()), "Send message to " + TheUserDirectory().GetAlias("bob"));
  EXPECT_EQ(memo->Recipients(), std::vector<std::string>{"bob"});
  EXPECT_EQ(memo->RecipientMode(), 0);
  const std::string text = Utf16("hi");
  memo->Body().InsertText(text.data(), static_cast<int>(text.size()));
  plat::test::Click(plat::test::FindControlByText(memo->GetSafeHwnd(), "Send"));
  const auto pushed = bob_.WaitForPush(61);
  ASSERT_TRUE(pushed.has_value());
  // Guards the substr below, which throws when its start lies past the end.
  ASSERT_GE(pushed->body.size(), 8u);
  // The payload follows the first 8 bytes of the push. It names the sender "me", not the recipient
  // bob.
  EXPECT_EQ(pushed->body.substr(8), BuildMemoPayload("me", text));
  EXPECT_TRUE(Logged("user message 12 from me to bob"));
  // The memo is taken off the list by WM_MEMO_CLOSED, which may still be waiting, so messages are
  // pumped until it has arrived.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return host_->list.Windows().empty(); }));
}

// Three sends fail for different reasons on the same memo, and its window must survive them all.
// Each has its own block and script, so a box expected in one cannot satisfy another.
TEST_F(MemoLiveTest, RefusedAndFailedSendsKeepTheMemoOpen) {
  CDlgMemo* memo = OpenToBob();
  ASSERT_NE(memo, nullptr);
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("No message body. Please insert message contents", IDOK);
    EXPECT_FALSE(memo->Send());
  }
  // A memo the receiver would never show is not sent.
  const std::string tooLong = Utf16(std::string(kMemoDeliverableBytes / 2 - 28, 'x'));  // payload of 4,096 bytes
  // The text lands exactly on the limit: 2,020 characters take 4,040 bytes, and the 56 of the
  // header make 4,096. A payload of just that size is therefore already refused.
  memo->Body().InsertText(tooLong.data(), static_cast<int>(tooLong.size()));
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("The message is too long to be delivered.", IDOK);
    EXPECT_FALSE(memo->Send());
  }
  // The server down: the text stays for another try.
  memo->Body().SetWindowText("");
  const std::string text = Utf16("later");
  memo->Body().InsertText(text.data(), static_cast<int>(text.size()));
  TheServerLink().SetConnected(false);
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("", IDOK);
    EXPECT_FALSE(memo->Send());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // One box with some explanation is required; its wording is left open.
    EXPECT_FALSE(boxes.Boxes()[0].text.empty());
  }
  plat::test::Pump();
  ASSERT_EQ(host_->list.Windows().size(), 1u);
  EXPECT_EQ(BodyText(*memo), text);
  // A line of this kind would mean that one of the three attempts had reached the server after
  // all.
  for (const std::string& line : model_.LogLines()) EXPECT_EQ(line.find("user message 12"), std::string::npos) << line;
  // Cancel closes it.
  plat::test::Click(plat::test::FindControlByText(memo->GetSafeHwnd(), "Cancel"));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return host_->list.Windows().empty(); }));
}

// The same window changes from reading to answering, so the pointer stays valid and every property
// is checked before and after the click on "Reply".
TEST_F(MemoLiveTest, AReceivedMemoIsReadThenAnsweredWithAQuote) {
  const std::string text = Utf16("see you");
  CDlgMemo* memo = host_->list.OpenReceived("bob", text.data(), static_cast<int>(text.size()));
  ASSERT_NE(memo, nullptr);
  plat::test::Pump();
  EXPECT_TRUE(memo->IsReceived());
  EXPECT_EQ(plat::test::Text(memo->GetSafeHwnd()), "Received Message");
  const std::string alias = TheUserDirectory().GetAlias("bob");
  EXPECT_EQ(std::string(memo->HeaderText().GetString()), "You have received a message from " + alias);
  EXPECT_EQ(BodyText(*memo), text);
  EXPECT_TRUE(memo->Body().GetStyle() & ES_READONLY);
  // "Reply" turns it into an answer to bob quoting his text; nothing is sent.
  plat::test::Click(plat::test::FindControlByText(memo->GetSafeHwnd(), "Reply"));
  plat::test::Pump();
  EXPECT_FALSE(memo->IsReceived());
  EXPECT_EQ(plat::test::Text(memo->GetSafeHwnd()), "Send Message");
  EXPECT_EQ(std::string(memo->HeaderText().GetString()), "Send message to " + alias);
  EXPECT_EQ(memo->Recipients(), std::vector<std::string>{"bob"});
  // Two line breaks stand before the quote, leaving room to write the answer above it.
  EXPECT_EQ(BodyText(*memo), Utf16("\r\n\r\n----- Original Message ----- \r\nsee you"));
  EXPECT_FALSE(memo->Body().GetStyle() & ES_READONLY);
  EXPECT_NE(plat::test::FindControlByText(memo->GetSafeHwnd(), "Send"), nullptr);
  // Has to be checked before "Send" is clicked, since the push that click causes could not be told
  // from one sent by "Reply".
  EXPECT_FALSE(bob_.WaitForPush(61, 0).has_value());
  // Sending the answer reaches bob.
  plat::test::Click(plat::test::FindControlByText(memo->GetSafeHwnd(), "Send"));
  const auto pushed = bob_.WaitForPush(61);
  ASSERT_TRUE(pushed.has_value());
  // Skips the 8 bytes before the payload and then the memo's header, leaving the text alone.
  EXPECT_EQ(pushed->body.substr(8 + kMemoHeaderBytes), Utf16("\r\n\r\n----- Original Message ----- \r\nsee you"));
}

TEST_F(MemoLiveTest, ClosingByOwnerTakesOnlyThatOwnersMemos) {
  CWnd room, lobby;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  ASSERT_TRUE(lobby.CreateEx(0, AfxRegisterWndClass(0), "lobby", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  CDlgMemo* fromLobby = host_->list.OpenForSend("bob", lobby.m_hWnd);
  host_->list.OpenForSend("bob", room.m_hWnd);
  // The text holds a zero byte, so its length is given: 2 bytes, one character.
  CDlgMemo* received = host_->list.OpenReceived("bob", "h\0", 2);
  host_->list.OpenForSend("kim", room.m_hWnd);
  ASSERT_EQ(host_->list.Windows().size(), 4u);
  // Of the four memos the second and fourth belong to the room. The received one was opened
  // without an owner and must stay, and the remaining two keep their order.
  host_->list.CloseByOwner(room.m_hWnd);
  EXPECT_EQ(host_->list.Windows(), (std::vector<CDlgMemo*>{fromLobby, received}));
  host_->list.DestroyAll();
  EXPECT_TRUE(host_->list.Windows().empty());
  room.DestroyWindow();
  lobby.DestroyWindow();
}

TEST_F(MemoLiveTest, OnlineUsersSendsAMemoToTheSelectedRow) {
  CDlgOnlineUsers* window = ShowOnlineUsersWindow();
  ASSERT_NE(window, nullptr);
  HWND send = ::GetDlgItem(window->GetSafeHwnd(), IDC_ONLINE_SEND);
  EXPECT_FALSE(::IsWindowEnabled(send));
  CListCtrl& list = window->List();
  int bobRow = -1;
  // The row is found by the user id in column 2, so the test depends neither on the order of the
  // rows nor on the alias.
  for (int i = 0; i < list.GetItemCount(); ++i)
    if (std::string(list.GetItemText(i, 2).GetString()) == "bob") bobRow = i;
  ASSERT_GE(bobRow, 0);
  EXPECT_EQ(std::string(list.GetItemText(bobRow, 1).GetString()), "Waiting");
  list.SetItemState(bobRow, LVIS_SELECTED, LVIS_SELECTED);
  // The button is enabled in answer to the list's selection change, so messages are pumped before
  // it is checked and clicked.
  plat::test::Pump();
  ASSERT_TRUE(::IsWindowEnabled(send));
  plat::test::Click(send);
  plat::test::Pump();
  ASSERT_EQ(host_->opened.size(), 1u);
  // The users window passes itself as the owner, which ties the memo to it for CloseByOwner.
  EXPECT_EQ(host_->opened[0], std::make_pair(std::string("bob"), window->GetSafeHwnd()));
  ASSERT_EQ(host_->list.Windows().size(), 1u);
  EXPECT_EQ(host_->list.Windows()[0]->Owner(), window->GetSafeHwnd());
  DestroyOnlineUsersWindow();
}
