// Arrivals and departures in the room window, the pane rule, the address
// choice of a newcomer's peer, the video state of a pane and the session's
// start and stop, against fake panels and a fake pane video.
#include "RoomFixture.h"

namespace room_test {
namespace {

// What the media tiles were asked to do.
class FakePaneVideo : public RoomPaneVideo {
 public:
  std::vector<RemotePeer> remotes;
  std::vector<std::string> locals, cleared, leftConference;
  std::vector<std::pair<std::string, int>> states;
  // Makes AddRemote report failure; the attempt is still recorded in remotes.
  bool failRemote = false;

  bool AddRemote(const VideoPane&, const RemotePeer& peer) override {
    remotes.push_back(peer);
    return !failRemote;
  }
  bool AddLocal(const VideoPane& pane) override {
    locals.push_back(pane.userId);
    return true;
  }
  void SetState(const VideoPane& pane, int state) override { states.emplace_back(pane.userId, state); }
  void Clear(const VideoPane& pane) override { cleared.push_back(pane.userId); }
  void RemoveFromConference(const std::string& id) override { leftConference.push_back(id); }
};

// A participant panel that records its rows.
class FakeRows : public FakePanel<IParticipantPanel> {
 public:
  using FakePanel::FakePanel;
  // A row reads id, colon, camera, microphone: "a:10" is user a with camera 1 and microphone 0.
  void AddParticipant(const char* id, const char*, int camera, int microphone) override {
    rows.push_back(std::string(id) + ":" + std::to_string(camera) + std::to_string(microphone));
  }
  void RemoveParticipant(const char* id) override { removed.push_back(id); }
  std::vector<std::string> rows, removed;
};

class ParticipantsTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    SetRoomPaneVideo(&video);
    // The caller of the factory owns the panel; rows only observes it and is set anew whenever a
    // panel is created, so it must not be used once the room has dropped the panel.
    RegisterRoomPanel(kParticipantPanelKind, [this](const RoomPanelPlace& place) -> std::unique_ptr<RoomPanel> {
      auto panel = std::make_unique<FakeRows>(log, place);
      rows = panel.get();
      return panel;
    });
    env.layoutType = 6;
    // The client's own id is recorded too, since a session start shows the own user from the same
    // participant list.
    for (const char* id : {"me", "a", "b", "c", "d"}) Record(id);
  }
  // The base class tears down first, while the fake is still registered. The fake is a member of
  // this fixture, so it has to be unregistered before the fixture goes.
  void TearDown() override {
    RoomTest::TearDown();
    SetRoomPaneVideo(nullptr);
  }
  // Fills both the address record and the participant list. A second call for the same id replaces
  // the record but appends another list entry, so tests that change addresses write to env.records
  // directly.
  void Record(const std::string& id, const std::string& pub = "2.2.2.2", const std::string& priv = "10.0.0.2") {
    RoomEnvironment::PeerRecord r;
    r.alias = id + "-alias";
    r.publicAddress = pub;
    r.privateAddress = priv;
    r.port = 5000;
    r.cameraFlag = 'N';
    env.records[id] = r;
    env.participants.push_back({id, ""});
  }
  FakePaneVideo video;
  FakeRows* rows = nullptr;
};

// AddParticipant returns 1 only when the user got a new pane. The ids are compared without regard
// to case, both against the own id and against the panes in use.
TEST_F(ParticipantsTest, ArrivalsThatDoNothing) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(room->AddParticipant("ME", false), 0) << "my own id, in any case";
  EXPECT_EQ(room->AddParticipant("stranger", false), 0) << "no participant record";
  EXPECT_EQ(room->AddParticipant("a", false), 1);
  EXPECT_EQ(room->AddParticipant("A", false), 0) << "a pane already";
  // The refused arrivals stop before the video is touched: one connection and one row for four
  // calls.
  EXPECT_EQ(video.remotes.size(), 1u);
  EXPECT_EQ(room->FindPane("A"), room->FindPane("a"));
  EXPECT_EQ(rows->rows, (std::vector<std::string>{"a:10"}));
}

