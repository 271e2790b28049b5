/*
 * Registers the window classes of the standard controls once per process, both when the library is
 * loaded and on an explicit call.
 */
#include <mutex>

#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat {

void RegisterStandardControls() {
  static std::once_flag once;
  // Later calls return without registering again, and a call that comes in on another thread
  // meanwhile waits until the first has finished.
  std::call_once(once, [] {
    using namespace ctl;
    RegisterControlClass(WC_STATIC, StaticProc);
    RegisterControlClass(WC_BUTTON, ButtonProc);
    RegisterControlClass(WC_EDIT, EditProc, CS_DBLCLKS, ES_PASSWORD);
    RegisterControlClass(WC_LISTBOX, ListBoxProc);
    RegisterControlClass(WC_COMBOBOX, ComboBoxProc);
    RegisterControlClass(kComboListClass, ComboListProc);
    RegisterControlClass(WC_SCROLLBAR, ScrollBarProc);
    RegisterControlClass(TRACKBAR_CLASS, TrackbarProc);
    RegisterControlClass(PROGRESS_CLASS, ProgressProc);
    RegisterControlClass(WC_TABCONTROL, TabProc);
    RegisterControlClass(DATETIMEPICK_CLASS, DateTimeProc);
    RegisterControlClass(ANIMATE_CLASS, AnimateProc);
  });
}

namespace {
// Loading the library makes the classes available to dialogs at once.
const int registeredAtLoad = (RegisterStandardControls(), 0);
}  // namespace

}  // namespace plat
