// The remote-support manager: one hidden child window of the program (5633)
// that shares the local desktop through DeskHost. It starts "RTC\DeskHost"
// with the gateway, port and its own window, logs it in with the user id and
// the remote-support password, polls its status every 3 s and reports to the
// notify window: WM_DESKHOST_RESULT (0, 1 active; 0, 0 failed or no answer
// within 30 s) and WM_DESKHOST_ENDED when hosting ends. While hosting, the
// status bar shows at the bottom-right corner of the screen.
#pragma once

#include <memory>
#include <string>

#include "DeskProgramLink.h"
#include "plat/afx.h"

class CDlgShareStatusBar;

class DeskHostManager : public CWnd {
 public:
  DeskHostManager();
  ~DeskHostManager() override;
  // A hidden child of `parent` with the child id; true when created. The
  // created manager is the process's current one until its window goes.
  bool Create(HWND parent, UINT childId);
  // The manager whose window exists (the program has one); null when none.
  static DeskHostManager* Current();

  // Always TRUE; the outcome comes as WM_DESKHOST_RESULT.
  BOOL StartHost(HWND notify, const std::string& gatewayAddress, int port, const std::string& userId);
  // Command 99, the host forgotten, the bar hidden.
  void StopHost();
  // Nothing before the host's window is known (0). A failed send while
  // hosting ends the hosting once (WM_DESKHOST_ENDED).
  LRESULT SendCommand(DeskCommand code, const std::string& text);

  // The folder holding "RTC"; the running program's folder unless set.
  std::string programFolder;

  bool IsHosting() const { return hosting_; }
  bool IsStatusKnown() const { return statusKnown_; }
  HWND GetHostWindow() const { return link_.Window(); }
  DWORD GetHostProcessId() const { return link_.ProcessId(); }
  CDlgShareStatusBar* GetStatusBar() const { return statusBar_.get(); }

 protected:
  afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  std::string HostPath() const;
  void EndRunningHost() const;
  void OnStatus(const std::string& text);
  void Ended();
  void ShowStatusBar();

  DeskProgramLink link_;
  HWND notify_ = nullptr;
  std::string userId_;
  bool statusKnown_ = false;
  bool hosting_ = false;
  bool stopping_ = false;  // inside StopHost: its own failed send is not handled again
  std::unique_ptr<CDlgShareStatusBar> statusBar_;
};