TEST_F(ParticipantsTest, AGuestGetsAConnectedPaneButNoSeatAndNoLayout) {
  env.guests = {"b"};
  // With four seats, panes 0 to 3 are for seated users, so the guest must land in pane 4 or
  // higher.
  env.seats = 4;
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->AddParticipant("a", false), 1);
  const int guest = [&] {
    EXPECT_EQ(room->AddParticipant("b", false), 1);
    return room->FindPane("b");
  }();
  ASSERT_GE(guest, 0);
  EXPECT_GE(guest, env.seats) << "guests take panes from the seat count on";
  EXPECT_EQ(video.remotes.size(), 2u) << "the guest's video is connected";
  room->LayoutVideoPanes(-1);
  EXPECT_TRUE(::IsRectEmpty(&room->GetPane(guest).videoRect)) << "and never shown";
}

// The pane is taken before the connection is tried, so a refusal has to undo it: the video is
// cleared, the pane is released, and the user is told with the alias, not the id. Without the
// release, the retry at the end would be turned away as having a pane already.
TEST_F(ParticipantsTest, ARefusedPeerShowsTheTextAndFreesThePane) {
  ASSERT_NE(Open(), nullptr);
  video.failRemote = true;
  EXPECT_EQ(room->AddParticipant("a", false), 0);
  ASSERT_EQ(env.shownTexts.size(), 1u);
  EXPECT_EQ(env.shownTexts[0],
            "a-alias님을 할당하지 못했습니다. 계속해서 이 문제가 발생하면 관리자에게 문의 바랍니다.");
  EXPECT_EQ(room->FindPane("a"), -1);
  EXPECT_EQ(video.cleared, (std::vector<std::string>{"a"}));
  video.failRemote = false;
  EXPECT_EQ(room->AddParticipant("a", false), 1) << "the pane is free again";
}

TEST_F(ParticipantsTest, TheAddressChoice) {
  const struct {
    const char* pub;
    const char* priv;
    bool inRelayList;
    bool monitorOption;
    const char* address;
    bool same, relay;
  } cases[] = {
      {"2.2.2.2", "10.0.0.2", false, false, "2.2.2.2", false, false},
      {"1.1.1.1", "10.0.0.2", false, false, "10.0.0.2", true, true},   // same network, other private address
      {"1.1.1.1", "10.0.0.1", false, false, "10.0.0.1", true, false},  // same network and address
      {"2.2.2.2", "10.0.0.2", true, false, "2.2.2.2", false, true},
      {"2.2.2.2", "10.0.0.2", false, true, "2.2.2.2", false, true},    // the peer is a monitor
  };
  ASSERT_NE(Open(), nullptr);
  // The peer is a monitor in each row; only the option switched per row makes that count.
  env.monitors = {"a"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pub) + c.priv);
    env.records["a"].publicAddress = c.pub;
    env.records["a"].privateAddress = c.priv;
    env.relayList.clear();
    if (c.inRelayList) env.relayList.insert("a");
    env.relayForMonitors = c.monitorOption;
    const RemotePeer peer = room->ChoosePeer("a", true);
    EXPECT_EQ(peer.address, c.address);
    EXPECT_EQ(peer.sameNetwork, c.same);
    EXPECT_EQ(peer.relay, c.relay);
    EXPECT_EQ(peer.port, 5000);
    EXPECT_TRUE(peer.reloading);
  }
  // My own place in the relay list relays every peer.
  env.relayList = {"me"};
  // With the monitor option off and "a" not in the list, the own entry is the only reason left for
  // a relay.
  env.relayForMonitors = false;
  env.records["a"].publicAddress = "2.2.2.2";
  EXPECT_TRUE(room->ChoosePeer("a", false).relay);
}

