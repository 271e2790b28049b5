// Screen recorders at 1280 x 720: the grab both recorders share (screen copy,
// cursor, conversion) against a memcpy of the frame; compress and write through the
// AVI file API ("MP43") against bare libavcodec msmpeg4 encoding plus a raw
// write; and the share of grid positions a 20 s recording at 15 fps fills,
// through PLMTRec and through the screen codec library.
// Pictures cycle through 30 frames so no run codes one frame again and again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "PLMTRec.h"
#include "ScreenCam.h"
#include "ScreenCamTest.h"
#include "plat/media_test.h"
#include "plat/screengrab.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace {

constexpr int kW = 1280, kH = 720, kFrames = 30;

const std::vector<std::vector<std::uint8_t>>& Pictures() {
  static const auto pictures = [] {
    std::vector<std::vector<std::uint8_t>> v;
    for (int i = 0; i < kFrames; ++i) v.push_back(plat::media::SyntheticPicture(kW, kH, std::uint32_t(i)));
    return v;
  }();
  return pictures;
}

void PaintScreen(int i) {
  BITMAPINFO info{};
  info.bmiHeader = plat::media::RgbFrameHeader(kW, kH);
  HDC screen = GetDC(nullptr);
  SetDIBitsToDevice(screen, 0, 0, kW, kH, 0, 0, 0, kH, Pictures()[std::size_t(i)].data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
}

std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".avi")).string();
}

// The memcpy yardstick: one 32-bit frame of the screen's size.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(std::size_t(kW) * kH * 4, 1));
  std::vector<std::uint8_t> out(frames[0].size());
  int i = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), frames[std::size_t(i++ % kFrames)].data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MemcpyFrame);

// PLMTRec's grab: the screen copy, the cursor and the conversion to 32 bits.
void BM_PlmtRecGrab(benchmark::State& state) {
  plat::SetScreenSize(kW, kH);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  SetCursorPos(300, 200);
  HDC screen = GetDC(nullptr);
  plat::media::GrabSetup setup;
  setup.memoryDC = CreateCompatibleDC(screen);
  setup.bitmap = CreateCompatibleBitmap(screen, kW, kH);
  ReleaseDC(nullptr, screen);
  SelectObject(setup.memoryDC, setup.bitmap);
  setup.area = RECT{0, 0, kW, kH};
  setup.format = plat::media::RgbFrameHeader(kW, kH);
  setup.format.biBitCount = 32;
  setup.format.biSizeImage = DWORD(kW * kH * 4);
  std::vector<std::uint8_t> out(setup.format.biSizeImage);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PaintScreen(i++ % kFrames);  // the compositor's work is the copy below
    state.ResumeTiming();
    plat::media::CopyScreen(setup);
    plat::media::ConvertFrame(setup, out.data());
  }
  DeleteDC(setup.memoryDC);
  DeleteObject(setup.bitmap);
}
BENCHMARK(BM_PlmtRecGrab)->Unit(benchmark::kMillisecond);

// Compress and write one frame through a compressed AVI stream ("MP43").
void BM_AviCompressAndWrite(benchmark::State& state) {
  const std::string path = TempFile("bench_rec_");
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr, compressed = nullptr;
  AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr);
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 15;
  AVIFileCreateStream(file, &stream, &info);
  AVICOMPRESSOPTIONS options{};
  options.fccType = streamtypeVIDEO;
  options.fccHandler = ICHANDLER_MP43;
  options.dwQuality = 8500;
  options.dwKeyFrameEvery = 80;
  options.dwFlags = AVICOMPRESSF_KEYFRAMES;
  AVIMakeCompressedStream(&compressed, stream, &options, nullptr);
  BITMAPINFOHEADER in = plat::media::RgbFrameHeader(kW, kH);
  AVIStreamSetFormat(compressed, 0, &in, sizeof(in));
  LONG position = 0;
  for (auto _ : state) {
    const auto& picture = Pictures()[std::size_t(position % kFrames)];
    AVIStreamWrite(compressed, position++, 1, const_cast<std::uint8_t*>(picture.data()), LONG(picture.size()), 0,
                   nullptr, nullptr);
  }
  AVIStreamRelease(compressed);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  std::remove(path.c_str());
}
BENCHMARK(BM_AviCompressAndWrite)->Unit(benchmark::kMillisecond);

