// PLMTMMPlayer over files written with libavformat; each second of video has
// a grey of its own (media_files.h), so the shown frame tells its time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PLMTMMPlayer.h"
#include "media_files.h"
#include "plat/afx.h"
#include "plat/clock.h"
#include "plat/com.h"
#include "plat/gdi.h"
#include "plat/media_test.h"

namespace {

using plat::media::testing::LevelOfSecond;
using plat::media::testing::MediaFileSpec;
using plat::media::testing::WriteMediaFile;

// Each test gets a window to show video in, a folder for its files and a clock that stands still
// until it is advanced. The sizes in the tests rest on the owner's 400 x 300.
class MMPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    plat::media::UseAudioDriverForTests("dummy");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));  // the caller's window thread has the component core
    // With this clock a position can be compared exactly, however long the test really takes.
    plat::SetClock(&clock_);
    folder_ = std::filesystem::temp_directory_path() / ("mmplayer_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ASSERT_TRUE(owner_.CreateEx(0, "STATIC", "stage", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
  }
  void TearDown() override {
    owner_.DestroyWindow();
    plat::media::RemoveSyntheticAudioDevices();
    // The clock is a member of the fixture, so the platform must let go of it before the fixture
    // is destroyed.
    plat::SetClock(nullptr);
    CoUninitialize();
    std::filesystem::remove_all(folder_);
  }
  std::string File(const std::string& name, const MediaFileSpec& spec) {
    const std::string path = (folder_ / name).string();
    // Reports a failed write and still returns the path; the open that follows then fails in the
    // test itself.
    EXPECT_TRUE(WriteMediaFile(path, spec)) << name;
    return path;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // The grey at a point of the owner's client area as its window shows it.
  int GreyAt(int x, int y) {
    // Waiting paints are handled first, or the pixels read below could be from before the last
    // change.
    Pump();
    plat::PumpPending();
    POINT p{x, y};
    // The pixels cover the whole window with its frame, so the client point goes to screen
    // coordinates and the window's corner is then taken off.
    ClientToScreen(owner_.GetSafeHwnd(), &p);
    RECT wr;
    GetWindowRect(owner_.GetSafeHwnd(), &wr);
    plat::WindowPixels pixels;
    if (!plat::GetWindowPixels(owner_.GetSafeHwnd(), &pixels)) return -1;
    const int px = p.x - wr.left, py = p.y - wr.top;
    // -1 is no grey level, so a failed read shows up as such in the printed message.
    if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) return -1;
    // A pixel has four bytes, so a quarter of the stride is a row's length in pixels. The shift
    // picks green, which is enough because a grey has the same value in its three colours.
    return int((pixels.bits[std::size_t(py) * std::size_t(pixels.strideBytes / 4) + std::size_t(px)] >> 8) & 0xFF);
  }

  plat::ManualClock clock_;
  std::filesystem::path folder_;
  CWnd owner_;
};

// Levels up to 6 apart count as equal, since the greys have been through a video codec: 94 matches
// 100 and 93 does not.
bool Near(int a, int b) { return std::abs(a - b) <= 6; }

