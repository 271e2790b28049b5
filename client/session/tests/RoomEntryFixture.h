// The room entry against the test servers: a signed-in user, the controller
// as the startup window's child, and the room subsystem's window faked (it
// asks for the room information 100 ms after creation, as the real one does).
#pragma once

#include <array>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConferenceController.h"
#include "EntryModeDialog.h"
#include "FieldList.h"
#include "RoomRecords.h"
#include "RoomWindowService.h"
#include "SignInFixture.h"

namespace room_entry_test {

using plat::test::MessageBoxScript;

// The room window of the room subsystem as the tests see it: 100 ms after
// creation it posts WM_LOAD_ROOM_INFO (lParam 1) to the controller. It
// records the messages posted to it.
class FakeRoomWindow : public CWnd {
 public:
  explicit FakeRoomWindow(CWnd* controller) : controller_(controller) {}
  std::vector<std::pair<UINT, LPARAM>> received;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER) received.emplace_back(message, lParam);
    if (message == WM_TIMER && wParam == 1) {
      KillTimer(1);
      controller_->PostMessage(WM_LOAD_ROOM_INFO, 0, 1);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CWnd* controller_;
};

class FakeRoomWindows : public RoomWindowFactory {
 public:
  CWnd* CreateRoomWindow(CWnd* controller) override {
    auto window = std::make_unique<FakeRoomWindow>(controller);
    if (!window->CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0))
      return nullptr;
    window->SetTimer(1, 100);
    windows.push_back(std::move(window));
    return windows.back().get();
  }
  std::vector<std::unique_ptr<FakeRoomWindow>> windows;
};

// The controller with its room settable and the messages it received.
class TestController : public ConferenceController {
 public:
  void SetRoom(int group, int room, int reserved = 0) {
    m_groupNumber = group;
    m_roomNumber = room;
    m_reservedSeats = reserved;
  }
  // The room window went away (the room subsystem tells the controller).
  void CloseRoomWindow() {
    if (CWnd* window = GetRoomWindow()) window->DestroyWindow();
    OnRoomWindowDestroyed();
    m_groupNumber = 0;
    m_roomNumber = 0;
  }
  std::vector<UINT> received;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER) received.push_back(message);
    return ConferenceController::WindowProc(message, wParam, lParam);
  }
};

// The rooms of one group in the client's room list: (number, capacity, lock kind).
inline void SetRooms(int group, std::initializer_list<std::array<int, 3>> rooms, const std::string& owner = "owner") {
  std::string groups = BuildFieldList({std::to_string(group), "group", "public"});
  TheRoomList().SetGroups(groups.data(), static_cast<int>(groups.size()));
  std::string body;
  for (const auto& room : rooms)
    body += BuildFieldList({std::to_string(room[0]), owner, owner, "", "room", std::to_string(room[2]), "",
                            std::to_string(room[1]), "0", "0", "", ""});
  TheRoomList().SetGroupRooms(group, body.data(), static_cast<int>(body.size()));
}

class ConferenceEntryTest : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    SetRoomWindowFactory(&rooms_);
    ASSERT_TRUE(controller_.CreateHidden(&window_));
    SetConferenceController(&controller_);
    TheSettings().AutoAVCheck = 0;
  }
  void TearDown() override {
    controller_.CloseRoomWindow();
    SetConferenceController(nullptr);
    controller_.DestroyWindow();
    SetRoomWindowFactory(nullptr);
    SetEntryModeDialogRunner(nullptr);
    TheRoomList().Clear();
    SignInTest::TearDown();
  }

  void SignIn(const char* id = "me") {
    AddUser(id, "pw");
    MessageBoxScript boxes;
    ASSERT_EQ(Login(&window_, id, "pw", "", nullptr, 0, 0), 1);
  }

  // The lock is free: another thread gets it at once.
  bool LockIsFree() {
    auto taken = std::async(std::launch::async, [&] {
      controller_.WaitForLock();
      return true;
    });
    return taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }

  std::vector<HWND> TopLevels() {
    std::vector<HWND> all = plat::test::TopLevelWindows();
    std::erase_if(all, [](HWND hwnd) { return !plat::test::Visible(hwnd); });
    return all;
  }

  FakeRoomWindows rooms_;
  TestController controller_;
};

}  // namespace room_entry_test
