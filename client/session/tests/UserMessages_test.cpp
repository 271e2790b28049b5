// Received user messages: the sender checks of peer commands, the code table's
// edge cases, malformed messages, and the senders' payloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "PushRoadSupport.h"
#include "PushTargets.h"
#include "ServerOptions.h"
#include "SessionTestSupport.h"
#include "UserMessageBody.h"
#include "FileOfferPacket.h"
#include "UserMessageChannel.h"
#include "UserMessageServices.h"
#include "UserRecords.h"
#include "FieldList.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"
#include "plat/testdriver.h"

namespace {

using session_test::Record;

// A UserMessage: code, three zeros, u32 text length, text.
std::string Message(int code, const std::string& text, int announced = -1) {
  std::string body(8, '\0');
  body[0] = static_cast<char>(code);
  // A negative `announced` writes the true text size. Any other value goes in unchanged, so a test
  // can build a message that claims more text than it carries.
  const uint32_t length = announced < 0 ? static_cast<uint32_t>(text.size()) : static_cast<uint32_t>(announced);
  std::memcpy(&body[4], &length, sizeof(length));
  return body + text;
}
// Text form: sender, 0x01, payload, 0x02. Sender "bob" with payload "4," makes 3 + 1 + 2 + 1 = 7
// text bytes, 15 with the header.
std::string TextMessage(int code, const std::string& sender, const std::string& payload) {
  return Message(code, sender + '\x01' + payload + '\x02');
}

// Turns calls into the room, devices and notifications into strings, so that a test can compare
// effects and their order. It registers itself for both interfaces on construction and clears both
// on destruction, so just one instance may be alive at a time.
class Effects : public UserMessageServices, public PushTargets {
 public:
  Effects() {
    SetUserMessageServices(this);
    SetPushTargets(this);
  }
  ~Effects() override {
    SetUserMessageServices(nullptr);
    SetPushTargets(nullptr);
  }
  void Note(const std::string& call) { calls.push_back(call); }

  void RoomSetConferenceMode(int mode) override { Note("mode " + std::to_string(mode)); }
  // The four numbers are joined without separators, so expected strings stay readable only with
  // one-digit values: 0, 0, 1, 2 is noted as "audio 0012".
  void RoomApplyAudioState(int a, int b, int c, int d) override {
    Note("audio " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d));
  }
  void RoomPauseLocalVideo(int value) override { Note("pause " + std::to_string(value)); }
  void RoomSyncDocuments(const char* text) override { Note(std::string("sync ") + text); }
  void RoomRecordingPlayer(int command, int argument) override {
    Note("player " + std::to_string(command) + " " + std::to_string(argument));
  }
  void RoomStartRemoteDesktopHost(const char* id) override { Note(std::string("deskhost ") + id); }
  void CameraOperation(int operation) override { Note("camera " + std::to_string(operation)); }
  void CallInResult(int result) override { Note("callin " + std::to_string(result)); }
  // The data pointer is left out of the note; its length is recorded, which shows how much of the
  // message was handed over.
  void ShowNotifyData(const char* sender, const char* text, int kind, const void*, int length, int ms) override {
    Note(std::string("notify ") + sender + " " + text + " " + std::to_string(kind) + " " + std::to_string(length) +
         " " + std::to_string(ms));
  }
  void ShowNotify(const char* sender, const char* text, int kind, int, int ms) override {
    Note(std::string("notify ") + sender + " " + text + " " + std::to_string(kind) + " " + std::to_string(ms));
  }
  void SetUseExchangeServer(const char* id) override { Note(std::string("exchange ") + id); }
  void GetCaptureSize(int& width, int& height) override { width = 320, height = 240; }
  void SetFrameRate(int fps) override { Note("fps " + std::to_string(fps)); }
  DeviceStatus ReadDeviceStatus() override { return status; }

  std::vector<std::string> calls;
  DeviceStatus status;
};

