// The main client's application object: prepares the process, announces the
// client to the launcher, refuses a second running copy and creates the
// hidden startup window, which runs everything else.
#pragma once

#include <memory>

#include "AboutDialog.h"
#include "plat/afx.h"

class CStartupWnd;

// The named mutex that marks a running copy (per user: the runtime folder).
inline constexpr const char* kSingleInstanceMutexName = "_Brannix_Palomet_No_1";

class CPLMTMAINApp : public CWinApp {
 public:
  CPLMTMAINApp();
  ~CPLMTMAINApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // True when another process holds the single-instance mutex. The handle
  // stays open for the life of the process.
  bool IsAlreadyRunning();
  int InitToolkitAndGdiPlus();
  int StoreProgramFolder();
  int CreateMainWindow();
  void OnAppAbout();

  // main's own argument vector, kept so the password can be overwritten in
  // it once the launch line has been read.
  static void SetMainArguments(int argc, char** argv);
  static void ScrubPassword(const std::string& password);

 private:
  std::unique_ptr<CStartupWnd> startup_;
  HANDLE mutex_ = nullptr;
  ULONG_PTR gdiplusToken_ = 0;
};

// The box that says another copy runs.
std::string AlreadyRunningText();
