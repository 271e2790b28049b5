// The manager of brxcamx and its 25 exports: one manager per process, a hidden
// child window that the caller's window owns, and at most one capture object.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CaptureGraph.h"
#include "Reports.h"
#include "brxcamx.h"
#include "plat/afx.h"

namespace brxcamx {

// Turns the exported calls into steps on one capture object and ties its life to a window.
// SelectDevices creates the object, a start call stores rate and callback, builds a graph and runs
// it, a stop call dismantles the graph but keeps the object, and UnselectDevices destroys it.
// Destroying the window does the last two by itself. The flags previewing and capturing record
// which start was made last, and the configuration dialogs and ReleaseDevices decide by them.
class CCaptureManager : public CWnd {
 public:
  // The rate of the last start, kept across capture objects: SelectDevices gives it to each new
  // one, and 15.0 applies until the first start.
  double frameRate = 15.0;
  std::unique_ptr<CCaptureSender> capture;
  bool previewing = false;
  bool capturing = false;

  // The caller's frame callback, kept to restart a preview after a dialog.
  RplFrameCallback callback = nullptr;

  void ReleaseDevices();
  void UnselectDevices() { capture.reset(); }
  void StopPreview();
  void StartPreview(double rate, RplFrameCallback frameCallback);
  void StartCapture(const char* compressor, double rate, RplFrameCallback frameCallback);
  void StopCapture();
  int SelectDevices(int video, int audio, char* names, std::size_t capacity);

 protected:
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCaptureManager, CWnd)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Exists before RPL_Initialize has made a window, so the exports test m_hWnd or capture before
// they use either.
CCaptureManager g_manager;

// The second argument is dropped, because AfxMessageBox takes its title from the application.
void ShowErrorBox(const char* text, const char*, UINT icon) { AfxMessageBox(text, MB_OK | icon); }

// Common opening of preview and recording. The period must be in the capture object before a graph
// is built, since ApplyFramePeriod reads it during the build, and the handler before RunAndAttach,
// which attaches the grabber callback only when a handler is set.
void Begin(CCaptureSender& capture, double rate, RplFrameCallback frameCallback, double* managerRate,
           RplFrameCallback* kept) {
  *managerRate = rate;
  capture.framePeriod = FrameDuration(rate, capture.framePeriod);
  *kept = frameCallback;
  capture.SetFrameHandler(frameCallback);
}

}  // namespace

// Before RPL_Initialize there is no window to own the box, so it is shown without an owner and a
// null caption becomes the application name.
int ManagerBox(const std::string& text, const char* caption, UINT type) {
  if (g_manager.m_hWnd) return g_manager.MessageBox(text.c_str(), caption, type);
  return ::MessageBox(nullptr, text.c_str(), caption ? caption : AfxGetAppName(), type);
}

// The order matters: the graph stops and the capture object lets go of its COM interfaces while
// COM is still initialized. CoUninitialize pairs with the CoInitialize in RPL_Initialize.
void CCaptureManager::OnDestroy() {
  ReleaseDevices();
  UnselectDevices();
  CoUninitialize();
  CWnd::OnDestroy();
}

// Returns what WriteEntries reports, or -1 while an earlier capture object still exists. The new
// object stays in place even if the device cannot be used, so UnselectDevices is needed before the
// next selection in either case.
int CCaptureManager::SelectDevices(int video, int audio, char* names, std::size_t capacity) {
  if (capture) {
    ManagerBox("Coding Error:\nSelectDevices Fail!(Call UnselectDevices at first)");
    return -1;
  }
  capture = std::make_unique<CCaptureSender>();
  std::vector<std::string> dialogs, inputs;
  int chosen = -1;
  capture->SelectDevices(video, audio, &dialogs, &inputs, &chosen);
  for (std::string& name : dialogs) name += "|";
  const int written = WriteEntries(names, capacity, dialogs);
  // Without this flag RunAndAttach refuses with -10, for a recording as well as for a preview.
  capture->wantPreview = true;
  capture->useFrameRate = true;
  capture->framePeriod = FrameDuration(frameRate, capture->framePeriod);
  return written;
}

// Each step relies on the one before: filters are created, put into the graph, connected, then
// run. If the connecting step fails, previewGraphBuilt stays false and RunAndAttach returns -10
// without starting anything.
void CCaptureManager::StartPreview(double rate, RplFrameCallback frameCallback) {
  if (!capture) return;
  Begin(*capture, rate, frameCallback, &frameRate, &callback);
  if (!capture->CreateFrameFilters()) return;
  if (!capture->AddFrameFilters()) return;
  capture->RenderPreviewGraph();
  capture->RunAndAttach();
  previewing = true;
}

