// The live-stream publisher against a scripted movie, a scripted server link,
// a fake camera list and a manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientDrawing.h"
#include "DlgLiveStream.h"
#include "MediaEngines.h"
#include "PLMTFlash.h"
#include "PushRoadSupport.h"
#include "RoomRecords.h"
#include "ServerOptions.h"
#include "SessionTestSupport.h"
#include "StreamingTestSupport.h"
#include "plat/display.h"
#include "plat/moviehost_test.h"
#include "plat/testdriver.h"

namespace {

using streaming_test::MovieCalls;

// Checks the publisher by running its real window while the movie, server link, cameras and clock
// are fakes. SetUp fills the global settings, options and room list with fixed values; TearDown
// restores the video engine and switches and clears options and rooms. Open creates the window,
// Event plays the movie's part and pumps the window's messages, and Closings collects what was
// posted to the owner. The tests then compare the calls the movie received and the requests on the
// link with what each mode should produce.
constexpr char kSep = '\x01';
constexpr char kEnd = '\x02';

// 09:05:07 on 2 March 2026, local time.
std::tm MorningOfSecondMarch() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  return when;
}

TEST(LiveStreamTextsTest, StreamNameAndPublishFields) {
  EXPECT_EQ(RecordingStreamName("u1", MorningOfSecondMarch()), "u1-20260302-090507");
  struct Row {
    int device;
    const char* sent;
  };
  // Below zero, zero and above: only the negative device changes, to 0.
  for (const Row& row : {Row{-1, "0"}, Row{0, "0"}, Row{3, "3"}})
    EXPECT_EQ(PublishArgument("s", "cam", row.device, 1, 7, 8, 9),
              std::string("s") + kSep + "cam" + kSep + "800" + kSep + "600" + kSep + row.sent + kSep + "1" + kSep +
                  "7" + kSep + "8" + kSep + "9" + kEnd);
}

// Knows one camera, the name SetUp puts into the options; clearing present makes it vanish for the
// no-camera case.
class FakeCameras : public VideoEngine {
 public:
  int IsExistEx(const char* name) override { return present && std::string(name) == "Test Camera"; }
  int IsSupportedSize(int, int, int) override { return 1; }
  bool present = true;
};

