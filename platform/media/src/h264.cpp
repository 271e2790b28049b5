// x264 and libavcodec behind the "X264" compressor (see h264.h).
#include "h264.h"

#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <x264.h>
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace plat::media {

void FillX264Params(x264_param_t* p, int width, int height, float crf, int keyInterval) {
  // "zerolatency" already turns off B-frames, look-ahead and frame threads;
  // they are set again here because one-in-one-out is what callers rely on.
  x264_param_default_preset(p, "veryfast", "zerolatency");
  p->i_log_level = X264_LOG_NONE;
  p->i_width = width;
  p->i_height = height;
  p->i_csp = X264_CSP_I420;
  p->i_threads = 1;
  p->b_sliced_threads = 0;
  p->i_bframe = 0;
  p->rc.i_lookahead = 0;
  p->i_sync_lookahead = 0;
  p->rc.b_mb_tree = 0;
  p->i_fps_num = 15;
  p->i_fps_den = 1;
  p->b_vfr_input = 0;
  p->i_keyint_max = keyInterval;
  p->b_repeat_headers = 1;  // parameter sets in every key frame
  p->b_annexb = 1;
  p->rc.i_rc_method = X264_RC_CRF;
  p->rc.f_rf_constant = crf;
}

// ------------------------------------------------------------------ encoder

struct H264Encoder::State {
  FrameLayout layout;
  x264_t* encoder = nullptr;
  x264_param_t params{};
  x264_picture_t picture{};
  SwsContext* toYuv = nullptr;
  std::int64_t pts = 0;

  ~State() {
    if (encoder) x264_encoder_close(encoder);
    x264_picture_clean(&picture);
    sws_freeContext(toYuv);
  }
};

H264Encoder::H264Encoder() = default;
H264Encoder::~H264Encoder() = default;
bool H264Encoder::Begun() const { return state_ != nullptr; }
void H264Encoder::End() { state_.reset(); }

bool H264Encoder::Begin(const FrameLayout& layout, float crf, int keyInterval) {
  End();
  auto s = std::make_unique<State>();
  s->layout = layout;
  FillX264Params(&s->params, layout.width, layout.height, crf, keyInterval);
  if (x264_picture_alloc(&s->picture, X264_CSP_I420, layout.width, layout.height) < 0) return false;
  s->encoder = x264_encoder_open(&s->params);
  s->toYuv = sws_getContext(layout.width, layout.height, AV_PIX_FMT_BGR24, layout.width, layout.height,
                            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s->encoder || !s->toYuv) return false;
  state_ = std::move(s);
  return true;
}

long H264Encoder::Encode(const std::uint8_t* bits, bool forceKey, float crf, std::uint8_t* out,
                         std::size_t capacity, bool* keyFrame) {
  State* s = state_.get();
  if (!s || !bits || !out) return -1;
  if (crf != s->params.rc.f_rf_constant) {
    s->params.rc.f_rf_constant = crf;
    x264_encoder_reconfig(s->encoder, &s->params);
  }
  const FrameLayout& l = s->layout;
  const int stride = int(l.Stride());
  // A bottom-up frame is read from its last row upwards.
  const std::uint8_t* src[1] = {l.bottomUp ? bits + std::size_t(stride) * (l.height - 1) : bits};
  const int srcStride[1] = {l.bottomUp ? -stride : stride};
  sws_scale(s->toYuv, src, srcStride, 0, l.height, s->picture.img.plane, s->picture.img.i_stride);

  s->picture.i_type = forceKey ? X264_TYPE_IDR : X264_TYPE_AUTO;
  s->picture.i_pts = s->pts++;
  x264_nal_t* nals = nullptr;
  int nalCount = 0;
  x264_picture_t coded{};
  const int size = x264_encoder_encode(s->encoder, &nals, &nalCount, &s->picture, &coded);
  if (size <= 0 || nalCount <= 0) return -1;
  if (std::size_t(size) > capacity) return -2;
  // The NAL payloads of one call lie back to back in x264's buffer.
  std::memcpy(out, nals[0].p_payload, std::size_t(size));
  if (keyFrame) *keyFrame = coded.b_keyframe != 0;
  return size;
}

// ------------------------------------------------------------------ decoder

struct H264Decoder::State {
  FrameLayout layout;
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* toRgb = nullptr;
  int sourceFormat = -1;
  bool seenKey = false;
  std::vector<std::uint8_t> input;    // the access unit with libavcodec's zero padding
  std::vector<std::uint8_t> picture;  // converted rows, with room for converter over-writes

  ~State() {
    avcodec_free_context(&context);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(toRgb);
  }
};

H264Decoder::H264Decoder() = default;
H264Decoder::~H264Decoder() = default;
bool H264Decoder::Begun() const { return state_ != nullptr; }
void H264Decoder::End() { state_.reset(); }

bool H264Decoder::Begin(const FrameLayout& layout, int codecId, int bitsPerCodedSample) {
  End();
  // Damaged input is reported through the results; the library's own
  // complaints would only flood the log of a bad connection.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  const AVCodec* codec = avcodec_find_decoder(codecId ? AVCodecID(codecId) : AV_CODEC_ID_H264);
  if (!codec) return false;
  auto s = std::make_unique<State>();
  s->layout = layout;
  s->context = avcodec_alloc_context3(codec);
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->context || !s->packet || !s->frame) return false;
  // One thread and low delay: the picture of an access unit comes out of the
  // call that took it. Damage is reported, not concealed.
  s->context->thread_count = 1;
  s->context->width = layout.width;
  s->context->height = layout.height;
  s->context->bits_per_coded_sample = bitsPerCodedSample;
  s->context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  s->context->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
  s->context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
  if (avcodec_open2(s->context, codec, nullptr) < 0) return false;
  s->picture.resize(layout.Bytes() + 64);
  state_ = std::move(s);
  return true;
}

