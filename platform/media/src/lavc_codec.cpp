// libavcodec's MPEG-4 v3 and Video 1 encoders, and frame preparation (see lavc_codec.h).
#include "lavc_codec.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace plat::media {

// Turns a 16-, 24- or 32-bit frame into a top-down 24-bit one of the padded size, filling the
// added edge with copies of the nearest pixels. Width and height must be at least 1 and no larger
// than the padded sides. `out` can be reused from frame to frame.
void PrepareFrame(const std::uint8_t* bits, int width, int height, int bitCount, bool bottomUp,
                  const FrameLayout& padded, std::vector<std::uint8_t>* out) {
  out->resize(padded.Bytes());
  const std::size_t inStride = (std::size_t(width) * std::size_t(bitCount) / 8 + 3) & ~std::size_t(3);
  const std::size_t outStride = padded.Stride();
  for (int y = 0; y < padded.height; ++y) {
    // Rows past the picture repeat its last one: with height 5 padded to 8, rows 5, 6 and 7 all
    // read row 4.
    const int sy = std::min(y, height - 1);
    const std::uint8_t* src = bits + inStride * std::size_t(bottomUp ? height - 1 - sy : sy);
    std::uint8_t* dst = out->data() + outStride * std::size_t(y);
    if (bitCount == 24) {
      std::memcpy(dst, src, std::size_t(width) * 3);
    } else if (bitCount == 32) {
      // Blue, green and red already lie in the output's order, so only the fourth byte of each
      // pixel is dropped.
      for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
    } else {  // 16: x-5-5-5, blue in the low bits
      for (int x = 0; x < width; ++x) {
        const unsigned p = unsigned(src[2 * x]) | (unsigned(src[2 * x + 1]) << 8);
        const unsigned b = p & 31, g = (p >> 5) & 31, r = (p >> 10) & 31;
        // Repeating the top bits at the bottom stretches 0..31 over the full 0..255: 31 gives 248
        // | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
        dst[3 * x] = std::uint8_t((b << 3) | (b >> 2));
        dst[3 * x + 1] = std::uint8_t((g << 3) | (g >> 2));
        dst[3 * x + 2] = std::uint8_t((r << 3) | (r >> 2));
      }
    }
    // Copies from the converted row, so one loop serves all three depths.
    for (int x = width; x < padded.width; ++x) std::memcpy(dst + 3 * x, dst + 3 * (width - 1), 3);
  }
}

int LavcDecoderId(LavcFamily family) {
  return family == LavcFamily::kMpeg4V3 ? AV_CODEC_ID_MSMPEG4V3 : AV_CODEC_ID_MSVIDEO1;
}
// Used both for the stream header's biBitCount and for opening the decoder, so the two agree. The
// 16 matches the RGB555 pixels the Video 1 encoder is fed.
int LavcStreamBitCount(LavcFamily family) { return family == LavcFamily::kMpeg4V3 ? 24 : 16; }

struct LavcEncoder::State {
  LavcFamily family;
  FrameLayout layout;
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* convert = nullptr;
  bool constantQuality = true;
  std::int64_t pts = 0;

  // These calls accept null, which lets Begin return early with a half-built State.
  ~State() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(convert);
  }
};

LavcEncoder::LavcEncoder() = default;
LavcEncoder::~LavcEncoder() = default;
bool LavcEncoder::Begun() const { return state_ != nullptr; }
void LavcEncoder::End() { state_.reset(); }

