// The devices' configuration dialogs and the crossbar inputs of capture cards.
#include <cstdlib>

#include "CaptureGraph.h"
#include "Devices.h"
#include "Reports.h"

namespace brxcamx {

namespace {

// Indexed by DialogKind in DialogLabel and BuildDialogList, so the strings have to stay in the
// order of that enum.
const char* const kLabels[kDialogKinds] = {
    "비디오 포맷",      "비디오 소스",      "비디오 디스플레이", "비디오 캡쳐 필터", "비디오 캡쳐 핀",   "비디오 프리뷰 핀",
    "비디오 크로스바",  "세컨드 크로스바",  "TV 튜너",           "오디오 캡쳐 필터", "오디오 캡쳐 핀",   "TV 오디오",
};

// A null object simply has no pages, so callers can pass optional interfaces and failed searches
// without testing them first.
bool HasPages(IUnknown* object) {
  if (!object) return false;
  plat::ComPtr<ISpecifyPropertyPages> specify;
  if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.OutVoid()))) return false;
  CAUUID pages{};
  if (FAILED(specify->GetPages(&pages))) return false;
  const bool any = pages.cElems > 0;
  CoTaskMemFree(pages.pElems);
  return any;
}

void ShowPages(IUnknown* object, HWND parent) {
  if (!object) return;
  plat::ComPtr<ISpecifyPropertyPages> specify;
  if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.OutVoid()))) return;
  CAUUID pages{};
  if (FAILED(specify->GetPages(&pages))) return;
  // The frame is modal: the call returns when the user closes it, so ShowDialog can compare the
  // capture size before and after ShowPages.
  if (pages.cElems > 0) OleCreatePropertyFrame(parent, 30, 30, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
  CoTaskMemFree(pages.pElems);
}

// The filter upstream of `filter` (through its connected input pins, depth
// first) that answers `iid`; the object holds one reference.
plat::ComPtr<IUnknown> FindUpstream(IBaseFilter* filter, REFIID iid, int depth = 0) {
  // The limit ends the walk on a very long or circular chain: depths 0 to 8 are searched, so at
  // most nine filters upstream.
  if (!filter || depth > 8) return {};
  for (const plat::ComPtr<IPin>& pin : PinsOf(filter, PINDIR_INPUT)) {
    plat::ComPtr<IBaseFilter> upstream = PeerFilter(pin.Get());
    if (!upstream) continue;
    plat::ComPtr<IUnknown> found;
    // A peer is asked before anything behind it, so on one branch the nearest filter wins. One
    // further up is found only by starting again from the filter already found.
    if (SUCCEEDED(upstream->QueryInterface(iid, found.OutVoid()))) return found;
    if ((found = FindUpstream(upstream.Get(), iid, depth + 1))) return found;
  }
  return {};
}

plat::ComPtr<IBaseFilter> FilterOf(IUnknown* object) {
  plat::ComPtr<IBaseFilter> filter;
  if (!object || FAILED(object->QueryInterface(IID_IBaseFilter, filter.OutVoid()))) filter.Reset();
  return filter;
}

}  // namespace

const char* DialogLabel(DialogKind kind) { return kLabels[kind]; }

// ---------------------------------------------------------------- crossbar router

CrossbarRouter::CrossbarRouter(IPin* analogVideoIn) {
  std::vector<CrossbarRoute> path;
  FindRoutes(analogVideoIn, 0, path);
}

CrossbarRouter::~CrossbarRouter() {
  for (std::size_t r = 0; r < routes_.size(); ++r) {
    for (int s = 0; s < lengths_[r]; ++s)
      if (routes_[r][s].crossbar) routes_[r][s].crossbar->Release();
    delete[] routes_[r];
  }
}

