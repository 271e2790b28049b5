// CWinThread, AfxBeginThread, CWinApp and the application-wide helpers.
#include <unistd.h>

#include <atomic>
#include <string>

#include "plat/afx.h"
#include "plat/signals.h"

namespace {

// Runs framework threads and the application object. A thread starts in threadEntry, which records
// its object in tlsThread, runs either a plain function or InitInstance and Run, and then cleans
// up. Run alternates idle work with PumpMessage until WM_QUIT arrives. The application object
// registers itself in theApp when constructed, so it must exist before AfxWinMain, which runs it
// on the calling thread. The Afx helpers look at the current thread first and fall back on the
// application.
thread_local CWinThread* tlsThread = nullptr;
std::atomic<CWinApp*> theApp{nullptr};
// Null means that no separate module was set, and AfxGetResourceHandle then uses the instance
// handle.
std::atomic<HINSTANCE> resourceHandle{nullptr};

// Thrown by AfxEndThread to leave the thread's function; caught at its entry.
struct ThreadEnd {
  UINT exitCode;
  BOOL deleteThread;
};

std::string programName() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned count.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "";
  std::string p(path, static_cast<size_t>(n));
  // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
  p = p.substr(p.rfind('/') + 1);
  const auto dot = p.rfind('.');
  // Drops the last extension: "editor.bin" becomes "editor". A leading dot is not an extension, so
  // ".tool" stays whole.
  return dot == std::string::npos || dot == 0 ? p : p.substr(0, dot);
}

DWORD threadEntry(LPVOID param) {
  auto* thread = static_cast<CWinThread*>(param);
  tlsThread = thread;
  UINT exitCode = 0;
  BOOL deleteThread = TRUE;
  try {
    if (thread->m_pfnThreadProc) {
      exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
    } else {
      // Run calls ExitInstance itself when the loop ends, so it is called here only if
      // InitInstance refused.
      exitCode = static_cast<UINT>(thread->InitInstance() ? thread->Run() : thread->ExitInstance());
    }
  } catch (const ThreadEnd& end) {
    exitCode = end.exitCode;
    deleteThread = end.deleteThread;
  }
  // Temporary windows are kept per thread, so they must be dropped on this thread. Delete comes
  // last because it may free the object, and after it only the local exitCode is used.
  CWnd::DeleteTempMap();
  tlsThread = nullptr;
  if (deleteThread) thread->Delete();
  return exitCode;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  if (m_hThread && m_hThread != GetCurrentThread()) CloseHandle(m_hThread);
  // Keeps AfxGetThread from returning a destroyed object when it dies on its own thread.
  if (tlsThread == this) tlsThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, void*) {
  // Always start suspended so that the object is complete before the thread
  // can look at it (or delete it).
  DWORD id = 0;
  m_hThread = ::CreateThread(nullptr, stackSize, threadEntry, this, flags | CREATE_SUSPENDED, &id);
  if (!m_hThread) return FALSE;
  // The id is stored before the thread is resumed. After ResumeThread the members are not touched
  // again, because the thread may finish and delete the object.
  m_nThreadID = id;
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() { return FALSE; }

// When the loop ended with WM_QUIT, wParam holds the code given to PostQuitMessage.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

CWnd* CWinThread::GetMainWnd() {
  if (m_pActiveWnd) return m_pActiveWnd;
  return m_pMainWnd;
}

// With m_bAutoDelete off, whoever created the object must delete it.
void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg->hwnd) return FALSE;
  CWnd* main = GetMainWnd();
  return CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, pMsg);
}

