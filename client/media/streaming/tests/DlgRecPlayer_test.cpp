// The recorded-video player: its call texts and tables, and the window
// against a scripted movie, a scripted server link and a fake room.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DlgRecPlayer.h"
#include "GlobalSettings.h"
#include "MediaEngines.h"
#include "PLMTFlash.h"
#include "PushRoadSupport.h"
#include "SessionTestSupport.h"
#include "SkinButton.h"
#include "StreamingTestSupport.h"
#include "UserMessageBody.h"
#include "plat/display.h"
#include "plat/moviehost_test.h"
#include "plat/testdriver.h"

namespace {

using streaming_test::MovieCalls;
using streaming_test::ProgramScope;

// Fields of a call text are parted by kSep and the last one is closed by kEnd, as in "lesson",
// kSep, "640", kSep, "480", kEnd. Both characters are therefore refused inside a file name.
constexpr char kSep = '\x01';
constexpr char kEnd = '\x02';

// The folder part is cut at either kind of slash. An .f4v name in any letter case keeps its ending
// and gets "mp4:" in front; the other rows lose only what follows the last dot, so "a.b.flv" plays
// as stream "a.b" and "plain" stays whole.
TEST(PlayCallTest, TheCallTextByteForByte) {
  struct Row {
    const char* path;
    bool accepted;
    const char* fileName;
    const char* stream;
  };
  const Row rows[] = {
      {"lesson.f4v", true, "lesson.f4v", "mp4:lesson.f4v"},
      {"LESSON.F4V", true, "LESSON.F4V", "mp4:LESSON.F4V"},
      {"lesson.flv", true, "lesson.flv", "lesson"},
      {"C:\\x\\a.b.flv", true, "a.b.flv", "a.b"},
      {"/home/u/talk.mp4", true, "talk.mp4", "talk"},
      {"plain", true, "plain", "plain"},
      {"bad\x01name.flv", false, "", ""},
      {"C:\\x\\bad\x02.flv", false, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    PlayCall call;
    ASSERT_EQ(BuildPlayCall("10.0.0.5", row.path, call), row.accepted);
    // For a refused name only the result counts; nothing is expected of the contents of `call`.
    if (!row.accepted) continue;
    EXPECT_EQ(call.fileName, row.fileName);
    EXPECT_EQ(call.stream, row.stream);
    EXPECT_EQ(call.argument,
              std::string("rtmp://10.0.0.5/vod") + kSep + row.stream + kSep + "640" + kSep + "480" + kEnd);
  }
}

// A participant can only minimize and maximize, whatever the state, because the lecturer steers
// the play. For the lecturer the stopped state equals the initial one: a file must be opened again
// before play is possible.
TEST(PlayerTablesTest, ButtonsByRoleAndState) {
  //                         open   play   pause  stop   min    max    close
  using B = std::array<bool, kPlayerButtonCount>;
  struct Row {
    bool lecturer;
    int state;
    B enabled;
  };
  const Row rows[] = {
      {true, kPlayerInitial, B{true, false, false, false, true, true, true}},
      {true, kPlayerPlaying, B{false, false, true, true, true, true, true}},
      {true, kPlayerPaused, B{true, true, false, true, true, true, true}},
      {true, kPlayerStopped, B{true, false, false, false, true, true, true}},
      {false, kPlayerInitial, B{false, false, false, false, true, true, false}},
      {false, kPlayerPlaying, B{false, false, false, false, true, true, false}},
      {false, kPlayerPaused, B{false, false, false, false, true, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.lecturer) + " state " + std::to_string(row.state));
    EXPECT_EQ(PlayerButtonsEnabled(row.lecturer, row.state), row.enabled);
  }
}

// The slider moves when last < value <= total. With last 2 and total 5, the values 3 and 5 move
// it, while 2, 1 and 6 do not. The row of zeros is the state before any total is known.
TEST(PlayerTablesTest, TimeEventsMoveOnlyForwardWithinTheTotal) {
  struct Row {
    int last, value, total;
    bool moves;
  };
  //                 last value total
  const Row rows[] = {{2, 3, 5, true},  {2, 5, 5, true},  {2, 2, 5, false},
                      {2, 1, 5, false}, {2, 6, 5, false}, {0, 0, 0, false}};
  for (const Row& row : rows)
    EXPECT_EQ(MovesPositionSlider(row.last, row.value, row.total), row.moves)
        << row.last << " " << row.value << " " << row.total;
}

class FakeVoice : public VoiceEngine {
 public:
  int GetMicVolume() override { return 0; }
  int GetSpeakerVolume() override { return speaker; }
  int IsMicMuted() override { return 0; }
  int IsSpeakerMuted() override { return 0; }
  void SetSpeakerVolume(int volume) override { speaker = volume; }
  // Starts at -1, which is no volume, so a test can tell "never set" from a volume of 0.
  int speaker = -1;
};

// Members are destroyed in reverse order, so `program_` puts its saved ProgramFolder back while
// `settings` still exists. Keep `settings` declared first.
class RecPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::StartDisplay();
    // The movie is needed twice: as a file in the program folder and as a script registered under
    // the path the window hands to the movie host.
    program_.WriteMovie("FLVRecording.swf");
    plat::movietest::MovieScript script;
    for (const char* name : {"StartPlay", "PlayReply", "PlayPause", "ClosePlay", "PlayMoveTo"})
      script.replies[name] = "<string>OK</string>";
    plat::movietest::RegisterMovie(program_.MoviePath("FLVRecording.swf"), script);
    plat::movietest::ClearReceivedLog();
    controller.roomKey = 77;
    // "me" is the id that BeLecturer makes a lecturer and that Requests looks for as the sender in
    // message bodies.
    streaming_test::AddParticipants(controller, {"me", "ann", "bob"});
    ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  }
  void TearDown() override {
    // Players are locals of the test bodies, so they are already gone when their parent window is
    // destroyed here.
    room.DestroyWindow();
    plat::movietest::ClearMovies();
  }
  void BeLecturer() { controller.lecturers.insert("me"); }
  // Replaces the movie's reply to one function.
  void Reply(const char* function, const std::string& reply) {
    // Registers a complete script again, so the other functions keep their OK. The test that uses
    // this calls it before creating its player.
    plat::movietest::MovieScript script;
    for (const char* name : {"StartPlay", "PlayReply", "PlayPause", "ClosePlay", "PlayMoveTo"})
      script.replies[name] = "<string>OK</string>";
    // An empty reply takes the function out of the script instead of answering with empty text.
    if (reply.empty())
      script.replies.erase(function);
    else
      script.replies[function] = reply;
    plat::movietest::RegisterMovie(program_.MoviePath("FLVRecording.swf"), script);
  }
  // The requests sent, by command; user messages as their code-63 payloads.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const auto& [command, body] : link.Sent()) {
      // Commands other than 60 are listed by number alone, since the tests look only at their
      // order and presence.
      if (command != 60) {
        out.push_back(std::to_string(command));
        continue;
      }
      // The payload lies between the sender field and kEnd. The 3 skips "me" and its separator, so
      // a body holding "me", kSep, "3,0,", kEnd becomes "63 3,0,". A body without that sender
      // field is listed whole, which makes a comparison fail with readable text.
      const std::size_t at = body.find(std::string("me") + kSep);
      const std::size_t end = body.find(kEnd, at);
      out.push_back("63 " + (at == std::string::npos ? body : body.substr(at + 3, end - at - 3)));
    }
    return out;
  }
  HWND Host(CDlgRecPlayer& player) { return ::GetDlgItem(player.GetSafeHwnd(), 4101); }
  // The pump lets messages posted by the event run before the caller looks at the window. A failed
  // ASSERT here leaves only this helper, not the calling test.
  void Event(CDlgRecPlayer& player, const char* name, int number) {
    ASSERT_TRUE(plat::movietest::CallHost(Host(player), streaming_test::NumberEvent(name, number)));
    plat::test::Pump();
  }

  session_test::SettingsScope settings;
  ProgramScope program_;
  session_test::FakeController controller;
  push_test::ScriptedLink link;
  CWnd room;
};