// Walks upstream from the capture pin, one crossbar per depth, and branches on each usable input;
// path[0] to path[depth - 1] hold the steps taken so far. A capture pin fed by one crossbar with
// three usable, unconnected inputs thus yields three routes of one step each.
void CrossbarRouter::FindRoutes(IPin* pin, int depth, std::vector<CrossbarRoute>& path) {
  plat::ComPtr<IPin> connected;
  plat::ComPtr<IBaseFilter> upstream = PeerFilter(pin, &connected);
  plat::ComPtr<IAMCrossbar> bar;
  LONG outputIndex = -1;
  if (upstream && SUCCEEDED(upstream->QueryInterface(IID_IAMCrossbar, bar.OutVoid()))) {
    // The index of the connected output among the crossbar's outputs.
    const auto outputs = PinsOf(upstream.Get(), PINDIR_OUTPUT);
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (outputs[i].Get() == connected.Get()) outputIndex = LONG(i);
  } else {
    bar.Reset();
  }
  if (!bar || outputIndex < 0) {
    // A terminal: a route ends here (none when the capture filter's own pin is one).
    if (depth == 0) return;
    // The path runs from the capture end, the stored route from the connector end. With depth 2,
    // route[0] is path[1] and route[1] is path[0].
    auto* route = new CrossbarRoute[std::size_t(depth)];
    for (int i = 0; i < depth; ++i) {
      route[i] = path[std::size_t(depth - 1 - i)];  // connector first
      // The path borrows its crossbar pointers from the local references of the active FindRoutes
      // calls. A stored route outlives the search, so it takes its own reference, which the
      // destructor gives back.
      if (route[i].crossbar) route[i].crossbar->AddRef();
    }
    for (int i = 0; i < depth; ++i) {
      route[i].towardConnector = i > 0 ? &route[i - 1] : nullptr;
      route[i].towardCapture = i + 1 < depth ? &route[i + 1] : nullptr;
    }
    routes_.push_back(route);
    lengths_.push_back(depth);
    return;
  }
  LONG outputs = 0, inputs = 0, outputRelated = -1, outputType = 0;
  if (FAILED(bar->get_PinCounts(&outputs, &inputs))) return;
  bar->get_CrossbarPinInfo(FALSE, outputIndex, &outputRelated, &outputType);
  const std::vector<plat::ComPtr<IPin>> inputPins = PinsOf(upstream.Get(), PINDIR_INPUT);
  if (path.size() < std::size_t(depth + 1)) path.resize(std::size_t(depth + 1));
  for (LONG input = 0; input < inputs; ++input) {
    LONG related = -1, type = 0;
    if (FAILED(bar->get_CrossbarPinInfo(TRUE, input, &related, &type))) continue;
    // CanRoute answers S_FALSE, itself a success code, for an impossible pair, hence the test
    // against S_OK. Types from 0x1000 up are DirectShow's audio connectors, which take part only
    // as related pins.
    if (type >= 0x1000 || bar->CanRoute(outputIndex, input) != S_OK) continue;
    // Taken anew for each input: the recursive call may resize the path, which would leave an
    // older reference dangling.
    CrossbarRoute& step = path[std::size_t(depth)];
    step = {};
    step.crossbar = bar.Get();
    step.videoInput = input;
    step.videoOutput = outputIndex;
    step.relatedInput = related;
    step.relatedOutput = outputRelated;
    step.inputType = type;
    step.outputType = outputType;
    step.depth = depth;
    // An input without a pin is passed as null, which the next call treats as a terminal, so its
    // route is still stored.
    FindRoutes(std::size_t(input) < inputPins.size() ? inputPins[std::size_t(input)].Get() : nullptr, depth + 1, path);
  }
}

LONG CrossbarRouter::InputType(int n) const {
  if (n < 0 || n >= InputCount()) return 0;
  return routes_[std::size_t(n)][0].inputType;
}

// Switches the crossbars from the connector to the capture end. The result is that of the last
// step's video routing; an earlier failure does not end the loop, and the outcome of the related
// routing is not reported.
HRESULT CrossbarRouter::RouteInput(int n) {
  if (n < 0 || n >= InputCount()) return E_INVALIDARG;
  chosen_ = n;
  HRESULT result = E_FAIL;
  for (int s = 0; s < lengths_[std::size_t(n)]; ++s) {
    const CrossbarRoute& step = routes_[std::size_t(n)][s];
    result = step.crossbar->Route(step.videoOutput, step.videoInput);
    if (step.relatedInput != -1 && step.relatedOutput != -1) step.crossbar->Route(step.relatedOutput, step.relatedInput);
  }
  return result;
}

// ---------------------------------------------------------------- dialog list

namespace {
std::string InputName(LONG physicalType) {
  switch (physicalType) {
    case PhysConn_Video_Tuner: return "Video Tuner";
    case PhysConn_Video_Composite: return "Video Composite";
    case PhysConn_Video_SVideo: return "Video SVideo";
    default: return "Video Input " + std::to_string(physicalType);
  }
}
}  // namespace

