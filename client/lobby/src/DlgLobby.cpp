#include "DlgLobby.h"

#include <string>

#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "PLMTMAINConfig.h"
#include "RoomRecords.h"
#include "ServerSql.h"
#include "StartupWindow.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(LobbyResources) {
  plat::DialogResource d;
  d.id = IDD_LOBBY;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  d.cx = 260;
  d.cy = 200;
  d.items = {
      {"STATIC", IDC_LOBBY_USER, WS_VISIBLE, 0, 7, 7, 246, 10, ""},
      {"LISTBOX", IDC_LOBBY_ROOMS, WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 7, 22, 246, 148, ""},
      {"BUTTON", IDC_LOBBY_CHANGE_PASSWORD, WS_VISIBLE | WS_TABSTOP, 0, 7, 177, 80, 15, "Change password..."},
      {"BUTTON", IDC_LOBBY_OPTIONS, WS_VISIBLE | WS_TABSTOP, 0, 92, 177, 70, 15, "Options..."},
      {"BUTTON", IDC_LOBBY_EXIT, WS_VISIBLE | WS_TABSTOP, 0, 193, 177, 60, 15, "Exit"},
  };
  plat::RegisterDialog(std::move(d));
}

CDlgLobby* g_lobby = nullptr;

void EndSession() {
  if (HWND startup = GetStartupWindowHandle()) ::PostMessage(startup, WM_SESSION_END, 0, 0);
}

}  // namespace

CDlgLobby::CDlgLobby() = default;

CDlgLobby::~CDlgLobby() = default;

BOOL CDlgLobby::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(TheSettings().GetProgramTitle().c_str());
  Refresh();
  return TRUE;
}

void CDlgLobby::Refresh() {
  const GlobalSettings& s = TheSettings();
  SetDlgItemText(IDC_LOBBY_USER, (s.id + " (" + s.alias + ")").c_str());
  HWND list = ::GetDlgItem(m_hWnd, IDC_LOBBY_ROOMS);
  ::SendMessage(list, LB_RESETCONTENT, 0, 0);
  const CRoomList& rooms = TheRoomList();
  for (int g = 0; g < rooms.GetGroupCount(); ++g) {
    int group = 0;
    std::string name;
    if (!rooms.GetGroupAt(g, group, name)) continue;
    const std::string groupRow = std::to_string(group) + " " + name;
    ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(groupRow.c_str()));
    RoomRecord room{};
    for (int r = 0; rooms.GetRoomAtInGroup(group, r, room); ++r) {
      const std::string roomRow = "    " + std::to_string(room.roomNumber) + " " + room.roomName;
      ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(roomRow.c_str()));
    }
  }
}

LRESULT CDlgLobby::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDC_LOBBY_CHANGE_PASSWORD: {
        const std::string id = TheSettings().id;
        CSqlRows rows;
        rows.LoadPasswordInfo(id.c_str());
        ChangePasswordAndRecordAge(id.c_str(), rows.HasColumns());
        return 0;
      }
      case IDC_LOBBY_OPTIONS: {
        CPLMTMAINConfig sheet(this);
        sheet.DoModal();
        return 0;
      }
      case IDC_LOBBY_EXIT:
        EndSession();
        return 0;
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Closing the window is the same as Exit: the lobby stays until the session ends.
void CDlgLobby::OnCancel() { EndSession(); }

int ShowLobbyWindow() {
  if (!g_lobby) {
    auto* lobby = new CDlgLobby();
    if (!lobby->Create(IDD_LOBBY, nullptr)) {
      delete lobby;
      return 0;
    }
    g_lobby = lobby;
  }
  g_lobby->Refresh();
  g_lobby->ShowWindow(SW_SHOW);
  return 1;
}

CDlgLobby* GetLobbyWindow() { return g_lobby; }

void DestroyLobbyWindow() {
  if (!g_lobby) return;
  g_lobby->DestroyWindow();
  delete g_lobby;
  g_lobby = nullptr;
}
