#pragma once

// The conference session's controller as the other client folders see it.
// There is one global instance while the session runs; before it is created
// and after it is destroyed the pointer is null and the user counts as being
// outside any conference. The session installs its instance with
// SetConferenceController; tests install a fake the same way.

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
  // Request 410: the user id and 13 numbers as fields, in order; the
  // request's result (0 when it could not be sent).
  virtual int SendCommand410Request(const char* /*userId*/, const int (& /*values*/)[13]) { return 0; }
};

// The global instance, or null while none exists.
inline ConferenceController* g_pConferenceController = nullptr;

inline ConferenceController* GetConferenceController() { return g_pConferenceController; }
inline void SetConferenceController(ConferenceController* controller) { g_pConferenceController = controller; }
