// What the video tests share: a visible host window, and the packets of one
// coded frame of the synthetic picture as a peer's sender makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "VideoEngine.h"
#include "plat/media_test.h"
#include "plat/win.h"

namespace videotest {

using Packet = std::vector<std::uint8_t>;

inline HWND HostWindow(const char* className, int width, int height) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = className;
  RegisterClassA(&cls);
  return CreateWindowEx(0, className, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                        nullptr, nullptr);
}

// The packets of the picture of frame `index` (width x height), frame number 1.
inline std::vector<Packet> CodedFrame(int width, int height, std::uint32_t index) {
  std::vector<Packet> sent;
  video::CVideoSender sender([&](const void* p, int n) {
    sent.emplace_back(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    return true;
  });
  sender.anySlotInUse = [] { return true; };
  sender.dataSend = 1;
  sender.fps = 1001;
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(width, height);
  const auto picture = plat::media::SyntheticPicture(width, height, index);
  sender.EncodeAndSend(&format, picture.data());
  return sent;
}

}  // namespace videotest
