#include "PeerAliveMonitor.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "ConferenceController.h"
#include "PushRoadSupport.h"
#include "SessionTestSupport.h"
#include "plat/clock.h"
#include "plat/testdriver.h"

using namespace push_test;

namespace {

// Relay and engine calls of the monitor, from any thread.
class MonitorEngines : public RecordingEngines {
 public:
  // Every registration is kept, including the null one that Stop makes, so LastCallback shows
  // whether the callback was taken back.
  int PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback) override {
    std::lock_guard<std::mutex> lock(mutex);
    callbacks.emplace_back(channel, callback);
    return 1;
  }
  int PLMTRUDProxy_SendUDPPacket(int channel, const void*, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (channel == kHeartbeatChannel) ++heartbeatsSent;
    return 1;
  }
  std::uint32_t PLMTGAudio_GetLastRcvTime(const char* userId) override { return TimeOf(voice, userId); }
  std::uint32_t PLMTVideo_GetLastRcvTime(const char* userId) override { return TimeOf(video, userId); }

  void SetVoice(const std::string& id, std::uint32_t tick) {
    std::lock_guard<std::mutex> lock(mutex);
    voice[id] = tick;
  }
  void SetVideo(const std::string& id, std::uint32_t tick) {
    std::lock_guard<std::mutex> lock(mutex);
    video[id] = tick;
  }
  int HeartbeatsSent() {
    std::lock_guard<std::mutex> lock(mutex);
    return heartbeatsSent;
  }
  // Null means either that nothing was ever registered or that the last registration cleared the
  // callback; a test has to see a non-null value first to tell these apart.
  RelayReceiveCallback LastCallback() {
    std::lock_guard<std::mutex> lock(mutex);
    return callbacks.empty() ? nullptr : callbacks.back().second;
  }

 private:
  // An unknown id gives 0, the same value the tests set for a peer that was never heard. The lock
  // is taken here because the monitor's thread reads while the test writes. It is not recursive,
  // so callers must not hold it already.
  std::uint32_t TimeOf(const std::map<std::string, std::uint32_t>& times, const char* id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = times.find(id);
    return it == times.end() ? 0 : it->second;
  }
  std::mutex mutex;
  std::map<std::string, std::uint32_t> voice, video;
  std::vector<std::pair<int, RelayReceiveCallback>> callbacks;
  int heartbeatsSent = 0;
};

// The in-conference window's stand-in: records the reported ids.
class RoomStandIn : public CWnd {
 public:
  RoomStandIn() { CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr); }
  ~RoomStandIn() override { DestroyWindow(); }
  std::vector<std::string> reported;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The id is copied at once, since the record is reached through a pointer that is not kept
    // beyond this message.
    if (message == WM_PEER_TIMEOUT) reported.push_back(reinterpret_cast<const PeerRecord*>(lParam)->userId);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class PeerAliveMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock); }
  void TearDown() override {
    // The monitor goes first, so that its thread has ended before the manual clock is taken away.
    monitor.reset();
    plat::SetClock(nullptr);
  }

  // Moves the clock by `ms` once the monitor waits, and waits for its pass
  // (serving its reports meanwhile).
  void Pass(std::uint64_t ms = CPeerAliveMonitor::kPassMs) {
    // Read before the clock moves, so the pass that follows can be told from earlier ones. Moving
    // the clock before the monitor waits would leave its next wait starting from the new time,
    // with nothing to wake it.
    const long before = monitor->PassCount();
    ASSERT_TRUE(plat::test::PumpUntil([] { return plat::ManualTimedWaitCount() > 0; }));
    clock.Advance(ms);
    ASSERT_TRUE(plat::test::PumpUntil([&] { return monitor->PassCount() > before; }));
    plat::test::Pump();
  }
  std::uint32_t Now() { return GetTickCount(); }
  void Heartbeat(const char* id) { CPeerAliveMonitor::PeerHeartbeatCallback(id, "1", 1); }

  // Starts above 0, because a tick of 0 stands for a peer that was never heard.
  plat::ManualClock clock{5000};
  session_test::SettingsScope settings{"me", 50};
  MonitorEngines engines;
  RoomStandIn room;
  // Declared last and so destroyed first, while the clock, engines and window it uses still exist.
  std::unique_ptr<CPeerAliveMonitor> monitor = std::make_unique<CPeerAliveMonitor>();
};

TEST_F(PeerAliveMonitorTest, StartTwiceAndStopClearsTheRelayCallback) {
  ASSERT_EQ(monitor->Start(room), 1);
  EXPECT_EQ(engines.LastCallback(), &CPeerAliveMonitor::PeerHeartbeatCallback);
  monitor->AddPeer("kim");
  EXPECT_EQ(monitor->Start(room), 0) << "a running monitor is not started again";
  EXPECT_EQ(monitor->GetPeerCount(), 1) << "and keeps its peers";
  monitor->Stop();
  EXPECT_FALSE(monitor->IsRunning());
  EXPECT_EQ(engines.LastCallback(), nullptr) << "the channel-5 callback goes with the monitor";
  EXPECT_EQ(monitor->GetPeerCount(), 0);
}