BOOL CWinThread::PumpMessage() {
  // GetMessage returns 0 for WM_QUIT, which ends the loop in Run.
  if (!GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // A message that was consumed in pre-translation must be neither translated nor dispatched.
  if (!AfxPreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG count) {
  // Done only on the first pass of an idle period. Pointers from CWnd::FromHandle must therefore
  // not be kept across messages. An override that skips this call lets temporary objects pile up.
  if (count <= 0) CWnd::DeleteTempMap();
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Timer ticks and paints come by themselves; they do not start idle work again.
  return pMsg->message != WM_TIMER && pMsg->message != WM_PAINT;
}

// Idle passes are numbered 0, 1, 2 and so on while the queue is empty and OnIdle asks for more.
// Once it returns FALSE, PumpMessage blocks until a message arrives. PM_NOREMOVE leaves the
// message in the queue for PumpMessage to fetch.
int CWinThread::Run() {
  bool idle = true;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    while (idle && !PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      // m_msgCur still holds the message just pumped. Timer and paint messages leave idle
      // unchanged, so a ticking timer does not restart idle work.
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

namespace {
CWinThread* startThread(CWinThread* thread, int priority, UINT stackSize, DWORD flags) {
  // The thread is created suspended whatever the caller asked, so its priority is set before it
  // runs any code.
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  // Once resumed, a thread with m_bAutoDelete set may end and free its object before the caller
  // sees the pointer. Pass CREATE_SUSPENDED to use the object first.
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags, void*) {
  if (!proc) return nullptr;
  return startThread(new CWinThread(proc, param), priority, stackSize, flags);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD flags, void*) {
  // The class is checked before the cast below, which itself verifies nothing.
  if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* thread = static_cast<CWinThread*>(threadClass->CreateObject());
  if (!thread) return nullptr;
  return startThread(thread, priority, stackSize, flags);
}

void AfxEndThread(UINT exitCode, BOOL deleteThread) {
  // Throwing unwinds the stack, so destructors run and threadEntry does its cleanup. The
  // application's own thread and threads without an object have no such catch and leave through
  // ExitThread.
  if (tlsThread && tlsThread != theApp.load()) throw ThreadEnd{exitCode, deleteThread};
  ExitThread(exitCode);
}

CWinThread* AfxGetThread() {
  if (tlsThread) return tlsThread;
  CWinApp* app = theApp.load();
  // Covers the time when the application object exists but tlsThread is not set, as before
  // AfxWinMain. Other threads get null.
  return app && app->m_nThreadID == GetCurrentThreadId() ? app : nullptr;
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
  if (CWinThread* thread = AfxGetThread()) return thread->PreTranslateMessage(pMsg);
  return pMsg->hwnd ? CWnd::WalkPreTranslateTree(nullptr, pMsg) : FALSE;
}

// ---- the application ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCTSTR appName) {
  if (appName) {
    m_appName = appName;
    m_pszAppName = m_appName.c_str();
  }
  // The application object is not deleted by the framework, so Delete must leave it alone.
  m_bAutoDelete = FALSE;
  m_nThreadID = GetCurrentThreadId();
  m_hInstance = plat::ProgramModule();
  theApp.store(this);
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears theApp only if it still names this object, so a later application object stays
  // registered.
  theApp.compare_exchange_strong(self, nullptr);
  m_hThread = nullptr;  // never owned a handle
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

CWinApp* AfxGetApp() { return theApp.load(); }

// A worker thread without a window of its own gets the application's main window.
CWnd* AfxGetMainWnd() {
  if (CWinThread* thread = AfxGetThread()) {
    if (CWnd* main = thread->GetMainWnd()) return main;
  }
  CWinApp* app = theApp.load();
  return app ? app->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
  CWinApp* app = theApp.load();
  return app && app->m_hInstance ? app->m_hInstance : plat::ProgramModule();
}

HINSTANCE AfxGetResourceHandle() {
  HINSTANCE handle = resourceHandle.load();
  return handle ? handle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance) { resourceHandle.store(instance); }

LPCTSTR AfxGetAppName() {
  CWinApp* app = theApp.load();
  if (app && app->m_pszAppName) return app->m_pszAppName;
  static const std::string name = programName();
  return name.c_str();
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  // The main window may already be gone, and the box is then shown without an owner.
  HWND owner = main && main->m_hWnd && IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
  return ::MessageBox(owner, text ? text : "", AfxGetAppName(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  const std::string* text = plat::FindStringResource(stringId, AfxGetResourceHandle());
  return AfxMessageBox(text ? text->c_str() : "", type, helpId);
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = theApp.load();
  if (!app) return -1;
  // Static because m_lpCmdLine keeps pointing into it. The pointer is taken after the loop, since
  // appending can move the text. Arguments are joined by single spaces, so x and "y z" become x y
  // z without the quotes.
  static std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  static const std::string exeName = programName();
  app->m_lpCmdLine = commandLine.data();
  app->m_pszExeName = exeName.c_str();
  // A name given to the constructor takes precedence over the program's file name.
  if (!app->m_pszAppName) app->m_pszAppName = app->m_pszExeName;
  app->m_nThreadID = GetCurrentThreadId();
  tlsThread = app;
  // Ctrl+C and SIGTERM close the main window the way the user would.
  plat::CloseMainWindowOnSignals([app] {
    // The window is looked up when the signal is handled, so one created later in InitInstance is
    // found too.
    CWnd* main = app->m_pMainWnd;
    return main ? main->m_hWnd : HWND{};
  });
  int exitCode = 0;
  if (!app->InitInstance()) {
    // A window that InitInstance created before it failed is destroyed here, because the message
    // loop will not run.
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    exitCode = app->ExitInstance();
  } else {
    exitCode = app->Run();
  }
  tlsThread = nullptr;
  return exitCode;
}