DecodeResult H264Decoder::Decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out) {
  State* s = state_.get();
  if (!s || !data || !out || length == 0) return DecodeResult::kDamaged;
  s->input.assign(data, data + length);
  s->input.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  s->packet->data = s->input.data();
  s->packet->size = int(length);
  const int sent = avcodec_send_packet(s->context, s->packet);
  av_packet_unref(s->packet);
  if (sent < 0) {
    // Drop whatever a refused unit left half-decoded.
    avcodec_flush_buffers(s->context);
    return DecodeResult::kDamaged;
  }
  const int got = avcodec_receive_frame(s->context, s->frame);
  if (got == AVERROR(EAGAIN)) return DecodeResult::kNoPicture;
  if (got < 0) return DecodeResult::kDamaged;
  struct Unref {
    AVFrame* f;
    ~Unref() { av_frame_unref(f); }
  } unref{s->frame};
  AVFrame* f = s->frame;
  if ((f->flags & AV_FRAME_FLAG_CORRUPT) || f->decode_error_flags) return DecodeResult::kDamaged;
  if (f->key_frame) s->seenKey = true;
  if (!s->seenKey) return DecodeResult::kNoPicture;
  const FrameLayout& l = s->layout;
  if (f->width != l.width || f->height != l.height) return DecodeResult::kWrongSize;
  if (!s->toRgb || f->format != s->sourceFormat) {
    sws_freeContext(s->toRgb);
    s->toRgb = sws_getContext(l.width, l.height, AVPixelFormat(f->format), l.width, l.height, AV_PIX_FMT_BGR24,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    s->sourceFormat = f->format;
    if (!s->toRgb) return DecodeResult::kDamaged;
  }
  const std::size_t stride = l.Stride();
  // The converter works in whole groups of 16 pixels: rows of such widths go
  // straight into the caller's buffer (bottom-up ones by a negative stride).
  // Other widths are converted top-down into a buffer of our own and copied
  // row by row, so that the caller gets exactly its frame's bytes.
  if (l.width % 16 == 0) {
    std::uint8_t* dst[1] = {l.bottomUp ? out + stride * std::size_t(l.height - 1) : out};
    const int dstStride[1] = {l.bottomUp ? -int(stride) : int(stride)};
    sws_scale(s->toRgb, f->data, f->linesize, 0, l.height, dst, dstStride);
    return DecodeResult::kOk;
  }
  std::uint8_t* dst[1] = {s->picture.data()};
  const int dstStride[1] = {int(stride)};
  sws_scale(s->toRgb, f->data, f->linesize, 0, l.height, dst, dstStride);
  for (int y = 0; y < l.height; ++y)
    std::memcpy(out + stride * std::size_t(l.bottomUp ? l.height - 1 - y : y), s->picture.data() + stride * std::size_t(y),
                stride);
  return DecodeResult::kOk;
}

}  // namespace plat::media
