// CSessionPolicyWnd: the hidden child (id 8199) of the InterfaceManager that
// passes the talk right on without a moderator. One timer (id 0, 3,000 ms)
// runs while a room is loaded, and only when the server options enable the
// lecture-video mode with push-to-talk:
// - on the lecturer's client (mode nonzero) each tick grants the talk right to
//   at most one waiting participant while a talk slot is free;
// - on the other clients each tick checks how long I have held the right and
//   leaves the room (WM_LEAVE_CONFERENCE, reason 0) once that reaches the
//   room's time limit, counted in whole minutes since the grant.
// Talk slots are the server options' D 4 (2, 3 or 5), the time limit D 6
// (minutes, at least 1). Everything runs on the window thread.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "plat/afx.h"

inline constexpr int kSessionPolicyWndId = 8199;

class CSessionPolicyWnd : public CWnd {
 public:
  static constexpr UINT_PTR kTimerId = 0;
  static constexpr UINT kTimerPeriodMs = 3000;

  CSessionPolicyWnd();
  ~CSessionPolicyWnd() override;

  // The invisible child of `parent` with id 8199.
  BOOL Create(CWnd* parent);
  // Stores the mode; starts the timer when the server options allow; returns 1.
  int Start(int mode);
  void Stop();
  int GetMode() const { return m_mode; }

  // One tick of each rule (the timer calls them; tests may too).
  void HandOverTalkRight();
  void CheckTimeLimit();
  // The ids of the participants who are not "Lecturer", ordered by their
  // queue text and id, without regard to case.
  std::vector<std::string> ListQueuedUsers();

  // Minutes from a grant time text ("%04d/%02d/%02d %02d:%02d:%02d", local
  // time) to `now`: the whole minutes elapsed; -1 for an unreadable text.
  static long ElapsedMinutes(const char* grantTime, std::time_t now);
  // The clock CheckTimeLimit reads ("now"); tests set it.
  void SetNowSource(std::function<std::time_t()> now) { m_now = std::move(now); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_mode = 0;
  std::function<std::time_t()> m_now;
};

// The one instance while it exists, else null.
CSessionPolicyWnd* GetSessionPolicyWnd();
