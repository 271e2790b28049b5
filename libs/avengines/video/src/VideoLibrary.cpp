// The exports of PLMTVideo and the library's frame: start-up, start, stop and
// shut-down sequences, the settings, the slots' and views' exports, and the
// capture sources of modes 1 (brxcamx) and 2 (the camera kit).
#include "VideoLibrary.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "PLMTRUDPorxy.h"
#include "CaptureSources.h"
#include "PLMTVideo.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/text.h"
#include "plat/vfw.h"

namespace video {
namespace {

constexpr int kMainWindowId = 4101;
VideoLibrary* g_library = nullptr;
// Counts the calls of VideoReceiveCallback in progress, so that EndReceiving can wait until none
// is left.
std::atomic<int> g_inCallback{0};

// Turns a null string from a caller into an empty one, since std::string must not be built from
// null.
const char* Text(const char* s) { return s ? s : ""; }

using avengines::SplitBars;

// Returns a copy, so that painting does not hold the identity lock.
std::string OwnAlias() {
  std::lock_guard hold(TheIdentity().lock);
  return TheIdentity().alias;
}

// ---------------------------------------------------------------- frames

void OnFrame(BITMAPINFOHEADER* format, BYTE* bits) {
  // The sources of all three capture modes deliver here. The frame goes to the sender first, then
  // serves a waiting snapshot.
  VideoLibrary* lib = g_library;
  if (!lib || !lib->sender || !format || !bits) return;
  lib->sender->EncodeAndSend(format, bits);
  // Snapshots are filled in mode 1 only; in the other modes PLMTVideo_SnapShort waits until its
  // timeout and returns 0.
  if (lib->captureMode != 1) return;
  std::lock_guard hold(lib->snapshotLock);
  if (!lib->snapshotRequested) return;
  // Cleared first, so one request takes one frame. If a buffer is null, the event stays unset and
  // the caller times out.
  lib->snapshotRequested = false;
  if (!lib->snapshotFormat || !lib->snapshotBits) return;
  lib->snapshotSize = int(format->biSizeImage);
  // The record is longer than the header copied into it, so clearing it first leaves the extra
  // bytes at zero.
  std::memset(lib->snapshotFormat, 0, sizeof(VideoFormatRecord));
  std::memcpy(lib->snapshotFormat, format, sizeof(BITMAPINFOHEADER));
  std::memcpy(lib->snapshotBits, bits, format->biSizeImage);
  // Signalled while the snapshot lock is still held, after both copies are complete.
  SetEvent(lib->snapshotEvent);
}


// ---------------------------------------------------------------- mode 0

// Frames of the capture window arrive on its capture thread.
LRESULT AviStreamFrame(HWND, VIDEOHDR* header) {
  VideoLibrary* lib = g_library;
  if (!lib || !header || !header->lpData) return 0;
  BITMAPINFOHEADER format;
  {
    // The format dialog can replace the format during capture, so the frame works on a copy taken
    // under the lock.
    std::lock_guard hold(lib->aviFormatLock);
    format = lib->aviFormat;
  }
  // A frame of another format (the format changed under way) is not taken for this one.
  if (format.biCompression != BI_RGB || header->dwBytesUsed != DibImageBytes(format)) return 0;
  format.biSizeImage = header->dwBytesUsed;
  OnFrame(&format, header->lpData);
  return 1;
}

std::unique_ptr<CAviCapWnd> CreateAviCap(HWND parent, const RECT& rect) {
  auto window = std::make_unique<CAviCapWnd>(CAviCapWnd::Owner::Video);
  if (!window->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, 1)) return nullptr;
  return window;
}

// ---------------------------------------------------------------- mode 1

HWND CreateHiddenChild(HWND parent, int id) {
  // The static initialiser registers the class once per process. The result is not needed: without
  // the class, the window creation below fails and returns null.
  static const bool registered = [] {
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = "PLMTVideoWindow";
    return RegisterClassA(&cls) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, "PLMTVideoWindow", "", WS_CHILD, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

void ListRplDevices(RplCaptureWindow& rpl) {
  char names[1024] = {};
  // The names come back as one string separated by bars, which SplitBars turns into the list.
  RPL_EnumVideoDev(names);
  rpl.devices = SplitBars(names);
}

std::unique_ptr<RplCaptureWindow> CreateRpl(VideoLibrary& lib) {
  auto rpl = std::make_unique<RplCaptureWindow>();
  // The window comes first because RPL_Initialize needs its handle; without it nothing is
  // initialised and there is nothing to undo.
  rpl->window = CreateHiddenChild(lib.mainWindow, kMainWindowId);
  if (!rpl->window) return nullptr;
  RPL_Initialize(rpl->window, 555);
  ListRplDevices(*rpl);
  return rpl;
}

// Undoes CreateRpl in reverse: the window goes last, after the library that was given its handle
// is finalised. Null is accepted, so callers can pass the result of a failed CreateRpl.
void DestroyRpl(std::unique_ptr<RplCaptureWindow>& rpl) {
  if (!rpl) return;
  RPL_ReleaseDevices();
  RPL_Finalize();
  DestroyWindow(rpl->window);
  rpl.reset();
}

void CloseEncoderAndLocalDrawing(VideoLibrary& lib) {
  if (!lib.sender) return;
  // CloseEncoder takes and releases the sender lock itself, so the lock for the views can be taken
  // only afterwards; it is not recursive.
  lib.sender->CloseEncoder();
  std::lock_guard hold(lib.sender->Lock());
  lib.localViews.CloseDrawing();
}

// ---------------------------------------------------------------- mode 2

bool WaitForKit(const std::function<bool()>& changed) {
  // Polls once a millisecond for at most 3 seconds. The unsigned difference stays right when the
  // tick count wraps.
  const DWORD start = GetTickCount();
  while (!changed()) {
    if (GetTickCount() - start >= 3000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Takes the kit down in the order capture, connection, initialisation, waiting for each state to
// change. A timeout does not stop the sequence, so the call can block for about 9 seconds at
// worst.
void CloseKitCompletely(KitCaptureSource& source) {
  CameraKit* kit = source.kit;
  if (!kit) return;
  kit->StopCapture();
  WaitForKit([kit] { return !kit->IsCapturing(); });
  kit->Disconnect();
  WaitForKit([kit] { return !kit->IsConnected(); });
  kit->Uninitialize();
  WaitForKit([kit] { return !kit->IsInitialized(); });
  ReleaseCameraKit(kit);
  source.kit = nullptr;
}

using avengines::FindKitMode;
using avengines::KitCameraUsable;

// Builds the list of usable cameras and leaves the kit closed. State 0 means at least one camera
// was found, 1 that the kit did not start, 2 that none was usable.
void EnumerateKit(KitCaptureSource& source) {
  source.devices.clear();
  source.kitNumbers.clear();
  source.kit = AcquireCameraKit();
  if (!source.kit || !source.kit->Initialize()) {
    if (source.kit) ReleaseCameraKit(source.kit);
    source.kit = nullptr;
    source.state = 1;
    return;
  }
  CameraKit* kit = source.kit;
  WaitForKit([kit] { return kit->IsInitialized(); });
  for (int d = 0; d < kit->GetDeviceCount(); ++d) {
    if (!kit->Connect(d) || !WaitForKit([kit] { return kit->IsConnected(); })) continue;
    // The camera can be judged only while connected, which is why each one is opened in turn.
    if (KitCameraUsable(kit)) {
      char name[256] = {};
      kit->GetDeviceName(d, name, sizeof name);
      source.devices.push_back(name);
      // Keeps the kit's number beside the list position: if devices 0 and 2 are usable, positions
      // 0 and 1 map to 0 and 2.
      source.kitNumbers.push_back(d);
    }
    kit->Disconnect();
    WaitForKit([kit] { return !kit->IsConnected(); });
  }
  // The kit is released after listing; OpenKit acquires it again when it is needed.
  CloseKitCompletely(source);
  source.state = source.devices.empty() ? 2 : 0;
}

bool OpenKit(KitCaptureSource& source) {
  // An open kit is kept, so both start-up and capture start can call this.
  if (source.kit) return true;
  if (source.devices.empty()) return false;
  source.kit = AcquireCameraKit();
  if (!source.kit) return false;
  if (!source.kit->Initialize() || !WaitForKit([kit = source.kit] { return kit->IsInitialized(); }) ||
      source.kit->GetDeviceCount() < 1) {
    ReleaseCameraKit(source.kit);
    source.kit = nullptr;
    return false;
  }
  return true;
}

// Describes the kit's image as a 24-bit bitmap and passes it down the common frame path.
int KitCallback(const CameraKitImage* image, void*) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = image->width;
  header.biHeight = image->height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // Rows are padded to 4 bytes: 650 pixels need 1,950 bytes and take 1,952.
  header.biSizeImage = DWORD(((image->width * 3 + 3) & ~3) * image->height);
  // The cast only fits the callback's signature; OnFrame reads the pixels and does not write them.
  OnFrame(&header, const_cast<BYTE*>(image->pixels));
  return 1;
}

bool StartKitMode(KitCaptureSource& source, int width, int height) {
  CameraKit* kit = source.kit;
  // A size without a matching mode fails here, before capture starts, and the source keeps its old
  // size fields.
  const int mode = FindKitMode(kit, width, height);
  if (mode < 0 || !kit->SelectMode(mode) || !kit->StartCapture(KitCallback, nullptr)) return false;
  source.width = width, source.height = height, source.bitCount = 24;
  return true;
}

// ---------------------------------------------------------------- stopping a source

void StopCaptureSource(VideoLibrary& lib) {
  // In each mode the source is stopped before the encoder is closed, because a late frame would
  // open the encoder again. The caller must not hold the sender lock. Mode 0 destroys its window,
  // while modes 1 and 2 keep the library or kit ready for the next start.
  if (lib.captureMode == 0 && lib.aviCap) {
    if (lib.aviCap->ConnectedIndex() >= 0) {
      lib.aviCap->StopStreaming();
      lib.aviCap->Disconnect();
    }
    CloseEncoderAndLocalDrawing(lib);
    lib.aviCap.reset();
  } else if (lib.captureMode == 1 && lib.rpl) {
    RPL_StopPreview();
    RPL_ReleaseDevices();
    RPL_UnselectDevices();
    // The devices were released, so the list is read afresh for the next selection.
    ListRplDevices(*lib.rpl);
    lib.rpl->running = 0;
    CloseEncoderAndLocalDrawing(lib);
  } else if (lib.captureMode == 2 && lib.kitSource && lib.kitSource->kit) {
    CameraKit* kit = lib.kitSource->kit;
    kit->StopCapture();
    WaitForKit([kit] { return !kit->IsCapturing(); });
    kit->Disconnect();
    WaitForKit([kit] { return !kit->IsConnected(); });
    CloseEncoderAndLocalDrawing(lib);
  }
}

// The user's slot under the library lock; -1 when none.
int SlotOf(VideoLibrary& lib, const char* userId) { return lib.receiver->FindSlot(Text(userId)); }

// False before Init, after Release, and when the main window could not be created.
bool Ready() { return g_library && g_library->mainWindow; }

// Ends the queue thread and removes the channel-2 callback, waiting for a call in progress.
void EndReceiving(VideoLibrary& lib) {
  // The callback goes first so that no new call starts; then running calls are waited for, and
  // only then is the thread joined. The library lock must not be held, as the queue thread may be
  // waiting for it.
  PLMTRUDProxy_SetCallback(2, nullptr);
  while (g_inCallback > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (lib.receiver) lib.receiver->StopThread();
}

}  // namespace

int VideoReceiveCallback(const char* senderId, const void* payload, int length) {
  // Raised before g_library is read, so that EndReceiving sees this call before the library is
  // deleted.
  ++g_inCallback;
  if (VideoLibrary* lib = g_library; lib && lib->mainWindow && lib->receiver)
    lib->receiver->Receive(senderId, payload, length);
  --g_inCallback;
  return 1;
}

}  // namespace video

using namespace video;

extern "C" {

void PLMTVideo_Init(HWND parent, int captureMode) {
  // A second call changes nothing, not even the capture mode, until PLMTVideo_Release.
  if (g_library) return;
  auto* lib = new VideoLibrary;
  lib->captureMode = captureMode;
  lib->parent = parent;
  CreateCaptionFont(parent);
  lib->mainWindow = CreateHiddenChild(parent, kMainWindowId);
  if (lib->mainWindow) ShowWindow(lib->mainWindow, SW_SHOW);
  lib->sender = std::make_unique<CVideoSender>(
      [](const void* packet, int length) { return PLMTRUDProxy_SendUDPPacket(2, packet, length) > 0; });
  lib->receiver = std::make_unique<Receiver>();
  // The callbacks keep a plain pointer to the library. That holds because the sender and receiver
  // that store them belong to it and are destroyed with it.
  lib->sender->anySlotInUse = [lib] { return lib->receiver->AnyInUse(); };
  lib->sender->paintLocal = [lib](const BITMAPINFOHEADER& format, const void* bits) {
    // Runs under the sender lock, which therefore also guards localViews wherever the exports
    // change it.
    PaintViews(lib->localViews, true, OwnAlias(), format, bits);
  };
  lib->receiver->views.paint = [lib](int slot, const BITMAPINFOHEADER& format, const void* bits) {
    CRemoteVideo& remote = *lib->receiver->slots[std::size_t(slot)];
    // A hidden user is still decoded and only the painting is skipped, so the decoder stays in
    // step with the stream and the picture can return at once.
    if (remote.showVideo) PaintViews(lib->remoteViews[std::size_t(slot)], false, remote.alias, format, bits);
  };
  lib->receiver->views.closeDrawing = [lib](int slot) { lib->remoteViews[std::size_t(slot)].CloseDrawing(); };
  lib->receiver->views.clear = [lib](int slot) { lib->remoteViews[std::size_t(slot)].Clear(); };
  // A manual-reset event, initially unset: it stays signalled until the next snapshot request
  // resets it.
  lib->snapshotEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  TheSettings().workStop = 0;
  TheSettings().stop = 0;
  // Published only after the sender, receiver and callbacks are in place, because the frame and
  // packet callbacks reach them through this pointer.
  g_library = lib;
  if (captureMode == 2) {
    lib->kitSource = std::make_unique<KitCaptureSource>();
    EnumerateKit(*lib->kitSource);
  }
}

void PLMTVideo_Release() {
  VideoLibrary* lib = g_library;
  if (!lib) return;
  // Must come before the library lock is taken: the queue thread needs that lock to finish its
  // packet, and joining it under the lock would hang.
  EndReceiving(*lib);
  {
    // The inner block releases the lock before the library, which owns the mutex, is deleted.
    std::lock_guard hold(lib->receiver->libraryLock);
    lib->receiver->FreeAll();
    StopCaptureSource(*lib);
    DestroyRpl(lib->rpl);
    // StopCaptureSource leaves the kit initialised, so it is released here.
    if (lib->kitSource) CloseKitCompletely(*lib->kitSource);
    for (auto& row : lib->supportedSizes) row.clear();
    if (lib->mainWindow) DestroyWindow(lib->mainWindow);
    lib->mainWindow = nullptr;
    lib->localViews.Clear();
  }
  g_library = nullptr;
  CloseHandle(lib->snapshotEvent);
  delete lib;
  DeleteCaptionFont();
}

int PLMTVideo_Start() {
  if (!g_library) return 0;
  VideoLibrary& lib = *g_library;
  {
    // The flags are cleared and all slots emptied, so remote users have to be added after this
    // call. The block ends before StartThread, which may have to join an earlier queue thread.
    std::lock_guard hold(lib.receiver->libraryLock);
    TheSettings().workStop = 0;
    TheSettings().stop = 0;
    lib.receiver->FreeAll();
  }
  if (!lib.mainWindow) return 0;
  lib.receiver->StartThread();
  // Set after the thread has started: StartThread clears the queue and would discard packets that
  // came earlier.
  PLMTRUDProxy_SetCallback(2, VideoReceiveCallback);
  // A failure does not fail the start, because PLMTVideo_StartCapture tries to open the kit again.
  if (lib.captureMode == 2 && lib.kitSource) OpenKit(*lib.kitSource);
  return 1;
}

void PLMTVideo_Stop() {
  if (!g_library) return;
  VideoLibrary& lib = *g_library;
  // Makes the sender drop frames at its first check while the sources are being shut down.
  TheSettings().stop = 1;
  EndReceiving(lib);
  {
    std::lock_guard hold(lib.receiver->libraryLock);
    lib.receiver->FreeAll();
    StopCaptureSource(lib);
    if (lib.sender) {
      // Taken only after StopCaptureSource, which needs the sender lock itself, and inside the
      // library lock to keep the lock order.
      std::lock_guard sender(lib.sender->Lock());
      lib.localViews.Clear();
    }
    // The queue thread has ended, so packets it had not taken are dropped here.
    lib.receiver->queue.Clear();
  }
  TheSettings().stop = 0;
}

// Stops sending and receiving at once without closing anything; local painting goes on. The flag
// stays set until PLMTVideo_Start or a new Init.
void PLMTVideo_WorkStop() { TheSettings().workStop = 1; }

void PLMTVideo_SetSelfInfo(const char* userId, const char* alias, const char* serverAddress, const char* logFolder,
                           int drawMode) {
  Identity& identity = TheIdentity();
  std::lock_guard hold(identity.lock);
  identity.userId = Text(userId);
  identity.alias = Text(alias);
  identity.server = Text(serverAddress);
  // An empty log folder switches the log off.
  identity.logFolder = Text(logFolder);
  TheSettings().drawMode = drawMode;
}

void PLMTVideo_UpdateLocAlias(const char* alias) {
  std::lock_guard hold(TheIdentity().lock);
  TheIdentity().alias = Text(alias);
}

void PLMTVideo_UpdateRmtAlias(const char* userId, const char* alias) {
  if (!Ready()) return;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  if (slot < 0) return;
  // The alias is read while painting under the remote lock, so changing it needs that lock besides
  // the library lock.
  std::lock_guard remote(g_library->receiver->remoteLock);
  g_library->receiver->slots[std::size_t(slot)]->alias = Text(alias);
}

int PLMTVideo_SetQuality(int quality) { return TheSettings().quality = quality; }

int PLMTVideo_SetFPS(int fps) {
  if (!Ready() || !g_library->sender) return 0;
  // Any value is stored; the sender replaces 0 or less by 2 at its next frame.
  g_library->sender->fps = fps;
  return 1;
}

int PLMTVideo_SetDataSend(int send, int) {
  if (!Ready() || !g_library->sender) return 0;
  // The switch starts at 0, so nothing is sent until a caller turns it on. The second argument has
  // no effect.
  g_library->sender->dataSend = send;
  return 1;
}

int PLMTVideo_SetPlayOption(int keyFrameGate, int keyFrameInterval) {
  // With the gate at 0, each assembled frame goes to the decoder, even after a gap or before the
  // first key frame.
  TheSettings().keyFrameGate = keyFrameGate;
  TheSettings().keyFrameInterval = keyFrameInterval;
  return keyFrameGate;
}

int PLMTVideo_SetPktSleepTime(int milliseconds) {
  // Values outside 1..100 are stored as 1, but the caller gets its own number back: 250 stores 1
  // and returns 250.
  TheSettings().packetPause = milliseconds < 1 || milliseconds > 100 ? 1 : milliseconds;
  return milliseconds;
}

void PLMTVideo_SetUseRmtThread(int) {}
void PLMTVideo_SetCodec(int) {}
int PLMTVideo_Option(int value) { return TheSettings().option = value; }
void PLMTVideo_StartRec() { TheSettings().recording = 1; }
void PLMTVideo_StopRec() { TheSettings().recording = 0; }

VideoDebugCallback PLMTVideo_SetDebugCallback(VideoDebugCallback callback) {
  TheSettings().debugCallback = callback;
  // Returns the callback just set, not the previous one.
  return callback;
}

int PLMTVideo_ShowMainAlias(int show) { return TheSettings().mainAlias = show; }

void PLMTVideo_ShowAll(int index, int value) {
  if (!Ready() || index < 0 || index > 9) return;
  SetDisplaySwitch(index, value);
}

int PLMTVideo_ShowRmtVideo(const char* userId, int show) {
  // 0 is returned only for a missing id; an unknown user still gives 1.
  if (!userId || !*userId) return 0;
  if (!Ready()) return 1;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  if (slot >= 0) g_library->receiver->slots[std::size_t(slot)]->showVideo = show;
  return 1;
}

void PLMTVideo_PauseLocVideo(int pause) {
  if (Ready() && g_library->sender) g_library->sender->localPaused = pause;
}

void PLMTVideo_PauseRmtVideo(const char* userId, int pause) {
  if (!userId || !*userId || !Ready()) return;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  // Packets of a paused user are dropped but still update the last receive time. With the
  // key-frame gate on, the missed numbers mean that the picture resumes at a key frame.
  if (slot >= 0) g_library->receiver->slots[std::size_t(slot)]->paused = pause;
}

// This and the exports around it that have unnamed arguments do no work; those with a result
// report success.
int PLMTVideo_PlayLocVideo(int) { return 1; }
int PLMTVideo_PlayRmtVideo(int, int) { return 1; }
int PLMTVideo_ShowDebugWindow() { return 1; }
void PLMTVideo_ShowLocExternView(int) {}
void PLMTVideo_SetLocIPAddress(int) {}
void PLMTVideo_SetShowExternVideo(int) {}
void PLMTVideo_ShowRmtExternView(int, int) {}
void PLMTVideo_SetConnectType(int, int) {}
void PLMTVideo_SetAudioPktStatus(int, int, int, int) {}

int PLMTVideo_AddRmt(const char* userId, const char* alias, int watchKeyFrame, HWND notifyWindow, int watchSeconds) {
  if (!Ready()) return 1;
  std::lock_guard hold(g_library->receiver->libraryLock);
  // Taken here because AddUser fills the slot without locking. The result is 1 even when no slot
  // was free.
  std::lock_guard remote(g_library->receiver->remoteLock);
  g_library->receiver->AddUser(Text(userId), Text(alias), watchKeyFrame, notifyWindow, watchSeconds);
  return 1;
}

void PLMTVideo_RemoveAtRmt(const char* userId) {
  if (!Ready()) return;
  // Only the library lock: RemoveUser takes the remote lock itself, and taking it twice would
  // deadlock.
  std::lock_guard hold(g_library->receiver->libraryLock);
  g_library->receiver->RemoveUser(Text(userId));
}

int PLMTVideo_AddLoc(HWND parent, int left, int top, int right, int bottom, int option, int caption) {
  if (!Ready() || !g_library->sender) return -1;
  // Local views are painted under the sender lock on the capture thread, so the table may change
  // only while it is held.
  std::lock_guard hold(g_library->sender->Lock());
  return g_library->localViews.Add(parent, left, top, right, bottom, option, caption);
}

void PLMTVideo_RemoveAtLoc(int view) {
  if (!Ready() || !g_library->sender) return;
  std::lock_guard hold(g_library->sender->Lock());
  g_library->localViews.Remove(view);
}

void PLMTVideo_LocMovePos(int view, int left, int top, int right, int bottom) {
  if (!Ready() || !g_library->sender) return;
  std::lock_guard hold(g_library->sender->Lock());
  g_library->localViews.Move(view, left, top, right, bottom);
}

int PLMTVideo_AddRmtView(const char* userId, HWND parent, int left, int top, int right, int bottom, int option,
                         int caption) {
  if (!Ready()) return -1;
  std::lock_guard hold(g_library->receiver->libraryLock);
  // The library lock keeps the slot number valid until the view is added; an unknown user gives
  // -1, as does a library that is not ready.
  const int slot = SlotOf(*g_library, userId);
  if (slot < 0) return -1;
  std::lock_guard remote(g_library->receiver->remoteLock);
  const int view = g_library->remoteViews[std::size_t(slot)].Add(parent, left, top, right, bottom, option, caption);
  if (view < 0) WriteVideoLog("1==> Screen Add (%d, %d, %d, %d)", left, top, right, bottom);
  return view;
}

void PLMTVideo_RemoveAtRmtView(const char* userId, int view) {
  if (!Ready()) return;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  if (slot < 0) return;
  // Keeps the queue thread from painting into the view while it is being removed.
  std::lock_guard remote(g_library->receiver->remoteLock);
  g_library->remoteViews[std::size_t(slot)].Remove(view);
}

void PLMTVideo_RmtMovePos(const char* userId, int view, int left, int top, int right, int bottom) {
  if (!Ready()) return;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  if (slot < 0) return;
  std::lock_guard remote(g_library->receiver->remoteLock);
  g_library->remoteViews[std::size_t(slot)].Move(view, left, top, right, bottom);
}

void PLMTVideo_RefreshAlias() {
  if (!Ready() || !DisplaySwitch(0) || !TheSettings().mainAlias) return;
  VideoLibrary& lib = *g_library;
  auto caption = [](const ViewRecord& view, const std::string& alias, bool local) {
    if (!view.inUse || !view.parent) return;
    HDC dc = GetDC(view.parent);
    if (!dc) return;
    // The caption is a strip 18 pixels high. In a view from 10 to 330 it runs from 12 to 328 when
    // local and from 12 to 110 when remote.
    DrawCaption(dc, alias, {view.left + 2, view.top + 2, local ? view.right - 2 : view.left + 100, view.top + 20});
    ReleaseDC(view.parent, dc);
  };
  {
    // Released before the library lock is taken below, because the lock order puts the library
    // lock first.
    std::lock_guard hold(lib.sender->Lock());
    caption(lib.localViews[0], OwnAlias(), true);
  }
  std::lock_guard hold(lib.receiver->libraryLock);
  std::lock_guard remote(lib.receiver->remoteLock);
  // Only view 0 of each slot in use is redrawn; PLMTVideo_RefreshAliasEx reaches the others.
  for (const auto& slot : lib.receiver->slots)
    if (slot->inUse) caption(lib.remoteViews[std::size_t(slot->slotNumber)][0], slot->alias, false);
}

void PLMTVideo_RefreshAliasEx(const char* userId, int view, int local) {
  if (!Ready() || view < 0 || view > 9) return;
  VideoLibrary& lib = *g_library;
  auto caption = [](const ViewRecord& record, const std::string& alias, bool isLocal) {
    if (!record.inUse || !record.parent) return;
    HDC dc = GetDC(record.parent);
    if (!dc) return;
    DrawCaption(dc, alias,
                {record.left + 2, record.top + 2, isLocal ? record.right - 2 : record.left + 100, record.top + 20});
    ReleaseDC(record.parent, dc);
  };
  // Local and remote views are guarded by different locks, so each case takes its own and they do
  // not overlap.
  if (local) {
    if (!DisplaySwitch(view)) return;
    std::lock_guard hold(lib.sender->Lock());
    caption(lib.localViews[view], OwnAlias(), true);
    return;
  }
  std::lock_guard hold(lib.receiver->libraryLock);
  const int slot = SlotOf(lib, userId);
  if (slot < 0) return;
  std::lock_guard remote(lib.receiver->remoteLock);
  caption(lib.remoteViews[std::size_t(slot)][view], lib.receiver->slots[std::size_t(slot)]->alias, false);
}

void PLMTVideo_GetVideoRes(const char* userId, int* width, int* height, int local) {
  if (local) {
    // Needs no library: before the first frame this is 176 x 144.
    if (width) *width = TheSettings().lastWidth;
    if (height) *height = TheSettings().lastHeight;
    return;
  }
  if (!Ready()) return;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  if (slot < 0) return;
  // The size from the packet that last started the decoder, or 160 x 120 if none has. For an
  // unknown user the outputs stay untouched.
  if (width) *width = g_library->receiver->slots[std::size_t(slot)]->width;
  if (height) *height = g_library->receiver->slots[std::size_t(slot)]->height;
}

int PLMTVideo_GetPktLosePercent(const char* userId, unsigned* frames, int* lost) {
  if (!Ready()) return 0;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  // 0 can mean no loss, no frame yet or an unknown user; the two outputs are written only once a
  // frame has arrived.
  return slot < 0 ? 0 : g_library->receiver->slots[std::size_t(slot)]->LossPercent(frames, lost);
}

DWORD PLMTVideo_GetLastRcvTime(const char* userId) {
  if (!Ready()) return 0;
  std::lock_guard hold(g_library->receiver->libraryLock);
  const int slot = SlotOf(*g_library, userId);
  // A GetTickCount value, to be compared with the current tick count; 0 when the user has no slot
  // or has sent nothing yet.
  return slot < 0 ? 0 : g_library->receiver->slots[std::size_t(slot)]->lastReceiveTick;
}

int PLMTVideo_GetDriverCount() {
  if (!Ready()) return 0;
  VideoLibrary& lib = *g_library;
  // Refills the three parallel lists that PLMTVideo_GetDriverInfo and PLMTVideo_GetDriverName
  // read, so this call must come before them.
  lib.driverNames.clear(), lib.driverDescriptions.clear(), lib.driverIndexes.clear();
  std::vector<std::string> names;
  std::string description;
  if (lib.captureMode == 0) {
    std::unique_ptr<CAviCapWnd> temporary;
    CAviCapWnd* window = lib.aviCap.get();
    // A window already in use is asked directly; otherwise a temporary one is made and destroyed
    // on return.
    if (!window) window = (temporary = CreateAviCap(lib.mainWindow, RECT{})).get();
    std::vector<std::string> versions;
    std::vector<UINT> numbers;
    if (window) window->GetDriverLists(&names, &versions, &numbers);
    for (std::size_t i = 0; i < names.size(); ++i) {
      lib.driverNames.push_back(names[i]);
      lib.driverDescriptions.push_back(versions[i]);
      // The driver's own number is kept, since it need not equal its position in the list.
      lib.driverIndexes.push_back(int(numbers[i]));
    }
    return int(names.size());
  }
  if (lib.captureMode == 1) {
    if (lib.rpl) {
      names = lib.rpl->devices;
    } else {
      std::unique_ptr<RplCaptureWindow> temporary = CreateRpl(lib);
      if (temporary) names = temporary->devices;
      // Also covers a failed CreateRpl, as null is accepted.
      DestroyRpl(temporary);
    }
  } else if (lib.captureMode == 2 && lib.kitSource) {
    names = lib.kitSource->devices;
    description = "1.00";
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    lib.driverNames.push_back(names[i]);
    // Mode 1 repeats the name as the description; mode 2 gives the same fixed text for each
    // camera.
    lib.driverDescriptions.push_back(lib.captureMode == 1 ? names[i] : description);
    lib.driverIndexes.push_back(int(i));
  }
  return int(names.size());
}

int PLMTVideo_GetDriverInfo(int index, VideoDriverInfo* out) {
  if (!Ready() || !out || index < 0 || index >= int(g_library->driverNames.size())) return 0;
  std::memset(out, 0, sizeof *out);
  out->deviceIndex = std::uint32_t(g_library->driverIndexes[std::size_t(index)]);
  // Names too long for their field are cut, unlike in PLMTVideo_GetDriverName.
  plat::Utf8CopyTruncated(out->name, sizeof out->name, g_library->driverNames[std::size_t(index)]);
  plat::Utf8CopyTruncated(out->description, sizeof out->description,
                          g_library->driverDescriptions[std::size_t(index)]);
  return 1;
}

int PLMTVideo_GetDriverName(int index, char* out) {
  if (!Ready() || !out || index < 0 || index >= int(g_library->driverNames.size())) return 0;
  const std::string& name = g_library->driverNames[std::size_t(index)];
  // Copies the whole name and its terminator, so the caller's buffer must have room for both.
  std::memcpy(out, name.c_str(), name.size() + 1);
  return 1;
}

int PLMTVideo_IsExist() {
  if (!Ready()) return 0;
  VideoLibrary& lib = *g_library;
  if (lib.captureMode == 1) {
    if (lib.rpl) return lib.rpl->devices.empty() ? 0 : 1;
    std::unique_ptr<RplCaptureWindow> temporary = CreateRpl(lib);
    const int exists = temporary && !temporary->devices.empty() ? 1 : 0;
    DestroyRpl(temporary);
    return exists;
  }
  // Answers from the list made in PLMTVideo_Init; a camera plugged in later is not noticed.
  if (lib.captureMode == 2) return lib.kitSource && lib.kitSource->state == 0 ? 1 : 0;
  std::unique_ptr<CAviCapWnd> temporary;
  CAviCapWnd* window = lib.aviCap.get();
  if (!window) window = (temporary = CreateAviCap(lib.mainWindow, RECT{})).get();
  return window && window->GetDriverLists(nullptr, nullptr, nullptr) > 0 ? 1 : 0;
}

int PLMTVideo_IsExistEx(const char* deviceName) {
  if (!Ready()) return 0;
  VideoLibrary& lib = *g_library;
  // Names are checked in mode 1 only; other modes answer 1 for any name.
  if (lib.captureMode != 1) return 1;
  std::unique_ptr<RplCaptureWindow> temporary;
  RplCaptureWindow* rpl = lib.rpl.get();
  if (!rpl) rpl = (temporary = CreateRpl(lib)).get();
  int found = 0;
  if (rpl) {
    char names[1024] = {};
    // The devices are listed again rather than taken from the stored list, so the answer reflects
    // the present state. The comparison ignores case.
    RPL_EnumVideoDev(names);
    for (const std::string& name : SplitBars(names)) found |= plat::EqualsNoCase(name, Text(deviceName)) ? 1 : 0;
  }
  DestroyRpl(temporary);
  return found;
}

void PLMTVideo_GetSupportedSize() {
  if (!Ready()) return;
  VideoLibrary& lib = *g_library;
  // While a mode-1 capture runs, its selection is left alone and the table kept.
  if (lib.rpl && lib.rpl->running) return;
  for (auto& row : lib.supportedSizes) row.clear();
  std::unique_ptr<RplCaptureWindow> temporary = CreateRpl(lib);
  if (!temporary) return;
  std::size_t row = 0;
  for (std::size_t device = 0; device < temporary->devices.size() && row < lib.supportedSizes.size(); ++device) {
    char formats[4096] = {};
    // A device without formats uses no row, so row n belongs to the n-th device that reported
    // some, not to device n.
    if (RPL_EnumVideoResolution(int(device), formats) <= 0) continue;
    std::vector<SizeEntry>& sizes = lib.supportedSizes[row++];
    std::string field[3];
    int at = 0;
    for (const char* p = formats; *p; ++p) {
      if (*p == '\x01') {
        // Byte 1 separates the fields and byte 2 ends an entry: 640, 480 and a name become one
        // SizeEntry. The index stops at 2, so surplus separators cannot run past the three fields.
        at = std::min(at + 1, 2);
      } else if (*p == '\x02') {
        SizeEntry entry{std::atoi(field[0].c_str()), std::atoi(field[1].c_str()), plat::Utf8Cut(field[2], 255)};
        bool known = false;
        for (const SizeEntry& e : sizes) known |= e.width == entry.width && e.height == entry.height;
        // A size listed in several formats is kept once, with the name of the first.
        if (!known) sizes.push_back(entry);
        field[0].clear(), field[1].clear(), field[2].clear();
        at = 0;
      } else {
        field[at] += *p;
      }
    }
  }
  DestroyRpl(temporary);
}

int PLMTVideo_GetSupportedFormatCount(int row) {
  if (!g_library || row < 0 || row > 9) return 0;
  return int(g_library->supportedSizes[std::size_t(row)].size());
}

int PLMTVideo_GetSupportedFormat(int row, int column, int* width, int* height) {
  if (!g_library || row < 0 || row > 9) return 0;
  const auto& sizes = g_library->supportedSizes[std::size_t(row)];
  if (column < 0 || column >= int(sizes.size())) return 0;
  const SizeEntry& e = sizes[std::size_t(column)];
  // 1920 x 1080 needs 6,220,800 bytes, more than the image buffer, and returns 0. Such sizes still
  // count in PLMTVideo_GetSupportedFormatCount, so a 0 does not mark the end of the row.
  if (std::int64_t(e.width) * e.height * 3 >= kImageBufferBytes) return 0;
  if (width) *width = e.width;
  if (height) *height = e.height;
  return 1;
}

int PLMTVideo_IsSupportedSize(int row, int width, int height) {
  if (!Ready()) return 0;
  if (row < 0 || row > 9) return 1;
  const auto& sizes = g_library->supportedSizes[std::size_t(row)];
  // With no list there is nothing to check against, so the size is accepted; only a filled row can
  // refuse one.
  if (sizes.empty()) return 1;
  for (const SizeEntry& e : sizes)
    if (e.width == width && e.height == height) return 1;
  return 0;
}

int PLMTVideo_StartCapture(int roomKey, int device, int width, int height) {
  if (!Ready()) return 0;
  VideoLibrary& lib = *g_library;
  lib.roomKey = roomKey;
  // Goes out in the packet header, so receivers notice the change of camera and restart their
  // decoder.
  TheSettings().captureDevice = device;
  if (lib.captureMode == 1) {
    if (!lib.sender) return 0;
    // Frames are dropped at the sender's first check during the switch; each way out of this
    // branch must set it back to 0.
    lib.sender->stopping = 1;
    if (lib.rpl) {
      StopCaptureSource(lib);
    } else if (!(lib.rpl = CreateRpl(lib))) {
      lib.sender->stopping = 0;
      return 0;
    }
    char dialogs[1024] = {};
    // A failed selection leaves the library created but not running, so the next start can reuse
    // it.
    if (lib.rpl->devices.empty() || RPL_SelectDevices(device, -1, dialogs) <= 0) {
      lib.sender->stopping = 0;
      return 0;
    }
    RPL_SetPreviewParent(lib.rpl->window);
    lib.rpl->dialogs = SplitBars(dialogs);
    RPL_SetVideoFormat(width, height);
    RPL_SetPreviewRect(0, 0, 0, 0);
    // From here frames arrive in OnFrame; they are ignored until stopping is cleared below.
    RPL_StartPreview(0, 30.0, OnFrame);
    lib.rpl->selected = device;
    lib.rpl->running = 1;
    lib.rpl->width = width, lib.rpl->height = height;
    lib.sender->stopping = 0;
    return 1;
  }
  if (lib.captureMode == 2) {
    if (!lib.kitSource || !lib.sender) return 0;
    KitCaptureSource& source = *lib.kitSource;
    lib.sender->stopping = 1;
    lib.sender->CloseEncoder();
    // Each return after this point goes through done, so that stopping cannot stay set.
    auto done = [&](int result) {
      lib.sender->stopping = 0;
      return result;
    };
    if (!OpenKit(source)) return done(0);
    CameraKit* kit = source.kit;
    // The kit may still be capturing or connected from an earlier start; both are ended before
    // another device is connected.
    if (kit->IsCapturing()) {
      kit->StopCapture();
      WaitForKit([kit] { return !kit->IsCapturing(); });
    }
    if (kit->IsConnected()) {
      kit->Disconnect();
      WaitForKit([kit] { return !kit->IsConnected(); });
    }
    // The list holds the usable devices only: its position n is the kit's device kitNumbers[n].
    const int chosen = device >= 0 && device < int(source.devices.size()) ? device : 0;
    if (!kit->Connect(source.kitNumbers[std::size_t(chosen)]) || !WaitForKit([kit] { return kit->IsConnected(); }) ||
        !StartKitMode(source, width, height)) {
      // Closing everything makes the next start open the kit from scratch instead of from a
      // half-finished state.
      CloseKitCompletely(source);
      return done(0);
    }
    source.selected = chosen;
    return done(1);
  }
  if (lib.captureMode != 0) return 1;  // no other mode captures anything
  if (lib.aviCap) {
    StopCaptureSource(lib);
    if (lib.sender) lib.sender->CloseEncoder();
  }
  lib.aviCap = CreateAviCap(lib.mainWindow, RECT{});
  if (!lib.aviCap) return 0;
  CAviCapWnd& window = *lib.aviCap;
  if (!window.Connect(device) || !window.Format()) return 0;
  // Either side over the limit replaces both: 640 x 800 becomes 1280 x 720.
  if (width > 1280 || height > 720) width = 1280, height = 720;
  BITMAPINFO wanted{};
  wanted.bmiHeader = *window.Format();
  // Kept for the second attempt, because the fields below are overwritten.
  const BITMAPINFOHEADER current = wanted.bmiHeader;
  wanted.bmiHeader.biWidth = width;
  wanted.bmiHeader.biHeight = height;
  wanted.bmiHeader.biBitCount = 24;
  wanted.bmiHeader.biCompression = BI_RGB;
  wanted.bmiHeader.biSizeImage = DWORD(width * 24 * height / 8);
  if (!window.SetFormat(&wanted)) {
    // A driver that refuses 24-bit RGB gets its own bit count and compression at that size.
    wanted.bmiHeader.biBitCount = current.biBitCount;
    wanted.bmiHeader.biCompression = current.biCompression;
    if (!window.SetFormat(&wanted)) {
      StopCaptureSource(lib);
      if (lib.sender) lib.sender->CloseEncoder();
      return 0;
    }
  }
  {
    // The format is read back because the driver may have settled on another than the one asked
    // for. It must be stored before streaming starts, as AviStreamFrame checks each frame against
    // it.
    std::lock_guard hold(lib.aviFormatLock);
    lib.aviFormat = *window.Format();
  }
  window.SetPreviewRate(66);
  window.SetPreview(1);
  window.StartStreaming(AviStreamFrame);
  return 1;
}

void PLMTVideo_StopCapture() {
  // Works in mode 1 only; in modes 0 and 2 the call leaves capture running.
  if (!Ready() || g_library->captureMode != 1 || !g_library->sender) return;
  VideoLibrary& lib = *g_library;
  lib.sender->stopping = 1;
  StopCaptureSource(lib);
  lib.sender->stopping = 0;
}

int PLMTVideo_StartPreview(HWND parent, int device, int width, int height) {
  if (!Ready()) return 0;
  VideoLibrary& lib = *g_library;
  // Mode 2 has no preview of its own and reports success without starting anything.
  if (lib.captureMode == 2) return 1;
  if (lib.captureMode == 0) {
    if (lib.aviCap) StopCaptureSource(lib);
    RECT client{};
    GetClientRect(parent, &client);
    // The window fills the caller's client area. Streaming is not started, so this preview feeds
    // no frames to the sender.
    lib.aviCap = CreateAviCap(parent, client);
    if (lib.sender) lib.sender->CloseEncoder();
    if (!lib.aviCap || !lib.aviCap->Connect(device)) {
      lib.aviCap.reset();
      return 0;
    }
    lib.aviCap->SetPreviewRate(66);
    lib.aviCap->SetPreview(1);
    return 1;
  }
  if (lib.captureMode != 1) return 0;
  if (lib.rpl) {
    StopCaptureSource(lib);
    // Unlike PLMTVideo_StartCapture, a preview sets the library up anew instead of reusing it.
    DestroyRpl(lib.rpl);
  }
  lib.rpl = CreateRpl(lib);
  char dialogs[1024] = {};
  if (!lib.rpl || lib.rpl->devices.empty() || RPL_SelectDevices(device, -1, dialogs) <= 0) {
    DestroyRpl(lib.rpl);
    return 0;
  }
  RPL_SetPreviewParent(parent);
  lib.rpl->dialogs = SplitBars(dialogs);
  RPL_StopCapture();
  RPL_SetVideoFormat(width, height);
  RECT client{};
  GetClientRect(lib.mainWindow, &client);
  RPL_SetPreviewRect(client.left, client.top, client.right - client.left, client.bottom - client.top);
  // The preview delivers to OnFrame as well, so its frames are also painted locally and sent if
  // sending is on.
  RPL_StartPreview(0, 30.0, OnFrame);
  return 1;
}

int PLMTVideo_Resolution(int width, int height) {
  if (!Ready() || g_library->captureMode != 2 || !g_library->kitSource || !g_library->sender) return 0;
  VideoLibrary& lib = *g_library;
  KitCaptureSource& source = *lib.kitSource;
  lib.sender->stopping = 1;
  // The encoder was opened for the old size; the first frame of the new size opens it again.
  lib.sender->CloseEncoder();
  int result = 0;
  // Changes the size of the connected camera without reconnecting it; without an open kit the
  // result is 0.
  if (source.kit) {
    CameraKit* kit = source.kit;
    if (kit->IsCapturing()) {
      kit->StopCapture();
      WaitForKit([kit] { return !kit->IsCapturing(); });
    }
    result = StartKitMode(source, width, height) ? 1 : 0;
    // After a failure the kit is closed, and capture has to be started again with
    // PLMTVideo_StartCapture.
    if (!result) CloseKitCompletely(source);
  }
  lib.sender->stopping = 0;
  return result;
}

int PLMTVideo_VideoFormat(int* width, int* height) {
  if (!Ready() || g_library->captureMode != 0 || !g_library->aviCap) return 0;
  CAviCapWnd& window = *g_library->aviCap;
  int w = 160, h = 120;
  if (const BITMAPINFOHEADER* f = window.Format()) w = f->biWidth, h = f->biHeight;
  // Stays 1 when no device is connected, so the call then reports the present size without a
  // dialog.
  int shown = 1;
  if (window.ConnectedIndex() >= 0) shown = window.ShowFormatDialog();
  window.Recentre();
  if (!shown) return 0;
  if (const BITMAPINFOHEADER* f = window.Format()) {
    w = f->biWidth, h = f->biHeight;
    // The real format is stored for AviStreamFrame; the limit of 1280 x 720 below applies only to
    // the size reported.
    std::lock_guard hold(g_library->aviFormatLock);
    g_library->aviFormat = *f;
  }
  if (w > 1280 || h > 720) w = 1280, h = 720;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int PLMTVideo_VideoSource() {
  if (!Ready() || g_library->captureMode != 0 || !g_library->aviCap) return 0;
  CAviCapWnd& window = *g_library->aviCap;
  // Without a connected device there is no source dialog to show.
  if (window.ConnectedIndex() < 0) {
    window.Recentre();
    return 0;
  }
  return window.ShowSourceDialog();
}

int PLMTVideo_SnapShort(const char*, VideoFormatRecord* formatOut, void* bitsOut, int* sizeOut) {
  if (!Ready()) return 0;
  VideoLibrary& lib = *g_library;
  {
    std::lock_guard hold(lib.snapshotLock);
    // The reset and the new request share one lock, so a signal from an earlier request cannot be
    // taken for this one. bitsOut must have room for a whole frame of biSizeImage bytes.
    ResetEvent(lib.snapshotEvent);
    lib.snapshotFormat = formatOut;
    lib.snapshotBits = bitsOut;
    lib.snapshotRequested = true;
  }
  // Waits up to 10 seconds without the lock, which OnFrame needs to fill the buffers.
  const bool served = WaitForSingleObject(lib.snapshotEvent, 10000) == WAIT_OBJECT_0;
  // Taking the lock again waits for a copy in progress, and clearing the request keeps later
  // frames away from the caller's buffers after the return.
  std::lock_guard hold(lib.snapshotLock);
  lib.snapshotRequested = false;
  if (!served) return 0;
  if (sizeOut) *sizeOut = lib.snapshotSize;
  return 1;
}

}  // extern "C"
