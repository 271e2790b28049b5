// The one camera mover of the process: the head's interfaces, its ranges and
// current values, the queue of moves and the worker thread that carries it out.
//
// Threads: immediate moves run on the caller's thread; the worker owns a
// private copy of the queue and calls the completion callback. The caller
// touches the queue only while the worker does not run (the running flag,
// set before the thread starts). stopEvent is the only signal to the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "PLMTCamCtrl.h"
#include "plat/com.h"
#include "plat/dshow.h"

namespace camctrl {

inline constexpr HRESULT kBusy = HRESULT_BUSY;  // 0x800700AA

struct AxisRange {
  LONG minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
};

struct CameraMove {
  LONG property = 0;  // 0 pan, 1 tilt, 3 zoom
  LONG value = 0;
  LONG flags = 0;
};

// The zoom walk from `current` toward the end of the range in `step`s: down
// to the minimum, or up to the maximum. A step of 0 or less gives only `current`.
std::vector<LONG> ZoomWalk(LONG current, const AxisRange& range, bool down);

class CCameraMover {
 public:
  CCameraMover();
  ~CCameraMover();
  CCameraMover(const CCameraMover&) = delete;
  CCameraMover& operator=(const CCameraMover&) = delete;

  // Searches the devices; the result of QuickCam_Initial.
  HRESULT FindCamera();
  bool Found() const { return bool(cameraControl); }

  void ReadCurrentValues();
  const AxisRange& RangeOf(LONG property) const;
  // Sets an axis (the maker's zoom property when the standard zoom is refused), then pauses 10 ms.
  HRESULT SetAxis(LONG property, LONG value, LONG flags, bool absolute);
  // The maker's zoom property: its fourth word set to value, or moved by it.
  void SetVendorZoom(LONG value, bool absolute);
  HRESULT OffsetZoom(LONG step);
  // Waits until the device takes moves of that axis again (or stopEvent, or,
  // when bounded, 5 s of clock time).
  void SettleWait(LONG property, LONG flags, bool bounded);
  HRESULT MoveOrigin();

  bool Running() const { return running.load() != 0; }
  // Starts the worker over the queue; kBusy while one runs.
  HRESULT Start();
  // Signals the worker and waits for it up to 5 s; resets stopEvent.
  void Stop();
  // Waits for the end of a worker thread (Release).
  void WaitForWorkerEnd();

  plat::ComPtr<IAMCameraControl> cameraControl;
  plat::ComPtr<IKsPropertySet> propertySet;
  AxisRange pan, tilt, zoom;
  LONG currentPan = 0, currentTilt = 0, currentZoom = 0;
  unsigned long value1 = 0, value2 = 0;
  QuickCamCompletion completion = nullptr;
  std::list<CameraMove> moves;
  std::atomic<int> running{0};
  HANDLE stopEvent = nullptr;

 private:
  void Work();
  void Pause(DWORD ms);

  HANDLE pause_ = nullptr;  // never signalled: pauses run on the platform clock
  std::mutex workerLock_;
  std::condition_variable workerEnded_;
  int workers_ = 0;  // worker threads not yet ended
  std::atomic<std::thread::id> workerThread_{};
};

}  // namespace camctrl
