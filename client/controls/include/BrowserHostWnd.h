// Takes over a dialog item and builds a document, a frame and a view of the
// dialog's choice in its place.
#pragma once

#include "plat/afxdocview.h"

class CDFVDocTemplate;

class CBrowserHostWnd : public CWnd {
 public:
  CBrowserHostWnd() = default;
  // Releases the document template (and with it the document).
  ~CBrowserHostWnd() override;

  // Subclasses item `itemId` of `dialog`, makes a template of the three
  // classes placed at the item's rectangle with `frameStyle` and `extra` as
  // the extended style, and opens a new visible document.
  BOOL Create(CWnd* dialog, UINT itemId, UINT resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass,
              CRuntimeClass* viewClass, DWORD frameStyle, DWORD extra);
  CDFVDocTemplate* GetTemplate() const { return template_; }
  // The view the template made (null before Create).
  CView* GetView() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* dialog_ = nullptr;
  CDFVDocTemplate* template_ = nullptr;
};
