// The frame filters, the preview graph, frame delivery and the recording graph.
#include <strings.h>

#include <cstring>

#include "CaptureGraph.h"
#include "Devices.h"
#include "Reports.h"

namespace brxcamx {

namespace {
// Shared by successive capture objects. A filter can belong to only one graph at a time, so a
// capture object that has added it must remove it before the next one can add it.
IBaseFilter* g_sampleGrabber = nullptr;  // process-wide, never released

// Asks for the interface anew on each call. The result is empty before the first grabber is
// created or if the query fails, so callers test it.
plat::ComPtr<ISampleGrabber> Grabber() {
  plat::ComPtr<ISampleGrabber> grabber;
  if (g_sampleGrabber) g_sampleGrabber->QueryInterface(IID_ISampleGrabber, grabber.OutVoid());
  return grabber;
}
}  // namespace

IBaseFilter* SampleGrabberFilter() { return g_sampleGrabber; }

// Hands out the pointer without counting, so it is good only as long as the capture object lives.
// DetachCallback has to withdraw it from the grabber before that object goes.
HRESULT GrabberCallback::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
    *object = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Runs on the streaming thread, so the caller's frame handler runs there too and holds up the
// stream until it returns.
HRESULT GrabberCallback::BufferCB(double, BYTE* buffer, LONG length) {
  owner_->DeliverFrame(buffer, length);
  return S_OK;
}

// Detaching is done here because a virtual call from the base destructor would no longer reach
// this class. The callback goes first, so no frame arrives in an object being destroyed. Dismantle
// leaves the frame filters in the graph, hence their removal afterwards; the grabber is removed
// only if this object added it.
CCaptureSender::~CCaptureSender() {
  DetachCallback();
  StopGraph();
  Dismantle();
  // The frame filters leave this graph (the grabber serves the next one).
  if (graph)
    for (IBaseFilter* f : {renderer.Get(), converter.Get(), filtersAdded ? g_sampleGrabber : nullptr})
      if (f) graph->RemoveFilter(f);
}

// The compressors count as frame filters too, so they outlive a Dismantle and AddFrameFilters need
// not run again. The null test keeps a null filter from matching an empty slot, such as that of an
// unset compressor.
bool CCaptureSender::IsFrameFilter(IBaseFilter* filter) const {
  return filter && (filter == renderer.Get() || filter == converter.Get() || filter == g_sampleGrabber ||
                    filter == videoCompressor.Get() || filter == audioCompressor.Get());
}

// Describes each buffer by the type the grabber's input was really connected with, not the one
// asked for. Without a handler, a grabber or a readable type the frame is dropped silently. The
// header is a local variable, so the handler must copy what it wants to keep.
void CCaptureSender::DeliverFrame(BYTE* buffer, LONG length) {
  if (!frameHandler_ || !g_sampleGrabber) return;
  plat::ComPtr<ISampleGrabber> grabber = Grabber();
  AM_MEDIA_TYPE type{};
  if (!grabber || FAILED(grabber->GetConnectedMediaType(&type))) return;
  BITMAPINFOHEADER header{};
  // The format block may be cast to VIDEOINFOHEADER only when its type says so and it is large
  // enough.
  const bool ok = type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER);
  if (ok) std::memcpy(&header, &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader, sizeof header);
  // GetConnectedMediaType allocates the format block for the caller. It is freed on both outcomes,
  // and only after the header has been copied out of it.
  FreeMediaType(type);
  if (!ok) return;
  // The buffer's own byte count: a format asked with a padded size (641 pixels
  // announced as 644) must not make the caller read past the buffer.
  header.biSizeImage = DWORD(length);
  frameHandler_(&header, buffer);
}

// ---------------------------------------------------------------- preview steps