void CCaptureManager::StopPreview() {
  if (capture) capture->StopPreview();
  previewing = false;
}

// A null compressor name means no lookup, so the compressor chosen earlier stays.
void CCaptureManager::StartCapture(const char* compressor, double rate, RplFrameCallback frameCallback) {
  if (!capture) return;
  if (capture->previewGraphBuilt) {
    // A recording over a built preview graph would tear the preview down under the caller.
    ReportError("Capture or preview is on the fly.\nPlease, stop current operation first.", "", kIconWarning);
    return;
  }
  Begin(*capture, rate, frameCallback, &frameRate, &callback);
  capture->captureAudio = true;
  // Mode 2 makes RenderCaptureGraph choose the sound as master stream when an audio device is
  // selected.
  if (!capture->captureGraphBuilt) capture->masterStreamMode = 2;
  if (!capture->CreateFrameFilters()) return;
  if (compressor) {
    // Only -3 means no usable codec, and then the earlier compressor stays. "No Compression" is a
    // list entry with index -1, so it passes this test and CreateCompressorFilter(0, -1) takes the
    // current compressor away.
    const int index = CodecLookup(0, compressor);
    if (index != -3) capture->CreateCompressorFilter(0, index);
  }
  if (!capture->AddFrameFilters()) return;
  capture->RenderCaptureGraph();
  if (capture->videoDevice == -1)
    ManagerBox("Coding Error:\nDevice not choosed");
  else
    capture->RunAndAttach();
  capturing = true;
}

void CCaptureManager::StopCapture() {
  if (capture) capture->StopPreview();
  capturing = false;
}

// An active graph goes through StopPreview, which detaches the callback and stops before
// dismantling; an idle one is only dismantled. The capture object itself survives until
// UnselectDevices.
void CCaptureManager::ReleaseDevices() {
  if (!capture) return;
  if (capturing || previewing) {
    capture->StopPreview();
  } else {
    capture->Dismantle();
  }
}

}  // namespace brxcamx

namespace brxcamx::test {
CCaptureSender* Capture() { return g_manager.capture.get(); }
}  // namespace brxcamx::test

using brxcamx::g_manager;

