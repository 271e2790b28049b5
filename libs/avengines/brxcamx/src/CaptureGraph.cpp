// The capture object's devices, window settings, format, stop and dismantle.
#include "CaptureGraph.h"

#include <cstdlib>
#include <filesystem>

#include "Devices.h"
#include "Reports.h"
#include "plat/files.h"

namespace brxcamx {

namespace {

// Binds the device at `index` of the video input category. 0, or -1 (no such
// device or binding failed), -2 (no enumeration), -3 (no device installed).
int BindVideoDevice(int index, IBaseFilter** filter) {
  *filter = nullptr;
  HRESULT hr = S_OK;
  plat::ComPtr<ICreateDevEnum> devices = CreateDeviceEnumerator(&hr);
  if (!devices) return -2;
  plat::ComPtr<IEnumMoniker> monikers;
  hr = EnumerateCategory(devices.Get(), CLSID_VideoInputDeviceCategory, monikers.Out());
  if (FAILED(hr)) return -2;
  // An empty category is reported with a success code other than S_OK, so it is told apart from a
  // failed enumeration, which FAILED has caught above.
  if (hr != S_OK) return -3;
  // Checked after the enumeration, so with no device installed even a negative index gives -3.
  if (index < 0) return -1;
  plat::ComPtr<IMoniker> moniker;
  // Skip answers S_FALSE, a success code, when too few devices are left, hence the comparison with
  // S_OK. Index 2 skips two devices and Next takes the third.
  if (index > 0 && monikers->Skip(ULONG(index)) != S_OK) return -1;
  if (monikers->Next(1, moniker.Out(), nullptr) != S_OK) return -1;
  if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter)))) return -1;
  return 0;
}

// Same walk as for video, but every cause of failure is one false, since SelectDevices carries on
// without sound in each case.
bool BindAudioDevice(int index, IBaseFilter** filter) {
  *filter = nullptr;
  HRESULT hr = S_OK;
  plat::ComPtr<ICreateDevEnum> devices = CreateDeviceEnumerator(&hr);
  if (!devices) return false;
  plat::ComPtr<IEnumMoniker> monikers;
  if (EnumerateCategory(devices.Get(), CLSID_AudioInputDeviceCategory, monikers.Out()) != S_OK) return false;
  plat::ComPtr<IMoniker> moniker;
  if (index < 0 || (index > 0 && monikers->Skip(ULONG(index)) != S_OK)) return false;
  if (monikers->Next(1, moniker.Out(), nullptr) != S_OK) return false;
  return SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter)));
}

// The first input pin of the filter whose category is the analog video input.
plat::ComPtr<IPin> AnalogVideoInput(IBaseFilter* filter) {
  for (const plat::ComPtr<IPin>& pin : PinsOf(filter, PINDIR_INPUT)) {
    plat::ComPtr<IKsPropertySet> properties;
    // Pins that have no property set cannot tell their category and are passed over. An empty
    // result means no analog input, and SelectDevices then creates no crossbar.
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, properties.OutVoid()))) continue;
    GUID category{};
    DWORD returned = 0;
    if (SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof category,
                                  &returned)) &&
        category == PIN_CATEGORY_ANALOGVIDEOIN)
      return pin;
  }
  return {};
}

// The result points into the media type's own format block, so it is valid only until
// DeleteMediaType. Types with another format, a short block or no block give null, and callers
// must check for that.
VIDEOINFOHEADER* VideoInfoOf(AM_MEDIA_TYPE* type) {
  if (!type || type->formattype != FORMAT_VideoInfo || type->cbFormat < sizeof(VIDEOINFOHEADER) || !type->pbFormat)
    return nullptr;
  return reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
}

}  // namespace

CCaptureGraph::CCaptureGraph() {
  for (int& slot : dialogSlots) slot = -1;
}

// The graph must be stopped before its pins can be disconnected, and the links are cut before the
// filters are released.
CCaptureGraph::~CCaptureGraph() {
  StopGraph();
  Dismantle();
  ReleaseDevices();
  // A file the renderer's test of an earlier version may have left beside the program.
  std::error_code ignored;
  const std::filesystem::path leftover = std::filesystem::path(plat::GetProgramFolder()) / "render_test.tmp";
  // The error_code forms keep a failed check or delete from throwing out of the destructor.
  if (std::filesystem::exists(leftover, ignored)) std::filesystem::remove(leftover, ignored);
}

// Shared by Dismantle and ReleaseDevices, so it may run twice in a row; resetting an empty pointer
// does nothing.
void CCaptureGraph::ReleaseGraphInterfaces() {
  mediaEvent.Reset();
  droppedFrames.Reset();
  fileSink.Reset();
  multiplexerConfig.Reset();
  multiplexer.Reset();
}

