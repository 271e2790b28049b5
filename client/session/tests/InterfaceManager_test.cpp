/*
 * Runs the manager as a child of a startup window, with recording engines and a recording channel,
 * and checks its start and release order, its packet delivery and its answer to a lost server. A
 * packet enters through the static callback on the calling thread, waits in the queue, and is
 * dispatched when a message is served on the window thread, so tests pump before they look at the
 * result. Settings and options are reached through global accessors, so each test sets the values
 * it depends on.
 */
#include "InterfaceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "PushRoadSupport.h"
#include "SessionPolicyWnd.h"
#include "SessionTestSupport.h"
#include "plat/files.h"
#include "plat/testdriver.h"

using namespace push_test;

namespace {

class InterfaceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheSettings().videocapture = 0;
    // Starts at 1 so that a recorder failure, which turns it to 0, can be told from a normal
    // start.
    TheSettings().recordmethod = 1;
    TheSettings().ServerDisconnected = 0;
    // Runs inside each dispatch and notes the facts at once instead of keeping the pointer. It
    // reads on to kServerPacketSlotBytes, so even a short packet must be handed over in a
    // full-size buffer.
    channel.SetObserver([this](const char* packet, int size) {
      dispatched.push_back(CommandOf(packet));
      sizes.push_back(size);
      zeroTails.push_back(std::all_of(packet + size, packet + kServerPacketSlotBytes, [](char c) { return c == 0; }));
      if (onDispatch) onDispatch();
    });
  }
  void TearDown() override { TheSettings().videocapture = 0; }

  // Creates the manager as the child of the startup window.
  std::unique_ptr<InterfaceManager> MakeManager() {
    auto manager = std::make_unique<InterfaceManager>();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(manager->Create(&startup));
    return manager;
  }

  session_test::SettingsScope settings{"me", 50};
  OptionsScope options;
  RecordingEngines engines;
  RecordingChannel channel;
  StartupStandIn startup;
  std::vector<int> dispatched;
  std::vector<int> sizes;
  std::vector<bool> zeroTails;  // whether the buffer past each packet was all zeros
  std::function<void()> onDispatch;
};

