// The startup window's services against the test conference server in this
// process, through the program's one server link; the local data folder is a
// fresh temporary folder per test.
#pragma once

#include <cstdlib>
#include <string>

#include "SessionTestSupport.h"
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

  TestStartupWindow startup_{window_};
  std::string savedDataHome_;
  bool hadDataHome_ = false;
};