// Follows one player from create to release. The order of the calls matters, as each step starts
// from the state and position that the one before it left.
TEST_F(MMPlayerTest, AnOpenFileMovesThroughItsStatesAsTheCallsAllow) {
  MediaFileSpec spec;
  spec.audioCodec = "pcm_s16le";
  const std::string path = File("clip.avi", spec);
  void* player = VideoPlayerEx_Create(owner_.GetSafeHwnd());
  ASSERT_NE(player, nullptr);
  // The handle is a player without a file, which reads -1.0. After the release the same calls read
  // 0.0.
  EXPECT_EQ(VideoPlayerEx_GetDuration(player), -1.0);
  EXPECT_EQ(VideoPlayerEx_GetCurrentTime(player), -1.0);
  int w = 0, h = 0;
  ASSERT_TRUE(VideoPlayerEx_OpenFile(player, path.c_str(), w, h));
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_PAUSED);
  EXPECT_NEAR(VideoPlayerEx_GetDuration(player), 3.0, 0.15);
  // The first frame covers the owner's client area.
  EXPECT_TRUE(Near(GreyAt(200, 150), LevelOfSecond(0))) << GreyAt(200, 150);

  EXPECT_FALSE(VideoPlayerEx_Pause(player));  // paused already
  EXPECT_TRUE(VideoPlayerEx_Stop(player));
  EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_STOPPED);
  // Stop also goes back to the start, so the position is 0 and not where playback stood.
  EXPECT_EQ(VideoPlayerEx_GetCurrentTime(player), 0.0);
  EXPECT_FALSE(VideoPlayerEx_Stop(player));  // stopped already
  // From STOPPED a pause is allowed, unlike the pause refused above.
  EXPECT_TRUE(VideoPlayerEx_Pause(player));
  EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_PAUSED);

  // A seek while paused shows the frame there.
  VideoPlayerEx_SeekTime(player, 1.0);
  EXPECT_DOUBLE_EQ(VideoPlayerEx_GetCurrentTime(player), 1.0);
  EXPECT_TRUE(Near(GreyAt(200, 150), LevelOfSecond(1))) << GreyAt(200, 150);

  // Playing follows the clock.
  ASSERT_TRUE(VideoPlayerEx_Play(player));
  EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_PLAYING);
  clock_.Advance(1000);
  // Playback started at 1.0 and the clock went on by 1000 ms, so the position is 2.0.
  EXPECT_DOUBLE_EQ(VideoPlayerEx_GetCurrentTime(player), 2.0);
  // The position follows the clock at once, but the frame is drawn by the running player, so the
  // check is repeated until it shows.
  EXPECT_TRUE(plat::media::Eventually([&] { return Near(GreyAt(200, 150), LevelOfSecond(2)); }));
  EXPECT_TRUE(VideoPlayerEx_Pause(player));

  // The video placed in a rectangle leaves the rest of the owner alone.
  VideoPlayerEx_SetPalyWindowPos(player, RECT{0, 0, 100, 80});
  // The point is the middle of the 100 x 80 rectangle, and the picture is still that of second 2
  // after the pause.
  EXPECT_TRUE(Near(GreyAt(50, 40), LevelOfSecond(2)));

  // Both ends of the range and the lowest audible step. Nothing is read back here; the sound test
  // below measures the effect.
  VideoPlayerEx_SetVolume(player, 0);
  VideoPlayerEx_SetVolume(player, 1);
  VideoPlayerEx_SetVolume(player, 100);
  VideoPlayerEx_Close(player);
  EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_NONE);
  EXPECT_EQ(VideoPlayerEx_GetDuration(player), -1.0);
  VideoPlayerEx_Release(player);
  // A released handle is no longer a player.
  EXPECT_EQ(VideoPlayerEx_GetDuration(player), 0.0);
  EXPECT_FALSE(VideoPlayerEx_OpenFile(player, path.c_str(), w, h));
  EXPECT_EQ(VideoPlayerEx_GetCurrentTime(nullptr), 0.0);
  EXPECT_EQ(VideoPlayerEx_GetDuration(nullptr), 0.0);
}

TEST_F(MMPlayerTest, FilesThatDoNotPlayWholeFailTheOpenAndLeaveTheSizeAlone) {
  MediaFileSpec spec;
  spec.audioCodec = "pcm_s16le";
  const std::string good = File("good.avi", spec);
  // The same file with a video format no decoder knows: sound alone would play.
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The new code is as long as the old one, so the sizes and offsets inside the file still hold.
  // The search goes on from each replaced place and ends because the new text doesn't contain the
  // old.
  for (std::size_t at = 0; (at = bytes.find("FMP4", at)) != std::string::npos;) bytes.replace(at, 4, "QZQZ");
  const std::string partial = (folder_ / "partial.avi").string();
  std::ofstream(partial, std::ios::binary) << bytes;
  const std::string text = (folder_ / "text.avi").string();
  std::ofstream(text) << "not a video at all";
  const std::string truncated = (folder_ / "truncated.avi").string();
  // Just the first 64 bytes, so the file breaks off close to its start.
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 64);
  // More than the 259 characters the core accepts. The file is never created, as the name alone
  // must be refused.
  const std::string longPath = (folder_ / std::string(300, 'a')).string() + ".avi";

  void* player = VideoPlayerEx_Create(owner_.GetSafeHwnd());
  for (const std::string& path : {partial, text, truncated, (folder_ / "missing.avi").string(), longPath}) {
    SCOPED_TRACE(path.substr(0, 80));
    // A size no open would report, so writing to width or height on failure would show.
    int w = -7, h = -7;
    EXPECT_FALSE(VideoPlayerEx_OpenFile(player, path.c_str(), w, h));
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_NONE);
    EXPECT_EQ(VideoPlayerEx_GetDuration(player), -1.0);
  }
  // A good file after them, and a second open on the same handle.
  int w = 0, h = 0;
  // The same handle is used after five failed opens, which shows that they left nothing behind to
  // block it.
  EXPECT_TRUE(VideoPlayerEx_OpenFile(player, good.c_str(), w, h));
  // The second open closes the first file itself, with no Close in between.
  EXPECT_TRUE(VideoPlayerEx_OpenFile(player, good.c_str(), w, h));
  EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_PAUSED);
  VideoPlayerEx_Release(player);
}

