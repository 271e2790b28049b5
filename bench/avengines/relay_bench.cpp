// The audio and video engines over the relay, each side in a process of its
// own on loopback, with the relay server program between them:
//  - pipeline: a sender (PLMTVideo in capture mode 1 as the main client runs
//    it) -> relayserver -> a receiver with one 320 x 240 view; process CPU per
//    frame sent and per frame drawn, over 20 s (target < 8 ms on each side);
//  - panes: 42 bare relay peers replay a 320 x 240, 15 frames/s stream coded
//    once by the engine's own coder (the synthetic picture, then the same
//    under a moving texture), spread evenly over the frame period, to
//    one receiver with 42 slots and views at the 42-pane layout; its CPU over
//    20 s (target < 1 core) and the share of frames drawn (target >= 99 %);
//  - voice: a sender whose synthetic microphone speaks 100 bursts at known
//    times -> relayserver -> a receiver whose synthetic speaker time-stamps
//    their starts; mouth-to-ear p50 and p95 (target <= 80 ms) and the shares
//    of capture, coding, relay and playout.
// Usage: avengines_relay_bench [pipeline|panes|voice]... (all three by default)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "RelayChannel.h"
#include "RelayPacket.h"
#include "VideoEngine.h"
#include "plat/media_test.h"
#include "relay_bench.h"
#include "relayserver/RelayPeer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace avbench {
namespace {

constexpr int kAnswerMs = 20000;  // how long a process may take to answer a command

// A child process with its standard input and output on pipes.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Finish(); }

  bool Start(const std::string& program, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
      close(in[0]), close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]), close(out[1]);
    input_ = in[1];
    reader_ = std::make_unique<LineReader>(out[0]);
    output_ = out[0];
    if (failed) pid_ = -1;
    return !failed;
  }

  std::optional<std::string> Line(int timeoutMs = kAnswerMs) { return reader_->Read(timeoutMs); }
  // The lines up to "done" (false on an error line, an early end or a time-out).
  bool Lines(std::vector<std::string>* lines, int timeoutMs = kAnswerMs) {
    for (;;) {
      const auto line = Line(timeoutMs);
      if (!line || line->rfind("error", 0) == 0) {
        std::fprintf(stderr, "a process said: %s\n", line ? line->c_str() : "(nothing)");
        return false;
      }
      if (*line == "done") return true;
      lines->push_back(*line);
    }
  }
  bool Expect(const std::string& wanted, int timeoutMs = kAnswerMs) {
    const auto line = Line(timeoutMs);
    if (line && *line == wanted) return true;
    std::fprintf(stderr, "expected '%s', the process said: %s\n", wanted.c_str(), line ? line->c_str() : "(nothing)");
    return false;
  }
  void Tell(const std::string& line) {
    const std::string text = line + "\n";
    if (input_ >= 0 && write(input_, text.data(), text.size()) < 0) std::perror("write");
  }
  // Ends the process: "quit" (or SIGTERM for the relay server), then waits for it.
  void Finish(bool terminate = false) {
    if (pid_ <= 0) return;
    if (terminate) kill(pid_, SIGTERM);
    else Tell("quit");
    if (input_ >= 0) close(input_);
    input_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (output_ >= 0) close(output_);
    output_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  std::unique_ptr<LineReader> reader_;
};

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// A port nothing listens on now (UDT listens on UDP).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The relay server program and a log folder for the processes of one run.
class Room {
 public:
  explicit Room(const std::string& name) : folder_(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);  // the processes' settings stay in the run's folder
    for (int attempt = 0; attempt < 5 && !port_; ++attempt) {
      const int port = FreePort();
      auto server = std::make_unique<Child>();
      if (!server->Start(RELAYSERVER_PROGRAM, {"--port", std::to_string(port)})) continue;
      const auto line = server->Line();
      if (line && line->find("listening") != std::string::npos) {
        port_ = port;
        server_ = std::move(server);
      } else {
        server->Finish(true);
      }
    }
  }
  ~Room() {
    roles_.clear();
    if (server_) server_->Finish(true);
    fs::remove_all(folder_);
  }
  int port() const { return port_; }

  // Starts a role process and waits for its "ready".
  Child* Role(const std::string& name, const std::string& self, const std::vector<std::string>& others) {
    const fs::path folder = folder_ / self;
    fs::create_directories(folder);
    std::vector<std::string> args{"--role", name, std::to_string(port_), self, folder.string()};
    args.insert(args.end(), others.begin(), others.end());
    auto child = std::make_unique<Child>();
    if (!child->Start(Self(), args) || !child->Expect("ready")) return nullptr;
    roles_.push_back(std::move(child));
    return roles_.back().get();
  }

 private:
  fs::path folder_;
  int port_ = 0;
  std::unique_ptr<Child> server_;
  std::vector<std::unique_ptr<Child>> roles_;
};