// A controller in a room with a window that records what is posted to it.
class RoomController : public session_test::FakeController {
 public:
  explicit RoomController(CWnd* parent) { CreateHidden(parent); }
  ~RoomController() override { DestroyWindow(); }
  bool HasRoomWindow() const override { return inRoom; }
  // Field 11 of the 17 holds the role, and the id doubles as alias. The record goes through the
  // real participant list, so that list's admission rules apply here too.
  void AddParticipant(const std::string& id, const std::string& role) {
    const std::string record =
        Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", role, "", "0", "", "", "0", "t"});
    Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
  std::vector<std::pair<UINT, LPARAM>> posted;
  bool inRoom = true;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Records the leave message and stops it here, so the base class never acts on it and the room
    // stays up for the rest of the test. The lParam is kept because it carries the reason for
    // leaving.
    if (message == WM_LEAVE_CONFERENCE) {
      posted.emplace_back(message, lParam);
      return 0;
    }
    return ConferenceController::WindowProc(message, wParam, lParam);
  }
};

// Puts "me" into room 7 with one participant for each kind of role, over a scripted link. Tests
// feed raw messages in through Receive, then read the outcome from effects_.calls,
// controller_.posted and SentCodes(). The user directory and room state are global, so they are
// emptied before and after each test.
class UserMessageTest : public ::testing::Test {
 protected:
  UserMessageTest() : settings_("me", 52), controller_(&startup_) {
    TheUserDirectory().RemoveAll();
    TheRoomState().Reset();
    savedRemoteSupport_ = TheSettings().RemoteSupportEnabled;
    TheSettings().RemoteSupportEnabled = 1;
    controller_.roomKey = 7;
    controller_.AddParticipant("me", "Student");
    controller_.AddParticipant("bob", "Lecturer");
    controller_.AddParticipant("sue", "Supportor");
    controller_.AddParticipant("pat", "Student");
    controller_.AddParticipant("ann", "Student");
    controller_.AddParticipant("gus", "Guest");
    controller_.AddParticipant("mo", "Monitor");
    // Roles are set twice: as text in the participant records above and in these lists of the fake
    // controller. Someone added to a test with a special role needs both entries to agree.
    controller_.lecturers = {"bob"};
    controller_.supporters = {"sue"};
    controller_.guests = {"gus"};
    controller_.monitors = {"mo"};
    // An empty reply counts as success, so sends go through unless a test installs another answer.
    link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{}; };
  }
  ~UserMessageTest() override {
    TheSettings().RemoteSupportEnabled = savedRemoteSupport_;
    TheUserDirectory().RemoveAll();
    TheRoomState().Reset();
  }
  void Receive(const std::string& message) {
    TheUserMessageChannel().OnUserMessage(message.data(), static_cast<int>(message.size()));
    // Handling may post window messages instead of acting at once. Pumping here delivers them, so
    // the checks after Receive see the final state.
    plat::test::Pump();
  }
  // The codes of the user messages sent (request 60).
  std::vector<int> SentCodes() {
    std::vector<int> codes;
    for (const auto& [command, body] : link_.Sent()) {
      // The message starts right behind the target header, and its first byte is the code. The
      // cast to unsigned char keeps codes above 127 from turning negative.
      if (command == 60 && body.size() > kUserMessageHeaderBytes) codes.push_back(static_cast<unsigned char>(body[kUserMessageHeaderBytes]));
    }
    return codes;
  }
  void AddDirectoryUser(const std::string& id, int room) {
    // The seventh field is the room number, which the invitation check depends on. The alias
    // equals the id, hence notices such as "pat (pat)".
    const std::string record = Record({id, id, "N", "N", "N", "N", std::to_string(room), "Student", "", ""});
    TheUserDirectory().AddRecord(record.data(), static_cast<int>(record.size()));
  }

  // Members are built in this order and destroyed in reverse. The settings are therefore in place
  // before the controller exists and outlast it, and Effects unregisters itself while the
  // controller is still alive.
  session_test::SettingsScope settings_;
  int savedRemoteSupport_ = 1;
  push_test::OptionsScope options_;
  push_test::StartupStandIn startup_;
  RoomController controller_;
  Effects effects_;
  push_test::ScriptedLink link_;
};