// Positions are handed out as dialogs are offered, so the order of the offer calls fixes the
// indexes ShowDialog later matches. dialogSlots keeps the position of each kind, or -1 if absent:
// with only the driver source dialog and the audio capture filter on offer, they get 0 and 1.
void CCaptureGraph::BuildDialogList(std::vector<std::string>* dialogs, std::vector<std::string>* inputs,
                                    int* chosenInput) {
  for (int& slot : dialogSlots) slot = -1;
  std::vector<std::string> labels;
  auto offer = [&](DialogKind kind, bool offered) {
    if (!offered) return;
    dialogSlots[kind] = int(labels.size());
    labels.push_back(kLabels[kind]);
  };
  // 1. The older driver's dialogs.
  if (driverDialogs) {
    offer(kDriverFormat, driverDialogs->HasDialog(VfwCaptureDialog_Format) == S_OK);
    offer(kDriverSource, driverDialogs->HasDialog(VfwCaptureDialog_Source) == S_OK);
    offer(kDriverDisplay, driverDialogs->HasDialog(VfwCaptureDialog_Display) == S_OK);
  }
  // 2-3.
  offer(kAudioCaptureFilter, HasPages(audioCapture.Get()));
  // A driver format dialog rules out this whole block, crossbar inputs included; inputs and
  // chosenInput then stay as the caller left them.
  if (videoCapture && dialogSlots[kDriverFormat] == -1) {
    // 4.
    offer(kVideoCaptureFilter, HasPages(videoCapture.Get()));
    offer(kVideoCapturePin, HasPages(videoStreamConfig.Get()));
    plat::ComPtr<IAMStreamConfig> preview = PinStreamConfig(PIN_CATEGORY_PREVIEW, MEDIATYPE_Interleaved);
    if (!preview) preview = PinStreamConfig(PIN_CATEGORY_PREVIEW, MEDIATYPE_Video);
    offer(kVideoPreviewPin, HasPages(preview.Get()));
    plat::ComPtr<IUnknown> bar = FindUpstream(videoCapture.Get(), IID_IAMCrossbar);
    offer(kCrossbar, HasPages(bar.Get()));
    // The search restarts at the first crossbar's filter, since one from the capture filter would
    // find the first crossbar again.
    if (bar) offer(kSecondCrossbar, HasPages(FindUpstream(FilterOf(bar.Get()).Get(), IID_IAMCrossbar).Get()));
    offer(kTvTuner, HasPages(FindUpstream(videoCapture.Get(), IID_IAMTVTuner).Get()));
    // 5. The platform's audio devices offer no TV audio interface.
    if (audioCapture) offer(kAudioCapturePin, HasPages(audioStreamConfig.Get()));
    // 6. Crossbar inputs.
    if (crossbar && crossbar->InputCount() > 0) {
      // Input n answers to index firstInputIndex + 1 + n in ShowDialog. With 4 dialogs listed,
      // firstInputIndex is 4, input 0 has index 5, and index 4 belongs to neither a dialog nor an
      // input.
      firstInputIndex = int(labels.size());
      int chosen = -1;
      for (int n = 0; n < crossbar->InputCount(); ++n) {
        if (inputs) inputs->push_back(InputName(crossbar->InputType(n)));
        if (chosen == -1 && crossbar->InputType(n) == PhysConn_Video_Tuner) chosen = n;
      }
      if (chosen == -1) chosen = 0;
      crossbar->RouteInput(chosen);
      if (chosenInput) *chosenInput = chosen;
    }
  }
  if (dialogs) *dialogs = labels;
}

// ---------------------------------------------------------------- show dialog

bool CCaptureGraph::ReadCaptureSize(int* w, int* h) {
  *w = *h = 0;
  if (!videoStreamConfig) return false;
  AM_MEDIA_TYPE* type = nullptr;
  if (FAILED(videoStreamConfig->GetFormat(&type)) || !type) return false;
  bool ok = false;
  if (type->formattype == FORMAT_VideoInfo && type->pbFormat && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    *w = info->bmiHeader.biWidth;
    *h = std::abs(info->bmiHeader.biHeight);
    // Reading the size also refreshes framePeriod, so the reads around a dialog pick up a changed
    // frame rate; a zero period keeps the former one.
    if (info->AvgTimePerFrame > 0) framePeriod = info->AvgTimePerFrame;
    ok = true;
  }
  DeleteMediaType(type);
  return ok;
}