// Bare libavcodec: one conversion, msmpeg4v3 at the same quantiser, a raw write.
void BM_BareMsmpeg4AndWrite(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V3);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = kW;
  c->height = kH;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 15};
  c->gop_size = 80;
  c->max_b_frames = 0;
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  avcodec_open2(c, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kW;
  frame->height = kH;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  SwsContext* convert = sws_getContext(kW, kH, AV_PIX_FMT_BGR24, kW, kH, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
  const std::string path = TempFile("bench_bare_");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const int stride = kW * 3;
  std::int64_t pts = 0;
  for (auto _ : state) {
    const auto& picture = Pictures()[std::size_t(pts % kFrames)];
    av_frame_make_writable(frame);
    const std::uint8_t* src[1] = {picture.data() + std::size_t(stride) * (kH - 1)};
    const int srcStride[1] = {-stride};
    sws_scale(convert, src, srcStride, 0, kH, frame->data, frame->linesize);
    frame->pts = pts++;
    frame->quality = FF_QP2LAMBDA * (31 - 29 * 8500 / 10000);
    avcodec_send_frame(c, frame);
    if (avcodec_receive_packet(c, packet) >= 0) {
      std::fwrite(packet->data, 1, std::size_t(packet->size), out);
      av_packet_unref(packet);
    }
  }
  std::fclose(out);
  std::remove(path.c_str());
  sws_freeContext(convert);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
}
BENCHMARK(BM_BareMsmpeg4AndWrite)->Unit(benchmark::kMillisecond);

// A real 20 s recording at 15 fps on the system clock: the share of grid
// positions that hold a frame.
void BM_PlmtRecGridFill(benchmark::State& state) {
  plat::SetScreenSize(kW, kH);
  const std::string path = TempFile("bench_fill_");
  for (auto _ : state) {
    HANDLE h = IRecCreateCapture(0);
    const RECT whole{0, 0, kW, kH};
    IRecSetScreenInput(h, 2, nullptr, &whole);
    IRecSetFileName(h, path.c_str());
    IRecSetAviVideoCodecProperty(h, streamtypeVIDEO, ICHANDLER_MP43, 80, 8500, 66, AVICOMPRESSF_KEYFRAMES);
    IRecSetAviOptions(h, 15, 8500, 80);
    IRecStart(h);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const DWORD frames = IRecGetCaptureFrames(h);
    IRecStop(h);
    IRecDestroyCapture(h);
    state.counters["filled_percent"] = 100.0 * frames / (20.0 * 15 + 1);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_PlmtRecGridFill)->Iterations(1)->Unit(benchmark::kSecond);

// The same for the screen codec library: its capture thread grabs, codes and
// writes on the grid by itself.
void BM_ScreenCamGridFill(benchmark::State& state) {
  plat::SetScreenSize(kW, kH);
  const std::string path = TempFile("bench_cam_");
  for (auto _ : state) {
    std::atomic<int> written{0};
    screencam::test::SetGridHook([&](int, bool wrote) { written += wrote ? 1 : 0; });
    HANDLE h = CamCreateCapture(ICHANDLER_MP43, 8500);
    CamSetInput(h, CAM_INPUT_RECTANGLE, nullptr, 0, 0, kW, kH);
    CamSetCaptureFrameRate(h, 15, 1, 1);
    CamSetAviKeyframeRate(h, 80);
    CamSetFileNameA(h, path.c_str());
    CamStartCapture(h);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    CamStopCapture(h);
    CamDestroyCapture(h);
    screencam::test::SetGridHook(nullptr);
    state.counters["filled_percent"] = 100.0 * written / (20.0 * 15 + 1);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ScreenCamGridFill)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
