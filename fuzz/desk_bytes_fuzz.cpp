// The remote-desktop pack's readers of peer and gateway bytes; the first
// byte picks one: frames (decoded, then applied to an image), envelope
// lists, mouse input, host parameters.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "plat/deskportal.h"
#include "plat/deskwire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace desk = plat::desk;
  switch (fuzz::TakeByte(data, size) % 4) {
    case 0: {
      std::optional<desk::Frame> frame = desk::DecodeFrame(data, size);
      if (!frame) break;
      plat::Image screen;
      desk::ApplyFrame(*frame, screen);
      if (screen.pixels.size() != static_cast<std::size_t>(screen.width) * screen.height) __builtin_trap();
      break;
    }
    case 1: {
      auto list = desk::DecodeEnvelopes(data, size);
      if (list && desk::EncodeEnvelopes(*list).size() != size) __builtin_trap();
      break;
    }
    case 2: {
      desk::ByteReader in(data, size);
      desk::DecodeMouse(in);
      break;
    }
    case 3: {
      desk::DeskHostModule host;
      host.LoadParams(desk::Bytes(data, data + size));
      break;
    }
  }
  return 0;
}
