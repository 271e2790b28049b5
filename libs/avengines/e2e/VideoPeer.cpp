/*
 * Runs one member of a two-member conference and measures what it sees and hears of the other.
 * RunVideoPeer signs in at the relay, sends a synthetic camera and voice, and compares the pixels
 * of its window with pictures it computes itself from the index that each picture carries. The
 * voice is taken from a synthetic speaker and judged by pitch and loudness. The two members keep
 * in step through mark files in a shared folder, with time limits on the waits. PeerResult::Line
 * and Parse carry the figures as one line of text and must be changed together.
 */
#include "VideoPeer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "PLMTAudio.h"
#include "PLMTRUDPorxy.h"
#include "PLMTVideo.h"
#include "plat/com.h"
#include "plat/media_test.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace avengines::e2e {

namespace {

// The size of the remote view, of Surface and of both compared pictures. They must agree, because
// the comparison goes pixel by pixel.
constexpr int kViewWidth = 320, kViewHeight = 240;

HWND HostWindow(const std::string& title) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = "AvPeerHost";
  RegisterClassA(&cls);
  return CreateWindowEx(0, "AvPeerHost", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                        nullptr, nullptr, nullptr);
}

// A 320 x 240 surface of 32-bit pixels to draw into, read back as a bottom-up 24-bit frame.
class Surface {
 public:
  // The positive height makes the bitmap bottom-up, and 32 bits per pixel leave no padding between
  // rows.
  Surface() {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kViewWidth, kViewHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Surface() {
    // The bitmap has to be taken out of the device context before it is deleted, so the old object
    // goes back first.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  // Drops the fourth byte of each pixel and keeps the row order. A row is 960 bytes, a multiple of
  // four, so the 24-bit frame needs no padding either. If the bitmap could not be created, the
  // result is all black.
  std::vector<std::uint8_t> Rgb24() const {
    std::vector<std::uint8_t> rgb(std::size_t(kViewWidth * 3) * kViewHeight);
    if (!bits_) return rgb;
    const auto* src = static_cast<const std::uint8_t*>(bits_);
    for (int i = 0; i < kViewWidth * kViewHeight; ++i)
      for (int c = 0; c < 3; ++c) rgb[std::size_t(i) * 3 + std::size_t(c)] = src[std::size_t(i) * 4 + std::size_t(c)];
    return rgb;
  }

 private:
  HBITMAP bitmap_ = nullptr;
  // Points into the bitmap's own memory, so it is valid only as long as bitmap_ exists.
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The view's pixels as a bottom-up 24-bit frame.
std::vector<std::uint8_t> ReadView(HWND host) {
  Surface surface;
  HDC window = GetDC(host);
  BitBlt(surface.dc(), 0, 0, kViewWidth, kViewHeight, window, 0, 0, SRCCOPY);
  ReleaseDC(host, window);
  return surface.Rgb24();
}

// The picture of frame `index` of a w x h camera as the view shows it: scaled by the same drawing call.
std::vector<std::uint8_t> ExpectedView(int w, int h, std::uint32_t index) {
  const std::vector<std::uint8_t> picture = plat::media::SyntheticPicture(w, h, index);
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(w, h);
  Surface surface;
  HDRAWDIB dib = DrawDibOpen();
  DrawDibDraw(dib, surface.dc(), 0, 0, kViewWidth, kViewHeight, &format, picture.data(), 0, 0, w, h, 0);
  DrawDibClose(dib);
  return surface.Rgb24();
}

// The highest level reported so far, atomic because the callback may run on another thread than
// the reader. Nothing resets it, so it belongs to one run per process.
std::atomic<int> g_remoteLevel{0};
void OnRemoteLevel(const char*, int level) {
  if (level > g_remoteLevel) g_remoteLevel = level;
}

// A voiced signal of `pitch` Hz with four overtones, its loudness rising and falling three times a second.
plat::media::AudioSignal Voice(double pitch) {
  // `pitch` is captured by value because the signal is called long after this function has
  // returned.
  return [pitch](double t) {
    double v = 0;
    for (int k = 1; k <= 5; ++k) v += std::sin(2 * M_PI * pitch * k * t) / k;
    // The loudness factor swings between 0.4 and 1.0, so the voice never falls silent and any
    // stretch of it can be measured.
    return 0.4 * v * (0.7 + 0.3 * std::sin(2 * M_PI * 3.0 * t));
  };
}

// The fundamental of 16 kHz samples (autocorrelation over 80..400 Hz): the
// first peak within 10 % of the strongest (longer lags repeat the period); 0 for silence.
double PitchHz(const std::vector<std::int16_t>& s) {
  double energy = 0;
  for (std::int16_t v : s) energy += double(v) * v;
  // Over 8000 samples this limit is an RMS of about 11, far below speech.
  if (energy < 1e6) return 0;
  std::vector<double> correlation(201, 0.0);
  double best = 0;
  // At 16 kHz a lag of 40 samples is 400 Hz and one of 200 is 80 Hz.
  for (int lag = 40; lag <= 200; ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i + std::size_t(lag) < s.size(); ++i) sum += double(s[i]) * s[i + std::size_t(lag)];
    correlation[std::size_t(lag)] = sum;
    best = std::max(best, sum);
  }
  // A 200 Hz voice repeats after 80 samples and again after 160. Taking the first strong peak
  // gives 16000 / 80 = 200, where the strongest might be the one at 160 and give 100.
  for (int lag = 40; lag <= 200; ++lag) {
    if (best <= 0 || correlation[std::size_t(lag)] < 0.9 * best) continue;
    while (lag < 200 && correlation[std::size_t(lag) + 1] > correlation[std::size_t(lag)]) ++lag;  // the peak itself
    return 16000.0 / lag;
  }
  return 0;
}

// The loudness of the loudest 100 ms of the samples, dBFS.
double LoudestDbfs(const std::vector<std::int16_t>& s) {
  double loudest = 0;
  // Windows of 1600 samples, 100 ms at 16 kHz, that overlap by half, so a short burst is not split
  // between two. Fewer than 1600 samples give no window and the result -99.
  for (std::size_t at = 0; at + 1600 <= s.size(); at += 800) {
    double energy = 0;
    for (std::size_t i = at; i < at + 1600; ++i) energy += double(s[i]) * s[i];
    loudest = std::max(loudest, std::sqrt(energy / 1600) / 32768.0);
  }
  // A tenth of full scale gives -20. -99 stands for silence, whose logarithm does not exist.
  return loudest > 0 ? 20 * std::log10(loudest) : -99;
}

}  // namespace

// An empty error is written as "-" so that the last field always has a word. Parse reads that
// field up to the first blank, so error texts are single words such as "relay-init".
std::string PeerResult::Line() const {
  std::ostringstream out;
  out << "matched " << matched << " mismatched " << mismatched << " lost " << lost << " size " << width << "x"
      << height << " pitch " << int(std::lround(heardPitch)) << " dbfs " << int(std::lround(heardDbfs))
      << " voicelost " << voiceLost << " heard " << voiceHeard << " level " << remoteLevel << " silenced "
      << int(std::lround(silencedDbfs)) << " error "
      << (error.empty() ? "-" : error);
  return out.str();
}

PeerResult PeerResult::Parse(const std::string& line) {
  PeerResult r;
  char error[256] = {};
  int pitch = 0, dbfs = 0, silenced = 0;
  // All twelve fields must be read; a cut or foreign line turns into an error instead of a result
  // with zeros. %255s leaves room for the terminating zero in `error`.
  if (std::sscanf(line.c_str(),
                  "matched %d mismatched %d lost %d size %dx%d pitch %d dbfs %d voicelost %d heard %d level %d "
                  "silenced %d error %255s",
                  &r.matched, &r.mismatched, &r.lost, &r.width, &r.height, &pitch, &dbfs, &r.voiceLost,
                  &r.voiceHeard, &r.remoteLevel, &silenced, error) != 12)
    r.error = "unreadable report: " + line;
  else if (std::strcmp(error, "-") != 0)
    r.error = error;
  r.heardPitch = pitch;
  r.heardDbfs = dbfs;
  r.silencedDbfs = silenced;
  return r;
}

// The first step that fails puts its name into result.error. The guarded steps and waits after it
// are then skipped, while the marks and the release calls still run, so the other side is not kept
// waiting.
PeerResult RunVideoPeer(const PeerOptions& o) {
  PeerResult result;
  CoInitialize(nullptr);
  plat::media::AddSyntheticCamera({.name = o.self + " camera", .modes = {{o.width, o.height, "RGB24"}}});
  HWND host = HostWindow(o.self);
  char address[64] = {};
  int port = 0;
  if (PLMTRUDProxy_Init(host, o.folder.c_str(), o.relayPort) != 1) result.error = "relay-init";
  PLMTRUDProxy_SetSelfInfo(o.self.c_str(), 1);
  if (result.error.empty() && PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port) != 1) result.error = "login";
  if (result.error.empty() && PLMTRUDProxy_ConfJoin(o.conference) != 1) result.error = "join";

