// The capture object: a device index turned into a capture graph.
// CCaptureGraph holds the devices, the graph and its builder, the device
// interfaces, the preview window settings and the configuration-dialog slots;
// CCaptureSender adds the filters that deliver frames (renderer, colour
// converter, the process-wide sample grabber) and builds the preview graph and
// the recording graph.
//
// Threads: everything runs on the caller's thread except the grabber callback,
// which runs on the graph's streaming thread. The callback is detached before
// the graph stops, and stopping waits for the streaming thread.
#pragma once

#include <string>
#include <vector>

#include "brxcamx.h"
#include "plat/com.h"
#include "plat/dshow.h"

namespace brxcamx {

// The twelve configuration dialog kinds, in the order of their labels.
enum DialogKind {
  kDriverFormat,
  kDriverSource,
  kDriverDisplay,
  kVideoCaptureFilter,
  kVideoCapturePin,
  kVideoPreviewPin,
  kCrossbar,
  kSecondCrossbar,
  kTvTuner,
  kAudioCaptureFilter,
  kAudioCapturePin,
  kTvAudio,
  kDialogKinds
};
const char* DialogLabel(DialogKind kind);

// One step of a route through a crossbar (depth 0 next to the capture filter).
struct CrossbarRoute {
  CrossbarRoute* towardConnector = nullptr;
  CrossbarRoute* towardCapture = nullptr;
  LONG videoInput = -1;
  LONG videoOutput = -1;
  LONG relatedInput = -1;
  LONG relatedOutput = -1;
  IAMCrossbar* crossbar = nullptr;  // one reference per step
  LONG inputType = 0;
  LONG outputType = 0;
  int depth = 0;
};

// Every route from the capture filter's analog video input back to a
// physical connector, in the order found.
class CrossbarRouter {
 public:
  explicit CrossbarRouter(IPin* analogVideoIn);
  ~CrossbarRouter();
  CrossbarRouter(const CrossbarRouter&) = delete;
  CrossbarRouter& operator=(const CrossbarRouter&) = delete;
  int InputCount() const { return int(routes_.size()); }
  LONG InputType(int n) const;
  HRESULT RouteInput(int n);
  int Chosen() const { return chosen_; }

 private:
  void FindRoutes(IPin* pin, int depth, std::vector<CrossbarRoute>& path);
  std::vector<CrossbarRoute*> routes_;  // each an array of depth+1 steps, connector first
  std::vector<int> lengths_;
  int chosen_ = -1;
};

// A video format of a device, as listed.
struct FormatRecord {
  int width = 0;
  int height = 0;
  std::string subtype;
};
// The name of a media-type GUID ("MEDIASUBTYPE_YUY2", ...), else its hex form.
std::string MediaTypeName(const GUID& guid);

// The grabber's callback object embedded in the capture object: it counts no
// references and hands each buffer to its owner.
class CCaptureSender;
class GrabberCallback final : public ISampleGrabberCB {
 public:
  explicit GrabberCallback(CCaptureSender* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }
  HRESULT BufferCB(double time, BYTE* buffer, LONG length) override;

 private:
  CCaptureSender* owner_;
};

class CCaptureGraph {
 public:
  CCaptureGraph();
  virtual ~CCaptureGraph();
  CCaptureGraph(const CCaptureGraph&) = delete;
  CCaptureGraph& operator=(const CCaptureGraph&) = delete;

  static constexpr int kKeepDevice = -33;
  // Selects the devices; fills the dialog labels and the crossbar inputs and
  // routes the chosen input. False when the video device cannot be used.
  bool SelectDevices(int video, int audio, std::vector<std::string>* dialogs, std::vector<std::string>* inputs,
                     int* chosenInput);

  // Preview window settings.
  void SetPreviewParent(HWND window);
  void SetPreviewRect(int x, int y, int width, int height);
  void GetPreviewRect(int* x, int* y, int* width, int* height) const;
  void ShowPreviewWindow(int show);
  // 0 when applied, -12 when the formats cannot be read.
  int SetVideoFormat(int width, int height);

  // Format list of the selected device: 0, -5 (no stream configuration) or -12.
  int FormatList(std::vector<FormatRecord>* records);

  // Configuration dialogs (with `query`: shows nothing, answers whether the
  // caller stops the preview around the real call).
  bool ShowDialog(int index, HWND parent, bool query);

  // Stop preview: detach the callback, stop the graph, dismantle it.
  void StopPreview();
  void Dismantle();
  bool Running() const { return running; }

