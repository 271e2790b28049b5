// The system check against a stand-in file-transfer component registered by
// its ProgID, with the programs it would start recorded instead of run, and
// the network check against a fake relay and controller. Time is the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConferenceController.h"
#include "DlgNetworkCheck.h"
#include "DlgSystemCheck.h"
#include "GlobalSettings.h"
#include "plat/clock.h"
#include "plat/controls.h"
#include "plat/testdriver.h"
#include "test_env.h"

namespace {

// The factory in Register uses this id; the tests otherwise find the component by its ProgID.
constexpr CLSID kStandInClass = {0x5B0C1E77, 0x21A4, 0x4C3D, {0x9E, 0x10, 0x3A, 0x55, 0x71, 0x0F, 0x42, 0x6B}};

// The stand-in component: counts CloseSession calls and raises session events on demand.
class StandInFileClient final : public plat::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  // The factory creates the object while the dialog runs, so a test has no other handle on it.
  // Null again once the object is destroyed, which is how a test proves that the dialog let go of
  // it.
  static inline StandInFileClient* last = nullptr;
  // Static, because it is read after the object is gone. It would carry over from test to test, so
  // SetUp sets it to zero.
  static inline int closeSessionCalls = 0;
  StandInFileClient() { last = this; }
  ~StandInFileClient() override {
    // Guards against an older object that is destroyed after a newer one was created: the pointer
    // to the newer one stays.
    if (last == this) last = nullptr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    // Any other method is refused and not counted, so the counter stands for CloseSession alone.
    if (id != plat::kFileClientCloseSession) return DISP_E_MEMBERNOTFOUND;
    ++closeSessionCalls;
    return S_OK;
  }
  // Sinks can connect only by asking FindConnectionPoint for the event interface by its id.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return events_.Find(iid, point); }
  void Fire(DISPID id) { events_.FireDispatch(id); }
  size_t Sinks() const { return events_.SinkCount(); }

 private:
  plat::ConnectionPoint events_{this, plat::kFileClientEventsIid};
};

// All three kinds of call go into one list, so a test checks their order as well as their content.
// The leading word tells them apart: "end", "run" (waits) or "start" (does not wait).
class RecordedPrograms : public SystemCheckPrograms {
 public:
  void TerminateByName(const std::string& name) override { calls.push_back("end " + name); }
  void RunAndWait(const std::string& path, const std::vector<std::string>& arguments) override {
    calls.push_back("run " + Line(path, arguments));
  }
  void Start(const std::string& path, const std::vector<std::string>& arguments) override {
    calls.push_back("start " + Line(path, arguments));
  }
  // The brackets keep argument boundaries visible: path "p" with arguments "/s" and "a b" becomes
  // "p [/s] [a b]", which differs from three separate arguments.
  static std::string Line(const std::string& path, const std::vector<std::string>& arguments) {
    std::string line = path;
    for (const auto& argument : arguments) line += " [" + argument + "]";
    return line;
  }
  std::vector<std::string> calls;
};

// A home of its own: a component registered in the user's registry by another
// test must never be found here.
class SystemCheckTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    CoInitialize(nullptr);
    plat::SetClock(&clock);
    SetSystemCheckPrograms(&programs);
    GlobalSettings& settings = TheSettings();
    // The settings object is shared by the whole process, so the values changed here are kept and
    // put back in TearDown.
    savedFlag_ = settings.needcliplauncher2;
    savedFolder_ = settings.ProgramFolder;
    settings.ProgramFolder = "C:\\Palomet";
    // Run expects the modal window under this same name; change both together.
    settings.SetProgramTitle("Palomet");
    StandInFileClient::closeSessionCalls = 0;
  }
  void TearDown() override {
    // Must come before CoUninitialize, while the class table can still be used.
    Unregister();
    SetSystemCheckPrograms(nullptr);
    plat::SetClock(nullptr);
    TheSettings().needcliplauncher2 = savedFlag_;
    TheSettings().ProgramFolder = savedFolder_;
    CoUninitialize();
    TempHome::TearDown();
  }
  // Not part of SetUp: each test decides whether and when the component exists. A failed assertion
  // leaves only this method, and the calling test goes on.
  void Register() {
    cookie_ = plat::RegisterComClass({kStandInClass, plat::kFileClientProgId, plat::CreateComObject<StandInFileClient>});
    ASSERT_NE(cookie_, 0u);
  }
  void Unregister() {
    // A zero cookie means nothing is registered, so TearDown may call this after tests that never
    // registered, and a second call does nothing.
    if (cookie_) plat::RevokeComClass(cookie_);
    cookie_ = 0;
  }
  // Runs the dialog; `act` runs inside its modal loop (move the clock, fire events).
  INT_PTR Run(const std::function<void(HWND)>& act) {
    CDlgSystemCheck dialog;
    // The script has to be in place before DoModal, which returns only once the dialog has ended.
    plat::test::ModalScript script;
    script.Expect("Palomet", act);
    const INT_PTR result = dialog.DoModal();
    // Copied out because the dialog is destroyed when Run returns. For the same reason, checks
    // made after Run see the component as the dialog's destructor left it.
    stage = dialog.GetStage();
    return result;
  }
  // Moving the clock alone delivers nothing; the pump lets the dialog handle the timers that have
  // become due.
  void Tick(UINT ms) {
    clock.Advance(ms);
    plat::test::Pump();
  }

  plat::ManualClock clock;
  RecordedPrograms programs;
  int stage = -1;

 private:
  DWORD cookie_ = 0;
  int savedFlag_ = 0;
  std::string savedFolder_;
};