bool CCaptureSender::CreateFrameFilters() {
  // Set only once all three filters exist. After a failure the filters already made are kept, so a
  // later call creates just the missing ones.
  if (filtersCreated) return true;
  if (!converter && FAILED(Fault("CreateConverter", CoCreateInstance(CLSID_Colour, nullptr, CLSCTX_INPROC_SERVER,
                                                                     IID_IBaseFilter, converter.OutVoid())))) {
    converter.Reset();
    FrameworkBox("Sender : Can't instantiate 'Color Space Converter'");
    return false;
  }
  if (!renderer && FAILED(Fault("CreateRenderer", CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                                                   IID_IBaseFilter, renderer.OutVoid())))) {
    renderer.Reset();
    FrameworkBox("Sender : Can't instantiate Renderer Filter");
    return false;
  }
  if (!g_sampleGrabber) {
    // Held in a local pointer until creation succeeds, so the global is either null or a usable
    // filter.
    IBaseFilter* grabber = nullptr;
    if (FAILED(Fault("CreateGrabber", CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                                       IID_IBaseFilter, reinterpret_cast<void**>(&grabber))))) {
      if (grabber) grabber->Release();
      FrameworkBox("Sender : Can't instantiate 'SampleGrabber'");
      return false;
    }
    g_sampleGrabber = grabber;
  }
  filtersCreated = true;
  return true;
}

// Runs once per capture object, after CreateFrameFilters. The filters must be in the graph before
// RenderStream is told to connect through them.
bool CCaptureSender::AddFrameFilters() {
  if (filtersAdded || !graph) return true;  // without a graph the later steps refuse
  graph->AddFilter(converter.Get(), u"ColorSpace");
  graph->AddFilter(renderer.Get(), u"VRender");
  graph->AddFilter(g_sampleGrabber, u"VGrabber");
  if (videoCompressor) graph->AddFilter(videoCompressor.Get(), u"VCodec");
  if (audioCompressor) graph->AddFilter(audioCompressor.Get(), u"ACodec");
  if (plat::ComPtr<ISampleGrabber> grabber = Grabber()) {
    // Must be set before the pins connect, since it limits what the grabber accepts and makes the
    // graph insert a converter where the device delivers something else. DeliverFrame relies on
    // the FORMAT_VideoInfo asked for here.
    AM_MEDIA_TYPE wanted{};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB24;
    wanted.formattype = FORMAT_VideoInfo;
    grabber->SetMediaType(&wanted);
    // No callback while the graph is being built; RunAndAttach sets it later. The 1 selects
    // BufferCB, the method that GrabberCallback implements, while 0 would select SampleCB.
    grabber->SetCallback(nullptr, 1);
    grabber->SetOneShot(FALSE);
    grabber->SetBufferSamples(FALSE);
  }
  filtersAdded = true;
  return true;
}

bool CCaptureSender::RenderPreviewGraph() {
  // A failed capture connection or a missing video window dismantles the graph and returns false.
  // A frame rate or event interface that cannot be had only brings a warning.
  if (!graph || !builder) return false;
  // 1. Capture pin to the grabber.
  HRESULT hr = Fault("RenderCapture", builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved,
                                                           videoCapture.Get(), nullptr, g_sampleGrabber));
  // Devices such as DV cameras deliver sound and picture in one interleaved stream, which is tried
  // first; others fail that and are connected as plain video.
  if (FAILED(hr))
    hr = Fault("RenderCapture", builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, videoCapture.Get(),
                                                     nullptr, g_sampleGrabber));
  if (FAILED(hr)) {
    ReportHResult(hr, "Cannot render video capture stream. The capture device may be already in use.", "",
                  kIconWarning);
    Dismantle();
    return false;
  }
  // 2. Preview pin through the converter to the renderer.
  hr = builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, videoCapture.Get(), converter.Get(),
                             renderer.Get());
  // This is a success code: the device has no preview pin of its own and the builder has drawn the
  // preview from the capture pin.
  noPreviewPin = hr == VFW_S_NOPREVIEWPIN;
  // 3-4. The preview window.
  if (FAILED(Fault("VideoWindow", graph->QueryInterface(IID_IVideoWindow, videoWindow.OutVoid())))) {
    videoWindow.Reset();
    ReportHResult(E_NOINTERFACE, "Sender - IVideoWindow retrieve failed", "", kIconWarning);
    Dismantle();
    return false;
  }
  PreparePreviewWindow();
  // 5. The frame period.
  if (useFrameRate && !ApplyFramePeriod())
    ReportHResult(E_FAIL, "Cannot set framerate for capture,\nBut the operation will go on", "", kIconWarning);
  // 6. Events to the drain.
  if (FAILED(graph->QueryInterface(IID_IMediaEventEx, mediaEvent.OutVoid()))) {
    mediaEvent.Reset();
    ReportError("Cannot find IMediaEventEx,\nbut the operation will go on", "", kIconWarning);
  } else {
    mediaEvent->SetNotifyWindow(OAHWND(drain), WM_USER + 1, 0);
  }
  // Opens the way for RunAndAttach and makes StartCapture refuse until the graph has been
  // dismantled.
  previewGraphBuilt = true;
  return true;
}