void CCaptureGraph::ReleaseDevices() {
  driverDialogs.Reset();
  videoCompression.Reset();
  videoStreamConfig.Reset();
  audioStreamConfig.Reset();
  videoWindow.Reset();
  ReleaseGraphInterfaces();
  if (graph) {
    // The filters leave the graph while it still exists and before their own pointers are reset.
    // Slots that were not filled are skipped.
    for (IBaseFilter* f : {videoCapture.Get(), audioCapture.Get(), videoCompressor.Get(), audioCompressor.Get()})
      if (f) graph->RemoveFilter(f);
  }
  videoCapture.Reset();
  audioCapture.Reset();
  videoCompressor.Reset();
  audioCompressor.Reset();
  videoCodecIndex = audioCodecIndex = -1;
  // The crossbar is a plain pointer owned by this object. It is nulled after the delete, because
  // this function also runs again on an object already emptied.
  delete crossbar;
  crossbar = nullptr;
  inputCount = 0;
  builder.Reset();
  graph.Reset();
}

// Rebuilds everything from nothing for the chosen devices. An index of -1 means no such device,
// and kKeepDevice means the one in use. On failure nothing stays selected and the result is false.
bool CCaptureGraph::SelectDevices(int video, int audio, std::vector<std::string>* dialogs,
                                  std::vector<std::string>* inputs, int* chosenInput) {
  // Resolved before the teardown. After an earlier failure both stored devices are -1, so keeping
  // them then selects none.
  if (video == kKeepDevice) video = videoDevice;
  if (audio == kKeepDevice) audio = audioDevice;

  // 1. Back to nothing.
  StopGraph();
  if (captureGraphBuilt || previewGraphBuilt) Dismantle();
  ReleaseDevices();

  // Every fatal step ends here: whatever was created is released, both devices become -1, and the
  // lists are rebuilt so that the caller's copies match the empty state.
  auto fail = [&] {
    ReleaseDevices();
    videoDevice = audioDevice = -1;
    BuildDialogList(dialogs, inputs, chosenInput);
    return false;
  };

  // 2. Builder and graph.
  HRESULT hr = Fault("CreateBuilder", CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                                        IID_ICaptureGraphBuilder2, builder.OutVoid()));
  if (FAILED(hr)) {
    ReportHResult(hr, "CGB Creation failed", "CGB Creation", kIconError);
    return fail();
  }
  hr = Fault("CreateGraph",
             CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.OutVoid()));
  if (FAILED(hr)) {
    ReportHResult(hr, "Cannot instantiate GB", "GB Creation", kIconError);
    return fail();
  }
  // The builder has to know the graph before any FindInterface call below can work on filters in
  // it.
  hr = Fault("SetFiltergraph", builder->SetFiltergraph(graph.Get()));
  if (FAILED(hr)) {
    ReportHResult(hr, "Cannot give GB to CGB", "Initializing", kIconError);
    return fail();
  }

  // 3.
  audioRelevant = true;

  // 4. The video device.
  if (video != -1) {
    const int bound = BindVideoDevice(video, videoCapture.Out());
    if (bound != 0) {
      videoCapture.Reset();
      // A missing device is only a warning; a failed enumeration or binding is an error. All three
      // end the selection.
      const UINT icon = bound == -3 ? kIconWarning : kIconError;
      if (bound == -1)
        ReportError("Cannot create Video capture filter", "Video capture filter", icon);
      else
        ReportError(std::string("Video capture filter creation failed.\n(") +
                        (bound == -2 ? "Video Device enumeration failed" : "No Video device is installed") + ")",
                    "Video capture filter", icon);
      return fail();
    }
    hr = Fault("AddVideoCapture", graph->AddFilter(videoCapture.Get(), u"VCapture"));
    if (FAILED(hr)) {
      ReportHResult(hr, "Cannot add V-Cap filter to GB", "Add to GB", kIconError);
      return fail();
    }
    // The capture pin's stream configuration (interleaved type first).
    videoStreamConfig = PinStreamConfig(PIN_CATEGORY_CAPTURE, MEDIATYPE_Interleaved);
    if (!videoStreamConfig) videoStreamConfig = PinStreamConfig(PIN_CATEGORY_CAPTURE, MEDIATYPE_Video);
    if (videoStreamConfig) {
      AM_MEDIA_TYPE* current = nullptr;
      if (SUCCEEDED(videoStreamConfig->GetFormat(&current)) && current) {
        // A capture pin whose current type is not plain video, such as interleaved DV, turns audio
        // capture off, and step 5 then skips the separate audio device.
        if (current->majortype != MEDIATYPE_Video) audioRelevant = captureAudio = false;
        // GetFormat hands over an allocated media type, which the caller has to free.
        DeleteMediaType(current);
      }
    }
    // The result is not checked, since only drivers of the older Video for Windows kind have these
    // dialogs; for others driverDialogs stays empty.
    builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, videoCapture.Get(), IID_IAMVfwCaptureDialogs,
                           driverDialogs.OutVoid());
    if (plat::ComPtr<IPin> analogIn = AnalogVideoInput(videoCapture.Get())) {
      crossbar = new CrossbarRouter(analogIn.Get());
      inputCount = crossbar->InputCount();
    }
  }

  // 5. The audio device.
  if (audio != -1 && audioRelevant) {
    if (!BindAudioDevice(audio, audioCapture.Out())) {
      audioCapture.Reset();
      // An audio device that cannot be bound does not end the selection: the video goes on without
      // sound. A bound one that cannot join the graph does end it.
      captureAudio = false;
    } else {
      hr = Fault("AddAudioCapture", graph->AddFilter(audioCapture.Get(), u"ACapture"));
      if (FAILED(hr)) {
        ReportHResult(hr, "Cannot add audio capture filter to GB", "Add to GB", kIconError);
        return fail();
      }
      if (FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, audioCapture.Get(),
                                        IID_IAMStreamConfig, audioStreamConfig.OutVoid())))
        ReportError("Cannot find ACapture:IAMStreamConfig\nHowever, the operation will go on.", "AStreamConfig",
                    kIconWarning);
    }
  }

  // 6-8.
  sizeSet = false;
  videoDevice = video;
  // Records what was really bound. If device 1 was asked for but not bound, -1 is stored, and a
  // later kKeepDevice will not try it again.
  audioDevice = audioCapture ? audio : -1;
  BuildDialogList(dialogs, inputs, chosenInput);
  return true;
}

