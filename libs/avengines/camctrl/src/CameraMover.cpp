/*
 * Finds a camera head among the video input devices through DirectShow and moves it, either at
 * once on the caller's thread or from a queue on a detached worker. FindCamera supplies the
 * interfaces and ranges that the moves rely on, so it must succeed in finding a head first. Start
 * hands the queue to Work, which pairs each pan or tilt with SettleWait, as MoveOrigin does on the
 * caller's thread; both watch the same stop event. The running flag guards the queue, while a
 * separate worker count tells the destructor when the thread has let go of the object.
 */
#include "CameraMover.h"

#include <cstring>
#include <string>
#include <thread>

#include "plat/kernel.h"
#include "plat/text.h"

namespace camctrl {

namespace {

// A settle wait on the caller's thread gives up after 5 s of tries (rounds
// of a 100 ms pause and a 10 ms look at the stop event).
constexpr int kSettleGiveUpRounds = 5000 / 110;

// On false, name keeps its old value: the device has no readable property bag or its name is not a
// string. The text is copied before VariantClear frees it.
bool NameOf(IMoniker* moniker, std::string* name) {
  plat::ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid()))) return false;
  VARIANT value;
  VariantInit(&value);
  const bool ok = SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR;
  if (ok) *name = plat::Utf8FromBstr(value.bstrVal);
  VariantClear(&value);
  return ok;
}

}  // namespace

std::vector<LONG> ZoomWalk(LONG current, const AxisRange& range, bool down) {
  std::vector<LONG> walk;
  // With a step of 0 or less v would never pass the bound and the loops below would not end
  // properly.
  if (range.step <= 0) return {current};
  // The current value is the first entry, and the range's end is reached only by whole steps: 155
  // down to 100 by 10 stops at 105. A current value already past the bound gives an empty walk.
  if (down)
    for (LONG v = current; v >= range.minimum; v -= range.step) walk.push_back(v);
  else
    for (LONG v = current; v <= range.maximum; v += range.step) walk.push_back(v);
  return walk;
}

CCameraMover::CCameraMover()
    : stopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)), pause_(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CCameraMover::~CCameraMover() {
  // The worker is detached and uses both handles, so they may be closed only after it has ended.
  // This wait does not signal a stop; callers wanting a quick end call Stop first.
  WaitForWorkerEnd();
  CloseHandle(stopEvent);
  CloseHandle(pause_);
}

void CCameraMover::Pause(DWORD ms) { WaitForSingleObject(pause_, ms); }

// The result tells whether the last step tried went well, not whether a camera was found; Found()
// answers that. A usable camera followed by a device with an unreadable name gives 0 with the
// camera kept.
HRESULT CCameraMover::FindCamera() {
  plat::ComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                devices.OutVoid());
  if (FAILED(hr)) return hr;
  plat::ComPtr<IEnumMoniker> monikers;
  // An empty device category answers S_FALSE, which SUCCEEDED would accept, hence the comparison
  // with S_OK.
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.Out(), 0) != S_OK) return 1;
  bool lastStepOk = true;
  plat::ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
    std::string name;
    lastStepOk = NameOf(moniker.Get(), &name);
    if (!lastStepOk || name.find("QuickCam") == std::string::npos) continue;
    // A later match replaces an earlier one.
    cameraControl.Reset();
    propertySet.Reset();
    pan = tilt = zoom = {};
    plat::ComPtr<IBaseFilter> filter;
    lastStepOk = SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.OutVoid()));
    if (!lastStepOk) continue;
    lastStepOk = SUCCEEDED(filter->QueryInterface(IID_IAMCameraControl, cameraControl.OutVoid()));
    if (!lastStepOk) {
      cameraControl.Reset();
      continue;
    }
    for (auto [property, range] : {std::pair{CameraControl_Pan, &pan}, std::pair{CameraControl_Tilt, &tilt},
                                   std::pair{CameraControl_Zoom, &zoom}}) {
      // A local copy keeps a refused axis at zeros, and the break leaves the axes after it at
      // zeros too.
      AxisRange r;
      if (FAILED(cameraControl->GetRange(property, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags))) break;
      *range = r;
    }
    ReadCurrentValues();
    lastStepOk = SUCCEEDED(filter->QueryInterface(IID_IKsPropertySet, propertySet.OutVoid()));
    if (!lastStepOk) propertySet.Reset();
  }
  return lastStepOk ? 1 : 0;
}

void CCameraMover::ReadCurrentValues() {
  if (!cameraControl) return;
  LONG flags = 0;
  // A refused pan or tilt leaves the values after it as they were; a refused zoom becomes 0, so
  // OffsetZoom then aims at the step itself.
  if (FAILED(cameraControl->Get(CameraControl_Pan, &currentPan, &flags))) return;
  if (FAILED(cameraControl->Get(CameraControl_Tilt, &currentTilt, &flags))) return;
  if (FAILED(cameraControl->Get(CameraControl_Zoom, &currentZoom, &flags))) currentZoom = 0;
}

const AxisRange& CCameraMover::RangeOf(LONG property) const {
  return property == CameraControl_Pan ? pan : property == CameraControl_Tilt ? tilt : zoom;
}

