/*
 * Turns a dialog control into the place for a document/view frame: Create takes over the control,
 * measures it in the dialog's client coordinates and has its template open an empty document
 * there, and GetView reaches the view through the template's last frame.
 */
#include "BrowserHostWnd.h"

#include "CDFVDocTemplate.h"

CBrowserHostWnd::~CBrowserHostWnd() { delete template_; }

BOOL CBrowserHostWnd::Create(CWnd* dialog, UINT itemId, UINT resourceId, CRuntimeClass* documentClass,
                             CRuntimeClass* frameClass, CRuntimeClass* viewClass, DWORD frameStyle, DWORD extra) {
  dialog_ = dialog;
  SubclassDlgItem(itemId, dialog);
  CRect place;
  if (GetSafeHwnd()) {
    GetWindowRect(&place);
    dialog->ScreenToClient(&place);
  }
  delete template_;
  template_ = new CDFVDocTemplate(resourceId, documentClass, frameClass, viewClass);
  template_->SetFramePlace(dialog, place, frameStyle, extra);
  template_->OpenDocumentFile(nullptr, TRUE);
  return TRUE;
}

CView* CBrowserHostWnd::GetView() const {
  if (!template_ || !template_->m_pLastFrame) return nullptr;
  return template_->m_pLastFrame->GetActiveView();
}

LRESULT CBrowserHostWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    // Unless validated, the area would bring WM_PAINT again without end.
    ValidateRect(nullptr);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
