// FLVRecording: plays a recording of our streaming server into the movie
// window. "StartPlay" (address, stream, width, height) checks that the stream
// exists and starts a player thread that reads it over HTTP (byte ranges) with
// libavformat, decodes its video and keeps the newest picture for the host to
// draw. It calls its host with "PlayTotalTimeInfo" (whole seconds) once,
// "PlayTimeInfo" at each new second and "PlayStopped" at the end (or when the
// connection breaks). "PlayPause", "PlayReply", "PlayMoveTo" (a second: the
// key frame at or before it, reached through byte ranges) and "ClosePlay" (no
// event) steer it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "NativeMovie.h"
#include "httpclient.h"

namespace plat::movies {
namespace {

using Clock = std::chrono::steady_clock;

// The seconds of the last tag of an FLV file, read through two small ranges
// (its trailing tag size, then that tag's timestamp); -1 when unknown.
double LastTagSeconds(const ServerAddress& server, const std::string& path, std::uint64_t size) {
  if (size < 15) return -1;
  const HttpAnswer tail = HttpRequest(server.host, server.port, "GET", path,
                                      std::to_string(size - 4) + "-" + std::to_string(size - 1));
  if (tail.status != 206 || tail.body.size() != 4) return -1;
  const auto* b = reinterpret_cast<const unsigned char*>(tail.body.data());
  const std::uint64_t tagSize = (std::uint64_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  if (tagSize < 11 || tagSize + 4 > size) return -1;
  const std::uint64_t at = size - 4 - tagSize;
  const HttpAnswer tag =
      HttpRequest(server.host, server.port, "GET", path, std::to_string(at) + "-" + std::to_string(at + 7));
  if (tag.status != 206 || tag.body.size() != 8) return -1;
  const auto* t = reinterpret_cast<const unsigned char*>(tag.body.data());
  const std::uint32_t ms = (std::uint32_t(t[7]) << 24) | (t[4] << 16) | (t[5] << 8) | t[6];
  return ms / 1000.0;
}

class FlvRecording : public NativeMovie {
 public:
  using NativeMovie::NativeMovie;
  ~FlvRecording() override { Close(); }

  std::optional<std::string> Invoke(const InvokeRequest& request) override {
    const std::vector<std::string> fields =
        request.arguments.empty() ? std::vector<std::string>{} : SplitFields(request.arguments[0]);
    if (request.name == "StartPlay") return StartPlay(fields);
    if (request.name == "ClosePlay") {
      Close();
      return "OK";
    }
    if (request.name == "PlayPause" || request.name == "PlayReply") {
      std::lock_guard<std::mutex> hold(lock_);
      paused_ = request.name == "PlayPause";
      rebase_ = true;
      wake_.notify_all();
      return "OK";
    }
    if (request.name == "PlayMoveTo") {
      if (fields.empty()) return "Bad position";
      std::lock_guard<std::mutex> hold(lock_);
      seekTo_ = std::max(0, std::atoi(fields[0].c_str()));
      wake_.notify_all();
      return "OK";
    }
    return std::nullopt;
  }

  bool Frame(int width, int height, std::uint32_t* pixels) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (picture_.empty()) return false;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* row = picture_.data() + std::size_t(y * pictureHeight_ / height) * pictureWidth_;
      for (int x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = row[x * pictureWidth_ / width];
    }
    return true;
  }

  void Close() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      wake_.notify_all();
    }
    if (player_.joinable()) player_.join();
  }

 private:
  std::string StartPlay(const std::vector<std::string>& fields) {
    if (fields.size() < 2) return "Bad arguments";
    ServerAddress server;
    if (!ParseServerAddress(fields[0], &server)) return "Bad server address: " + fields[0];
    const std::string& stream = fields[1];
    std::vector<std::string> candidates;
    if (stream.rfind("mp4:", 0) == 0)
      candidates = {stream.substr(4)};
    else
      candidates = {stream + ".flv", stream + ".avi", stream + ".mp4"};
    const std::string where = server.host + ":" + std::to_string(server.port);
    for (const std::string& file : candidates)
      if (!IsPlainName(file)) return "Bad stream name: " + stream;
    if (HttpRequest(server.host, server.port, "HEAD", "/" + server.app).status == 0)
      return "Cannot connect to " + where;
    for (const std::string& file : candidates) {
      const std::string path = "/" + server.app + "/" + file;
      const HttpAnswer probe = HttpRequest(server.host, server.port, "HEAD", path);
      if (probe.status == 0) return "Cannot connect to " + where;
      if (probe.status != 200) continue;
      Close();
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = paused_ = false;
      rebase_ = true;
      seekTo_ = -1;
      picture_.clear();
      const double lastTag = file.size() > 4 && file.compare(file.size() - 4, 4, ".flv") == 0
                                 ? LastTagSeconds(server, path, probe.contentLength)
                                 : -1;
      player_ = std::thread([this, url = "http://" + where + path, lastTag] { Play(url, lastTag); });
      return "OK";
    }
    return "Stream not found: " + stream;
  }