// The value after `key` in a line of "key value" pairs.
double Field(const std::string& line, const std::string& key) {
  const auto at = (" " + line + " ").find(" " + key + " ");
  return at == std::string::npos ? NAN : std::atof(line.c_str() + at + key.size() + 1);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t rank = std::max<std::size_t>(1, std::size_t(std::ceil(p * double(v.size()))));  // nearest rank
  return v[std::min(v.size(), rank) - 1];
}

double Mean(const std::vector<double>& v) {
  return v.empty() ? NAN : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

std::string Span(std::int64_t start, std::int64_t end) {
  return "go " + std::to_string(start) + " " + std::to_string(end);
}

// ---------------------------------------------------------------- pipeline

bool Pipeline() {
  Room room("avbench_pipeline");
  if (!room.port()) return false;
  Child* receiver = room.Role("video-receive", "viewer", {"camera"});
  Child* sender = receiver ? room.Role("video-send", "camera", {"viewer"}) : nullptr;
  if (!sender) return false;
  const std::int64_t start = NowMs() + 3000, end = start + 20000;  // after the coder and decoder have started
  receiver->Tell(Span(start, end));
  sender->Tell(Span(start, end));
  std::vector<std::string> sent, received;
  if (!sender->Lines(&sent, 40000) || !receiver->Lines(&received, 40000) || sent.empty() || received.empty())
    return false;
  const double senderCpu = Field(sent[0], "cpu_ms"), receiverCpu = Field(received[0], "cpu_ms");
  const double frames = Field(received[0], "frames"), drawn = Field(received[0], "drawn");
  const double perSent = senderCpu / frames, perDrawn = receiverCpu / drawn;
  std::printf("pipeline (640x480 camera at 30 frames/s, rate gate 30, over 20 s): %.0f frames sent (%.1f/s), %.0f drawn, "
              "%.0f lost\n",
              frames, frames / 20.0, drawn, Field(received[0], "lost"));
  std::printf("  sender CPU per frame sent %.2f ms (%.0f local view paints); receiver CPU per frame drawn %.2f ms; "
              "target < 8 ms each: %s\n",
              perSent, Field(sent[0], "local_drawn"), perDrawn, Verdict(perSent < 8 && perDrawn < 8));
  return true;
}

// ---------------------------------------------------------------- 42 panes

constexpr int kPeers = 42;
constexpr double kPeriodMs = 1000.0 / 15;

using Packet = std::vector<std::uint8_t>;

// The synthetic picture of frame i, or (textured) that picture under a
// moving texture with a little noise, which codes to the size of a real
// camera's frames rather than to a few hundred bytes.
std::vector<std::uint8_t> Picture(int w, int h, std::uint32_t i, bool textured) {
  std::vector<std::uint8_t> bits = plat::media::SyntheticPicture(w, h, i);
  if (!textured) return bits;
  const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
  std::uint32_t noise = 12345 + i;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525 + 1013904223;
      const double t = 40 * std::sin(x / 7.0 + i * 0.3) * std::cos(y / 5.0 - i * 0.2) + int(noise >> 29) - 4;
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& v = bits[std::size_t(y) * stride + std::size_t(x) * 3 + std::size_t(c)];
        v = std::uint8_t(std::clamp(int(v) + int(t), 0, 255));
      }
    }
  return bits;
}

