// The presenter and screen changes, the enlarged video and the audio state.
#include "RoomFixture.h"

namespace room_test {
namespace {

class PresenterMedia : public RoomPaneVideo {
 public:
  std::vector<std::string> calls;
  bool HasVideoEngine() override { return true; }
  int CaptureDriverCount() override { return 1; }
  // On false, width and height keep whatever the caller had in them.
  bool LargestCaptureSize(int, int& width, int& height) override {
    if (!largest) return false;
    width = 1920, height = 1080;
    return true;
  }
  // Judges by width alone, so a test steers the fallback through maxWidth.
  bool IsSupportedSize(int, int width, int) override { return width <= maxWidth; }
  bool StartCapture(int, int width, int height, int, int) override {
    calls.push_back("capture " + std::to_string(width) + "x" + std::to_string(height));
    return true;
  }
  void AddVoice(const std::string& id) override { calls.push_back("add " + id); }
  void RemoveVoice(const std::string& id) override { calls.push_back("remove " + id); }
  void ShowAll(int show) override { calls.push_back("showall " + std::to_string(show)); }
  bool largest = true;
  int maxWidth = 1920;
};

class PresenterTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    SetRoomPaneVideo(&media);
    env.cameraIndex = 0;
  }
  void TearDown() override {
    // The fixture closes down while the media is still installed, so a call made on the way out
    // reaches a live object; the pointer is cleared before media is destroyed.
    RoomTest::TearDown();
    SetRoomPaneVideo(nullptr);
  }
  // Picks the capture lines by their prefix, so other recorded calls such as showall do not
  // disturb the size comparisons.
  std::vector<std::string> Captures() const {
    std::vector<std::string> out;
    for (const auto& c : media.calls)
      if (c.rfind("capture", 0) == 0) out.push_back(c);
    return out;
  }
  PresenterMedia media;
};

class EnlargingEnvironment : public TableEnvironment {
 public:
  bool EnlargedVideoOption() const override { return true; }
};

TEST_F(PresenterTest, AnotherUsersEnlargedVideoNeverChangesMyCaptureSize) {
  EnlargingEnvironment enlarging;
  enlarging.cameraIndex = 0;
  // This environment is a local of the test, so the room has to be closed and env put back before
  // the test returns.
  SetRoomEnvironment(&enlarging);
  TheSettings().SetSiteCode(56);
  room = CDlgConfRoom::Make(&controller);
  ASSERT_NE(room, nullptr);
  room->SetEnlargedVideo(true, "a");
  EXPECT_TRUE(Captures().empty());
  // The capture width set in the environment also has to stay at 320, not just the list of capture
  // calls empty.
  EXPECT_EQ(enlarging.width, 320);
  ASSERT_NE(room->GetEnlargedVideoWindow(), nullptr);
  EXPECT_TRUE(room->GetEnlargedVideoWindow()->Window()->GetStyle() & WS_VISIBLE);
  // Mine raises my capture to the camera's largest size; off restores it.
  room->SetEnlargedVideo(true, "ME");
  // The id was passed in capitals and still counts as mine, although the user is written "me"
  // elsewhere.
  EXPECT_EQ(Captures(), (std::vector<std::string>{"capture 1920x1080"}));
  room->SetEnlargedVideo(false, "");
  EXPECT_EQ(Captures(), (std::vector<std::string>{"capture 1920x1080", "capture 320x240"}));
  EXPECT_EQ(enlarging.width, 320);
  EXPECT_FALSE(room->GetEnlargedVideoWindow()->Window()->GetStyle() & WS_VISIBLE);
  // No size reported: 1280 x 720; not supported either: 640 x 480.
  media.largest = false;
  // 800 lies between the two fallback widths: 1280 is refused, 640 is accepted.
  media.maxWidth = 800;
  room->SetEnlargedVideo(true, "me");
  EXPECT_EQ(Captures().back(), "capture 640x480");
  Close();
  SetRoomEnvironment(&env);
}

TEST_F(PresenterTest, VideoVisibilityFollowsTheEnlargedFlagAndTheMode) {
  ASSERT_NE(Open(), nullptr);
  room->ApplyVideoVisibility();
  EXPECT_EQ(media.calls, (std::vector<std::string>{"showall 1"}));
  media.calls.clear();
  env.conferenceMode = 101;
  room->ApplyVideoVisibility();
  // Mode 101 expects no call at all, which is different from a "showall 0".
  EXPECT_TRUE(media.calls.empty());
}

TEST_F(PresenterTest, ThePresenterChangeSwapsVoicesIn109WithPushToTalk) {
  env.site = 109;
  env.pushToTalk = true;
  // L and t get their roles before the presenter changes, because those roles decide whose voice
  // is left alone.
  env.lecturers = {"L"};
  env.talkers = {"t"};
  ASSERT_NE(Open(), nullptr);
  room->OnMainSpeakerChanged("a", "b");
  EXPECT_TRUE(std::find(media.calls.begin(), media.calls.end(), "remove a") != media.calls.end());
  EXPECT_TRUE(std::find(media.calls.begin(), media.calls.end(), "add b") != media.calls.end());
  media.calls.clear();
  // A lecturer and a talker keep their voices; I am never added.
  room->OnMainSpeakerChanged("t", "me");
  // Old and new presenter are the same lecturer here, so neither half of the swap may touch the
  // voice.
  room->OnMainSpeakerChanged("L", "L");
  // Tests the start of each line, so other calls, such as showall, are still allowed.
  for (const auto& c : media.calls) EXPECT_TRUE(c.rfind("add", 0) != 0 && c.rfind("remove", 0) != 0) << c;
}

TEST_F(PresenterTest, AScreenUserIsHeardWhateverTheRole) {
  // g is a guest, a role that a talk grant does not mix in; putting g on the screen must add the
  // voice all the same.
  env.guests = {"g"};
  ASSERT_NE(Open(), nullptr);
  room->AssignScreenUser("a", "g");
  EXPECT_TRUE(std::find(media.calls.begin(), media.calls.end(), "remove a") != media.calls.end());
  EXPECT_TRUE(std::find(media.calls.begin(), media.calls.end(), "add g") != media.calls.end());
}

}  // namespace
}  // namespace room_test
