/*
 * Opens the real lobby window over a small loaded room list and checks what it shows and what its
 * commands set off. The fixture creates a hidden popup, registers it as the startup window and
 * fills the process-wide settings and room list; teardown undoes this, so tests do not see each
 * other's state. The tests read the controls with Win32 calls and drive the lobby with WM_COMMAND
 * messages. The end of the session is seen as a message posted to the startup window, which must
 * therefore be registered before a command is sent.
 */
#include <gtest/gtest.h>

#include "ChangePasswordDialog.h"
#include "DlgLobby.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "RoomRecords.h"
#include "SessionTestSupport.h"
#include "StartupWindow.h"
#include "plat/testdriver.h"

using session_test::Record;

namespace {

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startup_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    SetStartupWindowHandle(startup_.GetSafeHwnd());
    GlobalSettings& s = TheSettings();
    savedId_ = s.id;
    savedAlias_ = s.alias;
    s.id = "anna";
    s.alias = "Anna";
    const std::string groups = Record({"1", "First", "open"}) + Record({"2", "Second", "open"});
    TheRoomList().SetGroups(groups.data(), static_cast<int>(groups.size()));
    const std::string rooms = Record({"11", "anna", "anna", "", "Blue room", "0", "", "0", "0"});
    TheRoomList().SetGroupRooms(1, rooms.data(), static_cast<int>(rooms.size()));
  }
  void TearDown() override {
    // The lobby goes first, while the room list and the startup window still exist.
    DestroyLobbyWindow();
    SetChangePasswordDialogRunner(nullptr);
    TheRoomList().Clear();
    SetStartupWindowHandle(nullptr);
    startup_.DestroyWindow();
    TheSettings().id = savedId_;
    TheSettings().alias = savedAlias_;
  }
  std::vector<std::string> Rows() const {
    HWND list = ::GetDlgItem(GetLobbyWindow()->GetSafeHwnd(), IDC_LOBBY_ROOMS);
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT takes no buffer size, so a row must stay under 256 characters, terminator
      // included.
      char text[256] = {};
      ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }

  CWnd startup_;
  std::string savedId_, savedAlias_;
};

}  // namespace

TEST_F(LobbyTest, ShownOnceWithoutParentShowingTheUserAndWhatWasLoaded) {
  ASSERT_EQ(ShowLobbyWindow(), 1);
  CDlgLobby* lobby = GetLobbyWindow();
  ASSERT_NE(lobby, nullptr);
  HWND hwnd = lobby->GetSafeHwnd();
  EXPECT_TRUE(plat::test::Visible(hwnd));
  EXPECT_EQ(::GetParent(hwnd), nullptr);
  EXPECT_EQ(plat::test::Text(hwnd), TheSettings().GetProgramTitle());
  EXPECT_EQ(plat::test::Text(::GetDlgItem(hwnd, IDC_LOBBY_USER)), "anna (Anna)");
  // Room rows follow their group, indented by four spaces; group 2 has no rooms and still gets its
  // row.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 First", "    11 Blue room", "2 Second"}));
  EXPECT_EQ(ShowLobbyWindow(), 1);
  EXPECT_EQ(GetLobbyWindow(), lobby) << "one lobby";
}

TEST_F(LobbyTest, ExitEndsTheSessionAndChangePasswordRunsTheDialog) {
  ASSERT_EQ(ShowLobbyWindow(), 1);
  HWND hwnd = GetLobbyWindow()->GetSafeHwnd();
  int runs = 0;
  SetChangePasswordDialogRunner([&](HWND) {
    ++runs;
    return static_cast<INT_PTR>(IDCANCEL);
  });
  ::SendMessage(hwnd, WM_COMMAND, IDC_LOBBY_CHANGE_PASSWORD, 0);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(plat::test::Text(::GetDlgItem(hwnd, IDC_LOBBY_CHANGE_PASSWORD)), "Change password...");
  EXPECT_EQ(plat::test::Text(::GetDlgItem(hwnd, IDC_LOBBY_OPTIONS)), "Options...");

  MSG msg{};
  // PM_NOREMOVE looks without taking: the queue is empty before Exit, so the message found
  // afterwards comes from Exit.
  EXPECT_FALSE(::PeekMessage(&msg, startup_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_NOREMOVE));
  ::SendMessage(hwnd, WM_COMMAND, IDC_LOBBY_EXIT, 0);
  ASSERT_TRUE(::PeekMessage(&msg, startup_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
}
