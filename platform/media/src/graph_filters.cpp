// The filters of the capture graph: camera, colour converter, sample
// grabber, splitter (for cameras without a preview pin) and video renderer.
#include <cstring>
#include <deque>

extern "C" {
#include <libswscale/swscale.h>
}

#include "cameras.h"
#include "graph_pins.h"
#include "plat/clock.h"
#include "plat/vfw.h"

namespace plat::media {
namespace {

// Carries pictures from a camera stream to a window through filters that take a frame in Receive
// and pass it on with Deliver. Converter, grabber and splitter have an output type to offer only
// once their input is connected, so a graph is built from the camera downwards. The helpers at the
// top translate between AM_MEDIA_TYPE and CameraMode for the camera and the converter. Frames
// arrive on a streaming thread while settings and painting happen elsewhere, so the camera's
// format, the grabber's buffer and the renderer's newest frame are kept under a mutex.
constexpr REFERENCE_TIME kDefaultPeriod = 333333;  // 30 frames per second

GUID SubtypeGuid(Subtype subtype) {
  switch (subtype) {
    case Subtype::kRgb24: return MEDIASUBTYPE_RGB24;
    case Subtype::kYuy2: return MEDIASUBTYPE_YUY2;
    case Subtype::kMjpg: return MEDIASUBTYPE_MJPG;
  }
  return GUID_NULL;
}

// The reverse of SubtypeGuid. For an unknown GUID it returns false and leaves *subtype as it was.
bool SubtypeOf(const GUID& guid, Subtype* subtype) {
  if (guid == MEDIASUBTYPE_RGB24) return *subtype = Subtype::kRgb24, true;
  if (guid == MEDIASUBTYPE_YUY2) return *subtype = Subtype::kYuy2, true;
  if (guid == MEDIASUBTYPE_MJPG) return *subtype = Subtype::kMjpg, true;
  return false;
}

// The camera mode a video type describes, if it is one of ours.
bool ModeOf(const AM_MEDIA_TYPE& type, CameraMode* mode) {
  const VIDEOINFOHEADER* info = VideoInfo(type);
  const bool video = type.majortype == MEDIATYPE_Video || type.majortype == MEDIATYPE_Interleaved;
  // The subtype is stored before the size is checked, so after a false result mode may be partly
  // filled and must not be used.
  if (!info || !video || !SubtypeOf(type.subtype, &mode->subtype)) return false;
  mode->width = info->bmiHeader.biWidth;
  // A negative height marks a top-down picture: -240 is taken as 240. The mode does not keep the
  // direction.
  mode->height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  return mode->width > 0 && mode->height > 0;
}

// The type returned owns a format block; whoever receives it must free it with FreeMediaType, as
// GetStreamCaps does.
AM_MEDIA_TYPE TypeOfMode(const CameraMode& mode, REFERENCE_TIME period) {
  return VideoType(SubtypeGuid(mode.subtype), mode.width, mode.height, period, DWORD(mode.MaxFrameBytes()));
}

// ------------------------------------------------------------------ camera

class CameraFilter final
    : public Filter<IAMCameraControl, IKsPropertySet, IAMDroppedFrames, ISpecifyPropertyPages> {
 public:
  // Preview and analog pins exist just for cameras whose description asks for them. Otherwise
  // their pointers stay null, which the other methods test for.
  explicit CameraFilter(std::shared_ptr<CameraDevice> camera)
      : Filter(GUID_NULL), camera_(std::move(camera)), configs_{StreamConfig(this), StreamConfig(this)},
        dialogs_(this) {
    capture_ = AddPin(u"Capture", PINDIR_OUTPUT);
    if (camera_->description.previewPin) preview_ = AddPin(u"Preview", PINDIR_OUTPUT);
    if (camera_->description.crossbar) analogIn_ = AddPin(u"Analog Video In", PINDIR_INPUT);
    // The format starts as the first mode listed, or as 160x120 RGB24 for a camera that lists
    // none.
    format_ = TypeOfMode(camera_->modes.empty() ? CameraMode{160, 120, Subtype::kRgb24} : camera_->modes[0],
                         kDefaultPeriod);
    // SetFormat insists on the major type held here, so such a camera stays interleaved whatever
    // format is chosen later.
    if (camera_->description.interleaved) format_.majortype = MEDIATYPE_Interleaved;
  }

  // A capture card brings its crossbar and tuner into the graph it joins.
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    // The filter joins first because the graph connects pins of filters it already holds, and the
    // call below connects analogIn_.
    const HRESULT hr = Filter::JoinFilterGraph(graph, name);
    if (analogIn_ && graph) AttachCaptureCardInputs(graph, analogIn_);
    return hr;
  }
  ~CameraFilter() override {
    // The stream's callback uses this filter's pins and delivered_. Members are destroyed in
    // reverse order, delivered_ before stream_, so the stream has to be ended by hand first.
    stream_.reset();
    FreeMediaType(format_);
  }

