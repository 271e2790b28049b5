// Two processes: this test draws a pen stroke, a line, a filled ellipse and
// a text in a page view of its own, which sends them through the relay server; a
// docpeer in another process applies them. Its drawing bitmap then has the
// same pixels, and its "1.ini" the same commands and payloads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "DocumentTestSupport.h"
#include "FakeDocumentRoom.h"
#include "PLMTRUDPorxy.h"
#include "PeerRoom.h"
#include "ViewDoc.h"
#include "plat/testdriver.h"
#include "relayserver/RelayServer.h"

namespace {

pid_t StartPeer(const std::vector<std::string>& args, const std::string& home) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("PLMT_DISPLAY", "headless", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(DOCPEER_PROGRAM)};
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(DOCPEER_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// The exit code, or -1 when it did not end within `seconds` (then it is killed).
int WaitForExit(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(DocumentsTwoProcesses, APeerShowsWhatIsDrawnHere) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("docpeer-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "store");
  chmod(home.c_str(), 0700);
  relayserver::RelayServer relay;
  ASSERT_NE(relay.Start(), 0);
  const std::string dump = (home / "ben.png").string();
  const pid_t ben = StartPeer({"--user", "ben", "--room", "101", "--relay", std::to_string(relay.Port()), "--store",
                               (home / "store").string(), "--dump", dump, "--dump-after", "5"},
                              home.string());
  ASSERT_TRUE(relay.WaitFor([](const auto& m) { return m.size() == 1 && m[0].joined; }, 20000)) << "the peer joined";

  ASSERT_EQ(PLMTRUDProxy_Init(nullptr, home.c_str(), relay.Port()), 1);
  PLMTRUDProxy_SetSelfInfo("anna", 1);
  char address[32] = {};
  int port = 0;
  ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(101), 1);
  ASSERT_TRUE(relay.WaitFor([](const auto& m) { return m.size() == 2 && m[0].joined && m[1].joined; }, 20000));

  docs_test::FakeDocumentRoom room;
  room.ownId = "anna";
  room.selfLecturer = true;
  room.controllers.Add("anna");
  WhiteboardEnvironment environment;  // as docpeer's
  PageList pages;
  pages.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, "");
  DrawingPacketStore store({.memoryMode = [] { return true; }, .pageFolder = [] { return std::string("/nonexistent"); }});
  DrawingToolState tools;
  tools.colour = RGB(0, 0, 200);
  tools.width = 3;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "anna", WS_POPUP | WS_VISIBLE, CRect(0, 0, 820, 640), nullptr, 0));
  auto* view = new CViewDoc;
  view->Attach(environment, room, pages, store, TheDocumentTransport(), tools);
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CRect(0, 0, 800, 600), &frame, 1));
  view->SendMessage(WM_INITIALUPDATE, 0, 0);
  ASSERT_TRUE(view->ShowPageId(1));
  auto drag = [&](int tool, std::vector<POINT> points) {
    tools.tool = tool;
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(points.front().x, points.front().y));
    for (std::size_t i = 1; i < points.size(); ++i)
      view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(points[i].x, points[i].y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(points.back().x, points.back().y));
  };
  std::vector<POINT> stroke;
  for (int i = 0; i < 12; ++i) stroke.push_back({40 + i * 15, 60 + (i % 3) * 20});  // pieces of 10 and 2
  drag(kToolPen, stroke);
  drag(kToolLine, {{50, 300}, {400, 360}});
  drag(kToolFilledEllipse, {{300, 100}, {450, 220}});
  // A text: a click opens the box, the next click commits it.
  drag(kToolText, {{480, 380}});
  ASSERT_NE(view->TextBox(), nullptr);
  view->TextBox()->Edit().ReplaceSel("Hello, board", FALSE);
  drag(kToolText, {{20, 20}});
  ASSERT_EQ(view->TextBox(), nullptr);

  EXPECT_EQ(WaitForExit(ben, 30), 0);
  plat::Image theirs;
  ASSERT_TRUE(plat::LoadImageFile(dump, &theirs));
  plat::Image mine;
  MemoryBitmap* drawing = view->Canvas().Drawing();
  ASSERT_TRUE(plat::ImageFromDC(drawing->Dc(), RECT{0, 0, drawing->Width(), drawing->Height()}, &mine));
  ASSERT_EQ(theirs.width, mine.width);
  ASSERT_EQ(theirs.height, mine.height);
  int differ = 0;
  for (std::size_t i = 0; i < mine.pixels.size(); ++i) differ += (mine.pixels[i] & 0xFFFFFF) != (theirs.pixels[i] & 0xFFFFFF);
  EXPECT_EQ(differ, 0);

  DrawingPacketStore theirStore({.memoryMode = [] { return false; }, .pageFolder = [&] { return (home / "store").string(); }});
  ASSERT_EQ(theirStore.GetCount(1), store.GetCount(1));
  for (int i = 0; i < store.GetCount(1); ++i) {
    std::vector<unsigned char> a(kDrawingPayloadBytes), b(kDrawingPayloadBytes);
    int ca = 0, cb = 0, la = 0, lb = 0;
    ASSERT_TRUE(store.Get(1, i, ca, a.data(), la));
    ASSERT_TRUE(theirStore.Get(1, i, cb, b.data(), lb));
    EXPECT_EQ(ca, cb);
    ASSERT_EQ(la, lb);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), static_cast<std::size_t>(la)), 0);
  }
  frame.DestroyWindow();
  PLMTRUDProxy_Release();
  relay.Stop();
  std::filesystem::remove_all(home);
}

}  // namespace
