// The nine pages of the options sheet. Each shows a group of the user's
// settings: it loads them into its controls once, when its window is first
// made, and writes them back only when the sheet calls Store (OK). A page the
// user never opened has no window and never stores.
#pragma once

#include <string>
#include <vector>

#include "plat/toolkit.h"

// Dialog templates of the pages.
inline constexpr UINT IDD_CONFIG_PAGE1 = 19167;
inline constexpr UINT IDD_CONFIG_PAGE2 = 19168;
inline constexpr UINT IDD_CONFIG_PAGE3 = 19169;
inline constexpr UINT IDD_CONFIG_PAGE4 = 19170;
inline constexpr UINT IDD_CONFIG_PAGE5 = 19171;
inline constexpr UINT IDD_CONFIG_PAGE6 = 19172;
inline constexpr UINT IDD_CONFIG_PAGE7 = 19192;
inline constexpr UINT IDD_CONFIG_PAGE8 = 19195;
inline constexpr UINT IDD_CONFIG_PAGE9 = 19201;

// The friendly names of the registered video (true) or audio compressors.
// Page 2 lists them; the skinned controls' codec list is installed by the
// program's start, and without one the lists stay empty.
using CompressorNameLister = void (*)(bool video, std::vector<std::string>& names);
void SetCompressorNameLister(CompressorNameLister lister);

class CConfigPage : public CTkPropertyPage {
  DECLARE_DYNAMIC(CConfigPage)
 public:
  CConfigPage() = default;
  explicit CConfigPage(UINT templateId);
  // The toolkit's initialisation, then Load.
  BOOL OnInitDialog() override;
  // Writes the controls into the settings (the sheet calls it on OK).
  virtual void Store() = 0;

 protected:
  virtual void Load() = 0;

  bool Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
  void SetChecked(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
  std::string ItemText(int id) const;
  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  int ListIndex(int id) const;
  void SetListIndex(int id, int index);
  // The list's selection into `setting`; a list without a selection (a stored
  // index outside the list) keeps the setting.
  void KeepListIndex(int id, int& setting) const;
  // A click of the folder button `buttonId` opens the folder browser at the
  // edit's folder and puts the chosen folder into the edit; true when handled.
  bool OnFolderButton(WPARAM wParam, int buttonId, int editId);
};

class CConfigPage1 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage1)
 public:
  CConfigPage1() : CConfigPage(IDD_CONFIG_PAGE1) {}
  void Store() override;

 protected:
  void Load() override;

 private:
  CTkURLLinkButton m_editProfileLink;
};

class CConfigPage2 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage2)
 public:
  CConfigPage2() : CConfigPage(IDD_CONFIG_PAGE2) {}
  void Store() override;

 protected:
  void Load() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // A codec list is stored only when it shows a choice: the stored name was
  // found in it, or the user picked an entry.
  bool m_videoCodecChosen = false;
  bool m_audioCodecChosen = false;
};

class CConfigPage3 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage3)
 public:
  CConfigPage3() : CConfigPage(IDD_CONFIG_PAGE3) {}
  void Store() override;

 protected:
  void Load() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CConfigPage4 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage4)
 public:
  CConfigPage4() : CConfigPage(IDD_CONFIG_PAGE4) {}
  void Store() override;

 protected:
  void Load() override;
};

class CConfigPage5 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage5)
 public:
  CConfigPage5() : CConfigPage(IDD_CONFIG_PAGE5) {}
  void Store() override;

 protected:
  void Load() override;
};

class CConfigPage6 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage6)
 public:
  CConfigPage6() : CConfigPage(IDD_CONFIG_PAGE6) {}
  void Store() override;

 protected:
  void Load() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  void ShowQuality();
};

class CConfigPage7 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage7)
 public:
  CConfigPage7() : CConfigPage(IDD_CONFIG_PAGE7) {}
  void Store() override;

 protected:
  void Load() override;
};

class CConfigPage8 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage8)
 public:
  CConfigPage8() : CConfigPage(IDD_CONFIG_PAGE8) {}
  void Store() override;

 protected:
  void Load() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CConfigPage9 : public CConfigPage {
  DECLARE_DYNCREATE(CConfigPage9)
 public:
  CConfigPage9() : CConfigPage(IDD_CONFIG_PAGE9) {}
  void Store() override;

 protected:
  void Load() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