  // PinOwner
  bool Accepts(const Pin& pin, const AM_MEDIA_TYPE& type) override {
    return &pin == analogIn_ && type.majortype == MEDIATYPE_AnalogVideo;
  }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    std::lock_guard lock(mutex_);
    // Copies the format block as well, so the caller's type stays valid when SetFormat later
    // replaces format_.
    return SUCCEEDED(CopyMediaType(type, &format_));
  }
  void Receive(Pin&, const std::uint8_t*, std::size_t) override {}
  GUID Category(const Pin& pin) override {
    if (&pin == analogIn_) return PIN_CATEGORY_ANALOGVIDEOIN;
    return &pin == capture_ ? PIN_CATEGORY_CAPTURE : PIN_CATEGORY_PREVIEW;
  }
  void* PinInterface(Pin& pin, REFIID iid) override {
    if (&pin == analogIn_) return nullptr;
    // Entry 0 belongs to the capture pin and entry 1 to the preview pin.
    StreamConfig& config = configs_[&pin == capture_ ? 0 : 1];
    // The cast comes before the pointer turns into void*, because the receiver will use it as an
    // IAMStreamConfig without any further conversion.
    if (iid == IID_IAMStreamConfig) return static_cast<IAMStreamConfig*>(&config);
    return nullptr;
  }

