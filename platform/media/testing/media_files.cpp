/*
 * Generates a test file by encoding computed pictures and a computed tone with libavcodec and
 * muxing the packets with libavformat. WriteMediaFile opens the wanted streams through OpenStream,
 * writes the header, then steps through frame periods, encoding one picture and after it enough
 * sound to reach the end of that period. Drain carries packets from an encoder to the muxer. Both
 * streams share one AVFrame, and a single `ok` flag stops the encoding at the first failure while
 * the clean-up still runs.
 */
#include "media_files.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace plat::media::testing {
namespace {

struct Output {
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
};

// Sends one frame, then passes on each packet the encoder has ready, which may be none. A null
// frame starts the encoder's flush, after which it takes no more frames.
bool Drain(AVFormatContext* file, Output& out, AVFrame* frame) {
  if (avcodec_send_frame(out.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(out.codec, packet) >= 0) {
    // The muxer may have replaced the stream's time base when the header was written. With an
    // encoder base of 1/10 and a stream base of 1/1000, timestamp 3 becomes 300.
    av_packet_rescale_ts(packet, out.codec->time_base, out.stream->time_base);
    packet->stream_index = out.stream->index;
    av_interleaved_write_frame(file, packet);
  }
  av_packet_free(&packet);
  return true;
}

bool OpenStream(AVFormatContext* file, const std::string& name, Output& out, const MediaFileSpec& spec, bool video) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
  if (!encoder) return false;
  out.stream = avformat_new_stream(file, nullptr);
  out.codec = avcodec_alloc_context3(encoder);
  if (video) {
    out.codec->width = spec.width, out.codec->height = spec.height;
    out.codec->time_base = AVRational{1, spec.fps};
    out.codec->framerate = AVRational{spec.fps, 1};
    // Taking the first format the encoder lists spares the spec a pixel format of its own.
    out.codec->pix_fmt = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    out.codec->gop_size = spec.fps;
    // Without B-frames the packets leave the encoder in display order.
    out.codec->max_b_frames = 0;
  } else {
    out.codec->sample_rate = 44100;
    if (encoder->supported_samplerates) out.codec->sample_rate = encoder->supported_samplerates[0];
    out.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&out.codec->ch_layout, &stereo);
    out.codec->time_base = AVRational{1, out.codec->sample_rate};
    out.codec->bit_rate = 128000;
  }
  // Has to be set before avcodec_open2, since the encoder decides on opening whether its headers
  // go into extradata, where such containers need them.
  if (file->oformat->flags & AVFMT_GLOBALHEADER) out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(out.codec, encoder, nullptr) < 0) return false;
  // Only a request to the muxer, which has the last word in avformat_write_header.
  out.stream->time_base = out.codec->time_base;
  return avcodec_parameters_from_context(out.stream->codecpar, out.codec) >= 0;
}

}  // namespace

// Runs through 40, 80, 120, 160, 200 and starts over, so second 7 has level 120, the same as
// second 2.
int LevelOfSecond(int s) { return 40 + (s % 5) * 40; }

