// A plain tree that its owner can lock against the user.
#pragma once

#include "plat/afxcview.h"

class CLockableTreeCtrl : public CTreeCtrl {
 public:
  CLockableTreeCtrl() = default;
  // FALSE locks the tree (clicks and keys are ignored), TRUE unlocks it.
  BOOL SetInteractive(BOOL interactive);
  BOOL IsInteractive() const { return interactive_; }
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL interactive_ = TRUE;
};
