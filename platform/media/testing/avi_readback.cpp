// libavformat read back of AVI files (see avi_readback.h).
#include "avi_readback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace plat::media::testing {

// Opens the file, picks its best video stream and decodes that stream to its end, so the result
// carries the stream's header values and then its pictures as bottom-up BGR. Packets enter the
// decoder one at a time, and a local lambda empties it after each, reusing one frame and one
// cached converter. A file that cannot be opened returns with `opened` false; one without video
// returns with `opened` true, the stream count and no frames.
ReadBack ReadAviBack(const std::string& path) {
  ReadBack result;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return result;
  avformat_find_stream_info(format, nullptr);
  result.opened = true;
  result.streams = int(format->nb_streams);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&format);
    return result;
  }
  AVStream* stream = format->streams[index];
  const AVCodecParameters* par = stream->codecpar;
  result.fourcc = par->codec_tag;
  result.width = par->width;
  result.height = par->height;
  result.framesPerSecond = av_q2d(stream->r_frame_rate);
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, par);
  context->thread_count = 1;
  avcodec_open2(context, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* convert = nullptr;
  // Rounds a row up to a multiple of 4 bytes: width 318 gives 954, and (954 + 3) & ~3 is 956.
  const std::size_t stride = (std::size_t(par->width) * 3 + 3) & ~std::size_t(3);
  auto take = [&] {
    while (avcodec_receive_frame(context, frame) >= 0) {
      ReadBackFrame out;
      out.position = frame->best_effort_timestamp;
      out.key = frame->key_frame;
      out.bgr.resize(stride * std::size_t(par->height));
      convert = sws_getCachedContext(convert, frame->width, frame->height, AVPixelFormat(frame->format), par->width,
                                     par->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      // swscale writes the top row first, so starting at the last row with a negative stride
      // stores the picture bottom-up.
      std::uint8_t* dst[1] = {out.bgr.data() + stride * std::size_t(par->height - 1)};
      const int dstStride[1] = {-int(stride)};
      sws_scale(convert, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
      result.frames.push_back(std::move(out));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && packet->size > 0) {
      avcodec_send_packet(context, packet);
      take();
    }
    av_packet_unref(packet);
  }
  // A null packet puts the decoder in drain mode; without it, pictures still held back inside
  // would be lost.
  avcodec_send_packet(context, nullptr);
  take();
  sws_freeContext(convert);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return result;
}

}  // namespace plat::media::testing