// Lets the base class render a preview without knowing the frame filters; they are created and
// added first if that has not happened yet.
HRESULT CCaptureSender::RenderPreviewPin() {
  if (!builder || !CreateFrameFilters() || !AddFrameFilters()) return E_POINTER;
  return builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, videoCapture.Get(), converter.Get(),
                               renderer.Get());
}

// Returns 0 when running, also if it already was, -10 when no preview is wanted or no graph is
// built, -5 without a video device, else the code from RunGraph. The window is shown only after
// the graph has started.
int CCaptureSender::RunAndAttach() {
  if (running) return 0;
  if (!wantPreview || (!previewGraphBuilt && !captureGraphBuilt)) return -10;
  if (!videoCapture) return -5;
  const int ran = RunGraph();
  if (ran != 0) return ran;
  if (videoWindow) {
    videoWindow->put_Owner(OAHWND(owner));
    if (drain) videoWindow->put_MessageDrain(OAHWND(drain));
    videoWindow->put_Visible(show ? TRUE : FALSE);
  }
  running = true;
  // Attached last, so the handler gets no frame from a graph that failed to start. The flag tells
  // DetachCallback that there is something to undo.
  if (frameHandler_ && !callbackAttached) {
    if (plat::ComPtr<ISampleGrabber> grabber = Grabber()) {
      grabber->SetOneShot(FALSE);
      grabber->SetBufferSamples(FALSE);
      grabber->SetCallback(&grabberCallback, 1);
      callbackAttached = true;
    }
  }
  return 0;
}

// Does nothing when no callback is attached, so a stop followed by the destructor is no problem.
void CCaptureSender::DetachCallback() {
  if (!callbackAttached) return;
  if (plat::ComPtr<ISampleGrabber> grabber = Grabber()) {
    grabber->SetCallback(nullptr, 1);
    grabber->SetBufferSamples(FALSE);
  }
  callbackAttached = false;
}

// ---------------------------------------------------------------- recording

