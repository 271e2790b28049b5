// Talk rights in the room window: the voices mixed, the talker windows and
// the media sending calls in their order.
#include "RoomFixture.h"

namespace room_test {
namespace {

// Records the voice and sending calls in one list, so their order across the different kinds can
// be compared.
class FakeMedia : public RoomPaneVideo {
 public:
  std::vector<std::string> calls;
  bool voiceStarts = true;
  void AddVoice(const std::string& id) override { calls.push_back("add " + id); }
  void RemoveVoice(const std::string& id) override { calls.push_back("remove " + id); }
  // Not recorded, so a "voice 1" in the list comes from SetVoiceSend and not from the attempt to
  // start.
  bool StartVoice() override { return voiceStarts; }
  void SetVoiceSend(int on) override { calls.push_back("voice " + std::to_string(on)); }
  void SetVideoSend(int on) override { calls.push_back("video " + std::to_string(on)); }
  void ShowAll(int show) override { calls.push_back("showall " + std::to_string(show)); }
};

class TalkTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    SetRoomPaneVideo(&media);
    env.site = 56;
    env.maxUsers = 42;
    env.seats = 42;
  }
  void TearDown() override {
    // The fixture shuts down before the media is taken away, so late calls still find it.
    RoomTest::TearDown();
    SetRoomPaneVideo(nullptr);
  }
  // Finds a call anywhere in the list; tests that care about order compare the list itself.
  bool Called(const std::string& call) const {
    return std::find(media.calls.begin(), media.calls.end(), call) != media.calls.end();
  }
  FakeMedia media;
};

TEST_F(TalkTest, AGrantToMeAddsNoVoiceButTurnsMyVoiceOn) {
  env.pushToTalk = true;
  ASSERT_NE(Open(), nullptr);
  room->OnTalkRightGranted("b");
  EXPECT_TRUE(Called("add b"));
  // Stops the test before end() - 3 could point in front of a shorter list.
  ASSERT_GE(media.calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(media.calls.end() - 3, media.calls.end()),
            (std::vector<std::string>{"showall 1", "video 1", "voice 0"}))
      << "push-to-talk: ShowAll comes first, then the sending calls";
  media.calls.clear();
  // The test keeps the talker list in step by hand before each call: with me listed the grant
  // gives "voice 1", with the list emptied the cancel gives "voice 0".
  env.talkers = {"me"};
  room->OnTalkRightGranted("me");
  EXPECT_FALSE(Called("add me"));
  EXPECT_EQ(media.calls, (std::vector<std::string>{"showall 1", "video 1", "voice 1"}));
  media.calls.clear();
  env.talkers.clear();
  room->OnTalkRightCancelled("me");
  EXPECT_FALSE(Called("remove me"));
  EXPECT_TRUE(Called("voice 0"));
}

TEST_F(TalkTest, GuestsAndMonitorsAreNeverMixed) {
  env.pushToTalk = true;
  env.guests = {"g"};
  env.monitors = {"m"};
  ASSERT_NE(Open(), nullptr);
  room->OnTalkRightGranted("g");
  room->OnTalkRightGranted("m");
  EXPECT_FALSE(Called("add g"));
  EXPECT_FALSE(Called("add m"));
  // Outside the conference sites nothing at all happens.
  env.conferenceSite = false;
  media.calls.clear();
  room->OnTalkRightGranted("b");
  // The same grant to b gives "add b" and the sending calls in a conference site, so an empty list
  // shows that the whole step was skipped.
  EXPECT_TRUE(media.calls.empty());
}

TEST_F(TalkTest, FiveTalkersSitSideBySideCentredBelowTheMiddle) {
  env.pushToTalk = true;
  env.talkerWindows = true;
  ASSERT_NE(Open(), nullptr);
  const std::vector<std::string> users = {"a", "b", "c", "d", "e"};
  // Users go into panes 1 to 5, the same numbers by which their talker windows are fetched below;
  // pane 0 is left out.
  for (std::size_t i = 0; i < users.size(); ++i) Fill(static_cast<int>(i) + 1, users[i]);
  for (const std::string& u : users) room->OnTalkRightGranted(u.c_str());
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  // Five windows of 320 make a row of 1600. On a 1920 x 1080 screen the row starts at x = 160 and
  // the last window at 1440, with top 420 + 150 = 570 and bottom 810. A screen narrower than 1600
  // gives a negative start.
  int x = (width - 5 * 320) / 2;
  for (std::size_t i = 0; i < users.size(); ++i) {
    RoomPanel* talker = room->GetTalkerWindow(static_cast<int>(i) + 1);
    ASSERT_NE(talker, nullptr);
    CRect r;
    talker->Window()->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(x, (height - 240) / 2 + 150, x + 320, (height - 240) / 2 + 150 + 240)) << users[i];
    x += 320;
  }
  // A user without a pane has no talker window.
  EXPECT_EQ(room->ShowTalkerVideo("nobody", true), 0);
  room->OnTalkRightCancelled("c");
  // c sits in pane 3. Cancelling the right takes the video out of the window, but the window
  // object is still there to be asked.
  auto* view = dynamic_cast<IVideoViewPanel*>(room->GetTalkerWindow(3));
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->HasVideo());
}

TEST_F(TalkTest, TheSendingCallsFollowTheTableInItsOrder) {
  ASSERT_NE(Open(), nullptr);
  // The site is changed after opening, so UpdateMediaSending has to read it at the time of the
  // call.
  env.site = 52;
  room->UpdateMediaSending();
  EXPECT_EQ(media.calls, (std::vector<std::string>{"video 1", "voice 0", "showall 1"}));
  media.calls.clear();
  env.site = 56;
  env.launchMode = 1;
  room->UpdateMediaSending();
  // Site 56 puts ShowAll in front where site 52 puts it last, and launch mode 1 sends it as 0. The
  // whole list is compared, so a swapped order fails.
  EXPECT_EQ(media.calls, (std::vector<std::string>{"showall 0", "video 1", "voice 1"}));
}

TEST_F(TalkTest, AVoiceThatCannotStartSaysSoExceptFor108) {
  ASSERT_NE(Open(), nullptr);
  // Switched off after the room is open, so the failure belongs to the StartVoice call below.
  media.voiceStarts = false;
  EXPECT_EQ(room->StartVoice(), 0);
  EXPECT_EQ(env.errors, (std::vector<std::string>{"No avaliable audio device.\nPlease check it."}));
  EXPECT_FALSE(Called("voice 1"));
  // The device still fails here; base 108 alone turns the result into 1 and lets the sending go
  // on.
  env.base = 108;
  EXPECT_EQ(room->StartVoice(), 1);
  EXPECT_TRUE(Called("voice 1"));
  media.voiceStarts = true;
  env.base = -1;
  media.calls.clear();
  EXPECT_EQ(room->StartVoice(), 1);
  // With a working device the list holds this one call, so nothing else is sent along with it.
  EXPECT_EQ(media.calls, (std::vector<std::string>{"voice 1"}));
}

}  // namespace
}  // namespace room_test
