// Download progress, dropped files and the working window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "DlgWorkProgress.h"
#include "DownloadProgress.h"
#include "DroppedFiles.h"
#include "plat/clock.h"
#include "plat/testdriver.h"
#include "plat/testhttp.h"

namespace fs = std::filesystem;

namespace {

// Values from WM_APP up are private to the application, so no system message can be mistaken for a
// progress post. Take() filters on exactly this value.
constexpr UINT kProgressMessage = WM_APP + 7;

// A window that records the posted percentages.
class ProgressSink {
 public:
  // The result of RegisterClass is not checked: every sink registers the same name, and creating
  // the window only needs the class to exist. Nothing dispatches to this window, so posts wait in
  // the queue until Take() collects them.
  ProgressSink() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ProgressSinkWindow";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "ProgressSinkWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~ProgressSink() { DestroyWindow(hwnd); }
  // Returns the lParam values in the order they were posted and removes them, so each call sees
  // only what came since the previous one.
  std::vector<LPARAM> Take() {
    std::vector<LPARAM> values;
    MSG msg;
    while (PeekMessage(&msg, hwnd, kProgressMessage, kProgressMessage, PM_REMOVE)) values.push_back(msg.lParam);
    return values;
  }
  HWND hwnd;
};

TEST(DownloadProgressTest, PercentagesCancelAndDeadline) {
  ProgressSink sink;
  CDownloadProgress progress;
  EXPECT_EQ(progress.OnProgress(5, 10, BINDSTATUS_DOWNLOADINGDATA, ""), S_OK);  // no window: nothing posted
  progress.TargetWindow = sink.hwnd;
  progress.Message = kProgressMessage;
  EXPECT_EQ(progress.OnProgress(5, 10, BINDSTATUS_DOWNLOADINGDATA, ""), S_OK);
  EXPECT_EQ(progress.OnProgress(7, 0, BINDSTATUS_DOWNLOADINGDATA, ""), S_OK);
  // Multiplying 4000000000 by 100 does not fit in 32 bits, so the expected 100 also proves that
  // the percentage survives large sizes.
  EXPECT_EQ(progress.OnProgress(4000000000u, 4000000000u, BINDSTATUS_DOWNLOADINGDATA, ""), S_OK);
  // 5 of 10 gives 50, an unknown total of 0 gives 0 instead of a division by zero, and equal
  // values give 100. The first call is absent because no window was set then.
  EXPECT_EQ(sink.Take(), (std::vector<LPARAM>{50, 0, 100}));

  int cancel = 0;
  progress.CancelFlag = &cancel;
  EXPECT_EQ(progress.OnProgress(1, 10, 0, ""), S_OK);
  cancel = 1;
  EXPECT_EQ(progress.OnProgress(1, 10, 0, ""), E_ABORT);
  cancel = 2;  // only 1 stops
  EXPECT_EQ(progress.OnProgress(1, 10, 0, ""), S_OK);
  // Drops the posts of the cancel checks so that the last comparison covers the deadline calls
  // alone.
  sink.Take();

  // Time moves only through Advance(), which makes the deadline exact to the millisecond. The
  // clock is a local, so SetClock(nullptr) must run before it goes out of scope.
  plat::ManualClock clock;
  plat::SetClock(&clock);
  progress.UseDeadline = true;
  progress.DeadlineMs = clock.NowMs() + 1000;
  EXPECT_EQ(progress.OnProgress(1, 10, 0, ""), S_OK);
  clock.Advance(1000);
  // Now the time equals DeadlineMs, and that still passes; one millisecond later the call aborts.
  EXPECT_EQ(progress.OnProgress(1, 10, 0, ""), S_OK);
  clock.Advance(1);
  EXPECT_EQ(progress.OnProgress(1, 10, 0, ""), E_ABORT);
  plat::SetClock(nullptr);
  // Two calls passed, each posting 1 of 10 as 10. The aborted call posts nothing.
  EXPECT_EQ(sink.Take(), (std::vector<LPARAM>{10, 10}));
}

TEST(DownloadProgressTest, CancelFlagStopsARealDownload) {
  plat::TestHttpServer server;
  plat::TestHttpServer::Response slow(200, "application/octet-stream", std::string(40000, 'q'));
  // The stall comes after 10000 of the 40000 bytes, so the transfer is still open when the flag is
  // raised.
  slow.stallAfter = 10000;
  server.Set("/slow", slow);
  server.Set("/fast", plat::TestHttpServer::Response(200, "application/octet-stream", std::string(3000, 'f')));
  char pattern[] = "/tmp/plmt_dlp_XXXXXX";
  // mkdtemp writes the final name into the array, so pattern must be writable and folder may be
  // built only afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;

  ProgressSink sink;
  CDownloadProgress progress;
  progress.TargetWindow = sink.hwnd;
  progress.Message = kProgressMessage;
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/fast").c_str(), (folder / "f").c_str(), 0, &progress), S_OK);
  // Only the last value is checked, since the number of steps before it depends on how the data
  // arrives.
  EXPECT_EQ(sink.Take().back(), 100);

  // The caller's flag is set from another thread while the transfer stalls.
  int cancel = 0;
  progress.CancelFlag = &cancel;
  // The fast download was the first request, so a count of 2 means the server has the slow one.
  // The short sleep then lets the transfer run into its stall.
  std::thread canceller([&] {
    while (server.Requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    __atomic_store_n(&cancel, 1, __ATOMIC_SEQ_CST);
  });
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/slow").c_str(), (folder / "s").c_str(), 0, &progress), E_ABORT);
  canceller.join();
  // An aborted download must not leave a partial file under the target name.
  EXPECT_FALSE(fs::exists(folder / "s"));
  fs::remove_all(folder);
}

// Owns a window that accepts files and the handle of the drop it got.
class DropTarget {
 public:
  explicit DropTarget(const std::vector<std::string>& paths) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DropTargetWindow";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(WS_EX_ACCEPTFILES, "DropTargetWindow", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                          nullptr, nullptr);
    // The drop arrives as a WM_DROPFILES message whose wParam is the drop handle. It is taken
    // straight from the queue, so the window procedure never handles it; without a message, drop
    // stays null.
    plat::DropFilesOn(hwnd, POINT{5, 5}, paths);
    MSG msg;
    if (PeekMessage(&msg, hwnd, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) drop = reinterpret_cast<HDROP>(msg.wParam);
  }
  ~DropTarget() { DestroyWindow(hwnd); }
  HWND hwnd;
  HDROP drop = nullptr;
};

TEST(DroppedFilesTest, WalksThePathsAndFinishesTheDrop) {
  // Comparing with the starting count, not with zero, keeps drops left by other tests out of the
  // result.
  const std::size_t pendingBefore = plat::PendingDropCount();
  {
    DropTarget target({"/tmp/one.txt", "/tmp/Ünïcode name.doc"});
    ASSERT_NE(target.drop, nullptr);
    CDroppedFiles files(target.drop);
    EXPECT_EQ(files.GetCount(), 2u);
    std::string path;
    files.GetCurrentFile(path);
    EXPECT_EQ(path, "/tmp/one.txt");  // before any other call: the first
    files.GetFirstFile(path);
    EXPECT_EQ(path, "/tmp/one.txt");
    files.GetNextFile(path);
    EXPECT_EQ(path, "/tmp/Ünïcode name.doc");
    files.GetCurrentFile(path);
    EXPECT_EQ(path, "/tmp/Ünïcode name.doc");
    // Stepping past the end gives an empty path every time and does not wrap round; only
    // GetFirstFile starts again.
    for (int i = 0; i < 3; ++i) {
      files.GetNextFile(path);
      EXPECT_EQ(path, "");
    }
    files.GetCurrentFile(path);
    EXPECT_EQ(path, "");
    files.GetFirstFile(path);
    EXPECT_EQ(path, "/tmp/one.txt");
  }
  EXPECT_EQ(plat::PendingDropCount(), pendingBefore);

  CDroppedFiles none(nullptr);
  // The text put in beforehand shows that a null drop overwrites the output with an empty path.
  std::string path = "x";
  none.GetFirstFile(path);
  EXPECT_EQ(path, "");
  none.GetCurrentFile(path);
  EXPECT_EQ(path, "");
}

TEST(DlgWorkProgressTest, DefaultsTextAndHiddenCancel) {
  int goOn = 1;
  CDlgWorkProgress dialog(&goOn);
  ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
  CString title;
  dialog.GetWindowText(title);
  EXPECT_STREQ(title, "Working");
  char text[128] = {};
  GetDlgItemText(dialog.GetSafeHwnd(), IDC_WORK_MESSAGE, text, sizeof text);
  EXPECT_STREQ(text, "Click Cancel to cancel the operation");
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL)));
  dialog.SetMessageText("Copying pages");
  GetDlgItemText(dialog.GetSafeHwnd(), IDC_WORK_MESSAGE, text, sizeof text);
  EXPECT_STREQ(text, "Copying pages");
  EXPECT_EQ(dialog.PumpMessages(), 1);
  EXPECT_EQ(goOn, 1);
}

