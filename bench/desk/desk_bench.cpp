// Remote-desktop frame latency: a headless 1280 x 720 window is repainted
// (the whole window, or one 64 x 64 tile) and the time is taken until the
// viewer's image holds the change. Path 1 goes through the pack: a host and a
// controller portal client through tools/deskgateway on loopback. Path 2 is
// the same capture, tile coding and decoding over a raw loopback TCP socket
// (one frame in flight, as the pack). Also: frames per second for
// continuous whole changes through the gateway.
// Usage: desk_bench [samples]  (default 200 per case)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "deskgateway/DeskGateway.h"
#include "plat/deskportal.h"
#include "plat/display.h"

namespace desk = plat::desk;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kPollMs = 10;  // the host's look at an unchanged screen

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The window both paths watch: Change paints it on the main thread, and each path is timed until
// the picture at its viewing end holds the new colour at the probe point.
struct Canvas {
  HWND hwnd;
  int serial = 0;
  Canvas() {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "DeskBenchCanvas";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "DeskBenchCanvas", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                          nullptr, nullptr, nullptr);
  }
  // Paints a new colour over the whole window or one tile; returns it and a point inside.
  COLORREF Change(bool whole, POINT* probe) {
    ++serial;
    // The factors 37 and 91 are odd, so a colour comes back only after 256 changes. Serial 1 gives
    // RGB(37, 91, 141). A probe pixel painted before therefore can't be taken for the new change.
    const COLORREF colour = RGB(serial * 37 % 256, serial * 91 % 256, (serial * 13 + 128) % 256);
    RECT area{0, 0, kWidth, kHeight};
    if (!whole) {
      // The window holds 20 x 11 = 220 full tiles, visited in turn; the 16 rows below them are
      // left out. Serial 21 gives column 1, row 1, so the area starts at (64, 64) and the probe is
      // (96, 96). A tile is painted again after 220 tile changes, before the colours repeat.
      const int tile = serial % ((kWidth / 64) * (kHeight / 64));
      const int x = tile % (kWidth / 64) * 64, y = tile / (kWidth / 64) * 64;
      area = {x, y, x + 64, y + 64};
    }
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
    *probe = {area.left + 32, area.top + 32};
    return colour;
  }
};

// An image that does not reach the point counts as not holding the colour. Pixels carry red in
// bits 16 to 23, while a COLORREF has red in the low byte, so the value is taken apart and rebuilt
// before comparing.
bool Holds(const plat::Image& image, POINT p, COLORREF colour) {
  if (p.x >= image.width || p.y >= image.height) return false;
  const std::uint32_t v = image.pixels[static_cast<size_t>(p.y) * image.width + p.x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) == colour;
}

// Handles window messages on the calling thread until the condition is true. It is tested again
// right after pumping, so a message that fulfils it ends the wait without another 200 microsecond
// sleep in the measured time.
void PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    plat::PumpPending();
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

