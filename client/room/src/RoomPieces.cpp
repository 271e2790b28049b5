// The room window's pieces whose dialogs the lobby group builds, registered
// with the room's registries so that the window only has to place and call them.
#include "RoomPieces.h"

#include "ConfRoom.h"
#include "ConferenceController.h"
#include "DlgCameraControl.h"
#include "DlgInviteUsers.h"
#include "DlgVolumePanel.h"
#include "Log.h"
#include "RoomPanels.h"
#include "UserMessageChannel.h"

namespace {

// Supplies the room window with two panels and an invite command that it reaches only through its
// registries. InstallLobbyRoomPieces registers one maker per panel kind, and each call of a maker
// builds a fresh piece owning its dialog. Calls on the panel interfaces pass straight to that
// dialog, while button changes in the volume panel travel back to the room through a callback. The
// invite command runs a modal dialog and sends the chosen users the current room's key.
constexpr UINT kInviteCommand = 32829;

// The volume panel as the room window holds it.
class VolumePanelPiece : public IVolumePanel {
 public:
  explicit VolumePanelPiece(const RoomPanelPlace& place) : panel_(place.parent) {
    // A button's new state goes to the room's participant panel.
    panel_.SetAudioStateSink([room = place.room](int micOn, int speakerOn, int micVolume, int speakerVolume) {
      if (auto* window = dynamic_cast<CDlgConfRoom*>(room)) {
        window->ForwardAudioStateToParticipantPanel(micOn, speakerOn, micVolume, speakerVolume, 0);
      }
    });
    // If creation fails the piece still exists and Window() still returns a non-null pointer, so
    // callers have to test the window handle, not just the pointer.
    if (!panel_.Create(IDD_VOLUME_PANEL, place.parent)) return;
    panel_.MoveWindow(place.rect.left, place.rect.top, place.rect.Width(), place.rect.Height());
    panel_.ShowWindow(place.visible ? SW_SHOW : SW_HIDE);
  }
  CWnd* Window() override { return &panel_; }
  void SetMicMute(bool mute) override { panel_.SetMicMute(mute); }
  void SetSpeakerMute(bool mute) override { panel_.SetSpeakerMute(mute); }
  void ApplyAudioState(int micMute, int speakerMute, int micVolume, int speakerVolume, int keep) override {
    panel_.ApplyAudioState(micMute != 0, speakerMute != 0, micVolume, speakerVolume, keep != 0);
  }
  void SetMuteFlags(int micOn, int speakerOn) override { panel_.SetMuteFlags(micOn, speakerOn); }

 private:
  CDlgVolumePanel panel_;
};

// One seat's camera control dialog, created hidden with the room's panes.
class CameraControlPiece : public ICameraControlPanel {
 public:
  explicit CameraControlPiece(const RoomPanelPlace& place) : dialog_(place.parent) {
    dialog_.Create(IDD_CAMERA_CONTROL, place.parent);
  }
  CWnd* Window() override { return &dialog_; }
  void Open(const char* userId, bool local) override { dialog_.Open(userId, local); }
  void Close() override { dialog_.Close(); }
  bool HasVideo() const override { return dialog_.HasVideo(); }
  void Reset() override { dialog_.Close(); }

 private:
  CDlgCameraControl dialog_;
};

}  // namespace

// Returns the invited ids only once the message was sent. Cancelling, choosing nobody, having no
// controller and a failed send all give an empty list.
std::vector<std::string> RunInviteCommand(CWnd* room) {
  CDlgInviteUsers dialog(room);
  if (dialog.DoModal() != IDOK || dialog.GetChosen().empty()) return {};
  ConferenceController* controller = GetConferenceController();
  if (!controller) return {};
  const int roomNumber = controller->GetRoomKey();
  if (!TheUserMessageChannel().SendUserMessage1To(dialog.GetChosen(), roomNumber)) {
    WriteLog("Invitation to room %d not sent", roomNumber);
    return {};
  }
  return dialog.GetChosen();
}

void InstallLobbyRoomPieces() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The command has no use for the list of invited ids, so the wrapper drops it.
  RegisterRoomCommand(kInviteCommand, [](CWnd* room) { RunInviteCommand(room); });
  RegisterRoomPanel(kVolumePanelKind, [](const RoomPanelPlace& place) -> std::unique_ptr<RoomPanel> {
    return std::make_unique<VolumePanelPiece>(place);
  });
  RegisterRoomPanel(kCameraControlKind, [](const RoomPanelPlace& place) -> std::unique_ptr<RoomPanel> {
    return std::make_unique<CameraControlPiece>(place);
  });
}
