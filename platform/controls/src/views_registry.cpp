// Registers the list view, header, tree view and rich edit classes when the
// library is loaded, beside the standard controls.
#include <mutex>

#include "ctl_common.h"
#include "plat/listview.h"
#include "plat/richedit.h"
#include "plat/treeview.h"

namespace plat::ctl {
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {
void RegisterViewControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlClass(WC_LISTVIEW, ListViewProc);
    RegisterControlClass(WC_HEADER, HeaderProc);
    RegisterControlClass(WC_TREEVIEW, TreeViewProc);
    RegisterControlClass(RICHEDIT_CLASSA, RichEditProc, CS_DBLCLKS, ES_PASSWORD);
    RegisterControlClass(RICHEDIT_CLASSW, RichEditProc, CS_DBLCLKS, ES_PASSWORD);
    RegisterControlClass(MSFTEDIT_CLASS, RichEditProc, CS_DBLCLKS, ES_PASSWORD);
  });
}
const int registeredAtLoad = (RegisterViewControls(), 0);
}  // namespace

}  // namespace plat::ctl