  // Fields, in declaration order.
  HWND owner = nullptr;
  HWND drain = nullptr;
  char captureFile[260] = {};
  int masterStreamMode = 0;
  REFERENCE_TIME framePeriod = 666666;
  int dialogSlots[kDialogKinds];
  CrossbarRouter* crossbar = nullptr;
  int firstInputIndex = 0;
  int inputCount = 0;
  bool sizeSet = false, positionSet = false;
  int x = -1, y = -1, width = -1, height = -1;
  int show = 1;
  bool captureGraphBuilt = false, previewGraphBuilt = false;
  bool wantPreview = false;
  bool running = false, noPreviewPin = false;
  bool captureAudio = false, audioRelevant = false, useFrameRate = false;
  int videoDevice = -1, audioDevice = -1;
  int videoCodecIndex = -1, audioCodecIndex = -1;
  plat::ComPtr<IGraphBuilder> graph;
  plat::ComPtr<ICaptureGraphBuilder2> builder;
  plat::ComPtr<IAMVfwCaptureDialogs> driverDialogs;
  plat::ComPtr<IBaseFilter> videoCapture;
  plat::ComPtr<IBaseFilter> videoCompressor;
  plat::ComPtr<IUnknown> videoCompression;  // the capture pin's compression interface, when it has one
  plat::ComPtr<IAMStreamConfig> videoStreamConfig;
  plat::ComPtr<IVideoWindow> videoWindow;
  plat::ComPtr<IBaseFilter> audioCapture;
  plat::ComPtr<IBaseFilter> audioCompressor;
  plat::ComPtr<IAMStreamConfig> audioStreamConfig;
  plat::ComPtr<IBaseFilter> multiplexer;
  plat::ComPtr<IConfigAviMux> multiplexerConfig;
  plat::ComPtr<IFileSinkFilter> fileSink;
  plat::ComPtr<IAMDroppedFrames> droppedFrames;
  plat::ComPtr<IMediaEventEx> mediaEvent;

 protected:
  // Hook for the sender: the grabber callback comes off before a stop.
  virtual void DetachCallback() {}
  // The frame filters stay in the graph when it is dismantled.
  virtual bool IsFrameFilter(IBaseFilter*) const { return false; }
  // Run step 2-3 without attaching (after the driver's source/display dialogs).
  int RunGraph();
  // Prepares the preview window (hidden, child, owner and drain, stored rectangle).
  bool PreparePreviewWindow();
  // Applies framePeriod to the capture pin's format; false when it cannot.
  bool ApplyFramePeriod();
  void StopGraph();
  void ReleaseDevices();
  void ReleaseGraphInterfaces();
  void ClearDownstream(IBaseFilter* filter);
  void BuildDialogList(std::vector<std::string>* dialogs, std::vector<std::string>* inputs, int* chosenInput);
  // Reads the capture pin's width, |height| and period (which replaces framePeriod).
  bool ReadCaptureSize(int* w, int* h);
  bool BuildPlainPreviewGraph();
  plat::ComPtr<IAMStreamConfig> PinStreamConfig(const GUID& category, const GUID& majorType);
  // Renders the preview pin to a renderer (the sender's converter and renderer).
  virtual HRESULT RenderPreviewPin() { return E_NOTIMPL; }
};

class CCaptureSender final : public CCaptureGraph {
 public:
  CCaptureSender() : grabberCallback(this) {}
  ~CCaptureSender() override;

  // The internal frame handler: the manager's callback, or null for none.
  void SetFrameHandler(RplFrameCallback handler) { frameHandler_ = handler; }

  // The four preview steps.
  bool CreateFrameFilters();
  bool AddFrameFilters();
  bool RenderPreviewGraph();
  int RunAndAttach();

  // The recording graph: 0, or -6 to -9.
  int RenderCaptureGraph();
  // Codec lists and compressor choice.
  plat::ComPtr<IBaseFilter> CreateCompressorFilter(int kind, int index);

  void DeliverFrame(BYTE* buffer, LONG length);

  plat::ComPtr<IBaseFilter> renderer;
  plat::ComPtr<IBaseFilter> converter;
  GrabberCallback grabberCallback;
  bool callbackAttached = false, filtersCreated = false, filtersAdded = false;

 protected:
  void DetachCallback() override;
  bool IsFrameFilter(IBaseFilter* filter) const override;
  HRESULT RenderPreviewPin() override;

 private:
  RplFrameCallback frameHandler_ = nullptr;
};

// The process-wide sample grabber (created at the first graph, never released).
IBaseFilter* SampleGrabberFilter();

// Codec lists (kind 0 video compressors, 1 audio compressors).
struct CodecEntry {
  std::string name;
  int index = -1;
  int available = 1;
};
// The list ("No Compression" first) and the count of compressors (-1 when
// the category cannot be enumerated or is empty).
int CodecList(int kind, std::vector<CodecEntry>* list);
// The index of a usable compressor of that name, else -3.
int CodecLookup(int kind, const std::string& name);
// Device names of a kind (0 video input, 1 audio input), unreadable ones left out.
std::vector<std::string> DeviceNames(int kind);

}  // namespace brxcamx

// What tests read of the manager: its capture object (null when none).
namespace brxcamx::test {
CCaptureSender* Capture();
}  // namespace brxcamx::test