// Builds into a local State and stores it only when everything has succeeded, so a failed Begin
// leaves the encoder not begun, with any earlier run already gone.
bool LavcEncoder::Begin(LavcFamily family, const FrameLayout& layout, int keyInterval, std::uint32_t bytesPerSecond) {
  End();
  const bool mpeg4 = family == LavcFamily::kMpeg4V3;
  const AVCodec* codec = avcodec_find_encoder(mpeg4 ? AV_CODEC_ID_MSMPEG4V3 : AV_CODEC_ID_MSVIDEO1);
  if (!codec) return false;
  auto s = std::make_unique<State>();
  s->family = family;
  s->layout = layout;
  const AVPixelFormat pixels = mpeg4 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB555;
  s->context = avcodec_alloc_context3(codec);
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->context || !s->frame || !s->packet) return false;
  AVCodecContext* c = s->context;
  c->width = layout.width;
  c->height = layout.height;
  c->pix_fmt = pixels;
  c->time_base = AVRational{1, 15};
  c->framerate = AVRational{15, 1};
  c->gop_size = std::max(1, keyInterval);
  // Video 1's encoder goes by keyint_min and the MPEG-4 one by gop_size, so both carry the
  // interval.
  c->keyint_min = c->gop_size;
  // Without B-frames or frame threads each frame sent gives its packet at once, which Encode
  // relies on when it receives right after sending.
  c->max_b_frames = 0;
  c->thread_count = 1;
  if (bytesPerSecond > 0) {
    s->constantQuality = false;
    c->bit_rate = std::int64_t(bytesPerSecond) * 8;
  } else {
    // Makes the coder follow the quality that Encode sets on each frame.
    c->flags |= AV_CODEC_FLAG_QSCALE;
  }
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  s->frame->format = pixels;
  s->frame->width = layout.width;
  s->frame->height = layout.height;
  if (av_frame_get_buffer(s->frame, 0) < 0) return false;
  s->convert = sws_getContext(layout.width, layout.height, AV_PIX_FMT_BGR24, layout.width, layout.height, pixels,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s->convert) return false;
  state_ = std::move(s);
  return true;
}

long LavcEncoder::Encode(const std::uint8_t* bits, bool forceKey, std::uint32_t quality, std::uint8_t* out,
                         std::size_t capacity, bool* keyFrame) {
  State* s = state_.get();
  if (!s || !bits || !out) return -1;
  // Video 1 keeps its own frame count for key frames and ignores a frame's
  // picture type: a forced key frame starts the coder again.
  if (forceKey && s->family == LavcFamily::kVideo1 && s->pts > 0) {
    // These must be copies, since Begin destroys the State they come from.
    const LavcFamily family = s->family;
    const FrameLayout layout = s->layout;
    const int keyInterval = s->context->gop_size;
    // A rate of 0 tells Begin to use constant quality again.
    const std::uint32_t rate = s->constantQuality ? 0 : std::uint32_t(s->context->bit_rate / 8);
    if (!Begin(family, layout, keyInterval, rate)) return -1;
    s = state_.get();
  }
  // The coder may still hold a reference to the last frame's buffer, which must not be overwritten
  // beneath it.
  if (av_frame_make_writable(s->frame) < 0) return -1;
  const FrameLayout& l = s->layout;
  const int stride = int(l.Stride());
  const std::uint8_t* src[1] = {l.bottomUp ? bits + std::size_t(stride) * std::size_t(l.height - 1) : bits};
  const int srcStride[1] = {l.bottomUp ? -stride : stride};
  sws_scale(s->convert, src, srcStride, 0, l.height, s->frame->data, s->frame->linesize);
  s->frame->pts = s->pts++;
  // The frame object is reused, so the type is set every time; otherwise one forced key frame
  // would force all later ones.
  s->frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  s->frame->key_frame = forceKey ? 1 : 0;
  if (s->constantQuality) {
    // 0..10,000 onto the quantiser 31 (coarse) .. 2 (fine).
    const int q = 31 - int(29 * std::min<std::uint32_t>(quality, 10000) / 10000);
    // Quality 3,000 gives 31 - 8 = 23, as the division rounds down. libavcodec expects the
    // quantiser in lambda units, hence the factor.
    s->frame->quality = FF_QP2LAMBDA * q;
  }
  if (avcodec_send_frame(s->context, s->frame) < 0) return -1;
  if (avcodec_receive_packet(s->context, s->packet) < 0) return -1;
  // Releases the packet on every return below, including the one for a frame that does not fit.
  struct Unref {
    AVPacket* p;
    ~Unref() { av_packet_unref(p); }
  } unref{s->packet};
  if (std::size_t(s->packet->size) > capacity) return -2;
  std::memcpy(out, s->packet->data, std::size_t(s->packet->size));
  if (keyFrame) *keyFrame = (s->packet->flags & AV_PKT_FLAG_KEY) != 0;
  return s->packet->size;
}

}  // namespace plat::media