class LiveStreamTest : public ::testing::Test {
 public:
  void SetUp() override {
    plat::StartDisplay();
    program_.WriteMovie("PLMSLS.swf");
    Script({"<string>OK</string>", "<string>OK</string>", "<string>OK</string>"});
    plat::movietest::ClearReceivedLog();
    savedVideo_ = GetVideoEngine();
    SetVideoEngine(&cameras);
    savedSwitches_ = TheMediaOptionSwitches();
    TheMediaOptionSwitches().liveStreaming = TheMediaOptionSwitches().liveRecording = true;
    ServerOptions& options = TheServerOptions();
    options.AText[18] = "live.example:1935";
    options.AText[20] = "rec.example:1935";
    options.AText[26] = "Test Camera";
    options.A[27] = 7;
    options.A[28] = 8;
    options.A[29] = 9;
    TheSettings().AudioDeviceIDIn = -1;
    TheSettings().id = "u1";
    // Group 3 and room key 77 have to match the records in ListRoom, or the room lookup before the
    // request fails.
    TheSettings().GroupNo = 3;
    controller.roomKey = 77;
    ListRoom(true);
    // Close posts only to an owner with a live window, so the test needs a real one.
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  }
  // A test's own window is a local and already gone here, so its destruction still ran with the
  // fakes in place.
  void TearDown() override {
    owner.DestroyWindow();
    plat::movietest::ClearMovies();
    SetVideoEngine(savedVideo_);
    TheMediaOptionSwitches() = savedSwitches_;
    TheServerOptions().Reset();
    TheRoomList().Clear();
  }
  // Replies of ConnectToFMS, StartPublish and StopPublish (empty: the call fails).
  void Script(const std::vector<std::string>& replies) {
    plat::movietest::MovieScript script;
    const char* names[] = {"ConnectToFMS", "StartPublish", "StopPublish"};
    for (std::size_t i = 0; i < 3; ++i)
      if (!replies[i].empty()) script.replies[names[i]] = replies[i];
    plat::movietest::RegisterMovie(program_.MoviePath("PLMSLS.swf"), script);
  }
  // With listed false the group stays but has no rooms, which makes RoomLastText fail. The last
  // field, roomtext, is the text the requests carry.
  static void ListRoom(bool listed) {
    TheRoomList().Clear();
    const std::string group = session_test::Record({"3", "Group", "open"});
    TheRoomList().SetGroups(group.data(), static_cast<int>(group.size()));
    if (!listed) return;
    const std::string room =
        session_test::Record({"77", "owner", "", "", "Room", "0", "", "8", "0", "0", "", "roomtext"});
    TheRoomList().SetGroupRooms(3, room.data(), static_cast<int>(room.size()));
  }
  // What the owner was posted: the lParams of 6131.
  std::vector<LPARAM> Closings() {
    // Each message is removed, so a second call reports only what came since.
    std::vector<LPARAM> out;
    MSG message;
    while (::PeekMessage(&message, owner.GetSafeHwnd(), WM_LIVE_STREAM_CLOSED, WM_LIVE_STREAM_CLOSED, PM_REMOVE))
      out.push_back(message.lParam);
    return out;
  }
  void Event(CDlgLiveStream& window, const std::string& invoke) {
    ASSERT_TRUE(plat::movietest::CallHost(::GetDlgItem(window.GetSafeHwnd(), 4101), invoke));
    // The movie's message reaches the window; the owner's 6131 stays queued.
    MSG message;
    // A movie event arrives as a posted message, so without this loop the handler would not have
    // run when Event returns.
    while (::PeekMessage(&message, window.GetSafeHwnd(), 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessage(&message);
    }
  }
  std::unique_ptr<CDlgLiveStream> Open(CDlgLiveStream::Mode mode) {
    auto window = std::make_unique<CDlgLiveStream>(mode, &owner);
    window->SetClock(MorningOfSecondMarch);
    EXPECT_TRUE(window->CreateWindowFor());
    return window;
  }
  // The order matters: the first event triggers the connect call, the second publishing and the
  // request.
  void Publish(CDlgLiveStream& window) {
    Event(window, streaming_test::PlainEvent("SWFLoadDone"));
    Event(window, streaming_test::PlainEvent("FMSConnected"));
  }

  session_test::SettingsScope settings{"u1"};
  streaming_test::ProgramScope program_;
  session_test::FakeController controller;
  push_test::ScriptedLink link;
  FakeCameras cameras;
  CWnd owner;

 private:
  VideoEngine* savedVideo_ = nullptr;
  MediaOptionSwitches savedSwitches_;
};

TEST_F(LiveStreamTest, ARecordingPublishesUnderItsTimeAndAnnouncesIt) {
  TheSettings().AudioDeviceIDIn = -1;
  auto window = Open(CDlgLiveStream::Mode::kRecording);
  EXPECT_EQ(plat::test::Text(window->GetSafeHwnd()), "Recording");
  Publish(*window);
  // The audio device set as -1 appears as 0, and the second 0 is the recording mode.
  EXPECT_EQ(MovieCalls(), (std::vector<std::string>{
                              std::string("ConnectToFMS(rec.example:1935") + kEnd + ")",
                              "StartPublish(" + PublishArgument("u1-20260302-090507", "Test Camera", 0, 0, 7, 8, 9) +
                                  ")"}));
  EXPECT_EQ(window->GetStreamName(), "u1-20260302-090507");
  ASSERT_EQ(link.Sent().size(), 1u);
  // 791 is the request of a recording; a live stream sends 790.
  EXPECT_EQ(link.Sent()[0].first, 791);
  EXPECT_NE(link.Sent()[0].second.find("rec.example:1935_u1-20260302-090507"), std::string::npos);
  EXPECT_NE(link.Sent()[0].second.find("roomtext"), std::string::npos);
  EXPECT_TRUE(Closings().empty());

  link.Clear();
  plat::movietest::ClearReceivedLog();
  window.reset();
  EXPECT_EQ(MovieCalls(), std::vector<std::string>{"StopPublish()"});
  EXPECT_TRUE(link.Sent().empty()) << "closing a recording sends nothing";
}

TEST_F(LiveStreamTest, ALiveStreamAnnouncesItsStartAndItsEnd) {
  TheSettings().AudioDeviceIDIn = 2;
  auto window = Open(CDlgLiveStream::Mode::kLiveStream);
  EXPECT_EQ(plat::test::Text(window->GetSafeHwnd()), "Live Streaming");
  Publish(*window);
  const std::vector<std::string> calls = MovieCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::string("ConnectToFMS(live.example:1935") + kEnd + ")");
  // The name is the bare id without a time, followed by device 2 and mode 1.
  EXPECT_EQ(calls[1], "StartPublish(" + PublishArgument("u1", "Test Camera", 2, 1, 7, 8, 9) + ")");
  ASSERT_EQ(link.Sent().size(), 1u);
  EXPECT_EQ(link.Sent()[0].first, 790);
  EXPECT_NE(link.Sent()[0].second.find("live.example:1935_u1"), std::string::npos);

