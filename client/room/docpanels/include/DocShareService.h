// What the room's panels ask of the shared-document window. The window
// implements it; the panels never see its class, and tests give a fake.
#pragma once

class DocShareService {
 public:
  virtual ~DocShareService() = default;
  // Posts WM_DOCVIEW_TEXT_END (1039) with `value` to the page view: 0 ends
  // (discards) a whiteboard text entry, 1 asks the view to commit and refresh.
  virtual void PostToDocView(int value) = 0;
};
