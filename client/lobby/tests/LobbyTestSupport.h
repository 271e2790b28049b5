// Helpers of the lobby's tests: the settings the lobby reads, saved and put
// back; room and group records; a room-entry fake; pixels of a window.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DlgLobby.h"
#include "GlobalSettings.h"
#include "LobbyServices.h"
#include "RoomRecords.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionTestSupport.h"
#include "StartupWindow.h"
#include "UserRecords.h"
#include "plat/display.h"
#include "plat/gdi.h"
#include "plat/testdriver.h"
#include "plat/win.h"

namespace lobby_test {

using session_test::Record;

// The folder of the test program: the build's bin folder, where the lobby's
// skin pictures are drawn.
inline std::string ProgramFolder() {
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::filesystem::path(path).parent_path().string() : std::string(".");
}

// Everything of the settings, server options and lists the lobby reads,
// restored when the scope ends.
class LobbyScope {
 public:
  explicit LobbyScope(int site = 56, int edition = -1) {
    GlobalSettings& s = TheSettings();
    saved_ = {s.id,        s.alias,   s.GetSiteCode(), s.OriginalSiteCode, s.UserType, s.LaunchMode, s.GroupNo,
              s.SavedGroupNo, s.RoomKey, s.RoomName,     s.MaxUsers,         s.IsLecturer, s.CompanyCode,
              s.ProgramFolder, s.LectureStartText, s.ClassOption, s.AuxModeValue, s.RemainingPoints,
              s.Site.CompanyEdition, s.Site.UseUserIdPrefix, s.Site.DefaultRoomSize};
    std::copy(std::begin(s.Site.UserIdPrefix), std::end(s.Site.UserIdPrefix), savedPrefix_);
    s.id = "me";
    s.alias = "Me";
    s.SetSiteCode(site);
    s.OriginalSiteCode = edition;
    s.UserType = 0;
    s.LaunchMode = 0;
    s.GroupNo = 1;
    s.SavedGroupNo = 0;
    s.ProgramFolder = ProgramFolder();
    s.IsLecturer = 0;
    s.CompanyCode.clear();
    s.Site.CompanyEdition = 0;
    s.Site.UseUserIdPrefix = 0;
    TheServerOptions().Reset();
  }
  ~LobbyScope() {
    GlobalSettings& s = TheSettings();
    s.id = saved_.id;
    s.alias = saved_.alias;
    s.SetSiteCode(saved_.site);
    s.OriginalSiteCode = saved_.edition;
    s.UserType = saved_.role;
    s.LaunchMode = saved_.launchMode;
    s.GroupNo = saved_.group;
    s.SavedGroupNo = saved_.savedGroup;
    s.RoomKey = saved_.roomKey;
    s.RoomName = saved_.roomName;
    s.MaxUsers = saved_.maxUsers;
    s.IsLecturer = saved_.isLecturer;
    s.CompanyCode = saved_.companyCode;
    s.ProgramFolder = saved_.programFolder;
    s.LectureStartText = saved_.lectureStart;
    s.ClassOption = saved_.classOption;
    s.AuxModeValue = saved_.auxModeValue;
    s.RemainingPoints = saved_.points;
    s.Site.CompanyEdition = saved_.companyEdition;
    s.Site.UseUserIdPrefix = saved_.usePrefix;
    s.Site.DefaultRoomSize = saved_.defaultRoomSize;
    std::copy(std::begin(savedPrefix_), std::end(savedPrefix_), s.Site.UserIdPrefix);
    TheServerOptions().Reset();
    TheRoomList().Clear();
    TheUserDirectory().RemoveAll();
    extraGroups.ParseWith('^', '|', "", 0);
    TheFakeRoomList().Parse("", 0);
  }