// Gives an empty pointer without a builder or video device, or when the pin lacks the interface,
// so callers can try one type after another.
plat::ComPtr<IAMStreamConfig> CCaptureGraph::PinStreamConfig(const GUID& category, const GUID& majorType) {
  plat::ComPtr<IAMStreamConfig> config;
  if (!builder || !videoCapture ||
      FAILED(builder->FindInterface(&category, &majorType, videoCapture.Get(), IID_IAMStreamConfig,
                                    config.OutVoid())))
    config.Reset();
  return config;
}

// ---------------------------------------------------------------- window

void CCaptureGraph::SetPreviewParent(HWND window) {
  // Remembered even when no video window exists yet; PreparePreviewWindow applies both values once
  // the graph has one.
  owner = drain = window;
  if (window && videoWindow) {
    videoWindow->put_Owner(OAHWND(window));
    videoWindow->put_MessageDrain(OAHWND(window));
  }
}

void CCaptureGraph::SetPreviewRect(int newX, int newY, int newWidth, int newHeight) {
  x = newX, y = newY, width = newWidth, height = newHeight;
  // Both flags are set, so PreparePreviewWindow puts this rectangle on a window made later.
  positionSet = sizeSet = true;
  if (videoWindow) videoWindow->SetWindowPosition(x, y, width, height);
}

void CCaptureGraph::GetPreviewRect(int* outX, int* outY, int* outWidth, int* outHeight) const {
  if (outX) *outX = x;
  if (outY) *outY = y;
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
}

void CCaptureGraph::ShowPreviewWindow(int flag) {
  show = flag ? 1 : 0;
  if (videoWindow) videoWindow->put_Visible(show ? TRUE : FALSE);
}

bool CCaptureGraph::PreparePreviewWindow() {
  if (!graph || FAILED(graph->QueryInterface(IID_IVideoWindow, videoWindow.OutVoid()))) {
    videoWindow.Reset();
    return false;
  }
  // Hidden while its style and owner change, or it could show up for a moment as a separate
  // top-level window. It is still hidden when this function returns.
  videoWindow->put_Visible(FALSE);
  videoWindow->put_WindowStyle(LONG(WS_CHILD | WS_CLIPSIBLINGS));
  videoWindow->put_Owner(OAHWND(owner));
  videoWindow->put_MessageDrain(OAHWND(drain));
  if (positionSet || sizeSet) {
    LONG left = 0, top = 0, w = 0, h = 0;
    // Whatever was not set keeps the graph's own value. After a device change, for example, the
    // stored position is used with the video's own size.
    videoWindow->GetWindowPosition(&left, &top, &w, &h);
    if (positionSet) left = x, top = y;
    if (sizeSet) w = width, h = height;
    videoWindow->SetWindowPosition(left, top, w, h);
  }
  return true;
}

