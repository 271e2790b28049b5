// The crossbar and TV tuner of a synthetic capture card. They carry no
// frames (the card's filter makes them whatever is routed); they exist so
// that routes can be found from the card's analog input back to a connector
// and chosen.
#include <array>

#include "graph_pins.h"

namespace plat::media {
namespace {

// Models the input side of a capture card as two filters with pins, connections and a route table.
// The constant tables describe the crossbar's pins, and their order fixes the pin order, the route
// numbers and the related indices together, so an entry cannot be moved alone.
// AttachCaptureCardInputs creates both filters, adds them to the graph and connects tuner to
// crossbar and crossbar to card. The chosen route and channel are stored and reported back, and no
// picture depends on them here.
struct Connector {
  const char16_t* name;
  LONG type;
  LONG related;  // index of the related pin on the same side, -1 none
};

// The related index pairs picture with sound: tuner picture 0 and tuner sound 3 name each other.
// Composite 1 and SVideo 2 both name line input 4, which can name just one back, 1.
constexpr std::array<Connector, 5> kInputs = {{{u"0: Video Tuner In", PhysConn_Video_Tuner, 3},
                                                {u"1: Video Composite In", PhysConn_Video_Composite, 4},
                                                {u"2: Video SVideo In", PhysConn_Video_SVideo, 4},
                                                {u"3: Audio Tuner In", PhysConn_Audio_Tuner, 0},
                                                {u"4: Audio Line In", PhysConn_Audio_Line, 1}}};
constexpr std::array<Connector, 2> kOutputs = {{{u"0: Video Decoder Out", PhysConn_Video_VideoDecoder, 1},
                                                 {u"1: Audio Decoder Out", PhysConn_Audio_AudioDecoder, 0}}};

// The PhysConn values of audio connectors start at 0x1000, with the video ones below.
bool IsAudio(LONG type) { return type >= 0x1000; }

AM_MEDIA_TYPE AnalogType(bool audio) {
  AM_MEDIA_TYPE type{};
  type.majortype = audio ? MEDIATYPE_AnalogAudio : MEDIATYPE_AnalogVideo;
  return type;
}

class Crossbar final : public Filter<IAMCrossbar, ISpecifyPropertyPages> {
 public:
  // Inputs are added before outputs. Accepts and Offer count on this when they turn a pin's
  // position into a table index.
  Crossbar() : Filter(GUID_NULL) {
    for (const Connector& c : kInputs) AddPin(c.name, PINDIR_INPUT);
    for (const Connector& c : kOutputs) AddPin(c.name, PINDIR_OUTPUT);
  }
  bool Accepts(const Pin& pin, const AM_MEDIA_TYPE& type) override {
    return type.majortype == AnalogType(IsAudio(kInputs[IndexOf(pin)].type)).majortype;
  }
  // Output pins follow the five inputs, so pin position 5 is kOutputs[0], the video decoder, and
  // position 6 is kOutputs[1], the audio decoder.
  bool Offer(const Pin& pin, AM_MEDIA_TYPE* type) override {
    *type = AnalogType(IsAudio(kOutputs[IndexOf(pin) - kInputs.size()].type));
    return true;
  }
  void Receive(Pin&, const std::uint8_t*, std::size_t) override {}

  HRESULT GetPages(CAUUID* pages) override { return OfferPages({CLSID_CrossbarPropertyPage}, pages); }
  HRESULT get_PinCounts(LONG* outputs, LONG* inputs) override {
    if (!outputs || !inputs) return E_POINTER;
    *outputs = LONG(kOutputs.size()), *inputs = LONG(kInputs.size());
    return S_OK;
  }
  // An index out of range is an error, while a mix of picture and sound is the success code
  // S_FALSE. Output 1 with input 4 gives S_OK, both being audio; output 0 with input 3 gives
  // S_FALSE.
  HRESULT CanRoute(LONG output, LONG input) override {
    if (!ValidOutput(output) || !ValidInput(input)) return E_INVALIDARG;
    return IsAudio(kOutputs[std::size_t(output)].type) == IsAudio(kInputs[std::size_t(input)].type) ? S_OK : S_FALSE;
  }
  HRESULT Route(LONG output, LONG input) override {
    // Compared with S_OK and not tested with FAILED, because S_FALSE would pass that test and let
    // sound be routed to the picture output.
    if (CanRoute(output, input) != S_OK) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    routes_[std::size_t(output)] = input;
    return S_OK;
  }
  HRESULT get_IsRoutedTo(LONG output, LONG* input) override {
    if (!input) return E_POINTER;
    if (!ValidOutput(output)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    *input = routes_[std::size_t(output)];
    return S_OK;
  }
  HRESULT get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* physicalType) override {
    if (!related || !physicalType) return E_POINTER;
    if (isInput ? !ValidInput(index) : !ValidOutput(index)) return E_INVALIDARG;
    const Connector& c = isInput ? kInputs[std::size_t(index)] : kOutputs[std::size_t(index)];
    *related = c.related, *physicalType = c.type;
    return S_OK;
  }