  PLMTVideo_Init(host, 1);
  PLMTVideo_SetPlayOption(1, 30);
  PLMTVideo_SetSelfInfo(o.self.c_str(), o.self.c_str(), "127.0.0.1", o.folder.c_str(), 0);
  PLMTVideo_Start();
  PLMTVideo_SetFPS(30);
  PLMTVideo_SetDataSend(1, 0);
  PLMTVideo_ShowMainAlias(0);
  if (result.error.empty() && PLMTVideo_StartCapture(1, 0, o.width, o.height) != 1) result.error = "capture";
  PLMTVideo_AddRmt(o.other.c_str(), o.other.c_str(), 0, nullptr, 10);

  // Voice on synthetic devices: this side speaks at its own pitch and hears the other.
  const int microphone = plat::media::AddSyntheticAudioInput(o.self + " microphone", Voice(o.voicePitch));
  const int speaker = plat::media::AddSyntheticAudioOutput(o.self + " speaker");
  PLMTGAudio_Init(host);
  PLMTGAudio_SetSelfInfo(o.self.c_str(), o.folder.c_str());
  PLMTGAudio_SetCallbackDecibel(OnRemoteLevel, 0);
  if (result.error.empty() && PLMTGAudio_Start(microphone, speaker) != 1) result.error = "voice-start";
  PLMTGAudio_SetDataSend(1);
  PLMTGAudio_UserAdd(o.other.c_str());
  // The view sits in the host window's top left corner, where ReadView copies from.
  PLMTVideo_AddRmtView(o.other.c_str(), host, 0, 0, kViewWidth, kViewHeight, 0, 0);