  link.Clear();
  window.reset();
  ASSERT_EQ(link.Sent().size(), 1u);
  EXPECT_EQ(link.Sent()[0].first, 790);
  // The same request number serves start and end; only the missing address tells them apart.
  EXPECT_EQ(link.Sent()[0].second.find("live.example"), std::string::npos) << "an empty text ends the stream";
}

TEST_F(LiveStreamTest, EveryFailureAsksTheOwnerToCloseWithoutARequest) {
  struct Row {
    const char* name;
    std::function<void(LiveStreamTest&, CDlgLiveStream&)> act;
    const char* connectReply = "<string>OK</string>";
  };
  // Each row stops the sequence at a different step. The timer message is sent directly, so no row
  // waits for the real timeout.
  const Row rows[] = {
      {"no load within 5 s", [](LiveStreamTest&, CDlgLiveStream& w) { w.SendMessage(WM_TIMER, kLiveLoadTimer, 0); }},
      {"connection failed",
       [](LiveStreamTest& t, CDlgLiveStream& w) {
         t.Event(w, streaming_test::PlainEvent("SWFLoadDone"));
         t.Event(w, streaming_test::PlainEvent("FMSConnectFailed"));
       }},
      {"connect refused",
       [](LiveStreamTest& t, CDlgLiveStream& w) { t.Event(w, streaming_test::PlainEvent("SWFLoadDone")); },
       "<string>Cannot connect to live.example</string>"},
      {"no camera",
       [](LiveStreamTest& t, CDlgLiveStream& w) {
         t.cameras.present = false;
         t.Publish(w);
       }},
      {"no room record",
       [](LiveStreamTest& t, CDlgLiveStream& w) {
         // Here publishing itself succeeds and only the lookup after it fails.
         ListRoom(false);
         t.Publish(w);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Earlier rows switch off the camera or the room, so each pass starts from the full set.
    cameras.present = true;
    ListRoom(true);
    // Registered before Open, as the window loads the movie while it is created.
    Script({row.connectReply, "<string>OK</string>", "<string>OK</string>"});
    auto window = Open(CDlgLiveStream::Mode::kRecording);
    link.Clear();
    row.act(*this, *window);
    EXPECT_EQ(Closings(), std::vector<LPARAM>{kLiveClosedByFailure});
    EXPECT_TRUE(link.Sent().empty());
  }
}

TEST_F(LiveStreamTest, ARefusedPublishShowsItsBoxAndEscapeClosesByTheUser) {
  // A reply other than OK makes the call fail, and its text becomes the box's message.
  Script({"<string>OK</string>", "<string>Camera not found: Test Camera</string>", "<string>OK</string>"});
  {
    auto window = Open(CDlgLiveStream::Mode::kLiveStream);
    // Has to be ready before Publish, which shows the box while it runs.
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Camera not found: Test Camera", IDOK);
    Publish(*window);
    EXPECT_EQ(Closings(), std::vector<LPARAM>{kLiveClosedByFailure});
    // Checked while the window lives: destroying a live stream's window sends 790 as well, with an
    // empty text.
    for (const auto& [command, body] : link.Sent()) EXPECT_NE(command, 790) << "no announcement";
  }
  auto window = Open(CDlgLiveStream::Mode::kLiveStream);
  window->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(Closings(), std::vector<LPARAM>{kLiveClosedByUser});
  // The closing by Escape was already taken from the queue, so anything found now would come from
  // Enter.
  window->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(Closings().empty()) << "Enter does nothing";
}

TEST_F(LiveStreamTest, AMissingMovieClosesAtOnce) {
  // No movie is written for this scope, so the window finds no file and keeps flash_ at -1.
  streaming_test::ProgramScope empty;
  auto window = Open(CDlgLiveStream::Mode::kLiveStream);
  EXPECT_EQ(window->GetFlashIndex(), -1);
  EXPECT_EQ(Closings(), std::vector<LPARAM>{kLiveClosedByFailure});
  link.Clear();
  window.reset();
  EXPECT_TRUE(link.Sent().empty());
}

}  // namespace
