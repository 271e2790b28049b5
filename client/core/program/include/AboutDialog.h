// The about box: the program icon, the program title as caption and the
// maker's notice.
#pragma once

#include "plat/afx.h"
#include "plat/afxdocview.h"

// The about box and the command that opens it.
inline constexpr UINT kAboutDialogId = 19193;
inline constexpr UINT kAboutCommandId = ID_APP_ABOUT;
inline constexpr UINT kAboutIconControlId = 1001;
// The program icon (the lobby's window shows it too).
inline constexpr UINT kProgramIconId = 128;

class CDlgAbout : public CDialog {
 public:
  explicit CDlgAbout(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
};

// The program icon, or null when it is not registered.
HICON LoadProgramIcon();
