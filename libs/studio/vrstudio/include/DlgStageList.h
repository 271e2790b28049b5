// The stage's model: a hidden dialog whose list holds one row per stage
// window (0 the camera window, 1 and up the scenario's media items). The row
// order is the stacking order of the stage windows and decides which window
// takes the drawing program's mouse actions. The dialog also carries the
// buttons of a scenario editor, which here only refresh the caption.
#pragma once

#include <string>

#include "plat/afx.h"
#include "plat/afxcview.h"

constexpr UINT kStageListDialogId = 261;
constexpr UINT kStageListControlId = 1067;

class CDlgStageList : public CDialog {
 public:
  explicit CDlgStageList(CWnd* parent = nullptr);

  // Removes the camera row (number 0) if there is one, then appends it with
  // the rectangle; the new row's index.
  int AddCameraRow(int number, int left, int top, int right, int bottom);
  // Appends the row of stage window `number` showing `path`; gives `number`.
  int AddItemRow(int number, const std::string& path, int left, int top, int right, int bottom);
  int RowCount() const;
  // The stage window number of row `row`; -1 outside the rows.
  int NumberOfRow(int row) const;
  void RemoveRowByNumber(int number);
  void Empty();

  // "이미지", "동영상", "플레쉬" or "알수없슴" by the path's extension.
  static std::string KindText(const std::string& path);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}                     // Enter does nothing
  void OnCancel() override { ShowWindow(SW_HIDE); }  // Escape hides
  afx_msg void OnRefreshCaption();
  afx_msg void OnCloseScenario();
  afx_msg void OnNothing() {}
  afx_msg void OnListItemChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshCaption();
  int AppendRow(const std::string& name, const std::string& kind, const std::string& path, int left, int top,
                int right, int bottom, int number);

  CListCtrl list_;
  std::string scenarioName_;  // stays empty in this library
};
