// The options sheet: the nine option pages, of which the edition (SiteCode)
// and the server options choose the ones shown. OK stores the pages the user
// opened; Cancel stores nothing. The lobby and the conference window run it
// modally:
//
//   CPLMTMAINConfig sheet(owner);
//   if (sheet.DoModal() != IDCANCEL) ... apply what changed ...
#pragma once

#include <vector>

#include "ConfigPages.h"

class GlobalSettings;
class ServerOptions;

inline constexpr UINT IDB_CONFIG_NAVIGATION = 177;
inline constexpr UINT IDI_PROGRAM = 128;

// The page numbers (1 to 9) the sheet shows, in order, for the edition and
// the options: F pages only while remote support is on, R pages only under
// the recording rule (a maximum recording time above 0 and, when recording is
// kept to lecturers, the controller rating me a lecturer).
std::vector<int> ConfigPageNumbers(const GlobalSettings& settings, const ServerOptions& options);

class CPLMTMAINConfig : public CTkPropertySheet {
  DECLARE_DYNAMIC(CPLMTMAINConfig)
 public:
  explicit CPLMTMAINConfig(CWnd* owner = nullptr);
  ~CPLMTMAINConfig() override;

  BOOL OnInitDialog() override;
  // Every page of the sheet whose window exists stores, then the sheet closes.
  void OnOK() override;
  void OnActivatePage(CTkPropertyPage* page) override;

  // The page objects 1 to 9 (all made, whether shown or not).
  CConfigPage* GetConfigPage(int number);

 private:
  // Declared in construction order; destroyed in the reverse order, before the sheet.
  CConfigPage1 m_page1;
  CConfigPage2 m_page2;
  CConfigPage3 m_page3;
  CConfigPage4 m_page4;
  CConfigPage5 m_page5;
  CConfigPage6 m_page6;
  CConfigPage7 m_page7;
  CConfigPage8 m_page8;
  CConfigPage9 m_page9;
  std::vector<CConfigPage*> m_shown;
  HICON m_icon = nullptr;
};
