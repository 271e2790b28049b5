// The processes of the relay benchmark, one role each, run by the driver as
// "<program> --role NAME relayPort self logFolder other...". Each signs in to
// the relay server, joins the conference, sets up its engine, says "ready",
// and takes commands on its standard input:
//  - video-send: PLMTVideo in capture mode 1 on a synthetic 640 x 480 camera
//    (brxcamx asked for 30 frames/s), a 320 x 240 local view, the rate gate at
//    30; "go S E" (monotonic milliseconds) reports its CPU time over S..E.
//  - video-receive: one 320 x 240 view of the sender; "go S E" reports CPU
//    time, frames drawn and the sender's frame count over S..E.
//    With more than one sender: a slot and a 96 x 72 view for each at the
//    42-pane layout (7 columns, 6 rows).
//  - voice-send: "go" starts PLMTAudio on a synthetic microphone that speaks
//    bursts at known times; reports when recording started, when each burst
//    was spoken and when each 20 ms frame was handed on to be sent.
//  - voice-receive: PLMTAudio on a synthetic speaker; "stop" reports when the
//    first packet of each burst arrived and when each burst started to play.
// Every role answers "quit" by shutting its engine down and leaving.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PLMTAudio.h"
#include "PLMTRUDPorxy.h"
#include "PLMTVideo.h"
#include "plat/com.h"
#include "plat/media_test.h"
#include "plat/win.h"
#include "relay_bench.h"

namespace avbench {
namespace {

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::fflush(stdout);
}

struct Role {
  int port = 0;
  std::string self, folder;
  std::vector<std::string> others;
  HWND host = nullptr;
  LineReader commands{0};
};

HWND HostWindow(int width, int height) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = "AvBenchHost";
  RegisterClassA(&cls);
  return CreateWindowEx(0, "AvBenchHost", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
                        nullptr, nullptr, nullptr);
}

void PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// The next command, the window's messages served meanwhile; "quit" once the driver is gone.
std::string NextCommand(Role& role) {
  for (;;) {
    PumpMessages();
    if (auto line = role.commands.Read(10)) return *line;
    if (role.commands.Closed()) return "quit";
  }
}

// Serves the window's messages until the clock reaches `ms`.
void PumpUntil(std::int64_t ms) {
  for (std::int64_t now = NowMs(); now < ms; now = NowMs()) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(5, ms - now)));
  }
}

bool JoinRelay(const Role& role) {
  char address[64] = {};
  int port = 0;
  if (PLMTRUDProxy_Init(role.host, role.folder.c_str(), role.port) != 1) return false;
  PLMTRUDProxy_SetSelfInfo(role.self.c_str(), 1);
  return PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port) == 1 && PLMTRUDProxy_ConfJoin(kConference) == 1;
}

void LeaveRelay() {
  PLMTRUDProxy_ConfExit();
  PLMTRUDProxy_Release();
}

// Reports the end of the results, waits for "quit", and shuts down.
int Finish(Role& role, void (*stopEngine)()) {
  Say("done");
  while (NextCommand(role) != "quit") {
  }
  stopEngine();
  LeaveRelay();
  DestroyWindow(role.host);
  return 0;
}

// "go S E": the measured span.
bool ReadSpan(Role& role, std::int64_t* start, std::int64_t* end) {
  long long s = 0, e = 0;
  const std::string line = NextCommand(role);
  if (std::sscanf(line.c_str(), "go %lld %lld", &s, &e) != 2) return false;
  *start = s, *end = e;
  return true;
}

void StopVideo() {
  PLMTVideo_WorkStop();
  PLMTVideo_Stop();
  PLMTVideo_Release();
}

int VideoSend(Role& role) {
  plat::media::AddSyntheticCamera({.name = "bench camera", .modes = {{640, 480, "RGB24"}}});
  role.host = HostWindow(400, 300);
  if (!JoinRelay(role)) return Say("error relay"), 1;
  PLMTVideo_Init(role.host, 1);
  PLMTVideo_SetPlayOption(1, 30);
  PLMTVideo_SetSelfInfo(role.self.c_str(), role.self.c_str(), "127.0.0.1", role.folder.c_str(), 0);
  PLMTVideo_Start();
  PLMTVideo_SetFPS(30);
  PLMTVideo_SetDataSend(1, 0);
  if (PLMTVideo_StartCapture(1, 0, 640, 480) != 1) return Say("error capture"), 1;
  for (const std::string& other : role.others) PLMTVideo_AddRmt(other.c_str(), other.c_str(), 0, nullptr, 10);
  if (PLMTVideo_AddLoc(role.host, 0, 0, 320, 240, 0, 0) < 0) return Say("error view"), 1;
  Say("ready");
  std::int64_t start = 0, end = 0;
  if (!ReadSpan(role, &start, &end)) return Say("error command"), 1;
  PumpUntil(start);
  const double cpu = CpuMs();
  const std::uint64_t drawn = plat::media::DrawDibFramesDrawn();
  PumpUntil(end);
  Say("cpu_ms %.1f local_drawn %llu", CpuMs() - cpu, (unsigned long long)(plat::media::DrawDibFramesDrawn() - drawn));
  return Finish(role, StopVideo);
}

