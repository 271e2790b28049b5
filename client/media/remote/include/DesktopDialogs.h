// The dialogs that control (CDlgDesktopControl) or watch (CDlgDesktopView)
// another participant's shared desktop. Each starts DeskControl or DeskViewer
// from "RTC" with the gateway, port and its own window, logs it in as
// "Ctrl<id>_0" or "View<id>_0" with the remote-support password, polls its
// status, asks it 3 s after it became active to open the host's desktop, and
// takes the program's desktop window ("<host> - Desktop Control" or
// "<host> - Desktop View") into itself as a child. Results go to the owner:
// 6127/6128 (control) or 6129/6130 (view).
//
// The embedding runs one step at a time on a worker thread. It looks only at
// windows of the process the dialog started; destroying the dialog stops a
// running step and waits for it (at most one search step).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DeskProgramLink.h"
#include "plat/afx.h"

class CDlgMainVideo;
class CDlgShareCloseBar;
class CTransparentCanvas;

class CDlgDesktopBase : public CDialog {
 public:
  ~CDlgDesktopBase() override;
  // The dialog window, owned by the owner given at construction.
  BOOL CreateModeless() { return Create(templateId_, CWnd::FromHandle(owner_)); }
  // Caption = the host's alias; the program started; TRUE.
  BOOL Start(const std::string& gatewayAddress, int port, const std::string& hostUserId);
  // Command 99, the state cleared.
  void Stop();
  LRESULT SendCommand(DeskCommand code, const std::string& text);

  // The folder holding "RTC"; the running program's folder unless set.
  std::string programFolder;
  // The embedding step: how often and how long it looks (tests shorten them).
  int searchStepMs = 100;
  int searchLimitMs = 60000;

  bool IsStarted() const { return started_; }
  // The user whose desktop the dialog shows (empty before Start).
  const std::string& GetHostId() const { return host_; }
  bool IsActive() const { return active_; }
  HWND GetProgramWindow() const { return link_.Window(); }
  DWORD GetProgramProcessId() const { return link_.ProcessId(); }
  HWND GetEmbeddedWindow() const { return embedded_; }
  bool UsesDeskControl() const { return control_; }
  // "<host> - Desktop Control" or "<host> - Desktop View".
  std::string DesktopTitle() const;

 protected:
  CDlgDesktopBase(UINT templateId, CWnd* owner, bool control, UINT resultMessage, UINT endedMessage);
  // Where the embedded window goes (client coordinates); the client area.
  virtual CRect EmbedTarget();
  virtual void OnEmbedded() {}

  BOOL OnInitDialog() override;
  afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg LRESULT OnEmbeddedMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEmbeddedQuery(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void PostToOwner(UINT message, LPARAM lParam);
  const std::string& Host() const { return host_; }

  bool control_;
  UINT resultMessage_, endedMessage_;
  UINT templateId_;
  HWND owner_;  // gets the result and ended messages

 private:
  void OnStatus(const std::string& text);
  void EmbedStep(HWND dialog, CRect target, std::string title);
  bool Pause();  // one search step; false when the dialog goes
  HWND FindDesktopWindow(const std::string& title) const;
  void StopWorker();

  DeskProgramLink link_;
  std::string host_;
  bool started_ = false, statusKnown_ = false, active_ = false;
  std::atomic<HWND> embedded_{nullptr};
  std::thread worker_;
  std::atomic<bool> stepRunning_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  bool leaving_ = false;  // under lock_
};

class CDlgDesktopControl : public CDlgDesktopBase {
 public:
  explicit CDlgDesktopControl(CWnd* owner);

 protected:
  BOOL OnInitDialog() override;
  // Esc or the close box: 6128 to the owner at once.
  void OnCancel() override;
  void OnOK() override {}
};

class CDlgDesktopView : public CDlgDesktopBase {
 public:
  // `remoteControl`: the server lets viewers control (DeskControl is used).
  CDlgDesktopView(CWnd* owner, bool remoteControl);
  ~CDlgDesktopView() override;
  // The sharer's screen (1024 x 768 until the room knows better).
  void SetSharerScreen(int width, int height);
  // The canvas shows while someone else holds the desktop-control right.
  void SetControlHeldByOther(bool other);
  CTransparentCanvas* GetCanvas() const { return canvas_.get(); }
  // SiteCode 59's presenter video and close bar (null elsewhere).
  CDlgMainVideo* GetMainVideo() const { return mainVideo_.get(); }
  CDlgShareCloseBar* GetCloseBar() const { return closeBar_.get(); }
  // SiteCode 59's place of the sharer's desktop: his screen, bounded by the
  // local screen, centred with half the free space on each side.
  static CRect CentredTarget(int sharerWidth, int sharerHeight, int screenWidth, int screenHeight);

 protected:
  BOOL OnInitDialog() override;
  CRect EmbedTarget() override;
  // Esc or the close box asks first; unless the answer is No, 6130.
  void OnCancel() override;
  void OnOK() override {}
  void OnEmbedded() override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FitToSharer();
  int sharerWidth_ = 1024, sharerHeight_ = 768;
  bool heldByOther_ = false;
  std::unique_ptr<CTransparentCanvas> canvas_;
  std::unique_ptr<CDlgMainVideo> mainVideo_;
  std::unique_ptr<CDlgShareCloseBar> closeBar_;
};
