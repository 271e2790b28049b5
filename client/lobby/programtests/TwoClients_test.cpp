// Two main clients, A (demo1) and B (demo2), headless in folders of their
// own against this process's servers, driven through the remote test driver:
// both show the seeded room, A presses its tile's enter button, B's tile
// follows a third user's entry without a refresh, and B answers invitations.
//
// The first test has a third user (carl, a raw test client) enter and invite
// in A's place. A second run goes through the menus and memos: A creates a
// room from its menu bar and B sees the tile, A's online users list shows B,
// B writes to A from its online users window, A accepts the notice, reads and
// answers. The third is the whole meeting: A sees B waiting, creates a room,
// enters it and invites B from the room window, B accepts, and the two
// exchange a chat line each over the relay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FieldList.h"
#include "HeadlessClients.h"
#include "SiteBlock.h"
#include "UserMessageBody.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"
#include "plat/testdriver.h"
#include "plat/text.h"
#include "relayserver/RelayServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeededRoom = 301;
constexpr const char* kInvitation =
    "User (Demo One) has invited you to join in the (Seeded) conference room. \nDo you want to join now?";

using headless_clients::Client;
using headless_clients::Tile;

class TwoClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = headless_clients::FreshTestRoot("plmt_lobby2");
    fs::create_directories(root_ / "program" / "Config");
    fs::copy_file(PLMTMAIN_PROGRAM, root_ / "program" / "PLMTMAIN");
    // The lobby's skin pictures, drawn beside this test program by the build.
    const fs::path skins = fs::read_symlink("/proc/self/exe").parent_path() / "Skins";
    if (fs::exists(skins)) fs::copy(skins, root_ / "program" / "Skins", fs::copy_options::recursive);
    model_.Attach(server_);
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"demo1", "palomet", "Demo One", "", 0});
      m.directory.users.push_back({"demo2", "palomet", "Demo Two", "", 0});
      m.directory.users.push_back({"carl", "pw", "Carl", "", 0});
      m.directory.rooms.push_back({kSeededRoom, 1, "Seeded", "demo1", 8, 0, "", 0});
      return 0;
    });
    ASSERT_NE(server_.Start(), 0);
    ASSERT_NE(relay_.Start(), 0);
    WriteEdition();
  }
  void TearDown() override {
    for (Client* c : {&a_, &b_}) Stop(*c);
    carl_.Close();
    server_.Stop();
    relay_.Stop();
    fs::remove_all(root_);
  }

  void WriteEdition() {
    ASSERT_TRUE(headless_clients::WriteEdition(root_ / "program", site_, server_.Port(), relay_.Port()));
  }

  void Start(Client& c, const std::string& id, const std::string& alias) {
    ASSERT_TRUE(headless_clients::SpawnClient(c, root_ / "program" / "PLMTMAIN", root_, id, alias));
    ASSERT_TRUE(Eventually([&] { return (c.lobby = c.driver.FindWindow("", "Palomet")) != nullptr && !Tiles(c).empty(); }));
  }
  static void Stop(Client& c) { headless_clients::StopClient(c); }
  static bool Eventually(const std::function<bool()>& done, int timeoutMs = 20000) {
    return headless_clients::Eventually(done, timeoutMs);
  }
  static std::vector<Tile> Tiles(Client& c) { return headless_clients::Tiles(c); }
  static std::string SeededCount(Client& c) {
    for (const Tile& t : Tiles(c))
      if (t.name == "Seeded") return t.count;
    return "";
  }
  bool Logged(const std::string& line) const {
    const std::vector<std::string> log = model_.LogLines();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  size_t RequestsFrom(const std::string& id, uint16_t command) {
    int link = -1;
    model_.With([&](confserver::Model& m) {
      for (int candidate : m.SignedInLinks(0))
        if (m.ConnectionOf(candidate).userId == id) link = candidate;
      return 0;
    });
    size_t count = 0;
    for (const auto& r : server_.RequestsFor(command)) count += r.client == link;
    return count;
  }
  // A top-level window of that title once its control `id` exists (the title
  // may come before the controls).
  static bool WindowWith(Client& c, const std::string& title, int id, HWND* window, HWND* control) {
    *window = c.driver.FindWindow("", title);
    *control = *window ? c.driver.FindControl(*window, id) : nullptr;
    return *control != nullptr;
  }
  // carl invites demo2 into the seeded room (user message 1).
  void Invite() {
    std::vector<char> body(kServerPacketMaxBody);
    const int length = BuildUserMessageBody(1, "carl", {"demo2"}, (std::to_string(kSeededRoom) + ",").c_str(), body.data());
    ASSERT_GT(length, 0);
    ASSERT_EQ(carl_.Request(60, std::string_view(body.data(), static_cast<size_t>(length)))->status,
              kServerStatusSuccess);
  }
  // The "Call In" box once its message is in place.
  HWND CallInBox(Client& c) {
    HWND box = nullptr;
    Eventually([&] {
      box = c.driver.FindWindow("", "Call In");
      return box && !c.driver.Text(c.driver.FindControl(box, 1027)).empty() &&
             c.driver.FindControlByText(box, "Reject") != nullptr;
    });
    return box;
  }

  int site_ = 50;
  fs::path root_;
  confserver::ConfServer server_;
  confserver::Model model_;
  relayserver::RelayServer relay_;
  confserver::TestClient carl_;
  Client a_, b_;
};

}  // namespace