  // IAMCameraControl
  HRESULT GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* defaultValue, LONG* flags) override {
    // An unsupported property is reported before the pointers are checked, and cameras without a
    // head support none.
    const CameraHead::Range* r = RangeOf(property);
    if (!r) return E_PROP_ID_UNSUPPORTED;
    if (!minimum || !maximum || !step || !defaultValue || !flags) return E_POINTER;
    *minimum = r->minimum, *maximum = r->maximum, *step = r->step, *defaultValue = r->defaultValue, *flags = r->flags;
    return S_OK;
  }
  HRESULT Set(LONG property, LONG value, LONG) override {
    if (!camera_->head) return E_PROP_ID_UNSUPPORTED;
    // A busy head gets its own code, so a caller can tell "try again" from a refusal. Refused
    // values and unknown properties share the same code.
    switch (camera_->head->Set(property, value)) {
      case CameraHead::Result::kOk: return S_OK;
      case CameraHead::Result::kBusy: return HRESULT_BUSY;
      case CameraHead::Result::kRefused: break;
    }
    return E_PROP_ID_UNSUPPORTED;
  }
  HRESULT Get(LONG property, LONG* value, LONG* flags) override {
    if (!value || !flags) return E_POINTER;
    long v = 0;
    if (!camera_->head || !camera_->head->Get(property, &v)) return E_PROP_ID_UNSUPPORTED;
    *value = LONG(v), *flags = CameraControl_Flags_Manual;
    return S_OK;
  }

  // IKsPropertySet: the maker's zoom property.
  HRESULT Set(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataBytes) override {
    if (set != PROPSETID_VENDOR_ZOOM || !camera_->head) return E_PROP_SET_UNSUPPORTED;
    if (id != VENDOR_ZOOM_PROPERTY) return E_PROP_ID_UNSUPPORTED;
    // The property is four 32-bit words with the zoom in the last, bytes 12 to 15. It is copied
    // with memcpy since the caller's buffer need not be aligned for integers.
    if (!data || dataBytes < 16) return E_POINTER;
    std::int32_t words[4];
    std::memcpy(words, data, 16);
    return camera_->head->Set(CameraControl_Zoom, words[3], true) == CameraHead::Result::kOk ? S_OK : E_FAIL;
  }
  HRESULT Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataBytes, DWORD* returned) override {
    if (set != PROPSETID_VENDOR_ZOOM || !camera_->head) return E_PROP_SET_UNSUPPORTED;
    if (id != VENDOR_ZOOM_PROPERTY) return E_PROP_ID_UNSUPPORTED;
    if (!data || dataBytes < 16) return E_POINTER;
    // Stays 0 in the reply if the head does not report a zoom.
    long zoom = 0;
    camera_->head->Get(CameraControl_Zoom, &zoom);
    const std::int32_t words[4] = {0, 0, 0, std::int32_t(zoom)};
    std::memcpy(data, words, 16);
    if (returned) *returned = 16;
    return S_OK;
  }
  HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
    if (set != PROPSETID_VENDOR_ZOOM || !camera_->head) return E_PROP_SET_UNSUPPORTED;
    if (id != VENDOR_ZOOM_PROPERTY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = 3;  // get and set
    return S_OK;
  }

  // ISpecifyPropertyPages
  HRESULT GetPages(CAUUID* pages) override { return OfferPages({CLSID_CameraPropertyPage}, pages); }

  // IAMDroppedFrames
  HRESULT GetNumDropped(LONG* dropped) override { return DeliveryCount::Dropped(dropped); }
  HRESULT GetNumNotDropped(LONG* delivered) override { return delivered_.NotDropped(delivered); }

 protected:
  // Only a camera with an older driver answers for its dialogs.
  void* FindOther(REFIID iid) override {
    if (iid == IID_IAMVfwCaptureDialogs && camera_->description.olderDriverDialogs)
      return static_cast<IAMVfwCaptureDialogs*>(&dialogs_);
    return nullptr;
  }
  void OnRun() override {
    CameraMode mode;
    REFERENCE_TIME period;
    {
      // Mode and period are copied under the lock, which is released before the stream is made, so
      // format queries need not wait for the camera to start.
      std::lock_guard lock(mutex_);
      if (!ModeOf(format_, &mode)) return;
      // ModeOf has succeeded, so the type is known to have a video header and the pointer needs no
      // check.
      period = VideoInfo(format_)->AvgTimePerFrame;
    }
    stream_ = std::make_unique<CameraStream>(camera_, mode, period, GetClock().NowMs(),
                                             [this](const std::uint8_t* data, std::size_t bytes, std::uint32_t) {
                                               // Counts frames of the camera and not deliveries:
                                               // one frame sent to both pins adds 1.
                                               ++delivered_.delivered;
                                               capture_->Deliver(data, bytes);
                                               if (preview_) preview_->Deliver(data, bytes);
                                             });
  }
  void OnStop() override { stream_.reset(); }

 private:
  // IAMStreamConfig of one pin (both pins share the camera's format), with
  // its stream format page.
  class StreamConfig final : public EmbeddedStreamConfig {
   public:
    explicit StreamConfig(CameraFilter* filter)
        : EmbeddedStreamConfig(static_cast<IBaseFilter*>(filter), CLSID_StreamFormatPropertyPage), filter_(filter) {}
    HRESULT SetFormat(AM_MEDIA_TYPE* type) override { return filter_->SetFormat(type); }
    HRESULT GetFormat(AM_MEDIA_TYPE** type) override {
      if (!type) return E_POINTER;
      // The format belongs to the filter, so its mutex is used. The caller receives a copy of its
      // own, to be freed with DeleteMediaType.
      std::lock_guard lock(filter_->mutex_);
      *type = CreateMediaType(&filter_->format_);
      return *type ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetNumberOfCapabilities(int* count, int* capsBytes) override {
      if (!count || !capsBytes) return E_POINTER;
      *count = int(filter_->camera_->modes.size());
      *capsBytes = 128;  // the caps record of this layer is not filled
      return S_OK;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
      if (!type) return E_POINTER;
      const auto& modes = filter_->camera_->modes;
      // S_FALSE marks the end for callers that count the index upwards; *type is not written then.
      if (index < 0 || std::size_t(index) >= modes.size()) return S_FALSE;
      AM_MEDIA_TYPE t = TypeOfMode(modes[std::size_t(index)], kDefaultPeriod);
      *type = CreateMediaType(&t);
      // CreateMediaType has made a full copy, so the format block of the temporary type must still
      // be freed.
      FreeMediaType(t);
      // Clears as many bytes as GetNumberOfCapabilities reports, so caps must point to at least
      // 128.
      if (caps) std::memset(caps, 0, 128);
      return *type ? S_OK : E_OUTOFMEMORY;
    }

   private:
    CameraFilter* filter_;
  };

  // The dialogs of an older driver: the format dialog is the capture pin's
  // stream format page, source and display the camera page.
  class VfwDialogs final : public IAMVfwCaptureDialogs {
   public:
    explicit VfwDialogs(CameraFilter* filter) : filter_(filter) {}
    // The three IUnknown methods go to the filter. The dialogs are a member of it, so a reference
    // to them has to keep the whole filter alive, and queries find the filter's other interfaces.
    HRESULT QueryInterface(REFIID iid, void** object) override { return filter_->QueryInterface(iid, object); }
    ULONG AddRef() override { return filter_->AddRef(); }
    ULONG Release() override { return filter_->Release(); }
    HRESULT HasDialog(int dialog) override {
      return dialog == VfwCaptureDialog_Format || dialog == VfwCaptureDialog_Source ||
                     dialog == VfwCaptureDialog_Display
                 ? S_OK
                 : S_FALSE;
    }
    HRESULT ShowDialog(int dialog, HWND parent) override {
      // HasDialog answers S_FALSE for an unknown dialog, which is a success code, so the test is
      // against S_OK.
      if (HasDialog(dialog) != S_OK) return E_INVALIDARG;
      HRESULT applied = S_OK;
      if (dialog != VfwCaptureDialog_Format)
        return RunPropertyFrame(parent, 30, 30, dialog == VfwCaptureDialog_Source ? "Video Source" : "Video Display",
                                static_cast<IBaseFilter*>(filter_), CLSID_CameraPropertyPage, &applied);
      const HRESULT hr = RunPropertyFrame(parent, 30, 30, "Video Format",
                                          static_cast<IAMStreamConfig*>(&filter_->configs_[0]),
                                          CLSID_StreamFormatPropertyPage, &applied);
      // A format the stream refused is reported as VFW_E_CANNOT_CONNECT. Other failures of
      // applying go through unchanged, and if nothing failed there, the result of the frame itself
      // is returned.
      return applied == VFW_E_INVALIDMEDIATYPE ? VFW_E_CANNOT_CONNECT : FAILED(applied) ? applied : hr;
    }

   private:
    CameraFilter* filter_;
  };

  // A synthetic camera draws its picture at any size up to kMaxSide, in a
  // subtype it lists (YUY2 needs an even width); the type is kept as given,
  // frames carry their true size.
  HRESULT SetFormat(AM_MEDIA_TYPE* type) {
    static constexpr int kMaxSide = 4096;
    if (!type) return E_POINTER;
    // OnRun hands the mode to the stream once, at the start, so a change while running would make
    // the type disagree with the frames.
    if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
    CameraMode mode;
    if (!ModeOf(*type, &mode) || type->majortype != format_.majortype) return VFW_E_INVALIDMEDIATYPE;
    bool listed = false;
    for (const CameraMode& m : camera_->modes) listed |= m.subtype == mode.subtype;
    // YUY2 stores its colour for pairs of pixels, so a width of 641 is refused where 640 passes.
    // The limits are inclusive: 4096 is still accepted.
    if (!listed || mode.width > kMaxSide || mode.height > kMaxSide || (mode.subtype == Subtype::kYuy2 && mode.width % 2))
      return VFW_E_INVALIDMEDIATYPE;
    // A connected stream keeps going only in a format its downstream filter takes.
    if ((capture_->IsConnected() && capture_->Peer()->QueryAccept(type) != S_OK) ||
        VideoInfo(*type)->AvgTimePerFrame < 0)
      return VFW_E_INVALIDMEDIATYPE;
    // Taken only now, after the connected pin has been asked, because Offer locks the same mutex,
    // which is not recursive.
    std::lock_guard lock(mutex_);
    // The old format block must go first, since the copy overwrites the pointer to it.
    FreeMediaType(format_);
    CopyMediaType(&format_, type);
    return S_OK;
  }

  const CameraHead::Range* RangeOf(LONG property) const {
    if (!camera_->head) return nullptr;
    switch (property) {
      case CameraControl_Pan: return &CameraHead::kPan;
      case CameraControl_Tilt: return &CameraHead::kTilt;
      case CameraControl_Zoom: return &CameraHead::kZoom;
      default: return nullptr;
    }
  }

  std::shared_ptr<CameraDevice> camera_;
  StreamConfig configs_[2];
  VfwDialogs dialogs_;
  // The pin pointers are borrowed: the Filter base owns the pins that AddPin returns.
  Pin* capture_ = nullptr;
  Pin* preview_ = nullptr;
  Pin* analogIn_ = nullptr;
  std::mutex mutex_;
  AM_MEDIA_TYPE format_{};
  std::unique_ptr<CameraStream> stream_;
  DeliveryCount delivered_;
};