  // Indices and not a counter: the same frame is usually on screen for several polls and must
  // count once.
  std::set<std::uint32_t> seen;
  // One deadline for the pictures and for the arrival of the voice; the waits for the other side's
  // marks get five seconds more.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.timeoutMs);
  const std::size_t stride = kViewWidth * 3;
  while (result.error.empty() && int(seen.size()) < o.framesWanted && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    if (PLMTVideo_GetLastRcvTime(o.other.c_str()) == 0) continue;
    const std::vector<std::uint8_t> view = ReadView(host);
    const std::uint32_t index = plat::media::ReadPictureIndex(kViewWidth, kViewHeight, view.data(), stride, true);
    if (index == 0 || seen.count(index)) continue;  // frame 0 is also what an empty view reads as
    const std::vector<std::uint8_t> expected = ExpectedView(o.otherWidth, o.otherHeight, index);
    // 30 dB is a mean squared error of 65, about 8 of 255 steps, which leaves room for
    // compression. A picture below it is not put into `seen`, so it can still match at a later
    // poll, and `mismatched` counts readings and not frames.
    if (plat::media::PicturePsnrDb(kViewWidth, kViewHeight, expected.data(), view.data(), stride) >= 30)
      seen.insert(index);
    else
      ++result.mismatched;
  }
  result.matched = int(seen.size());
  unsigned frames = 0;
  int lost = 0;
  PLMTVideo_GetPktLosePercent(o.other.c_str(), &frames, &lost);
  result.lost = lost;
  PLMTVideo_GetVideoRes(o.other.c_str(), &result.width, &result.height, 0);

