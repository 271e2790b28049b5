// The room window's recording player and live-stream window: the menu
// commands, the server's announcement, the lecturer's commands and 6131.
#include <gtest/gtest.h>

#include "DlgLiveStream.h"
#include "DlgRecPlayer.h"
#include "PushTargets.h"
#include "RoomFixture.h"
#include "RoomServices.h"
#include "ServerOptions.h"
#include "StreamingTestSupport.h"
#include "plat/moviehost_test.h"
#include "plat/testdriver.h"

namespace room_test {
namespace {

class RoomStreamingTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // The scope comes first because the movie files below are written into it and registered under
    // the paths it gives.
    program_ = std::make_unique<streaming_test::ProgramScope>();
    plat::movietest::MovieScript script;
    // One script serves both movies: each of these four calls is answered with OK, so the player
    // and the live window can run without a real movie.
    for (const char* name : {"StartPlay", "PlayPause", "ClosePlay", "ConnectToFMS"})
      script.replies[name] = "<string>OK</string>";
    for (const char* movie : {"FLVRecording.swf", "PLMSLS.swf"}) {
      program_->WriteMovie(movie);
      plat::movietest::RegisterMovie(program_->MoviePath(movie), script);
    }
    // Media sharing is on by default in this fixture; a test that needs it off sets 0 before
    // opening the room.
    TheServerOptions().C[14] = 1;
  }
  void TearDown() override {
    // The room goes first, while the options, the registered movies and their files still exist.
    // The options and the movie registry are shared by the whole process, so they are reset for
    // the next test.
    RoomTest::TearDown();
    TheServerOptions().Reset();
    plat::movietest::ClearMovies();
    program_.reset();
  }
  std::unique_ptr<streaming_test::ProgramScope> program_;
};

TEST_F(RoomStreamingTest, TheMediaCommandMakesThePlayerOnceAndOnlyWithTheOption) {
  TheServerOptions().C[14] = 0;
  ASSERT_NE(Open(), nullptr);
  room->SendMessage(WM_COMMAND, ID_SHARE_MEDIA_FILE, 0);
  // With the option off both ways in are tried, the menu command and a direct open, and neither
  // may create a player.
  room->OpenSharedRecording("lesson.flv");
  EXPECT_EQ(room->GetRecordingPlayer(), nullptr) << "media sharing is off";
  Close();

  TheServerOptions().C[14] = 1;
  ASSERT_NE(Open(), nullptr);
  room->SendMessage(WM_COMMAND, ID_SHARE_MEDIA_FILE, 0);
  CDlgRecPlayer* player = room->GetRecordingPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsWindowVisible());
  room->SendMessage(WM_COMMAND, ID_SHARE_MEDIA_FILE, 0);
  // The same pointer shows that the second command reused the player instead of making another.
  EXPECT_EQ(room->GetRecordingPlayer(), player);
}

TEST_F(RoomStreamingTest, TheAnnouncementOpensThePlayerAndCommandsReachIt) {
  // The announcement below goes through ThePushTargets and not through the room object, so the
  // room window is installed there first.
  InstallRoomWindow();
  ASSERT_NE(Open(), nullptr);
  // Emptied after the room is open, so the calls read at the end belong to the recording alone.
  plat::movietest::ClearReceivedLog();
  ThePushTargets().RoomOpenSharedRecording("lesson.flv", "");
  CDlgRecPlayer* player = room->GetRecordingPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsWindowVisible());
  EXPECT_EQ(player->GetFileName(), "lesson.flv");
  room->ControlSharedRecording(kPlayerPause, 0);
  // The pause is checked on both sides: in the player's own state and, below, as the last call the
  // movie received.
  EXPECT_EQ(player->GetState(), kPlayerPaused);
  const std::vector<std::string> calls = streaming_test::MovieCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "PlayPause()");
}

TEST_F(RoomStreamingTest, TheLiveWindowOpensOnceAndGoesOn6131) {
  ASSERT_NE(Open(), nullptr);
  room->SendMessage(WM_COMMAND, ID_LIVE_RECORDING, 0);
  CDlgLiveStream* live = room->GetLiveStreamWindow();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->GetMode(), CDlgLiveStream::Mode::kRecording);
  EXPECT_EQ(plat::test::Text(live->GetSafeHwnd()), "Recording");
  // The other command is used on purpose: even a request for the other kind of stream keeps the
  // window that is already open.
  room->SendMessage(WM_COMMAND, ID_LIVE_STREAM, 0);
  EXPECT_EQ(room->GetLiveStreamWindow(), live) << "the open one comes to the front";
  // The user closes it: the window asks the room, which destroys it.
  live->SendMessage(WM_COMMAND, IDCANCEL, 0);
  // The room's pointer may become null only after further messages have run, so the test pumps
  // messages instead of checking at once.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return room->GetLiveStreamWindow() == nullptr; }));

  room->SendMessage(WM_COMMAND, ID_LIVE_STREAM, 0);
  ASSERT_NE(room->GetLiveStreamWindow(), nullptr);
  // The new window takes its title from the command that opened it; nothing of the earlier
  // "Recording" remains.
  EXPECT_EQ(plat::test::Text(room->GetLiveStreamWindow()->GetSafeHwnd()), "Live Streaming");
}

}  // namespace
}  // namespace room_test