// Follows one play from start to stop on the lecturer's side, checking at each step both roads out
// of the window: the calls to the movie and the requests to the server.
TEST_F(RecPlayerTest, TheLecturerAnnouncesThePlayAndFollowsTheMovie) {
  BeLecturer();
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  EXPECT_FALSE(player.IsWindowVisible());
  ASSERT_TRUE(player.StartPlay("C:\\rec\\lesson.flv"));
  EXPECT_TRUE(player.IsWindowVisible());
  EXPECT_EQ(plat::test::Text(player.GetSafeHwnd()), "lesson.flv");
  EXPECT_TRUE(player.IsShared());
  const std::vector<std::string> calls = MovieCalls();
  ASSERT_FALSE(calls.empty());
  // Only the last call is compared, so calls made while the window was being created do not
  // matter.
  EXPECT_EQ(calls.back(), std::string("StartPlay(rtmp://") + TheSettings().ServerAddress + "/vod" + kSep + "lesson" +
                              kSep + "640" + kSep + "480" + kEnd + ")");
  ASSERT_EQ(link.Sent().size(), 1u);
  EXPECT_EQ(link.Sent()[0].first, 716);

  // The total comes first: it switches the state to playing and gives the slider its range,
  // against which the later time events are judged.
  Event(player, "PlayTotalTimeInfo", 5);
  EXPECT_EQ(player.GetState(), kPlayerPlaying);
  EXPECT_EQ(player.PositionSlider().GetRangeMax(), 5);
  Event(player, "PlayTimeInfo", 2);
  EXPECT_EQ(player.PositionSlider().GetPos(), 2);
  Event(player, "PlayTimeInfo", 1);
  Event(player, "PlayTimeInfo", 9);
  EXPECT_EQ(player.PositionSlider().GetPos(), 2) << "backwards and beyond the total leave it";
  EXPECT_FALSE(player.GetButton(kPlayerPlay)->IsWindowEnabled());
  EXPECT_TRUE(player.GetButton(kPlayerPauseButton)->IsWindowEnabled());

  // Both logs are emptied so that the lists below hold nothing but the effects of the four
  // controls.
  link.Clear();
  plat::movietest::ClearReceivedLog();
  player.OnButton(kPlayerPauseButton);
  player.OnButton(kPlayerPlay);
  // The slider message is sent by hand after the position is set, so the seek passes through the
  // window's own message handling.
  player.PositionSlider().SetPos(4);
  player.SendMessage(WM_PLAYER_POSITION_SLIDER, 1, 4);
  player.OnButton(kPlayerStop);
  EXPECT_EQ(MovieCalls(), (std::vector<std::string>{"PlayPause()", "PlayReply()",
                                                    std::string("PlayMoveTo(4") + kEnd + ")", "ClosePlay()"}));
  // Payloads read "command,argument,": 3 pauses, 0 resumes, 2 seeks to second field 4 and 1 stops.
  // A stop sends 717 before its user message, and this order is checked too.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"63 3,0,", "63 0,0,", "63 2,4,", "717", "63 1,0,"}));
  EXPECT_EQ(player.GetState(), kPlayerStopped);

  // The slider stood at 4 after the seek; once the movie reports its stop, it must be at the
  // start.
  Event(player, "PlayStopped", 0);
  EXPECT_EQ(player.PositionSlider().GetPos(), 0);
}

