// The room's own camera, the timers of the window and the leave question.
#include <algorithm>

#include "ConfRoom.h"
#include "ConferenceController.h"
#include "RoomEnvironment.h"

// Returns 1 when the camera runs or none is needed, 0 when it could not start or must wait. The
// early returns leave captureRunning_ and the media sending as they were. EndOutsideCapture also
// comes through here to take the camera back.
int CDlgConfRoom::StartLocalCapture() {
  RoomEnvironment& env = TheRoomEnvironment();
  RoomPaneVideo& media = TheRoomPaneVideo();
  const std::string self = env.SelfId();
  // 1. SiteCode 46 waits for its connect dialog.
  if (env.Site() == 46 && !videoAllowed46_) return 0;
  // 2. No camera needed.
  if (env.VideoOffOption() || env.IsSupporter(self) || env.IsMonitor(self) || env.MonitorMode()) return 1;
  // 3.
  const int drivers = media.CaptureDriverCount();
  if (!media.HasVideoEngine() || drivers <= 0) return 0;
  // 4. The camera: asked once when there are several and none is stored.
  int index = env.CameraIndex();
  // A negative index means that no camera is stored; a negative answer from the choice ends the
  // start without storing anything.
  if (index < 0) {
    index = drivers >= 2 ? env.ChooseCamera(drivers) : 0;
    if (index < 0) return 0;
  }
  // A stored index can outlive its camera: index 2 with a single driver becomes 0, and that is
  // what gets stored.
  if (index >= drivers) index = 0;
  env.SetCameraIndex(index);
  // 5. A size the camera does not offer falls back to 176 x 144, kept.
  int width = env.CaptureWidth();
  int height = env.CaptureHeight();
  if (!media.IsSupportedSize(index, width, height)) {
    width = 176;
    height = 144;
    env.SetCaptureSize(width, height);
  }
  // 6.
  const bool running = media.StartCapture(index, width, height, env.FrameRate(), env.VideoQualityOption());
  // Recorded and passed on after a failed start too, so an earlier true does not linger.
  captureRunning_ = running;
  UpdateMediaSending();
  return running ? 1 : 0;
}

// The sharing poll is not listed, since it has to keep firing.
bool CDlgConfRoom::IsOneShotTimer(UINT_PTR id) {
  return id == kRoomStartTimer || id == kDelayedStartTimer || id == 6 || id == 7 || id == kOrganiserTimer ||
         id == 10 || id == kLoginKindTimer;
}

void CDlgConfRoom::OnRoomTimer(UINT_PTR id) {
  if (id == kOrganiserTimer) {
    if (controller_) controller_->PostMessage(WM_LEAVE_CONFERENCE, 0, 0);
  } else if (id == kLoginKindTimer) {
    // The leave rules run here before the message is posted, the same order as in ConfirmLeave.
    RunLeaveRules();
    if (controller_) controller_->PostMessage(WM_LEAVE_CONFERENCE, 0, kLoginKindLeaveReason);
  } else if (id == kSharingPollTimer) {
    PollSharingState();
  }
}

int CDlgConfRoom::ConfirmLeave() {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  // Sites 45 and 46 ask even when the option switches the question off.
  if (site == 45 || site == 46 || !env.NoLeaveConfirmationOption()) {
    if (!env.AskYesNo(this, "Do you want to exit from this conference room?")) return 0;
    if (site == 46)
      if (auto* mobile = As<IMobileVideoPanel>(mobileVideo_); mobile && mobileVideo_->Window() &&
                                                              mobileVideo_->Window()->GetSafeHwnd())
        mobileVideo_->Window()->ShowWindow(SW_HIDE);
  }
  RunLeaveRules();
  if (controller_) controller_->PostMessage(WM_LEAVE_CONFERENCE, 0, 0);
  return 1;
}
