// The playback source of the filter graph: a local file read with
// libavformat, its streams decoded with libavcodec; video goes out of the
// "Video" pin as bottom-up 24-bit frames to the video renderer, sound is
// resampled to 16-bit stereo and written to the wave output. Frames are
// handed on when the platform clock reaches them.
#include <cmath>
#include <deque>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "graph_pins.h"
#include "plat/clockwait.h"
#include "plat/mmsystem.h"

namespace plat::media {
namespace {

inline constexpr CLSID CLSID_FileSource = {0xE436EBB5, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// One unit is 100 ns, so 10000 units make a millisecond; the divisions and multiplications by
// 10000 below convert between the two.
constexpr LONGLONG kUnitsPerSecond = 10000000;
constexpr int kAudioRate = 44100;

// Turns a stream timestamp into 100 ns units: 3000 ticks at a 1/90000 base become 333333. A frame
// without a timestamp gives -1, which callers must test for before treating the result as a place
// in the file.
LONGLONG ToUnits(int64_t ts, AVRational base) {
  if (ts == AV_NOPTS_VALUE) return -1;
  return av_rescale_q(ts, base, AVRational{1, int(kUnitsPerSecond)});
}

// Open builds the decoders, then Run and Stop drive one streaming thread through Start and Halt.
// That thread reads packets in Play, decodes them in Flush and hands pictures to Deliver and sound
// to WriteSound. ShowAt uses the same demuxer, decoders, frame_ and packet_ on the caller's
// thread, so the streaming thread has to be joined first, as Seek does.
class Source final : public Filter<>, public FileSource {
 public:
  Source() : Filter(CLSID_FileSource) { video_ = AddPin(u"Video", PINDIR_OUTPUT); }
  ~Source() override {
    // The streaming thread uses everything released below, so it is joined first. The wave output
    // goes next because it still reads the queued blocks.
    Halt();
    CloseAudio();
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    avcodec_free_context(&videoCodec_);
    avcodec_free_context(&audioCodec_);
    avformat_close_input(&format_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
  }

  // Opens the file; how many audio/video streams have no decoder goes to *missing.
  HRESULT Open(const std::string& path, int* played, int* missing) {
    AVDictionary* options = nullptr;
    // Limits libavformat to the file protocol, so a container or playlist that refers to network
    // addresses cannot make it open them.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return opened == AVERROR(ENOENT) ? HRESULT(0x80070002u) : HRESULT(0x80040241u);
    if (avformat_find_stream_info(format_, nullptr) < 0) return HRESULT(0x80040241u);
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      AVStream* stream = format_->streams[i];
      const AVMediaType kind = stream->codecpar->codec_type;
      if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
      // Cover art is stored as a video stream of one picture; without this test it could take the
      // single video slot.
      if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
      // A reference to the member, so the assignment further down fills the slot. It stays null
      // when a stream fails, which lets a later stream of the same kind be tried.
      AVCodecContext*& codec = kind == AVMEDIA_TYPE_VIDEO ? videoCodec_ : audioCodec_;
      if (codec) continue;  // one stream of each kind plays
      const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
      AVCodecContext* context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
      // The 8192 limit also keeps the int size arithmetic in range: 8192 x 8192 at 24 bits takes
      // 24576 bytes a row and 201326592 in all. A stream that fails any of these tests counts as
      // missing and does not fail the whole file.
      if (!context || avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
          avcodec_open2(context, decoder, nullptr) < 0 ||
          (kind == AVMEDIA_TYPE_VIDEO && (context->width <= 0 || context->height <= 0 ||
                                          context->width > 8192 || context->height > 8192))) {
        avcodec_free_context(&context);
        ++*missing;
        continue;
      }
      codec = context;
      (kind == AVMEDIA_TYPE_VIDEO ? videoStream_ : audioStream_) = int(i);
      ++*played;
    }
    // Without a wave output the sound stream moves from played to missing, so a file with sound
    // alone ends with nothing played and RenderLocalFile reports failure.
    if (audioCodec_ && !OpenAudio()) {
      avcodec_free_context(&audioCodec_);
      audioStream_ = -1;
      --*played, ++*missing;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
      duration_ = ToUnits(format_->duration, AVRational{1, AV_TIME_BASE});
    if (videoCodec_) {
      width_ = videoCodec_->width, height_ = videoCodec_->height;
      // Rows are padded to a multiple of four bytes, as 24-bit bitmaps require: a width of 322
      // gives 966 bytes, rounded up to 968.
      rowBytes_ = (width_ * 3 + 3) & ~3;
    }
    return S_OK;
  }
  // Null when no video stream could be opened, although the pin itself exists from construction;
  // RenderLocalFile then adds no renderer.
  Pin* VideoPin() { return videoCodec_ ? video_ : nullptr; }

  // Pin side.
  bool Accepts(const Pin&, const AM_MEDIA_TYPE&) override { return false; }
  // The period of 1/30 s is only nominal: Flush paces frames by their own timestamps.
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    if (!videoCodec_) return false;
    *type = VideoType(MEDIASUBTYPE_RGB24, width_, height_, kUnitsPerSecond / 30, DWORD(rowBytes_ * height_));
    return true;
  }
  void Receive(Pin&, const std::uint8_t*, std::size_t) override {}

  // FileSource
  HRESULT ShowFrame() override {
    // Seek draws its frame through ShowAt, which sets shown_, so this decodes only when nothing
    // has been shown yet.
    if (!shown_) ShowAt(position_);
    return S_OK;
  }
  HRESULT Duration(double* seconds) override {
    if (!seconds) return E_POINTER;
    *seconds = double(duration_) / kUnitsPerSecond;
    return S_OK;
  }
  HRESULT Duration(LONGLONG* units) override {
    if (!units) return E_POINTER;
    *units = duration_;
    return S_OK;
  }
  HRESULT Position(double* seconds) override {
    if (!seconds) return E_POINTER;
    *seconds = double(Now()) / kUnitsPerSecond;
    return S_OK;
  }
  HRESULT Position(LONGLONG* units) override {
    if (!units) return E_POINTER;
    *units = Now();
    return S_OK;
  }
  HRESULT Seek(LONGLONG units) override {
    units = std::clamp<LONGLONG>(units, 0, duration_);
    const bool running = State() == State_Running;
    // ShowAt moves the demuxer and resets the decoders, so the streaming thread must be gone
    // before it runs.
    if (running) Halt();
    // Drops sound queued for the old position. The blocks come back marked done, and WriteSound or
    // CloseAudio releases them later.
    if (wave_) waveOutReset(wave_);
    ShowAt(units);
    if (running) Start();
    return S_OK;
  }
  HRESULT Size(LONG* width, LONG* height) override {
    if (!width || !height) return E_POINTER;
    if (!videoCodec_) return E_NOINTERFACE;
    *width = width_, *height = height_;
    return S_OK;
  }
  HRESULT SetVolume(LONG volume) override {
    // Volume is in hundredths of a decibel, from -10000 (silence) to 0 (unchanged). WriteSound
    // applies it as it builds a block, so blocks already queued keep their old loudness.
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    volume_ = volume;
    return S_OK;
  }
  HRESULT Volume(LONG* volume) override {
    if (!volume) return E_POINTER;
    *volume = volume_;
    return S_OK;
  }

 protected:
  void OnRun() override { Start(); }
  void OnStop() override { Halt(); }

 private:
  // While running, the position is the start position plus elapsed clock time: started at 20000000
  // (2 s), it reads 35000000 after 1500 ms. The clock runs on past the last frame, hence the cap
  // at duration_.
  LONGLONG Now() {
    std::lock_guard lock(clockMutex_);
    if (!running_) return position_;
    const LONGLONG elapsed = LONGLONG(GetClock().NowMs() - startMs_) * 10000;
    return std::min(duration_, startPosition_ + elapsed);
  }

  void Start() {
    {
      // The clock base is set before the thread exists, so Flush can read startMs_ and
      // startPosition_ without the lock; they must not change while it runs.
      std::lock_guard lock(clockMutex_);
      startMs_ = GetClock().NowMs();
      startPosition_ = position_;
      running_ = true;
    }
    halt_ = false;
    if (wave_) waveOutRestart(wave_);
    thread_ = std::thread([this] { Play(); });
  }
  void Halt() {
    // A thread that reached the end of the file by itself is still joinable, so it passes this
    // test and its position is recorded too.
    if (!thread_.joinable()) return;
    // The flag is set before the wake-up, so a thread waiting for a frame's time finds it set when
    // it tests again.
    halt_ = true;
    wait_.Notify();
    thread_.join();
    // Now takes clockMutex_ itself and the mutex is not recursive, so it is called before the lock
    // below. It also needs running_ still true, or it would return the old position_.
    const LONGLONG now = Now();
    std::lock_guard lock(clockMutex_);
    position_ = now;
    running_ = false;
    if (wave_) waveOutPause(wave_);
  }

  // The streaming thread: frames in file order, each when the clock reaches it.
  void Play() {
    while (!halt_) {
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        // Decoders hold frames back for reordering or delay; the last ones come out only when
        // drained.
        Flush(videoCodec_, videoStream_, true);
        Flush(audioCodec_, audioStream_, true);
        return;
      }
      AVCodecContext* codec = packet_->stream_index == videoStream_   ? videoCodec_
                              : packet_->stream_index == audioStream_ ? audioCodec_
                                                                      : nullptr;
      // Flush takes out all ready frames after each packet, so the decoder has room for the next
      // one. A packet the decoder refuses is skipped and reading goes on.
      if (codec && avcodec_send_packet(codec, packet_) >= 0) Flush(codec, packet_->stream_index, false);
      av_packet_unref(packet_);
    }
  }
  // Hands on every frame the decoder has ready (at the end, everything it holds).
  void Flush(AVCodecContext* codec, int stream, bool atEnd) {
    if (!codec) return;
    // A null packet puts the decoder in draining mode, in which it accepts no more input until the
    // avcodec_flush_buffers call at the end of this method.
    if (atEnd) avcodec_send_packet(codec, nullptr);
    while (!halt_ && avcodec_receive_frame(codec, frame_) >= 0) {
      const LONGLONG at = ToUnits(frame_->best_effort_timestamp, format_->streams[stream]->time_base);
      if (codec == videoCodec_) {
        // Seeking lands on an earlier key frame, so the frames between it and the start position
        // are decoded but not shown. The 1 ms of slack covers timestamp rounding.
        if (at >= 0 && at < startPosition_ - kUnitsPerSecond / 1000) continue;  // before a seek's frame
        // With a start position of 20000000, a frame at 20400000 is due 40 ms after startMs_. A
        // late frame, or one without a timestamp, is due at once.
        const std::uint64_t due = startMs_ + std::uint64_t(std::max<LONGLONG>(0, at - startPosition_) / 10000);
        wait_.Until(due, [&] { return halt_.load(); });
        if (halt_) break;
        Deliver();
      } else if (at < 0 || at >= startPosition_) {
        WriteSound();
      }
    }
    if (atEnd) avcodec_flush_buffers(codec);
  }

  // Shows the first video frame at or after `units` (the caller's thread, nothing streaming).
  void ShowAt(LONGLONG units) {
    {
      std::lock_guard lock(clockMutex_);
      position_ = units;
    }
    shown_ = true;
    const int stream = videoStream_ >= 0 ? videoStream_ : audioStream_;
    if (stream < 0) return;
    const int64_t target = av_rescale_q(units, AVRational{1, int(kUnitsPerSecond)}, format_->streams[stream]->time_base);
    // Goes to a key frame at or before the target, since decoding cannot begin at an arbitrary
    // frame.
    av_seek_frame(format_, stream, target, AVSEEK_FLAG_BACKWARD);
    // Frames still inside the decoders belong to the old place and would otherwise come out first.
    if (videoCodec_) avcodec_flush_buffers(videoCodec_);
    if (audioCodec_) avcodec_flush_buffers(audioCodec_);
    // With sound alone there is no picture to find; the demuxer is already in place for Start.
    if (!videoCodec_) return;
    // Decode up to the frame; packets of other streams before it are passed over.
    bool done = false, ended = false;
    while (!done) {
      if (!ended && av_read_frame(format_, packet_) < 0) {
        ended = true;
        // At the end of the file the decoder is drained once; later rounds skip reading and only
        // collect what it still holds.
        avcodec_send_packet(videoCodec_, nullptr);
      } else if (!ended) {
        const bool mine = packet_->stream_index == videoStream_;
        if (mine) avcodec_send_packet(videoCodec_, packet_);
        av_packet_unref(packet_);
        if (!mine) continue;
      }
      int got;
      while ((got = avcodec_receive_frame(videoCodec_, frame_)) >= 0) {
        const LONGLONG at = ToUnits(frame_->best_effort_timestamp, format_->streams[videoStream_]->time_base);
        Deliver();  // the last frame before the position stays if none follows
        // Uses the same 1 ms slack as Flush: for a request of 333333, a frame stamped 33 ms
        // (330000) counts as reached.
        if (at >= units - kUnitsPerSecond / 1000) {
          done = true;
          break;
        }
      }
      // Once drained, the decoder reports its end instead of EAGAIN, which stops the search when
      // no frame reaches the position.
      if (ended && got != AVERROR(EAGAIN)) break;
    }
    // Playing on starts from the shown frame's place in the file.
    av_seek_frame(format_, videoStream_, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(videoCodec_);
    startPosition_ = units;
  }

  void Deliver() {
    if (frame_->width != width_ || frame_->height != height_) return;  // a size change mid-stream is not drawn
    // The cached context is reused until the frame's pixel format changes, when it is rebuilt.
    scaler_ = sws_getCachedContext(scaler_, width_, height_, AVPixelFormat(frame_->format), width_, height_,
                                   AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    picture_.resize(std::size_t(rowBytes_) * std::size_t(height_));
    // Bottom-up rows: start at the last row and step backwards.
    uint8_t* rows[4] = {picture_.data() + std::size_t(rowBytes_) * std::size_t(height_ - 1), nullptr, nullptr, nullptr};
    int steps[4] = {-rowBytes_, 0, 0, 0};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, height_, rows, steps);
    // picture_ is overwritten by the next frame, so these bytes hold this picture only until the
    // next Deliver.
    video_->Deliver(picture_.data(), picture_.size());
  }

  bool OpenAudio() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kAudioRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kAudioRate * 4;
    if (waveOutOpen(&wave_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      wave_ = nullptr;
      return false;
    }
    // Opened paused, so nothing sounds until Start restarts the output.
    waveOutPause(wave_);
    return true;
  }
  void CloseAudio() {
    if (!wave_) return;
    // The reset makes the device give back every queued block; a block still in its queue cannot
    // be unprepared, and its memory must not be freed.
    waveOutReset(wave_);
    for (auto& block : blocks_) waveOutUnprepareHeader(wave_, &block->header, sizeof(WAVEHDR));
    blocks_.clear();
    waveOutClose(wave_);
    wave_ = nullptr;
  }
  // The decoded frame as 16-bit stereo at the volume, queued on the wave output.
  void WriteSound() {
    if (!wave_) return;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!resampler_) {
      if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &audioCodec_->ch_layout,
                              audioCodec_->sample_fmt, audioCodec_->sample_rate, 0, nullptr) < 0 ||
          swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return;
      }
    }
    // Blocks the wave output has played go first.
    while (!blocks_.empty() && (blocks_.front()->header.dwFlags & WHDR_DONE)) {
      waveOutUnprepareHeader(wave_, &blocks_.front()->header, sizeof(WAVEHDR));
      blocks_.pop_front();
    }
    // An upper bound that includes samples the resampler has kept from earlier frames; swr_convert
    // returns the real count, which sets the block's length.
    const int most = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (most <= 0) return;
    auto block = std::make_unique<Block>();
    block->samples.resize(std::size_t(most) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(block->samples.data())};
    const int made = swr_convert(resampler_, out, most, const_cast<const uint8_t**>(frame_->extended_data),
                                 frame_->nb_samples);
    if (made <= 0) return;
    // Hundredths of a decibel to an amplitude factor: -2000 gives 0.1 and 0 gives 1. The factor
    // never exceeds 1, so the scaled samples stay within 16 bits.
    const double gain = volume_ <= -10000 ? 0.0 : std::pow(10.0, double(volume_) / 2000.0);
    for (int i = 0; i < made * 2; ++i) block->samples[std::size_t(i)] = int16_t(block->samples[std::size_t(i)] * gain);
    block->header.lpData = reinterpret_cast<LPSTR>(block->samples.data());
    // Four bytes for each stereo pair of 16-bit samples: 1024 made give 4096 bytes.
    block->header.dwBufferLength = DWORD(made * 4);
    if (waveOutPrepareHeader(wave_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
    if (waveOutWrite(wave_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
      waveOutUnprepareHeader(wave_, &block->header, sizeof(WAVEHDR));
      return;
    }
    // The wave output reads the header and samples in place until it sets WHDR_DONE, so the block
    // must stay alive at a fixed address; the unique_ptr ensures that as the deque changes.
    blocks_.push_back(std::move(block));
  }

  struct Block {
    WAVEHDR header{};
    std::vector<int16_t> samples;
  };

  // Owned by the filter's pin list; this is only a shortcut to it.
  Pin* video_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* videoCodec_ = nullptr;
  AVCodecContext* audioCodec_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  HWAVEOUT wave_ = nullptr;
  std::deque<std::unique_ptr<Block>> blocks_;
  int width_ = 0, height_ = 0, rowBytes_ = 0;
  std::vector<std::uint8_t> picture_;
  LONGLONG duration_ = 0;
  std::atomic<LONG> volume_{0};
  bool shown_ = false;

  std::mutex clockMutex_;  // the position against the clock
  bool running_ = false;
  std::uint64_t startMs_ = 0;
  // position_ is the place while stopped; while running, Now works from startPosition_ and
  // startMs_, and Halt writes the result back to position_.
  LONGLONG startPosition_ = 0, position_ = 0;

  std::thread thread_;
  std::atomic<bool> halt_{false};
  ClockWait wait_;
};

}  // namespace

// The class id serves as the type check before the downcast, so no other filter may use
// CLSID_FileSource. The result carries no reference of its own.
FileSource* AsFileSource(IBaseFilter* filter) {
  CLSID clsid{};
  if (!filter || FAILED(filter->GetClassID(&clsid)) || clsid != CLSID_FileSource) return nullptr;
  return static_cast<Source*>(filter);
}

HRESULT RenderLocalFile(IGraphBuilder* graph, const std::string& path) {
  auto* source = new Source();
  // This function's own reference keeps the source alive through every failure path until the
  // Release near the end.
  source->AddRef();
  int played = 0, missing = 0;
  HRESULT hr = source->Open(path, &played, &missing);
  if (SUCCEEDED(hr) && played == 0) hr = HRESULT(0x80040265u);  // no stream can be played
  if (SUCCEEDED(hr)) hr = graph->AddFilter(source, u"File Source");
  if (SUCCEEDED(hr) && source->VideoPin()) {
    IBaseFilter* renderer = nullptr;
    hr = CreateVideoRenderer(IID_IBaseFilter, reinterpret_cast<void**>(&renderer));
    if (SUCCEEDED(hr)) hr = graph->AddFilter(renderer, u"Video Renderer");
    IPin* input = nullptr;
    if (SUCCEEDED(hr)) hr = renderer->FindPin(u"Input", &input);
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(source->VideoPin(), input, nullptr);
    if (input) input->Release();
    // On failure both filters leave the graph again, so it is not left with an unconnected source
    // or renderer.
    if (FAILED(hr) && renderer) graph->RemoveFilter(renderer);
    if (renderer) renderer->Release();
    if (FAILED(hr)) graph->RemoveFilter(source);
  }
  source->Release();
  if (FAILED(hr)) return hr;
  // Streams that could not be opened still leave a success code, so callers testing only SUCCEEDED
  // treat the file as rendered.
  return missing ? VFW_S_PARTIAL_RENDER : S_OK;
}

}  // namespace plat::media
