// The call-in count-downs on the manual clock, their results, and the
// connect-request panel's button.
#include <gtest/gtest.h>

#include "CallInDialogs.h"
#include "LobbyTestSupport.h"
#include "PushRoadSupport.h"
#include "UserMessageBody.h"
#include "plat/clock.h"
#include "plat/controls.h"
#include "plat/testdriver.h"

using namespace lobby_test;

namespace {

class CallInTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock_); }
  // Detaches the clock before the fixture destroys clock_, so no pointer to it is left behind.
  void TearDown() override { plat::SetClock(nullptr); }
  // Advances the clock by whole seconds, pumping after each.
  void Seconds(int count) {
    for (int i = 0; i < count; ++i) {
      // Going one second at a time lets the dialog handle each tick separately, which the test
      // that samples the progress bar every second relies on.
      clock_.Advance(1000);
      plat::test::Pump();
    }
  }
  static int Position(HWND dialog) {
    return static_cast<int>(::SendDlgItemMessage(dialog, IDC_CALLIN_PROGRESS, PBM_GETPOS, 0, 0));
  }

  LobbyScope scope_;
  plat::ManualClock clock_;
};

}  // namespace

// A request nobody answers must end like a refusal. The bar is read once at the start and once
// after each of 29 seconds, giving 30 values from 30 down to 1; the 30th second closes the dialog,
// so no value is read after it.
TEST_F(CallInTest, TheRequestCountsDownAndEndsAsARejection) {
  CDlgCallInRequest dialog;
  dialog.SetRequest("bob", "Join?", 30);
  std::vector<int> positions;
  plat::test::ModalScript modal;
  // DoModal blocks, so the steps for the open dialog are handed over beforehand and run while it
  // is up.
  modal.Expect("Call In", [&](HWND window) {
    positions.push_back(Position(window));
    for (int i = 0; i < 29; ++i) {
      Seconds(1);
      positions.push_back(Position(window));
    }
    EXPECT_TRUE(::IsWindow(window)) << "open after 29 seconds";
    Seconds(1);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(positions.size(), 30u);
  EXPECT_EQ(positions.front(), 30);
  EXPECT_EQ(positions.back(), 1);
}

TEST_F(CallInTest, WaitResults) {
  struct Row {
    LPARAM result;
    INT_PTR ended;  // 0: still open
  };
  // Only 1 ends the wait with IDOK, and 2 to 5 end it with IDCANCEL. The values 7 and 0 must be
  // ignored and leave the dialog open.
  const Row rows[] = {{1, IDOK}, {2, IDCANCEL}, {3, IDCANCEL}, {4, IDCANCEL}, {5, IDCANCEL}, {7, 0}, {0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    CDlgCallInWait dialog;
    dialog.SetRequest(1, "Calling in Bob. Please wait for a while", 120);
    bool open = false;
    plat::test::ModalScript modal;
    modal.Expect("Call In", [&](HWND window) {
      ::SendMessage(window, WM_CALLIN_RESULT, 0, row.result);
      plat::test::Pump();
      open = ::IsWindow(window) && ::IsWindowVisible(window);
      // A dialog that stayed open would block DoModal for good, so it is ended with result 4. That
      // is why the rows marked 0 expect 4 from GetResult.
      if (open) ::SendMessage(window, WM_CALLIN_RESULT, 0, 4);
    });
    const INT_PTR ended = dialog.DoModal();
    EXPECT_EQ(dialog.GetResult(), row.ended ? static_cast<int>(row.result) : 4);
    if (row.ended) {
      EXPECT_EQ(ended, row.ended);
    }
    EXPECT_EQ(open, row.ended == 0);
  }
}

TEST_F(CallInTest, TheWaitTimesOutWithResult3AndEscapeDoesNothing) {
  CDlgCallInWait dialog;
  dialog.SetRequest(1, "Calling", 120);
  plat::test::ModalScript modal;
  modal.Expect("Call In", [&](HWND window) {
    // Neither key may end the wait. The dialog must still be open after 119 seconds and close with
    // the 120th.
    plat::test::Key(VK_ESCAPE);
    plat::test::Key(VK_RETURN);
    EXPECT_TRUE(::IsWindowVisible(window));
    Seconds(119);
    EXPECT_TRUE(::IsWindowVisible(window));
    Seconds(1);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Running out of time stores 3, the code whose text says that the other user is already in a
  // session.
  EXPECT_EQ(dialog.GetResult(), 3);
  EXPECT_EQ(CallInResultText(3, "Bob"), "Bob is already in a session. Please call sometimes later.");
  EXPECT_EQ(CallInResultText(4, "Bob"), "Bob has rejected your call.");
  EXPECT_EQ(CallInResultText(2, "Bob"), "Bob is initializing. Please call sometimes later.");
  EXPECT_EQ(CallInResultText(5, "Bob"),
            "Call in timed out due to system problem at Bob side. Please call sometimes later.");
  // Result 1 ends the wait with IDOK, so there is no failure to explain and the text is empty.
  EXPECT_EQ(CallInResultText(1, "Bob"), "");
}

// A time of zero means no limit: after 200 seconds the bar is still at 0 and the dialog is up,
// until the OK button ends it.
TEST_F(CallInTest, ZeroSecondsNeverCloses) {
  CDlgCallInRequest dialog;
  dialog.SetRequest("bob", "Join?", 0);
  plat::test::ModalScript modal;
  modal.Expect("Call In", [&](HWND window) {
    Seconds(200);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(Position(window), 0);
    plat::test::Click(plat::test::FindControlByText(window, "OK"));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(CallInTest, TheConnectButton) {
  push_test::ScriptedLink link;
  session_test::FakeController controller;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
  // SiteCode 114: enabled while a lecturer is present, labelled by the call state.
  TheSettings().SetSiteCode(114);
  // The invited room belongs to "teacher", so the call sent below must carry that name.
  LoadRooms({{1, "G", {{.number = 7, .owner = "teacher"}}}});
  controller.TakeInvitedRoom(1, 7);
  CDlgConnectRequest panel(&parent);
  ASSERT_TRUE(panel.Create(IDD_CONNECT_REQUEST, &parent));
  HWND button = ::GetDlgItem(panel.GetSafeHwnd(), IDC_CONNECT_CALL);
  EXPECT_FALSE(plat::test::Enabled(button));
  EXPECT_EQ(plat::test::Text(button), "호출");
  // OnCall is called directly although the button is disabled, to show that it checks for a
  // lecturer itself.
  panel.OnCall();
  EXPECT_TRUE(link.Sent().empty()) << "no lecturer, no call";
  controller.lecturerPresent = true;
  panel.UpdateButton();
  EXPECT_TRUE(plat::test::Enabled(button));
  panel.OnCall();
  ASSERT_EQ(link.Sent().size(), 1u);
  EXPECT_EQ(link.Sent()[0].first, 60);
  EXPECT_NE(link.Sent()[0].second.find("teacher"), std::string::npos);
  EXPECT_EQ(plat::test::Text(button), "호출 취소");
  // The button is a toggle: the second press sends the message again to cancel, and the label goes
  // back.
  panel.OnCall();
  EXPECT_EQ(link.Sent().size(), 2u) << "the same message cancels";
  EXPECT_EQ(plat::test::Text(button), "호출");
  // Starts another call so that the lecturer leaves while one is pending; UpdateButton must then
  // reset the label as well as disable the button.
  panel.OnCall();
  controller.lecturerPresent = false;
  panel.UpdateButton();
  EXPECT_EQ(plat::test::Text(button), "호출") << "the lecturer left";
  EXPECT_FALSE(plat::test::Enabled(button));
  // Escape does not close it in 114.
  ::SendMessage(panel.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(::IsWindow(panel.GetSafeHwnd()));
  panel.DestroyWindow();

  // Other editions call the "tarvSupportor" users, nobody when none is signed in.
  TheSettings().SetSiteCode(56);
  CDlgConnectRequest other(&parent);
  ASSERT_TRUE(other.Create(IDD_CONNECT_REQUEST, &parent));
  // The link still holds the messages of the first panel, so the checks below count from here.
  const size_t before = link.Sent().size();
  other.OnCall();
  EXPECT_EQ(link.Sent().size(), before);
  AddDirectoryUser("helper", 0, "tarvSupportor");
  // Differs from the wanted name only in the case of one letter. It must get no call, so the match
  // is exact.
  AddDirectoryUser("nearly", 0, "tarvsupportor");
  other.OnCall();
  ASSERT_EQ(link.Sent().size(), before + 1);
  EXPECT_NE(link.Sent().back().second.find("helper"), std::string::npos);
  EXPECT_EQ(link.Sent().back().second.find("nearly"), std::string::npos);
  // Child panels are destroyed before the parent window they were created in.
  other.DestroyWindow();
  parent.DestroyWindow();
}