// The first player runs before BeLecturer is called, so buttons, a remote command and closing all
// happen as a participant. The block ends that player before the role changes.
TEST_F(RecPlayerTest, AParticipantSendsNothingAndARefusedAnnouncementStopsThePlay) {
  {
    CDlgRecPlayer player(&room);
    ASSERT_TRUE(player.CreatePlayer());
    ASSERT_TRUE(player.StartPlay("lesson.f4v"));
    player.OnButton(kPlayerPauseButton);
    player.HandleRemoteCommand(kPlayerSeek, 3);
    player.OnButton(kPlayerStop);
    // Destroyed before the check, so that a request sent on closing would be caught as well.
    player.DestroyWindow();
    EXPECT_TRUE(link.Sent().empty()) << "no 716, 717 or code 63 from a participant";
  }
  BeLecturer();
  // Result 0 refuses the announcement 716; every other command is answered with 2.
  link.answer = [](int command, const std::string&) {
    return push_test::ScriptedLink::Reply{command == 716 ? 0 : 2, ""};
  };
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  plat::movietest::ClearReceivedLog();
  EXPECT_FALSE(player.StartPlay("lesson.flv"));
  EXPECT_FALSE(player.IsShared());
  const std::vector<std::string> calls = MovieCalls();
  // At least two calls, because the movie is started before the announcement is answered and has
  // to be closed again after the refusal.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back(), "ClosePlay()") << "the refused play is stopped";
}

