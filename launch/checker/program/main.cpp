// PLMTChecker: started by the web launchers with one launch line; checks and
// updates the web updater, starts it, and ends after one check.
#include <string>

#include "CheckerDlg.h"
#include "plat/com.h"
#include "plat/display.h"
#include "plat/kernel.h"
#include "plat/files.h"

namespace {

std::string g_commandLine;

class CPLMTCheckerApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    plat::StartDisplay();
    plat::SaveScreenshotWhenIdle(GetCurrentThreadId());  // with PLMT_SCREENSHOT only
    checker::RegisterCheckerResources();
    if (FAILED(OleInitialize(nullptr))) {
      AfxMessageBox("OLE 초기화에 실패하였습니다. OLE 라이브러리의 버전이 올바른지 확인하십시오.");
      return FALSE;
    }
    checker::RegisterAutomationClass(plat::GetProgramFile());
    checker::CPLMTCheckerDlg dialog(g_commandLine);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    OleUninitialize();
    return FALSE;
  }
};

CPLMTCheckerApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // The whole process command line: the program path, a blank, the arguments.
  g_commandLine = argv[0];
  for (int i = 1; i < argc; ++i) g_commandLine += std::string(" ") + argv[i];
  return AfxWinMain(argc, argv);
}