TEST_F(ParticipantsTest, ChooseFreePaneByRoomAndEdition) {
  struct Case {
    const char* name;
    int site;
    bool privateRoom;
    const char* user;
    int expected;
  };
  // Panes held back for roles are skipped even while empty: a student starts at 1 on site 56, at 2
  // on 79 and 109, at 3 on 88 and at 5 on the extended 59. On 88, pane 3 is in use, so the search
  // moves on to 4. A private room takes the stored seat or nothing: 42 is out of range with 42
  // users (0 to 41), and neither a seat in use nor a missing one leads to another pane.
  const Case cases[] = {
      {"lecturer", 56, false, "L", 0},
      {"student", 56, false, "s", 1},
      {"guest from the seat count", 56, false, "g", 4},
      {"79 interpreter", 79, false, "i", 1},
      {"79 student", 79, false, "s", 2},
      {"109 presenter", 109, false, "p", 1},
      {"109 student", 109, false, "s", 2},
      {"88 interpreter", 88, false, "i", 1},
      {"88 student: pane 3 is taken", 88, false, "s", 4},
      {"59 extended, no seat role", 59, false, "s", 5},
      {"59 extended, talker", 59, false, "t", 1},
      {"private: the seat map", 56, true, "s", 6},
      {"private: seat 42", 56, true, "far", -1},
      {"private: seat in use", 56, true, "taken", -1},
      {"private: no seat", 56, true, "none", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.site = c.site;
    env.privateRoom = c.privateRoom;
    env.seats = 4;
    env.maxUsers = 42;
    env.site59Extended = c.site == 59;
    env.lecturers = {"L"};
    env.guests = {"g"};
    env.interpreters = {"i"};
    env.presenters = {"p"};
    env.talkers = {"t"};
    env.slots = {{"s", 6}, {"far", 42}, {"taken", 3}};
    ASSERT_NE(Open(), nullptr);
    // Filled after Open because the panes belong to the room, which is made anew for each case.
    Fill(3, "x");
    EXPECT_EQ(room->ChooseFreePane(c.user), c.expected);
    Close();
  }
  // Every pane taken: none.
  env = TableEnvironment{};
  // Set on a fresh environment, since the last case left a private room and its seat map behind.
  // Panes 0 to 2 are all there are.
  env.maxUsers = 3;
  ASSERT_NE(Open(), nullptr);
  for (int i = 0; i < 3; ++i) Fill(i, "u" + std::to_string(i));
  EXPECT_EQ(room->ChooseFreePane("s"), -1);
  EXPECT_EQ(room->ChooseFreePane("L"), -1);
}

TEST_F(ParticipantsTest, DeparturesByEdition) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->AddParticipant("a", false), 1);
  // Stored by hand, so the check below can show that leaving erases the seat.
  env.slots["a"] = 2;
  EXPECT_EQ(room->RemoveParticipant("nobody", false, false, false, false), 0);
  // The conference is told even when the user has no pane; the result 0 only says that no pane was
  // freed.
  EXPECT_EQ(video.leftConference, (std::vector<std::string>{"nobody"}));
  EXPECT_EQ(room->RemoveParticipant("a", false, false, false, false), 1);
  EXPECT_EQ(room->FindPane("a"), -1);
  EXPECT_EQ(video.cleared, (std::vector<std::string>{"a"}));
  // count is used because operator[] would insert the missing key.
  EXPECT_EQ(env.slots.count("a"), 0u) << "the stored seat goes";
  EXPECT_EQ(rows->removed, (std::vector<std::string>{"a"}));
}

// On site 63 with the clock option, the lecturer's arrival starts the timer and the departure
// stops it. The start time text stays at its zero form throughout.
TEST_F(ParticipantsTest, SiteCode63LecturerClock) {
  env.site = 63;
  env.clockOption = true;
  env.lecturers = {"a"};
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->AddParticipant("a", false), 1);
  EXPECT_TRUE(room->IsLecturerClockTimerRunning());
  EXPECT_EQ(room->GetStartTimeText(), "0000-00-00 00:00:00");
  EXPECT_EQ(room->RemoveParticipant("a", false, false, false, false), 1);
  EXPECT_FALSE(room->IsLecturerClockTimerRunning());
  EXPECT_EQ(room->GetStartTimeText(), "0000-00-00 00:00:00");
}

// The whole text is compared, not a prefix: a trailing "2" is enough to fail.
TEST_F(ParticipantsTest, MobileClientsOfSiteCode45InAnyLetterCase) {
  EXPECT_TRUE(CDlgConfRoom::IsMobileClientType("TARVUMPC"));
  EXPECT_TRUE(CDlgConfRoom::IsMobileClientType("tarvumpc"));
  EXPECT_FALSE(CDlgConfRoom::IsMobileClientType("tarvumpc2"));
  EXPECT_FALSE(CDlgConfRoom::IsMobileClientType(""));
}

