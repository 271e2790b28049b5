// The two small modal dialogs of the document windows: the document
// appearance dialog (whether the next document is converted more clearly)
// and the folder name dialog of the document box.
#pragma once

#include <string>

#include "plat/afx.h"
#include "plat/toolkit.h"

inline constexpr UINT kAppearanceDialog = 19155;
inline constexpr UINT kAppearanceDialogKorean = 430;
inline constexpr UINT kAppearanceClearer = 1225;
inline constexpr UINT kAppearanceLandscape = 1224;
inline constexpr UINT kFolderNameDialog = 19114;
inline constexpr UINT kFolderNameEdit = 1135;
inline constexpr int kFolderNameChars = 40;

class CDlgDocAppearance : public CDialog {
 public:
  CDlgDocAppearance();
  // Both 0 until OK; then 1 for a ticked box.
  int ClearerView() const { return clearerView_; }
  int Landscape() const { return landscape_; }

 protected:
  void OnOK() override;

 private:
  int clearerView_ = 0;
  int landscape_ = 0;
};

class CDlgFolderName : public CTkDialog {
 public:
  CDlgFolderName(const std::string& caption, const std::string& initialName, CWnd* parent);
  // The name taken by OK, without blanks at either end.
  const std::string& FolderName() const { return name_; }
  // The message box's caption ("Please enter a folder name.").
  void SetProgramTitle(const std::string& title) { programTitle_ = title; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string caption_;
  std::string name_;
  std::string programTitle_;
};
