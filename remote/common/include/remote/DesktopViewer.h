// TrdDesktopViewer: the window that shows a host's desktop (DeskControl and
// DeskViewer). A top-level window with a black background, the remote image
// (scaled to the window or at 100 %) and a status label; it is the pack's
// desktop UI link, so keys and the mouse go to the host as the control mode
// allows. It frees itself when it is destroyed.
//
// Caption: "<host> - Desktop Control" (DeskViewer: "View"); a session closed
// by the host adds " - Closed by Host", an error " - Disconnected". The main
// client finds the window by this caption.
#pragma once

#include <string>

#include "plat/deskportal.h"
#include "plat/dragdrop.h"
#include "remote/FormWindow.h"

namespace remote {

class TrdDesktopViewer : public plat::desk::DeskControlUI, public FormWindow {
 public:
  // `viewOnly`: the DeskViewer build (caption "View", no keys sent).
  static TrdDesktopViewer* Create(bool viewOnly);
  using FormWindow::Handle;
  void SetFileTransfer(plat::desk::FileTransferModule* files) { files_ = files; }

  bool FullScreen() const { return fullScreen_; }
  bool Actual() const { return actual_; }  // at 100 % (else scaled)
  bool StatusShown() const;
  std::string StatusText() const;
  COLORREF StatusColour() const { return statusColour_; }
  // Remote screen pixel under a client point (for the mouse).
  POINT ToRemote(POINT client) const;

  // The pack's calls.
  void Open() override;
  void Data() override;
  void Close() override;
  void Error() override;
  void LogOut() override;

 private:
  TrdDesktopViewer() = default;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnKey(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnDropFiles(HDROP drop);
  void ShowStatus(const std::string& text, COLORREF colour);
  void SmallWindow();
  void FitToRemote();
  void SetMode(bool fullScreen, bool actual);
  void EndSession(const char* captionTail, const char* status);
  std::string BaseCaption() const;
  RECT ImageRect() const;  // where the image lies in the client area

  HWND status_ = nullptr;
  bool viewOnly_ = false;
  plat::desk::FileTransferModule* files_ = nullptr;
  bool fullScreen_ = false;
  bool actual_ = false;
  bool leftWin_ = false, rightWin_ = false;
  COLORREF statusColour_ = RGB(0, 0, 0);
  std::string host_;
};

}  // namespace remote