TEST_F(PeerAliveMonitorTest, SilencesAndWhatCountsAsHeard) {
  struct Case {
    const char* name;
    std::uint64_t silenceMs;
    bool voiceHeardBefore;   // a voice packet arrived before the silence
    bool heartbeatsBefore;   // heartbeats arrived before the silence
    bool videoRecent;        // video arrived within the silence limit
    bool reported;
  } cases[] = {
      {"90,000 ms is not yet silent", 90000, true, false, false, false},
      {"90,001 ms with voice before", 90001, true, false, false, true},
      {"never sent anything", 200000, false, false, false, false},
      {"heartbeats, then silent on all three", 90001, false, true, false, true},
      {"recent video keeps the peer", 90001, true, false, true, false},
  };
  for (const Case& c : cases) {
    // A fresh monitor carries over no heartbeat stamps or peers from the previous case.
    monitor = std::make_unique<CPeerAliveMonitor>();
    room.reported.clear();
    ASSERT_EQ(monitor->Start(room), 1) << c.name;
    monitor->AddPeer("kim");
    if (c.voiceHeardBefore) engines.SetVoice("kim", Now());
    else engines.SetVoice("kim", 0);
    if (c.heartbeatsBefore) Heartbeat("KIM");  // ids compare without regard to case
    engines.SetVideo("kim", 0);
    // The stamp lies ahead of the clock until the step below. With 90,001 ms it is 89,001 ms
    // ahead, so after the step the video is 1,000 ms old and the peer stays.
    if (c.videoRecent) engines.SetVideo("kim", Now() + static_cast<std::uint32_t>(c.silenceMs) - 1000);
    Pass(c.silenceMs);
    EXPECT_EQ(room.reported, c.reported ? std::vector<std::string>{"kim"} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(monitor->HasPeer("kim"), !c.reported) << c.name;
    // This further pass checks that a report is not repeated. The 90,000 ms case may cross the
    // limit here, so the check allows up to one report.
    Pass();
    EXPECT_LE(room.reported.size(), 1u) << c.name << ": reported once";
    monitor->Stop();
  }
}

TEST_F(PeerAliveMonitorTest, HeartbeatsAloneKeepAPeerAlive) {
  ASSERT_EQ(monitor->Start(room), 1);
  monitor->AddPeer("kim");
  // The five steps add up to 300,000 ms, far over the limit, but no single gap between heartbeats
  // exceeds 60,000 ms. No voice or video is set, so the heartbeats alone keep the peer.
  for (int minute = 0; minute < 5; ++minute) {
    Heartbeat("kim");
    Pass(60000);
  }
  EXPECT_TRUE(room.reported.empty());
  EXPECT_TRUE(monitor->HasPeer("kim"));
  EXPECT_EQ(engines.HeartbeatsSent(), 3 * 5) << "three heartbeats per pass";
}

TEST_F(PeerAliveMonitorTest, TwoSilentPeersAreReportedOnePerPass) {
  ASSERT_EQ(monitor->Start(room), 1);
  monitor->AddPeer("kim");
  monitor->AddPeer("lee");
  engines.SetVoice("kim", Now());
  engines.SetVoice("lee", Now());
  // Both peers pass the limit in this one step, yet just the first added is reported; the other
  // stays listed until the next pass.
  Pass(90001);
  EXPECT_EQ(room.reported, std::vector<std::string>{"kim"});
  Pass();
  EXPECT_EQ(room.reported, (std::vector<std::string>{"kim", "lee"}));
  EXPECT_EQ(monitor->GetPeerCount(), 0);
}

TEST_F(PeerAliveMonitorTest, Site113WatchesNobodyAndSendsNoHeartbeat) {
  // Set before AddPeer, which on this site ignores the peer. The monitor still starts and makes
  // its passes, so the zero heartbeats come from a pass that really ran.
  TheSettings().SetSiteCode(113);
  ASSERT_EQ(monitor->Start(room), 1);
  monitor->AddPeer("kim");
  EXPECT_EQ(monitor->GetPeerCount(), 0);
  Pass(90001);
  EXPECT_EQ(engines.HeartbeatsSent(), 0);
  EXPECT_TRUE(room.reported.empty());
}

TEST_F(PeerAliveMonitorTest, AStopWhileAReportIsPendingReturns) {
  // This thread does not pump, so the monitor's report waits for it; the
  // stop must end the thread all the same, and the record is gone.
  for (int round = 0; round < 5; ++round) {
    monitor = std::make_unique<CPeerAliveMonitor>();
    ASSERT_EQ(monitor->Start(room), 1);
    monitor->AddPeer("kim");
    engines.SetVoice("kim", Now());
    const long before = monitor->PassCount();
    while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
    clock.Advance(90001);
    // Give the thread the chance to reach its send (not needed for the test to hold).
    while (monitor->HasPeer("kim") && monitor->PassCount() == before) std::this_thread::yield();
    // The monitor may be before its send or already blocked in it, and the rounds give both a
    // chance. Stop has to return in either state although nobody serves the message, so it cannot
    // simply wait for the report to be handled.
    monitor->Stop();
    EXPECT_FALSE(monitor->IsRunning());
    EXPECT_FALSE(monitor->HasPeer("kim"));
  }
}

TEST_F(PeerAliveMonitorTest, AHeartbeatDoesNotWaitForTheConferenceLock) {
  // A room load holds the conference lock across long requests; the relay's
  // receive thread must still stamp heartbeats.
  ConferenceController controller;
  // Registered so that code asking for the conference lock finds this controller, and taken back
  // before the local object is destroyed.
  SetConferenceController(&controller);
  ASSERT_EQ(monitor->Start(room), 1);
  monitor->AddPeer("kim");
  controller.LockConference();
  // The stamp comes from a second thread because this one holds the lock; if the lock can be
  // re-entered by its owner, a call from here would prove nothing.
  std::thread relay([&] { Heartbeat("kim"); });
  relay.join();  // would hang if the stamp took the conference lock
  controller.UnlockConference();
  SetConferenceController(nullptr);
}

}  // namespace