bool CCaptureGraph::ApplyFramePeriod() {
  if (!videoStreamConfig) return false;
  AM_MEDIA_TYPE* type = nullptr;
  if (FAILED(Fault("GetFormat", videoStreamConfig->GetFormat(&type))) || !type) return false;
  bool ok = false;
  if (VIDEOINFOHEADER* info = VideoInfoOf(type)) {
    // Changes one field of the current format and hands the whole type back, so size and pixel
    // format stay. The period counts units of 100 ns: 333333 is about 30 frames a second.
    info->AvgTimePerFrame = framePeriod;
    ok = SUCCEEDED(videoStreamConfig->SetFormat(type));
  }
  DeleteMediaType(type);
  return ok;
}

int CCaptureGraph::SetVideoFormat(int w, int h) {
  // Without a video device or its stream configuration there is nothing to set, and the answer is
  // 0 rather than an error.
  if (videoDevice == -1 || !videoStreamConfig) return 0;
  int count = 0, capsBytes = 0;
  if (FAILED(Fault("GetNumberOfCapabilities", videoStreamConfig->GetNumberOfCapabilities(&count, &capsBytes)))) {
    FrameworkBox("GetNumberOfCapabilities error");
    return -12;
  }
  // The device dictates the size of its capability record, and GetStreamCaps writes that many
  // bytes; 128 is used only when it reports no positive size.
  std::vector<BYTE> caps(std::size_t(capsBytes > 0 ? capsBytes : 128));
  AM_MEDIA_TYPE* type = nullptr;
  // Only the first capability is fetched. It serves as a template in which the size, the frame
  // period and the byte counts are replaced.
  if (count < 1 || videoStreamConfig->GetStreamCaps(0, &type, caps.data()) != S_OK || !type) return -12;
  VIDEOINFOHEADER* info = VideoInfoOf(type);
  if (!info) {
    DeleteMediaType(type);
    return -12;
  }
  const ULONG bytes = ULONG(((w + 3) & ~3) * h * 3);
  info->bmiHeader.biWidth = w;
  info->bmiHeader.biHeight = h;
  info->AvgTimePerFrame = 333333;
  info->bmiHeader.biSizeImage = bytes;
  type->lSampleSize = bytes;
  videoStreamConfig->SetFormat(type);
  DeleteMediaType(type);
  return 0;
}

// Appends to the caller's list without clearing it, so after an error part way the records read
// before it remain. Each error is also reported to the user.
int CCaptureGraph::FormatList(std::vector<FormatRecord>* records) {
  auto report = [](const char* why) {
    ReportError(std::string("Cannot get the list of Video formats\n(") + why + ")", "Video format probe",
                kIconError);
  };
  if (!videoStreamConfig) {
    report("VCap filter is NULL");
    return -5;
  }
  int count = 0, capsBytes = 0;
  if (FAILED(Fault("GetNumberOfCapabilities", videoStreamConfig->GetNumberOfCapabilities(&count, &capsBytes)))) {
    report("Interface method returns error");
    return -12;
  }
  std::vector<BYTE> caps(std::size_t(capsBytes > 0 ? capsBytes : 128));
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    if (FAILED(Fault("GetStreamCaps", videoStreamConfig->GetStreamCaps(i, &type, caps.data()))) || !type) {
      if (type) DeleteMediaType(type);
      report("Interface method returns error");
      return -12;
    }
    if (const VIDEOINFOHEADER* info = VideoInfoOf(type))
      records->push_back({info->bmiHeader.biWidth, std::abs(info->bmiHeader.biHeight), MediaTypeName(type->subtype)});
    DeleteMediaType(type);
  }
  return 0;
}

// ---------------------------------------------------------------- run, stop, dismantle

int CCaptureGraph::RunGraph() {
  plat::ComPtr<IMediaControl> control;
  // A missing graph is turned into E_POINTER, so it takes the same report and -11 as a graph
  // without the control interface.
  HRESULT hr = Fault("MediaControl", graph ? graph->QueryInterface(IID_IMediaControl, control.OutVoid()) : E_POINTER);
  if (FAILED(hr)) {
    ReportHResult(hr, "Cannot find IMediaControl", "Start Preview", kIconError);
    return -11;
  }
  hr = Fault("Run", control->Run());
  if (FAILED(hr)) {
    // A failed Run may have started some of the filters already; stopping brings them all back to
    // rest.
    control->Stop();
    ReportHResult(hr, "Cannot run preview graph", "Start Preview", kIconWarning);
    return -1;
  }
  return 0;
}