int CCaptureSender::RenderCaptureGraph() {
  const char* title = "Connect for capture";
  // Common exit for fatal steps: the half-built graph is dismantled before the box appears, then
  // the step's code is returned.
  auto failed = [&](int result, const char* why) {
    Dismantle();
    ReportError(std::string("Building capturing graph failed!\n(") + why + ")", title, kIconError);
    return result;
  };
  if (!graph || !builder) return -8;  // no device: the caller's "Device not choosed" box tells
  // 1. Multiplexer and file writer.
  CCharCode code;
  const WCHAR* file = code.ToWide(captureFile);
  // Comes first because it creates the multiplexer that the later connections end in.
  HRESULT hr = Fault("SetOutputFileName", builder->SetOutputFileName(&MEDIASUBTYPE_Avi, file, multiplexer.Out(),
                                                                      fileSink.Out()));
  if (FAILED(hr)) {
    multiplexer.Reset();
    fileSink.Reset();
    return failed(-6, "Output file setting failed");
  }
  // 2. The AVI 1.0 compatible index.
  if (SUCCEEDED(multiplexer->QueryInterface(IID_IConfigAviMux, multiplexerConfig.OutVoid())))
    multiplexerConfig->SetOutputCompatibilityIndex(TRUE);
  else
    multiplexerConfig.Reset();
  // 3-5. Preview stream to the grabber and the renderer, the compressor back in.
  if (videoCompressor) graph->RemoveFilter(videoCompressor.Get());
  // Here the grabber sits between preview pin and renderer, so the handler gets preview frames
  // while the capture pin feeds the file. In the plain preview graph it hangs on the capture pin
  // instead.
  hr = Fault("RenderRecordingPreview", builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video,
                                                             videoCapture.Get(), g_sampleGrabber, renderer.Get()));
  if (FAILED(hr)) {
    ReportHResult(hr, "Sender - Preview stream rendering failed", "", kIconWarning);
    return failed(-7, "Preview stream rendering failed");
  }
  noPreviewPin = hr == VFW_S_NOPREVIEWPIN;
  if (videoCompressor) graph->AddFilter(videoCompressor.Get(), u"VCodec");
  // 6. Capture pin to the multiplexer.
  hr = Fault("RenderRecordingCapture", builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                                             videoCapture.Get(), videoCompressor.Get(),
                                                             multiplexer.Get()));
  if (FAILED(hr))
    return failed(-8, "Cannot render video capture stream. The capture device may be already in use.");
  // 7. Sound.
  if (captureAudio && audioDevice != -1 && audioCapture) {
    hr = builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, audioCapture.Get(), audioCompressor.Get(),
                               multiplexer.Get());
    if (FAILED(hr)) return failed(-9, "Audio capture stream rendering failed");
  }
  // 8. The master stream.
  if (multiplexerConfig && audioCapture && captureAudio) {
    // Picture was connected to the multiplexer first, so it is stream 0 and sound is stream 1; -1
    // means no master. Mode 2 with audio device 3 gives 1, mode 1 gives 0, and mode 0 leaves -1.
    LONG stream = -1;
    if (masterStreamMode == 1) stream = 0;
    if (masterStreamMode == 2) stream = audioDevice != -1 ? 1 : 0;
    hr = multiplexerConfig->SetMasterStream(stream);
    if (FAILED(hr)) ReportHResult(hr, "SetMasterStream failed,\nbut the operation will go on", title, kIconWarning);
  }
  // 9-11.
  if (wantPreview && !PreparePreviewWindow())
    ReportError(
        "Preview graph is rendered, but this graph cannot preview.\nIn other words, cannot find IVideoWindow\n"
        "However, the operation will go on",
        title, kIconWarning);
  // From here on a failure only warns, as the streams are already connected and the file can be
  // written.
  if (useFrameRate && !ApplyFramePeriod())
    ReportHResult(E_FAIL, "Cannot set framerate for capture,\nBut the operation will go on", title, kIconWarning);
  if (FAILED(graph->QueryInterface(IID_IMediaEventEx, mediaEvent.OutVoid()))) {
    mediaEvent.Reset();
    ReportError("Cannot find IMediaEventEx,\nbut the operation will go on", title, kIconWarning);
  } else {
    mediaEvent->SetNotifyWindow(OAHWND(drain), WM_USER + 1, 0);
  }
  captureGraphBuilt = true;
  return 0;
}

// ---------------------------------------------------------------- compressors and devices

namespace {
const CLSID& CompressorCategory(int kind) {
  return kind == 0 ? CLSID_VideoCompressorCategory : CLSID_AudioCompressorCategory;
}
}  // namespace

