// The presenter's video pop-up of the remote-desktop viewer (dialog 261,
// SiteCode 59): the room owner's video above the "ferroDental.gif" footer,
// captioned with the owner's alias. A lecturer sees the own camera; a viewer
// sees the owner's video while a lecturer is present. Hidden while no view is
// attached; shown again where it last was.
#pragma once

#include <string>

#include "plat/afx.h"

inline constexpr UINT IDD_MAIN_VIDEO = 261;
inline constexpr UINT IDC_MAIN_VIDEO_VIEW = 1162;
// The footer strip under the video.
inline constexpr int kMainVideoFooterHeight = 35;

class CDlgMainVideo : public CDialog {
 public:
  explicit CDlgMainVideo(CWnd* parent = nullptr);
  ~CDlgMainVideo() override;

  // Creates the pop-up at the bottom-left corner of the screen (320 x 310)
  // and attaches the presenter's video; false when it cannot be created.
  bool Open();
  void AttachPresenterVideo();
  void AttachIfViewer();
  void DetachIfViewer();
  bool HasView() const { return view_ >= 0; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Detach();
  void OnSizeVideo(int width, int height);
  void PaintFooter();

  CWnd* parent_;
  int view_ = -1;
  bool localView_ = false;
  std::string viewUser_;
  bool initialised_ = false;
};
