// Stroke latency between two programs: docpeer "anna" is given a long pen
// stroke through the remote test driver, docpeer "ben" shows it; both are
// members of one room on the relay server started here. For each of 500
// stroke pieces the time runs from the injected mouse move that completes
// the piece (anna draws it, fills the batch of 10 points and sends it) to
// the paint on ben's screen of the piece's last segment (his worker hands it
// to the window thread, which draws it into the page bitmap and the window).
// Both times come from the one monotonic clock of the machine.
// Before each completing move anna has handled the moves before it, so each
// time holds one piece only.
// Reference: a bare 242-byte packet's round trip on relay channel 3 between
// two relay clients through the same server, one before each piece.
// Usage: documents_bench [pieces]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DocumentPacket.h"
#include "DrivenPeer.h"
#include "RelayChannel.h"
#include "RelayPacket.h"
#include "plat/testdriver.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

namespace {

namespace fs = std::filesystem;
using Mouse = plat::test::RemoteDriver::MouseAction;
using Clock = std::chrono::steady_clock;

constexpr COLORREF kInk = RGB(0, 0, 200);  // docpeer's pen colour
constexpr int kPiecePoints = 10;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A stroke piece of 10 points as the wire carries it: 146 + 96 = 242 bytes.
std::string Piece() {
  std::vector<unsigned char> payload(sizeof(DocStrokeRecord) + kPiecePoints * sizeof(DocPoint));
  const DocStrokeRecord head{10, 100, 0xC80000, 3, kPiecePoints};
  std::memcpy(payload.data(), &head, sizeof head);
  auto packet = std::make_unique<DocumentPacket>();
  std::memset(packet.get(), 0, sizeof *packet);
  const int size = WriteDocumentPacket(*packet, "Whiteboard", kDocPenStroke, 100, 0, 0, payload.data(),
                                       static_cast<int>(payload.size()));
  return std::string(reinterpret_cast<const char*>(packet.get()), static_cast<std::size_t>(size));
}

// The reference: round trips of a stroke piece between two relay clients of
// conference 102, one before each piece, so both see the same machine.
class RoundTrip {
 public:
  bool Join(int port) {
    if (!there_.Connect(port) || !there_.LoginAndJoin(102) || !here_.Connect(port) || !here_.LoginAndJoin(102)) return false;
    there_.SetSink([this](const char* packet, int size) {
      there_.Send(type_, std::string(packet + kRelayHeaderSize, static_cast<std::size_t>(size - kRelayHeaderSize)));
    });
    here_.SetSink([this](const char*, int) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++arrived_;
      back_.notify_all();
    });
    return true;
  }
  ~RoundTrip() {
    here_.SetSink(nullptr);
    there_.SetSink(nullptr);
  }
  // Microseconds, or -1 when the piece did not come back.
  double Time() {
    std::unique_lock<std::mutex> lock(mutex_);
    const int before = arrived_;
    const auto sent = Clock::now();
    here_.Send(type_, piece_);
    if (!back_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ > before; })) return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
  }

 private:
  const std::uint8_t type_ = kRelayChannelTypes[kRelayChannelDocument].toConference;
  const std::string piece_ = Piece();
  RelayPeer there_{"echo"}, here_{"timer"};
  std::mutex mutex_;
  std::condition_variable back_;
  int arrived_ = 0;
};

// The stroke's points: rows 8 pixels apart, 3 pixels between points, each
// row the other way, so no point lies on ink drawn before it.
std::vector<POINT> StrokePoints(int count) {
  std::vector<POINT> points;
  for (int row = 0; static_cast<int>(points.size()) < count; ++row) {
    for (int i = 0; i <= 240 && static_cast<int>(points.size()) < count; ++i) {
      const int x = row % 2 ? 750 - 3 * i : 30 + 3 * i;
      points.push_back({x, 30 + 8 * row});
    }
  }
  return points;
}

}  // namespace

int main(int argc, char** argv) {
  const int pieces = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  relayserver::RelayServer relay;
  if (!relay.Start()) return 1;
  const fs::path home = fs::temp_directory_path() / ("documents-bench-" + std::to_string(getpid()));
  std::vector<double> drawn, bare;
  {
    RoundTrip reference;
    if (!reference.Join(relay.Port())) return 1;
    DrivenPeer anna("anna", home / "anna", relay.Port(), {"--tool", "9"});
    DrivenPeer ben("ben", home / "ben", relay.Port());
    if (!anna.Ready() || !ben.Ready()) {
      std::fprintf(stderr, "documents_bench: the docpeers do not answer\n");
      return 1;
    }
    // The two docpeers and the two reference clients.
    const auto allJoined = [](const auto& members) {
      return members.size() == 4 && std::all_of(members.begin(), members.end(), [](const auto& m) { return m.joined; });
    };
    if (!relay.WaitFor(allJoined, 20000)) return 1;
    std::printf("documents_bench: %d stroke pieces of %zu bytes between two docpeers\n", pieces, Piece().size());

    // The stroke starts with a press: the first point of the first piece.
    const std::vector<POINT> points = StrokePoints(pieces * kPiecePoints);
    anna.driver.Mouse(anna.view, Mouse::Move, points[0]);
    anna.driver.Mouse(anna.view, Mouse::Down, points[0]);
    for (int piece = 0; piece < pieces; ++piece) {
      const int first = piece == 0 ? 1 : piece * kPiecePoints, last = piece * kPiecePoints + kPiecePoints - 1;
      // Anna has handled every move but the completing one, each alone (a
      // hand is slower than her queue, which would merge waiting moves).
      for (int i = first; i < last; ++i) {
        anna.driver.Mouse(anna.view, Mouse::Move, points[static_cast<std::size_t>(i)]);
        if (!anna.driver.Settle(anna.view)) return 2;
      }
      bare.push_back(reference.Time());
      const int shown = ben.driver.WatchPixel(ben.view, points[static_cast<std::size_t>(last)], kInk);
      const std::int64_t sent = anna.driver.Mouse(anna.view, Mouse::Move, points[static_cast<std::size_t>(last)]);
      const std::int64_t painted = ben.driver.WaitPixel(shown, 10000);
      if (sent < 0 || painted < 0) {
        std::fprintf(stderr, "documents_bench: piece %d did not reach ben (%s)\n", piece, ben.driver.LastError().c_str());
        return 2;
      }
      drawn.push_back(static_cast<double>(painted - sent) / 1000.0);
    }
    anna.driver.Mouse(anna.view, Mouse::Up, points[static_cast<std::size_t>(pieces * kPiecePoints - 1)]);
  }
  relay.Stop();
  fs::remove_all(home);

  const double p50 = Percentile(drawn, 0.5), p99 = Percentile(drawn, 0.99);
  const double r50 = Percentile(bare, 0.5), r99 = Percentile(bare, 0.99);
  std::printf("move to paint on the other screen  p50 %8.1f us  p99 %8.1f us\n", p50, p99);
  std::printf("bare 242-byte round trip           p50 %8.1f us  p99 %8.1f us\n", r50, r99);
  std::printf("ratio                              p50 %8.2f     p99 %8.2f   (targets: 2 and 4)\n", r50 > 0 ? p50 / r50 : 0,
              r99 > 0 ? p99 / r99 : 0);
  return 0;
}