// With query set, no dialog opens. The driver format and capture pin dialogs return true in both
// modes; after showing one, the graph is not restarted here, and sizeSet is cleared if the size
// changed. The other dialogs return false.
bool CCaptureGraph::ShowDialog(int index, HWND parent, bool query) {
  // Absent dialogs have slot -1, so without the sign test an index of -1 would match them.
  auto is = [&](DialogKind kind) { return index >= 0 && dialogSlots[kind] == index; };
  if (is(kDriverFormat)) {
    if (query) return true;
    if (!driverDialogs) return true;
    StopGraph();
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    ReadCaptureSize(&w0, &h0);
    // The chosen format does not connect in the present graph, which is therefore taken apart.
    if (driverDialogs->ShowDialog(VfwCaptureDialog_Format, parent) == VFW_E_CANNOT_CONNECT) Dismantle();
    ReadCaptureSize(&w1, &h1);
    if (w0 != w1 || h0 != h1) sizeSet = false;
    return true;
  }
  if (is(kDriverSource) || is(kDriverDisplay)) {
    if (query || !driverDialogs) return false;
    // Read before StopGraph, so that the graph is restarted only if it was running when the dialog
    // was requested.
    const bool wasRunning = running;
    StopGraph();
    driverDialogs->ShowDialog(is(kDriverSource) ? VfwCaptureDialog_Source : VfwCaptureDialog_Display, parent);
    if (wasRunning && RunGraph() == 0) running = true;
    return false;
  }
  if (is(kVideoCapturePin)) {
    if (query) return true;
    StopGraph();
    // Without a preview pin of its own the device previews through the capture pin, which has to
    // be disconnected before its format can change.
    if (noPreviewPin) Dismantle();
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    ReadCaptureSize(&w0, &h0);
    ShowPages(videoStreamConfig.Get(), parent);
    ReadCaptureSize(&w1, &h1);
    if (w0 != w1 || h0 != h1) sizeSet = false;
    return true;
  }
  if (is(kVideoPreviewPin)) {
    if (query) return false;
    DetachCallback();
    StopGraph();
    Dismantle();
    plat::ComPtr<IAMStreamConfig> preview = PinStreamConfig(PIN_CATEGORY_PREVIEW, MEDIATYPE_Interleaved);
    if (!preview) preview = PinStreamConfig(PIN_CATEGORY_PREVIEW, MEDIATYPE_Video);
    ShowPages(preview.Get(), owner);
    // The graph was dismantled for the dialog, so a restart needs a rebuild first; running is set
    // only if both succeed.
    if (wantPreview && BuildPlainPreviewGraph() && RunGraph() == 0) running = true;
    return false;
  }
  if (is(kAudioCapturePin)) {
    if (query) return false;
    const bool wasRunning = running;
    StopGraph();
    ShowPages(audioStreamConfig.Get(), parent);
    if (wasRunning && RunGraph() == 0) running = true;
    return false;
  }
  if (is(kVideoCaptureFilter)) return query ? false : (ShowPages(videoCapture.Get(), parent), false);
  if (is(kAudioCaptureFilter)) return query ? false : (ShowPages(audioCapture.Get(), parent), false);
  if (is(kCrossbar) || is(kSecondCrossbar)) {
    if (query) return false;
    plat::ComPtr<IUnknown> bar = FindUpstream(videoCapture.Get(), IID_IAMCrossbar);
    if (is(kSecondCrossbar) && bar) bar = FindUpstream(FilterOf(bar.Get()).Get(), IID_IAMCrossbar);
    ShowPages(bar.Get(), parent);
    return false;
  }
  if (is(kTvTuner)) {
    if (!query) ShowPages(FindUpstream(videoCapture.Get(), IID_IAMTVTuner).Get(), parent);
    return false;
  }
  // A crossbar input (routed in the query too).
  if (crossbar && index >= firstInputIndex + 1 && index <= firstInputIndex + crossbar->InputCount())
    crossbar->RouteInput(index - firstInputIndex - 1);
  return query;
}

// A missing device or failed rendering ends the build with false, while a missing window or a
// refused frame rate only brings a warning. previewGraphBuilt is set last, so a failed build can
// be tried again.
bool CCaptureGraph::BuildPlainPreviewGraph() {
  const char* title = "Building Preview graph";
  auto failed = [&](const char* why, UINT icon) {
    ReportError(std::string("Building preview graph failed!\n(") + why + ")", title, icon);
    return false;
  };
  if (previewGraphBuilt) return true;
  if (running) {
    ReportError("Capture or preview is on the fly.\nPlease, stop current operation first.", "", kIconWarning);
    return false;
  }
  if (!videoCapture || (captureAudio && audioDevice != -1 && !audioCapture))
    return failed("Indispensable capture filter is NULL.", kIconWarning);
  if (captureGraphBuilt) Dismantle();
  const HRESULT hr = Fault("RenderPlainPreview", RenderPreviewPin());
  if (FAILED(hr)) return failed("Cannot Render preview pin. Some application may use the device.", kIconError);
  // VFW_S_NOPREVIEWPIN is a success code, so it passes the FAILED test above; the flag makes
  // ShowDialog dismantle the graph before it opens the capture pin pages.
  noPreviewPin = hr == VFW_S_NOPREVIEWPIN;
  if (!PreparePreviewWindow())
    ReportError(
        "Preview graph is rendered, but cannot preview on this filtergraph.\nIn other words, cannot find "
        "IVideoWindow\nHowever, the operation will go on",
        title, kIconWarning);
  if (useFrameRate && !ApplyFramePeriod())
    ReportError("Cannot set the framerate for preview.\nBut, the operation will go on", title, kIconWarning);
  previewGraphBuilt = true;
  return true;
}

}  // namespace brxcamx
