// Stroke latency: a relay member sends 500 stroke pieces of 10 points (242
// bytes on the wire each) to the room; this process, a member too, applies
// each through the document channel to a page view on a whiteboard page
// (queue, worker, hand-off to the window thread, the packet read and judged,
// the segments drawn into the page bitmap and onto the window). Each time is
// from the send of a piece to the end of the drawing of its last segment.
// Reference: the same 242-byte packets from the same member to the bare
// relay channel 3 callback of this process (arrival on the receive thread).
// Usage: documents_bench [pieces]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DocumentChannel.h"
#include "PLMTRUDPorxy.h"
#include "PeerRoom.h"
#include "ViewDoc.h"
#include "plat/display.h"
#include "plat/testdriver.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

class TimingHost : public DocumentChannelHost {
 public:
  explicit TimingHost(CViewDoc& view) : view_(view) {}
  int ShowPageByName(const std::string& name) override { return name == "Whiteboard" ? 1 : 0; }
  void ApplyReceivedZoom(int) override {}
  bool GetViewScroll(int& x, int& y) override { return x = y = 0, true; }
  void ScrollView(int, int) override {}
  void RemoveContent(const std::string&, int) override {}
  void ApplyDocumentPacket(const DocumentPacketView& packet) override {
    const auto start = Clock::now();
    view_.ApplyDocumentPacket(packet);
    drawnAt = Clock::now();
    drawing.push_back(Micros(drawnAt - start));
    ++applied;
  }
  std::vector<double> drawing;  // the drawing alone
  void ChangeConferenceMode(int) override {}
  void OpenWebAddress(const std::string&) override {}
  void ScrollWebPage(int, int) override {}
  void SyncWebScroll() override {}
  Clock::time_point drawnAt;
  int applied = 0;

 private:
  CViewDoc& view_;
};

std::atomic<int> g_arrivals{0};
std::atomic<long long> g_arrivedAt{0};

int BareArrival(const char*, const void*, int) {
  g_arrivedAt = Clock::now().time_since_epoch().count();
  ++g_arrivals;
  return 1;
}

// A stroke piece of 10 points as the wire carries it: 146 + 96 = 242 bytes.
std::string Piece(int index) {
  std::vector<unsigned char> payload(sizeof(DocStrokeRecord) + 10 * sizeof(DocPoint));
  const DocStrokeRecord head{index ? 10 + (index - 1) % 700 : -1, 100, 0xC80000, 3, 10};
  std::memcpy(payload.data(), &head, sizeof head);
  for (int i = 0; i < 10; ++i) {
    const DocPoint p{10 + (index + i) % 700, 100 + (i * 7) % 300};
    std::memcpy(payload.data() + sizeof head + i * sizeof p, &p, sizeof p);
  }
  auto packet = std::make_unique<DocumentPacket>();
  std::memset(packet.get(), 0, sizeof *packet);
  const int size = WriteDocumentPacket(*packet, "Whiteboard", kDocPenStroke, 100, 0, 0, payload.data(),
                                       static_cast<int>(payload.size()));
  return std::string(reinterpret_cast<const char*>(packet.get()), static_cast<std::size_t>(size));
}

}  // namespace

int main(int argc, char** argv) {
  const int pieces = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  setenv("PLMT_DISPLAY", "headless", 0);
  plat::StartDisplay();
  relayserver::RelayServer relay;
  if (!relay.Start()) return 1;
  if (PLMTRUDProxy_Init(nullptr, "", relay.Port()) != 1) return 1;
  PLMTRUDProxy_SetSelfInfo("ben", 1);
  char address[32] = {};
  int port = 0;
  if (PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port) != 1 || PLMTRUDProxy_ConfJoin(101) != 1) return 1;
  RelayPeer anna("anna");
  if (!anna.Connect(relay.Port()) || !anna.LoginAndJoin(101)) return 1;
  const std::uint8_t type = kRelayChannelTypes[kRelayChannelDocument].toConference;
  std::vector<std::string> packets;
  for (int i = 0; i < pieces; ++i) packets.push_back(Piece(i));
  std::printf("documents_bench: %d stroke pieces of %zu bytes\n", pieces, packets[0].size());

  // Reference: bare arrival on channel 3.
  PLMTRUDProxy_SetCallback(kRelayChannelDocument, BareArrival);
  std::vector<double> bare;
  for (int i = 0; i < pieces; ++i) {
    const int before = g_arrivals;
    const auto sent = Clock::now();
    anna.Send(type, packets[static_cast<std::size_t>(i)]);
    while (g_arrivals == before) std::this_thread::yield();
    bare.push_back(Micros(Clock::time_point(Clock::duration(g_arrivedAt.load())) - sent));
  }
  PLMTRUDProxy_SetCallback(kRelayChannelDocument, nullptr);

  // Through the channel to the page view.
  OpenPeerRoom room("ben", 101);
  WhiteboardEnvironment environment;
  PageList pages;
  pages.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, "");
  DrawingPacketStore store({.memoryMode = [] { return true; }, .pageFolder = [] { return std::string("."); }});
  DrawingToolState tools;
  CWnd frame;
  if (!frame.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 820, 640), nullptr, 0))
    return 1;
  auto* view = new CViewDoc;
  view->Attach(environment, room, pages, store, TheDocumentTransport(), tools);
  if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &frame, 1)) return 1;
  view->SendMessage(WM_INITIALUPDATE, 0, 0);
  view->ShowPageId(1);
  TimingHost host(*view);
  DocumentChannel channel(room, host, pages);
  channel.StartDocumentChannel();
  std::vector<double> drawn;
  for (int i = 0; i < pieces; ++i) {
    const int before = host.applied;
    const auto sent = Clock::now();
    anna.Send(type, packets[static_cast<std::size_t>(i)]);
    if (!plat::test::PumpUntil([&] { return host.applied > before; }, 10000)) return 2;
    drawn.push_back(Micros(host.drawnAt - sent));
  }
  channel.StopDocumentChannel();

  const double p50 = Percentile(drawn, 0.5), p99 = Percentile(drawn, 0.99);
  const double r50 = Percentile(bare, 0.5), r99 = Percentile(bare, 0.99);
  std::printf("stroke piece to drawn  p50 %8.1f us  p99 %8.1f us\n", p50, p99);
  std::printf("bare channel 3 arrival p50 %8.1f us  p99 %8.1f us\n", r50, r99);
  std::printf("of which drawing        p50 %8.1f us  p99 %8.1f us\n", Percentile(host.drawing, 0.5),
              Percentile(host.drawing, 0.99));
  std::printf("ratio                  p50 %8.2f     p99 %8.2f   (targets: 2 and 4)\n", r50 > 0 ? p50 / r50 : 0,
              r99 > 0 ? p99 / r99 : 0);
  frame.DestroyWindow();
  PLMTRUDProxy_Release();
  relay.Stop();
  return 0;
}