// Peer commands are obeyed only from a participant of my room with the role
// the command asks for; a refused device command sends no report.
TEST_F(UserMessageTest, SenderChecks) {
  struct Case {
    const char* name;
    int code;
    const char* sender;
    const char* payload;
    const char* effect;  // "" when refused
  };
  // Payload items do not always keep their order: code 42 with "1,2,0,0,," passes its third and
  // fourth items first, giving "audio 0012", while code 21 with "1,0,5,6," keeps the order and
  // gives "audio 1056".
  const Case cases[] = {
      {"stranger gives a device command", 42, "zed", "1,2,0,0,,", ""},
      {"a guest sets the conference mode", 16, "gus", "3,", ""},
      {"a monitor pauses my video", 50, "mo", "1,", ""},
      {"a plain participant sets the mode", 16, "pat", "3,", "mode 3"},
      {"a plain participant pauses my video", 50, "pat", "1,", "pause 1"},
      {"a plain participant sets my audio", 42, "pat", "1,2,0,0,,", ""},
      {"a plain participant syncs documents", 62, "pat", "doc,", ""},
      {"a plain participant drives the player", 63, "pat", "2,30,", ""},
      {"a plain participant sends a rights notice", 21, "pat", "1,0,5,6,", ""},
      {"a plain participant moves my camera", 64, "pat", "3,", "camera 3"},
      {"a guest moves my camera", 64, "gus", "3,", "camera 3"},
      {"my own id moves my camera", 64, "me", "3,", ""},
      {"my own id in other case", 42, "ME", "1,2,0,0,,", ""},
      {"a stranger moves my camera", 64, "zed", "3,", ""},
      {"a lecturer sets my audio", 42, "bob", "1,2,0,0,,", "audio 0012"},
      {"a lecturer id in other case", 42, "BoB", "1,2,0,0,,", "audio 0012"},
      {"a supporter sets my audio", 42, "sue", "1,2,0,0,,", "audio 0012"},
      {"a lecturer sends a rights notice", 21, "bob", "1,0,5,6,", "audio 1056"},
      {"a supporter sends a rights notice", 21, "sue", "1,0,5,6,", ""},
      {"a lecturer starts my desk host", 45, "bob", "0,1,0,0,,", "deskhost bob"},
      {"a guest starts my desk host", 45, "gus", "0,1,0,0,,", ""},
      {"a lecturer drives the player", 63, "bob", "2,30,", "player 2 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    effects_.calls.clear();
    // The link keeps what it has sent over all cases, so a refusal is judged by an unchanged count
    // and not by an empty list.
    const size_t sentBefore = SentCodes().size();
    Receive(TextMessage(c.code, c.sender, c.payload));
    if (*c.effect) {
      ASSERT_EQ(effects_.calls.size(), 1u);
      EXPECT_EQ(effects_.calls[0], c.effect);
    } else {
      EXPECT_TRUE(effects_.calls.empty());
      EXPECT_EQ(SentCodes().size(), sentBefore) << "a refused command answers nothing";
    }
  }
}

TEST_F(UserMessageTest, PresenterRightEntitlesDeviceCommands) {
  // Makes "pat", a plain student, the presenter of room 7. Both commands below are refused from
  // the same sender in SenderChecks, so the presenter right alone makes the difference.
  TheRoomState().InitNewRoom(7, "pat", 0, 0);
  ASSERT_TRUE(TheRoomState().HasPresenterRight("pat"));
  Receive(TextMessage(42, "pat", "1,2,0,0,,"));
  Receive(TextMessage(21, "pat", "1,0,5,6,"));
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"audio 0012", "audio 1056"}));
  EXPECT_EQ(SentCodes(), (std::vector<int>{41})) << "the device command is answered with a status report";
}

