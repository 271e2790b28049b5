// A capture card's frame as the card driver hands it over: descriptor (width,
// height, row length, pixel format) and bytes of any content through the
// bridge's frame arrival, then the studio's keyed crop at the delivered size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "VRCardLink.h"
#include "plat/capturecard.h"
#include "plat/clock.h"
#include "plat/comobj.h"
#include "plat/media_test.h"

namespace {

// The studio's use of a delivered frame: the keyed crop and a full-size one
// (which must write nothing).
void OnConverted(unsigned char* picture, unsigned char* yuv, int width, int height, void*) {
  const int w = width - 40 > 0 ? width - 40 : 1, h = height - 3 > 0 ? height - 3 : 1;
  std::vector<char> plain(std::size_t(w) * std::size_t(h) * 3), keyed(plain.size());
  VRCardLink_MakeBothImage(plain.data(), keyed.data(), w, h, picture, yuv, width, height, 28, 0x00FF00);
  VRCardLink_MakeBothImage(plain.data(), keyed.data(), w, h, picture, yuv, width - 1, height, 28, 0x00FF00);
}

// One synthetic card started once, on a clock that never moves, so only the
// fuzzer's frames (and the card's first) arrive.
ICaptureCardInputCallback* Callback() {
  static ICaptureCardInputCallback* callback = [] {
    plat::SetClock(new plat::ManualClock);  // kept to the end: the card's driver reads it
    plat::media::SetSyntheticCaptureCards({plat::media::SyntheticCaptureCard{}});
    VRCardLink_SetVideoConvertedCallback(reinterpret_cast<void*>(&OnConverted), nullptr);
    VRCardLink_Initial();
    VRCardLink_Start(0, 0);
    return plat::media::SyntheticCardCallback(0);
  }();
  return callback;
}

std::uint16_t Take16(const std::uint8_t*& data, std::size_t& size) {
  const std::uint16_t high = fuzz::TakeByte(data, size);
  return std::uint16_t(high << 8 | fuzz::TakeByte(data, size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ICaptureCardInputCallback* callback = Callback();
  if (!callback) return 0;
  // Sides up to 1023 (signed, so negative ones come too), a row length near 2 x width.
  const LONG w = LONG(std::int16_t(Take16(data, size))) % 1024;
  const LONG h = LONG(std::int16_t(Take16(data, size))) % 1024;
  const LONG row = 2 * w + LONG(std::int8_t(fuzz::TakeByte(data, size)));
  const DWORD format = fuzz::TakeByte(data, size) & 1 ? kCardPixelFormat8BitYuv : 0x30313276;
  // The frame holds exactly row x height bytes: the input, then zeros.
  const std::size_t total = row > 0 && h > 0 ? std::size_t(row) * std::size_t(h) : 0;
  std::vector<std::uint8_t> bytes(total, 0);
  if (total) std::memcpy(bytes.data(), data, size < total ? size : total);
  ICaptureCardVideoInputFrame* frame = plat::media::NewCardFrame(w, h, row, format, std::move(bytes));
  callback->VideoInputFrameArrived(frame);
  frame->Release();
  return 0;
}