  static int Interrupted(void* self) {
    auto* movie = static_cast<FlvRecording*>(self);
    std::lock_guard<std::mutex> hold(movie->lock_);
    return movie->stop_ ? 1 : 0;
  }

  // Waits until the picture's time, a pause ends, or something asks the
  // thread to act; false when the movie stops.
  bool WaitFor(Clock::time_point due) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_ && seekTo_ < 0 && (paused_ || (!rebase_ && Clock::now() < due))) {
      if (paused_)
        wake_.wait(hold);
      else
        wake_.wait_until(hold, due);
    }
    return !stop_;
  }

  void Play(const std::string& url, double lastTag) {
    AVFormatContext* format = avformat_alloc_context();
    format->interrupt_callback = {&FlvRecording::Interrupted, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", "5000000", 0);
    const bool opened = avformat_open_input(&format, url.c_str(), nullptr, &options) >= 0;
    av_dict_free(&options);
    if (!opened) {
      Ended();
      return;
    }
    AVCodecContext* decoder = nullptr;
    // FLV makes its streams as their first tags arrive: read some first.
    const int video = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    if (video >= 0) {
      const AVStream* stream = format->streams[video];
      const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
      decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
      if (decoder && (avcodec_parameters_to_context(decoder, stream->codecpar) < 0 ||
                      avcodec_open2(decoder, codec, nullptr) < 0))
        avcodec_free_context(&decoder);
    }
    if (decoder) {
      // The last tag tells the length of a file a live publisher wrote; its
      // header may carry none (and an estimate from the bit rate is rough).
      const double total = lastTag > 0 ? lastTag : double(std::max<std::int64_t>(0, format->duration)) / AV_TIME_BASE;
      CallHost(HostCall("PlayTotalTimeInfo", std::llround(std::max(0.0, total))));
      Run(format, decoder, video, total);
      avcodec_free_context(&decoder);
    } else {
      Ended();
    }
    avformat_close_input(&format);
  }

  void Run(AVFormatContext* format, AVCodecContext* decoder, int video, double total) {
    const AVRational base = format->streams[video]->time_base;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    long long lastSecond = -1;
    bool needKey = false;
    Clock::time_point start = Clock::now();
    for (;;) {
      int seek = -1;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_) break;
        std::swap(seek, seekTo_);
      }
      if (seek >= 0 && total > 0) {
        // To the key frame at or before the second; the HTTP reader moves by
        // byte ranges to reach it.
        const std::int64_t target = av_rescale_q(std::int64_t(std::min<double>(seek, total) * 1000),
                                                 AVRational{1, 1000}, base);
        if (av_seek_frame(format, video, target, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(format, video, target, 0);
        avcodec_flush_buffers(decoder);
        needKey = true;
        lastSecond = seek - 1;
        std::lock_guard<std::mutex> hold(lock_);
        rebase_ = true;
      }
      if (av_read_frame(format, packet) < 0) break;
      if (packet->stream_index != video || (needKey && !(packet->flags & AV_PKT_FLAG_KEY))) {
        av_packet_unref(packet);
        continue;
      }
      needKey = false;
      avcodec_send_packet(decoder, packet);
      av_packet_unref(packet);
      while (avcodec_receive_frame(decoder, frame) >= 0) {
        const std::int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp;
        const double seconds = std::max(0.0, pts * av_q2d(base));
        {
          std::lock_guard<std::mutex> hold(lock_);
          if (rebase_) {
            start = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            rebase_ = false;
          }
        }
        if (!WaitFor(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))))
          break;
        Keep(frame, &scaler);
        const long long second = static_cast<long long>(seconds);
        if (second > lastSecond) {
          lastSecond = second;
          CallHost(HostCall("PlayTimeInfo", second));
        }
        av_frame_unref(frame);
      }
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    Ended();
  }

  // The decoded picture as 0xAARRGGBB, kept for the host.
  void Keep(const AVFrame* frame, SwsContext** scaler) {
    const int width = frame->width, height = frame->height;
    if (width <= 0 || height <= 0) return;
    *scaler = sws_getCachedContext(*scaler, width, height, AVPixelFormat(frame->format), width, height,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!*scaler) return;
    std::vector<std::uint32_t> picture(std::size_t(width) * height);
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(*scaler, frame->data, frame->linesize, 0, height, planes, strides);
    for (std::uint32_t& pixel : picture) pixel |= 0xFF000000u;
    {
      std::lock_guard<std::mutex> hold(lock_);
      picture_ = std::move(picture);
      pictureWidth_ = width;
      pictureHeight_ = height;
    }
    Repaint();
  }

  // The end of the play: "PlayStopped" unless the host closed it.
  void Ended() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stop_) return;
      stop_ = true;
    }
    // Outside the lock: the host takes its own lock to deliver the call and
    // holds it while it asks this movie for a picture.
    CallHost(HostCall("PlayStopped"));
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::thread player_;
  bool stop_ = false;
  bool paused_ = false;
  bool rebase_ = true;
  int seekTo_ = -1;
  std::vector<std::uint32_t> picture_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
};

}  // namespace
}  // namespace plat::movies

PLMT_NATIVE_MOVIE_EXPORTS(plat::movies::FlvRecording)