TEST_F(TwoClientsTest, TheSeededTileFollowsEntriesAndBAnswersInvitations) {
  // B first: B learns of A, the owner of the seeded room, from A's sign-in
  // (the directory is loaded whole only for the online users window).
  Start(b_, "demo2", "Demo Two");
  Start(a_, "demo1", "Demo One");
  ASSERT_TRUE(Eventually([&] { return RequestsFrom("demo1", 92) > 0; }));
  EXPECT_EQ(SeededCount(a_), "0/8");
  EXPECT_EQ(SeededCount(b_), "0/8");

  // A enters by the tile's button: the controller starts the entry.
  HWND enter = nullptr;
  for (const Tile& t : Tiles(a_))
    if (t.name == "Seeded") enter = t.button;
  ASSERT_NE(enter, nullptr);
  const size_t before = server_.Requests().size();
  ASSERT_TRUE(a_.driver.Click(enter));
  EXPECT_TRUE(Eventually([&] { return server_.Requests().size() > before; })) << "A's entry asked the server";

  // A third user enters: B's tile follows without a refresh.
  ASSERT_TRUE(carl_.Connect(server_.Port()));
  ASSERT_EQ(carl_.Request(14, BuildFieldList({"carl", "pw"}))->status, kServerStatusSuccess);
  ASSERT_EQ(carl_.Request(50, BuildFieldList({std::to_string(kSeededRoom), "carl", "", "", "0"}))->status,
            kServerStatusSuccess);
  EXPECT_TRUE(Eventually([&] { return SeededCount(b_) == "1/8"; })) << SeededCount(b_);

  // An invitation from the room: B's "Call In" shows the text; Reject sends
  // user message 2 with "4," from B to the owner, A.
  Invite();
  HWND box = CallInBox(b_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(b_.driver.Text(b_.driver.FindControl(box, 1027)), kInvitation);
  HWND reject = b_.driver.FindControlByText(box, "Reject");
  ASSERT_NE(reject, nullptr);
  // The driver may lose its answer to the dialog's end; the log tells what happened.
  b_.driver.Click(reject);
  EXPECT_TRUE(Eventually([&] { return Logged("user message 2 from demo2 to demo1: 4,\x02"); }));
  EXPECT_TRUE(Eventually([&] { return b_.driver.FindWindow("", "Call In") == nullptr; }));

  // A second invitation: OK enters (B is in the room afterwards, where
  // invitations are no longer shown, so this one comes last).
  Invite();
  box = CallInBox(b_);
  ASSERT_NE(box, nullptr);
  const size_t bRequests = server_.Requests().size();
  HWND ok = b_.driver.FindControlByText(box, "OK");
  ASSERT_NE(ok, nullptr);
  b_.driver.Click(ok);
  EXPECT_TRUE(Eventually([&] { return b_.driver.FindWindow("", "Call In") == nullptr; }));
  EXPECT_TRUE(Eventually([&] { return server_.Requests().size() > bRequests; })) << "B's entry asked the server";
}

namespace {

constexpr int kOnlineUsersCommand = 32791;  // the lobby's "Online Users..."
constexpr int kRoomMenu = 1;                // "Room(&R)" on the lobby's menu bar
constexpr size_t kMessageHeadBytes = 8;     // code, three zeros, length: the payload follows

std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The memo payload: the sender NUL-padded to 52 bytes, the text length, the text.
std::string MemoPayload(const std::string& sender, const std::string& text) {
  std::string payload(56, '\0');
  payload.replace(0, sender.size(), sender);
  const auto length = static_cast<uint32_t>(text.size());
  std::memcpy(payload.data() + 52, &length, 4);
  return payload + text;
}

}  // namespace

TEST_F(TwoClientsTest, MenusCreateARoomAndMemosGoBothWays) {
  Start(b_, "demo2", "Demo Two");
  Start(a_, "demo1", "Demo One");

  // A creates "Review" through the menu bar (Room, then its first item by
  // its mnemonic); B's lobby shows the tile without a refresh.
  ASSERT_TRUE(a_.driver.Call({"menubar", plat::WindowHandleToString(a_.lobby), std::to_string(kRoomMenu)}, nullptr))
      << a_.driver.LastError();
  ASSERT_TRUE(Eventually([&] {
    for (HWND w : a_.driver.TopLevelWindows())
      if (a_.driver.ClassOf(w) == "#32768") return true;
    return false;
  }));
  ASSERT_TRUE(a_.driver.Type(a_.lobby, "t"));
  HWND create = nullptr, name = nullptr;
  ASSERT_TRUE(Eventually([&] {
    create = a_.driver.FindWindow("", "Create Room");
    return create && (name = a_.driver.FindControl(create, 1043)) != nullptr;
  }));
  ASSERT_TRUE(a_.driver.Type(name, "Review"));
  ASSERT_TRUE(Eventually([&] { return a_.driver.Text(name) == "Review"; }));
  a_.driver.Click(a_.driver.FindControlByText(create, "OK"));
  EXPECT_TRUE(Eventually([&] {
    for (const Tile& t : Tiles(b_))
      if (t.name == "Review") return true;
    return false;
  }));

  // A's online users list shows B waiting outside any room.
  ASSERT_TRUE(a_.driver.PostCommand(a_.lobby, kOnlineUsersCommand));
  HWND online = nullptr, list = nullptr;
  ASSERT_TRUE(Eventually([&] { return WindowWith(a_, "Online Users", 1149, &online, &list); }));
  auto rowOf = [&](Client& c, HWND listView, const std::string& id) {
    const auto rows = c.driver.ListViewRows(listView);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].size() == 3 && rows[i][2] == id) return static_cast<int>(i);
    return -1;
  };
  ASSERT_TRUE(Eventually([&] { return rowOf(a_, list, "demo2") >= 0; }));
  EXPECT_EQ(a_.driver.ListViewRows(list)[static_cast<size_t>(rowOf(a_, list, "demo2"))][1], "Waiting");

  // B writes to A from its online users window.
  ASSERT_TRUE(b_.driver.PostCommand(b_.lobby, kOnlineUsersCommand));
  HWND bOnline = nullptr, bList = nullptr;
  ASSERT_TRUE(Eventually([&] { return WindowWith(b_, "Online Users", 1149, &bOnline, &bList); }));
  ASSERT_TRUE(Eventually([&] { return rowOf(b_, bList, "demo1") >= 0; }));
  ASSERT_TRUE(b_.driver.Call({"selectrow", plat::WindowHandleToString(bList), std::to_string(rowOf(b_, bList, "demo1"))},
                             nullptr));
  b_.driver.Click(b_.driver.FindControlByText(bOnline, "Send message..."));
  HWND memo = nullptr, memoBody = nullptr;
  ASSERT_TRUE(Eventually([&] { return WindowWith(b_, "Send Message", 1016, &memo, &memoBody); }));
  ASSERT_TRUE(b_.driver.Type(memoBody, "see you at ten"));
  b_.driver.Click(b_.driver.FindControlByText(memo, "Send"));
  ASSERT_TRUE(Eventually([&] { return Logged("user message 12 from demo2 to demo1"); }));
  // What the server pushes A (61) is the message of B's request: the memo payload.
  const auto sent = server_.RequestsFor(60);
  ASSERT_FALSE(sent.empty());
  const std::string& body = sent.back().body;
  const size_t payloadAt = kUserMessageHeaderBytes + kMessageHeadBytes;
  ASSERT_GT(body.size(), payloadAt);
  EXPECT_EQ(body.substr(payloadAt), MemoPayload("demo2", Utf16("see you at ten")));
  EXPECT_TRUE(Eventually([&] { return b_.driver.FindWindow("", "Send Message") == nullptr; }));

  // A gets the notice; accepting it opens the memo, and Reply answers B.
  HWND notice = nullptr;
  ASSERT_TRUE(Eventually([&] {
    for (HWND w : a_.driver.TopLevelWindows())
      if (HWND open = a_.driver.FindControlByText(w, "Open"); open && w != a_.lobby) {
        notice = w;
        return true;
      }
    return false;
  }));
  EXPECT_NE(a_.driver.FindControlByText(notice, "From : demo2\r\nYou have got a message from user (demo2)."), nullptr);
  a_.driver.Click(a_.driver.FindControlByText(notice, "Open"));
  HWND received = nullptr, receivedBody = nullptr;
  ASSERT_TRUE(Eventually([&] { return WindowWith(a_, "Received Message", 1016, &received, &receivedBody); }));
  EXPECT_EQ(a_.driver.Text(receivedBody), "see you at ten");
  a_.driver.Click(a_.driver.FindControlByText(received, "Reply"));
  ASSERT_TRUE(Eventually([&] { return a_.driver.Text(received) == "Send Message"; }));
  a_.driver.Click(a_.driver.FindControlByText(received, "Send"));
  EXPECT_TRUE(Eventually([&] { return Logged("user message 12 from demo1 to demo2"); }));
}