// Names from a scenario may come from the server: only local files open, and
// a name of another protocol fails before any connection is made.
TEST_F(MMPlayerTest, OtherProtocolsFailWithoutReachingTheNetwork) {
  // A real listener on the loopback address. The port is left at 0 so that the system picks a free
  // one, and getsockname reads it back for the names below.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string at = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const std::string good = File("good.avi", MediaFileSpec{});

  void* player = VideoPlayerEx_Create(owner_.GetSafeHwnd());
  // The last name joins two good local files, so it must fail for its protocol prefix and not
  // because something can't be reached.
  for (const std::string& name : {"http://" + at + "/x.mp4", "tcp://" + at, "concat:http://" + at + "/x.mp4",
                                  "async:http://" + at + "/x.mp4", "concat:" + good + "|" + good}) {
    SCOPED_TRACE(name);
    int w = -7, h = -7;
    EXPECT_FALSE(VideoPlayerEx_OpenFile(player, name.c_str(), w, h));
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(VideoPlayerEx_GetPlayerState(player), PLAY_STATE_NONE);
  }
  VideoPlayerEx_Release(player);
  // A connection would have been completed by the kernel before the open
  // returned, and would wait in the listener's queue now.
  pollfd pending{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a connection reached the listener";
  ::close(listener);
}

// An MP3 alone, heard on a synthetic output: the player's volume 0..100 is
// 30 x volume - 3,000 hundredths of a dB (0 silent), applied to the samples.
TEST_F(MMPlayerTest, SoundReachesTheOutputScaledByTheVolume) {
  MediaFileSpec spec;
  // An empty video codec asks for a file with sound alone, so the open must also work without a
  // picture.
  spec.format = "mp3", spec.videoCodec = "", spec.audioCodec = "libmp3lame";
  const std::string path = File("tone.mp3", spec);
  const int output = plat::media::AddSyntheticAudioOutput("Stage speakers");
  // The player's sound goes to the default output, which is pointed at the synthetic one so that
  // the samples can be read.
  plat::media::SetWaveMapperOutputForTests(output);
  constexpr double kFullPeak = 0.75 * 32767;  // the file's tone
  // The decibels follow from the volume: 50 x 30 - 3000 is -1500 hundredths, or -15 dB. That
  // scales the full peak of about 24575 by 0.178 to about 4370.
  struct Row {
    int volume;
    double decibels;  // -100: silent
  } rows[] = {{100, 0.0}, {50, -15.0}, {1, -29.7}, {0, -100.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.volume);
    // Each row opens a new player, so no volume carries over from the row before.
    void* player = VideoPlayerEx_Create(owner_.GetSafeHwnd());
    int w = 0, h = 0;
    ASSERT_TRUE(VideoPlayerEx_OpenFile(player, path.c_str(), w, h));
    VideoPlayerEx_SetVolume(player, row.volume);
    ASSERT_TRUE(VideoPlayerEx_Play(player));
    // The clock moves on in steps until a quarter of a second has been played.
    std::size_t frames = 0;
    int peak = 0;
    const bool heard = plat::media::Eventually([&] {
      // Steps of 10 ms let the sound be collected as it is played rather than in one long jump.
      clock_.Advance(10);
      for (const plat::media::PlayedAudio& block : plat::media::TakeSyntheticAudioOutput(output)) {
        EXPECT_EQ(block.channels, 2);
        // The two channels alternate in the samples, so half their number is the number of frames.
        frames += block.samples.size() / 2;
        for (std::int16_t sample : block.samples) peak = std::max(peak, std::abs(int(sample)));
      }
      return frames >= 11025;
    });
    VideoPlayerEx_Release(player);
    // Empties the output after the release. The rows go from loud to silent, so a leftover block
    // would raise the peak of the next one.
    plat::media::TakeSyntheticAudioOutput(output);
    EXPECT_TRUE(heard) << frames;
    const double expected = row.decibels <= -100.0 ? 0.0 : kFullPeak * std::pow(10.0, row.decibels / 20.0);
    // Allows 5 percent for the codec and one step for rounding. For the silent row the expected
    // peak is 0, which leaves just that one step.
    EXPECT_NEAR(peak, expected, expected * 0.05 + 1.0);
  }
}

TEST_F(MMPlayerTest, ContainersAndCodecsOfTheStageOpen) {
  struct Case {
    const char* name;
    const char* format;
    const char* video;
    const char* audio;
  } cases[] = {
      {"a.mp4", "mp4", "libx264", "aac"}, {"a.flv", "flv", "flv", "libmp3lame"},
      {"a.wmv", "asf", "wmv2", "wmav2"},  {"a.mp3", "mp3", "", "libmp3lame"},
  };
  void* player = VideoPlayerEx_Create(owner_.GetSafeHwnd());
  // One player takes the files in turn, so each open also replaces a file of another format.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaFileSpec spec;
    spec.format = c.format, spec.videoCodec = c.video, spec.audioCodec = c.audio;
    const std::string path = (folder_ / c.name).string();
    // A file that can't be written counts as a failure, but the remaining formats are still tried.
    if (!WriteMediaFile(path, spec)) {
      ADD_FAILURE() << "cannot write";
      continue;
    }
    int w = 0, h = 0;
    ASSERT_TRUE(VideoPlayerEx_OpenFile(player, path.c_str(), w, h));
    // An empty codec name marks the case with sound alone, whose size must read 0 instead of the
    // 160 of the others.
    EXPECT_EQ(w, *c.video ? 160 : 0);
    EXPECT_NEAR(VideoPlayerEx_GetDuration(player), 3.0, 0.2);
    // The seek runs for the sound file too; just the check of the frame needs a picture.
    VideoPlayerEx_SeekTime(player, 1.0);
    if (*c.video) {
      EXPECT_TRUE(Near(GreyAt(200, 150), LevelOfSecond(1))) << GreyAt(200, 150);
    }
  }
  VideoPlayerEx_Release(player);
}