// One receiver, a view per sender: 320 x 240 for one sender, the 42-pane layout for more.
int VideoReceive(Role& role) {
  const bool panes = role.others.size() > 1;
  role.host = panes ? HostWindow(7 * 96 + 16, 6 * 72 + 40) : HostWindow(400, 300);
  if (!JoinRelay(role)) return Say("error relay"), 1;
  PLMTVideo_Init(role.host, 1);
  PLMTVideo_SetPlayOption(1, 30);
  PLMTVideo_SetSelfInfo(role.self.c_str(), role.self.c_str(), "127.0.0.1", role.folder.c_str(), 0);
  if (PLMTVideo_Start() != 1) return Say("error start"), 1;
  for (std::size_t k = 0; k < role.others.size(); ++k) {
    const char* user = role.others[k].c_str();
    PLMTVideo_AddRmt(user, user, 0, nullptr, 10);
    const int left = panes ? int(k % 7) * 96 : 0, top = panes ? int(k / 7) * 72 : 0;
    const int width = panes ? 96 : 320, height = panes ? 72 : 240;
    if (PLMTVideo_AddRmtView(user, role.host, left, top, left + width, top + height, 0, 0) < 0)
      return Say("error view"), 1;
  }
  Say("ready");
  std::int64_t start = 0, end = 0;
  if (!ReadSpan(role, &start, &end)) return Say("error command"), 1;
  // The senders' frame numbers and the frames lost, summed over the senders.
  const auto counts = [&] {
    std::pair<long long, long long> sum{0, 0};
    for (const std::string& other : role.others) {
      unsigned frames = 0;
      int lost = 0;
      PLMTVideo_GetPktLosePercent(other.c_str(), &frames, &lost);
      sum.first += frames, sum.second += lost;
    }
    return sum;
  };
  PumpUntil(start);
  const double cpu = CpuMs();
  const std::uint64_t drawn = plat::media::DrawDibFramesDrawn();
  const auto before = counts();
  PumpUntil(end);
  const double used = CpuMs() - cpu;
  const std::uint64_t drawnNow = plat::media::DrawDibFramesDrawn();
  const auto after = counts();
  Say("cpu_ms %.1f drawn %llu frames %lld lost %lld", used, (unsigned long long)(drawnNow - drawn),
      after.first - before.first, after.second - before.second);
  return Finish(role, StopVideo);
}

// ------------------------------------------------------------------- voice

// The bursts the microphone speaks: burst i starts `BurstStart(i)` seconds
// after recording started and lasts 100 ms, a voiced sound of 200 Hz and four
// overtones; silence between. The starts move through the 20 ms frames.
constexpr int kBursts = 100;
constexpr double kBurstSeconds = 0.1;
double BurstStart(int i) { return 1.0 + 0.3 * i + 0.001 * ((7 * i) % 20); }

double Burst(double t) {
  double v = 0;
  for (int k = 1; k <= 5; ++k) v += std::sin(2 * M_PI * 200.0 * k * t) / k;
  return 0.4 * v;
}

// When recording started, on the monotonic clock: each 10 ms block is read
// once its last sample is due, so block n began 10 ms x n after it; the
// earliest such estimate is the one least delayed by the reading thread.
std::atomic<std::int64_t> g_mouthStartUs{INT64_MAX};

double MouthSignal(double t) {
  const long long sample = std::llround(t * 16000.0);
  if (sample % 160 == 0) {
    const std::int64_t start = NowUs() - (sample / 160 + 1) * 10000;
    std::int64_t known = g_mouthStartUs.load();
    while (start < known && !g_mouthStartUs.compare_exchange_weak(known, start)) {
    }
  }
  const int i = int(std::floor((t - 1.0) / 0.3));
  if (i < 0 || i >= kBursts || t < BurstStart(i) || t >= BurstStart(i) + kBurstSeconds) return 0;
  return Burst(t - BurstStart(i));
}

// Level callbacks with the time they came at.
struct LevelLog {
  std::mutex lock;
  std::vector<std::pair<std::int64_t, int>> entries;
  void Add(int level) {
    const std::int64_t now = NowUs();
    std::lock_guard hold(lock);
    entries.emplace_back(now, level);
  }
  std::vector<std::pair<std::int64_t, int>> Take() {
    std::lock_guard hold(lock);
    return std::move(entries);
  }
};
LevelLog g_levels;
void OnLevel(const char*, int level) { g_levels.Add(level); }