namespace {

// The meeting: everything through the two programs' windows.
class MeetingTest : public TwoClientsTest {
 protected:

  // The rows of a list view, each its cells.
  static std::vector<std::vector<std::string>> Rows(Client& c, HWND list) { return c.driver.ListViewRows(list); }
  static bool HasRow(Client& c, HWND list, const std::vector<std::string>& row) {
    const auto rows = Rows(c, list);
    return std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
      return r.size() >= row.size() && std::equal(row.begin(), row.end(), r.begin());
    });
  }
  // A's online users window, opened from the lobby's menu command.
  HWND OnlineUsersList(Client& c) {
    c.driver.PostCommand(c.lobby, 32791);
    HWND window = nullptr, list = nullptr;
    Eventually([&] {
      window = c.driver.FindWindow("", "Online Users");
      return window && (list = c.driver.FindControl(window, 1149)) != nullptr;
    });
    return list;
  }
  // The room window: the top-level window holding the chat history.
  static HWND RoomWindow(Client& c) {
    for (HWND w : c.driver.TopLevelWindows())
      if (w != c.lobby && c.driver.FindControl(w, kHistory)) return w;
    return nullptr;
  }
  static std::string History(Client& c) { return c.driver.Text(c.driver.FindControl(RoomWindow(c), kHistory)); }
  HWND TileButton(Client& c, const std::string& name) {
    for (const Tile& t : Tiles(c))
      if (t.name == name) return t.button;
    return nullptr;
  }
  // Types a line into the room's chat input box.
  // Types a line into the room's chat input, then Enter sends it. A room just
  // entered may still move its focus while its entry ends, so the text is
  // typed again (after a click) until the input shows some of it.
  static void Say(Client& c, HWND room, const std::string& line) {
    HWND input = c.driver.FindControl(room, kInput);
    ASSERT_NE(input, nullptr);
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
      ASSERT_TRUE(c.driver.Click(input));
      ASSERT_TRUE(c.driver.Type(input, line));
      typed = Eventually([&] { return !c.driver.Text(input).empty(); }, 5000);
    }
    ASSERT_TRUE(typed) << "the chat input never showed the typed text";
    ASSERT_TRUE(c.driver.Type(input, "\n"));
    ASSERT_TRUE(Eventually([&] { return c.driver.Text(input).empty(); })) << c.driver.Text(input);
  }
  void KeepPicture(Client& c, HWND window, const std::string& name) {
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "two-clients";
    fs::create_directories(folder);
    EXPECT_TRUE(c.driver.SavePng(window, (folder / name).string())) << name;
  }

  static constexpr int kHistory = 4368;
  static constexpr int kInput = 4102;
};

}  // namespace