// Code 10 ends my session only from a lecturer, supporter or presenter
// (SiteCode 66 leaves the room with reason 2).
TEST_F(UserMessageTest, ForcedOutNeedsAnEntitledSender) {
  TheSettings().SetSiteCode(66);
  // "pat" is in the room but holds no right, and "zed" is not in the room at all; neither may end
  // the session.
  Receive(TextMessage(10, "pat", "1,"));
  Receive(TextMessage(10, "zed", "1,"));
  EXPECT_TRUE(controller_.posted.empty());
  Receive(TextMessage(10, "sue", "1,"));
  ASSERT_EQ(controller_.posted.size(), 1u);
  EXPECT_EQ(controller_.posted[0].second, 2);
}

// An invitation moves me (SiteCode 114) only when its sender is in the
// invited room.
TEST_F(UserMessageTest, InvitationOnlyFromTheInvitedRoom) {
  // The site code changes only after the fixture has filled the participant list; with 114 in
  // force earlier, the list would have taken just lecturers and the user himself.
  TheSettings().SetSiteCode(114);
  AddDirectoryUser("far", 8);
  AddDirectoryUser("near", 9);
  // "far" is listed in room 8 but invites to room 9, and "nobody" has no directory entry. Both are
  // ignored without posting anything.
  Receive(TextMessage(1, "far", "9,"));
  Receive(TextMessage(1, "nobody", "9,"));
  EXPECT_TRUE(controller_.posted.empty());
  // The sender is found despite the different case. The leave message then carries reason 3, and
  // the invited room number is kept as the pending invitation.
  Receive(TextMessage(1, "NEAR", "9,"));
  ASSERT_EQ(controller_.posted.size(), 1u);
  EXPECT_EQ(controller_.posted[0].second, 3);
  EXPECT_EQ(controller_.GetPendingInvitation(), 9);
}

TEST_F(UserMessageTest, CodeTableEdgeCases) {
  // Code 2 has no sender check: "zed" is neither a participant nor a directory user, yet the
  // result gets through.
  Receive(TextMessage(2, "zed", "3,"));
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"callin 3"}));

  effects_.calls.clear();
  TheServerOptions().Reset();
  // GetCaptureSize answers with the same 320 by 240 that this message carries and notes no call,
  // so the frame rate is the one effect seen. The command is answered with a status report, code
  // 41.
  Receive(TextMessage(43, "bob", "320,240,0,0,,"));
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"fps 5"}));
  EXPECT_EQ(SentCodes(), (std::vector<int>{41}));

  effects_.calls.clear();
  Receive(TextMessage(42, "bob", "1,2,0,"));
  EXPECT_TRUE(effects_.calls.empty()) << "three items do nothing";
  // The single 41 is still the answer to the earlier code 43; the short command has added none.
  EXPECT_EQ(SentCodes(), (std::vector<int>{41})) << "and send no report";

  // LaunchMode picks the wording and kind of the notice for the same code 18: 1 asks for talk
  // permission with kind 8, 0 for administrative privilege with kind 7.
  TheSettings().LaunchMode = 1;
  AddDirectoryUser("pat", 7);
  Receive(TextMessage(18, "pat", "1,"));
  ASSERT_EQ(effects_.calls.size(), 1u);
  EXPECT_EQ(effects_.calls[0], "notify pat (pat) has requested for talk permission. 8 5000");
  effects_.calls.clear();
  TheSettings().LaunchMode = 0;
  Receive(TextMessage(18, "pat", "1,"));
  ASSERT_EQ(effects_.calls.size(), 1u);
  EXPECT_EQ(effects_.calls[0], "notify pat (pat) has requested for administrative privilege. 7 5000");

  effects_.calls.clear();
  Receive(TextMessage(65, "zed", "1,"));
  EXPECT_TRUE(effects_.calls.empty()) << "the relay is switched for listed participants only";
  // The id is matched without regard to case but passed on as the sender wrote it, so "PAT"
  // arrives and not the listed "pat".
  Receive(TextMessage(65, "PAT", "1,"));
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"exchange PAT"}));
}

