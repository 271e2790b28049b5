// The startup window's services against the test conference server in this
// process, through the program's one server link; the local data folder is a
// fresh temporary folder per test.
#pragma once

#include <cstdlib>
#include <string>

#include "SessionTestSupport.h"
#include "InterfaceManager.h"
#include "SignInFixture.h"
#include "StartupWindowBase.h"

class TestStartupWindow : public StartupWindowBase {
 public:
  explicit TestStartupWindow(CWnd& window) : window_(window) {}
  HWND GetStartupHwnd() const override { return window_.GetSafeHwnd(); }
  using StartupWindowBase::CompanyServerLookup;

 private:
  CWnd& window_;
};

class StartupServicesTest : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    const char* saved = std::getenv("XDG_DATA_HOME");
    savedDataHome_ = saved ? saved : "";
    hadDataHome_ = saved != nullptr;
    setenv("XDG_DATA_HOME", (logFolder_ / "local").c_str(), 1);
  }
  void TearDown() override {
    if (hadDataHome_) setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    SignInTest::TearDown();
  }
  // The program's link to the test server, without options or relay.
  void ConnectLink() { ASSERT_EQ(TheServerLink().Connect("127.0.0.1", server_.Port()), 1); }
  // The text fields of the recorded requests of one command.
  std::vector<std::string> BodiesOf(std::uint16_t command) const {
    std::vector<std::string> bodies;
    for (const auto& request : server_.RequestsFor(command)) bodies.emplace_back(request.body);
    return bodies;
  }

  // True when WM_SESSION_END waited for the startup window (all are taken).
  bool SessionEndPosted() {
    MSG msg{};
    bool posted = false;
    while (::PeekMessage(&msg, window_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_REMOVE)) posted = true;
    return posted;
  }
  // The signed-in user "anna" of the roads, one group and the settings of a student.
  void AddRoadUser() {
    AddUser("anna", "pw", "Anna");
    model_.With([](confserver::Model& m) {
      m.directory.groups.push_back({1, "group", "open"});
      return 0;
    });
    GlobalSettings& s = TheSettings();
    s.id = "anna";
    s.pw = "pw";
    s.alias = "Anna";
    s.UserType = 0;
    s.IsLecturer = 0;
  }
  // The road user and her room 11 in group 1.
  void AddRoadUserWithOwnRoom() {
    AddRoadUser();
    model_.With([](confserver::Model& m) {
      m.directory.rooms.push_back({11, 1, "room", "anna", 10, 0, "", 0});
      return 0;
    });
  }

  TestStartupWindow startup_{window_};
  std::string savedDataHome_;
  bool hadDataHome_ = false;
};
