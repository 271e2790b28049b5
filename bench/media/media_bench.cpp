// Codec manager overhead: ICCompress and ICDecompress of 640x480 frames against
// the bare libraries doing the same work (x264 with the compressor's settings
// plus one libswscale conversion; libavcodec plus one conversion).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

extern "C" {
#include <x264.h>
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "h264.h"
#include "plat/media_test.h"
#include "plat/vfw.h"

namespace {

// Runs four benchmarks in two pairs, one pair for compressing and one for decompressing, over the
// same small set of pictures. The pictures are made once and shared. Stream codes them once
// through the codec manager, and both decoders are fed those units, so they do equal work. Codecs,
// converters and output buffers are set up before each timed loop and released after it. Inputs
// repeat after kFrames frames, while the frame numbers given to the encoders keep rising.
constexpr int kW = 640, kH = 480, kFrames = 30;
// Goes to ICCompress as it is and to bare x264 through X264QualityToCrf, so both encoders work at
// the same setting.
constexpr DWORD kQuality = 3000;

// Built on the first call and kept for the rest of the run, so the reference handed out stays
// valid.
const std::vector<std::vector<std::uint8_t>>& Pictures() {
  static const auto pictures = [] {
    std::vector<std::vector<std::uint8_t>> v;
    for (int i = 0; i < kFrames; ++i) v.push_back(plat::media::SyntheticPicture(kW, kH, std::uint32_t(i)));
    return v;
  }();
  return pictures;
}

BITMAPINFOHEADER RgbFormat() { return plat::media::RgbFrameHeader(kW, kH); }

// One coded stream of kFrames frames, for the decoders.
const std::vector<std::vector<std::uint8_t>>& Stream() {
  // The frames are coded in order by one compressor, since a coded frame may depend on those
  // before it. The units must therefore be decoded in the same order.
  static const auto stream = [] {
    std::vector<std::vector<std::uint8_t>> units;
    BITMAPINFOHEADER in = RgbFormat(), out{};
    HIC hic = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_COMPRESS);
    ICCompressGetFormat(hic, &in, &out);
    // The size query needs the output format filled in by the call above, and gives the room for
    // the largest coded frame.
    std::vector<std::uint8_t> buffer(ICCompressGetSize(hic, &in, &out));
    ICCompressBegin(hic, &in, &out);
    for (int i = 0; i < kFrames; ++i) {
      DWORD flags = 0;
      ICCompress(hic, 0, &out, buffer.data(), &in, Pictures()[i].data(), nullptr, &flags, i, 0, kQuality, nullptr,
                 nullptr);
      // ICCompress leaves the coded size in out.biSizeImage, so only that part of the larger
      // buffer is kept.
      units.emplace_back(buffer.begin(), buffer.begin() + out.biSizeImage);
    }
    ICCompressEnd(hic);
    ICClose(hic);
    return units;
  }();
  return stream;
}

void BM_ICCompress(benchmark::State& state) {
  BITMAPINFOHEADER in = RgbFormat(), out{};
  HIC hic = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_COMPRESS);
  ICCompressGetFormat(hic, &in, &out);
  std::vector<std::uint8_t> buffer(ICCompressGetSize(hic, &in, &out));
  ICCompressBegin(hic, &in, &out);
  int i = 0;
  for (auto _ : state) {
    DWORD flags = 0;
    // The picture index wraps but the frame number does not: pass 30 sends picture 0 again as
    // frame 30.
    ICCompress(hic, 0, &out, buffer.data(), &in, Pictures()[i % kFrames].data(), nullptr, &flags, i, 0, kQuality,
               nullptr, nullptr);
    ++i;
  }
  ICCompressEnd(hic);
  ICClose(hic);
}
BENCHMARK(BM_ICCompress)->Unit(benchmark::kMillisecond);