// Does nothing unless the running flag is set. RunGraph does not set that flag itself, so it has
// to be set elsewhere for a stop to take effect.
void CCaptureGraph::StopGraph() {
  if (!running || !graph) {
    running = false;
    return;
  }
  plat::ComPtr<IMediaControl> control;
  if (SUCCEEDED(graph->QueryInterface(IID_IMediaControl, control.OutVoid()))) {
    const HRESULT hr = Fault("Stop", control->Stop());
    if (FAILED(hr)) ReportHResult(hr, "Cannot stop preview graph", "Stop Preview", kIconError);
    OAFilterState state = State_Running;
    // Stopping may finish later than the call, so this waits up to 3 seconds for it before the
    // graph is touched again.
    control->GetState(3000, &state);
  }
  // With show set the window stays visible in its owner. Otherwise it is detached from the owner
  // until PreparePreviewWindow sets one again.
  if (videoWindow) {
    if (show)
      videoWindow->put_Visible(TRUE);
    else
      videoWindow->put_Owner(0);
  }
  running = false;
}

void CCaptureGraph::StopPreview() {
  // The callback goes first, so that no frame is handed on while the graph is stopped and taken
  // apart.
  DetachCallback();
  StopGraph();
  Dismantle();
}

// Walks the output pins depth first and undoes the far end before the near one. In a chain from
// capture through converter to renderer, the renderer is cut off and removed before the converter
// is. The starting filter itself is not removed here.
void CCaptureGraph::ClearDownstream(IBaseFilter* filter) {
  if (!filter || !graph) return;
  for (const plat::ComPtr<IPin>& out : PinsOf(filter, PINDIR_OUTPUT)) {
    plat::ComPtr<IPin> peer;
    plat::ComPtr<IBaseFilter> downstream = PeerFilter(out.Get(), &peer);
    if (!downstream) continue;
    ClearDownstream(downstream.Get());
    // Disconnect releases one pin only, so both ends of a link need their own call.
    graph->Disconnect(peer.Get());
    graph->Disconnect(out.Get());
    // Frame filters lose their links but stay in the graph.
    if (IsFrameFilter(downstream.Get())) continue;
    // A filter the graph put in between (a converter, the multiplexer, the
    // file writer): its upstream links go too, then it leaves the graph.
    for (const plat::ComPtr<IPin>& in : PinsOf(downstream.Get(), PINDIR_INPUT)) {
      plat::ComPtr<IPin> other;
      // A multiplexer can be fed by video and audio at once. Arriving from the video side, this
      // also cuts the audio link, so no pin stays joined to a filter that has left the graph.
      if (PeerFilter(in.Get(), &other)) {
        graph->Disconnect(other.Get());
        graph->Disconnect(in.Get());
      }
    }
    graph->RemoveFilter(downstream.Get());
  }
}

void CCaptureGraph::Dismantle() {
  if (videoWindow) {
    videoWindow->put_Visible(FALSE);
    // The owner is taken away before the interface is released, or the video window would stay
    // tied to a window it no longer belongs to.
    videoWindow->put_Owner(0);
    videoWindow.Reset();
  }
  ReleaseGraphInterfaces();
  captureGraphBuilt = previewGraphBuilt = noPreviewPin = false;
  // The window, the interfaces and the flags are reset even without a graph; only the pin work
  // below needs one.
  if (!graph) return;
  // Everything downstream of the frame filters, the compressors and the capture filters.
  std::vector<IBaseFilter*> roots;
  // When called from ~CCaptureGraph this cast gives null, because the derived part is already
  // destroyed by then, and only the compressors and capture filters act as roots.
  if (auto* sender = dynamic_cast<CCaptureSender*>(this)) {
    roots.push_back(sender->renderer.Get());
    roots.push_back(sender->converter.Get());
    // The sample grabber is asked for only once the sender has created its filters.
    if (sender->filtersCreated) roots.push_back(SampleGrabberFilter());
  }
  for (IBaseFilter* f : {videoCompressor.Get(), audioCompressor.Get(), videoCapture.Get(), audioCapture.Get()})
    roots.push_back(f);
  // Roots may be null, which ClearDownstream ignores. A later root that finds its outputs already
  // cut by an earlier one has nothing left to do.
  for (IBaseFilter* f : roots) ClearDownstream(f);
}

}  // namespace brxcamx