// ------------------------------------------------------------------ converter

// Any camera format in, 24-bit RGB of the same size out.
class ColourConverter final : public Filter<> {
 public:
  ColourConverter() : Filter(CLSID_Colour) {
    input_ = AddPin(u"Input", PINDIR_INPUT);
    output_ = AddPin(u"XForm Out", PINDIR_OUTPUT);
  }
  bool Accepts(const Pin&, const AM_MEDIA_TYPE& type) override {
    CameraMode mode;
    return ModeOf(type, &mode);
  }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    CameraMode mode;
    if (!input_->IsConnected() || !ModeOf(input_->Type(), &mode)) return false;
    const REFERENCE_TIME period = VideoInfo(input_->Type())->AvgTimePerFrame;
    // Rows are padded to a multiple of four bytes, as DIBs require: 161 pixels take 483 bytes,
    // padded to 484, so 120 rows make 58080. Receive sizes its buffer by the same formula, and the
    // two must stay equal.
    const DWORD bytes = DWORD(((std::size_t(mode.width) * 3 + 3) & ~std::size_t(3)) * std::size_t(mode.height));
    *type = VideoType(MEDIASUBTYPE_RGB24, mode.width, mode.height, period, bytes);
    return true;
  }
  void Receive(Pin&, const std::uint8_t* data, std::size_t bytes) override {
    CameraMode mode;
    if (!ModeOf(input_->Type(), &mode)) return;
    rgb_.resize(((std::size_t(mode.width) * 3 + 3) & ~std::size_t(3)) * std::size_t(mode.height));
    // A frame that cannot be converted is dropped, so nothing half decoded is passed on.
    if (ConvertToRgb24(mode, data, bytes, rgb_.data())) output_->Deliver(rgb_.data(), rgb_.size());
  }

 private:
  Pin* input_;
  Pin* output_;
  std::vector<std::uint8_t> rgb_;  // streaming thread only
};

