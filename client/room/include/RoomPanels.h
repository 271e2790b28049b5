// The child panels of the in-conference window, one small interface per kind
// (dialog id) holding exactly the operations the window calls, and the one
// registry through which the window creates them. The room issue that builds
// a kind derives its panel from the kind's interface and registers a factory
// (RegisterRoomPanel); a kind without a factory stays null and the window
// skips every call through it. Tests register fakes the same way.
// Everything runs on the window thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "plat/afx.h"

// Dialog ids of the kinds the room window creates.
enum RoomPanelKind : UINT {
  kVolumePanelKind = 135,
  kRecordPanelKind = 137,
  kMobileClientListKind = 140,
  kDocShareKind = 143,
  kSidePanelKind = 145,
  kMobileVideoPanelKind = 166,
  kSharedFolderKind = 187,
  kParticipantPanelKind = 188,
  kLectureVideoPanelKind = 190,
  kVideoViewKind = 199,
  kVideoAssignPanelKind = 213,
  kTwoVideoPanelKind = 252,
  kVideoTypePanelKind = 265,
  kCameraControlKind = 19247,
  kNetworkCheckKind = 19254,
  kEnlargedVideoKind = 19255,
  kVideoGridKind = 19261,
  kFullScreenLectureKind = 19267,
};

// Where and how a panel is made: the room window, the parent it is made a
// child of (the room window unless the table says otherwise), its rectangle
// in the parent's client area, its seat for the per-seat families (-1 for
// the others) and whether it starts shown.
struct RoomPanelPlace {
  CWnd* room = nullptr;
  CWnd* parent = nullptr;
  CRect rect;
  int seat = -1;
  bool visible = true;
  // A floating pop-up owned by the parent, its rectangle in screen coordinates.
  bool floating = false;
};

// What every panel is to the window: an object that owns its window. The
// window destroys the panel's window (when it has one), then deletes the panel.
class RoomPanel {
 public:
  virtual ~RoomPanel() = default;
  virtual CWnd* Window() = 0;
};

// ----- the kinds and the operations the window calls on them

