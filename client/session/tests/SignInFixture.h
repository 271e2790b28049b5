// The sign-in against a conference server with its model and a relay server,
// both in this process on 127.0.0.1, through the program's one server link.
// The settings and server options are restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "BRXServer.h"
#include "GlobalSettings.h"
#include "PLMTRUDPorxy.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionLibraries.h"
#include "SignIn.h"
#include "UserRecords.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/afx.h"
#include "plat/clock.h"
#include "plat/testdriver.h"
#include "relayserver/RelayServer.h"

// What the recording table of the other subsystems' exports saw.
struct RecordedExports {
  int fileServerPort = 0;
  std::string audioSelfId;
  // -1 stands for not called, so that a call with 0 can be told from none.
  int showMainAlias = -1;
  int showAllCalls = 0;
  int deviceChecks = 0;
};
// Global because the functions in RecordingExports capture nothing and need a fixed place to write
// to. SetUp clears it for each test.
inline RecordedExports g_recorded;

// Exports not set here stay empty, and calls to them give the caller's fallback.
inline SessionLibraryExports RecordingExports() {
  SessionLibraryExports e;
  // With this answer Login reports a camera, the "Y" in the first field of request 15.
  e.PLMTVideo_IsExist = [] { return 1; };
  e.PLMTVideo_ShowAll = [](int, int) { return ++g_recorded.showAllCalls; };
  e.PLMTVideo_ShowMainAlias = [](int show) { return g_recorded.showMainAlias = show; };
  e.PLMTGAudio_SetSelfInfo = [](const char* id, const char*) { g_recorded.audioSelfId = id; };
  e.PLMTDCkr_ChcekDevice = [](HWND, int*, int*, int*, int*, int*, int*, int*, int*, int, int, int) {
    return ++g_recorded.deviceChecks;
  };
  e.PLMTFileEx_SetPort = [](int port) { return g_recorded.fileServerPort = port; };
  return e;
}

// The settings fields the sign-in and the room entry read or write.
struct SettingsSnapshot {
  SiteBlock site;
  int originalSiteCode, companyLogin, timeoutRelogin, groupNo, savedGroupNo, isLecturer, userType, launchMode,
      maxUsers, extendedOption, audioPresent, cameraPresent, perRoomVideoSize, camwidth, camheight, fps;
  std::string id, pw, alias, serverAddress, companyCode, roomKey, roomName, loginModeLetter;

  // The braces fill the members by position, so their order here has to be that of the
  // declarations. Many neighbours are of type int, and a swapped pair would compile and restore
  // the wrong values.
  static SettingsSnapshot Take() {
    const GlobalSettings& s = TheSettings();
    return {s.Site, s.OriginalSiteCode, s.CompanyLogin, s.TimeoutRelogin, s.GroupNo, s.SavedGroupNo, s.IsLecturer,
            s.UserType, s.LaunchMode, s.MaxUsers, s.ExtendedOption, s.AudioPresent, s.CameraPresent,
            s.PerRoomVideoSize, s.camwidth, s.camheight, s.fps, s.id, s.pw, s.alias, s.ServerAddress,
            s.CompanyCode, s.RoomKey, s.RoomName, s.LoginModeLetter};
  }
  void Restore() const {
    GlobalSettings& s = TheSettings();
    s.Site = site;
    s.OriginalSiteCode = originalSiteCode;
    s.CompanyLogin = companyLogin;
    s.TimeoutRelogin = timeoutRelogin;
    s.GroupNo = groupNo;
    s.SavedGroupNo = savedGroupNo;
    s.IsLecturer = isLecturer;
    s.UserType = userType;
    s.LaunchMode = launchMode;
    s.MaxUsers = maxUsers;
    s.ExtendedOption = extendedOption;
    s.AudioPresent = audioPresent;
    s.CameraPresent = cameraPresent;
    s.PerRoomVideoSize = perRoomVideoSize;
    s.camwidth = camwidth;
    s.camheight = camheight;
    s.fps = fps;
    s.id = id;
    s.pw = pw;
    s.alias = alias;
    s.ServerAddress = serverAddress;
    s.CompanyCode = companyCode;
    s.RoomKey = roomKey;
    s.RoomName = roomName;
    s.LoginModeLetter = loginModeLetter;
  }
};