TEST_F(UserMessageTest, SeatReplyGoesToTheCallbackOnly) {
  Receive(TextMessage(31, "bob", "7,seat,"));  // nobody waits: dropped
  std::string got;
  TheUserMessageChannel().SetSeatReplyCallback(
      [&](const char* sender, const char* payload, int length) { got = std::string(sender) + "|" + std::string(payload, length); });
  Receive(TextMessage(31, "bob", "7,seat,"));
  // The callback refers to the local `got`, so it must be removed from the global channel before
  // this test returns.
  TheUserMessageChannel().SetSeatReplyCallback(nullptr);
  EXPECT_EQ(got, "bob|7,seat,");
}

// Lengths read from the message are checked against what arrived.
TEST_F(UserMessageTest, MalformedMessagesAreDropped) {
  std::string memo(52, '\0');
  std::memcpy(memo.data(), "bob", 3);
  // Builds the text of a code 12 message: a 52-byte sender field, a u32 memo length at offset 52,
  // then the memo. `m` is what the length field claims, `bytes` what really follows.
  auto withMemoLength = [&](uint32_t m, int bytes) {
    std::string raw = memo + std::string(4, '\0') + std::string(bytes, 'x');
    std::memcpy(&raw[52], &m, 4);
    return raw;
  };
  // The text has 7 bytes but announces 40. The literal is split because a hex escape takes in
  // every hex digit after it, so "\x013" would be read as one escape.
  Receive(Message(64, std::string("bob\x01" "3,\x02"), 40));           // text length beyond the bytes
  Receive(Message(12, withMemoLength(9, 8)));                         // memo longer than n - 56
  Receive(Message(14, std::string(36385, 'a')));                      // raw payload above the limit
  EXPECT_TRUE(effects_.calls.empty());

  // Now the claimed 8 equals the 64 text bytes minus 56, and the memo is accepted. The notice gets
  // the whole text, sender field included, hence the length 64.
  Receive(Message(12, withMemoLength(8, 8)));
  ASSERT_EQ(effects_.calls.size(), 1u);
  EXPECT_EQ(effects_.calls[0], "notify bob You have got a message from user (bob). 6 64 10000");

  // A file offer is shown only when it is an offer whose packet names the
  // message's sender (a 40-character id runs on into the code field for the
  // message's 52-byte sender field).
  effects_.calls.clear();
  auto offer = [](const std::string& sender, int code) {
    const auto payload = BuildFileOfferPayload(5, "a.txt");
    const auto packet = BuildFileOfferPacket(sender, code, 9, payload.data(),
                                             static_cast<std::uint32_t>(payload.size()));
    return std::string(packet.begin(), packet.end());
  };
  Receive(Message(14, std::string(60, 'a')));           // no offer packet
  Receive(Message(14, offer("bob", 101)));              // not an offer
  // Code 100 is the byte value of the letter d. Read as a 52-byte field, the 40 x's run on into
  // that byte and end at the zero after it, so the two sender names differ by one character.
  Receive(Message(14, offer(std::string(40, 'x'), 100)));  // "xxx...x" against "xxx...xd"
  EXPECT_TRUE(effects_.calls.empty());
  Receive(Message(14, offer("bob", 100)));
  ASSERT_EQ(effects_.calls.size(), 1u);
  EXPECT_EQ(effects_.calls[0], "notify bob You are requested to receive a file from user (bob). 3 70 30000");
}