// Unreadable compressors are listed too and take up a number, so an index equals the position in
// the enumeration, which CreateCompressorFilter counts on. If the second of three is unreadable,
// the third still has index 2. On -1 the list still holds "No Compression".
int CodecList(int kind, std::vector<CodecEntry>* list) {
  list->clear();
  list->push_back({"No Compression", -1, 1});
  HRESULT hr = S_OK;
  plat::ComPtr<ICreateDevEnum> devices = CreateDeviceEnumerator(&hr);
  if (!devices) {
    ReportHResult(hr, "Cannot create ICreateDevEnum", "Codec probe", kIconError);
    return -1;
  }
  plat::ComPtr<IEnumMoniker> monikers;
  // Tests for S_OK and not just for success, because the system reports an empty category with
  // S_FALSE and gives no enumerator.
  if (EnumerateCategory(devices.Get(), CompressorCategory(kind), monikers.Out()) != S_OK) return -1;
  int count = 0;
  plat::ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
    std::string name;
    if (FriendlyName(moniker.Get(), &name))
      list->push_back({name, count, 1});
    else
      list->push_back({"<Unavailable> ", count, 0});
    ++count;
  }
  return count == 0 ? -1 : count;
}

// Ignores case and takes the first match. "No Compression" yields -1, which is a valid answer, so
// callers compare with -3 and not with zero.
int CodecLookup(int kind, const std::string& name) {
  std::vector<CodecEntry> list;
  CodecList(kind, &list);
  for (const CodecEntry& entry : list) {
    if (strcasecmp(entry.name.c_str(), name.c_str()) != 0) continue;
    if (entry.available) return entry.index;
    ReportError("Specified Codec is found, but unavailable", "Codec", kIconWarning);
    return -3;
  }
  return -3;
}

// Replaces the compressor of the given kind. A negative index finds nothing and so leaves the slot
// empty, which means no compression. The new filter is not added to the graph here;
// AddFrameFilters or RenderCaptureGraph does that.
plat::ComPtr<IBaseFilter> CCaptureSender::CreateCompressorFilter(int kind, int index) {
  plat::ComPtr<IBaseFilter>& current = kind == 0 ? videoCompressor : audioCompressor;
  int& position = kind == 0 ? videoCodecIndex : audioCodecIndex;
  if (index >= 0 && index == position) return current;
  HRESULT hr = S_OK;
  plat::ComPtr<ICreateDevEnum> devices = CreateDeviceEnumerator(&hr);
  if (!devices) {
    ReportHResult(hr, "Cannot create ICreateDevEnum", "Creating Codec filter", kIconError);
    return {};
  }
  plat::ComPtr<IBaseFilter> found;
  plat::ComPtr<IEnumMoniker> monikers;
  if (index >= 0 && EnumerateCategory(devices.Get(), CompressorCategory(kind), monikers.Out()) == S_OK) {
    plat::ComPtr<IMoniker> moniker;
    // Index 2 skips two entries and takes the third; index 0 takes the first without skipping.
    if ((index == 0 || monikers->Skip(ULONG(index)) == S_OK) && monikers->Next(1, moniker.Out(), nullptr) == S_OK &&
        FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, found.OutVoid())))
      found.Reset();
  }
  // The old filter leaves the graph before its slot is overwritten, since afterwards nothing here
  // could name it for removal.
  if (current && graph) graph->RemoveFilter(current.Get());
  current = found;
  position = index;
  return current;
}

// Empty when the enumerator cannot be created, which is reported, or when there are no devices,
// which is not. Unreadable devices take up no place, so unlike in CodecList a name's position can
// be lower than the device's place in the enumeration.
std::vector<std::string> DeviceNames(int kind) {
  std::vector<std::string> names;
  HRESULT hr = S_OK;
  plat::ComPtr<ICreateDevEnum> devices = CreateDeviceEnumerator(&hr);
  if (!devices) {
    ReportHResult(hr, kind == 0 ? "Cannot create ICreateDevEnum" : "Cannot create system device enumerator object",
                  "Device probe", kIconError);
    return names;
  }
  plat::ComPtr<IEnumMoniker> monikers;
  if (EnumerateCategory(devices.Get(), kind == 0 ? CLSID_VideoInputDeviceCategory : CLSID_AudioInputDeviceCategory,
                        monikers.Out()) != S_OK)
    return names;
  plat::ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
    std::string name;
    if (FriendlyName(moniker.Get(), &name)) names.push_back(name);
  }
  return names;
}

}  // namespace brxcamx