// Two seconds of a 320 x 240 camera coded by the engine's coder: the packets of each frame.
std::vector<std::vector<Packet>> CodedStream(bool textured) {
  std::vector<Packet> packets;
  video::CVideoSender coder([&](const void* p, int n) {
    packets.emplace_back(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    return true;
  });
  coder.anySlotInUse = [] { return true; };
  coder.dataSend = 1;
  coder.fps = 1001;  // every frame
  const BITMAPINFOHEADER format = plat::media::RgbFrameHeader(320, 240);
  for (std::uint32_t i = 0; i < 30; ++i) {
    const auto picture = Picture(320, 240, i, textured);
    coder.EncodeAndSend(&format, picture.data());
  }
  std::vector<std::vector<Packet>> frames;
  for (const Packet& p : packets) {
    std::uint32_t number = 0;
    std::memcpy(&number, p.data() + offsetof(VideoPacketHeader, frameNumber), 4);
    if (frames.size() < number) frames.resize(number);
    frames[number - 1].push_back(p);
  }
  return frames;
}

// A relay packet of channel 2 from a peer to one member.
std::string ToMember(const std::string& target, const Packet& packet, std::uint32_t frameNumber) {
  RelayTargetPrefix prefix{};
  std::memcpy(prefix.targetId, target.data(), std::min(target.size(), sizeof prefix.targetId - 1));
  prefix.length = std::uint16_t(packet.size());
  std::string bytes(reinterpret_cast<const char*>(&prefix), sizeof prefix);
  bytes.append(reinterpret_cast<const char*>(packet.data()), packet.size());
  std::memcpy(bytes.data() + sizeof prefix + offsetof(VideoPacketHeader, frameNumber), &frameNumber, 4);
  return bytes;
}

bool Panes(bool textured) {
  const std::vector<std::vector<Packet>> stream = CodedStream(textured);
  std::size_t bytes = 0, count = 0;
  for (const auto& frame : stream)
    for (const Packet& p : frame) bytes += p.size(), ++count;
  Room room("avbench_panes");
  if (!room.port()) return false;
  std::vector<std::string> ids;
  for (int k = 0; k < kPeers; ++k) ids.push_back("peer" + std::to_string(k));
  Child* receiver = room.Role("video-receive", "viewer", ids);
  if (!receiver) return false;
  std::vector<std::unique_ptr<RelayPeer>> peers;
  for (const std::string& id : ids) {
    peers.push_back(std::make_unique<RelayPeer>(id));
    if (!peers.back()->Connect(room.port()) || !peers.back()->LoginAndJoin(kConference)) {
      std::fprintf(stderr, "peer %s could not join\n", id.c_str());
      return false;
    }
  }
  // Two seconds before the measured 20 s and one after; peer k's frames lag
  // peer 0's by k/42 of the period. Frame numbers run from 1 (a key frame).
  const std::int64_t start = NowMs() + 3000, end = start + 20000;
  receiver->Tell(Span(start, end));
  const std::uint8_t type = kRelayChannelTypes[kRelayChannelVideo].toMember;
  const int first = -30, last = 315;
  long long inSpan = 0;
  for (int i = first; i < last; ++i)
    for (int k = 0; k < kPeers; ++k) {
      const double at = double(start) + i * kPeriodMs + k * kPeriodMs / kPeers;
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
          std::chrono::microseconds(std::int64_t(at * 1000))));
      const std::uint32_t number = std::uint32_t(i - first + 1);
      for (const Packet& p : stream[(number - 1) % stream.size()]) peers[std::size_t(k)]->Send(type, ToMember("viewer", p, number));
      if (at >= double(start) && at < double(end)) ++inSpan;
    }
  std::vector<std::string> result;
  if (!receiver->Lines(&result) || result.empty()) return false;
  const double cores = Field(result[0], "cpu_ms") / 20000.0;
  const double drawn = Field(result[0], "drawn") / double(inSpan);
  std::printf("42 panes (42 relay peers, 320x240 %s at 15 frames/s, %.0f bytes and %.1f packets a frame, over 20 s): "
              "%lld frames sent, %.0f drawn, %.0f lost\n",
              textured ? "textured picture" : "synthetic picture", double(bytes) / double(stream.size()),
              double(count) / double(stream.size()), inSpan,
              Field(result[0], "drawn"), Field(result[0], "lost"));
  std::printf("  receiver %.2f cores, %.2f %% of frames drawn; target < 1 core and >= 99 %%: %s\n", cores,
              drawn * 100, Verdict(cores < 1 && drawn >= 0.99));
  return true;
}

// ---------------------------------------------------------------- voice

// The first value of `v` at or after `from` and before `until`.
std::optional<std::int64_t> FirstIn(const std::vector<std::int64_t>& v, std::int64_t from, std::int64_t until) {
  const auto it = std::lower_bound(v.begin(), v.end(), from);
  if (it == v.end() || *it >= until) return std::nullopt;
  return *it;
}

