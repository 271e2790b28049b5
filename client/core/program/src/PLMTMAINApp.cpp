// The application object: InitInstance in its fixed order (the announcement
// comes before the single-instance test, so a second copy announces too),
// ExitInstance and the about box.
#include "PLMTMAINApp.h"

#include <cstdio>
#include <string>

#include "GlobalSettings.h"
#include "Log.h"
#include "PathUtils.h"
#include "StartupWnd.h"
#include "plat/afxole.h"
#include "plat/argv.h"
#include "plat/com.h"
#include "plat/gdiplus.h"

namespace {

constexpr const char* kSingleInstanceCaption = "Palomet";

int g_mainArgc = 0;
char** g_mainArgv = nullptr;

}  // namespace

std::string AlreadyRunningText() {
  char text[512];
  std::snprintf(text, sizeof text,
                "It seems %s has been running already. If not, it is probably still alive internally due to abnormal "
                "close at the previous run. Please check it through [Windows Task Manager].",
                kSingleInstanceCaption);
  return text;
}

CPLMTMAINApp::CPLMTMAINApp() = default;
CPLMTMAINApp::~CPLMTMAINApp() = default;

void CPLMTMAINApp::SetMainArguments(int argc, char** argv) {
  g_mainArgc = argc;
  g_mainArgv = argv;
}

void CPLMTMAINApp::ScrubPassword(const std::string& password) {
  if (g_mainArgv && !password.empty()) plat::ScrubSecretFromArguments(g_mainArgc, g_mainArgv, password);
}

BOOL CPLMTMAINApp::InitInstance() {
  // 1. Common controls: nothing to prepare on this platform.
  // 2. OLE.
  if (!AfxOleInit()) {
    AfxMessageBox("Cannot initialize COM dll", MB_OK);
    return FALSE;
  }
  // 3. Control hosting; the 3-D look is the controls' own here.
  AfxEnableControlContainer();
  // 4. Profile key (the most-recently-used list is not kept).
  SetRegistryKey("Local AppWizard-Generated Applications");
  // 5. Announce, then 6. refuse a second copy.
  AnnounceClientRunning();
  if (IsAlreadyRunning()) {
    const std::string text = AlreadyRunningText();
    ::MessageBox(nullptr, text.c_str(), kSingleInstanceCaption, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return FALSE;
  }
  // 7. COM for this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // 8.
  InitToolkitAndGdiPlus();
  // 9.
  if (!StoreProgramFolder()) {
    WriteLog("%s", kLibraryCorruptedText);
    return FALSE;
  }
  // 10.
  if (!CreateMainWindow()) {
    WriteLog("%s", kLibraryCorruptedText);
    return FALSE;
  }
  // 11.
  m_pMainWnd = startup_.get();
  startup_->ShowWindow(SW_SHOWNORMAL);
  startup_->UpdateWindow();
  return TRUE;
}

int CPLMTMAINApp::ExitInstance() {
  if (startup_) {
    if (startup_->GetSafeHwnd()) startup_->DestroyWindow();
    startup_.reset();
    m_pMainWnd = nullptr;
  }
  if (gdiplusToken_) Gdiplus::GdiplusShutdown(gdiplusToken_);
  gdiplusToken_ = 0;
  return CWinApp::ExitInstance();
}

bool CPLMTMAINApp::IsAlreadyRunning() {
  mutex_ = CreateMutex(nullptr, TRUE, kSingleInstanceMutexName);
  const DWORD error = GetLastError();
  if (mutex_) ReleaseMutex(mutex_);
  return error == ERROR_ALREADY_EXISTS;
}

int CPLMTMAINApp::InitToolkitAndGdiPlus() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
  return 1;
}

int CPLMTMAINApp::StoreProgramFolder() {
  TheSettings().ProgramFolder = static_cast<const char*>(GetModuleFolder());
  return 1;
}

int CPLMTMAINApp::CreateMainWindow() {
  startup_ = std::make_unique<CStartupWnd>();
  if (!startup_->CreateStartupWindow()) {
    if (startup_->GetSafeHwnd()) startup_->DestroyWindow();
    startup_.reset();
    return 0;
  }
  return 1;
}

void CPLMTMAINApp::OnAppAbout() {
  CDlgAbout about(startup_.get());
  about.DoModal();
}
