// The filter graph and the capture graph builder (see plat/dshow.h).
#include <algorithm>

#include "graph_pins.h"

namespace plat::media {
namespace {

// Keeps the filters of a media graph, connects their pins, and starts and stops them in a fixed
// order; a builder on top finds pins and wires up whole capture chains. Window calls go to the
// first filter with a video window, and position, size and volume calls to the first file source.
// The filter list and the running state have separate locks, and filters are mostly called on a
// referenced snapshot, outside the list lock. Connections through the graph need it stopped. The
// builder must be given its graph before it can render or write a file.
std::vector<Pin*> PinsOf(IBaseFilter* filter) {
  std::vector<Pin*> pins;
  IEnumPins* e = nullptr;
  if (!filter || FAILED(filter->EnumPins(&e))) return pins;
  IPin* p = nullptr;
  while (e->Next(1, &p, nullptr) == S_OK) {
    // The list carries no references, as each pin is released right away. Callers must keep the
    // filter alive while they use it.
    if (Pin* pin = AsPin(p)) pins.push_back(pin);
    p->Release();
  }
  e->Release();
  return pins;
}

GUID CategoryOf(Pin* pin) {
  // Stays GUID_NULL when the pin gives no category, which callers then compare like any other
  // value.
  GUID category = GUID_NULL;
  DWORD returned = 0;
  pin->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category), &returned);
  return category;
}

// Filters that make frames (cameras) start last and stop first.
bool IsSource(IBaseFilter* filter) {
  // The dropped-frames interface is the test for a source; the audio capture filter has it too.
  // Only the answer matters, so the reference is given back at once.
  IAMDroppedFrames* camera = nullptr;
  if (FAILED(filter->QueryInterface(IID_IAMDroppedFrames, reinterpret_cast<void**>(&camera)))) return false;
  camera->Release();
  return true;
}

// ------------------------------------------------------------------ graph

