// The lobby window (dialog 133) as a stand-in until the lobby is built: a
// modeless window without a parent, captioned with the program title. It
// shows the signed-in id and alias and a row per loaded group and room, and
// offers "Change password...", "Options..." and "Exit" (which ends the session
// through the startup window).
#pragma once

#include "plat/afx.h"

inline constexpr UINT IDD_LOBBY = 133;
inline constexpr UINT IDC_LOBBY_USER = 1001;
inline constexpr UINT IDC_LOBBY_ROOMS = 1002;
inline constexpr UINT IDC_LOBBY_CHANGE_PASSWORD = 1003;
inline constexpr UINT IDC_LOBBY_OPTIONS = 1004;
inline constexpr UINT IDC_LOBBY_EXIT = 1005;

class CDlgLobby : public CDialog {
 public:
  CDlgLobby();
  ~CDlgLobby() override;
  BOOL OnInitDialog() override;
  // Fills the user line and the rows from the settings and the room list.
  void Refresh();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
};

// The one lobby window: created and shown on the first call, shown again on
// later ones. 0 when it cannot be created (the object is then deleted).
int ShowLobbyWindow();
// The lobby window; null before ShowLobbyWindow succeeded.
CDlgLobby* GetLobbyWindow();
// Destroys the lobby window (at shutdown).
void DestroyLobbyWindow();