TEST_F(InterfaceManagerTest, StartsAndReleasesInTheirOrder) {
  TheServerOptions().C[28] = 1;  // camera control on: the camera is released last
  TheSettings().usecamcontrol = 1;
  auto manager = MakeManager();
  EXPECT_EQ(manager->GetDlgCtrlID(), kInterfaceManagerId);
  EXPECT_FALSE(::IsWindowVisible(manager->GetSafeHwnd()));
  // The whole vector is compared, so an added, missing or swapped engine call fails the test. The
  // relay port is taken from the settings instead of being fixed here.
  const std::vector<std::string> start = {
      "BRXServer_Init",
      "PLMTRUDProxy_Init " + std::to_string(TheSettings().GetRelayPort()),
      "PLMTVideo_Init 1",
      "PLMTGAudio_Init",
      "AttachChatWindowTable",
      "LoadRecorderLibrary 5000",
      "BRXServer_SetCallbackFunc",
      "PLMTCrypt_SetMethod 0 10",
      "CreateFileSharingBridge 1",
      "CreateFileSharingBridge 0",
      "Polling_Init",
  };
  EXPECT_EQ(engines.calls, start);
  EXPECT_EQ(engines.callback, &InterfaceManager::ServerPacketCallback);
  // Looks on disk for the folder path that the engines recorded, so creating the folder is checked
  // as well as naming it.
  const DWORD attributes = GetFileAttributes(engines.logFolder.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << "the log folder is made first";
  ASSERT_NE(manager->GetPolicyWindow(), nullptr) << "step 11";
  EXPECT_EQ(manager->GetPolicyWindow()->GetDlgCtrlID(), kSessionPolicyWndId);
  EXPECT_EQ(::GetParent(manager->GetPolicyWindow()->GetSafeHwnd()), manager->GetSafeHwnd());
  EXPECT_TRUE(manager->IsPumpRunning());
  EXPECT_EQ(TheSettings().recordmethod, 1);

  // Drops the start calls so that the next comparison sees the release alone.
  engines.calls.clear();
  manager->DestroyWindow();
  // This is not the start order reversed: video and audio go first, the proxy only after the
  // recorder library, and the camera last.
  const std::vector<std::string> release = {
      "PLMTVideo_Release",     "PLMTGAudio_Stop",           "PLMTGAudio_Release",          "ReleaseChatWindowTable",
      "UnloadRecorderLibrary", "PLMTRUDProxy_Release",      "DestroyFileSharingBridge 1", "DestroyFileSharingBridge 0",
      "Polling_Release",       "QuickCam_Release",
  };
  EXPECT_EQ(engines.calls, release);
  EXPECT_EQ(manager->GetPolicyWindow(), nullptr) << "the policy window goes first";
  EXPECT_EQ(GetSessionPolicyWnd(), nullptr);
  EXPECT_FALSE(manager->IsPumpRunning());
}

TEST_F(InterfaceManagerTest, VideoSettingRecorderAndDocumentKeyByEdition) {
  struct Case {
    const char* name;
    int videoCapture;
    int siteCode;
    const char* videoCall;  // nullptr: no video engine
    int keyLength;
  } cases[] = {
      {"setting 1 gives mode 2", 1, 50, "PLMTVideo_Init 2", 10},
      {"setting 2 gives mode 0", 2, 50, "PLMTVideo_Init 0", 10},
      {"setting 3 skips video only", 3, 50, nullptr, 10},
      {"SiteCode 92 passes 12 key bytes", 0, 92, "PLMTVideo_Init 1", 12},
  };
  for (const Case& c : cases) {
    engines.calls.clear();
    TheSettings().videocapture = c.videoCapture;
    TheSettings().SetSiteCode(c.siteCode);
    // Makes the recorder load fail in every case. That must clear recordmethod without stopping
    // the start sequence.
    engines.recorderLoads = 0;
    TheSettings().recordmethod = 1;
    auto manager = MakeManager();
    const bool video = std::find_if(engines.calls.begin(), engines.calls.end(), [](const std::string& call) {
                         return call.rfind("PLMTVideo_Init", 0) == 0;
                       }) != engines.calls.end();
    EXPECT_EQ(video, c.videoCall != nullptr) << c.name;
    if (c.videoCall) {
      // Index 2 is the video step, after the server and proxy initialisation. When video is
      // skipped, 10 of the 11 calls remain.
      EXPECT_EQ(engines.calls[2], c.videoCall) << c.name;
    }
    EXPECT_EQ(engines.calls.size(), c.videoCall ? 11u : 10u) << c.name << ": the rest of the sequence runs";
    // The configured key has 12 characters; the library receives the first 10, or all 12 under
    // SiteCode 92.
    EXPECT_EQ(plat::outside::CryptKey(), std::string("_rOJAHkdiw__").substr(0, c.keyLength)) << c.name;
    EXPECT_EQ(TheSettings().recordmethod, 0) << c.name << ": a failed recorder turns recording off";
    manager->DestroyWindow();
  }
  // The key is a setting: another installation's key reaches the library.
  TheSettings().SetSiteCode(92);
  TheSettings().DocumentKey = "0123456789AB";
  auto manager = MakeManager();
  EXPECT_EQ(plat::outside::CryptKey(), "0123456789AB");
  // Puts the key back, since the settings object outlives this test.
  TheSettings().DocumentKey = "_rOJAHkdiw__";
}

TEST_F(InterfaceManagerTest, ProbeDevicesRecordsCameraAndAudio) {
  auto manager = MakeManager();
  // Going from 1 to 0 shows that a probe overwrites an earlier "present" result. AudioPresent is
  // cleared each round so that the 1 must come from this probe.
  for (int exists : {1, 0}) {
    engines.cameraExists = exists;
    TheSettings().AudioPresent = 0;
    manager->ProbeDevices();
    EXPECT_EQ(TheSettings().CameraPresent, exists);
    EXPECT_EQ(TheSettings().AudioPresent, 1);
  }
}

TEST_F(InterfaceManagerTest, PacketsFromAnotherThreadArriveOneMessageEachInOrder) {
  auto manager = MakeManager();
  EXPECT_EQ(manager->SendMessage(WM_PACKET_READY, 0, 0), 0) << "an empty queue: 0 and nothing dispatched";
  EXPECT_TRUE(dispatched.empty());

  // One byte is left free in the body for what Packet adds after the field, so the packet fills
  // its slot exactly.
  std::string big = Packet(999, {std::string(kServerPacketMaxBody - 1, 'b')});
  std::thread reader([&] {
    CallBack(Packet(3, {"x"}));
    CallBack(big);
    CallBack(Packet(77, {"a", "b"}));
  });
  // The join comes before any pumping, so the callback has to return without waiting for the
  // window thread; otherwise this would deadlock.
  reader.join();
  ASSERT_TRUE(plat::test::PumpUntil([&] { return dispatched.size() == 3; }));
  EXPECT_EQ(dispatched, (std::vector<int>{3, 999, 77}));
  EXPECT_EQ(sizes[1], static_cast<int>(kServerPacketSlotBytes)) << "a whole 38,408-byte packet arrives whole";
  // The third flag matters most: the short packet 77 follows the full-size one, whose bytes must
  // not show in its tail.
  EXPECT_EQ(zeroTails, (std::vector<bool>{true, true, true})) << "zeros past each packet, the first and one after a longer";
  EXPECT_EQ(manager->DeliveredCount(), 3);
  CallBack(std::string("abc"));  // shorter than a header: not queued
  InterfaceManager::ServerPacketCallback(nullptr, 8);  // a null packet is not queued
  EXPECT_FALSE(manager->Queue().HasPacket());
}

TEST_F(InterfaceManagerTest, AStoppedPumpDeliversNothingMore) {
  auto manager = MakeManager();
  CallBack(Packet(3, {"1"}));
  // Proves that delivery works first, so that silence after the stop means something.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return dispatched.size() == 1; }));
  // Stop while packets may be in flight: the stop returns, and what is
  // queued later never reaches the window.
  std::thread reader([&] {
    for (int i = 0; i < 50; ++i) CallBack(Packet(3, {"2"}));
  });
  manager->DestroyWindow();
  reader.join();
  // How many of the 50 packets got through depends on timing, so the count is taken here and only
  // growth beyond it is an error.
  const std::size_t afterStop = dispatched.size();
  CallBack(Packet(3, {"3"}));
  // Gives a stray message the chance to arrive before the count is compared.
  plat::test::Pump();
  EXPECT_EQ(dispatched.size(), afterStop);
  EXPECT_FALSE(manager->IsPumpRunning());
}

TEST_F(InterfaceManagerTest, AStopWhileThePumpSendsReturns) {
  // The pump is (likely) blocked in its send to this thread, which is not
  // pumping, when the window goes: the stop must not wait for the send.
  for (int round = 0; round < 20; ++round) {
    // Whether the pump is inside its send at this moment varies, hence the repeated rounds. A stop
    // that waited for the send would show up as a hang, not as a failed expectation.
    auto manager = MakeManager();
    CallBack(Packet(3, {"x"}));
    manager->DestroyWindow();
    EXPECT_FALSE(manager->IsPumpRunning());
  }
}

TEST_F(InterfaceManagerTest, APacketArrivingDuringAHeldStepWaitsForIt) {
  // A window-thread step that holds delivery (a conference-locked step showing
  // a message box) pumps; the pump's send is served inside it and the packet
  // must stay queued until the step ends.
  auto manager = MakeManager();
  {
    InterfaceManager::DeliveryHold step;
    CallBack(Packet(77, {"a", "b"}));
    // Waits until a delivery was really attempted and put off. Without this, an empty dispatched
    // list could just mean that the packet had not come yet.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return manager->DeferredCount() > 0; }));
    plat::test::Pump();
    EXPECT_TRUE(dispatched.empty());
    EXPECT_TRUE(manager->Queue().HasPacket());
  }
  // No new packet is sent after the hold ends, so the queued one must be delivered by a later
  // attempt of the manager's own.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return dispatched.size() == 1; }));
  EXPECT_EQ(dispatched, (std::vector<int>{77}));
}

// Registers itself as the conference controller while it lives and clears the registration at the
// end, so two must not overlap. The entry depth and the room window are set by hand, which allows
// both states without a real room.
class EnteringController : public ConferenceController {
 public:
  EnteringController() { SetConferenceController(this); }
  ~EnteringController() override { SetConferenceController(nullptr); }
  void SetEntering(bool entering) { m_entryDepth = entering ? 1 : 0; }
  bool HasRoomWindow() const override { return roomWindow; }
  bool roomWindow = false;
};

TEST_F(InterfaceManagerTest, APacketArrivingDuringARoomEntryWaitsForTheEntry) {
  // Declared before the manager and therefore destroyed after it, so the controller is still
  // registered while the manager shuts down.
  EnteringController controller;
  controller.CreateHidden(&startup);
  auto manager = MakeManager();
  controller.SetEntering(true);
  CallBack(Packet(3, {"x"}));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return manager->DeferredCount() > 0; }));
  plat::test::Pump();
  EXPECT_TRUE(dispatched.empty()) << "nothing is handled inside the entry";
  // Ending the entry is enough to release the waiting packet; the test sends nothing further.
  controller.SetEntering(false);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return dispatched.size() == 1; }));
}

