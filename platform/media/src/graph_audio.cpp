// The audio capture filter: a wave input device recording PCM in 100 ms
// blocks while the graph runs, each block handed on as it fills.
#include <cstring>

#include "graph_pins.h"
#include "plat/mmsystem.h"

namespace plat::media {
namespace {

// Records from one wave input device and passes each filled block to the filter's single output
// pin. OnRun opens the device, queues the buffers and starts it; OnWave then delivers each block
// and queues its buffer again, until Close ends the cycle. The format can be changed through the
// pin's stream configuration only while the filter is stopped, and OnRun works on a copy of it.
// format_ is guarded by mutex_, while running_ tells the callback whether to go on.
constexpr int kBuffers = 4;
constexpr int kBlockMs = 100;

// The format block is allocated here, so whoever receives the type must free it with
// FreeMediaType.
AM_MEDIA_TYPE PcmType(const WAVEFORMATEX& format) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_PCM;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = format.nBlockAlign;
  type.formattype = FORMAT_WaveFormatEx;
  type.cbFormat = sizeof(WAVEFORMATEX);
  type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
  std::memcpy(type.pbFormat, &format, sizeof(WAVEFORMATEX));
  return type;
}

// Returns a pointer into the type itself, valid only as long as its format block, or null when the
// block is absent, too short or of another kind.
const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE& type) {
  if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX)) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

class AudioCaptureFilter final : public Filter<IAMDroppedFrames, ISpecifyPropertyPages> {
 public:
  explicit AudioCaptureFilter(int device) : Filter(GUID_NULL), device_(device), config_(this) {
    capture_ = AddPin(u"Capture", PINDIR_OUTPUT);
    // Mono, 16000 samples a second, 16 bits: 2 bytes a sample make 32000 bytes a second.
    format_ = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
  }
  ~AudioCaptureFilter() override { Close(); }