class FilterGraph final : public plat::ComObject<IGraphBuilder, IMediaControl, IMediaEventEx, IVideoWindow,
                                                  IMediaPosition, IMediaSeeking, IBasicVideo, IBasicAudio> {
 public:
  ~FilterGraph() override {
    // Filters are stopped before they are disconnected. The snapshot gives a list that
    // RemoveFilter can't change during the loop.
    Stop();
    auto filters = Snapshot();
    for (IBaseFilter* f : filters) RemoveFilter(f);
    ReleaseAll(filters);
  }

  // IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::u16string text;
    {
      std::lock_guard lock(mutex_);
      // Paused counts as not stopped, so filters can be added only after Stop.
      if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
      for (const Entry& e : filters_)
        if (e.filter == filter) return E_INVALIDARG;
      // A null or empty name becomes "Filter", then "Filter 2" and so on when taken. A name the
      // caller chose is never altered: if it is in use the call fails.
      text = name && *name ? std::u16string(name) : u"Filter";
      if (FindLocked(text)) {
        if (name && *name) return VFW_E_DUPLICATE_NAME;
        text = FreeName(text);
      }
      filters_.push_back({filter, text});
      // The graph's own reference, given back in RemoveFilter.
      filter->AddRef();
    }
    // Called after the lock is released: mutex_ is not recursive, so a filter that called back
    // into the graph from here would deadlock.
    filter->JoinFilterGraph(this, text.c_str());
    return S_OK;
  }
  // Takes the filter out of the list first, so that later lookups no longer find it, and then
  // undoes its connections. The entry's reference is given up last because it may be the only one
  // keeping the filter alive.
  HRESULT RemoveFilter(IBaseFilter* filter) override {
    {
      std::lock_guard lock(mutex_);
      auto it = std::find_if(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.filter == filter; });
      if (it == filters_.end()) return VFW_E_NOT_IN_GRAPH;
      filters_.erase(it);
    }
    for (Pin* pin : PinsOf(filter)) DisconnectBothEnds(pin);
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
    return S_OK;
  }
  // The enumerator is made from a snapshot, so later additions and removals don't disturb a walk
  // in progress.
  HRESULT EnumFilters(IEnumFilters** out) override {
    auto filters = Snapshot();
    const HRESULT hr = SnapshotEnumerator<IEnumFilters, IBaseFilter>::Make(filters, out);
    ReleaseAll(filters);
    return hr;
  }
  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** out) override {
    if (!name || !out) return E_POINTER;
    // The reference for the caller is taken under the lock too, so another thread can't remove the
    // filter between the lookup and AddRef.
    std::lock_guard lock(mutex_);
    *out = FindLocked(name);
    if (!*out) return VFW_E_NOT_IN_GRAPH;
    (*out)->AddRef();
    return S_OK;
  }
  // Joins exactly these two pins and never inserts a converter; Connect is the call that may.
  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
    if (!out || !in) return E_POINTER;
    if (Running()) return VFW_E_NOT_STOPPED;
    return out->Connect(in, type);
  }
  HRESULT Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    if (Running()) return VFW_E_NOT_STOPPED;
    return pin->Disconnect();
  }

  // IGraphBuilder
  HRESULT Connect(IPin* out, IPin* in) override {
    if (!out || !in) return E_POINTER;
    if (Running()) return VFW_E_NOT_STOPPED;
    // A direct connection is tried first. Only a refused type leads on to the converter; success
    // and other errors are returned as they are.
    HRESULT hr = out->Connect(in, nullptr);
    if (hr != VFW_E_TYPE_NOT_ACCEPTED) return hr;
    // Put the colour converter in between.
    IBaseFilter* converter = nullptr;
    // Without a converter the caller gets the original refusal, not the error from creating it.
    if (FAILED(CreateColourConverter(IID_IBaseFilter, reinterpret_cast<void**>(&converter)))) return hr;
    // Numbered, so a graph can hold several: the second becomes "Color Space Converter 2".
    AddNumbered(converter, u"Color Space Converter");
    std::vector<Pin*> pins = PinsOf(converter);
    // Pin 0 is the converter's input and pin 1 its output. The output is tried only once the input
    // side is connected.
    hr = out->Connect(pins[0], nullptr);
    if (SUCCEEDED(hr)) hr = pins[1]->Connect(in, nullptr);
    if (FAILED(hr)) {
      // Removing the converter also disconnects its pins at both ends, so a half-made chain leaves
      // `out` free again.
      RemoveFilter(converter);
      hr = VFW_E_CANNOT_CONNECT;
    }
    // Drops only the local reference; after success the graph's own keeps the converter.
    converter->Release();
    return hr;
  }

  HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
    if (!file) return E_POINTER;
    if (Running()) return VFW_E_NOT_STOPPED;
    std::u16string name(file);
    std::string path;
    // One, two or three bytes by value: U+0041 stays 41, U+00E9 becomes C3 A9, and U+20AC becomes
    // E2 82 AC.
    for (char16_t c : name) {  // to UTF-8
      if (c < 0x80) {
        path += char(c);
      } else if (c < 0x800) {
        path += char(0xC0 | (c >> 6)), path += char(0x80 | (c & 0x3F));
      } else {
        path += char(0xE0 | (c >> 12)), path += char(0x80 | ((c >> 6) & 0x3F)), path += char(0x80 | (c & 0x3F));
      }
    }
    return RenderLocalFile(this, path);
  }

  // IMediaControl: sources start last and stop first, so that no frame
  // reaches a filter that is not running.
  HRESULT Run() override {
    // Held through the whole change of state, so a Stop from another thread waits until all
    // filters have been started. Snapshot takes mutex_ inside it, so code holding mutex_ must not
    // call Run, Pause or Stop.
    std::lock_guard order(stateMutex_);
    if (state_ == State_Running) return S_OK;
    auto filters = Snapshot();
    // The first pass starts the filters that only receive, the second the sources.
    for (bool sources : {false, true})
      for (IBaseFilter* f : filters)
        if (IsSource(f) == sources) f->Run(0);
    ReleaseAll(filters);
    state_ = State_Running;
    return S_OK;
  }
  HRESULT Pause() override {
    std::lock_guard order(stateMutex_);
    // Pausing stops the filters outright. From the stopped state none is touched, but the graph
    // still becomes paused and refuses connections until Stop.
    if (state_ == State_Running) StopFilters();
    state_ = State_Paused;
    // A file source shows the frame at its position.
    return OnPlayback([](FileSource* s) { return s->ShowFrame(); }, S_OK);
  }
  HRESULT Stop() override {
    std::lock_guard order(stateMutex_);
    // Also true when paused, so filters that Pause already stopped get a second Stop.
    if (state_ != State_Stopped) StopFilters();
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT GetState(LONG, OAFilterState* state) override {
    // The timeout is ignored and the current state is returned at once.
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }

  // IMediaEventEx: the graph raises no events; the window is kept.
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) override {
    notifyWindow_ = window, notifyMessage_ = message, notifyInstance_ = instance;
    return S_OK;
  }
  // Returns at once whatever the timeout; E_ABORT is the usual answer for "no event in time", so
  // loops that drain events end.
  HRESULT GetEvent(LONG*, LONG_PTR*, LONG_PTR*, LONG) override { return E_ABORT; }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  // IVideoWindow: the renderer's.
  HRESULT put_Owner(OAHWND owner) override { return OnRenderer([&](IVideoWindow* w) { return w->put_Owner(owner); }); }
  HRESULT get_Owner(OAHWND* owner) override { return OnRenderer([&](IVideoWindow* w) { return w->get_Owner(owner); }); }
  HRESULT put_MessageDrain(OAHWND drain) override {
    return OnRenderer([&](IVideoWindow* w) { return w->put_MessageDrain(drain); });
  }
  HRESULT get_MessageDrain(OAHWND* drain) override {
    return OnRenderer([&](IVideoWindow* w) { return w->get_MessageDrain(drain); });
  }
  HRESULT put_Visible(LONG visible) override {
    return OnRenderer([&](IVideoWindow* w) { return w->put_Visible(visible); });
  }
  HRESULT get_Visible(LONG* visible) override {
    return OnRenderer([&](IVideoWindow* w) { return w->get_Visible(visible); });
  }
  HRESULT put_WindowStyle(LONG style) override {
    return OnRenderer([&](IVideoWindow* w) { return w->put_WindowStyle(style); });
  }
  HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override {
    return OnRenderer([&](IVideoWindow* v) { return v->SetWindowPosition(l, t, w, h); });
  }
  HRESULT GetWindowPosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
    return OnRenderer([&](IVideoWindow* v) { return v->GetWindowPosition(l, t, w, h); });
  }
  HRESULT SetWindowForeground(LONG focus) override {
    return OnRenderer([&](IVideoWindow* w) { return w->SetWindowForeground(focus); });
  }

  // The file source's position, size and volume (E_NOTIMPL without a file).
  HRESULT get_Duration(double* s) override { return OnPlayback([&](FileSource* f) { return f->Duration(s); }); }
  HRESULT put_CurrentPosition(double s) override {
    // Seconds become units of 100 ns: 1.5 gives 15000000.
    LONGLONG at = LONGLONG(s * 10000000.0);
    return OnPlayback([&](FileSource* f) { return f->Seek(at); });
  }
  HRESULT get_CurrentPosition(double* s) override {
    return OnPlayback([&](FileSource* f) { return f->Position(s); });
  }
  // Only normal speed is accepted, so get_Rate can answer 1.0 without storing anything.
  HRESULT put_Rate(double rate) override { return rate == 1.0 ? S_OK : E_INVALIDARG; }
  HRESULT get_Rate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
  }
  HRESULT CheckCapabilities(DWORD* capabilities) override {
    if (!capabilities) return E_POINTER;
    // The caller's mask is cut down to these bits. All asked bits offered gives S_OK, some
    // S_FALSE, none E_FAIL; asking for nothing gives S_OK. Without a file source the answer is
    // E_NOTIMPL, though the mask has been cut by then.
    const DWORD offered = AM_SEEKING_CanGetDuration | 0x1 | 0x2 | 0x4;
    const DWORD asked = *capabilities;
    *capabilities = asked & offered;
    if (!FindPlayback()) return E_NOTIMPL;
    return *capabilities == asked ? S_OK : (*capabilities ? S_FALSE : E_FAIL);
  }
  HRESULT GetDuration(LONGLONG* d) override { return OnPlayback([&](FileSource* f) { return f->Duration(d); }); }
  HRESULT GetCurrentPosition(LONGLONG* c) override {
    return OnPlayback([&](FileSource* f) { return f->Position(c); });
  }
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
    if ((currentFlags & 0x3) != AM_SEEKING_AbsolutePositioning) return S_OK;  // the stop position is the end
    if (!current) return E_POINTER;
    LONGLONG at = *current;
    return OnPlayback([&](FileSource* f) { return f->Seek(at); });
  }
  HRESULT GetVideoSize(LONG* w, LONG* h) override { return OnPlayback([&](FileSource* f) { return f->Size(w, h); }); }
  HRESULT put_Volume(LONG v) override { return OnPlayback([&](FileSource* f) { return f->SetVolume(v); }); }
  HRESULT get_Volume(LONG* v) override { return OnPlayback([&](FileSource* f) { return f->Volume(v); }); }

 protected:
  // IFilterGraph is not among the bases listed for ComObject; it is reached through IGraphBuilder,
  // so its id needs this extra case.
  void* FindOther(REFIID iid) override {
    if (iid == IID_IFilterGraph) return static_cast<IFilterGraph*>(static_cast<IGraphBuilder*>(this));
    return nullptr;
  }

 private:
  struct Entry {
    IBaseFilter* filter;  // one reference
    std::u16string name;
  };

  static std::u16string Number(int n) {
    std::u16string s;
    // to_string gives only ASCII digits here, so each char can be widened by itself.
    for (char c : std::to_string(n)) s += char16_t(c);
    return s;
  }
  // `base`, or `base` with the first free number behind it. mutex_ held.
  std::u16string FreeName(const std::u16string& base) {
    std::u16string name = base;
    // Numbering starts at 2, since the bare name counts as the first: "Filter", "Filter 2",
    // "Filter 3".
    for (int i = 2; FindLocked(name); ++i) name = base + u" " + Number(i);
    return name;
  }
  void AddNumbered(IBaseFilter* filter, const std::u16string& base) {
    std::u16string name;
    {
      // Held only while the name is chosen, because AddFilter locks the same mutex.
      std::lock_guard lock(mutex_);
      name = FreeName(base);
    }
    AddFilter(filter, name.c_str());
  }
  // The caller must hold mutex_, and take its own reference if the filter is used after unlocking.
  IBaseFilter* FindLocked(const std::u16string& name) {
    for (const Entry& e : filters_)
      if (e.name == name) return e.filter;
    return nullptr;
  }
  // Each filter gets a reference, so it survives removal from the graph while the caller works
  // without the lock. Every snapshot needs a matching ReleaseAll.
  std::vector<IBaseFilter*> Snapshot() {
    std::lock_guard lock(mutex_);
    std::vector<IBaseFilter*> filters;
    for (const Entry& e : filters_) (filters.emplace_back(e.filter))->AddRef();
    return filters;
  }
  static void ReleaseAll(std::vector<IBaseFilter*>& filters) {
    for (auto* f : filters) f->Release();
  }
  // True while paused as well, so changes to connections need a full Stop.
  bool Running() { return state_ != State_Stopped; }
  // Called with stateMutex_ held; the caller sets the new state afterwards. Sources go first, the
  // reverse of Run.
  void StopFilters() {
    auto filters = Snapshot();
    for (bool sources : {true, false})
      for (IBaseFilter* f : filters)
        if (IsSource(f) == sources) f->Stop();
    ReleaseAll(filters);
  }
  static void DisconnectBothEnds(Pin* pin) {
    // The peer is fetched before this pin lets go, as it is needed to undo the other side.
    if (Pin* peer = pin->Peer()) peer->Disconnect();
    pin->Disconnect();
  }
  FileSource* FindPlayback() {
    std::lock_guard lock(mutex_);
    for (const Entry& e : filters_)
      if (FileSource* s = AsFileSource(e.filter)) return s;
    return nullptr;
  }
  // Filters leave the graph only on this thread (RemoveFilter), so the source stays while called.
  template <typename Call>
  HRESULT OnPlayback(Call call, HRESULT none = E_NOTIMPL) {
    FileSource* source = FindPlayback();
    return source ? call(source) : none;
  }
  template <typename Call>
  HRESULT OnRenderer(Call call) {
    // The first filter with a video window gets the call and the search ends there. E_NOINTERFACE
    // means the graph has no such filter.
    auto filters = Snapshot();
    HRESULT hr = E_NOINTERFACE;
    for (IBaseFilter* f : filters) {
      IVideoWindow* window = nullptr;
      if (SUCCEEDED(f->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)))) {
        hr = call(window);
        window->Release();
        break;
      }
    }
    ReleaseAll(filters);
    return hr;
  }

  std::mutex mutex_;       // the filter list
  std::mutex stateMutex_;  // run and stop, one at a time
  // Atomic because AddFilter, GetState and the connection calls read it without stateMutex_.
  std::atomic<FILTER_STATE> state_{State_Stopped};
  std::vector<Entry> filters_;
  OAHWND notifyWindow_ = 0;
  LONG notifyMessage_ = 0;
  LONG_PTR notifyInstance_ = 0;
};