TEST_F(InterfaceManagerTest, ServerDisconnectedByLoginKindAndRoom) {
  struct Case {
    const char* name;
    int loginKind;
    bool inRoom;
    bool box;
    UINT startupMessage;  // 0: none
    LPARAM startupParam;
    bool leave;
  } cases[] = {
      {"6669 outside a room: session ends with 6669, no box", 6669, false, false, WM_SESSION_END, 6669, false},
      {"6669 in a room: leave with reason 1", 6669, true, false, 0, 0, true},
      {"other kind in a room: leave with reason 1", 0, true, false, 0, 0, true},
      {"other kind outside: box, then session end 0", 0, false, true, WM_SESSION_END, 0, false},
  };
  for (const Case& c : cases) {
    // A fresh controller in each round starts with no recorded leaves, so one case cannot satisfy
    // the next.
    session_test::LeaveRecording<EnteringController> controller;
    controller.CreateHidden(&startup);
    controller.roomWindow = c.inRoom;
    TheServerOptions().Top[1] = c.loginKind;
    TheSettings().ServerDisconnected = 0;
    startup.posted.clear();
    auto manager = MakeManager();
    plat::test::MessageBoxScript boxes;
    // Only the last case scripts an answer, because it is the only one in which a box is due.
    if (c.box) boxes.Expect(kServerDisconnectedText, IDOK);
    EXPECT_EQ(manager->SendMessage(WM_SERVER_DISCONNECTED, 0, 0), 1) << c.name;
    // The startup window is told by a posted message, which arrives only once this thread pumps.
    plat::test::Pump();
    // The flag follows the login kind alone: 6669 sets it inside and outside a room, while the
    // other kind leaves it at 0.
    EXPECT_EQ(TheSettings().ServerDisconnected, c.loginKind == 6669 ? 1 : 0) << c.name;
    if (c.startupMessage) {
      ASSERT_EQ(startup.posted.size(), 1u) << c.name;
      EXPECT_EQ(startup.posted[0].first, c.startupMessage) << c.name;
      EXPECT_EQ(startup.posted[0].second, c.startupParam) << c.name;
    } else {
      EXPECT_TRUE(startup.posted.empty()) << c.name;
    }
    // The recorded value is the leave reason, so this checks both that the room was left exactly
    // once and that the reason was 1.
    EXPECT_EQ(controller.leaves, c.leave ? std::vector<LPARAM>{1} : std::vector<LPARAM>{}) << c.name;
    if (c.box) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
    }
    manager->DestroyWindow();
  }
  // The temporary manager lives until the end of the full expression, so its window still exists
  // during the send.
  EXPECT_EQ(MakeManager()->SendMessage(WM_RELAY_DISCONNECTED, 0, 0), 1) << "a relay loss is only logged";
}

}  // namespace
