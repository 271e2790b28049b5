// The camera control dialog (19247): one hidden dialog per seat of the room
// window, opened on a participant's camera. It shows that camera's video and
// a pad of twelve buttons: the local camera moves through the camera control
// facade, another participant's through user message 64 to every other
// participant of the room (each client obeys it only from a participant of
// its room). Escape and the close button hide it with the view kept, so that
// it comes back with the same picture.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "DlgSkin.h"
#include "plat/afx.h"

class CSkinCommandButton;

inline constexpr UINT IDD_CAMERA_CONTROL = 19247;
inline constexpr UINT kCameraButtonFirstId = 4613;
inline constexpr int kCameraButtonCount = 12;
// Where the camera's video is shown in the dialog: 320 x 240 pixels.
inline constexpr RECT kCameraViewRect = {17, 54, 337, 294};

class CDlgCameraControl : public CDlgSkin {
 public:
  explicit CDlgCameraControl(CWnd* parent);
  ~CDlgCameraControl() override;

  // Shows `userId`'s camera (the local one when `local`), captioned with the
  // user's alias; a view shown before is removed first.
  void Open(const char* userId, bool local);
  // Removes the view, forgets the user and hides the dialog.
  void Close();
  bool HasVideo() const { return view_ >= 0; }
  const std::string& GetUserId() const { return userId_; }
  // A press of pad button 0 to 11.
  void OnButton(int index);
  // The camera operation of a pad button: 0-8 the same number, 9 zooms out
  // (operation 10), 10 zooms in (operation 9); -1 for the close button and
  // any other index.
  static int OperationOfButton(int index);
  CSkinCommandButton* GetButton(int index) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  // Escape: hidden, the view kept.
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateButtons();
  void SendRemoteMove(int operation);
  void DestroyButtons();

  int view_ = -1;
  std::string userId_;
  bool local_ = false;
  std::array<std::unique_ptr<CSkinCommandButton>, kCameraButtonCount> buttons_;
};
