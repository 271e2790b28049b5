// The camera head adapter: pad commands to library moves.
#include "CameraControlAdapter.h"

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "SessionLibraries.h"

namespace {

// __VA_OPT__ adds the comma only when there are arguments, so QuickCam_Start and
// QuickCam_OffsetPanCW can share the macro.
#define CAMERA_CALL(name, ...) CALL_SESSION_EXPORT(name, HRESULT(0) __VA_OPT__(, ) __VA_ARGS__)

void IgnoreCompletion(unsigned int, unsigned long, unsigned long) {}

// The 3 x 3 pad and the two zoom keys. A diagonal is a queued pan and tilt
// walked by the library's worker; the others are immediate moves.
enum class Move { Queued, Tilt, Pan, Origin, Zoom };
// For a Zoom entry, pan carries the zoom step and tilt is unused.
struct PadCommand {
  Move move;
  long pan;
  long tilt;
};
// Indexed directly by the command number, so the order is fixed: 0 to 8 walk the pad row by row,
// then 9 and 10 zoom. Command 2, for example, is a queued pan of 10 with a tilt of -10.
constexpr PadCommand kPad[] = {
    {Move::Queued, -10, -10}, {Move::Tilt, 0, -5},    {Move::Queued, 10, -10}, {Move::Pan, -5, 0},
    {Move::Origin, 0, 0},     {Move::Pan, 5, 0},      {Move::Queued, -10, 10}, {Move::Tilt, 0, 5},
    {Move::Queued, 10, 10},   {Move::Zoom, 10, 0},    {Move::Zoom, -10, 0},
};

}  // namespace

// Does nothing while a handle is held. Only a positive result counts as a handle; anything else
// leaves 0, so a later Open tries again.
void CameraControlAdapter::Open() {
  if (handle_) return;
  const HRESULT result = CALL_SESSION_EXPORT(QuickCam_Initial, 0);
  handle_ = result > 0 ? int(result) : 0;
  if (handle_)
    CallSessionVoidExport(&SessionLibraryExports::QuickCam_CallbackCmpleted, "QuickCam_CallbackCmpleted",
                          &IgnoreCompletion, static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)),
                          0ul);
}

void CameraControlAdapter::Close() {
  if (handle_) CallSessionVoidExport(&SessionLibraryExports::QuickCam_Release, "QuickCam_Release");
  handle_ = 0;
}

// Without permission the handle reads as 0, which also stops Command. Close tests handle_ itself
// and so still releases the library after the permission is gone.
int CameraControlAdapter::GetHandle() { return TheSettings().CameraControlPermitted ? handle_ : 0; }

void CameraControlAdapter::Command(int command) {
  if (command < 0 || command > 10 || !GetHandle()) return;
  const PadCommand& pad = kPad[command];
  switch (pad.move) {
    case Move::Queued:
      // A diagonal still walking is emptied first; when that fails the new
      // one is dropped.
      if (CAMERA_CALL(QuickCam_InitialStack) != 0) return;
      // Both axes are pushed before the start, so the walk has the whole diagonal.
      CAMERA_CALL(QuickCam_PushPanCW, pad.pan);
      CAMERA_CALL(QuickCam_PushTiltCW, pad.tilt);
      CAMERA_CALL(QuickCam_Start);
      return;
    case Move::Tilt: CAMERA_CALL(QuickCam_OffsetTiltCW, pad.tilt); return;
    case Move::Pan: CAMERA_CALL(QuickCam_OffsetPanCW, pad.pan); return;
    case Move::Origin: CAMERA_CALL(QuickCam_MoveOrigin); return;
    case Move::Zoom: CAMERA_CALL(QuickCam_OffsetZoom, pad.pan); return;
  }
}

// Without a controller the permission is 0. An empty device name is not looked up, but "always"
// still grants it.
void CameraControlAdapter::UpdatePermission(const std::string& currentDevice) {
  ConferenceController* controller = GetConferenceController();
  TheSettings().CameraControlPermitted =
      controller && (controller->IsCameraUser("always") ||
                     (!currentDevice.empty() && controller->IsCameraUser(currentDevice.c_str())))
          ? 1
          : 0;
}

void CameraControlAdapter::ClearPermission() { TheSettings().CameraControlPermitted = 0; }

CameraControlAdapter& TheCameraControlAdapter() {
  static CameraControlAdapter adapter;
  return adapter;
}
