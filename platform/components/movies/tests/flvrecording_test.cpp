// FLVRecording against the streaming server: a recording of synthetic
// pictures (each carrying its frame index) stored in the server's folder is
// played through the movie's exports, as the movie host drives it.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "plat/media_test.h"
#include "plat/movieinvoke.h"
#include "plat/nativemovie.h"
#include "streamserver/StreamServer.h"

namespace {

// The size and rate are shared by the writer and the reader of the pictures. At 10 frames a
// second, frame i is shown at i / 10 s, so second 3 begins with index 30.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 10;

std::string ProgramFolder() {
  char path[4096] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::filesystem::path(path).parent_path().string() : ".";
}

// Writes `seconds` of the synthetic picture (frame i shows index i) as FLV.
bool WriteRecording(const std::string& path, int seconds) {
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "flv", path.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = kWidth;
  encoder->height = kHeight;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame, so a frame's pts below is simply its index.
  encoder->time_base = AVRational{1, kFps};
  // At most ten frames from one key frame to the next, which gives a seek a starting point about
  // each second.
  encoder->gop_size = kFps;
  // A fixed quantizer of 2 instead of a bit rate.
  encoder->flags |= AV_CODEC_FLAG_QSCALE;
  encoder->global_quality = FF_QP2LAMBDA * 2;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  bool ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
            avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  // Milliseconds. The muxer may change this while writing the header, which is why `drain` reads
  // it again for each packet.
  stream->time_base = AVRational{1, 1000};
  ok = ok && avformat_write_header(format, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kWidth;
  frame->height = kHeight;
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
  AVPacket* packet = av_packet_alloc();
  // Writes out the packets the encoder has ready. Receiving fails when it wants more input or,
  // after the flush, when it is finished, and either ends the loop.
  auto drain = [&] {
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      // From frame ticks to stream ticks: pts 30 at 1/10 s becomes 3000 at 1/1000 s.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the one packet serves the
      // whole run.
      av_interleaved_write_frame(format, packet);
    }
  };
  for (int i = 0; ok && i < seconds * kFps; ++i) {
    const std::vector<std::uint8_t> rgb = plat::media::SyntheticPicture(kWidth, kHeight, std::uint32_t(i));
    // Rows are padded to a multiple of four bytes; at a width of 320 they are 960 bytes and need
    // no padding.
    const int stride = (kWidth * 3 + 3) & ~3;
    // Bottom-up: start at the last row with a negative stride.
    const std::uint8_t* source[1] = {rgb.data() + std::size_t(stride) * (kHeight - 1)};
    const int strides[1] = {-stride};
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before the scaler overwrites it.
    av_frame_make_writable(frame);
    sws_scale(scaler, source, strides, 0, kHeight, frame->data, frame->linesize);
    frame->pts = i;
    ok = avcodec_send_frame(encoder, frame) >= 0;
    drain();
  }
  // A null frame starts the flush: the encoder then gives up the packets it held back, which must
  // be written before the trailer.
  avcodec_send_frame(encoder, nullptr);
  drain();
  ok = ok && av_write_trailer(format) >= 0;
  av_packet_free(&packet);
  sws_freeContext(scaler);
  av_frame_free(&frame);
  avcodec_free_context(&encoder);
  // Freeing the format context does not close the file opened with avio_open, so it is closed
  // first.
  avio_closep(&format->pb);
  avformat_free_context(format);
  return ok;
}

// The movie library opened as the host opens it, with the calls it makes.
class Movie {
 public:
  Movie() {
    // The library is looked for beside the test program, so the test does not depend on the
    // working directory.
    library_ = ::dlopen((ProgramFolder() + "/libFLVRecording.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    invoke_ = reinterpret_cast<PlmtMovieInvokeFunction>(::dlsym(library_, "PlmtMovie_Invoke"));
    free_ = reinterpret_cast<PlmtMovieFreeReplyFunction>(::dlsym(library_, "PlmtMovie_FreeReply"));
    frame_ = reinterpret_cast<PlmtMovieFrameFunction>(::dlsym(library_, "PlmtMovie_Frame"));
    close_ = reinterpret_cast<PlmtMovieCloseFunction>(::dlsym(library_, "PlmtMovie_Close"));
    const auto open = reinterpret_cast<PlmtMovieOpenFunction>(::dlsym(library_, "PlmtMovie_Open"));
    // `this` comes back as the first argument of OnCall. The table is a member, so its address
    // stays valid for as long as the movie is open.
    calls_ = PlmtMovieHostCalls{this, &Movie::OnCall, nullptr};
    movie_ = open ? open(&calls_) : nullptr;
  }
  ~Movie() {
    // The movie must be closed while the library's code is still loaded. The lock and the list of
    // calls are destroyed only after this body, so a call arriving during the close still finds
    // them.
    if (movie_) close_(movie_);
    if (library_) ::dlclose(library_);
  }
  bool Ready() const { return movie_ != nullptr; }

  // The reply value, or "(failed)".
  std::string Call(const std::string& name, const std::string& argument) {
    // The argument's 0x01 and 0x02 marks pass through EscapeXml unchanged and are sent as raw
    // bytes.
    const std::string request = "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments><string>" +
                                plat::movies::EscapeXml(argument) + "</string></arguments></invoke>";
    char* reply = invoke_(movie_, request.c_str());
    if (!reply) return "(failed)";
    // Copied first, because the reply belongs to the library and goes back through its own free
    // function.
    std::string value = reply;
    free_(reply);
    // Cuts off the outer element: in "<string>OK</string>" the first '>' is at 7 and the last '<'
    // at 10, which leaves the two characters from 8. Entities inside the value stay escaped.
    const std::size_t open = value.find('>'), close = value.rfind('<');
    return value.substr(open + 1, close - open - 1);
  }
  // The host calls so far, as "Name" or "Name n".
  std::vector<std::string> Calls() {
    // Returns a copy, so callers can walk the list without the lock while further calls come in.
    std::lock_guard<std::mutex> hold(lock_);
    return calls_made_;
  }
  bool WaitFor(const std::string& call, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> hold(lock_);
    // The whole list is searched, so a call made before the wait began counts too. The list is not
    // cleared between steps: waiting again for the same text returns at once.
    return changed_.wait_for(hold, limit, [&] {
      for (const std::string& made : calls_made_)
        if (made == call) return true;
      return false;
    });
  }
  // The frame index the movie shows now.
  int ShownIndex() {
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    // -1 stands for no picture and lies outside the ranges the tests expect.
    if (!frame_(movie_, kWidth, kHeight, pixels.data())) return -1;
    const int stride = (kWidth * 3 + 3) & ~3;
    std::vector<std::uint8_t> rgb(std::size_t(stride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t p = pixels[std::size_t(y) * kWidth + x];
        // Repacks each 32-bit pixel as three bytes, lowest byte first, the BGR order in which
        // WriteRecording handed over the synthetic pictures.
        std::uint8_t* out = &rgb[std::size_t(y) * stride + std::size_t(x) * 3];
        out[0] = p & 0xFF;
        out[1] = (p >> 8) & 0xFF;
        out[2] = (p >> 16) & 0xFF;
      }
    return int(plat::media::ReadPictureIndex(kWidth, kHeight, rgb.data(), stride, false));
  }

 private:
  static void OnCall(void* self, const char* request) {
    auto* movie = static_cast<Movie*>(self);
    plat::movies::InvokeRequest parsed;
    // A failed assertion returns from this function only: the test is marked as failed and the
    // malformed call is not recorded.
    ASSERT_TRUE(plat::movies::ParseInvoke(request, &parsed)) << request;
    std::string made = parsed.name;
    // The name and its arguments are joined by spaces, so PlayTimeInfo with the number 3 is
    // recorded as "PlayTimeInfo 3", the form WaitFor compares with.
    for (const std::string& argument : parsed.arguments) made += " " + argument;
    // Guards the list against the test's thread, which may be reading it or waiting on it.
    std::lock_guard<std::mutex> hold(movie->lock_);
    movie->calls_made_.push_back(made);
    movie->changed_.notify_all();
  }

  void* library_ = nullptr;
  void* movie_ = nullptr;
  PlmtMovieInvokeFunction invoke_ = nullptr;
  PlmtMovieFreeReplyFunction free_ = nullptr;
  PlmtMovieFrameFunction frame_ = nullptr;
  PlmtMovieCloseFunction close_ = nullptr;
  PlmtMovieHostCalls calls_{};
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> calls_made_;
};

// The recording is made once for the suite, while each test gets its own server and movie. The
// folder "vod" is the application part of the address, and "lesson" is the stream in it.
class FlvRecordingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An array, not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/plmt-flvrec-XXXXXX";
    root_ = new std::string(::mkdtemp(pattern));
    std::filesystem::create_directories(*root_ + "/vod");
    ASSERT_TRUE(WriteRecording(*root_ + "/vod/lesson.flv", 5));
  }
  static void TearDownTestSuite() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // teardown.
    std::error_code error;
    std::filesystem::remove_all(*root_, error);
    delete root_;
  }
  void SetUp() override {
    server_ = std::make_unique<streamserver::StreamServer>(streamserver::Options{.root = *root_});
    // The server must be running before Play asks it for its port.
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(movie_.Ready());
  }
  std::string Play(const std::string& stream) {
    // Address, stream, width and height, separated by 0x01 and ended by 0x02. The literals are
    // split because a hex escape would swallow the digits after it: "\x01640" would be read as one
    // escape.
    return movie_.Call("StartPlay", "rtmp://127.0.0.1:" + std::to_string(server_->Port()) + "/vod\x01" + stream +
                                        "\x01" "640\x01" "480\x02");
  }
  // The seconds of the time events so far.
  std::vector<int> Seconds() {
    std::vector<int> seconds;
    for (const std::string& call : movie_.Calls())
      if (call.rfind("PlayTimeInfo ", 0) == 0) seconds.push_back(std::stoi(call.substr(13)));
    return seconds;
  }

