// The room window, the lobby and the push-to-talk bar as the controller
// reaches them (UserMessageServices): each call is recorded as a short text;
// the lobby is a real window that starts shown.
#pragma once

#include <string>
#include <vector>

#include "UserMessageServices.h"
#include "plat/afx.h"

namespace session_test {

class RoomServicesFake : public UserMessageServices {
 public:
  RoomServicesFake() {
    lobby.CreateEx(0, AfxRegisterWndClass(0), "lobby", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0);
    SetUserMessageServices(this);
  }
  ~RoomServicesFake() override {
    SetUserMessageServices(nullptr);
    lobby.DestroyWindow();
  }
  HWND LobbyWindow() override { return lobby.GetSafeHwnd(); }
  void LobbyReloadAndShow(bool maximised) override {
    calls.push_back(maximised ? "lobby maximised" : "lobby");
    lobby.ShowWindow(SW_SHOW);
  }
  void RoomStartSession() override { calls.push_back("start session"); }
  void RoomRefreshPanels() override { calls.push_back("side panels"); }
  void DocOpenQueuedContents() override { calls.push_back("queued contents"); }
  void RoomAddParticipant(const char* id) override { calls.push_back(std::string("add ") + id); }
  bool RoomRemoveParticipant(const char* id, bool, bool, bool, bool) override {
    calls.push_back(std::string("remove ") + id);
    return true;
  }
  void RoomPrepareLeave() override { calls.push_back("prepare leave"); }
  void InstallKeyHook() override { calls.push_back("key hook"); }
  void ShowPushToTalkBar(HWND owner, int x, int y, int width, int height) override {
    calls.push_back("bar " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + (owner ? " owned" : ""));
  }
  void DestroyPushToTalkBar() override { calls.push_back("bar destroyed"); }

  std::vector<std::string> calls;
  CWnd lobby;
};

}  // namespace session_test
