// Both exports walk the same road: start or find the presentation program,
// open the presentation read-only without a window, (save it,) count, and on
// the way out mark it saved and close it. GetInfo ends the program; a
// conversion leaves it running for the next one.
#include "PLMTPPTAuto.h"

#include "plat/afxole.h"
#include "plat/kernel.h"
#include "plat/slides.h"
#include "plat/win.h"

namespace {

using namespace plat::slides;  // the dispatch ids

class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

// Marks the presentation saved and closes it; errors on the way out change nothing.
void CloseQuietly(COleDispatchDriver& presentation) {
  if (!presentation.m_lpDispatch) return;
  try {
    presentation.SetProperty(kSaved, VT_I4, -1);
    presentation.InvokeHelper(kClose, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
  } catch (const plat::ComError&) {
  }
  presentation.ReleaseDispatch();
}

void QuitQuietly(COleDispatchDriver& application) {
  try {
    application.InvokeHelper(kQuit, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_NONE));
  } catch (const plat::ComError&) {
  }
}

// output null: GetInfo; otherwise a conversion into `output` in `format`.
int Run(const char* output, const char* path, int format, int* count) {
  const WaitCursor wait;
  COleDispatchDriver application;
  if (!application.CreateDispatch(plat::slides::kSlidesProgId)) return 0;
  const bool converting = output != nullptr;
  COleDispatchDriver presentations;
  COleDispatchDriver presentation;
  int result = 0;
  try {
    LPDISPATCH collection = nullptr;
    application.GetProperty(kPresentations, VT_DISPATCH, &collection);
    presentations.AttachDispatch(collection);
    LPDISPATCH opened = nullptr;
    presentations.InvokeHelper(kOpen, DISPATCH_METHOD, VT_DISPATCH, &opened,
                               reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4 VTS_I4 VTS_I4), path ? path : "", 1, 0,
                               0);
    if (!opened) {
      QuitQuietly(application);
      return 0;
    }
    presentation.AttachDispatch(opened);
    if (converting) {
      presentation.InvokeHelper(kSaveAs, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4 VTS_I4), output, format, 1);
      Sleep(100);
    }
    LONG open = 0;
    presentations.GetProperty(kCount, VT_I4, &open);
    if (count) *count = static_cast<int>(open);
    result = 1;
  } catch (const plat::ComError&) {
    result = 0;
  }
  CloseQuietly(presentation);
  if (!converting) QuitQuietly(application);
  return result;
}

}  // namespace

extern "C" {

int PLMTPPTAuto_GetInfo(const char* presentation, int* count) { return Run(nullptr, presentation, 0, count); }

int PLMTPPTAuto_ConvToImage(const char* output, const char* presentation, int format, int* count) {
  return Run(output ? output : "", presentation, format, count);
}

}  // extern "C"
