// The process-wide library of PLMTVideo between PLMTVideo_Init and
// PLMTVideo_Release: the main window, the sender and its local views, the 42
// slots and their views, the capture sources, device lists and the table of
// supported sizes.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AviCapWnd.h"
#include "VideoEngine.h"
#include "VideoViews.h"
#include "brxcamx.h"
#include "plat/camerakit.h"

namespace video {

struct SizeEntry {
  int width = 0, height = 0;
  std::string format;
};

// Capture mode 1: a hidden window that owns the use of brxcamx.
struct RplCaptureWindow {
  HWND window = nullptr;
  std::vector<std::string> devices;
  std::vector<std::string> dialogs;
  int selected = -1;
  int running = 0;
  int width = 160, height = 120, bitCount = 24;
};

// Capture mode 2: the camera kit.
struct KitCaptureSource {
  CameraKit* kit = nullptr;
  std::vector<std::string> devices;
  std::vector<int> kitNumbers;  // the kit's device number of each listed device
  int state = 0;  // 0 usable devices, 1 the kit failed to start, 2 no usable device
  int selected = -1;
  int width = 0, height = 0, bitCount = 24;
};

struct VideoLibrary {
  int captureMode = 1;
  HWND parent = nullptr;
  HWND mainWindow = nullptr;
  std::unique_ptr<CVideoSender> sender;
  ViewSet localViews;
  std::unique_ptr<Receiver> receiver;
  std::array<ViewSet, kSlots> remoteViews;
  std::unique_ptr<CAviCapWnd> aviCap;  // capture mode 0
  std::mutex aviFormatLock;
  BITMAPINFOHEADER aviFormat{};  // the format of mode 0's streamed frames, under aviFormatLock
  std::unique_ptr<RplCaptureWindow> rpl;
  std::unique_ptr<KitCaptureSource> kitSource;
  std::vector<std::string> driverNames, driverDescriptions;
  std::vector<int> driverIndexes;
  std::array<std::vector<SizeEntry>, 10> supportedSizes;
  int roomKey = 0;
  // The snapshot request, served by the next mode-1 frame.
  std::mutex snapshotLock;
  bool snapshotRequested = false;
  VideoFormatRecord* snapshotFormat = nullptr;
  void* snapshotBits = nullptr;
  int snapshotSize = 0;
  HANDLE snapshotEvent = nullptr;
};

// The receive callback of relay channel 2 (the relay thread): copies the packet into the queue.
int VideoReceiveCallback(const char* senderId, const void* payload, int length);

}  // namespace video