class IVolumePanel : public RoomPanel {  // 135
 public:
  virtual void SetMicMute(bool /*mute*/) {}
  virtual void SetSpeakerMute(bool /*mute*/) {}
  virtual void SetMuteFlags(int /*microphone*/, int /*speaker*/) {}
  virtual void ApplyAudioState(int /*micMute*/, int /*speakerMute*/, int /*micVolume*/, int /*speakerVolume*/,
                               int /*keep*/) {}
};
class IRecordPanel : public RoomPanel {          // 137
 public:
  virtual bool IsRecording() const { return false; }
  virtual void StopRecording() {}
};
class IMobileClientList : public RoomPanel {  // 140
 public:
  virtual void RefreshList() {}
  virtual void AddMobileUser(const char* /*userId*/) {}
  virtual void RemoveMobileUser(const char* /*userId*/) {}
  virtual void RefreshTiles() {}
  virtual void ForwardLocation(const char* /*userId*/, int /*value*/) {}
};
class IDocSharePanel : public RoomPanel {  // 143, the document window
 public:
  // Sends the shared web address to a newcomer.
  virtual void SendSharedAddressTo(const char* /*userId*/) {}
  virtual void RefreshViews() {}
};
// The participant rows of the side panel (lecture editions) and of the
// participant panel: camera and microphone are 1 when the record's flag is 'N'.
class IParticipantRows {
 public:
  virtual ~IParticipantRows() = default;
  virtual void AddParticipant(const char* /*userId*/, const char* /*alias*/, int /*camera*/, int /*microphone*/) {}
  virtual void RemoveParticipant(const char* /*userId*/) {}
  virtual void SetTalkMark(const char* /*userId*/) {}
  virtual void ClearTalkMark(const char* /*userId*/) {}
  virtual void ClearAllTalkMarks() {}
  virtual void MovePresenterMark(const char* /*oldId*/, const char* /*newId*/) {}
  virtual void RefreshRights() {}
};
class ISidePanel : public RoomPanel, public IParticipantRows {};  // 145
class IMobileVideoPanel : public RoomPanel {  // 166
 public:
  virtual void SetMode(int /*mode*/) {}
  virtual void NextMode() {}
  virtual void OnParticipantAdded(const char* /*userId*/) {}
  virtual void HidePartner() {}
  virtual int GetMode() const { return 0; }
  virtual bool IsShown() const { return false; }
};
class ISharedFolderPanel : public RoomPanel {};      // 187
class IParticipantPanel : public RoomPanel, public IParticipantRows {};  // 188
class ILectureVideoPanel : public RoomPanel {        // 190
 public:
  virtual void Show(int /*command*/) {}
  virtual void RebuildAll() {}
  virtual void UpdateAlias(const char* /*userId*/) {}
  // The stored show command (SW_SHOW is its "fifth state").
  virtual int GetShowCommand() const { return 0; }
};
class IVideoViewPanel : public RoomPanel {  // 199 and the 19255 windows
 public:
  virtual void Attach(const char* /*userId*/, bool /*local*/) {}
  virtual void AttachAt(const char* /*userId*/, bool /*local*/, CPoint /*point*/) {}
  virtual void Detach() {}
  virtual bool HasVideo() const { return false; }
  virtual std::string GetUserId() const { return {}; }
  virtual void Reset() {}
};
class IVideoAssignPanel : public RoomPanel {  // 213
 public:
  virtual void Rebuild() {}
  virtual void SyncMainSpeaker() {}
  virtual void CloseEnlargedView() {}
  virtual bool GetSlotScreenRect(int /*slot*/, CRect& /*rect*/) { return false; }
  virtual void OnStatusText(const char* /*text*/) {}
  virtual void SetMyAudio(int /*on*/) {}
  virtual void SetMyCamera(int /*on*/) {}
  virtual int SetMyAudioState(int /*micMute*/, int /*speakerMute*/, int /*micVolume*/, int /*speakerVolume*/,
                              int /*keep*/) {
    return 0;
  }
};
class ITwoVideoPanel : public RoomPanel {  // 252
 public:
  virtual void Show(int /*command*/) {}
  virtual void Rebuild() {}
  virtual bool IsShown() const { return false; }
};
class IVideoTypePanel : public RoomPanel {  // 265
 public:
  virtual void AssignVideo(const char* /*userId*/, bool /*local*/) {}
  virtual void ClearVideo() {}
};
class ICameraControlPanel : public RoomPanel {  // 19247
 public:
  virtual void Open(const char* /*userId*/, bool /*local*/) {}
  virtual void Close() {}
  virtual bool HasVideo() const { return false; }
  // The seat's participant left: the dialog is closed.
  virtual void Reset() {}
};
class INetworkCheckPanel : public RoomPanel {     // 19254
 public:
  virtual void SetUser(const char* /*userId*/) {}
  virtual void ClearUser() {}
};
class IVideoGridPanel : public RoomPanel {  // 19261
 public:
  virtual void AddUser(const char* /*userId*/) {}
  virtual void RemoveUser(const char* /*userId*/) {}
  virtual bool GetUserRect(const char* /*userId*/, CRect& /*rect*/) { return false; }
  virtual void Show() {}
  virtual void Hide() {}
};
class IFullScreenLecturePanel : public RoomPanel {  // 19267, the exit bar
 public:
  virtual void ShowFullScreen() {}
  virtual void HideFullScreen() {}
  virtual void CloseUserVideo() {}
  virtual bool IsShownFullScreen() const { return false; }
};

// ----- the registry

using RoomPanelFactory = std::function<std::unique_ptr<RoomPanel>(const RoomPanelPlace&)>;

// Installs (or with an empty factory removes) the factory of a kind.
void RegisterRoomPanel(UINT kind, RoomPanelFactory factory);
bool IsRoomPanelRegistered(UINT kind);
// A new panel of the kind at the place; null when no factory is registered
// or the factory made nothing.
std::unique_ptr<RoomPanel> CreateRoomPanel(UINT kind, const RoomPanelPlace& place);

// ----- commands of the window that other groups build

// A menu command of the room window whose dialog another group builds (the
// invite dialog of "Invite..." 32829): the window runs the registered
// handler of a WM_COMMAND id it does not handle itself.
using RoomCommandHandler = std::function<void(CWnd* room)>;
// Installs (or with an empty handler removes) the handler of a command id.
void RegisterRoomCommand(UINT id, RoomCommandHandler handler);
// Runs the handler of `id`; false when none is registered.
bool RunRoomCommand(UINT id, CWnd* room);

// The panel as its kind's interface; null for a missing panel or one of
// another kind, so that `if (auto* p = As<IVideoGridPanel>(grid_)) p->Show();`
// skips absent panels.
template <class Kind>
Kind* As(const std::unique_ptr<RoomPanel>& panel) {
  return dynamic_cast<Kind*>(panel.get());
}