extern "C" {

int RPL_Initialize(HWND parent, UINT id) {
  if (g_manager.m_hWnd) g_manager.Detach();  // the earlier window stays with its parent
  const BOOL created = g_manager.Create(nullptr, "vq3RecPlayer Manager", WS_CHILD, CRect(0, 0, 0, 0),
                                        CWnd::FromHandle(parent), id);
  brxcamx::ErrorBoxHook = brxcamx::ShowErrorBox;
  CoInitialize(nullptr);
  return created;
}

// DestroyWindow sends WM_DESTROY before it returns, so OnDestroy has released everything by then.
// Without a window there is nothing to do and the answer is 1, as for success.
int RPL_Finalize() {
  if (!g_manager.m_hWnd) return 1;
  return g_manager.DestroyWindow();
}

int RPL_SelectDevices(int videoDevice, int audioDevice, char* names) {
  return g_manager.SelectDevices(videoDevice, audioDevice, names, brxcamx::kDialogListBytes);
}

void RPL_UnselectDevices() { g_manager.UnselectDevices(); }
void RPL_ReleaseDevices() { g_manager.ReleaseDevices(); }

// The path lives in the capture object, so it is set after selecting devices and before the
// recording starts. Room is kept for the closing zero: 259 bytes fit, 260 are refused and the
// earlier path stays.
void RPL_SetCapFile(const char* path) {
  if (!g_manager.capture || !path || std::strlen(path) >= sizeof g_manager.capture->captureFile) return;
  std::strcpy(g_manager.capture->captureFile, path);
}

void RPL_SetPreviewParent(HWND window) {
  if (g_manager.capture) g_manager.capture->SetPreviewParent(window);
}

void RPL_ShowPreviewWindow(int show) {
  if (g_manager.capture) g_manager.capture->ShowPreviewWindow(show);
}

// Compared with -3 because 0 is a valid index, that of the first compressor.
int RPL_VCodecExistence() { return brxcamx::CodecLookup(0, "DivX ;-) MPEG-4 Low-Motion") != -3 ? 1 : 0; }
int RPL_ACodecExistence() { return brxcamx::CodecLookup(1, "GSM 6.10") != -3 ? 1 : 0; }

void RPL_StartPreview(INT_PTR, double frameRate, RplFrameCallback callback) {
  g_manager.StartPreview(frameRate, callback);
}
void RPL_StopPreview() { g_manager.StopPreview(); }

void RPL_StartCapture(double frameRate, RplFrameCallback callback) {
  g_manager.StartCapture(nullptr, frameRate, callback);
}
void RPL_StartCaptureEx(const char* videoCompressor, int, double frameRate, RplFrameCallback callback) {
  g_manager.StartCapture(videoCompressor ? videoCompressor : "", frameRate, callback);
}
void RPL_StopCapture() { g_manager.StopCapture(); }

namespace {
// One line per entry as index, availability and name; the first is "-1: 1: No Compression". A line
// is cut at 299 characters.
void ShowCodecList(int kind, const char* title) {
  std::vector<brxcamx::CodecEntry> list;
  brxcamx::CodecList(kind, &list);
  std::string text;
  for (const brxcamx::CodecEntry& entry : list) {
    char line[300];
    std::snprintf(line, sizeof line, "%d: %d: %s\n", entry.index, entry.available, entry.name.c_str());
    text += line;
  }
  brxcamx::ManagerBox(text, title, MB_OK);
}
int WriteNames(const std::vector<std::string>& names, char* out) {
  std::vector<std::string> entries;
  for (const std::string& name : names) entries.push_back(name + "|");
  return brxcamx::WriteEntries(out, brxcamx::kDeviceListBytes, entries);
}
}  // namespace

void RPL_ShowVideoCodecList() { ShowCodecList(0, "Video Codecs"); }
void RPL_ShowAudioCodecList() { ShowCodecList(1, "Audio Codecs"); }

int RPL_EnumVideoDev(char* names) { return WriteNames(brxcamx::DeviceNames(0), names); }
int RPL_EnumAudioDev(char* names) { return WriteNames(brxcamx::DeviceNames(1), names); }

// Selects the device without sound just long enough to read its formats; the dialog labels are
// discarded. Call it with nothing selected, because it ends by dropping the capture object.
int RPL_EnumVideoResolution(int videoDevice, char* formats) {
  char dialogs[brxcamx::kDeviceListBytes];
  g_manager.SelectDevices(videoDevice, -1, dialogs, sizeof dialogs);
  std::vector<std::string> entries;
  if (g_manager.capture) {
    std::vector<brxcamx::FormatRecord> records;
    g_manager.capture->FormatList(&records);
    for (const brxcamx::FormatRecord& r : records)
      entries.push_back(std::to_string(r.width) + "\x01" + std::to_string(r.height) + "\x01" + r.subtype + "\x02");
  }
  const int written = brxcamx::WriteEntries(formats, brxcamx::kFormatListBytes, entries);
  g_manager.UnselectDevices();
  return written;
}

int RPL_DumpGraph() { return brxcamx::FrameworkBox("_DEBUG 모드에서만 동작합니다."); }

void RPL_SetPreviewRect(int x, int y, int width, int height) {
  if (g_manager.capture) g_manager.capture->SetPreviewRect(x, y, width, height);
}

void RPL_GetPreviewRect(int* x, int* y, int* width, int* height) {
  if (g_manager.capture) g_manager.capture->GetPreviewRect(x, y, width, height);
}

// 0 is also the answer when no device is selected, so it does not prove that a format was applied.
int RPL_SetVideoFormat(int width, int height) {
  return g_manager.capture ? g_manager.capture->SetVideoFormat(width, height) : 0;
}

// Asks first, with query true, whether the dialog needs the preview stopped; if not, it opens at
// once even while a graph runs.
void RPL_ShowVideoConfigDialog(int index, HWND parent) {
  if (!g_manager.capture) return;
  if (!g_manager.capture->ShowDialog(index, parent, true)) {
    g_manager.capture->ShowDialog(index, parent, false);
    return;
  }
  if (g_manager.capturing) {
    brxcamx::ManagerBox("캡쳐 진행중에는 이 기능을 호출할 수 없습니다.\n캡쳐를 먼저 중지하십시오.");
  } else if (g_manager.previewing) {
    // The graph is dismantled for the dialog and built anew afterwards with the same rate and
    // callback, so the new graph connects with whatever format the dialog has set.
    const double rate = g_manager.frameRate;
    const RplFrameCallback callback = g_manager.callback;
    RPL_StopPreview();
    g_manager.capture->ShowDialog(index, parent, false);
    RPL_StartPreview(0, rate, callback);
  } else {
    g_manager.capture->ShowDialog(index, parent, false);
  }
}

}  // extern "C"