class SignInTest : public ::testing::Test {
 protected:
  // The order matters. The settings are saved before anything changes them, the window exists
  // before the link and the relay proxy are given its handle, the model is attached before the
  // server accepts requests, and the relay runs before the proxy is given its port.
  void SetUp() override {
    savedSettings_ = SettingsSnapshot::Take();
    // Process id and test name keep the log folders of test processes running side by side apart.
    logFolder_ = std::filesystem::temp_directory_path() /
                 ("plmt_signin_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(logFolder_);
    g_recorded = {};
    InstallSessionLibraries(RecordingExports());
    ASSERT_TRUE(window_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    BRXServer_Init(window_.GetSafeHwnd(), logFolder_.c_str());
    model_.Attach(server_);
    ASSERT_NE(server_.Start(), 0);
    ASSERT_NE(relay_.Start(), 0);
    ASSERT_EQ(PLMTRUDProxy_Init(window_.GetSafeHwnd(), logFolder_.c_str(), relay_.Port()), 1);

    GlobalSettings& s = TheSettings();
    // The title is a fixed array, so the copy is bounded. The message boxes of the sign-in are
    // expected under this same title.
    std::snprintf(s.Site.ProgramTitle, sizeof s.Site.ProgramTitle, "%s", kTitle);
    s.Site.ServerPort = server_.Port();
    s.Site.CompanyEdition = 0;
    // Site 50 with edition -1 is the starting point; tests of other editions change it afterwards.
    s.SetSiteCode(50);
    s.OriginalSiteCode = -1;
    s.ServerAddress = "127.0.0.1";
    s.CompanyLogin = 0;
    s.TimeoutRelogin = 0;
    s.alias.clear();
    TheServerOptions().Reset();
    TheUserDirectory().RemoveAll();
  }

  // Takes things down from the client's side: the links and the proxy close while the servers
  // still run, and the window goes after those that were given its handle. The settings are put
  // back once nothing is left running that could change them, and the log folder is removed last.
  void TearDown() override {
    TheServerLink().Disconnect();
    TheServerLink().SetConnected(false);
    BRXServer_DisconnectFromServer();
    PLMTRUDProxy_Release();
    // Drops the reader a test may have installed, which would otherwise stay for the next one.
    SetPrimaryAdapterReader(nullptr);
    InstallSessionLibraries({});
    server_.Stop();
    relay_.Stop();
    window_.DestroyWindow();
    savedSettings_.Restore();
    TheServerOptions().Reset();
    TheUserDirectory().RemoveAll();
    std::filesystem::remove_all(logFolder_);
  }

  // An empty alias becomes the id, so that the account does not set off the rule for short aliases
  // by accident.
  void AddUser(const std::string& id, const std::string& password, const std::string& alias = "") {
    model_.With([&](confserver::Model& m) {
      m.directory.users.push_back({id, password, alias.empty() ? id : alias, "", 0});
      return 0;
    });
  }
  // Names an option by list letter and index, such as 'C', 5. Set it before the sign-in, which
  // fetches the options with request 315.
  void SetOption(char list, int item, const std::string& value) {
    model_.With([&](confserver::Model& m) { return m.options.Set(list, item, value); });
  }
  // Lets the server accept an id it has no account for; without this an unknown id is refused.
  void OpenSignIn() {
    model_.With([](confserver::Model& m) { return m.directory.openSignIn = true; });
  }

  static constexpr const char* kTitle = "Palomet test";
  SettingsSnapshot savedSettings_{};
  std::filesystem::path logFolder_;
  CWnd window_;
  // Members are destroyed in reverse order, so model_ goes before server_. TearDown therefore has
  // to stop the server while the model it answers from still exists.
  confserver::ConfServer server_;
  confserver::Model model_;
  relayserver::RelayServer relay_;
};