void CCameraMover::SetVendorZoom(LONG value, bool absolute) {
  if (!propertySet) return;
  std::int32_t words[4] = {};
  DWORD returned = 0;
  const bool read = SUCCEEDED(
      propertySet->Get(PROPSETID_VENDOR_ZOOM, VENDOR_ZOOM_PROPERTY, nullptr, 0, words, sizeof words, &returned));
  if (!read) std::memset(words, 0, sizeof words);  // the first three words go back as read, or zero
  // With 100 read, a relative 10 writes 110 and an absolute 10 writes 10. After a failed read
  // there is no base, so value is written as it is.
  words[3] = absolute || !read ? value : words[3] + value;
  propertySet->Set(PROPSETID_VENDOR_ZOOM, VENDOR_ZOOM_PROPERTY, nullptr, 0, words, sizeof words);
}

HRESULT CCameraMover::SetAxis(LONG property, LONG value, LONG flags, bool absolute) {
  const HRESULT hr = cameraControl->Set(property, value, flags);
  if (FAILED(hr) && property == CameraControl_Zoom) SetVendorZoom(value, absolute);
  Pause(10);
  return hr;
}

HRESULT CCameraMover::OffsetZoom(LONG step) {
  ReadCurrentValues();
  // The standard zoom goes to current + step; the maker's property, when the
  // standard one is refused, moves once by step.
  const HRESULT hr = cameraControl->Set(CameraControl_Zoom, currentZoom + step, zoom.flags);
  if (FAILED(hr)) SetVendorZoom(step, false);
  Pause(10);
  return 0;
}

// Probes with a move of +1 until the device accepts it, then takes it back with -1. Bounded waits
// end after 5000 / 110 = 45 refused rounds.
void CCameraMover::SettleWait(LONG property, LONG flags, bool bounded) {
  if (WaitForSingleObject(stopEvent, 10) == WAIT_OBJECT_0) return;
  for (int round = 1;; ++round) {
    const HRESULT hr = cameraControl->Set(property, 1, flags);
    Pause(100);
    if (SUCCEEDED(hr)) {
      cameraControl->Set(property, -1, flags);
      Pause(100);
      return;
    }
    if (WaitForSingleObject(stopEvent, 10) == WAIT_OBJECT_0) return;
    // A device that keeps refusing (unplugged) must not hold the caller's thread for ever.
    if (bounded && round >= kSettleGiveUpRounds) return;
  }
}

HRESULT CCameraMover::MoveOrigin() {
  ResetEvent(stopEvent);
  SetAxis(CameraControl_Zoom, 100, zoom.flags, true);
  const struct {
    LONG property, value;
  } steps[] = {{CameraControl_Pan, 200}, {CameraControl_Tilt, 100}, {CameraControl_Pan, -60}, {CameraControl_Tilt, -30}};
  for (const auto& step : steps) {
    const LONG flags = RangeOf(step.property).flags;
    SetAxis(step.property, step.value, flags, false);
    SettleWait(step.property, flags, true);
  }
  return 0;
}

HRESULT CCameraMover::Start() {
  int idle = 0;
  // Only one caller can turn 0 into 1. The stop event is reset after that, so a refused Start
  // cannot wipe out a stop meant for the running worker.
  if (!running.compare_exchange_strong(idle, 1)) return kBusy;
  ResetEvent(stopEvent);
  {
    std::lock_guard lock(workerLock_);
    // Counted before the thread exists, so WaitForWorkerEnd cannot miss a worker that has not
    // begun to run.
    ++workers_;
  }
  try {
    std::thread([this] { Work(); }).detach();
  } catch (...) {
    // No thread: nothing runs, so nothing may stay "busy".
    std::lock_guard lock(workerLock_);
    --workers_;
    running = 0;
  }
  return 0;
}

void CCameraMover::Work() {
  workerThread_ = std::this_thread::get_id();
  int cancelled = 0;
  const std::list<CameraMove> work(moves.begin(), moves.end());
  moves.clear();
  for (const CameraMove& move : work) {
    if (WaitForSingleObject(stopEvent, 10) == WAIT_OBJECT_0) {
      cancelled = 1;
      break;
    }
    SetAxis(move.property, move.value, move.flags, false);
    if (move.property != CameraControl_Zoom) SettleWait(move.property, move.flags, false);
  }
  // Cleared before the callback, so the callback may fill the queue and start again; the count
  // drops after it, so a release also waits for the callback.
  running = 0;
  if (completion) completion(unsigned(cancelled), value1, value2);
  // Notifying under the lock keeps a waiter from returning, and destroying the mover, before
  // notify_all is done.
  std::lock_guard lock(workerLock_);
  --workers_;
  workerEnded_.notify_all();
}

void CCameraMover::Stop() {
  if (Running()) {
    SetEvent(stopEvent);
    for (int i = 0; i < 50 && Running(); ++i) Pause(100);
  }
  ResetEvent(stopEvent);
}

void CCameraMover::WaitForWorkerEnd() {
  if (workerThread_.load() == std::this_thread::get_id()) return;  // the completion callback itself
  std::unique_lock lock(workerLock_);
  workerEnded_.wait(lock, [this] { return workers_ == 0; });
}

}  // namespace camctrl
