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
};

// The global instance, or null while none exists.
inline ConferenceController* g_pConferenceController = nullptr;

inline ConferenceController* GetConferenceController() { return g_pConferenceController; }
inline void SetConferenceController(ConferenceController* controller) { g_pConferenceController = controller; }
