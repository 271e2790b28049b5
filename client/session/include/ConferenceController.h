#pragma once

// The conference session's controller as the other client folders see it.
// There is one global instance while the session runs; before it is created
// and after it is destroyed the pointer is null and the user counts as being
// outside any conference. The session installs its instance with
// SetConferenceController; tests install a fake the same way.

#include <string>

class ConferenceController {
 public:
  virtual ~ConferenceController() = default;

  // Seats of the current room less the extra seats fixed at entry; the skin
  // catalogue reads it as the room's layout type.
  virtual int GetFreeSeatCount() = 0;

  // Roles of a participant by the rules of the edition (false by default).
  virtual bool IsSupporter(const char* /*userId*/) { return false; }
  virtual bool IsMonitor(const char* /*userId*/) { return false; }
  // Whether the user id is in the relay list loaded from the server
  // (compared without regard to case).
  virtual bool IsInRelayList(const char* /*userId*/) { return false; }
  // The camera-check exception: set at room entry when the server excepts my
  // user id from the camera check.
  virtual bool HasCameraCheckException() { return false; }
  // The current room number, 0 when none; the room state is written for it.
  virtual int GetRoomKey() { return 0; }
  // Role rules of the edition for a user id (false by default).
  virtual bool IsLecturer(const char* /*userId*/) { return false; }
  virtual bool IsLecturer2(const char* /*userId*/) { return false; }
  virtual bool IsLecturer3(const char* /*userId*/) { return false; }
  virtual bool IsGuest(const char* /*userId*/) { return false; }
  // Some participant other than me is a lecturer.
  virtual bool IsLecturerPresent() { return false; }
  // Interpreters among the participants other than me.
  virtual int CountOtherInterpreters() { return 0; }
  // The head of the talk queue: false when nobody qualifies.
  virtual bool FindFirstQueuedUser(std::string& /*userId*/) { return false; }
  virtual bool IsFirstQueuedUser(const char* /*userId*/) { return false; }
  // Edition facts of the current room and session.
  virtual bool IsSharedScreenRoom() { return false; }
  virtual bool IsRoomPolicySite() { return false; }
};

// The global instance, or null while none exists.
inline ConferenceController* g_pConferenceController = nullptr;

inline ConferenceController* GetConferenceController() { return g_pConferenceController; }
inline void SetConferenceController(ConferenceController* controller) { g_pConferenceController = controller; }