void StopVoice() {
  PLMTGAudio_Stop();
  PLMTGAudio_Release();
}

int VoiceSend(Role& role) {
  role.host = HostWindow(400, 300);
  if (!JoinRelay(role)) return Say("error relay"), 1;
  const int microphone = plat::media::AddSyntheticAudioInput("bench mouth", MouthSignal);
  const int speaker = plat::media::AddSyntheticAudioOutput("bench speaker");
  Say("ready");
  if (NextCommand(role) != "go") return Say("error command"), 1;
  PLMTGAudio_Init(role.host);
  PLMTGAudio_SetSelfInfo(role.self.c_str(), role.folder.c_str());
  PLMTGAudio_SetCallbackDecibel(OnLevel, 1);  // the own level, once per frame, just before the frame is sent
  if (PLMTGAudio_Start(microphone, speaker) != 1) return Say("error voice-start"), 1;
  PLMTGAudio_SetDataSend(1);
  for (const std::string& other : role.others) PLMTGAudio_UserAdd(other.c_str());
  const std::int64_t begun = NowMs();
  PumpUntil(begun + std::int64_t((BurstStart(kBursts - 1) + 1.0) * 1000));
  // When recording started, when each burst was spoken, and when each frame
  // was handed to the relay (the driver pairs them with the arrivals).
  const std::int64_t origin = g_mouthStartUs.load();
  Say("origin %lld", (long long)origin);
  for (int i = 0; i < kBursts; ++i) Say("spoken %lld", (long long)(origin + std::llround(BurstStart(i) * 1e6)));
  for (const auto& [at, level] : g_levels.Take()) Say("frame %lld %d", (long long)at, level);
  return Finish(role, StopVoice);
}

int VoiceReceive(Role& role) {
  role.host = HostWindow(400, 300);
  if (!JoinRelay(role)) return Say("error relay"), 1;
  const int microphone = plat::media::AddSyntheticAudioInput("bench quiet", [](double) { return 0.0; });
  const int speaker = plat::media::AddSyntheticAudioOutput("bench ear");
  PLMTGAudio_Init(role.host);
  PLMTGAudio_SetSelfInfo(role.self.c_str(), role.folder.c_str());
  PLMTGAudio_SetCallbackDecibel(OnLevel, 0);  // the others' levels, once per packet as it arrives
  if (PLMTGAudio_Start(microphone, speaker) != 1) return Say("error voice-start"), 1;
  PLMTGAudio_SetDataSend(1);
  for (const std::string& other : role.others) PLMTGAudio_UserAdd(other.c_str());
  plat::media::TakeSyntheticAudioOutput(speaker);
  Say("ready");
  if (NextCommand(role) != "stop") return Say("error command"), 1;
  // A burst's first packet: the first after 100 ms without any.
  std::int64_t last = 0;
  for (const auto& [at, level] : g_levels.Take()) {
    if (at - last > 100000 && level > 0) Say("arrival %lld", (long long)at);
    last = at;
  }
  // A burst's start at the ear: the first sample louder than -24 dBFS after 100 ms without one.
  constexpr int kLoud = 2000;
  std::int64_t lastLoud = 0;
  for (const plat::media::PlayedAudio& block : plat::media::TakeSyntheticAudioOutput(speaker))
    for (std::size_t j = 0; j < block.samples.size(); ++j) {
      if (std::abs(int(block.samples[j])) < kLoud) continue;
      const std::int64_t at = std::int64_t(block.timeMs) * 1000 + std::int64_t(j) * 1000000 / block.rate;
      if (at - lastLoud > 100000) Say("onset %lld", (long long)at);
      lastLoud = at;
    }
  return Finish(role, StopVoice);
}

}  // namespace

int RunRole(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s --role NAME relayPort self logFolder other...\n", argv[0]);
    return 2;
  }
  plat::media::UseAudioDriverForTests("dummy");
  CoInitialize(nullptr);
  Role role;
  const std::string name = argv[2];
  role.port = std::atoi(argv[3]);
  role.self = argv[4];
  role.folder = argv[5];
  for (int i = 6; i < argc; ++i) role.others.push_back(argv[i]);
  int result = 2;
  if (name == "video-send") result = VideoSend(role);
  else if (name == "video-receive") result = VideoReceive(role);
  else if (name == "voice-send") result = VoiceSend(role);
  else if (name == "voice-receive") result = VoiceReceive(role);
  else std::fprintf(stderr, "unknown role %s\n", name.c_str());
  CoUninitialize();
  return result;
}

}  // namespace avbench
