// A stage video: a 30 s 1280 x 720 H.264 file decoded and drawn through
// VideoPlayerEx_ in real time against bare libavcodec decoding of the same
// file. Both report the process's CPU time; the player's run also reports its
// ratio to the bare decoding (the goal is 1.3 at most).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "PLMTMMPlayer.h"
#include "media_files.h"
#include "plat/com.h"
#include "plat/media_test.h"
#include "plat/win.h"

namespace {

// CPU time of every thread in the process, so decoder threads count and sleeping does not. 2 s and
// 500,000,000 ns give 2.5.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The static is set on the first call, which both benchmarks make before their timed loop, so
// encoding the clip stays out of the figures.
const std::string& Clip() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "bench_studio_clip_v2.mp4").string();
    plat::media::testing::MediaFileSpec spec;
    spec.format = "mp4", spec.videoCodec = "libx264", spec.width = 1280, spec.height = 720, spec.fps = 30;
    spec.seconds = 30.0;
    spec.textured = true;
    av_log_set_level(AV_LOG_ERROR);
    // An existing file is reused as it stands, so a change to the spec takes effect only under a
    // new file name.
    if (!std::filesystem::exists(p)) plat::media::testing::WriteMediaFile(p, spec);
    return p;
  }();
  return path;
}

// Written by the bare run and read by the player's run, so the bare one must be registered and run
// first; 0 means there is no figure to compare with.
double bareCpu = 0;

void BM_DecodeH264Bare(benchmark::State& state) {
  const std::string& path = Clip();
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("cannot open the clip");
      // A failed avformat_open_input frees its context, so nothing is left to release here.
      return;
    }
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    while (av_read_frame(format, packet) >= 0) {
      // A packet may yield no frame or several, hence the inner loop. The unref below stands
      // outside the test because packets of other streams need it too.
      if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
        while (avcodec_receive_frame(codec, frame) >= 0) ++frames;
      av_packet_unref(packet);
    }
    // The null packet starts draining: frames the decoder still holds for reordering come out now,
    // and without it the count would fall short.
    avcodec_send_packet(codec, nullptr);
    while (avcodec_receive_frame(codec, frame) >= 0) ++frames;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    bareCpu = ProcessCpuSeconds() - start;
    state.counters["frames"] = frames;
    state.counters["cpu_s"] = bareCpu;
  }
}
BENCHMARK(BM_DecodeH264Bare)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlayH264ThroughPlayer(benchmark::State& state) {
  const std::string& path = Clip();
  plat::media::UseAudioDriverForTests("dummy");
  CoInitialize(nullptr);
  // A stage of the video's size, as the studio places it.
  HWND owner = CreateWindowEx(0, "STATIC", "stage", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 720, nullptr,
                              nullptr, nullptr, nullptr);
  for (auto _ : state) {
    void* player = VideoPlayerEx_Create(owner);
    int w = 0, h = 0;
    if (!VideoPlayerEx_OpenFile(player, path.c_str(), w, h)) {
      state.SkipWithError("cannot open the clip");
      // The player exists even when opening fails, so it is released here; break rather than
      // return lets the window and COM clean-up below still run.
      VideoPlayerEx_Release(player);
      break;
    }
    const double length = VideoPlayerEx_GetDuration(player);
    const double start = ProcessCpuSeconds();
    VideoPlayerEx_Play(player);
    // The window thread draws each frame as it comes, until the clip's end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(length + 0.3);
    // Ends by wall clock, not by a signal from the player: a 30 s clip runs for 30.3 s.
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      plat::PumpPending();
      // Spinning would add to the CPU time being measured; 4 ms is still short beside the 33 ms
      // between frames at 30 fps.
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    const double cpu = ProcessCpuSeconds() - start;
    VideoPlayerEx_Release(player);
    state.counters["cpu_s"] = cpu;
    // For example, 2.6 s against 2.0 s gives 1.3. Left out when the bare run was filtered away.
    if (bareCpu > 0) state.counters["cpu_vs_bare"] = cpu / bareCpu;
  }
  DestroyWindow(owner);
  CoUninitialize();
}
// One iteration plays the whole clip. Real time is reported because this thread mostly sleeps.
BENCHMARK(BM_PlayH264ThroughPlayer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
