// Two processes driven as a user drives them: docpeer "anna" is given a pen
// stroke, a line, a filled ellipse and a text through the remote test driver
// (tool buttons, mouse and keys); docpeer "ben" applies what reaches him
// through the relay server. Ben's view then shows the same pixels in the
// drawn area, and his "1.ini" holds the same commands and payloads as anna's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "DocumentTestSupport.h"
#include "DrawingActions.h"
#include "DrawingPacketStore.h"
#include "DrivenPeer.h"
#include "TextTool.h"
#include "plat/testdriver.h"
#include "relayserver/RelayServer.h"

namespace {

using Mouse = plat::test::RemoteDriver::MouseAction;
namespace fs = std::filesystem;

constexpr COLORREF kInk = RGB(0, 0, 200);  // docpeer's pen colour
constexpr UINT kFirstToolButton = 4357;    // + the tool's number

// Polls a condition of another program until it holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A docpeer keeping its drawings in "<home>/store" (file mode), with the
// user's actions.
class Peer : public DrivenPeer {
 public:
  Peer(const std::string& user, const fs::path& home, int relayPort)
      : DrivenPeer(user, home, relayPort, StoreArguments(home)), home_(home) {}
  std::string StoreFolder() const { return (home_ / "store").string(); }
  // Made before the program starts.
  static std::vector<std::string> StoreArguments(const fs::path& home) {
    fs::create_directories(home / "store");
    return {"--store", (home / "store").string()};
  }

  void ChooseTool(int tool) {
    ASSERT_TRUE(driver.Click(driver.FindControl(frame, kFirstToolButton + tool))) << tool;
    ASSERT_TRUE(driver.Settle(frame)) << driver.LastError();
  }
  // Press at the first point, move through the others, release at the last.
  void Drag(const std::vector<POINT>& points) {
    ASSERT_GE(driver.Mouse(view, Mouse::Move, points.front()), 0) << driver.LastError();
    driver.Mouse(view, Mouse::Down, points.front());
    // Each move handled before the next: a user's hand is slower than the queue.
    for (std::size_t i = 1; i < points.size(); ++i) {
      driver.Settle(view);
      driver.Mouse(view, Mouse::Move, points[i]);
    }
    driver.Mouse(view, Mouse::Up, points.back());
    ASSERT_TRUE(driver.Settle(view)) << driver.LastError();
  }
  // The view's pixels as the screen shows them.
  plat::Image ViewPixels(const std::string& png) {
    plat::Image whole, out;
    RECT area{};
    if (!driver.SavePng(frame, png) || !plat::LoadImageFile(png, &whole) || !driver.ClientArea(view, &area)) return out;
    out.width = area.right - area.left;
    out.height = area.bottom - area.top;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        out.pixels.push_back(whole.pixels[static_cast<std::size_t>(y) * whole.width + x] & 0xFFFFFF);
    return out;
  }

 private:
  fs::path home_;
};

int StoredCount(const std::string& folder) {
  DrawingPacketStore store({.memoryMode = [] { return false; }, .pageFolder = [&] { return folder; }});
  return store.GetCount(1);
}

TEST(DocumentsTwoProcesses, WhatOnePeerIsGivenToDrawTheOtherShows) {
  const fs::path home = fs::temp_directory_path() / ("docpeers-" + std::to_string(getpid()));
  relayserver::RelayServer relay;
  ASSERT_NE(relay.Start(), 0);
  {
    Peer anna("anna", home / "anna", relay.Port());
    Peer ben("ben", home / "ben", relay.Port());
    ASSERT_TRUE(anna.Ready()) << anna.driver.LastError();
    ASSERT_TRUE(ben.Ready()) << ben.driver.LastError();
    ASSERT_TRUE(relay.WaitFor([](const auto& m) { return m.size() == 2 && m[0].joined && m[1].joined; }, 20000));

    anna.ChooseTool(kToolPen);
    std::vector<POINT> stroke;
    for (int i = 0; i < 12; ++i) stroke.push_back({40 + i * 15, 60 + (i % 3) * 20});  // pieces of 10 and 3
    anna.Drag(stroke);
    anna.ChooseTool(kToolLine);
    anna.Drag({{50, 300}, {200, 330}, {400, 360}});
    anna.ChooseTool(kToolFilledEllipse);
    anna.Drag({{300, 100}, {380, 160}, {450, 220}});
    // A text: a click opens the box, typing fills it, the next click commits it.
    anna.ChooseTool(kToolText);
    anna.Drag({{480, 380}});
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = anna.driver.FindControl(anna.view, kTextBoxEditId)) != nullptr; }));
    ASSERT_TRUE(anna.driver.Type(box, "Hello, board"));
    ASSERT_TRUE(anna.driver.Settle(box));
    EXPECT_EQ(anna.driver.Text(box), "Hello, board");
    anna.Drag({{700, 540}});  // below the font strip the box shows along the top
    EXPECT_EQ(anna.driver.FindControl(anna.view, kTextBoxEditId), nullptr) << "committed";
    // Last, a filled rectangle whose paint on ben's screen says everything before it arrived.
    const int watch = ben.driver.WatchPixel(ben.view, {620, 465}, kInk);
    ASSERT_NE(watch, 0) << ben.driver.LastError();
    anna.ChooseTool(kToolFilledRectangle);
    anna.Drag({{600, 450}, {620, 465}, {640, 480}});
    ASSERT_GT(ben.driver.WaitPixel(watch, 20000), 0) << ben.driver.LastError();

    const int drawn = StoredCount(anna.StoreFolder());
    EXPECT_EQ(drawn, 6) << "two stroke pieces, a line, an ellipse, a text and a rectangle";
    ASSERT_TRUE(WaitUntil([&] { return StoredCount(ben.StoreFolder()) == drawn; }));

    const plat::Image mine = anna.ViewPixels((home / "anna.png").string());
    const plat::Image theirs = ben.ViewPixels((home / "ben.png").string());
    ASSERT_GT(mine.width, 0);
    ASSERT_EQ(theirs.width, mine.width);
    ASSERT_EQ(theirs.height, mine.height);
    int differ = 0, inked = 0;
    for (std::size_t i = 0; i < mine.pixels.size(); ++i) {
      differ += mine.pixels[i] != theirs.pixels[i];
      inked += mine.pixels[i] != 0xFFFFFFu;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 1000) << "the drawings are on the screen";

    DrawingPacketStore ours({.memoryMode = [] { return false; }, .pageFolder = [&] { return anna.StoreFolder(); }});
    DrawingPacketStore their({.memoryMode = [] { return false; }, .pageFolder = [&] { return ben.StoreFolder(); }});
    for (int i = 0; i < drawn; ++i) {
      std::vector<unsigned char> a(kDrawingPayloadBytes), b(kDrawingPayloadBytes);
      int ca = 0, cb = 0, la = 0, lb = 0;
      ASSERT_TRUE(ours.Get(1, i, ca, a.data(), la));
      ASSERT_TRUE(their.Get(1, i, cb, b.data(), lb));
      EXPECT_EQ(ca, cb) << i;
      ASSERT_EQ(la, lb) << i;
      EXPECT_EQ(std::memcmp(a.data(), b.data(), static_cast<std::size_t>(la)), 0) << i;
    }
  }
  relay.Stop();
  fs::remove_all(home);
}

}  // namespace
