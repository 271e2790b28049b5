// PLMTRun: the desktop launcher. Runs the hidden launcher dialog until the
// main client reports that it runs, the wait ends, or the start fails.
#include "LauncherDlg.h"
#include "plat/display.h"
#include "plat/kernel.h"

namespace {

class CPLMTRunApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    plat::StartDisplay();
    plat::SaveScreenshotWhenIdle(GetCurrentThreadId());  // with PLMT_SCREENSHOT only
    plmtrun::RegisterLauncherResources();
    plmtrun::CLauncherDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    dialog.Sequence().Listener().Stop();
    return FALSE;
  }
};

CPLMTRunApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
