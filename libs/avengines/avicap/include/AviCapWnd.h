// CAviCapWnd: one capture window (plat/avicap.h) with its driver lists, the
// connected driver's format, capabilities and sequence settings, its preview
// and a frame stream without a file. Lives on the thread that made the window.
// All operations give 1 for success and 0 for failure; without a window, and
// (except Connect) without a connected driver, they give 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/avicap.h"
#include "plat/gdi.h"
#include "plat/win.h"

// What GetDeviceInfo tells of the connected driver (168 bytes).
struct CaptureDeviceInfo {
  char name[128];
  std::uint32_t reserved1;
  std::uint32_t bitCount;
  std::uint32_t reserved2;
  std::uint32_t standardSize;  // 1 for a width of 160, 320, 400 or 640
  std::uint32_t compression;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t hasFormatDialog;
  std::uint32_t hasSourceDialog;
  std::uint32_t hasDisplayDialog;
};
static_assert(sizeof(CaptureDeviceInfo) == 168);
static_assert(offsetof(CaptureDeviceInfo, bitCount) == 132);
static_assert(offsetof(CaptureDeviceInfo, width) == 148);
static_assert(offsetof(CaptureDeviceInfo, hasDisplayDialog) == 164);

class CAviCapWnd {
 public:
  // The two forms of Disconnect without a driver: PLMTVideo's answers 1, PLMTDCkr's 0.
  enum class Owner { Video, DeviceCheck };

  explicit CAviCapWnd(Owner owner) : owner_(owner) {}
  ~CAviCapWnd();
  CAviCapWnd(const CAviCapWnd&) = delete;
  CAviCapWnd& operator=(const CAviCapWnd&) = delete;

  int Create(DWORD style, const RECT& rect, HWND parent, int centreInParent);
  void DestroyWindow();
  HWND Window() const { return hwnd_; }

  int EnumerateDrivers();
  // Enumerates first when the lists are empty; the number of drivers.
  int GetDriverLists(std::vector<std::string>* names, std::vector<std::string>* versions,
                     std::vector<UINT>* numbers);
  int Connect(int index);
  int Disconnect();
  int ConnectedIndex() const { return connectedIndex_; }
  int SetPreview(int on);
  int SetOverlay(int on);
  int SetPreviewRate(int milliseconds);
  int SetScale();
  int StartStreaming(CAPVIDEOCALLBACK callback);
  int StopStreaming();
  int SetFormat(const BITMAPINFO* format);
  // The current format, null before it was read.
  const BITMAPINFOHEADER* Format() const {
    return format_.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(format_.data());
  }
  int GetDeviceInfo(CaptureDeviceInfo* info);
  int ShowFormatDialog();
  int ShowSourceDialog();
  int Recentre();

  const CAPTUREPARMS& SequenceSettings() const { return parms_; }
  // Bytes of the last preview frame the frame callback kept (process-wide).
  static std::size_t LastFrameBytes();

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT OnFrame(HWND hwnd, VIDEOHDR* header);
  bool Alive() const { return hwnd_ && IsWindow(hwnd_); }
  bool Connected() const { return Alive() && connectedIndex_ >= 0; }
  bool ReadFormat();
  void FitToFrame();
  void PaintLastFrame();

  Owner owner_;
  HWND hwnd_ = nullptr;
  WNDPROC baseProc_ = nullptr;
  int centreInParent_ = 0;
  int connectedIndex_ = -1;
  int previewOn_ = 0;
  int overlayOn_ = 0;
  int previewRate_ = 50;
  std::vector<std::uint8_t> format_;
  CAPDRIVERCAPS caps_{};
  CAPSTATUS status_{};
  CAPTUREPARMS parms_{};
  std::vector<std::string> names_;
  std::vector<std::string> versions_;
  std::vector<UINT> numbers_;
};