TEST_F(SystemCheckTest, PresentComponentEndsWithOkAtTheFirstTickAndStartsNothing) {
  Register();
  TheSettings().needcliplauncher2 = 0;
  bool openBefore = false;
  const INT_PTR result = Run([&](HWND dialog) {
    // Enter would also give IDOK, so the result alone could not show that these two commands are
    // ignored. The window still being open at 99 ms shows it.
    SendMessage(dialog, WM_COMMAND, IDOK, 0);      // Enter
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);  // Escape
    Tick(99);
    openBefore = IsWindow(dialog) && IsWindowVisible(dialog);
    Tick(1);
  });
  EXPECT_TRUE(openBefore);
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(programs.calls.empty());
  // Destruction disconnected the sink and closed the component's session.
  EXPECT_EQ(StandInFileClient::closeSessionCalls, 1);
  EXPECT_EQ(StandInFileClient::last, nullptr);
}

// The old launcher is ended before its installer runs, and the installer is waited for. The second
// run starts with the flag already at 0 and must record nothing.
TEST_F(SystemCheckTest, OneTimeInstallerRunsOnceAndClearsTheFlag) {
  Register();
  TheSettings().needcliplauncher2 = 1;
  EXPECT_EQ(Run([&](HWND) { Tick(100); }), IDOK);
  EXPECT_EQ(programs.calls, (std::vector<std::string>{"end ClipLauncher.exe",
                                                      "run C:\\Palomet\\PLMTAAML.exe [/VERYSILENT] [/DISABLEPOPS]"}));
  EXPECT_EQ(TheSettings().needcliplauncher2, 0);
  programs.calls.clear();
  EXPECT_EQ(Run([&](HWND) { Tick(100); }), IDOK);
  EXPECT_TRUE(programs.calls.empty());
}

