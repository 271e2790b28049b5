// The 17 exports of PLMTCamCtrl over the process's one camera mover.
#include <memory>

#include "CameraMover.h"

using camctrl::CameraMove;
using camctrl::CCameraMover;
using camctrl::kBusy;

namespace {

// Null until QuickCam_Initial succeeds in making a mover, and again after QuickCam_Release.
std::unique_ptr<CCameraMover> g_mover;

// Initialises COM on the thread that loads the library, released at unload.
struct ComForTheLoadingThread {
  ComForTheLoadingThread() { CoInitialize(nullptr); }
  ~ComForTheLoadingThread() { CoUninitialize(); }
} g_com;

// The mover when a camera was found (nothing is touched otherwise).
CCameraMover* Camera() { return g_mover && g_mover->Found() ? g_mover.get() : nullptr; }

// Without a camera the answer is 0 although nothing is queued. The flags are copied from the
// axis's range now, so the worker needs only the queued entry.
HRESULT Queue(LONG property, LONG value) {
  CCameraMover* mover = Camera();
  if (!mover) return 0;
  if (mover->Running()) return kBusy;
  mover->moves.push_back({property, value, mover->RangeOf(property).flags});
  return 0;
}

// Empties the queue, queues the values of one axis and starts the worker.
HRESULT Walk(LONG property, const std::vector<LONG>& values) {
  CCameraMover* mover = Camera();
  if (!mover) return 0;
  if (mover->Running()) return kBusy;
  mover->moves.clear();
  for (LONG v : values) mover->moves.push_back({property, v, mover->RangeOf(property).flags});
  return mover->Start();
}

// Blocks the caller: the move is followed by a settle wait, bounded so that a refusing head cannot
// hold the thread.
HRESULT Offset(LONG property, LONG value) {
  CCameraMover* mover = Camera();
  if (!mover) return 0;
  const LONG flags = mover->RangeOf(property).flags;
  mover->SetAxis(property, value, flags, false);
  mover->SettleWait(property, flags, true);
  return 0;
}

}  // namespace

extern "C" {

HRESULT QuickCam_Initial() {
  // A worker of the former mover still uses that object, so it must end before the assignment
  // below destroys it.
  if (g_mover) {
    g_mover->Stop();
    g_mover->WaitForWorkerEnd();
  }
  g_mover = std::make_unique<CCameraMover>();
  // Without a stop event no worker could be stopped, so no mover is kept and later calls find no
  // camera.
  if (!g_mover->stopEvent) {
    g_mover.reset();
    return 0;
  }
  return g_mover->FindCamera();
}

void QuickCam_Release() {
  if (!g_mover) return;
  g_mover->Stop();
  g_mover->WaitForWorkerEnd();  // a worker that outlived Stop's 5 s still uses the mover
  g_mover.reset();
}

int QuickCam_IsLPDevice() { return Camera() ? 1 : 0; }

HRESULT QuickCam_MoveOrigin() {
  if (CCameraMover* mover = Camera()) mover->MoveOrigin();
  return 0;
}

HRESULT QuickCam_OffsetPanCW(long step) { return Offset(CameraControl_Pan, LONG(step)); }
// Tilt runs against the sign of step: 5 lowers the tilt value by 5.
HRESULT QuickCam_OffsetTiltCW(long step) { return Offset(CameraControl_Tilt, LONG(-step)); }

HRESULT QuickCam_OffsetZoom(long step) {
  CCameraMover* mover = Camera();
  return mover ? mover->OffsetZoom(LONG(step)) : 0;
}

// The callback lives in the mover, so it must be set after QuickCam_Initial, which starts with a
// fresh mover and no callback.
void QuickCam_CallbackCmpleted(QuickCamCompletion callback, unsigned long value1, unsigned long value2) {
  if (!g_mover) return;
  g_mover->completion = callback;
  g_mover->value1 = value1;
  g_mover->value2 = value2;
}

HRESULT QuickCam_MovePanCW(int towardMinimum) {
  CCameraMover* mover = Camera();
  // The 0 is never queued: without a camera Walk returns before it looks at the values.
  return Walk(CameraControl_Pan, {mover ? (towardMinimum ? mover->pan.minimum : mover->pan.maximum) : 0});
}

HRESULT QuickCam_MoveTiltCW(int towardMaximum) {
  CCameraMover* mover = Camera();
  // The flag works the other way round from pan: nonzero goes to the maximum here, to the minimum
  // there.
  return Walk(CameraControl_Tilt, {mover ? (towardMaximum ? mover->tilt.maximum : mover->tilt.minimum) : 0});
}

HRESULT QuickCam_Zoom(int down) {
  CCameraMover* mover = Camera();
  if (!mover) return 0;
  // Checked before the read so that a busy call leaves the current values alone; Walk checks
  // again.
  if (mover->Running()) return kBusy;
  mover->ReadCurrentValues();
  return Walk(CameraControl_Zoom, camctrl::ZoomWalk(mover->currentZoom, mover->zoom, down != 0));
}

HRESULT QuickCam_InitialStack() {
  CCameraMover* mover = Camera();
  if (!mover) return 0;
  if (mover->Running()) return kBusy;
  mover->moves.clear();
  return 0;
}

HRESULT QuickCam_PushPanCW(long step) { return Queue(CameraControl_Pan, LONG(step)); }
HRESULT QuickCam_PushTiltCW(long step) { return Queue(CameraControl_Tilt, LONG(-step)); }
// The signed step is queued as it stands; unlike OffsetZoom, nothing adds the current zoom to it.
HRESULT QuickCam_PushZoom(long step, int negate) { return Queue(CameraControl_Zoom, LONG(negate ? -step : step)); }

HRESULT QuickCam_Start() {
  CCameraMover* mover = Camera();
  return mover ? mover->Start() : 0;
}

void QuickCam_Stop() {
  if (g_mover) g_mover->Stop();
}

}  // extern "C"