// ------------------------------------------------------------------ grabber

class SampleGrabber final : public Filter<ISampleGrabber> {
 public:
  SampleGrabber() : Filter(CLSID_SampleGrabber) {
    input_ = AddPin(u"Input", PINDIR_INPUT);
    output_ = AddPin(u"Output", PINDIR_OUTPUT);
  }
  ~SampleGrabber() override {
    FreeMediaType(wanted_);
    if (callback_) callback_->Release();
  }
  // Fields of wanted_ that are GUID_NULL match anything. With just the major type set to video,
  // any subtype and format type is accepted, and before SetMediaType every type is.
  bool Accepts(const Pin&, const AM_MEDIA_TYPE& type) override {
    std::lock_guard lock(mutex_);
    if (wanted_.majortype != GUID_NULL && wanted_.majortype != type.majortype) return false;
    if (wanted_.subtype != GUID_NULL && wanted_.subtype != type.subtype) return false;
    if (wanted_.formattype != GUID_NULL && wanted_.formattype != type.formattype) return false;
    return true;
  }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    return input_->IsConnected() && SUCCEEDED(CopyMediaType(type, &input_->Type()));
  }
  void Receive(Pin&, const std::uint8_t* data, std::size_t bytes) override {
    ISampleGrabberCB* callback;
    {
      std::lock_guard lock(mutex_);
      // Once a one-shot frame has been taken, later frames are neither stored nor passed
      // downstream until SetOneShot is called again.
      if (done_) return;
      if (buffering_) buffer_.assign(data, data + bytes);
      // Set while handling the frame that was waited for; that frame still reaches the callback
      // and the output.
      if (oneShot_) done_ = true;
      callback = callback_;
      // The reference keeps the callback alive if SetCallback replaces it meanwhile. BufferCB is
      // called without the mutex, so it may itself call GetCurrentBuffer, which locks it.
      if (callback) callback->AddRef();
      ++frames_;
    }
    if (callback) {
      const VIDEOINFOHEADER* info = VideoInfo(input_->Type());
      // The time is in seconds, from periods of 100 ns. frames_ has already been raised, so with a
      // period of 400000 the first frame gets 0.04 and the 25th gets 1.0.
      const double time = info ? double(frames_) * double(info->AvgTimePerFrame) / 1e7 : 0.0;
      // The callback sees the frame itself and not a copy, so anything it changes there is also
      // what the output delivers.
      callback->BufferCB(time, const_cast<BYTE*>(data), LONG(bytes));
      callback->Release();
    }
    output_->Deliver(data, bytes);
  }

  HRESULT SetOneShot(BOOL oneShot) override {
    std::lock_guard lock(mutex_);
    oneShot_ = oneShot != 0;
    // Arms the grabber anew, even when the mode stays the same.
    done_ = false;
    return S_OK;
  }
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override {
    if (!type) return E_POINTER;
    std::lock_guard lock(mutex_);
    FreeMediaType(wanted_);
    wanted_ = AM_MEDIA_TYPE{};
    // Just the three GUIDs are taken over, not the format block, so wanted_ owns no memory and the
    // caller's type stays the caller's.
    wanted_.majortype = type->majortype, wanted_.subtype = type->subtype, wanted_.formattype = type->formattype;
    return S_OK;
  }
  HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override {
    if (!type) return E_POINTER;
    if (!input_->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CopyMediaType(type, &input_->Type());
  }
  HRESULT SetBufferSamples(BOOL buffer) override {
    std::lock_guard lock(mutex_);
    buffering_ = buffer != 0;
    return S_OK;
  }
  HRESULT GetCurrentBuffer(LONG* bytes, LONG* buffer) override {
    if (!bytes) return E_POINTER;
    std::lock_guard lock(mutex_);
    // Succeeds once buffering is on and a frame has come in since then or from an earlier buffered
    // run.
    if (!buffering_ || buffer_.empty()) return E_INVALIDARG;
    // With a null buffer the call is a size query: for a 320x240 RGB24 frame it sets *bytes to
    // 230400. The caller allocates that much and calls again with *bytes as the room available.
    if (!buffer) return *bytes = LONG(buffer_.size()), S_OK;
    if (std::size_t(*bytes) < buffer_.size()) return E_OUTOFMEMORY;
    std::memcpy(buffer, buffer_.data(), buffer_.size());
    *bytes = LONG(buffer_.size());
    return S_OK;
  }
  HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) override {
    // Only BufferCB, selected by 1, is supported. A null callback is accepted with any value and
    // removes the current one.
    if (callback && which != 1) return E_NOTIMPL;
    // The callback is changed only while no frame is being handed over.
    std::lock_guard lock(mutex_);
    // The new reference is taken before the old one is dropped, so setting the same callback again
    // cannot delete it in between.
    if (callback) callback->AddRef();
    if (callback_) callback_->Release();
    callback_ = callback;
    return S_OK;
  }

 private:
  Pin* input_;
  Pin* output_;
  std::mutex mutex_;
  AM_MEDIA_TYPE wanted_{};
  ISampleGrabberCB* callback_ = nullptr;
  bool oneShot_ = false, done_ = false, buffering_ = false;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t frames_ = 0;
};