TEST_F(RecPlayerTest, ANameWithFieldSeparatorsIsRefusedWithoutACall) {
  BeLecturer();
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  plat::movietest::ClearReceivedLog();
  // A separator in the name would add fields to the call text and shift the stream, width and
  // height. The refusal has to come before the movie or the server hears anything.
  EXPECT_FALSE(player.StartPlay(std::string("evil") + kSep + "x" + kSep + "1.flv"));
  EXPECT_TRUE(MovieCalls().empty());
  EXPECT_TRUE(link.Sent().empty());
}

// A StartPlay reply other than OK is taken as the error text and shown to the user as it stands.
TEST_F(RecPlayerTest, ARefusedPlayShowsTheMoviesError) {
  Reply("StartPlay", "<string>Stream not found: lesson</string>");
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Stream not found: lesson", IDOK);
  EXPECT_FALSE(player.StartPlay("lesson.flv"));
  EXPECT_EQ(boxes.Boxes().at(0).icon, UINT(MB_ICONERROR));
}

TEST_F(RecPlayerTest, RemoteCommandsAreObeyedAndASeekIsClamped) {
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  ASSERT_TRUE(player.StartPlay("lesson.flv"));
  // The total of 10 is the upper limit for the seeks below, so it must arrive before them.
  Event(player, "PlayTotalTimeInfo", 10);
  plat::movietest::ClearReceivedLog();
  struct Row {
    int command, argument;
    const char* call;
    int state;
  };
  const Row rows[] = {
      {kPlayerPause, 0, "PlayPause()", kPlayerPaused},
      {kPlayerResume, 0, "PlayReply()", kPlayerPlaying},
      {kPlayerSeek, 4, "PlayMoveTo(4\x02)", kPlayerPlaying},
      {kPlayerSeek, -7, "PlayMoveTo(0\x02)", kPlayerPlaying},
      {kPlayerSeek, 99, "PlayMoveTo(10\x02)", kPlayerPlaying},
      {kPlayerStopAndHide, 0, "ClosePlay()", kPlayerStopped},
  };
  // The rows run in order on one player, each starting from the state the last one left. Seeks are
  // held within 0 to 10: -7 becomes 0 and 99 becomes 10, while the state stays playing.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    // Emptied for each row, so the comparison also proves that a command makes exactly one call.
    plat::movietest::ClearReceivedLog();
    player.HandleRemoteCommand(row.command, row.argument);
    EXPECT_EQ(MovieCalls(), std::vector<std::string>{row.call});
    EXPECT_EQ(player.GetState(), row.state);
  }
  EXPECT_FALSE(player.IsWindowVisible()) << "stop hides";
  // No lecturer was set, so obeying a command must not send it out again.
  EXPECT_TRUE(link.Sent().empty());
}

