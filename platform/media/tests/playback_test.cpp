// The playback graph: RenderFile over files written with libavformat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media_files.h"
#include "plat/clock.h"
#include "plat/comobj.h"
#include "plat/dshow.h"
#include "plat/media_test.h"
#include "screen_picture.h"

namespace plat::media {
namespace {

using testing::MediaFileSpec;

// Builds a filter graph through COM, has it render a file and checks what the graph's interfaces
// then report. The fixture installs a manual clock before a graph exists, so playback time moves
// only when a test advances it. Render leaves the graph in graph_, and Query takes further
// interfaces from it, each with its own reference that the test must release.
template <typename T>
T* Query(IUnknown* from, REFIID iid) {
  T* out = nullptr;
  EXPECT_EQ(from->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
  return out;
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseAudioDriverForTests("dummy");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    plat::SetClock(&clock_);
    path_ = testing::TempAviPath("playback_test");
  }
  void TearDown() override {
    // The graph is released while COM and the manual clock are still in place, and before its file
    // is removed.
    if (graph_) graph_->Release();
    plat::SetClock(nullptr);
    CoUninitialize();
    std::filesystem::remove(path_);
  }
  // Overwrites graph_ without releasing it, so a test that renders twice must drop the earlier
  // graph first.
  HRESULT Render(const std::string& path) {
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    // Widens char by char without decoding UTF-8, so the path must be ASCII.
    std::u16string wide(path.begin(), path.end());
    return graph_->RenderFile(wide.c_str(), nullptr);
  }

  plat::ManualClock clock_;
  std::string path_;
  IGraphBuilder* graph_ = nullptr;
};

TEST_F(PlaybackTest, AFileWithVideoAndSoundRendersWholeAndAnswersSizeDurationAndVolume) {
  MediaFileSpec spec;
  spec.audioCodec = "pcm_s16le";
  ASSERT_TRUE(testing::WriteMediaFile(path_, spec));
  ASSERT_EQ(Render(path_), S_OK);
  auto* video = Query<IBasicVideo>(graph_, IID_IBasicVideo);
  auto* audio = Query<IBasicAudio>(graph_, IID_IBasicAudio);
  auto* seeking = Query<IMediaSeeking>(graph_, IID_IMediaSeeking);
  auto* position = Query<IMediaPosition>(graph_, IID_IMediaPosition);
  auto* control = Query<IMediaControl>(graph_, IID_IMediaControl);
  LONG w = 0, h = 0;
  EXPECT_EQ(video->GetVideoSize(&w, &h), S_OK);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  DWORD caps = AM_SEEKING_CanGetDuration;
  EXPECT_EQ(seeking->CheckCapabilities(&caps), S_OK);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  // Durations count 100 ns units, so 3 seconds is about 30000000.
  EXPECT_NEAR(double(duration) / 1e7, 3.0, 0.15);
  for (LONG v : {-10000L, -2970L, 0L}) {
    EXPECT_EQ(audio->put_Volume(v), S_OK);
    // Starts outside the valid range of -10000 to 0, so a getter that writes nothing is caught.
    LONG read = 1;
    EXPECT_EQ(audio->get_Volume(&read), S_OK);
    EXPECT_EQ(read, v);
  }
  EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
  EXPECT_EQ(audio->put_Volume(-10001), E_INVALIDARG);

  // Paused at a seek, then played on the clock.
  EXPECT_EQ(control->Pause(), S_OK);
  LONGLONG at = 10000000;
  EXPECT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  double now = 0;
  EXPECT_EQ(position->get_CurrentPosition(&now), S_OK);
  EXPECT_DOUBLE_EQ(now, 1.0);
  EXPECT_EQ(control->Run(), S_OK);
  // Adds 500 ms to the 1.0 s seek position, giving exactly 1.5 s.
  clock_.Advance(500);
  EXPECT_EQ(position->get_CurrentPosition(&now), S_OK);
  EXPECT_DOUBLE_EQ(now, 1.5);
  EXPECT_EQ(control->Stop(), S_OK);
  for (IUnknown* u : std::initializer_list<IUnknown*>{video, audio, seeking, position, control}) u->Release();
}

TEST_F(PlaybackTest, FilesThatCannotPlayFailAndOtherProtocolsAreRefused) {
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // rendering.
  std::ofstream(path_) << "this is no video";
  struct Case {
    std::string path;
  } cases[] = {{path_}, {path_ + ".missing"}, {"http://127.0.0.1:9/x.mp4"}, {"concat:" + path_ + "|" + path_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing the pointer also keeps TearDown from releasing the same graph twice should creation
    // fail.
    if (graph_) graph_->Release(), graph_ = nullptr;
    EXPECT_TRUE(FAILED(Render(c.path)));
    // A graph whose render failed must still hand out the interface, but report no size.
    IBasicVideo* video = Query<IBasicVideo>(graph_, IID_IBasicVideo);
    LONG w = 0, h = 0;
    EXPECT_TRUE(FAILED(video->GetVideoSize(&w, &h)));
    video->Release();
  }
}

TEST_F(PlaybackTest, SoundAloneRendersWhole) {
  MediaFileSpec spec;
  spec.format = "wav";
  spec.videoCodec.clear();
  spec.audioCodec = "pcm_s16le";
  ASSERT_TRUE(testing::WriteMediaFile(path_, spec));
  // Plain S_OK is required because a partial render also returns a success code.
  EXPECT_EQ(Render(path_), S_OK);
}

}  // namespace
}  // namespace plat::media
