// The framework's standard dialog objects over plat/commdlg.h.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/afxgdi.h"
#include "plat/commdlg.h"

#ifndef PLAT_POSITION_DEFINED
#define PLAT_POSITION_DEFINED
struct __POSITION;
using POSITION = __POSITION*;
#endif

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // `filter` in the framework's form: "description|patterns|...|" ending "||".
  explicit CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt = nullptr, LPCTSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                       CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  OPENFILENAME m_ofn{};

  CString GetPathName() const;    // the first chosen file, full path
  CString GetFileName() const;    // its name with extension
  CString GetFileExt() const;     // its extension without the dot
  CString GetFileTitle() const;   // its name without extension
  CString GetFolderPath() const;
  // Walks the chosen files (several with OFN_ALLOWMULTISELECT).
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& position) const;

 private:
  BOOL m_open;
  std::string m_filter;      // with '\0' separators
  std::string m_defaultExt;
  std::string m_title;
  std::vector<char> m_file;  // the name buffer
  std::vector<std::string> m_chosen;
};

class CFontDialog : public CDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(LPLOGFONT initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS, CDC* printer = nullptr,
                       CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  CHOOSEFONT m_cf{};
  LOGFONT m_lf{};

  void GetCurrentFont(LPLOGFONT out) const { *out = m_lf; }
  CString GetFaceName() const;
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return m_lf.lfWeight; }
  BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
};

class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  CHOOSECOLOR m_cc{};
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF colour) { m_cc.rgbResult = colour; }
  static COLORREF* GetSavedCustomColors();
};