void BM_BareX264(benchmark::State& state) {
  x264_param_t params;
  plat::media::FillX264Params(&params, kW, kH, X264QualityToCrf(kQuality), kX264KeyInterval);
  x264_t* encoder = x264_encoder_open(&params);
  x264_picture_t picture;
  x264_picture_alloc(&picture, X264_CSP_I420, kW, kH);
  SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_BGR24, kW, kH, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  const int stride = int(plat::media::FrameLayout{kW, kH, true}.Stride());
  std::vector<std::uint8_t> out(std::size_t(stride) * kH);
  int i = 0;
  for (auto _ : state) {
    // Rows of these pictures are stored bottom-up. Starting at the last row, 479, with a negative
    // stride makes the converter read them top-down, so x264 gets an upright picture.
    const std::uint8_t* src[1] = {Pictures()[i % kFrames].data() + std::size_t(stride) * (kH - 1)};
    const int srcStride[1] = {-stride};
    sws_scale(sws, src, srcStride, 0, kH, picture.img.plane, picture.img.i_stride);
    // x264 expects rising timestamps, so the running count is used and not the wrapped index.
    picture.i_pts = i++;
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t coded;
    const int size = x264_encoder_encode(encoder, &nals, &count, &picture, &coded);
    // A size of 0 means no frame came out and a negative one means an error. The payloads of one
    // frame's units lie back to back, so one copy from the first takes them all.
    if (size > 0) std::memcpy(out.data(), nals[0].p_payload, std::size_t(size));
  }
  sws_freeContext(sws);
  x264_picture_clean(&picture);
  x264_encoder_close(encoder);
}
BENCHMARK(BM_BareX264)->Unit(benchmark::kMillisecond);

void BM_ICDecompress(benchmark::State& state) {
  BITMAPINFOHEADER in = RgbFormat(), out{};
  // The input header now describes coded data, which is what ICLocate needs to find a decompressor
  // for it.
  in.biCompression = ICHANDLER_X264;
  HIC hic = ICLocate(ICTYPE_VIDEO, ICHANDLER_X264, &in, nullptr, ICMODE_DECOMPRESS);
  ICDecompressGetFormat(hic, &in, &out);
  ICDecompressBegin(hic, &in, &out);
  std::vector<std::uint8_t> pixels(out.biSizeImage);
  int i = 0;
  for (auto _ : state) {
    // After unit 29 comes unit 0 again. It was the first frame of its stream and needs no earlier
    // one, so decoding can start over there.
    const auto& unit = Stream()[i++ % kFrames];
    // Coded sizes differ from frame to frame, so the header is updated before each call.
    in.biSizeImage = DWORD(unit.size());
    ICDecompress(hic, 0, &in, unit.data(), &out, pixels.data());
  }
  ICDecompressEnd(hic);
  ICClose(hic);
}
BENCHMARK(BM_ICDecompress)->Unit(benchmark::kMillisecond);

void BM_BareAvcodec(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  // Decoding on several threads can hold frames back. One thread and the low-delay flag let a
  // packet's frame be fetched right after it is sent.
  context->thread_count = 1;
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  avcodec_open2(context, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  const int stride = int(plat::media::FrameLayout{kW, kH, true}.Stride());
  std::vector<std::uint8_t> pixels(std::size_t(stride) * kH);
  std::vector<std::vector<std::uint8_t>> padded;
  for (const auto& unit : Stream()) {
    padded.push_back(unit);
    // libavcodec may read past the end of a packet, so it requires zeroed padding there. The
    // copies are made before the loop to keep their cost out of the timing.
    padded.back().resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  }
  int i = 0;
  for (auto _ : state) {
    const int n = i++ % kFrames;
    packet->data = padded[n].data();
    // The size is that of the unit alone, without the padding. The packet only points into
    // `padded`, which keeps ownership of the bytes.
    packet->size = int(Stream()[n].size());
    avcodec_send_packet(context, packet);
    if (avcodec_receive_frame(context, frame) == 0) {
      // The same flip as in the encoder, on the output side: writing starts at the last row and
      // moves back, which leaves a bottom-up picture.
      std::uint8_t* dst[1] = {pixels.data() + std::size_t(stride) * (kH - 1)};
      const int dstStride[1] = {-stride};
      sws_scale(sws, frame->data, frame->linesize, 0, kH, dst, dstStride);
      av_frame_unref(frame);
    }
  }
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}
BENCHMARK(BM_BareAvcodec)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