// A real request 60 of another user reaches me as the server's push 61 and
// is handled; the server refuses a message that names another sender.
TEST_F(UserMessageTest, AMessageRelayedByTheServerIsHandled) {
  confserver::ConfServer server;
  confserver::Model model;
  model.Attach(server);
  ASSERT_NE(server.Start(), 0);
  // Both accounts are added before the clients log in, since request 14 is answered from this
  // directory.
  model.With([](confserver::Model& m) {
    m.directory.users.push_back({"bob", "pw", "Bob", "Lecturer", 0});
    m.directory.users.push_back({"me", "pw", "Me", "Student", 0});
    return 0;
  });
  confserver::TestClient bob, me;
  ASSERT_TRUE(bob.Connect(server.Port()));
  ASSERT_TRUE(me.Connect(server.Port()));
  ASSERT_EQ(bob.Request(14, BuildFieldList({"bob", "pw"}))->status, kServerStatusSuccess);
  ASSERT_EQ(me.Request(14, BuildFieldList({"me", "pw"}))->status, kServerStatusSuccess);

  char body[38400];
  int length = BuildUserMessageBody(64, "bob", {"me"}, "4,", body);
  ASSERT_EQ(bob.Request(60, std::string(body, length))->status, kServerStatusSuccess);
  const auto pushed = me.WaitForPush(61);
  ASSERT_TRUE(pushed);
  // The push body is already in the form the channel takes, so it goes in unchanged. The camera
  // moves because the fixture also lists "bob" as a participant.
  Receive(pushed->body);
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"camera 4"}));

  // "sue" is a participant whose camera command the receiver would obey, so the server has to stop
  // this one: the connection is logged in as "bob".
  length = BuildUserMessageBody(64, "sue", {"me"}, "5,", body);
  EXPECT_EQ(bob.Request(60, std::string(body, length))->status, 3);
  // Waits a limited time, because a push that must not come can only be shown by its absence.
  EXPECT_FALSE(me.WaitForPush(61, 200));
  bob.Close();
  me.Close();
  // `model` is declared after `server` and so is destroyed first; stopping here ends the server
  // while its attached model still exists.
  server.Stop();
}

TEST(UserMessageStatus, ReportItemsAndResolutionCodes) {
  struct Row {
    int width, height, code;
  };
  // The fifth report item stands for the capture size: 176x144 gives 1, 320x240 gives 2, 640x480
  // and 1280x720 both give 3, and the smaller 160x120 gives 0.
  for (const Row& row : {Row{176, 144, 1}, Row{320, 240, 2}, Row{640, 480, 3}, Row{1280, 720, 3}, Row{160, 120, 0}}) {
    DeviceStatus status;
    status.captureWidth = row.width, status.captureHeight = row.height;
    status.micVolume = 80, status.speakerVolume = 60, status.frameRate = 15, status.capturing = true;
    status.sharing = true, status.screenWidth = 1920, status.screenHeight = 1080;
    status.cameraText = "cam", status.audioText = "mic", status.captureSizeText = "1|320|240";
    EXPECT_EQ(CUserMessageChannel::FormatStatusReport(status, 52),
              "80,60,0,0," + std::to_string(row.code) + ",15,1,1,0,0,1920,1080,cam,mic,1|320|240,");
    // The first 19 characters end just after the eighth item, the sharing flag. It is 0 here
    // although status.sharing is true.
    EXPECT_EQ(CUserMessageChannel::FormatStatusReport(status, 46).substr(0, 19),
              "80,60,0,0," + std::to_string(row.code) + ",15,1,0,") << "SiteCode 46 never reports sharing";
  }
}

TEST_F(UserMessageTest, SendersFormatPayloadsAndSwitchRelayOnlyWhenSent) {
  CUserMessageChannel& channel = TheUserMessageChannel();
  EXPECT_TRUE(channel.SendUserMessage42("bob", "1,2,0,0,"));
  EXPECT_TRUE(channel.SendUserMessage63To({"bob", "pat"}, 2, 30));
  const auto sent = link_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  // The sender closes the payload with a comma of its own: "1,2,0,0," goes out as "1,2,0,0,,". The
  // id in front comes from the settings, not from the caller.
  EXPECT_NE(sent[0].second.find("me\x01" "1,2,0,0,,\x02"), std::string::npos);
  EXPECT_NE(sent[1].second.find("bob\x01pat\x01"), std::string::npos);
  EXPECT_NE(sent[1].second.find("me\x01" "2,30,\x02"), std::string::npos);

  EXPECT_TRUE(channel.SendUserMessage65("bob", 1));
  EXPECT_EQ(effects_.calls, (std::vector<std::string>{"exchange bob"}));
  // From here the server answers with status 3. The relay must then stay as it was, or the two
  // sides would use different routes.
  link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{.status = 3, .body = {}}; };
  effects_.calls.clear();
  EXPECT_FALSE(channel.SendUserMessage65("pat", 1));
  EXPECT_TRUE(effects_.calls.empty());
}

}  // namespace
