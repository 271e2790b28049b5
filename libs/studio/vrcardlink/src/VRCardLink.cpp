// VRCardLink's exports: the device list, start and stop of a card's input,
// the input callback object that converts each frame, and the one converted-
// frame callback (see include/VRCardLink.h).
#include "VRCardLink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CardPictures.h"
#include "plat/capturecard.h"
#include "plat/com.h"
#include "plat/text.h"

namespace {

using plat::ComPtr;
using plmt::vrcard::ConvertedFrame;

constexpr int kMaxModelName = 259;
// Frames beyond this side are refused: no card delivers them, and the
// pictures of one would be out of all proportion.
constexpr int kMaxSide = 8192;

// The library's initialisation: the component core for this (loading)
// thread, multithreaded, for as long as the library is loaded.
struct ComApartment {
  ComApartment() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~ComApartment() { CoUninitialize(); }
} g_apartment;

// The converted-frame callback and its context, one pair under one lock. A
// delivery holds the lock, so once a change has returned no delivery of the
// old pair begins (the lock is recursive: a callback may change the pair).
struct Delivery {
  std::recursive_mutex mutex;
  VRCardLinkConvertedCallback callback = nullptr;
  void* context = nullptr;
} g_delivery;

void Deliver(ConvertedFrame& frame, int width, int height) {
  std::lock_guard lock(g_delivery.mutex);
  if (g_delivery.callback)
    g_delivery.callback(frame.picture.data(), frame.yuv.data(), width, height, g_delivery.context);
}

class InputCallback;

struct Device {
  ComPtr<ICaptureCard> card;
  std::string modelName;
  ComPtr<ICaptureCardInput> input;
  ComPtr<ICaptureCardOutput> output;
  InputCallback* callback = nullptr;
  std::atomic<int> width{720};
  std::atomic<int> height{486};
  std::atomic<int> rowBytes{0};
  int timeScale = 100;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  // A card still streaming (never stopped, e.g. at exit) may still call the
  // callback object: it is cut loose from this record first.
  ~Device();
};

// The card's callback: count 1 at creation, IUnknown and its own interface
// only; it frees itself at 0. Detach ends its tie to the device record (after
// a frame in hand), so a card that still holds it reaches nothing.
class InputCallback final : public ICaptureCardInputCallback {
 public:
  explicit InputCallback(Device* device) : device_(device) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICaptureCardInputCallback) {
      *object = static_cast<ICaptureCardInputCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT VideoInputFrameArrived(ICaptureCardVideoInputFrame* frame) override {
    if (!frame) return S_OK;
    std::lock_guard lock(mutex_);
    if (!device_) return S_OK;
    if (frame->GetPixelFormat() != kCardPixelFormat8BitYuv) return E_INVALIDARG;
    void* bytes = nullptr;
    if (HRESULT hr = frame->GetBytes(&bytes); FAILED(hr)) return hr;
    const LONG width = frame->GetWidth(), height = frame->GetHeight(), rowBytes = frame->GetRowBytes();
    // Rows are stepped by the frame's own length, which must hold the row.
    if (!bytes || width <= 0 || height <= 0 || width % 2 != 0 || width > kMaxSide || height > kMaxSide ||
        rowBytes < 2 * width)
      return E_INVALIDARG;
    device_->rowBytes = rowBytes;
    device_->width = width;
    device_->height = height;
    // The pictures belong to this frame: two cards never share them.
    ConvertedFrame converted;
    plmt::vrcard::ConvertFrame(static_cast<const std::uint8_t*>(bytes), width, height, rowBytes, &converted);
    Deliver(converted, width, height);
    return S_OK;
  }

  void Detach() {
    std::lock_guard lock(mutex_);
    device_ = nullptr;
  }

 private:
  std::atomic<ULONG> references_{1};
  std::mutex mutex_;
  Device* device_;
};

// The device list; the exports are called from the studio's thread.
std::mutex g_devicesMutex;
std::vector<std::unique_ptr<Device>> g_devices;

Device* DeviceAt(int index) {
  std::lock_guard lock(g_devicesMutex);
  return index >= 0 && std::size_t(index) < g_devices.size() ? g_devices[std::size_t(index)].get() : nullptr;
}

void DropCallback(Device& d) {
  if (!d.callback) return;
  d.callback->Detach();
  d.callback->Release();
  d.callback = nullptr;
}

Device::~Device() { DropCallback(*this); }

// Takes down what a failed start set up.
void TakeDown(Device& d) {
  if (d.output) {
    d.output->StopScheduledPlayback(0, nullptr, 0);
    d.output->DisableVideoOutput();
  }
  if (d.input) {
    d.input->StopStreams();
    d.input->DisableVideoInput();
  }
  DropCallback(d);
  d.input.Reset();
  d.output.Reset();
}

}  // namespace