// ------------------------------------------------------------------ splitter

// Splits one stream into a capture and a preview stream (cameras without a
// preview pin).
class SmartTee final : public Filter<> {
 public:
  SmartTee() : Filter(GUID_NULL) {
    input_ = AddPin(u"Input", PINDIR_INPUT);
    capture_ = AddPin(u"Capture", PINDIR_OUTPUT);
    preview_ = AddPin(u"Preview", PINDIR_OUTPUT);
  }
  // Sets no condition of its own, since frames pass unchanged; both outputs offer the input's
  // type.
  bool Accepts(const Pin&, const AM_MEDIA_TYPE&) override { return true; }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    return input_->IsConnected() && SUCCEEDED(CopyMediaType(type, &input_->Type()));
  }
  GUID Category(const Pin& pin) override {
    if (&pin == capture_) return PIN_CATEGORY_CAPTURE;
    if (&pin == preview_) return PIN_CATEGORY_PREVIEW;
    return GUID_NULL;
  }
  void Receive(Pin&, const std::uint8_t* data, std::size_t bytes) override {
    // Both branches get the same memory one after the other, capture first, without a copy.
    capture_->Deliver(data, bytes);
    preview_->Deliver(data, bytes);
  }

 private:
  Pin* input_;
  Pin* capture_;
  Pin* preview_;
};

// ------------------------------------------------------------------ renderer

constexpr UINT kNewFrameMessage = WM_APP + 0x301;
constexpr char kRendererClass[] = "PlatVideoRenderer";

// Draws the newest 24-bit frame into a child window of its owner. Frames
// arrive on the streaming thread; the window paints on its own thread.
class VideoRenderer final : public Filter<IVideoWindow> {
 public:
  VideoRenderer() : Filter(CLSID_VideoRenderer) { input_ = AddPin(u"Input", PINDIR_INPUT); }
  ~VideoRenderer() override {
    // The window goes first, because its procedure reaches back into this object and painting uses
    // the drawing handle and the scaler.
    if (window_) DestroyWindow(window_);
    DrawDibClose(drawDib_);
    sws_freeContext(scaler_);
  }
  bool Accepts(const Pin&, const AM_MEDIA_TYPE& type) override {
    const VIDEOINFOHEADER* info = VideoInfo(type);
    return info && type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_RGB24;
  }
  bool Offer(const Pin&, AM_MEDIA_TYPE*) override { return false; }
  void Receive(Pin&, const std::uint8_t* data, std::size_t bytes) override {
    HWND window;
    {
      std::lock_guard lock(mutex_);
      // Replaces a frame that has not been painted yet, so a slow window skips pictures and no
      // queue builds up.
      frame_.assign(data, data + bytes);
      window = window_;
    }
    // Posted and not sent, and outside the lock, so the streaming thread does not wait for the
    // window's thread.
    if (window) PostMessage(window, kNewFrameMessage, 0, 0);
  }

