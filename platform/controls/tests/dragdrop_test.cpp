/*
 * Drops files on a small popup window and checks what its window procedure reads from the drop
 * handle. DropTarget copies paths, point and a deliberately short read into g_received, then
 * finishes the drop; the tests compare that record. A drop is delivered as a message, so the queue
 * must be pumped before g_received is checked. One test starts from a screen point, the other from
 * the child window under the pointer, and both expect the accepting parent to receive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/display.h"
#include "plat/dragdrop.h"
#include "view_host.h"

namespace {

struct Received {
  std::vector<std::string> paths;
  POINT point{};
  BOOL inClient = FALSE;
  std::string cut;  // the second path read into a small buffer
  int drops = 0;
};
Received g_received;

LRESULT CALLBACK DropTarget(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_DROPFILES) return DefWindowProc(hwnd, msg, wParam, lParam);
  auto drop = reinterpret_cast<HDROP>(wParam);
  ++g_received.drops;
  g_received.paths.clear();
  // The index 0xFFFFFFFF asks for the number of files instead of a path.
  const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // With a null buffer the call returns the length without the terminator, hence the + 1; the
    // second call returns the copied length, and resize drops the extra byte again.
    std::string path(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
    path.resize(DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size())));
    g_received.paths.push_back(path);
  }
  // Six bytes leave room for five and the terminator. "/tmp/" fills those five, so the three-byte
  // character after it must be left out whole rather than cut in the middle.
  char small[6] = {};
  DragQueryFile(drop, 1, small, sizeof small);
  g_received.cut = small;
  g_received.inClient = DragQueryPoint(drop, &g_received.point);
  // Releases the drop, which is why the tests then expect PendingDropCount to be 0. Everything
  // needed has been copied out by now.
  DragFinish(drop);
  return 0;
}

HWND CreateDropTarget() {
  // The static initialiser registers the class once, though both tests create a window of it.
  static const ATOM registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = &DropTarget;
    wc.lpszClassName = "DropTargetTest";
    return RegisterClass(&wc);
  }();
  (void)registered;
  // The record is global, so counts and paths from an earlier test must be cleared.
  g_received = Received{};
  return CreateWindowEx(0, "DropTargetTest", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr, nullptr,
                        nullptr);
}

TEST(DragDrop, FilesDroppedOnAnAcceptingWindowArriveWithTheirPointAndAreFinished) {
  HWND target = CreateDropTarget();
  HWND child = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, target, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);

  // Nobody accepts yet.
  EXPECT_FALSE(plat::DropFiles(POINT{130, 130}, {"/tmp/a.txt"}));
  DragAcceptFiles(target, TRUE);
  EXPECT_TRUE(GetWindowLong(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // Over the child: its accepting parent gets the drop, in its own coordinates.
  ASSERT_TRUE(plat::DropFiles(POINT{130, 130}, {"/tmp/a.txt", "/tmp/가나다.txt"}));
  plat::PumpPending();
  ASSERT_EQ(g_received.drops, 1);
  EXPECT_EQ(g_received.paths, (std::vector<std::string>{"/tmp/a.txt", "/tmp/가나다.txt"}));
  EXPECT_EQ(g_received.cut, "/tmp/");  // "가" would not fit whole
  // The window stands at (100, 100) without a border, so screen 130 becomes 30. In the child's
  // coordinates, which start 10 further in, it would be 20.
  EXPECT_EQ(g_received.point.x, 30);
  EXPECT_EQ(g_received.point.y, 30);
  EXPECT_TRUE(g_received.inClient);
  EXPECT_EQ(plat::PendingDropCount(), 0u);

  DragAcceptFiles(target, FALSE);
  EXPECT_FALSE(plat::DropFiles(POINT{130, 130}, {"/tmp/b.txt"}));
  // Naming the window directly does not get round the missing acceptance.
  EXPECT_FALSE(plat::DropFilesOn(target, POINT{1, 1}, {"/tmp/b.txt"}));
  // A handle that is gone answers nothing.
  EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
  DestroyWindow(target);
}

// What the display hands on (one call per drop, the window under the point)
// reaches the accepting window as one WM_DROPFILES.
TEST(DragDrop, DropsFromTheDisplayBecomeDropMessages) {
  HWND target = CreateDropTarget();
  HWND child = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, target, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);

  // The call reports success although no window accepts; the files must then be discarded, as the
  // two checks below confirm.
  EXPECT_TRUE(plat::DeliverFileDrop(child, POINT{125, 140}, {"/tmp/x.png"}));
  plat::PumpPending();
  EXPECT_EQ(g_received.drops, 0) << "nothing accepts files yet";
  EXPECT_EQ(plat::PendingDropCount(), 0u);

  DragAcceptFiles(target, TRUE);
  EXPECT_FALSE(plat::DeliverFileDrop(child, POINT{125, 140}, {})) << "a drop without files is no drop";
  ASSERT_TRUE(plat::DeliverFileDrop(child, POINT{125, 140}, {"/tmp/x.png", "/tmp/sub dir/y.txt", "/tmp/z"}));
  plat::PumpPending();
  ASSERT_EQ(g_received.drops, 1);
  EXPECT_EQ(g_received.paths, (std::vector<std::string>{"/tmp/x.png", "/tmp/sub dir/y.txt", "/tmp/z"}));
  // Screen (125, 140) less the window's corner (100, 100) gives (25, 40).
  EXPECT_EQ(g_received.point.x, 25);
  EXPECT_EQ(g_received.point.y, 40);
  EXPECT_EQ(plat::PendingDropCount(), 0u);
  DestroyWindow(target);
}

}  // namespace
