// Pixel watches for the remote test driver: a test in another program arms a
// watch on one pixel of a window, acts (in this program or another), then
// waits for the paint that gives the pixel a colour. The answer is the
// monotonic time (steady clock, nanoseconds: one clock for every program of
// the machine) at which the window layer reported that paint, so latencies
// across programs can be measured without polling.
//
//   pixelwatch <window> <x> <y> <colour>   a client point; colour as COLORREF -> id
//   pixelwait <id> <timeout ms>            -> nanoseconds, or an error on time-out
//
// A watch whose pixel already has the colour when it is armed fires at once.
#include <cstdlib>
#include <string>

#include "display_internal.h"
#include "plat/testdriver.h"

namespace plat::display {

namespace {

std::int64_t Now() { return test::MonotonicNanos(); }

// COLORREF (0x00BBGGRR) as the snapshots keep pixels (0x..RRGGBB).
std::uint32_t SnapshotRgb(COLORREF colour) {
  return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
}

bool Shows(const Snapshot& snap, const PixelWatch& watch) {
  if (watch.x < 0 || watch.y < 0 || watch.x >= snap.width || watch.y >= snap.height) return false;
  return (snap.pixels[size_t(watch.y) * snap.width + watch.x] & 0xFFFFFF) == watch.rgb;
}

bool Number(const std::string& text, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0';
}

test::RemoteAnswer Watch(const std::vector<std::string>& args) {
  long long x = 0, y = 0, colour = 0;
  if (args.size() != 4 || !Number(args[1], &x) || !Number(args[2], &y) || !Number(args[3], &colour))
    return test::RemoteAnswer::Error("pixelwatch takes a window, x, y and a colour");
  const HWND window = WindowHandleFromString(args[0]);
  if (!IsWindow(window)) return test::RemoteAnswer::Error("no such window");
  const HWND top = GetAncestor(window, GA_ROOT);
  POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
  ClientToScreen(window, &p);
  RECT frame{};
  GetWindowRect(top, &frame);
  PixelWatch watch{top, p.x - frame.left, p.y - frame.top, SnapshotRgb(static_cast<COLORREF>(colour))};
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.windows.find(top);
  if (it != s.windows.end() && Shows(it->second, watch)) watch.firedAt = Now();
  const int id = s.nextWatch++;
  s.watches[id] = watch;
  return test::RemoteAnswer::Values({std::to_string(id)});
}

test::RemoteAnswer Wait(const std::vector<std::string>& args) {
  long long id = 0, timeoutMs = 0;
  if (args.size() != 2 || !Number(args[0], &id) || !Number(args[1], &timeoutMs))
    return test::RemoteAnswer::Error("pixelwait takes a watch and a time-out in ms");
  auto& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.watches.count(static_cast<int>(id))) return test::RemoteAnswer::Error("no such watch");
  s.watchFired.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return s.watches[static_cast<int>(id)].firedAt != 0; });
  const std::int64_t at = s.watches[static_cast<int>(id)].firedAt;
  s.watches.erase(static_cast<int>(id));
  if (!at) return test::RemoteAnswer::Error("the pixel did not take the colour in time");
  return test::RemoteAnswer::Values({std::to_string(at)});
}

const bool addedAtLoad = [] {
  test::AddRemoteCommand("pixelwatch", Watch);
  test::AddRemoteCommand("pixelwait", Wait);
  return true;
}();

}  // namespace

void CheckPixelWatchesLocked(State& s, const Snapshot& snap) {
  bool fired = false;
  for (auto& [id, watch] : s.watches) {
    if (watch.firedAt || watch.topLevel != snap.hwnd || !Shows(snap, watch)) continue;
    watch.firedAt = Now();
    fired = true;
  }
  if (fired) s.watchFired.notify_all();
}

}  // namespace plat::display