bool Voice() {
  Room room("avbench_voice");
  if (!room.port()) return false;
  Child* receiver = room.Role("voice-receive", "ear", {"mouth"});
  Child* sender = receiver ? room.Role("voice-send", "mouth", {"ear"}) : nullptr;
  if (!sender) return false;
  sender->Tell("go");
  std::vector<std::string> bursts, heard;
  if (!sender->Lines(&bursts, 60000)) return false;
  receiver->Tell("stop");
  if (!receiver->Lines(&heard)) return false;
  long long origin = 0;
  std::vector<std::int64_t> spoken, frames, arrivals, onsets;
  for (const auto* lines : {&bursts, &heard})
    for (const std::string& line : *lines) {
      long long at = 0;
      if (std::sscanf(line.c_str(), "origin %lld", &origin) == 1) continue;
      for (auto [name, list] : {std::pair{"spoken %lld", &spoken}, {"frame %lld", &frames},
                                {"arrival %lld", &arrivals}, {"onset %lld", &onsets}})
        if (std::sscanf(line.c_str(), name, &at) == 1) list->push_back(at);
    }
  // Per burst: spoken; its first packet arrived; its start heard. The packet
  // left with the last frame handed on before it arrived (frames go every
  // 20 ms, the relay takes far less), and that frame was complete at the
  // last 10 ms block boundary before. A frame the coder found silent is not
  // sent: capture then runs to the next frame.
  std::vector<double> total, capture, coding, relay, playout;
  for (const std::int64_t m : spoken) {
    const auto arrived = FirstIn(arrivals, m, m + 250000);
    const auto heardAt = FirstIn(onsets, m, m + 250000);
    if (!arrived || !heardAt) continue;
    const auto after = std::upper_bound(frames.begin(), frames.end(), *arrived);
    if (after == frames.begin()) continue;
    const std::int64_t sent = *std::prev(after);
    const std::int64_t complete = origin + (sent - origin) / 10000 * 10000;
    total.push_back(double(*heardAt - m) / 1000);
    capture.push_back(double(complete - m) / 1000);
    coding.push_back(double(sent - complete) / 1000);
    relay.push_back(double(*arrived - sent) / 1000);
    playout.push_back(double(*heardAt - *arrived) / 1000);
    if (std::getenv("AVBENCH_VERBOSE"))
      std::fprintf(stderr, "burst %zu: %.1f ms = capture %.1f + coding %.1f + relay %.1f + playout %.1f\n",
                   total.size() - 1, total.back(), capture.back(), coding.back(), relay.back(), playout.back());
  }
  const double p50 = Percentile(total, 0.5), p95 = Percentile(total, 0.95);
  std::printf("mouth to ear (100 bursts, 16 kHz, 20 ms frames): %zu heard; p50 %.1f ms, p95 %.1f ms, max %.1f ms; "
              "target p50 and p95 <= 80 ms: %s\n",
              total.size(), p50, p95, total.empty() ? NAN : *std::max_element(total.begin(), total.end()),
              Verdict(total.size() == 100 && p50 <= 80 && p95 <= 80));
  const double mean = Mean(total);
  std::printf("  mean %.1f ms = capture %.1f (%.0f %%) + coding %.1f (%.0f %%) + relay %.1f (%.0f %%) + playout %.1f "
              "(%.0f %%); relay p95 %.1f ms, playout p95 %.1f ms\n",
              mean, Mean(capture), 100 * Mean(capture) / mean, Mean(coding), 100 * Mean(coding) / mean, Mean(relay),
              100 * Mean(relay) / mean, Mean(playout), 100 * Mean(playout) / mean, Percentile(relay, 0.95),
              Percentile(playout, 0.95));
  return true;
}

}  // namespace
}  // namespace avbench

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--role") == 0) return avbench::RunRole(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> runs(argv + 1, argv + argc);
  if (runs.empty()) runs = {"pipeline", "panes", "voice"};
  int failed = 0;
  for (const std::string& run : runs) {
    bool ok = false;
    if (run == "pipeline") ok = avbench::Pipeline();
    else if (run == "panes") ok = avbench::Panes(false) && avbench::Panes(true);
    else if (run == "voice") ok = avbench::Voice();
    else std::fprintf(stderr, "unknown run %s (pipeline, panes, voice)\n", run.c_str());
    if (!ok) std::fprintf(stderr, "%s: could not be run\n", run.c_str()), ++failed;
  }
  return failed ? 1 : 0;
}