// The checks fall at 100, 1100 and 2100 ms. The first runs the installer (1 call), 999 ms later
// nothing has been added, the next millisecond starts regsvr32 (2 calls), and the third check
// gives up at stage 2.
TEST_F(SystemCheckTest, MissingComponentWalksTheStagesToCancel) {
  TheSettings().needcliplauncher2 = 0;
  std::vector<int> callsAfterTick;
  const INT_PTR result = Run([&](HWND) {
    Tick(100);
    callsAfterTick.push_back(int(programs.calls.size()));
    Tick(999);
    callsAfterTick.push_back(int(programs.calls.size()));
    Tick(1);
    callsAfterTick.push_back(int(programs.calls.size()));
    Tick(1000);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(callsAfterTick, (std::vector<int>{1, 1, 2}));
  const std::string system = GetSystemProgramFolder();
  EXPECT_EQ(programs.calls,
            (std::vector<std::string>{"run C:\\Palomet\\VPDriver\\plmtascy.exe [/VERYSILENT] [/DISABLEPOPS]",
                                      "start " + system + "\\regsvr32.exe [/s] [" + system + "\\bsFileClientSDK.dll]"}));
}

TEST_F(SystemCheckTest, ComponentInstalledDuringTheStagesEndsWithOk) {
  TheSettings().needcliplauncher2 = 0;
  const INT_PTR result = Run([&](HWND) {
    Tick(100);  // stage 0: installer
    // Registered between two checks: the one at 100 ms has failed and moved the stage to 1, and
    // the one at 1100 ms finds the component, so regsvr32 is not started.
    Register();
    Tick(1000);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(stage, 1);
}

// The component's session events end the dialog before the first check.
TEST_F(SystemCheckTest, SessionEventsEndTheDialog) {
  struct Row {
    DISPID event;
    INT_PTR result;
  };
  Register();
  TheSettings().needcliplauncher2 = 0;
  // The clock never moves in this loop, so only the event can end the dialog. Each round runs a
  // new dialog.
  for (const Row& row : {Row{plat::kFileClientSessionOpen, IDOK}, Row{plat::kFileClientSessionRejected, IDCANCEL},
                         Row{plat::kFileClientSessionClosed, IDCANCEL}}) {
    SCOPED_TRACE(row.event);
    size_t sinks = 0;
    const INT_PTR result = Run([&](HWND) {
      ASSERT_TRUE(StandInFileClient::last);
      // Counted inside the modal loop, since the connection and the object are gone when Run
      // returns. One sink means the dialog connected exactly once.
      sinks = StandInFileClient::last->Sinks();
      StandInFileClient::last->Fire(row.event);
    });
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(sinks, 1u);
  }
  EXPECT_TRUE(programs.calls.empty());
}

}  // namespace

namespace {

class FakeRelay : public NetworkCheckRelay {
 public:
  // Asked once a second: a packet from "bob" counts from second `packetAtSecond` on.
  bool IsReceivedPacket(const std::string& peer) override {
    // The order of the conditions matters: with packetAtSecond 0 nothing is counted, otherwise
    // each call counts whoever is asked about. With 30, calls 1 to 29 answer false and the 30th is
    // the first to answer true for "bob".
    return packetAtSecond > 0 && ++seconds >= packetAtSecond && peer == "bob";
  }
  void SetUseExchangeServer(const std::string& peer) override { switched.push_back(peer); }
  int packetAtSecond = 0;
  int seconds = 0;
  std::vector<std::string> switched;
};

class MessageController : public ConferenceController {
 public:
  bool SendUserMessage65(const char* peer, int number) override {
    // Recorded even when delivery is set to fail, so a test can tell an attempt from a success.
    sent.push_back(std::string(peer) + ":" + std::to_string(number));
    return delivered;
  }
  bool delivered = true;
  std::vector<std::string> sent;
};

class NetworkCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock);
    SetNetworkCheckRelay(&relay);
    SetConferenceController(&controller);
    ASSERT_TRUE(dialog.Create(IDD_NETWORK_CHECK, nullptr));
  }
  void TearDown() override {
    // The window goes first, while the clock, relay and controller it may use are still installed.
    dialog.DestroyWindow();
    SetConferenceController(nullptr);
    SetNetworkCheckRelay(nullptr);
    plat::SetClock(nullptr);
  }
  // Steps second by second with a pump after each, so the relay's count of calls keeps pace with
  // the clock.
  void Seconds(int count) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(1000);
      plat::test::Pump();
    }
  }
  // Asks the progress control itself, so the tests check what the user sees.
  int Position() { return int(dialog.SendDlgItemMessage(IDC_NETWORK_CHECK_PROGRESS, PBM_GETPOS, 0, 0)); }

  plat::ManualClock clock;
  FakeRelay relay;
  MessageController controller;
  // Declared last, so it is destroyed before the clock and the two fakes.
  CDlgNetworkCheck dialog;
};

TEST_F(NetworkCheckTest, CountsDownAndSwitchesAPeerWithoutPackets) {
  struct Row {
    const char* name;
    int packetAtSecond;  // 0: none
    bool delivered;
    std::vector<std::string> sent, switched;
  };
  // A packet in the very last second still counts. The switch to the exchange server depends on
  // the message: if it cannot be sent, the peer is not switched.
  const Row rows[] = {
      {"packet in the 30th second", 30, true, {}, {}},
      {"no packet", 0, true, {"bob:1"}, {"bob"}},
      {"no packet, message not sent", 0, false, {"bob:1"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Assigning resets the fields in place; the installed pointer to this object stays valid.
    relay = FakeRelay{};
    relay.packetAtSecond = row.packetAtSecond;
    controller.sent.clear();
    controller.delivered = row.delivered;
    dialog.Start("bob");
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(Position(), 30);
    Seconds(29);
    EXPECT_EQ(Position(), 1);
    EXPECT_EQ(dialog.GetPeerId(), "bob");
    // Passes the 30th second and one more, so a message repeated after the end would show as a
    // second entry.
    Seconds(2);
    EXPECT_EQ(controller.sent, row.sent);
    EXPECT_EQ(relay.switched, row.switched);
    EXPECT_EQ(dialog.GetPeerId(), "");
    EXPECT_FALSE(dialog.IsWindowVisible());
  }
}

// Peer names match without regard to case: "BOB" stops the watch on "Bob", while "alice" leaves it
// counting from 30 to 27 in three seconds.
TEST_F(NetworkCheckTest, CloseIfCurrentStopsOnlyTheWatchedPeer) {
  dialog.Start("Bob");
  dialog.CloseIfCurrent("alice");
  EXPECT_EQ(dialog.GetPeerId(), "Bob");
  Seconds(3);
  EXPECT_EQ(Position(), 27);
  dialog.CloseIfCurrent("BOB");
  EXPECT_EQ(dialog.GetPeerId(), "");
  EXPECT_FALSE(dialog.IsWindowVisible());
  // Longer than the whole countdown, so a timer left running would have sent its message by now.
  Seconds(40);
  EXPECT_TRUE(controller.sent.empty());
}

}  // namespace
