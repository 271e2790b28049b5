// The video road's cost per frame, in process CPU time: a 640x480 camera frame
// painted into a 320x240 local view, coded and cut into packets; a frame of a
// 320x240 peer reassembled, decoded and painted into a 320x240 view; and 42
// such peers at once into the 42-pane layout (in one process, without the relay).
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "VideoEngine.h"
#include "VideoViews.h"
#include "plat/media_test.h"

namespace {

HWND Host() {
  static HWND host = [] {
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = "BenchHost";
    RegisterClassA(&cls);
    return CreateWindowEx(0, "BenchHost", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
  }();
  return host;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void SenderFrame(benchmark::State& state) {
  const int w = 640, h = 480;
  video::ViewSet views;
  views.Add(Host(), 0, 0, 320, 240, 0, 0);
  int packets = 0;
  video::CVideoSender sender([&](const void*, int) { return ++packets > 0; });
  sender.anySlotInUse = [] { return true; };
  sender.paintLocal = [&](const BITMAPINFOHEADER& f, const void* bits) { video::PaintViews(views, true, "Me", f, bits); };
  sender.dataSend = 1;
  sender.fps = 1001;  // every frame coded: the cost of one frame sent
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(w, h);
  std::vector<std::vector<std::uint8_t>> pictures;
  for (std::uint32_t i = 0; i < 30; ++i) pictures.push_back(plat::media::SyntheticPicture(w, h, i));
  std::size_t n = 0;
  for (auto _ : state) sender.EncodeAndSend(&format, pictures[n++ % pictures.size()].data());
  state.counters["packets/frame"] = double(packets) / double(state.iterations());
}
BENCHMARK(SenderFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void ReceiverFrame(benchmark::State& state) {
  const int w = 320, h = 240;
  // 30 coded frames of a peer, replayed with running frame numbers.
  std::vector<std::vector<std::uint8_t>> packets;
  video::CVideoSender peer([&](const void* p, int n) {
    packets.emplace_back(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    return true;
  });
  peer.anySlotInUse = [] { return true; };
  peer.dataSend = 1;
  peer.fps = 1001;
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(w, h);
  for (std::uint32_t i = 0; i < 30; ++i) {
    const auto picture = plat::media::SyntheticPicture(w, h, i);
    peer.EncodeAndSend(&format, picture.data());
  }
  std::vector<std::vector<std::vector<std::uint8_t>>> frames;
  for (auto& p : packets) {
    std::uint32_t number = 0;
    std::memcpy(&number, p.data() + 52, 4);
    if (frames.size() < number) frames.emplace_back();
    frames.back().push_back(p);
  }
  video::TheSettings().keyFrameGate = 0;
  video::Receiver receiver;
  std::vector<video::ViewSet> views(video::kSlots);
  views[0].Add(Host(), 0, 0, 320, 240, 0, 0);
  receiver.views.paint = [&](int slot, const BITMAPINFOHEADER& f, const void* bits) {
    video::PaintViews(views[std::size_t(slot)], false, "Peer", f, bits);
  };
  receiver.AddUser("peer", "Peer", 0, nullptr, 10);
  std::uint32_t number = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    ++number;
    for (auto p : frames[n++ % frames.size()]) {
      std::memcpy(p.data() + 52, &number, 4);
      receiver.DispatchPacket("peer", p.data(), int(p.size()));
    }
  }
}
BENCHMARK(ReceiverFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// 42 peers' 320x240 streams (one coded stream, replayed by every peer with
// its own frame numbers) into one receiver with 42 slots and a view each at
// the 42-pane layout (7 x 6 panes of 96 x 72). One iteration is one frame
// period of 15 frames/s: a frame of every peer. The counter "cores" is the
// process CPU such a second takes (15 periods).
void FortyTwoPanes(benchmark::State& state) {
  const int w = 320, h = 240;
  std::vector<std::vector<std::uint8_t>> packets;
  video::CVideoSender peer([&](const void* p, int n) {
    packets.emplace_back(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    return true;
  });
  peer.anySlotInUse = [] { return true; };
  peer.dataSend = 1;
  peer.fps = 1001;
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(w, h);
  for (std::uint32_t i = 0; i < 30; ++i) {
    const auto picture = plat::media::SyntheticPicture(w, h, i);
    peer.EncodeAndSend(&format, picture.data());
  }
  std::vector<std::vector<std::vector<std::uint8_t>>> frames;
  for (auto& p : packets) {
    std::uint32_t number = 0;
    std::memcpy(&number, p.data() + 52, 4);
    if (frames.size() < number) frames.emplace_back();
    frames.back().push_back(p);
  }
  video::TheSettings().keyFrameGate = 0;
  video::Receiver receiver;
  std::vector<video::ViewSet> views(video::kSlots);
  std::vector<std::string> ids;
  for (int slot = 0; slot < video::kSlots; ++slot) {
    ids.push_back("peer" + std::to_string(slot));
    receiver.AddUser(ids.back(), ids.back(), 0, nullptr, 10);
    const int col = slot % 7, row = slot / 7;
    views[std::size_t(receiver.FindSlot(ids.back()))].Add(Host(), col * 96, row * 72, col * 96 + 96, row * 72 + 72, 0,
                                                          0);
  }
  std::size_t drawn = 0;
  receiver.views.paint = [&](int slot, const BITMAPINFOHEADER& f, const void* bits) {
    video::PaintViews(views[std::size_t(slot)], false, "Peer", f, bits);
    ++drawn;
  };
  std::uint32_t number = 0;
  std::size_t n = 0;
  const double cpuStart = CpuSeconds();
  for (auto _ : state) {
    ++number;
    const auto& frame = frames[n++ % frames.size()];
    for (const std::string& id : ids)
      for (auto p : frame) {
        std::memcpy(p.data() + 52, &number, 4);
        receiver.DispatchPacket(id.c_str(), p.data(), int(p.size()));
      }
  }
  const double periods = double(state.iterations());
  state.counters["cores"] = (CpuSeconds() - cpuStart) / periods * 15.0;
  state.counters["drawn"] = double(drawn) / (periods * video::kSlots);
}
BENCHMARK(FortyTwoPanes)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
