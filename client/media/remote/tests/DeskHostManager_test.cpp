// DeskHostManager against a scripted fake DeskHost (tests/deskfake.cpp),
// with the window timers on a manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DeskHostManager.h"
#include "DeskRemoteTest.h"
#include "GlobalSettings.h"
#include "ShareDialogs.h"

namespace {

using namespace deskremotetest;

class DeskHostManagerTest : public DeskRemoteTest {
 protected:
  void SetUp() override {
    DeskRemoteTest::SetUp();
    InstallFake("DeskHost");
    ASSERT_TRUE(manager.Create(parent, 5633));
    manager.programFolder = folder.string();
  }
  void TearDown() override {
    const DWORD program = manager.GetHostProcessId();
    if (manager.m_hWnd) manager.DestroyWindow();
    // A fake whose window never became known did not get command 99: it is ended here.
    if (program && !ProcessGone(program)) {
      CProcessControl().TerminateById(program);
      EXPECT_TRUE(WaitForExit(program));
    }
    DeskRemoteTest::TearDown();
  }
  // Starts the host and waits until the fake has the login.
  void StartAndLogIn() {
    manager.StartHost(notify, "127.0.0.1", 8080, "u1");
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= 2; }));
  }
  // One poll: 3 s of the clock, then the fake's answer handled.
  void Poll() {
    const size_t before = Received().size();
    Advance(3000);
    ASSERT_TRUE(WaitFor([&] { return Received().size() > before; }));
    Pump();
  }

  DeskHostManager manager;
};

TEST_F(DeskHostManagerTest, LoginThenTheFirstStatusDecides) {
  struct Row {
    const char* name;
    const char* script;
    LPARAM result;
    bool bar;
  };
  const Row rows[] = {
      {"inactive: failure, 99", "30=HOST,0", 0, false},
      {"active: the bar", "30=HOST,-1", 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Script(row.script);
    StartAndLogIn();
    // 21 "10,0" then 10 "u1,<password>": text, zero, cbData = length + 1, wParam the manager.
    const std::vector<Command> login = Received();
    EXPECT_EQ(login[0].Line(), "21 5 1 10,0");
    EXPECT_EQ(login[1].Line(), "10 10 1 u1,s3cret");
    EXPECT_EQ(Posted().size(), 0u);
    Poll();
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0], (Post{WM_DESKHOST_RESULT, 0, row.result}));
    EXPECT_EQ(manager.IsHosting(), row.bar);
    CDlgShareStatusBar* bar = manager.GetStatusBar();
    EXPECT_EQ(bar && bar->IsWindowVisible(), row.bar);
    if (row.bar) {
      CRect place;
      bar->GetWindowRect(&place);
      EXPECT_EQ(place.right, GetSystemMetrics(SM_CXSCREEN));
      EXPECT_EQ(place.bottom, GetSystemMetrics(SM_CYSCREEN));
      manager.StopHost();
      EXPECT_FALSE(bar->IsWindowVisible());
    } else {
      EXPECT_EQ(Received().back().Line(), "99 1 1 ");
      EXPECT_TRUE(LogHas("DeskHost 로그인 실패"));
    }
    ASSERT_TRUE(WaitForExit(manager.GetHostProcessId()));
  }
  // The login line keeps its shape; the password is in no log.
  EXPECT_TRUE(LogHas("DeskHost 로그인 : u1,*****"));
  EXPECT_FALSE(LogHas("s3cret"));
}

TEST_F(DeskHostManagerTest, ALaterInactiveStatusEndsTheHosting) {
  Script("30=HOST,-1|HOST,-1|HOST,0");
  StartAndLogIn();
  Poll();
  Poll();
  EXPECT_EQ(Posted().size(), 1u);
  Poll();
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1], (Post{WM_DESKHOST_ENDED, 0, 0}));
  EXPECT_FALSE(manager.IsHosting());
  EXPECT_TRUE(LogHas("DeskHost 연결이 종료"));
  EXPECT_TRUE(WaitForExit(manager.GetHostProcessId()));
}

TEST_F(DeskHostManagerTest, NoEventFiveIn30SecondsFailsAndALaterStatusCountsAsLater) {
  const std::string ready = (folder / "ready").string();
  setenv("DESKFAKE_READY_FILE", ready.c_str(), 1);
  Script("30=HOST,-1|HOST,0");
  manager.StartHost(notify, "127.0.0.1", 8080, "u1");
  Advance(30000);
  Pump();
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0], (Post{WM_DESKHOST_RESULT, 0, 0}));
  std::ofstream(ready).put('\n');
  ASSERT_TRUE(WaitFor([&] { return Received().size() >= 2; }));
  Poll();  // active: nothing more
  EXPECT_EQ(Posted().size(), 1u);
  Poll();  // inactive: ended
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1].message, WM_DESKHOST_ENDED);
  unsetenv("DESKFAKE_READY_FILE");
}

TEST_F(DeskHostManagerTest, AFailedSendWhileHostingStopsOnce) {
  Script("30=HOST,-1|EXIT");
  StartAndLogIn();
  Poll();
  EXPECT_TRUE(manager.IsHosting());
  Advance(3000);  // the fake ends inside this poll: the send fails
  ASSERT_TRUE(WaitFor([&] { return Posted().size() == 2; }));
  EXPECT_EQ(Posted()[1], (Post{WM_DESKHOST_ENDED, 0, 0}));
  EXPECT_FALSE(manager.IsHosting());
  EXPECT_EQ(manager.GetHostWindow(), nullptr);
  Advance(3000);
  Pump();
  EXPECT_EQ(Posted().size(), 2u);  // once, and no more polls
}

TEST_F(DeskHostManagerTest, ASecondStartEndsTheRunningHost) {
  StartAndLogIn();
  const DWORD first = manager.GetHostProcessId();
  ASSERT_NE(first, 0u);
  ClearReceived();
  StartAndLogIn();
  EXPECT_NE(manager.GetHostProcessId(), first);
  EXPECT_TRUE(ProcessGone(first));
}

TEST_F(DeskHostManagerTest, CopyDataFromAnotherSenderIsIgnored) {
  // Nothing is sent before the host's window is known.
  EXPECT_EQ(manager.SendCommand(DeskCommand::Status, ""), 0);
  // This process is not the started one.
  const std::string bytes = "0";
  const COPYDATASTRUCT ready{5, 1, const_cast<char*>(bytes.data())};
  EXPECT_EQ(SendMessage(manager.m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(notify), reinterpret_cast<LPARAM>(&ready)),
            0);
  // The started one, naming a window of another process.
  setenv("DESKFAKE_FOREIGN", "1", 1);
  manager.StartHost(notify, "127.0.0.1", 8080, "u1");
  Advance(30000);
  Pump();
  unsetenv("DESKFAKE_FOREIGN");
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(manager.GetHostWindow(), nullptr);
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0], (Post{WM_DESKHOST_RESULT, 0, 0}));
  EXPECT_TRUE(LogHas("copy data from process"));
}

}  // namespace