bool WriteMediaFile(const std::string& path, const MediaFileSpec& spec) {
  AVFormatContext* file = nullptr;
  if (avformat_alloc_output_context2(&file, nullptr, spec.format.c_str(), path.c_str()) < 0) return false;
  Output video, audio;
  // The order matters: the header describes the streams, so they must exist and have their
  // parameters before it is written. An empty codec name counts as success and leaves that `codec`
  // null, which the code below reads as "no such stream".
  bool ok = (spec.videoCodec.empty() || OpenStream(file, spec.videoCodec, video, spec, true)) &&
            (spec.audioCodec.empty() || OpenStream(file, spec.audioCodec, audio, spec, false)) &&
            avio_open(&file->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(file, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  // A partial frame is dropped: 2.55 seconds at 10 fps gives 25 frames.
  const int frames = int(spec.seconds * spec.fps);
  int64_t samplesDone = 0;
  for (int i = 0; ok && i < frames; ++i) {
    if (video.codec) {
      av_frame_unref(frame);
      frame->format = video.codec->pix_fmt, frame->width = spec.width, frame->height = spec.height;
      ok = av_frame_get_buffer(frame, 0) >= 0;
      // Full-range grey in limited-range luma: RGB level L is Y = 16 + L x 219 / 255.
      const int y = 16 + LevelOfSecond(i / spec.fps) * 219 / 255;
      // Planes 1 and 2 get the neutral chroma value 128 over half the rows, rounded up for odd
      // heights.
      for (int p = 0; ok && p < 3 && frame->data[p]; ++p) {
        const int rows = p == 0 ? spec.height : (spec.height + 1) / 2;
        for (int r = 0; r < rows; ++r) std::fill_n(frame->data[p] + r * frame->linesize[p], frame->linesize[p], p == 0 ? y : 128);
      }
      // The low five bits of the pattern less 16 move the luma by -16 to 15, so level 40, which is
      // luma 50, spreads over 34 to 65. The clamp keeps brighter or darker levels within limited
      // range.
      for (int r = 0; ok && spec.textured && r < spec.height; ++r)
        for (int x = 0; x < spec.width; ++x)
          frame->data[0][r * frame->linesize[0] + x] =
              uint8_t(std::clamp(y + int(((x * 7 + r * 13 + i * 5) ^ (x * r + i)) & 31) - 16, 16, 235));
      frame->pts = i;
      ok = ok && Drain(file, video, frame);
    }
    // Sound is kept level with the pictures. At 44100 Hz and 10 fps the first period ends at
    // sample 4410; an encoder taking 1152 samples a frame gets four frames, 4608 samples, and the
    // surplus counts towards the next period. The outer loop sets this pace even when there is no
    // video.
    while (ok && audio.codec && samplesDone < int64_t(i + 1) * audio.codec->sample_rate / spec.fps) {
      av_frame_unref(frame);
      frame->format = audio.codec->sample_fmt;
      // A frame_size of 0 means the encoder takes blocks of any length, as PCM does.
      frame->nb_samples = audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
      frame->sample_rate = audio.codec->sample_rate;
      av_channel_layout_copy(&frame->ch_layout, &audio.codec->ch_layout);
      ok = av_frame_get_buffer(frame, 0) >= 0;
      for (int n = 0; ok && n < frame->nb_samples; ++n) {
        // The phase comes from the running sample number, so the tone continues without a jump
        // from one frame to the next.
        const double v = 0.75 * std::sin(2 * M_PI * 440.0 * double(samplesDone + n) / audio.codec->sample_rate);
        for (int c = 0; c < 2; ++c) {
          // S16 interleaves both channels in plane 0, while the formats ending in P keep one plane
          // per channel. A format not listed here fails the whole write.
          switch (audio.codec->sample_fmt) {
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[n * 2 + c] = int16_t(v * 32767); break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->data[c])[n] = int16_t(v * 32767); break;
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[n] = float(v); break;
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(frame->data[c])[n] = int32_t(v * 2147483647.0); break;
            default: ok = false;
          }
        }
      }
      frame->pts = samplesDone;
      samplesDone += frame->nb_samples;
      ok = ok && Drain(file, audio, frame);
    }
  }
  // Both encoders must be flushed before the trailer, which closes the file to further packets.
  if (ok && video.codec) Drain(file, video, nullptr);
  if (ok && audio.codec) Drain(file, audio, nullptr);
  if (ok) ok = av_write_trailer(file) >= 0;
  av_frame_free(&frame);
  avcodec_free_context(&video.codec);
  avcodec_free_context(&audio.codec);
  // Still null when a step before avio_open failed.
  if (file->pb) avio_closep(&file->pb);
  avformat_free_context(file);
  return ok;
}

}  // namespace plat::media::testing