  HRESULT put_Owner(OAHWND owner) override {
    owner_ = reinterpret_cast<HWND>(owner);
    // Windows destroys child windows along with their parent. Taking the owner away detaches the
    // window, so it outlives the owner and can be given to another.
    if (!owner_) {
      if (window_) ShowWindow(window_, SW_HIDE), SetParent(window_, nullptr);
      return S_OK;
    }
    // The window is created with the first owner and belongs to the thread that makes this call,
    // which must therefore run a message loop for painting to happen.
    if (!window_) return CreateRendererWindow();
    SetParent(window_, owner_);
    return S_OK;
  }
  HRESULT get_Owner(OAHWND* owner) override {
    if (!owner) return E_POINTER;
    *owner = reinterpret_cast<OAHWND>(owner_);
    return S_OK;
  }
  HRESULT put_MessageDrain(OAHWND drain) override {
    drain_ = reinterpret_cast<HWND>(drain);
    return S_OK;
  }
  HRESULT get_MessageDrain(OAHWND* drain) override {
    if (!drain) return E_POINTER;
    *drain = reinterpret_cast<OAHWND>(drain_);
    return S_OK;
  }
  HRESULT put_Visible(LONG visible) override {
    // Remembered even without a window, so that CreateRendererWindow can apply it later.
    visible_ = visible != 0;
    if (window_) ShowWindow(window_, visible_ ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  HRESULT get_Visible(LONG* visible) override {
    if (!visible) return E_POINTER;
    *visible = visible_ ? -1 : 0;
    return S_OK;
  }
  HRESULT put_WindowStyle(LONG style) override {
    style_ = DWORD(style);
    return S_OK;
  }
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
    // Stored as edges: left 10 and width 320 give right 330, and GetWindowPosition subtracts them
    // again. A position set before the window exists is used when it is created.
    position_ = RECT{left, top, left + width, top + height};
    if (window_) MoveWindow(window_, left, top, width, height, TRUE);
    return S_OK;
  }
  HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = position_.left, *top = position_.top;
    *width = position_.right - position_.left, *height = position_.bottom - position_.top;
    return S_OK;
  }
  HRESULT SetWindowForeground(LONG focus) override {
    if (window_ && focus) BringWindowToTop(window_);
    return S_OK;
  }