 private:
  struct Saved {
    std::string id, alias;
    int site, edition, role, launchMode, group, savedGroup;
    std::string roomKey, roomName;
    int maxUsers, isLecturer;
    std::string companyCode, programFolder, lectureStart;
    int classOption, auxModeValue, points, companyEdition, usePrefix, defaultRoomSize;
  } saved_;
  char savedPrefix_[20] = {};
};

// A room record in the field order of the room lists: number, owner, second
// id, text, name, lock kind, password, maximum, kind, current users.
struct RoomRow {
  int number = 0;
  std::string owner = "owner";
  std::string name = "Room";
  int lockKind = 0;
  std::string password = "";
  int maxUsers = 8;
  int kind = 0;
  int currentUsers = 0;
  std::string secondId = "";
};

inline std::string RoomBytes(const RoomRow& r) {
  return Record({std::to_string(r.number), r.owner, r.secondId, "", r.name, std::to_string(r.lockKind), r.password,
                 std::to_string(r.maxUsers), std::to_string(r.kind), std::to_string(r.currentUsers)});
}

inline RoomRecord MakeRoom(const RoomRow& r) {
  const std::string bytes = RoomBytes(r);
  return RoomRecord::Parse(bytes.data(), static_cast<int>(bytes.size()));
}

// Groups (number, name, kind) and the rooms of each group into the room list.
struct GroupRow {
  int number;
  std::string name;
  std::vector<RoomRow> rooms;
  std::string kind = "open";
};

inline void LoadRooms(const std::vector<GroupRow>& groups) {
  std::string groupBytes;
  for (const GroupRow& g : groups) groupBytes += Record({std::to_string(g.number), g.name, g.kind});
  TheRoomList().SetGroups(groupBytes.data(), static_cast<int>(groupBytes.size()));
  for (const GroupRow& g : groups) {
    std::string rooms;
    for (const RoomRow& r : g.rooms) rooms += RoomBytes(r);
    TheRoomList().SetGroupRooms(g.number, rooms.data(), static_cast<int>(rooms.size()));
  }
}

// Users of the directory: id, alias, room, role, login time.
inline void AddDirectoryUser(const std::string& id, int room = 0, const std::string& role = "Student",
                             const std::string& login = "2026-12-18 09:00:00") {
  const std::string bytes = Record({id, id + " alias", "", "", "", "", std::to_string(room), role, login, ""});
  TheUserDirectory().AddRecord(bytes.data(), static_cast<int>(bytes.size()));
}

// Records each entry instead of entering.
class EntryRecorder : public LobbyServices {
 public:
  EntryRecorder() { SetLobbyServices(this); }
  ~EntryRecorder() override { SetLobbyServices(nullptr); }
  int EnterRoom(int group, int room) override {
    entries.push_back({group, room});
    return result;
  }
  SYSTEMTIME ServerNow() override { return now; }

  std::vector<std::pair<int, int>> entries;
  int result = 1;
  SYSTEMTIME now{};
};

// The client-area pixels of a top-level window as the screen shows it.
class ClientPixels {
 public:
  explicit ClientPixels(HWND window) {
    plat::CaptureWindow(window, &image_);
    RECT frame{};
    ::GetWindowRect(window, &frame);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    dx_ = origin.x - frame.left;
    dy_ = origin.y - frame.top;
  }
  // 0xRRGGBB at a client point.
  uint32_t At(int x, int y) const {
    const int px = x + dx_, py = y + dy_;
    if (px < 0 || py < 0 || px >= image_.width || py >= image_.height) return 0xFFFFFFFF;
    return image_.pixels[py * image_.width + px] & 0xFFFFFF;
  }

 private:
  plat::Image image_;
  int dx_ = 0, dy_ = 0;
};

// An edition and the own role, as the rules read them.
struct Who {
  int site = 56;
  int edition = -1;
  int role = 0;  // lobby_rules::kStudent
  int launchMode = 0;
  bool company = false;
  int isRoomOwner = 0;
};

inline void Apply(const Who& w) {
  GlobalSettings& s = TheSettings();
  s.SetSiteCode(w.site);
  s.OriginalSiteCode = w.edition;
  s.UserType = w.role;
  s.LaunchMode = w.launchMode;
  s.Site.CompanyEdition = w.company ? 1 : 0;
  s.IsLecturer = w.isRoomOwner;
}

// A startup window stand-in and the one lobby window, destroyed after each test.
class LobbyWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startup_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    SetStartupWindowHandle(startup_.GetSafeHwnd());
  }
  void TearDown() override {
    DestroyLobbyWindow();
    SetStartupWindowHandle(nullptr);
    startup_.DestroyWindow();
  }
  CDlgLobby* Open() {
    EXPECT_EQ(ShowLobbyWindow(), 1);
    plat::test::Pump();
    return GetLobbyWindow();
  }
  CViewSubRoomInfo* View() { return GetLobbyWindow()->GetRoomView(); }

  LobbyScope scope_{56};
  EntryRecorder entries_;
  CWnd startup_;
};

}  // namespace lobby_test