  // The only pin is an output, so no incoming type is ever accepted.
  bool Accepts(const Pin&, const AM_MEDIA_TYPE&) override { return false; }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    std::lock_guard lock(mutex_);
    *type = PcmType(format_);
    return true;
  }
  void Receive(Pin&, const std::uint8_t*, std::size_t) override {}
  GUID Category(const Pin&) override { return PIN_CATEGORY_CAPTURE; }
  void* PinInterface(Pin&, REFIID iid) override {
    return iid == IID_IAMStreamConfig ? static_cast<IAMStreamConfig*>(&config_) : nullptr;
  }

  HRESULT GetPages(CAUUID* pages) override { return OfferPages({CLSID_AudioInputPropertyPage}, pages); }
  HRESULT GetNumDropped(LONG* dropped) override { return DeliveryCount::Dropped(dropped); }
  HRESULT GetNumNotDropped(LONG* delivered) override { return delivered_.NotDropped(delivered); }

 protected:
  void OnRun() override {
    WAVEFORMATEX format;
    {
      std::lock_guard lock(mutex_);
      format = format_;
    }
    if (waveInOpen(&in_, UINT(device_), &format, DWORD_PTR(&AudioCaptureFilter::OnWave), DWORD_PTR(this),
                   CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      // A null handle marks the device as closed, so the later Close has nothing to undo.
      in_ = nullptr;
      return;
    }
    // Rounded down to whole sample frames. The default format gives 3200 bytes; 22050 bytes a
    // second with 2-byte frames gives 2205, cut to 2204.
    const DWORD bytes = format.nAvgBytesPerSec * kBlockMs / 1000 / format.nBlockAlign * format.nBlockAlign;
    for (int i = 0; i < kBuffers; ++i) {
      buffers_[i].assign(bytes, 0);
      headers_[i] = WAVEHDR{reinterpret_cast<LPSTR>(buffers_[i].data()), bytes, 0, 0, 0, 0, nullptr, 0};
      waveInPrepareHeader(in_, &headers_[i], sizeof(WAVEHDR));
      // All buffers are queued before recording starts, so the device can fill the next while one
      // is being delivered.
      waveInAddBuffer(in_, &headers_[i], sizeof(WAVEHDR));
    }
    // Set before the start, because OnWave neither delivers nor requeues a block while it is
    // false.
    running_ = true;
    waveInStart(in_);
  }
  void OnStop() override { Close(); }

 private:
  class StreamConfig final : public EmbeddedStreamConfig {
   public:
    explicit StreamConfig(AudioCaptureFilter* filter)
        : EmbeddedStreamConfig(static_cast<IBaseFilter*>(filter), CLSID_AudioInputPropertyPage), filter_(filter) {}
    HRESULT SetFormat(AM_MEDIA_TYPE* type) override {
      if (!type) return E_POINTER;
      const WAVEFORMATEX* wave = WaveFormat(*type);
      if (type->majortype != MEDIATYPE_Audio || !wave ||
          waveInOpen(nullptr, UINT(filter_->device_), wave, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
        return VFW_E_INVALIDMEDIATYPE;
      if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
      std::lock_guard lock(filter_->mutex_);
      filter_->format_ = *wave;
      // Recomputed rather than taken from the caller, as OnRun sizes its blocks by it: 44100
      // samples of 4 bytes give 176400.
      filter_->format_.nAvgBytesPerSec = wave->nSamplesPerSec * wave->nBlockAlign;
      return S_OK;
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** type) override {
      if (!type) return E_POINTER;
      std::lock_guard lock(filter_->mutex_);
      AM_MEDIA_TYPE t = PcmType(filter_->format_);
      *type = CreateMediaType(&t);
      FreeMediaType(t);
      return *type ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetNumberOfCapabilities(int* count, int* capsBytes) override {
      if (!count || !capsBytes) return E_POINTER;
      *count = 1, *capsBytes = 128;
      return S_OK;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
      if (index != 0) return S_FALSE;
      if (caps) std::memset(caps, 0, 128);
      return GetFormat(type);
    }

   private:
    AudioCaptureFilter* filter_;
  };

  static void OnWave(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    auto* self = reinterpret_cast<AudioCaptureFilter*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    // Opening and closing send messages too, and those carry no block. Once running_ is false,
    // returned buffers are not queued again.
    if (message != WIM_DATA || !header || !self->running_) return;
    // A block without data is not delivered or counted, but its buffer still goes back to the
    // device.
    if (header->dwBytesRecorded) {
      ++self->delivered_.delivered;
      self->capture_->Deliver(reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBytesRecorded);
    }
    // Only after Deliver has returned, as the device may overwrite the buffer from here on.
    waveInAddBuffer(self->in_, header, sizeof(WAVEHDR));
  }

  // Returns once no block is being handed on.
  void Close() {
    // Makes a second call harmless: the destructor comes here even when OnStop already has.
    if (!in_) return;
    // Must come before the reset, which hands the queued buffers back through OnWave; they would
    // otherwise be queued again.
    running_ = false;
    waveInReset(in_);
    // Headers may be unprepared only once the device has given them back, and while it is still
    // open.
    for (auto& h : headers_) waveInUnprepareHeader(in_, &h, sizeof(WAVEHDR));
    waveInClose(in_);
    in_ = nullptr;
  }

  int device_;
  StreamConfig config_;
  Pin* capture_;
  std::mutex mutex_;
  WAVEFORMATEX format_{};
  HWAVEIN in_ = nullptr;
  std::atomic<bool> running_{false};
  // The headers point into these vectors, so they must not be resized while the device holds them.
  std::vector<std::uint8_t> buffers_[kBuffers];
  WAVEHDR headers_[kBuffers] = {};
  DeliveryCount delivered_;
};

}  // namespace

HRESULT CreateAudioCaptureFilter(int waveInDevice, REFIID iid, void** object) {
  if (waveInDevice < 0 || UINT(waveInDevice) >= waveInGetNumDevs()) return E_INVALIDARG;
  if (!object) return E_POINTER;
  auto* filter = new AudioCaptureFilter(waveInDevice);
  // Held across QueryInterface and then released either way, so after success the caller's
  // reference is the one that remains.
  filter->AddRef();
  const HRESULT hr = filter->QueryInterface(iid, object);
  filter->Release();
  return hr;
}

}  // namespace plat::media