 private:
  static bool ValidInput(LONG i) { return i >= 0 && std::size_t(i) < kInputs.size(); }
  static bool ValidOutput(LONG i) { return i >= 0 && std::size_t(i) < kOutputs.size(); }
  std::size_t IndexOf(const Pin& pin) const {
    for (std::size_t i = 0; i < Pins().size(); ++i)
      if (Pins()[i].get() == &pin) return i;
    return 0;
  }
  std::mutex mutex_;
  std::array<LONG, 2> routes_ = {0, 3};  // the tuner, picture and sound
};

class TvTuner final : public Filter<IAMTVTuner, ISpecifyPropertyPages> {
 public:
  static constexpr LONG kMinChannel = 1, kMaxChannel = 125;
  TvTuner() : Filter(GUID_NULL) {
    AddPin(u"Analog Video", PINDIR_OUTPUT);
    AddPin(u"Analog Audio", PINDIR_OUTPUT);
  }
  bool Accepts(const Pin&, const AM_MEDIA_TYPE&) override { return false; }
  // The constructor adds the video pin first, so the pin at position 1 is the audio one.
  bool Offer(const Pin& pin, AM_MEDIA_TYPE* type) override {
    *type = AnalogType(&pin == Pins()[1].get());
    return true;
  }
  void Receive(Pin&, const std::uint8_t*, std::size_t) override {}

  HRESULT GetPages(CAUUID* pages) override { return OfferPages({CLSID_TVTunerPropertyPage}, pages); }
  HRESULT ChannelMinMax(LONG* minimum, LONG* maximum) override {
    if (!minimum || !maximum) return E_POINTER;
    *minimum = kMinChannel, *maximum = kMaxChannel;
    return S_OK;
  }
  HRESULT put_Channel(LONG channel, LONG, LONG) override {
    if (channel < kMinChannel || channel > kMaxChannel) return E_INVALIDARG;
    channel_ = channel;
    return S_OK;
  }
  HRESULT get_Channel(LONG* channel, LONG* videoSub, LONG* audioSub) override {
    if (!channel || !videoSub || !audioSub) return E_POINTER;
    *channel = channel_, *videoSub = -1, *audioSub = -1;
    return S_OK;
  }

 private:
  // Atomic, so the channel can be set and read from different threads without a mutex.
  std::atomic<LONG> channel_{kMinChannel};
};

}  // namespace

HRESULT CreateCrossbar(REFIID iid, void** object) { return plat::CreateComObject<Crossbar>(iid, object); }
HRESULT CreateTvTuner(REFIID iid, void** object) { return plat::CreateComObject<TvTuner>(iid, object); }

// Does nothing if the card's analog input is already connected, so a card that joins a graph again
// with its inputs in place gets no second pair.
void AttachCaptureCardInputs(IFilterGraph* graph, Pin* analogVideoIn) {
  if (!graph || analogVideoIn->IsConnected()) return;
  IBaseFilter* crossbar = nullptr;
  IBaseFilter* tuner = nullptr;
  // Both filters are created before the graph is touched, so a failure here leaves the graph as it
  // was.
  if (FAILED(CreateCrossbar(IID_IBaseFilter, reinterpret_cast<void**>(&crossbar)))) return;
  if (FAILED(CreateTvTuner(IID_IBaseFilter, reinterpret_cast<void**>(&tuner)))) {
    crossbar->Release();
    return;
  }
  // The name may be taken, for instance by the crossbar of another card in the same graph; the
  // filter is then added without one.
  if (graph->AddFilter(crossbar, u"Crossbar") == VFW_E_DUPLICATE_NAME) graph->AddFilter(crossbar, nullptr);
  if (graph->AddFilter(tuner, u"TV Tuner") == VFW_E_DUPLICATE_NAME) graph->AddFilter(tuner, nullptr);
  IPin* pin = nullptr;
  // pin is cleared before each search so that a failed one yields null and not the pin found
  // before. Each pin found carries a reference, released in the loop below.
  auto find = [&](IBaseFilter* f, const char16_t* name) {
    pin = nullptr;
    f->FindPin(name, &pin);
    return pin;
  };
  // Tuner picture and sound into the crossbar, its video decoder output into the card.
  IPin* tunerVideo = find(tuner, u"Analog Video");
  IPin* tunerAudio = find(tuner, u"Analog Audio");
  IPin* crossTunerIn = find(crossbar, kInputs[0].name);
  IPin* crossAudioIn = find(crossbar, kInputs[3].name);
  IPin* crossVideoOut = find(crossbar, kOutputs[0].name);
  graph->ConnectDirect(tunerVideo, crossTunerIn, nullptr);
  graph->ConnectDirect(tunerAudio, crossAudioIn, nullptr);
  graph->ConnectDirect(crossVideoOut, analogVideoIn, nullptr);
  for (IPin* p : {tunerVideo, tunerAudio, crossTunerIn, crossAudioIn, crossVideoOut})
    if (p) p->Release();
  // Drops the references from creation; the graph holds its own on the filters it has added.
  crossbar->Release();
  tuner->Release();
}

}  // namespace plat::media