TEST_F(MeetingTest, AInvitesBIntoANewRoomAndTheyChat) {
  // A first: B's sign-in loads the directory, in which B finds A.
  Start(a_, "demo1", "Demo One");
  Start(b_, "demo2", "Demo Two");

  // B waits in the lobby, as A's online users show.
  HWND aUsers = OnlineUsersList(a_);
  ASSERT_NE(aUsers, nullptr);
  EXPECT_TRUE(Eventually([&] { return HasRow(a_, aUsers, {"Demo Two", "Waiting"}); }));
  // Closed (hidden) before the next command is posted behind it, so that it
  // covers none of the windows clicked next.
  a_.driver.PostCommand(a_.driver.FindWindow("", "Online Users"), IDCANCEL);

  // A creates "Review" and enters it by its tile.
  a_.driver.PostCommand(a_.lobby, 32793);
  HWND create = nullptr;
  HWND name = nullptr, ok = nullptr;
  ASSERT_TRUE(Eventually([&] {
    create = a_.driver.FindWindow("", "Create Room");
    return create && (name = a_.driver.FindControl(create, 1043)) && (ok = a_.driver.FindControl(create, IDOK));
  }));
  // A click first: the keys then reach the box it focused.
  ASSERT_TRUE(a_.driver.Click(name));
  ASSERT_TRUE(a_.driver.Type(name, "Review")) << a_.driver.LastError();
  ASSERT_TRUE(Eventually([&] { return a_.driver.Text(name) == "Review"; }));
  // Posted rather than clicked: a window raised meanwhile cannot take it.
  ASSERT_TRUE(a_.driver.PostCommand(create, IDOK));
  HWND enter = nullptr;
  ASSERT_TRUE(Eventually([&] { return (enter = TileButton(a_, "Review")) != nullptr; }))
      << "room creation requests: " << server_.RequestsFor(36).size();
  ASSERT_TRUE(a_.driver.Click(enter));
  HWND aRoom = nullptr;
  ASSERT_TRUE(Eventually([&] { return (aRoom = RoomWindow(a_)) != nullptr; }));

  // "Invite..." lists B; A ticks B and invites.
  a_.driver.PostCommand(aRoom, 32829);
  HWND invite = nullptr;
  ASSERT_TRUE(Eventually([&] { return (invite = a_.driver.FindWindow("", "Invite")) != nullptr; }));
  HWND inviteList = nullptr, inviteButton = nullptr;
  std::vector<std::vector<std::string>> offered;
  ASSERT_TRUE(Eventually([&] {
    inviteList = a_.driver.FindControl(invite, 1149);
    inviteButton = a_.driver.FindControl(invite, IDOK);
    if (inviteList) offered = Rows(a_, inviteList);
    return inviteButton && !offered.empty();
  }));
  // Waiting users of the directory (the seeded carl among them), never A.
  int bRow = -1;
  for (size_t i = 0; i < offered.size(); ++i) {
    EXPECT_NE(offered[i][0], "demo1");
    if (offered[i] == std::vector<std::string>{"demo2", "Demo Two"}) bRow = static_cast<int>(i);
  }
  ASSERT_GE(bRow, 0);
  ASSERT_TRUE(a_.driver.Call({"checkrow", plat::WindowHandleToString(inviteList), std::to_string(bRow), "1"}, nullptr));
  a_.driver.Click(inviteButton);
  EXPECT_TRUE(Eventually([&] { return a_.driver.FindWindow("", "Invite") == nullptr; }));

  // B's "Call In" names A and the room; OK enters B.
  HWND box = CallInBox(b_);
  ASSERT_NE(box, nullptr) << "the server relayed: " << Logged("user message 1 from demo1 to demo2: 302,\x02");
  EXPECT_EQ(b_.driver.Text(b_.driver.FindControl(box, 1027)),
            "User (Demo One) has invited you to join in the (Review) conference room. \nDo you want to join now?");
  b_.driver.Click(b_.driver.FindControlByText(box, "OK"));
  HWND bRoom = nullptr;
  ASSERT_TRUE(Eventually([&] { return (bRoom = RoomWindow(b_)) != nullptr; }));
  aUsers = OnlineUsersList(a_);
  ASSERT_NE(aUsers, nullptr);
  EXPECT_TRUE(Eventually([&] { return HasRow(a_, aUsers, {"Demo Two", "Review"}); }));

  // One line each way over relay channel 4.
  const size_t forwardedBefore = relay_.Forwarded().size();
  Say(a_, aRoom, "안녕 hello");
  EXPECT_TRUE(Eventually([&] { return History(b_) == "Demo One says\r\n안녕 hello\r\n"; }))
      << "B: " << History(b_) << " A: " << History(a_);
  const std::vector<relayserver::ForwardedPacket> forwarded = relay_.Forwarded();
  std::vector<relayserver::ForwardedPacket> chat;
  for (size_t i = forwardedBefore; i < forwarded.size(); ++i)
    if (forwarded[i].senderId == "demo1" && forwarded[i].length >= 128) chat.push_back(forwarded[i]);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat[0].length, 128u + 2 * 8);  // eight UTF-16 units

  Say(b_, bRoom, "hi A");
  EXPECT_TRUE(Eventually([&] { return History(a_) == "Demo One says\r\n안녕 hello\r\nDemo Two says\r\nhi A\r\n"; }))
      << History(a_);
  EXPECT_EQ(History(b_), "Demo One says\r\n안녕 hello\r\nDemo Two says\r\nhi A\r\n");

  KeepPicture(a_, a_.lobby, "a-lobby.png");
  KeepPicture(b_, b_.lobby, "b-lobby.png");
  KeepPicture(a_, aRoom, "a-room-chat.png");
  KeepPicture(b_, bRoom, "b-room-chat.png");
}