TEST_F(ParticipantsTest, VideoStateAndItsBroadcast) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->AddParticipant("a", false), 1);
  // Looked up as "A", but the video gets the pane's own spelling "a".
  room->SetPaneVideoState("A", 1);
  EXPECT_EQ(room->GetPane(room->FindPane("a")).videoState, 1);
  EXPECT_EQ(video.states, (std::vector<std::pair<std::string, int>>{{"a", 1}}));
  EXPECT_EQ(env.presenterResets, 1);
  room->SetPaneVideoState("nobody", 2);
  EXPECT_EQ(env.presenterResets, 1) << "no pane, nothing";
  // The receivers come from the participant list without the own id, not from the panes: b, c and
  // d are included although only a has one.
  EXPECT_EQ(room->BroadcastVideoState(1), 1);
  ASSERT_EQ(env.videoStatesSent.size(), 1u);
  EXPECT_EQ(env.videoStatesSent[0].first, (std::vector<std::string>{"a", "b", "c", "d"}));
  env.participants = {{"me", ""}};
  EXPECT_EQ(room->BroadcastVideoState(3), 0) << "nobody else";
}

// Separators and colons vanish from the alias, so it cannot add folders to the path. Of "..." a
// single dot remains, and an empty alias is replaced by "snapshot", so the name is not left with
// the number alone.
TEST(RoomSnapshot, TheAliasBecomesAPlainFileName) {
  EXPECT_EQ(CDlgConfRoom::SnapshotPath("D", "App", "kim", 7), "D\\App\\kim_7.bmp");
  EXPECT_EQ(CDlgConfRoom::SnapshotPath("D", "App", "..\\..\\Windows\\x", 7), "D\\App\\Windowsx_7.bmp");
  EXPECT_EQ(CDlgConfRoom::SnapshotPath("D", "App", "a/b:c", 7), "D\\App\\abc_7.bmp");
  EXPECT_EQ(CDlgConfRoom::SnapshotPath("D", "App", "...", 7), "D\\App\\._7.bmp");
  EXPECT_EQ(CDlgConfRoom::SnapshotPath("D", "App", "", 7), "D\\App\\snapshot_7.bmp");
}

// Seconds become milliseconds in 32 bits, and 0 stands for no timer. 4294967 * 1000 = 4294967000
// still fits below 4294967296; one second more gives 4294968000 and is refused instead of wrapping
// to a short period.
TEST(RoomTimers, Timer14RunsOnlyWithAPeriodThatFits) {
  EXPECT_EQ(CDlgConfRoom::Timer14Period(30), 30000u);
  EXPECT_EQ(CDlgConfRoom::Timer14Period(1), 1000u);
  EXPECT_EQ(CDlgConfRoom::Timer14Period(0), 0u);
  EXPECT_EQ(CDlgConfRoom::Timer14Period(-5), 0u);
  EXPECT_EQ(CDlgConfRoom::Timer14Period(4294968), 0u) << "past 32 bits";
  EXPECT_EQ(CDlgConfRoom::Timer14Period(4294967), 4294967000u);
}

TEST_F(ParticipantsTest, TheSessionShowsEveryoneOnceAndStopKeepsTheOwnPane) {
  env.lecturers = {"a"};
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(room->StartSession(), 1);
  // The own user goes through AddLocal, the other four through AddRemote.
  EXPECT_EQ(video.locals, (std::vector<std::string>{"me"}));
  // "me" is first in the participant list, yet pane 0 is kept for the lecturer.
  EXPECT_EQ(room->FindPane("a"), 0) << "the lecturer's pane";
  for (const char* id : {"me", "b", "c", "d"}) EXPECT_GE(room->FindPane(id), 1) << id;
  EXPECT_TRUE(room->IsSessionRunning());
  // A second start adds nobody twice.
  EXPECT_EQ(room->StartSession(), 1);
  EXPECT_EQ(video.locals.size(), 1u);
  EXPECT_EQ(video.remotes.size(), 4u);
  EXPECT_EQ(room->StopSession(), 1);
  EXPECT_FALSE(room->IsSessionRunning());
  EXPECT_GE(room->FindPane("me"), 0);
  EXPECT_EQ(room->FindPane("a"), -1);
  // The four remote panes were cleared; the own pane was not among them.
  EXPECT_EQ(video.cleared.size(), 4u);
}