extern "C" {

HRESULT VRCardLink_Initial() {
  ComPtr<ICaptureCardIterator> iterator;
  HRESULT hr =
      CoCreateInstance(CLSID_CaptureCardIterator, nullptr, CLSCTX_ALL, IID_ICaptureCardIterator, iterator.OutVoid());
  if (FAILED(hr)) return hr;
  HRESULT last = 0;
  ComPtr<ICaptureCard> card;
  while (iterator->Next(card.Out()) == S_OK && card) {
    BSTR name = nullptr;
    last = card->GetModelName(&name);
    if (SUCCEEDED(last)) {
      auto device = std::make_unique<Device>();
      device->card = card;
      const std::string text = plat::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name ? name : u"")));
      device->modelName = text.substr(0, plat::Utf8CutLength(text, kMaxModelName));
      std::lock_guard lock(g_devicesMutex);
      g_devices.push_back(std::move(device));
    }
    SysFreeString(name);
  }
  return last;
}

void VRCardLink_Release() {
  std::vector<std::unique_ptr<Device>> devices;
  {
    std::lock_guard lock(g_devicesMutex);
    devices.swap(g_devices);
  }
  for (auto& d : devices) {
    d->input.Reset();
    d->output.Reset();
    d->card.Reset();
    DropCallback(*d);
  }
}

int VRCardLink_GetDeviceCount() {
  std::lock_guard lock(g_devicesMutex);
  return int(g_devices.size());
}

int VRCardLink_DeviceInit(int device, int width, int height) {
  Device* d = DeviceAt(device);
  if (!d) return 0;
  d->width = width;
  d->height = height;
  return 1;
}

HRESULT VRCardLink_Start(int device, int) {
  Device* d = DeviceAt(device);
  if (!d) return 0;
  if (d->callback) return E_UNEXPECTED;  // already started
  HRESULT hr = d->card->QueryInterface(IID_ICaptureCardInput, d->input.OutVoid());
  if (SUCCEEDED(hr)) hr = d->card->QueryInterface(IID_ICaptureCardOutput, d->output.OutVoid());
  if (SUCCEEDED(hr)) {
    d->callback = new InputCallback(d);
    hr = d->input->SetCallback(d->callback);
  }
  if (SUCCEEDED(hr)) hr = d->input->EnableVideoInput(kCardDisplayModeNtsc, kCardPixelFormat8BitYuv, 0);
  if (SUCCEEDED(hr)) hr = d->input->StartStreams();
  if (FAILED(hr)) TakeDown(*d);
  return hr;
}

int VRCardLink_Stop(int device, int removeCallback) {
  Device* d = DeviceAt(device);
  if (!d) return 0;
  if (removeCallback && d->input) d->input->SetCallback(nullptr);
  DropCallback(*d);
  if (d->input) {
    d->input->StopStreams();
    d->input->DisableVideoInput();
  }
  if (d->output) {
    d->output->StopScheduledPlayback(0, nullptr, d->timeScale);
    d->output->DisableVideoOutput();
  }
  return 1;
}

void VRCardLink_SetVideoConvertedCallback(void* callback, void* context) {
  std::lock_guard lock(g_delivery.mutex);
  g_delivery.callback = reinterpret_cast<VRCardLinkConvertedCallback>(callback);
  g_delivery.context = context;
}

void VRCardLink_MakeBothImage(char* plainOut, char* keyedOut, int width, int height, unsigned char* camera,
                              unsigned char* key, int sourceWidth, int sourceHeight, int tolerance,
                              unsigned long background) {
  plmt::vrcard::MakeBothImage(plainOut, keyedOut, width, height, camera, key, sourceWidth, sourceHeight, tolerance,
                              background);
}

}  // extern "C"
