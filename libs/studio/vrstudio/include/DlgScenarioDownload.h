// The scenario download: fetches a scenario's ".vrs" file and the media its
// list names from the file server, one file after another, while it shows a
// waiting text; then points the downloaded items at the local media copies.
// Run modally by the studio while it opens a scenario: IDOK lets the opening
// go on, IDCANCEL makes the start fail.
//
// Names from the server never choose where files land: a title that is not
// a plain name ends the download before anything is created, and media land
// in the title's media folder under the plain last component of their listed
// name.
#pragma once

#include <memory>
#include <string>

#include "ScenarioFile.h"
#include "plat/afxole.h"
#include "plat/afx.h"
#include "plat/fileclientevents.h"

// lParam 1: go on with the next file; 0: the last one failed.
constexpr UINT WM_SCENARIO_DOWNLOAD_STEP = 1427;
constexpr UINT kScenarioDownloadDialogId = 333;
constexpr UINT kScenarioDownloadTextId = 1079;

class CDlgScenarioDownload : public CDialog {
 public:
  explicit CDlgScenarioDownload(std::string title, CWnd* parent = nullptr);
  ~CDlgScenarioDownload() override;

 protected:
  BOOL OnInitDialog() override;
  // The dialog ends only through the download's own paths.
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnStep(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void OnEvent(DISPID id, DISPPARAMS* params);
  void Begin();
  void NextFile();
  void RewritePaths();
  void Fail();
  // Asks the component for one file; false when it refused.
  bool Download(const std::string& remote, const std::string& localFolder);
  std::string RemoteFolder() const;

  std::string title_;
  ScenarioList list_;
  int step_ = -1;
  COleDispatchDriver component_;
  std::unique_ptr<FileClientEventListener> sink_;
};
