// The camera control dialog: the pad's buttons, the video view of the camera
// shown and the moves, local or sent to the room.
#include "DlgCameraControl.h"

#include <cstdio>
#include <vector>

#include "CameraControl.h"
#include "ConferenceController.h"
#include "SessionLibraries.h"
#include "SkinButton.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(CameraControlDialog) {
  // The template has no items because CreateButtons makes the buttons from the skin.
  plat::DialogResource d;
  d.id = IDD_CAMERA_CONTROL;
  d.style = WS_CHILD;
  d.cx = 236;
  d.cy = 300;
  plat::RegisterDialog(std::move(d));
}

constexpr int kCloseButton = 11;

}  // namespace

CDlgCameraControl::CDlgCameraControl(CWnd* parent) : CDlgSkin(IDD_CAMERA_CONTROL, parent) {}

CDlgCameraControl::~CDlgCameraControl() {
  // Must happen here: while this destructor runs, WM_DESTROY still reaches this class's
  // WindowProc, which removes the view and the buttons. In the base destructor it would no longer
  // do so.
  if (m_hWnd) DestroyWindow();
}

BOOL CDlgCameraControl::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  const std::string background = CSkinLayout().GetCameraControlBackgroundPath();
  if (!background.empty()) SetBackgroundPicture(background.c_str(), kAtOrigin, RGB(255, 255, 255), TRUE);
  CreateButtons();
  return TRUE;
}

void CDlgCameraControl::CreateButtons() {
  CSkinLayout layout;
  EnableToolTips(TRUE);
  for (int i = 0; i < kCameraButtonCount; ++i) {
    SkinButtonInfo info{};
    // The first button that the layout lacks, or that cannot be created, ends the loop. The slots
    // after it stay empty, and GetButton returns null for them.
    if (!layout.GetCameraControlButton(i, info, 0)) break;
    auto button = std::make_unique<CSkinCommandButton>(i, 0);
    const UINT id = kCameraButtonFirstId + UINT(i);
    if (!button->CreateFromInfo(info, this, id)) break;
    if (info.tip[0]) AddToolTip(id, info.tip);
    buttons_[std::size_t(i)] = std::move(button);
  }
}

CSkinCommandButton* CDlgCameraControl::GetButton(int index) const {
  return index >= 0 && index < kCameraButtonCount ? buttons_[std::size_t(index)].get() : nullptr;
}

void CDlgCameraControl::Open(const char* userId, bool local) {
  // Close must come before the new values are stored, since it needs the old userId_ and local_ to
  // remove the view and then clears both.
  if (HasVideo()) Close();
  userId_ = userId ? userId : "";
  local_ = local;
  const RECT& r = kCameraViewRect;
  if (local_)
    view_ = CALL_SESSION_EXPORT(PLMTVideo_AddLoc, -1, GetSafeHwnd(), r.left, r.top, r.right, r.bottom, 0, 0);
  else
    view_ = CALL_SESSION_EXPORT(PLMTVideo_AddRmtView, -1, userId_.c_str(), GetSafeHwnd(), r.left, r.top, r.right,
                                r.bottom, 0, 0);
  // Every failure becomes -1, the value for no view; 0 is a valid view.
  if (view_ < 0) view_ = -1;
  char caption[256];
  std::snprintf(caption, sizeof caption, local_ ? "Local Camera Control( %s )" : "Remote Camera Control( %s )",
                TheUserDirectory().GetAlias(userId_.c_str()).c_str());
  SetCaptionText(15, 11, caption);
  ShowWindow(SW_SHOW);
  Invalidate();
}

void CDlgCameraControl::Close() {
  // A local view is removed by its number alone, a remote one by user and number, so the members
  // are cleared only afterwards.
  if (view_ >= 0) {
    if (local_)
      CallSessionVoidExport(&SessionLibraryExports::PLMTVideo_RemoveAtLoc, "PLMTVideo_RemoveAtLoc", view_);
    else
      CallSessionVoidExport(&SessionLibraryExports::PLMTVideo_RemoveAtRmtView, "PLMTVideo_RemoveAtRmtView",
                            userId_.c_str(), view_);
  }
  view_ = -1;
  userId_.clear();
  local_ = false;
  if (m_hWnd) ShowWindow(SW_HIDE);
}

// Only hides the dialog and does not end it; the view stays until Close runs.
void CDlgCameraControl::OnCancel() { ShowWindow(SW_HIDE); }

// Buttons 0 to 8 are their own operation, while 9 and 10 change places: button 9 gives 10 and
// button 10 gives 9. Any other index gives -1, which OnButton ignores.
int CDlgCameraControl::OperationOfButton(int index) {
  if (index >= 0 && index <= 8) return index;
  if (index == 9) return 10;
  if (index == 10) return 9;
  return -1;
}

void CDlgCameraControl::OnButton(int index) {
  // Tested first, because OperationOfButton has no operation for the close button.
  if (index == kCloseButton) return OnCancel();
  const int operation = OperationOfButton(index);
  if (operation < 0) return;
  if (local_) {
    // A local move goes straight to the camera and is dropped when there is none.
    if (CameraControl* camera = GetCameraControl()) camera->Command(operation);
    return;
  }
  SendRemoteMove(operation);
}

void CDlgCameraControl::SendRemoteMove(int operation) {
  ConferenceController* controller = GetConferenceController();
  if (!controller) return;
  // Every other participant: the peer whose camera is shown obeys it, as
  // does any other participant whose camera control is on.
  std::vector<std::string> ids;
  controller->CollectOtherParticipantIds(ids);
  // Alone in the room the list is empty and nothing is sent.
  if (!ids.empty()) TheUserMessageChannel().SendUserMessage64To(ids, operation);
}

void CDlgCameraControl::DestroyButtons() {
  for (auto& button : buttons_) {
    // The button's window goes before its object, so messages sent during the destruction still
    // find the object.
    if (button && button->GetSafeHwnd()) button->DestroyWindow();
    button.reset();
  }
}

LRESULT CDlgCameraControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DIALOG_NOTIFY:
      // lParam carries the index of the pressed button, not its control id.
      OnButton(static_cast<int>(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      // A press anywhere on the dialog drags it.
      PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam);
      return 0;
    case WM_DESTROY:
      // The view is removed while the dialog's window still exists, since the session library was
      // given that window to draw in. The message then goes on to the base class.
      Close();
      DestroyButtons();
      break;
    default:
      break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}