TEST_F(MMPlayerTest, TheModuleWindowPaintsBlackAroundTheVideoAndKeepsItsKeys) {
  // Without the module window the length is 0.0; with a window but no file it is -1.0, as checked
  // further down.
  EXPECT_EQ(VideoPlayer_GetDuration(), 0.0);
  EXPECT_FALSE(VideoPlayer_Play());
  ASSERT_TRUE(VideoPlayer_Create(&owner_, 77));
  // There is one module window at a time, so a second create fails even with another id.
  EXPECT_FALSE(VideoPlayer_Create(&owner_, 78));
  HWND window = GetDlgItem(owner_.GetSafeHwnd(), 77);
  ASSERT_NE(window, nullptr);
  // The mask is WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS together, the three styles the create
  // call passes.
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & 0x54000000, 0x54000000);
  VideoPlayer_SetWindowPos(RECT{0, 0, 300, 200});
  EXPECT_EQ(VideoPlayer_GetDuration(), -1.0);
  const RECT all{0, 0, 400, 300};
  HDC dc = GetDC(owner_.GetSafeHwnd());
  // Paints the owner white first, so that black at the checked point must come from the module
  // window.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(owner_.GetSafeHwnd(), dc);
  InvalidateRect(window, nullptr, TRUE);
  EXPECT_EQ(GreyAt(150, 100), 0);  // black without a file

  MediaFileSpec spec;
  const std::string path = File("module.avi", spec);
  int w = 0, h = 0;
  ASSERT_TRUE(VideoPlayer_OpenFile(path.c_str(), w, h));
  VideoPlayer_SetPalyWindowPos(RECT{100, 50, 200, 150});
  VideoPlayer_Refresh();
  // The video takes 100, 50 to 200, 150. The point 20, 20 lies outside it and must be black, and
  // 150, 100 is its middle. The module window sits at the owner's corner, so both share the same
  // coordinates.
  EXPECT_EQ(GreyAt(20, 20), 0);
  EXPECT_TRUE(Near(GreyAt(150, 100), LevelOfSecond(0))) << GreyAt(150, 100);

  for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM(VK_SPACE)}) {
    MSG msg{window, WM_KEYDOWN, key, 0, 0, {0, 0}};
    // TRUE means that a window on the way from the target up to the owner kept the message, so it
    // would not be dispatched.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(owner_.GetSafeHwnd(), &msg)) << key;
  }
  // Bit 29 of lParam says that Alt is held down, as in a real Alt+F4.
  MSG altF4{window, WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29, 0, {0, 0}};
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(owner_.GetSafeHwnd(), &altF4));
  // An ordinary letter must pass, or the window would keep more than its own few keys.
  MSG letter{window, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(owner_.GetSafeHwnd(), &letter));
  EXPECT_EQ(VideoPlayer_Test(), nullptr);
  // The release destroys the window and closes the file that is still open in it, so the id is
  // gone and the state reads NONE.
  VideoPlayer_Release();
  EXPECT_EQ(GetDlgItem(owner_.GetSafeHwnd(), 77), nullptr);
  EXPECT_EQ(VideoPlayer_GetPlayerState(), PLAY_STATE_NONE);
}

}  // namespace