// A resync brings the others to the slider's position by a pause followed by a seek. It is silent
// until a play is shared, but still works after the movie has reported its stop.
TEST_F(RecPlayerTest, ResyncSendsPauseThenSeekAndTheFirstSliderCallerIsKept) {
  BeLecturer();
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  player.ResyncPlayback();
  EXPECT_TRUE(link.Sent().empty()) << "nothing shared yet";
  ASSERT_TRUE(player.StartPlay("lesson.flv"));
  Event(player, "PlayTotalTimeInfo", 10);
  Event(player, "PlayStopped", 0);
  // These windows serve only as two different handles for the slider's owner.
  CWnd first, second;
  ASSERT_TRUE(first.CreateEx(0, AfxRegisterWndClass(0), "a", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  ASSERT_TRUE(second.CreateEx(0, AfxRegisterWndClass(0), "b", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  player.SetPositionSlider(first.GetSafeHwnd(), 6);
  // The second caller moves the slider from 6 to 7 but does not take over ownership, so the resync
  // below sends 7.
  player.SetPositionSlider(second.GetSafeHwnd(), 7);
  EXPECT_EQ(player.GetSliderOwner(), first.GetSafeHwnd());
  EXPECT_EQ(player.PositionSlider().GetPos(), 7);
  link.Clear();
  player.ResyncPlayback();
  EXPECT_EQ(Requests(), (std::vector<std::string>{"63 3,0,", "63 2,7,"}));
  first.DestroyWindow();
  second.DestroyWindow();
}

TEST_F(RecPlayerTest, TheVolumeSliderSetsTheStoredVolumeAndTheEngine) {
  FakeVoice voice;
  VoiceEngine* saved = GetVoiceEngine();
  SetVoiceEngine(&voice);
  const int savedVolume = TheSettings().spkvol;
  // Set before the window is created, because the slider takes its first position from the stored
  // volume.
  TheSettings().spkvol = 200;
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  EXPECT_EQ(player.VolumeSlider().GetRangeMax(), 255);
  EXPECT_EQ(player.VolumeSlider().GetPos(), 200);
  player.VolumeSlider().SetPos(90);
  player.SendMessage(WM_PLAYER_VOLUME_SLIDER, 0, 90);
  EXPECT_EQ(TheSettings().spkvol, 90);
  EXPECT_EQ(voice.speaker, 90);
  // The window goes while the fake engine is still installed. The engine pointer is then put back
  // before `voice` leaves its scope, since it is global and would outlive it.
  player.DestroyWindow();
  TheSettings().spkvol = savedVolume;
  SetVoiceEngine(saved);
}

TEST_F(RecPlayerTest, ResizingPlacesThePartsByTheLayout) {
  CDlgRecPlayer player(&room);
  ASSERT_TRUE(player.CreatePlayer());
  player.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
  CRect client;
  player.GetClientRect(&client);
  // Computed from the measured client area, as a window frame may make it smaller than 700 by 500.
  const PlayerLayout layout = ComputePlayerLayout(client.Width(), client.Height());
  EXPECT_EQ(layout.flash, CRect(13, 29, client.Width() - 13, client.Height() - 72));
  // Window rectangles are in screen coordinates and the layout in client coordinates, so they are
  // converted before comparing.
  auto placed = [&](HWND child) {
    CRect r;
    ::GetWindowRect(child, &r);
    player.ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(placed(Host(player)), layout.flash);
  EXPECT_EQ(placed(player.VolumeSlider().GetSafeHwnd()), CRect(130, client.Height() - 18, 197, client.Height() - 9));
  EXPECT_EQ(placed(player.PositionSlider().GetSafeHwnd()),
            CRect(203, client.Height() - 18, client.Width() - 5, client.Height() - 9));
  const int xs[] = {10, 54, 70, 84};
  for (int i = 0; i < kPlayerButtonCount; ++i) {
    if (!player.GetButton(i)) continue;
    // The first four buttons stand in the bottom row at fixed x positions. The last three hang on
    // the right edge at 45, 30 and 15 pixels from it, so they move with the width.
    const CPoint expected = i < 4 ? CPoint(xs[i], client.Height() - 18) : CPoint(client.Width() - 45 + 15 * (i - 4), 4);
    EXPECT_EQ(placed(player.GetButton(i)->GetSafeHwnd()).TopLeft(), expected) << i;
  }
}

TEST_F(RecPlayerTest, AMissingMovieGivesItsBoxAndDestroyClosesThePlay) {
  {
    // Replaces the fixture's program folder until the block ends; the loop below then finds the
    // movie again.
    ProgramScope empty;  // a program folder without the movie
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Camera is not working.\nIf you get this message several times", IDOK);
    CDlgRecPlayer player(&room);
    // Creation succeeds without the movie: the user gets the box and a window whose flash index is
    // -1, and only starting a play fails.
    ASSERT_TRUE(player.CreatePlayer());
    EXPECT_EQ(player.GetFlashIndex(), -1);
    EXPECT_FALSE(player.StartPlay("lesson.flv"));
  }
  // The participant goes first because BeLecturer is not undone between the rounds.
  for (bool lecturer : {false, true}) {
    SCOPED_TRACE(lecturer ? "lecturer" : "participant");
    if (lecturer) BeLecturer();
    link.Clear();
    auto player = std::make_unique<CDlgRecPlayer>(&room);
    ASSERT_TRUE(player->CreatePlayer());
    plat::movietest::ClearReceivedLog();
    // No play was started, yet destroying the window closes the movie's play in both roles. Only
    // the lecturer also tells the server, with 717.
    player.reset();
    EXPECT_EQ(MovieCalls(), std::vector<std::string>{"ClosePlay()"});
    EXPECT_EQ(Requests(), lecturer ? std::vector<std::string>{"717"} : std::vector<std::string>{});
  }
}

}  // namespace