 private:
  HRESULT CreateRendererWindow() {
    // A static local, so the window class is registered once however many renderers are made.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = &VideoRenderer::WindowProc;
      wc.lpszClassName = kRendererClass;
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowEx(0, kRendererClass, "ActiveMovie Window", WS_CHILD | WS_CLIPSIBLINGS, position_.left,
                             position_.top, position_.right - position_.left, position_.bottom - position_.top, owner_,
                             nullptr, nullptr, this);
    if (!window_) return E_FAIL;
    // Messages sent during creation come before this, so WindowProc finds a null self and leaves
    // them to DefWindowProc.
    SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (visible_) ShowWindow(window_, SW_SHOW);
    return S_OK;
  }

  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<VideoRenderer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && message == kNewFrameMessage) {
      // Asks for a repaint without erasing the background, which avoids flicker. Several requests
      // before the next WM_PAINT merge into one.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    if (self && message == WM_PAINT) {
      PAINTSTRUCT paint;
      // BeginPaint is needed even when Paint draws nothing: it marks the area as valid, and
      // without that WM_PAINT would keep coming.
      HDC dc = BeginPaint(hwnd, &paint);
      self->Paint(hwnd, dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    // Mouse messages go to the drain unchanged, so their positions remain relative to this window.
    if (self && self->drain_ && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
      return PostMessage(self->drain_, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }

  void Paint(HWND hwnd, HDC dc) {
    // Held for the whole paint, so Receive cannot replace frame_ while it is scaled or drawn.
    std::lock_guard lock(mutex_);
    const VIDEOINFOHEADER* info = VideoInfo(input_->Type());
    // Covers the time before the first frame, when frame_ is empty, and frames too short for the
    // size in the header.
    if (!info || frame_.size() < DibImageBytes(info->bmiHeader)) return;
    RECT client;
    GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biBitCount == 24 && header.biHeight > 0) {
      // A frame of the window's size goes on as it is; another is scaled to it first.
      const bool same = header.biWidth == client.right && header.biHeight == client.bottom;
      if (same || ScaleFrame(header, client.right, client.bottom)) {
        // The header is copied and given the window's size, so that it describes whichever buffer
        // is drawn.
        BITMAPINFOHEADER shown = header;
        shown.biWidth = client.right, shown.biHeight = client.bottom;
        shown.biSizeImage = DWORD(same ? frame_.size() : scaled_.size());
        SetDIBitsToDevice(dc, 0, 0, DWORD(client.right), DWORD(client.bottom), 0, 0, 0, UINT(client.bottom),
                          same ? frame_.data() : scaled_.data(), reinterpret_cast<const BITMAPINFO*>(&shown),
                          DIB_RGB_COLORS);
        return;
      }
    }
    // Reached for top-down pictures, other bit depths and sizes ScaleFrame refuses; the handle is
    // opened on first use and kept.
    if (!drawDib_) drawDib_ = DrawDibOpen();
    DrawDibDraw(drawDib_, dc, 0, 0, client.right, client.bottom, &header, frame_.data(), 0, 0, -1, -1, 0);
  }

  // The 24-bit bottom-up frame scaled (bilinear) to width x height into
  // scaled_, a 24-bit bottom-up picture. mutex_ held.
  bool ScaleFrame(const BITMAPINFOHEADER& header, int width, int height) {
    const int srcW = header.biWidth, srcH = header.biHeight;
    // The limits keep the sizes well within int: 8192 pixels make a row of 24576 bytes, and 8192
    // such rows about 201 million. The caller has already made sure srcH is positive.
    if (srcW <= 0 || srcW > 8192 || srcH > 8192 || width > 8192 || height > 8192) return false;
    const int srcStride = (srcW * 3 + 3) & ~3, stride = (width * 3 + 3) & ~3;
    scaled_.resize(std::size_t(stride) * std::size_t(height));
    // Returns the old context if the sizes are unchanged, else frees it and makes a new one, so
    // the result must replace scaler_. BGR24 is the byte order of 24-bit DIBs.
    scaler_ = sws_getCachedContext(scaler_, srcW, srcH, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_BGR24,
                                   SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    // Both pictures are bottom-up, so rows keep their order.
    const uint8_t* from[4] = {frame_.data(), nullptr, nullptr, nullptr};
    const int fromSteps[4] = {srcStride, 0, 0, 0};
    uint8_t* to[4] = {scaled_.data(), nullptr, nullptr, nullptr};
    const int toSteps[4] = {stride, 0, 0, 0};
    sws_scale(scaler_, from, fromSteps, 0, srcH, to, toSteps);
    return true;
  }

  Pin* input_;
  std::mutex mutex_;
  std::vector<std::uint8_t> frame_;
  HWND owner_ = nullptr, drain_ = nullptr, window_ = nullptr;
  bool visible_ = true;
  DWORD style_ = WS_CHILD;
  RECT position_{0, 0, 0, 0};
  HDRAWDIB drawDib_ = nullptr;
  // Kept between paints so that its memory is reused while the window size stays the same.
  std::vector<std::uint8_t> scaled_;
  SwsContext* scaler_ = nullptr;
};

// Holds a temporary reference during QueryInterface, so a filter that lacks the interface asked
// for is deleted by Release, and otherwise the caller's reference remains.
template <typename T, typename... Args>
HRESULT Make(REFIID iid, void** object, Args&&... args) {
  if (!object) return E_POINTER;
  auto* filter = new T(std::forward<Args>(args)...);
  filter->AddRef();
  const HRESULT hr = filter->QueryInterface(iid, object);
  filter->Release();
  return hr;
}

}  // namespace

HRESULT CreateCameraFilter(int cameraIndex, REFIID iid, void** object) {
  auto cameras = Cameras();
  // The index comes from an earlier enumeration, so it is checked against the list as it is now.
  // The filter shares ownership of its camera and does not depend on this local list.
  if (cameraIndex < 0 || std::size_t(cameraIndex) >= cameras.size()) return E_INVALIDARG;
  return Make<CameraFilter>(iid, object, cameras[std::size_t(cameraIndex)]);
}
HRESULT CreateColourConverter(REFIID iid, void** object) { return Make<ColourConverter>(iid, object); }
HRESULT CreateSampleGrabber(REFIID iid, void** object) { return Make<SampleGrabber>(iid, object); }
HRESULT CreateVideoRenderer(REFIID iid, void** object) { return Make<VideoRenderer>(iid, object); }
HRESULT CreateSmartTee(REFIID iid, void** object) { return Make<SmartTee>(iid, object); }

}  // namespace plat::media
