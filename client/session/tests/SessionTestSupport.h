// Helpers of the session's record tests: reply bytes, a fake controller and a
// scope that restores the settings the rules read.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "UserIdentity.h"

namespace session_test {

// One list record: each field followed by 0x01, the record ended by 0x02.
inline std::string Record(std::initializer_list<std::string> fields) {
  std::string bytes;
  for (const std::string& field : fields) bytes += field + '\x01';
  if (!bytes.empty()) bytes.back() = '\x02';
  else bytes = "\x02";
  return bytes;
}

inline int Length(const std::string& bytes) { return static_cast<int>(bytes.size()); }

// A controller that records each WM_LEAVE_CONFERENCE it is sent instead of
// leaving: for tests of what asks for a leave (the leave itself is the
// controller's and tested with it).
template <class Controller>
class LeaveRecording : public Controller {
 public:
  std::vector<LPARAM> leaves;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LEAVE_CONFERENCE) {
      leaves.push_back(lParam);
      return 0;
    }
    return Controller::WindowProc(message, wParam, lParam);
  }
};

// Answers the role and edition questions from sets of ids, compared as the
// session compares ids.
class FakeController : public ConferenceController {
 public:
  FakeController() { SetConferenceController(this); }
  ~FakeController() override { SetConferenceController(nullptr); }

  int GetFreeSeatCount() override { return 0; }
  int GetRoomKey() override { return roomKey; }
  bool IsLecturer(const char* id) override { return Listed(lecturers, id); }
  bool IsLecturer2(const char* id) override { return Listed(lecturers2, id); }
  bool IsLecturer3(const char* id) override { return Listed(lecturers3, id); }
  bool IsGuest(const char* id) override { return Listed(guests, id); }
  bool IsSupporter(const char* id) override { return Listed(supporters, id); }
  bool IsMonitor(const char* id) override { return Listed(monitors, id); }
  bool IsLecturerPresent() override { return lecturerPresent; }
  int CountOtherInterpreters() override { return otherInterpreters; }
  bool FindFirstQueuedUser(std::string& id) override {
    id = queueHead;
    return !queueHead.empty();
  }
  bool IsFirstQueuedUser(const char* id) override { return !queueHead.empty() && SameUserId(queueHead, id); }
  bool IsSharedScreenRoom() override { return sharedScreenRoom; }
  bool IsRoomPolicySite() override { return roomPolicySite; }

  int roomKey = 0;
  std::set<std::string> lecturers, lecturers2, lecturers3, guests, supporters, monitors;
  bool lecturerPresent = false;
  int otherInterpreters = 0;
  std::string queueHead;
  bool sharedScreenRoom = false;
  bool roomPolicySite = false;

 private:
  static bool Listed(const std::set<std::string>& ids, const char* id) {
    for (const std::string& listed : ids) {
      if (SameUserId(listed, id ? id : "")) return true;
    }
    return false;
  }
};

// Sets the user's id and edition for one test and puts the old values back
// (with the launch arguments' owner id, lecturer flag and maximum users,
// which tests change).
class SettingsScope {
 public:
  explicit SettingsScope(const char* selfId = "me", int siteCode = 50, int editionCode = -1) : saved_(Save()) {
    GlobalSettings& s = TheSettings();
    s.id = selfId;
    s.SetSiteCode(siteCode);
    s.OriginalSiteCode = editionCode;
    s.UserType = -1;
    s.LaunchMode = 0;
    s.docautosize = 1;
  }
  ~SettingsScope() {
    GlobalSettings& s = TheSettings();
    s.id = saved_.id;
    s.SetSiteCode(saved_.siteCode);
    s.OriginalSiteCode = saved_.editionCode;
    s.UserType = saved_.userType;
    s.LaunchMode = saved_.launchMode;
    s.docautosize = saved_.docautosize;
    s.RoomKey = saved_.roomKey;
    s.IsLecturer = saved_.isLecturer;
    s.MaxUsers = saved_.maxUsers;
  }

 private:
  struct Saved {
    std::string id;
    int siteCode, editionCode, userType, launchMode, docautosize;
    std::string roomKey;
    int isLecturer, maxUsers;
  };
  static Saved Save() {
    const GlobalSettings& s = TheSettings();
    return {s.id, s.GetSiteCode(), s.OriginalSiteCode, s.UserType, s.LaunchMode, s.docautosize, s.RoomKey, s.IsLecturer,
            s.MaxUsers};
  }
  Saved saved_;
};

}  // namespace session_test