TEST(DlgWorkProgressTest, CancelClearsTheFlagNotifiesAndCloses) {
  ProgressSink notify;
  CWnd notifyWnd;
  // Attach lends the sink's window to the CWnd. Without the Detach below, the CWnd destructor
  // would destroy a window that the sink still owns.
  notifyWnd.Attach(notify.hwnd);
  int goOn = 1;
  {
    CDlgWorkProgress dialog(&goOn, "Uploading", "Sending the file", &notifyWnd, TRUE, kProgressMessage);
    const HWND hwnd = dialog.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    // Escape cancels.
    SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(goOn, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(notify.Take(), (std::vector<LPARAM>{0}));
    dialog.Close();  // a second close does nothing
  }
  notifyWnd.Detach();

  goOn = 1;
  // With no window to notify, cancelling must still clear the flag and close the dialog.
  CDlgWorkProgress alone(&goOn, "Working", nullptr, nullptr, FALSE, kProgressMessage);
  alone.OnCancel();
  EXPECT_EQ(goOn, 0);
  EXPECT_EQ(alone.GetSafeHwnd(), nullptr);
}

TEST(DlgWorkProgressTest, PumpStopsOnQuit) {
  int goOn = 1;
  CDlgWorkProgress dialog(&goOn);
  PostQuitMessage(0);
  EXPECT_EQ(dialog.PumpMessages(), 0);
  MSG msg;
  // Taking the message out also keeps the quit from reaching message loops in later tests.
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // posted again for the outer loop
}

}  // namespace
