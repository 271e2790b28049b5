// The main client's hidden main window: reads the launch line, prepares the
// data folders and the managers, signs in and ends the session in order.
// Every other window of the client hangs on it.
#pragma once

#include <memory>
#include <string>

#include "StartupWindowBase.h"
#include "plat/afx.h"

class CKeyHookWnd;
class ConferenceController;

// The tray menu's exit command; SIGINT and SIGTERM reach the window as it.
inline constexpr UINT kExitCommandId = 32772;
inline constexpr UINT kStartTimerId = 0;
inline constexpr UINT kStartTimerMs = 100;
// Editions 128 and 129 start their updater this long after the sign-in dialog opened.
inline constexpr UINT kUpdaterTimerId = 1;
inline constexpr UINT kUpdaterDelayMs = 3000;
// Stop the field recorder and minimise.
inline constexpr UINT kMinimiseMessage = 1042;
// The tray icon's callback, the posted menu request and the menu.
inline constexpr UINT kTrayCallbackMessage = 32867;
inline constexpr UINT kTrayMenuMessage = 1036;
inline constexpr UINT kTrayMenuId = 166;

class CStartupWnd : public CWnd, public StartupWindowBase {
 public:
  CStartupWnd();
  ~CStartupWnd() override;

  // Registers the class "PLMTMAIN" and creates the window of no size.
  BOOL CreateStartupWindow();
  // The start sequence; false when the session ended before it signed in.
  bool RunStartSequence();
  // Ends the session once: settings written last, then the message loop ends.
  void Shutdown();
  bool PrepareManagers();
  // Shows the sign-in dialog of the edition; false when the user cancelled.
  bool ChooseSignInDialog();
  // Starts the edition's updater, once per process.
  void RunUpdater();
  // The server's start time and the tick it was taken at.
  void SyncServerTime();
  const SYSTEMTIME& ServerStartTime() const { return serverStartTime_; }
  // The server's time now: its start time plus the time elapsed since on
  // this machine's tick (a change of the local clock does not move it).
  SYSTEMTIME ServerNow() const;
  // Records whether the video library answers that it is present.
  void CheckVideoLibrary();
  // The push-to-talk window while the managers exist.
  CKeyHookWnd* GetKeyHookWindow() const;

  // ----- the hooks of the base
  HWND GetStartupHwnd() const override { return GetSafeHwnd(); }
  bool IsClosing() const override { return closing_; }
  // The user directory is loaded after a sign-in while the interface manager
  // exists, so the online users window lists those signed in before.
  bool HasUserDirectoryWindow() const override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Shows a box over the startup window (the program writes every box to its log).
  int ShowBox(const std::string& text, UINT type) const;
  void OnSessionEnd();
  void OnTrayMenu();
  void QuitUnlessClosing();

  bool closing_ = false;
  bool started_ = false;
  bool updaterRan_ = false;
  SYSTEMTIME serverStartTime_{};
  ULONGLONG referenceTick_ = 0;
};