struct Figures {
  double p50, p95;
};
// Takes its own copy to sort and needs at least one value. With 200 samples, p50 is the element at
// index 100 and p95 the one at index 190.
Figures Percentiles(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- Raw path: the host's capture loop on a thread, frames on a TCP pair.
bool SendAll(int s, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size) {
    // One call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of a SIGPIPE that would end the program.
    const ssize_t n = send(s, at, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool ReadAll(int s, void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (size) {
    const ssize_t n = recv(s, at, size, 0);
    // Zero means the other end has closed or the socket was shut down; this is how a waiting
    // HostLoop learns that it must end.
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Both ends of the connection live in this process: the host thread captures and sends on
// hostSide, while the caller of NextFrame reads viewerSide and owns the image.
struct RawPath {
  int hostSide = -1, viewerSide = -1;
  std::atomic<bool> stop{false};
  std::thread host;
  plat::Image image;

  RawPath() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    socklen_t size = sizeof address;
    // The bind left the port at zero, so the system chose one; it is read back here for the
    // connect.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    viewerSide = socket(AF_INET, SOCK_STREAM, 0);
    // The listen backlog completes the connection, so one thread can connect first and accept
    // afterwards.
    connect(viewerSide, reinterpret_cast<sockaddr*>(&address), sizeof address);
    hostSide = accept(listener, nullptr, nullptr);
    close(listener);
    const int yes = 1;
    // Without TCP_NODELAY small writes such as the one-byte acknowledgement could be held back,
    // adding delay that is not the path's own.
    setsockopt(hostSide, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    setsockopt(viewerSide, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    host = std::thread([this] { HostLoop(); });
  }
  ~RawPath() {
    stop = true;
    // The shutdowns wake a host thread blocked in send or recv, so join can return. The
    // descriptors are closed only after the join, while nobody uses them any more.
    shutdown(hostSide, SHUT_RDWR);
    shutdown(viewerSide, SHUT_RDWR);
    host.join();
    close(hostSide);
    close(viewerSide);
  }
  void HostLoop() {
    desk::FrameEncoder encoder;
    auto surface = desk::MakeDisplaySurface();
    bool first = true;
    while (!stop) {
      char ack;
      // Every frame but the first waits for the viewer's acknowledgement, which keeps one frame in
      // flight.
      if (!first && !ReadAll(hostSide, &ack, 1)) return;
      for (;;) {
        plat::Image screen;
        if (!surface->Capture(&screen)) return;
        // No frame comes back when there is nothing to send; the loop then looks again after
        // kPollMs, so a change can wait about that long before it is captured.
        std::optional<desk::Bytes> frame = encoder.Encode(screen, surface->CursorPos(), nullptr, false, first);
        if (frame) {
          // The length goes in the machine's own byte order, as both ends are the same program.
          const std::uint32_t size = static_cast<std::uint32_t>(frame->size());
          if (!SendAll(hostSide, &size, 4) || !SendAll(hostSide, frame->data(), frame->size())) return;
          break;
        }
        if (stop) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      }
      first = false;
    }
  }
  // Reads one frame into the image and acknowledges it.
  bool NextFrame() {
    std::uint32_t size = 0;
    if (!ReadAll(viewerSide, &size, 4)) return false;
    desk::Bytes bytes(size);
    if (!ReadAll(viewerSide, bytes.data(), size)) return false;
    std::optional<desk::Frame> frame = desk::DecodeFrame(bytes.data(), bytes.size());
    if (!frame) return false;
    desk::ApplyFrame(*frame, image);
    return SendAll(viewerSide, "a", 1);
  }
};

struct CountingView : desk::DeskControlUI {
  int frames = 0;
  void Data() override { ++frames; }
};

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  setenv("PLMT_DISPLAY", "headless", 1);
  plat::SetScreenSize(kWidth, kHeight);
  plat::StartDisplay();
  Canvas canvas;
  POINT probe{};

  // Raw path.
  Figures raw[2];
  {
    // The block ends this path, and joins its capture thread, before the gateway is started. The
    // first frame is taken before any timing.
    RawPath path;
    if (!path.NextFrame()) return 1;
    for (int whole = 0; whole < 2; ++whole) {
      std::vector<double> ms;
      for (int i = 0; i < samples; ++i) {
        const COLORREF colour = canvas.Change(whole == 1, &probe);
        const auto start = Clock::now();
        // A frame may have been captured before the change, so frames are read until one brings
        // the colour.
        while (!Holds(path.image, probe, colour))
          if (!path.NextFrame()) return 1;
        ms.push_back(Since(start));
      }
      raw[whole] = Percentiles(ms);
    }
  }

  // Through the gateway.
  deskgateway::Options options;
  options.secureKey = "bench-key";
  options.password = "pw";
  deskgateway::DeskGateway gateway(options);
  if (!gateway.Start()) return 1;
  auto portal = [&](desk::DeskPortalClient& client, const char* name) {
    client.gateAddr = "127.0.0.1";
    client.gatePort = std::to_string(gateway.Port());
    client.secureKey = options.secureKey;
    client.loginUserName = name;
    client.loginPassword = "pw";
  };
  // The clients are declared before the modules that are given their addresses, so they are
  // destroyed after them.
  desk::DeskPortalClient host, ctl;
  portal(host, "host");
  portal(ctl, "ctl");
  desk::DeskHostModule hostDesk;
  desk::DeskControlModule ctlDesk;
  hostDesk.SetClient(&host);
  ctlDesk.SetClient(&ctl);
  CountingView view;
  ctlDesk.onNewUI = [&](const std::string& user) { view.Bind(&ctlDesk, user); };
  bool hostStarted = false, ctlStarted = false;
  host.onStart = [&] { hostStarted = true; };
  ctl.onStart = [&] { ctlStarted = true; };
  host.Activate();
  ctl.Activate();
  PumpUntil([&] { return hostStarted && ctlStarted; });
  ctlDesk.Open("host");
  PumpUntil([&] { return view.frames > 0; });
  Figures gated[2];
  for (int whole = 0; whole < 2; ++whole) {
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
      const COLORREF colour = canvas.Change(whole == 1, &probe);
      const auto start = Clock::now();
      PumpUntil([&] { return Holds(view.Screen(), probe, colour); });
      ms.push_back(Since(start));
    }
    gated[whole] = Percentiles(ms);
  }
  // Continuous whole changes for two seconds.
  const auto start = Clock::now();
  int shown = 0;
  while (Since(start) < 2000) {
    const COLORREF colour = canvas.Change(true, &probe);
    // The next change waits until this one is shown, so the rate counts completed changes, not
    // queued ones. The last may end past two seconds, hence the division by the real time: 120
    // changes in 2010 ms give 59.7.
    PumpUntil([&] { return Holds(view.Screen(), probe, colour); });
    ++shown;
  }
  const double fps = shown * 1000.0 / Since(start);

  std::printf("desk_bench: %d x %d, %d samples per case (milliseconds)\n", kWidth, kHeight, samples);
  const char* names[2] = {"one 64 x 64 tile", "whole window"};
  for (int whole = 0; whole < 2; ++whole) {
    std::printf("  %-17s gateway p50 %6.2f p95 %6.2f | raw TCP p50 %6.2f p95 %6.2f | ratio p50 %.2f p95 %.2f\n",
                names[whole], gated[whole].p50, gated[whole].p95, raw[whole].p50, raw[whole].p95,
                gated[whole].p50 / raw[whole].p50, gated[whole].p95 / raw[whole].p95);
  }
  std::printf("  continuous whole changes through the gateway: %.1f frames per second\n", fps);
  view.Unbind();
  host.Disconnect();
  ctl.Disconnect();
  gateway.Stop();
  plat::StopDisplay();
  return 0;
}
