// The inside of the capture graph's filters: pins that connect and carry
// frames, and the filter template every filter class of this layer builds on.
// Connections change only while the graph is stopped; frames move on the
// streaming thread from an output pin straight into the connected filter.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/comobj.h"
#include "plat/dshow.h"

PLAT_INTERFACE_ID(IBaseFilter, IID_IBaseFilter);
PLAT_INTERFACE_ID(IPin, IID_IPin);
PLAT_INTERFACE_ID(IEnumPins, IID_IEnumPins);
PLAT_INTERFACE_ID(IEnumFilters, IID_IEnumFilters);
PLAT_INTERFACE_ID(IGraphBuilder, IID_IGraphBuilder);
PLAT_INTERFACE_ID(IMediaControl, IID_IMediaControl);
PLAT_INTERFACE_ID(IMediaEventEx, IID_IMediaEventEx);
PLAT_INTERFACE_ID(IVideoWindow, IID_IVideoWindow);
PLAT_INTERFACE_ID(IMediaPosition, IID_IMediaPosition);
PLAT_INTERFACE_ID(IMediaSeeking, IID_IMediaSeeking);
PLAT_INTERFACE_ID(IBasicVideo, IID_IBasicVideo);
PLAT_INTERFACE_ID(IBasicAudio, IID_IBasicAudio);
PLAT_INTERFACE_ID(ICaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
PLAT_INTERFACE_ID(IAMStreamConfig, IID_IAMStreamConfig);
PLAT_INTERFACE_ID(IKsPropertySet, IID_IKsPropertySet);
PLAT_INTERFACE_ID(IAMCameraControl, IID_IAMCameraControl);
PLAT_INTERFACE_ID(IAMDroppedFrames, IID_IAMDroppedFrames);
PLAT_INTERFACE_ID(ISampleGrabber, IID_ISampleGrabber);
PLAT_INTERFACE_ID(ISampleGrabberCB, IID_ISampleGrabberCB);
PLAT_INTERFACE_ID(ICreateDevEnum, IID_ICreateDevEnum);
PLAT_INTERFACE_ID(IMoniker, IID_IMoniker);
PLAT_INTERFACE_ID(IEnumMoniker, IID_IEnumMoniker);
PLAT_INTERFACE_ID(IPropertyBag, IID_IPropertyBag);
PLAT_INTERFACE_ID(IFileSinkFilter, IID_IFileSinkFilter);
PLAT_INTERFACE_ID(IAMCrossbar, IID_IAMCrossbar);
PLAT_INTERFACE_ID(IAMTVTuner, IID_IAMTVTuner);
PLAT_INTERFACE_ID(ISpecifyPropertyPages, IID_ISpecifyPropertyPages);
PLAT_INTERFACE_ID(IAMVfwCaptureDialogs, IID_IAMVfwCaptureDialogs);
PLAT_INTERFACE_ID(IConfigAviMux, IID_IConfigAviMux);

namespace plat::media {

class Pin;

// What a pin asks of its filter.
class PinOwner {
 public:
  virtual ~PinOwner() = default;
  virtual IBaseFilter* Self() = 0;  // no reference added
  // Input pins: whether the filter takes frames of that type.
  virtual bool Accepts(const Pin& input, const AM_MEDIA_TYPE& type) = 0;
  // Output pins: the type the pin offers now (false: nothing to offer yet).
  virtual bool Offer(const Pin& output, AM_MEDIA_TYPE* type) = 0;
  // A frame reached an input pin (streaming thread).
  virtual void Receive(Pin& input, const std::uint8_t* data, std::size_t bytes) = 0;
  virtual GUID Category(const Pin&) { return GUID_NULL; }
  // Further interfaces a pin answers (a camera's stream configuration).
  virtual void* PinInterface(Pin&, REFIID) { return nullptr; }
};

class Pin final : public IPin, public IKsPropertySet {
 public:
  Pin(PinOwner* owner, std::u16string name, PIN_DIRECTION direction)
      : owner_(owner), name_(std::move(name)), direction_(direction) {}
  ~Pin();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return owner_->Self()->AddRef(); }
  ULONG Release() override { return owner_->Self()->Release(); }

  HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;

  // The pin category, read as the property AMPROPERTY_PIN_CATEGORY of AMPROPSETID_Pin.
  HRESULT Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT Get(REFGUID set, DWORD id, void* instance, DWORD instanceBytes, void* data, DWORD dataBytes,
              DWORD* returned) override;
  HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  PIN_DIRECTION Direction() const { return direction_; }
  const std::u16string& Name() const { return name_; }
  bool IsConnected() const { return peer_ != nullptr; }
  Pin* Peer() const { return peer_; }
  const AM_MEDIA_TYPE& Type() const { return type_; }
  // Output pins: hands a frame to the connected filter (streaming thread).
  void Deliver(const std::uint8_t* data, std::size_t bytes);

 private:
  PinOwner* owner_;
  std::u16string name_;
  PIN_DIRECTION direction_;
  Pin* peer_ = nullptr;  // holds a reference to the peer's filter
  AM_MEDIA_TYPE type_{};
};

// The pin behind an IPin of this layer, or null for a foreign one.
Pin* AsPin(IPin* pin);

// IBaseFilter over a list of pins; `Extra` are further interfaces.
template <typename... Extra>
class Filter : public plat::ComObject<IBaseFilter, Extra...>, public PinOwner {
 public:
  explicit Filter(REFCLSID clsid) : clsid_(clsid) {}
  IBaseFilter* Self() override { return this; }

  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT Stop() override {
    if (state_ != State_Stopped) OnStop();
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT Pause() override {
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT Run(REFERENCE_TIME) override {
    if (state_ != State_Running) OnRun();
    state_ = State_Running;
    return S_OK;
  }
  HRESULT GetState(DWORD, FILTER_STATE* state) override {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override {
    if (!id || !pin) return E_POINTER;
    for (auto& p : pins_)
      if (p->Name() == std::u16string(id)) {
        *pin = p.get();
        p->AddRef();
        return S_OK;
      }
    *pin = nullptr;
    return VFW_E_NOT_CONNECTED;
  }
  HRESULT QueryFilterInfo(FILTER_INFO* info) override {
    if (!info) return E_POINTER;
    std::size_t i = 0;
    for (; i < name_.size() && i + 1 < 128; ++i) info->achName[i] = name_[i];
    info->achName[i] = 0;
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
  }
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    graph_ = graph;  // the graph holds the filter; the filter does not hold the graph
    name_ = name ? std::u16string(name) : std::u16string();
    return S_OK;
  }

  const std::vector<std::unique_ptr<Pin>>& Pins() const { return pins_; }

 protected:
  Pin* AddPin(const char16_t* name, PIN_DIRECTION direction) {
    pins_.push_back(std::make_unique<Pin>(this, name, direction));
    return pins_.back().get();
  }
  virtual void OnRun() {}
  virtual void OnStop() {}
  FILTER_STATE State() const { return state_; }

 private:
  CLSID clsid_;
  std::vector<std::unique_ptr<Pin>> pins_;
  IFilterGraph* graph_ = nullptr;
  std::u16string name_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
};

// An enumerator (IEnumPins, IEnumFilters, IEnumMoniker) over a snapshot of
// items; it holds a reference to each and hands out one more per item.
template <typename Enum, typename Item>
class SnapshotEnumerator final : public plat::ComObject<Enum> {
 public:
  explicit SnapshotEnumerator(std::vector<Item*> items) : items_(std::move(items)) {
    for (Item* item : items_) item->AddRef();
  }
  ~SnapshotEnumerator() override {
    for (Item* item : items_) item->Release();
  }
  HRESULT Next(ULONG count, Item** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    for (; n < count && next_ < items_.size(); ++n, ++next_) (out[n] = items_[next_])->AddRef();
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    next_ += count;
    return next_ <= items_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  // Makes one into `out`.
  static HRESULT Make(std::vector<Item*> items, Enum** out) {
    if (!out) return E_POINTER;
    auto* e = new SnapshotEnumerator(std::move(items));
    e->AddRef();
    *out = e;
    return S_OK;
  }

 private:
  std::vector<Item*> items_;
  std::size_t next_ = 0;
};

template <typename... Extra>
HRESULT Filter<Extra...>::EnumPins(IEnumPins** out) {
  std::vector<IPin*> pins;
  for (auto& p : pins_) pins.push_back(p.get());
  return SnapshotEnumerator<IEnumPins, IPin>::Make(std::move(pins), out);
}

// The pages an object of this layer offers, as ISpecifyPropertyPages answers.
HRESULT OfferPages(std::initializer_list<CLSID> pages, CAUUID* out);
// Shows the property frame for one object and page; *applied is the result
// of applying the choice made (S_OK when none). S_OK after OK, S_FALSE after Cancel.
HRESULT RunPropertyFrame(HWND owner, UINT x, UINT y, const std::string& caption, IUnknown* object, const CLSID& page,
                         HRESULT* applied);

// What a source filter answers as IAMDroppedFrames: it makes its frames or
// blocks on time and drops none, and counts what it handed on.
struct DeliveryCount {
  std::atomic<std::uint32_t> delivered{0};
  static HRESULT Dropped(LONG* dropped) {
    if (!dropped) return E_POINTER;
    *dropped = 0;
    return S_OK;
  }
  HRESULT NotDropped(LONG* count) const {
    if (!count) return E_POINTER;
    *count = LONG(delivered.load());
    return S_OK;
  }
};

// A pin's stream configuration with its property page, part of a filter
// whose reference count it shares. Subclasses give the four IAMStreamConfig calls.
class EmbeddedStreamConfig : public IAMStreamConfig, public ISpecifyPropertyPages {
 public:
  EmbeddedStreamConfig(IUnknown* owner, const CLSID& page) : owner_(owner), page_(page) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IAMStreamConfig) *object = static_cast<IAMStreamConfig*>(this);
    if (iid == IID_ISpecifyPropertyPages) *object = static_cast<ISpecifyPropertyPages*>(this);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT GetPages(CAUUID* pages) override { return OfferPages({page_}, pages); }

 private:
  IUnknown* owner_;
  CLSID page_;
};

// Media type helpers.
AM_MEDIA_TYPE VideoType(const GUID& subtype, int width, int height, REFERENCE_TIME period, DWORD imageBytes);
const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& type);  // null unless FORMAT_VideoInfo with a whole header
bool SameMajorAndSub(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);

// The filters of this layer, made for the graph and the device enumerator.
HRESULT CreateCameraFilter(int cameraIndex, REFIID iid, void** object);
HRESULT CreateAudioCaptureFilter(int waveInDevice, REFIID iid, void** object);
HRESULT CreateColourConverter(REFIID iid, void** object);
HRESULT CreateSampleGrabber(REFIID iid, void** object);
HRESULT CreateVideoRenderer(REFIID iid, void** object);
HRESULT CreateSmartTee(REFIID iid, void** object);
HRESULT CreateAviMux(REFIID iid, void** object);
HRESULT CreateX264Compressor(REFIID iid, void** object);
// A capture card's crossbar and TV tuner, and connecting them to its filter in its graph.
HRESULT CreateCrossbar(REFIID iid, void** object);
HRESULT CreateTvTuner(REFIID iid, void** object);
void AttachCaptureCardInputs(IFilterGraph* graph, Pin* analogVideoIn);
HRESULT CreateFileWriter(REFIID iid, void** object);
HRESULT CreateFilterGraph(REFIID iid, void** object);

// The playback source of a graph (graph_playback.cpp): one per rendered file.
class FileSource {
 public:
  virtual ~FileSource() = default;
  virtual HRESULT ShowFrame() = 0;  // the frame at the position, once after each seek
  virtual HRESULT Duration(double* seconds) = 0;
  virtual HRESULT Duration(LONGLONG* units) = 0;
  virtual HRESULT Position(double* seconds) = 0;
  virtual HRESULT Position(LONGLONG* units) = 0;
  virtual HRESULT Seek(LONGLONG units) = 0;
  virtual HRESULT Size(LONG* width, LONG* height) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT Volume(LONG* volume) = 0;
};
FileSource* AsFileSource(IBaseFilter* filter);  // null for other filters
// Adds the source and its renderers for a local file to the graph.
HRESULT RenderLocalFile(IGraphBuilder* graph, const std::string& path);
HRESULT CreateCaptureGraphBuilder(REFIID iid, void** object);
HRESULT CreateDeviceEnumerator(REFIID iid, void** object);

}  // namespace plat::media
