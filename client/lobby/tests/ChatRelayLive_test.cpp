// The chat window over the real relay client and relay server: a peer's line
// reaches the window, the window's line reaches the peer, and the server saw
// one channel-4 packet of 128 + n bytes from each.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ChatTestSupport.h"
#include "ChatWindowService.h"
#include "ChatWindowTable.h"
#include "GlobalSettings.h"
#include "PLMTRUDPorxy.h"
#include "RelayChannel.h"
#include "SessionEngines.h"
#include "SessionTestSupport.h"
#include "UserRecords.h"
#include "plat/testdriver.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

using chat_test::Utf16;
using chat_test::Utf8;

namespace {

constexpr std::uint32_t kRoom = 301;

void AddUser(const std::string& id, const std::string& alias, int room) {
  const std::string record = session_test::Record({id, alias, "0", "0", "0", "0", std::to_string(room), "User"});
  TheUserDirectory().AddRecord(record.data(), static_cast<int>(record.size()));
}

}  // namespace

TEST(ChatRelayLive, LinesCrossTheRelayBothWays) {
  chat_test::DataFolder data;
  const std::filesystem::path logs = std::filesystem::temp_directory_path() / ("chatlive-" + std::to_string(getpid()));
  std::filesystem::create_directories(logs);
  GlobalSettings& s = TheSettings();
  const std::string savedId = s.id, savedAlias = s.alias;
  s.id = "me";
  s.alias = "Me";
  AddUser("me", "Me", kRoom);
  AddUser("kim", "Kim", kRoom);

  relayserver::RelayServer relay;
  ASSERT_NE(relay.Start(), 0);
  ASSERT_EQ(PLMTRUDProxy_Init(nullptr, logs.c_str(), relay.Port()), 1);
  PLMTRUDProxy_SetSelfInfo("me", 1);
  char address[32] = {};
  int port = 0;
  ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(static_cast<int>(kRoom)), 1);
  InstallChatWindowTable();
  TheSessionEngines().AttachChatWindowTable();

  CWnd room;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  const int slot = TheChatWindowTable().Create(&room, kRoom, 0, 0, 220, 300, FALSE);
  ASSERT_GE(slot, 0);
  CDlgChat* window = TheChatWindowTable().GetAt(slot);

  RelayPeer kim("kim");
  ASSERT_TRUE(kim.Connect(relay.Port()));
  ASSERT_TRUE(kim.LoginAndJoin(kRoom));

  // Kim's line reaches my history.
  const std::string kimText = Utf16("hello from Kim");
  std::string packet(kChatPacketBufferBytes, '\0');
  ChatFontRecord red = DefaultChatFont(RGB(255, 0, 0));
  packet.resize(static_cast<std::size_t>(WriteChatPacket(reinterpret_cast<std::uint8_t*>(packet.data()), kRoom, "", red,
                                                         kimText.data(), static_cast<int>(kimText.size()))));
  kim.Send(kRelayChannelTypes[kRelayChannelChat].toConference, packet);
  std::string history;
  EXPECT_TRUE(plat::test::PumpUntil([&] {
    window->History().GetText(history);
    return Utf8(history) == "Kim says\r\nhello from Kim\r\n";
  })) << Utf8(history);

  // My line, typed and sent with Enter, reaches Kim.
  plat::test::Type(window->Input().GetSafeHwnd(), "안녕 hello");
  plat::test::Key(VK_RETURN);
  const std::string myText = Utf16("안녕 hello");
  auto got = kim.WaitFor([](const PeerPacket& p) { return p.header.type == kRelayChannelTypes[kRelayChannelChat].toConference; });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(got->header.senderId), "me");
  ASSERT_EQ(got->payload.size(), 128 + myText.size());
  EXPECT_EQ(got->payload.substr(128), myText);
  window->History().GetText(history);
  EXPECT_EQ(Utf8(history), "Kim says\r\nhello from Kim\r\nMe says\r\n안녕 hello\r\n");

  const std::vector<relayserver::ForwardedPacket> forwarded = relay.Forwarded();
  ASSERT_EQ(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0].senderId, "kim");
  EXPECT_EQ(forwarded[1].type, kRelayChannelTypes[kRelayChannelChat].toConference);
  EXPECT_EQ(forwarded[1].conferenceId, kRoom);
  EXPECT_EQ(forwarded[1].senderId, "me");
  EXPECT_EQ(forwarded[1].length, 128 + myText.size());

  TheSessionEngines().ReleaseChatWindowTable();
  SetChatWindowHooks({});
  EXPECT_EQ(TheChatWindowTable().GetAt(slot), nullptr);
  room.DestroyWindow();
  PLMTRUDProxy_Release();
  relay.Stop();
  TheUserDirectory().RemoveAll();
  s.id = savedId;
  s.alias = savedAlias;
  std::filesystem::remove_all(logs);
}