  // The voice: wait until the other side is heard, then listen to the speaker for a while.
  while (result.error.empty() && PLMTGAudio_GetLastRcvTime(o.other.c_str()) == 0 &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  plat::media::TakeSyntheticAudioOutput(speaker);  // what played before the voice arrived
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<std::int16_t> heard;
  for (const plat::media::PlayedAudio& block : plat::media::TakeSyntheticAudioOutput(speaker))
    heard.insert(heard.end(), block.samples.begin(), block.samples.end());
  if (heard.size() > 16000) heard.erase(heard.begin(), heard.end() - 16000);  // the last second
  result.heardDbfs = LoudestDbfs(heard);
  // Loudness uses the whole last second, pitch only its second half: 8000 samples still hold 40
  // periods at 80 Hz.
  if (heard.size() > 8000) heard.erase(heard.begin(), heard.end() - 8000);
  result.heardPitch = PitchHz(heard);
  std::uint32_t voicePackets = 0;
  int voiceLost = 0;
  PLMTGAudio_GetPktLosePercent(o.other.c_str(), &voicePackets, &voiceLost);
  result.voiceLost = voiceLost;
  result.voiceHeard = PLMTGAudio_GetLastRcvTime(o.other.c_str()) != 0 ? 1 : 0;
  result.remoteLevel = g_remoteLevel;
  // Muting: the muting side waits until the other has heard it, mutes its
  // microphone and says so; the listening side then hears nothing more.
  const auto mark = [&](const std::string& who, const char* what) {
    return std::filesystem::path(o.rendezvous) / (who + "." + what);
  };
  // Returns when the mark appears or when time runs out, so the caller goes on even if the other
  // side has died.
  const auto waitFor = [&](const std::filesystem::path& path) {
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end + std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  // Written only after the measurements above, so the other side's muting cannot spoil them.
  std::ofstream(mark(o.self, "heard")).put('1');
  if (o.muteAfterHeard) {
    waitFor(mark(o.other, "heard"));
    PLMTGAudio_MicMute(1);
    // The mark follows the muting, so the listener starts its own wait only when no new voice is
    // being sent.
    std::ofstream(mark(o.self, "muted")).put('1');
  }
  if (o.hearMuting) {
    waitFor(mark(o.other, "muted"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // packets on their way and the playout buffer
    plat::media::TakeSyntheticAudioOutput(speaker);
    // Only sound played in these 600 ms counts, because the take before it emptied the speaker's
    // buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::vector<std::int16_t> after;
    for (const plat::media::PlayedAudio& block : plat::media::TakeSyntheticAudioOutput(speaker))
      after.insert(after.end(), block.samples.begin(), block.samples.end());
    result.silencedDbfs = LoudestDbfs(after);
  }

  // Keep sending until the other side has seen its frames too: each side
  // leaves a mark in the shared folder when it is done.
  std::ofstream(std::filesystem::path(o.rendezvous) / (o.self + ".done")).put('1');
  const std::filesystem::path otherDone = std::filesystem::path(o.rendezvous) / (o.other + ".done");
  // Messages are still handled here, so the window and the sending stay alive while the other side
  // finishes. The limit keeps a lost partner from blocking the exit.
  while (!std::filesystem::exists(otherDone) && std::chrono::steady_clock::now() < end + std::chrono::seconds(5)) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  PLMTGAudio_MicMute(0);
  // Voice and video end before the conference they send through is left, and the host window goes
  // after the modules that were given it.
  PLMTGAudio_Stop();
  PLMTGAudio_Release();
  PLMTVideo_WorkStop();
  PLMTVideo_Stop();
  PLMTVideo_Release();
  PLMTRUDProxy_ConfExit();
  PLMTRUDProxy_Release();
  DestroyWindow(host);
  CoUninitialize();
  return result;
}

}  // namespace avengines::e2e