// Checks how site and mode choose the arrangement. Site 56 shows video in mode 100 and documents
// in 101, 103 and 104, the last in full screen. Site 63 rewrites mode 100 to 101 in the
// environment, while site 45 shows documents in mode 100 and leaves the mode as it is. Site 30 and
// the unknown mode 99 arrange nothing.
TEST_F(RoomTest, ConferenceModesBySiteCode) {
  const struct {
    int site;
    int mode;
    int arrangement;  // 0 none, 1 video, 2 documents
    int modeAfter;
    bool fullScreen;
  } cases[] = {
      {56, 100, 1, 100, false}, {56, 101, 2, 101, false}, {56, 103, 2, 103, false}, {56, 104, 2, 104, true},
      {63, 100, 2, 101, false}, {76, 104, 2, 104, true},  {45, 100, 2, 100, false}, {114, 102, 2, 102, false},
      {113, 100, 1, 100, false}, {113, 104, 2, 104, true}, {30, 100, 0, 100, false}, {56, 99, 0, 99, false},
  };
  for (const auto& c : cases) {
    // Site and mode in one number: site 63 with mode 100 traces as 63100.
    SCOPED_TRACE(c.site * 1000 + c.mode);
    env.site = c.site;
    env.conferenceMode = c.mode;
    ASSERT_NE(Open(), nullptr);
    room->ApplyConferenceMode();
    EXPECT_EQ(room->GetArrangement(), c.arrangement);
    EXPECT_EQ(env.conferenceMode, c.modeAfter);
    EXPECT_EQ(room->IsDocumentFullScreen(), c.fullScreen);
    if (c.arrangement && c.site != 45 && c.site != 114 && c.site != 30) {
      // Reads the panel's own style bit, which is set or clear regardless of whether the parent
      // window is shown; IsWindowVisible would also depend on the parents.
      EXPECT_EQ((room->GetPanel(kDocShareKind)->Window()->GetStyle() & WS_VISIBLE) != 0, c.arrangement == 2);
    }
    Close();
  }
}

class RefusingEnvironment : public TableEnvironment {
 public:
  bool refuse = false;
  // The attempt is counted first and then answered, so a refused send raises statesSent as well.
  bool SendRoomState() override { return ++statesSent, !refuse; }
};

// Needs an environment that can refuse, so it does the fixture's set-up and clean-up by hand.
TEST(RoomModes, ARefusedSendRestoresTheModeAndTheSameModeChangesNothingOnScreen) {
  RefusingEnvironment env;
  PanelLog log;
  SetRoomEnvironment(&env);
  RegisterFakes(log);
  // The settings are shared by the whole process; both values are put back at the end so that
  // later tests see them unchanged.
  const int savedFlag = TheSettings().EditionFlagA;
  const int savedSite = TheSettings().GetSiteCode();
  TheSettings().EditionFlagA = 1;
  TheSettings().SetSiteCode(56);
  CDlgConfRoom* room = CDlgConfRoom::Make(nullptr);
  ASSERT_NE(room, nullptr);
  env.conferenceMode = 100;
  EXPECT_EQ(room->ChangeConferenceMode(100), 1);
  EXPECT_EQ(env.statesSent, 1) << "the room state goes again";
  // The arrangement is still 0 because choosing the current mode sends the state without applying
  // the mode.
  EXPECT_EQ(room->GetArrangement(), 0) << "nothing changes on screen";
  EXPECT_EQ(room->ChangeConferenceMode(101), 1);
  EXPECT_EQ(room->GetArrangement(), 2);
  env.refuse = true;
  // The new mode is given up when the send fails: the environment is back at 101 and the error is
  // reported.
  EXPECT_EQ(room->ChangeConferenceMode(100), 0);
  EXPECT_EQ(env.conferenceMode, 101);
  EXPECT_EQ(env.errors, (std::vector<std::string>{"Failed to change mode"}));
  EXPECT_EQ(room->SetConferenceMode(100), 0);
  EXPECT_EQ(env.conferenceMode, 101);
  EXPECT_EQ(env.errors.size(), 1u) << "SetConferenceMode restores silently";
  // The room goes first, while its environment and panels are still registered. The environment
  // and the log are locals, so both registrations must end before the test returns.
  room->DestroyWindow();
  UnregisterAll();
  SetRoomEnvironment(nullptr);
  TheSettings().EditionFlagA = savedFlag;
  TheSettings().SetSiteCode(savedSite);
}

}  // namespace
}  // namespace room_test