// ------------------------------------------------------------------ builder

class CaptureGraphBuilder final : public plat::ComObject<ICaptureGraphBuilder2> {
 public:
  ~CaptureGraphBuilder() override {
    if (graph_) graph_->Release();
  }
  HRESULT SetFiltergraph(IGraphBuilder* graph) override {
    if (!graph) return E_POINTER;
    // The graph can be set only once; a second call fails and keeps the first graph.
    if (graph_) return E_UNEXPECTED;
    (graph_ = graph)->AddRef();
    return S_OK;
  }
  HRESULT GetFiltergraph(IGraphBuilder** graph) override {
    if (!graph) return E_POINTER;
    *graph = graph_;
    if (!graph_) return E_UNEXPECTED;
    graph_->AddRef();
    return S_OK;
  }

  HRESULT FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type,
                  BOOL unconnected, int index, IPin** out) override {
    if (!source || !out) return E_POINTER;
    *out = nullptr;
    // The index counts only pins that pass all the other tests, starting at 0.
    Pin* found = Find(source, direction, category, type, unconnected, index);
    if (!found) return E_FAIL;
    (*out = found)->AddRef();
    return S_OK;
  }

  HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID iid,
                        void** object) override {
    if (!filter || !object) return E_POINTER;
    *object = nullptr;
    // The filter itself is asked before its pins, and then category and type play no part.
    if (SUCCEEDED(filter->QueryInterface(iid, object))) return S_OK;
    // On the filter's pins of the category and type, then downstream.
    for (int depth = 0; depth < 8 && filter; ++depth) {
      // An output pin is preferred. The input is a fallback for filters at the end of a chain, and
      // its category is not tested.
      Pin* pin = Find(filter, PINDIR_OUTPUT, category, type, FALSE, 0);
      if (!pin) pin = Find(filter, PINDIR_INPUT, nullptr, type, FALSE, 0);
      if (!pin) break;
      if (SUCCEEDED(pin->QueryInterface(iid, object))) return S_OK;
      // The walk goes on only through a connected output; an input or a loose output is the end of
      // the chain. The limit of eight steps also ends a walk round a loop.
      if (pin->Direction() != PINDIR_OUTPUT || !pin->Peer()) break;
      PIN_INFO info{};
      pin->Peer()->QueryPinInfo(&info);
      filter = info.pFilter;
      const bool found = filter && SUCCEEDED(filter->QueryInterface(iid, object));
      // QueryPinInfo handed over a reference to the filter, so it is released whether or not the
      // interface was found, and only after the query.
      if (info.pFilter) info.pFilter->Release();
      if (found) return S_OK;
      // The category describes a pin of the first filter only; further down any output will do.
      category = nullptr;
    }
    return E_NOINTERFACE;
  }

  HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                       IBaseFilter* sink) override {
    if (!source) return E_POINTER;
    if (!graph_) return E_UNEXPECTED;
    // Either of the two may be null, but not both: with just a sink the source is connected
    // straight to it.
    if (!intermediate && !sink) return E_INVALIDARG;
    HRESULT result = S_OK;
    Pin* start = Find(source, PINDIR_OUTPUT, category, type, TRUE, 0);
    // Only a missing preview pin has a fallback. The split stream works, but the success code
    // tells the caller that the camera had no preview pin of its own.
    if (!start && category && *category == PIN_CATEGORY_PREVIEW) {
      start = SplitCapture(source, type);
      result = VFW_S_NOPREVIEWPIN;
    }
    if (!start) return E_FAIL;
    Pin* current = start;
    for (IBaseFilter* next : {intermediate, sink}) {
      if (!next) continue;
      // Reached when the intermediate filter has no free output left for the sink.
      if (!current) return E_FAIL;
      Pin* input = Find(next, PINDIR_INPUT, nullptr, nullptr, TRUE, 0);
      if (!input) return VFW_E_CANNOT_CONNECT;
      const HRESULT hr = graph_->Connect(current, input);
      // Connections made before the failure stay in the graph.
      if (FAILED(hr)) return hr;
      // Null after the last filter is normal; it matters only if another filter follows.
      current = Find(next, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0);
    }
    return result;
  }

  HRESULT SetOutputFileName(const GUID* type, LPCOLESTR fileName, IBaseFilter** multiplexer,
                            IFileSinkFilter** sink) override {
    if (!type || !fileName) return E_POINTER;
    if (*type != MEDIASUBTYPE_Avi) return E_INVALIDARG;
    if (!graph_) return E_UNEXPECTED;
    IBaseFilter* mux = nullptr;
    IBaseFilter* writer = nullptr;
    // From here each step runs only if those before it succeeded, and all paths meet at the
    // releases at the end.
    HRESULT hr = CreateAviMux(IID_IBaseFilter, reinterpret_cast<void**>(&mux));
    if (SUCCEEDED(hr)) hr = CreateFileWriter(IID_IBaseFilter, reinterpret_cast<void**>(&writer));
    IFileSinkFilter* fileSink = nullptr;
    if (SUCCEEDED(hr)) hr = writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&fileSink));
    if (SUCCEEDED(hr)) hr = fileSink->SetFileName(fileName, nullptr);
    if (SUCCEEDED(hr)) hr = graph_->AddFilter(mux, u"AVI Mux");
    if (SUCCEEDED(hr)) hr = graph_->AddFilter(writer, u"File Writer");
    if (SUCCEEDED(hr)) {
      const std::vector<Pin*> muxPins = PinsOf(mux), writerPins = PinsOf(writer);
      // The multiplexer's pin 1 is its output and the writer's pin 0 its input.
      hr = graph_->ConnectDirect(muxPins[1], writerPins[0], nullptr);
    }
    if (SUCCEEDED(hr) && multiplexer) (*multiplexer = mux)->AddRef();
    if (SUCCEEDED(hr) && sink) (*sink = fileSink)->AddRef();
    if (FAILED(hr)) {
      // RemoveFilter just returns an error for a filter that was never added, so there is no need
      // to track how far the steps got.
      if (mux) graph_->RemoveFilter(mux);
      if (writer) graph_->RemoveFilter(writer);
    }
    // Drops the local references. On success the graph keeps both filters, and the caller has its
    // own references to what it asked for.
    for (IUnknown* u : std::initializer_list<IUnknown*>{fileSink, writer, mux})
      if (u) u->Release();
    return hr;
  }

 private:
  // The pin `index` of that direction, category and type (null: any),
  // unconnected ones only when asked.
  Pin* Find(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type, BOOL unconnected,
            int index) {
    std::vector<Pin*> candidates;
    IPin* asPin = nullptr;
    IBaseFilter* filter = nullptr;
    // A pin given as the source is the only candidate, and must still pass the tests below.
    // Anything else is searched as a filter.
    if (SUCCEEDED(source->QueryInterface(IID_IPin, reinterpret_cast<void**>(&asPin)))) {
      if (Pin* p = AsPin(asPin)) candidates.push_back(p);
      asPin->Release();
    } else if (SUCCEEDED(source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) {
      candidates = PinsOf(filter);
      filter->Release();
    }
    for (Pin* pin : candidates) {
      if (pin->Direction() != direction) continue;
      if (unconnected && pin->IsConnected()) continue;
      if (category && *category != GUID_NULL && CategoryOf(pin) != *category) continue;
      // The media type is tested on outputs only; for inputs it is ignored.
      if (type && *type != GUID_NULL && direction == PINDIR_OUTPUT) {
        AM_MEDIA_TYPE offered{};
        // A connected pin is judged by the type in use, any other by the format its stream
        // configuration offers. With neither it doesn't match.
        const bool ok = SUCCEEDED(pin->ConnectionMediaType(&offered)) || OfferedType(pin, &offered);
        const bool match = ok && offered.majortype == *type;
        FreeMediaType(offered);
        if (!match) continue;
      }
      // Counts down over matching pins: index 1 passes the first match and returns the second.
      if (index-- == 0) return pin;
    }
    return nullptr;
  }

  static bool OfferedType(Pin* pin, AM_MEDIA_TYPE* type) {
    IAMStreamConfig* config = nullptr;
    if (FAILED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) return false;
    AM_MEDIA_TYPE* current = nullptr;
    const bool ok = SUCCEEDED(config->GetFormat(&current));
    config->Release();
    if (!ok) return false;
    *type = *current;
    // Frees only the outer block. The format block it pointed to now belongs to *type, and the
    // caller must release it with FreeMediaType.
    CoTaskMemFree(current);
    return true;
  }

  // A camera without a preview pin: its capture stream goes through a
  // splitter whose second output becomes the preview.
  Pin* SplitCapture(IUnknown* source, const GUID* type) {
    // Connected pins are wanted too, since the capture stream may already be in use and is then
    // rerouted.
    Pin* capture = Find(source, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, type, FALSE, 0);
    if (!capture) return nullptr;
    IBaseFilter* tee = nullptr;
    if (FAILED(CreateSmartTee(IID_IBaseFilter, reinterpret_cast<void**>(&tee)))) return nullptr;
    // If the name is taken, the null name lets the graph choose a numbered one.
    if (graph_->AddFilter(tee, u"Smart Tee") == VFW_E_DUPLICATE_NAME) graph_->AddFilter(tee, nullptr);
    std::vector<Pin*> pins = PinsOf(tee);  // input, capture, preview
    Pin* downstream = capture->Peer();
    if (downstream) {
      // Keeps the input pin valid while both ends are disconnected and until it has been joined to
      // the splitter.
      downstream->AddRef();
      downstream->Disconnect();
      capture->Disconnect();
    }
    Pin* preview = nullptr;
    // The camera feeds the splitter, whose capture output takes over the old connection if there
    // was one. The preview pin is returned only when both joins worked.
    if (SUCCEEDED(graph_->ConnectDirect(capture, pins[0], nullptr)) &&
        (!downstream || SUCCEEDED(graph_->Connect(pins[1], downstream))))
      preview = pins[2];
    if (downstream) downstream->Release();
    tee->Release();
    return preview;
  }

  // One reference, null until SetFiltergraph.
  IGraphBuilder* graph_ = nullptr;
};

}  // namespace

HRESULT CreateFilterGraph(REFIID iid, void** object) { return plat::CreateComObject<FilterGraph>(iid, object); }
HRESULT CreateCaptureGraphBuilder(REFIID iid, void** object) {
  return plat::CreateComObject<CaptureGraphBuilder>(iid, object);
}

}  // namespace plat::media
