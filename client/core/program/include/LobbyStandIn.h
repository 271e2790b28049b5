// The lobby until the lobby subsystem exists: a visible window captioned
// "<program title> - Lobby" that names the signed-in user, so a start can
// be seen to have arrived. Closing it ends the session.
#pragma once

#include <string>

#include "plat/afx.h"

class GlobalSettings;

class CLobbyStandIn : public CWnd {
 public:
  ~CLobbyStandIn() override;
  bool Open(const GlobalSettings& settings);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string text_;
};
