// Run-time classes, threads and the application helpers.
#include <gtest/gtest.h>

#include <atomic>

#include "plat/afx.h"
#include "plat/testdriver.h"

namespace {

// CShape carries only run-time type information, while CCircle below can also be created through
// its class record; the test relies on that difference.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)

 public:
  // A value other than zero, so reading 5 back shows that dynamic creation ran the constructor.
  int radius = 5;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

TEST(RuntimeClass, KindsAndDynamicCreation) {
  CCircle circle;
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "CCircle");

  // The caller owns the object that CreateObject returns, hence the delete below.
  CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CCircle));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, made)->radius, 5);
  delete made;

  // A class without dynamic creation makes nothing; lookup by name finds both.
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
  CObject* byName = CRuntimeClass::CreateObject("CWnd");
  ASSERT_NE(byName, nullptr);
  EXPECT_TRUE(byName->IsKindOf(RUNTIME_CLASS(CWnd)));
  delete byName;
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
}

TEST(WorkerThread, EndsAndIsJoinedWithItsExitCode) {
  // Stays 0 if the thread never ran, 1 if it ran with a thread object behind AfxGetThread, -1 if
  // it ran without one. It lives on this stack, so the thread must have ended before the test
  // returns.
  std::atomic<int> ran{0};
  CWinThread* thread = AfxBeginThread(
      [](LPVOID p) -> UINT {
        static_cast<std::atomic<int>*>(p)->store(AfxGetThread() != nullptr ? 1 : -1);
        return 17;
      },
      &ran, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Cleared while the thread is still suspended. A running thread could finish and delete its own
  // object first, and the handle read below would then come from freed memory.
  thread->m_bAutoDelete = FALSE;
  EXPECT_NE(thread->m_nThreadID, 0u);
  thread->ResumeThread();
  // The exit code is final only after the handle is signalled, so the wait comes before
  // GetExitCodeThread.
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 17u);
  EXPECT_EQ(ran.load(), 1);
  delete thread;
}

TEST(WorkerThread, AfxEndThreadLeavesEarly) {
  CWinThread* thread = AfxBeginThread(
      [](LPVOID) -> UINT {
        // Does not return, so the exit code is 5 and not 99. FALSE leaves the thread object alive
        // for the test to delete.
        AfxEndThread(5, FALSE);
        return 99;
      },
      nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 5u);
  delete thread;
}

// A user-interface thread: makes a window, serves its messages, quits.
std::atomic<int> uiInits{0};
// Written by the thread and read by the test; it keeps the old handle value after the window is
// gone, which lets the test check that the handle is dead.
std::atomic<HWND> uiWindow{nullptr};
// Manual reset and initially unsignalled: once set it stays set, so it does not matter whether the
// test starts waiting before or after the window is made.
HANDLE uiReady = CreateEvent(nullptr, TRUE, FALSE, nullptr);

class CUiThread : public CWinThread {
  DECLARE_DYNCREATE(CUiThread)

 public:
  // Runs on the new thread, so that thread owns the window and serves its messages. The handle is
  // stored before the event is set; in the other order the test could wake and read null.
  BOOL InitInstance() override {
    ++uiInits;
    auto* wnd = new CWnd;
    wnd->CreateEx(0, nullptr, "ui", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    m_pMainWnd = wnd;
    uiWindow.store(wnd->m_hWnd);
    SetEvent(uiReady);
    return TRUE;
  }
  int ExitInstance() override {
    // Deleting the object here destroys the window on the thread that owns it. The pointer is
    // cleared before the base class runs, so nothing there can reach the freed object.
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    // The base returns the value carried by WM_QUIT: 3 posted by the test plus 100 gives the 103
    // expected there.
    return CWinThread::ExitInstance() + 100;
  }
};
IMPLEMENT_DYNCREATE(CUiThread, CWinThread)

TEST(UiThread, RunsItsLoopUntilQuit) {
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CUiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  // The window answers sends from this thread once the loop runs.
  ASSERT_EQ(WaitForSingleObject(uiReady, INFINITE), WAIT_OBJECT_0);
  // The length of "ui". The send blocks until the other thread's loop handles it, so the answer
  // also proves that the loop is running.
  EXPECT_EQ(::SendMessage(uiWindow.load(), WM_GETTEXTLENGTH, 0, 0), 2);
  thread->PostThreadMessage(WM_QUIT, 3, 0);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 103u);
  EXPECT_EQ(uiInits.load(), 1);
  EXPECT_FALSE(IsWindow(uiWindow.load()));
  delete thread;

  // Not a thread class: refused.
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
}

TEST(AfxMessageBox, UsesTheProgramTitleAndStringResources) {
  plat::RegisterString(64301, "Saved.");
  plat::test::MessageBoxScript boxes;
  // The script supplies the button each box returns, so nobody has to click. Only the first entry
  // also states a caption.
  boxes.Expect("Delete it?", IDYES, AfxGetAppName()).Expect("Saved.", IDOK);
  EXPECT_EQ(AfxMessageBox("Delete it?", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(AfxMessageBox(64301), IDOK);
  const std::vector<plat::test::BoxRecord> seen = boxes.Boxes();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(seen[0].caption, AfxGetAppName());
  EXPECT_STRNE(AfxGetAppName(), "");
}

}  // namespace

namespace {

// A main window that lives on the heap and goes with its window.
class CMainWindow : public CWnd {
 protected:
  // The last call a window makes on its object, so nothing may touch the object afterwards. It
  // must come from new, as it does in InitInstance.
  void PostNcDestroy() override { delete this; }
};

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("Test Program") {}
  bool initOk = true;
  int exits = 0;
  BOOL InitInstance() override {
    auto* wnd = new CMainWindow;
    wnd->CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    // Must be set before the close is handled: the end of the window counts as the end of the
    // program only if it is the main window.
    m_pMainWnd = wnd;
    // Closing the main window destroys it, and that ends the program.
    if (initOk) wnd->PostMessage(WM_CLOSE);
    return initOk;
  }
  int ExitInstance() override {
    ++exits;
    // Holds on both paths: by now the window has been destroyed and the pointer to the
    // self-deleted object cleared.
    EXPECT_EQ(m_pMainWnd, nullptr);
    return CWinApp::ExitInstance() + 40;
  }
};

TEST(Application, WinMainRunsInitLoopAndExit) {
  {
    // The application object is the current one from its constructor to its destructor, so each
    // one gets its own block.
    CTestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    char arg0[] = "prog", arg1[] = "-x", arg2[] = "y";
    char* argv[] = {arg0, arg1, arg2};
    // The loop ends with 0 and ExitInstance adds 40.
    EXPECT_EQ(AfxWinMain(3, argv), 40);
    EXPECT_EQ(app.exits, 1);
    EXPECT_STREQ(app.m_lpCmdLine, "-x y");
    EXPECT_STREQ(AfxGetAppName(), "Test Program");
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    // A failed start skips the loop but still runs the exit processing.
    CTestApp app;
    app.initOk = false;
    char arg0[] = "prog";
    char* argv[] = {arg0};
    AfxWinMain(1, argv);
    EXPECT_EQ(app.exits, 1);
    MSG leftover;
    // Destroying the main window may leave a WM_QUIT queued with no loop to take it; left there,
    // it would end the next message loop on this thread at once.
    PeekMessage(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
}

}  // namespace