  static std::string* root_;
  // Declared before the movie and so destroyed after it: the movie closes while its server still
  // exists.
  std::unique_ptr<streamserver::StreamServer> server_;
  Movie movie_;
};
std::string* FlvRecordingTest::root_ = nullptr;

TEST_F(FlvRecordingTest, PlaysToTheEndWithATimeEventEachSecond) {
  ASSERT_EQ(Play("lesson"), "OK");
  ASSERT_TRUE(movie_.WaitFor("PlayStopped"));
  const std::vector<std::string> calls = movie_.Calls();
  ASSERT_FALSE(calls.empty());
  // The total time has to come before any other event.
  ASSERT_EQ(calls.front().rfind("PlayTotalTimeInfo ", 0), 0u);
  // The prefix is 18 characters long; the rest is the length in seconds.
  EXPECT_NEAR(std::stoi(calls.front().substr(18)), 5, 1);
  // The last of the 50 frames is at 4.9 s, so there is no event for second 5. The exact list also
  // rules out repeated or skipped seconds.
  EXPECT_EQ(Seconds(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(calls.back(), "PlayStopped");
  // The last index is 5 * 10 - 1 = 49, with two frames of leeway.
  EXPECT_NEAR(movie_.ShownIndex(), 5 * kFps - 1, 2) << "the last picture stays";
}

TEST_F(FlvRecordingTest, PauseHoldsTheTimeAndASeekShowsThatSecond) {
  // The form with a prefix and an extension must reach the same recording as plain "lesson".
  ASSERT_EQ(Play("mp4:lesson.flv"), "OK");
  // Pausing only after the first time event makes sure that the play is really under way.
  ASSERT_TRUE(movie_.WaitFor("PlayTimeInfo 0"));
  ASSERT_EQ(movie_.Call("PlayPause", ""), "OK");
  const std::size_t held = Seconds().size();
  // Nothing may come while paused: a second of watching shows it.
  EXPECT_FALSE(movie_.WaitFor("PlayTimeInfo 2", std::chrono::milliseconds(1500)));
  EXPECT_LE(Seconds().size(), held + 1) << "at most the event of a frame already due";
  // The seek is sent while paused, and PlayReply then resumes the play. The event for second 3
  // must follow, although seconds in between may have had none.
  ASSERT_EQ(movie_.Call("PlayMoveTo", "3\x02"), "OK");
  ASSERT_EQ(movie_.Call("PlayReply", ""), "OK");
  ASSERT_TRUE(movie_.WaitFor("PlayTimeInfo 3")) << testing::PrintToString(movie_.Calls());
  // Play goes on while the picture is fetched, so anything within a second of index 30 is
  // accepted.
  EXPECT_NEAR(movie_.ShownIndex(), 3 * kFps, kFps);
  ASSERT_EQ(movie_.Call("ClosePlay", ""), "OK");
  for (const std::string& call : movie_.Calls()) EXPECT_NE(call, "PlayStopped") << "closing raises no event";
}

TEST_F(FlvRecordingTest, RefusalsAndABrokenConnection) {
  // A refusal comes back as the reply's text, not as a failed call, and names the stream or
  // address as it was given.
  EXPECT_EQ(Play("nothere"), "Stream not found: nothere");
  EXPECT_EQ(Play("../x"), "Bad stream name: ../x");
  EXPECT_EQ(movie_.Call("StartPlay", "http://127.0.0.1/vod\x01lesson\x02"), "Bad server address: http://127.0.0.1/vod");
  // Starting and stopping a second server yields a port number on which nothing is listening any
  // more.
  streamserver::StreamServer closed(streamserver::Options{.root = *root_});
  ASSERT_TRUE(closed.Start());
  const int port = closed.Port();
  closed.Stop();
  EXPECT_EQ(movie_.Call("StartPlay", "rtmp://127.0.0.1:" + std::to_string(port) + "/vod\x01lesson\x02"),
            "Cannot connect to 127.0.0.1:" + std::to_string(port));

  server_->DropAfter(20000);
  // The start itself succeeds; the break shows only later, as the same PlayStopped event that ends
  // a full play.
  ASSERT_EQ(Play("lesson"), "OK");
  EXPECT_TRUE(movie_.WaitFor("PlayStopped")) << "a cut connection ends the play";
}

}  // namespace
