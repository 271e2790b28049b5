// Kernel services: threads, events, mutexes, semaphores, waits, critical
// sections, interlocked helpers, processes, dynamic libraries and time.
//
// Waits read the platform clock (plat/clock.h), so a test that installs a
// ManualClock drives every time-out by advancing it. A wait that blocks on a
// thread handle tells the window layer through plat::NotifyThreadJoin.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plat/handle.h"
#include "plat/types.h"

// ---------------------------------------------------------------------------
// Threads

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// Starts `start(parameter)` on a new thread; the handle is waitable and signals
// when the thread ends. `stackSize` 0 takes the default. With CREATE_SUSPENDED
// the function runs only after ResumeThread. nullptr on failure.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Lets a suspended thread run once its suspend count reaches 0. Returns the
// previous suspend count, (DWORD)-1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
// Ends the calling thread with `exitCode` (its stack unwinds).
[[noreturn]] void ExitThread(DWORD exitCode);
// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// A handle that stands for the calling thread (for the priority and id calls).
HANDLE GetCurrentThread();
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// The system thread id (as GetCurrentThreadId reports it inside that thread).
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Sleeps for real time (not the platform clock); 0 yields the processor.
void Sleep(DWORD milliseconds);

namespace plat {

// CreateThread for a callable. Same handle semantics.
HANDLE StartThread(std::function<DWORD()> body, int priority = THREAD_PRIORITY_NORMAL, bool suspended = false,
                   DWORD* threadId = nullptr);

}  // namespace plat

// ---------------------------------------------------------------------------
// Waits

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// Waits on an event, mutex, semaphore, thread or process. WAIT_OBJECT_0 when it
// is signalled (a mutex then belongs to the caller, an auto-reset event is reset,
// a semaphore count taken), WAIT_ABANDONED for a mutex whose owner thread ended
// holding it (now owned by the caller), WAIT_TIMEOUT after `milliseconds` of
// platform-clock time, WAIT_FAILED for a handle that cannot be waited on.
// While it blocks on a running thread's handle, the wait brackets the block with
// plat::NotifyThreadJoin(threadId, true) and (threadId, false).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Any: WAIT_OBJECT_0 + i of the first signalled handle (lowest index).
// All: WAIT_OBJECT_0 once every handle is signalled at the same moment; all are
// then taken together. WAIT_ABANDONED_0 + i where a mutex was abandoned.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---------------------------------------------------------------------------
// Events, mutexes, semaphores

// A name is accepted and ignored for events and semaphores (they live in this
// process only).
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// An unnamed mutex lives in this process. A named mutex also marks its name
// machine-wide for the user: it holds a lock file in the user's runtime folder
// for as long as this process keeps a handle of that name open (the system drops
// the lock when the process dies). When another process already holds the name,
// or this process has it open already, the call still returns a handle and sets
// the last error to ERROR_ALREADY_EXISTS (and `initialOwner` is not granted).
// Ownership (wait/release) is per process.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// FALSE (ERROR_NOT_OWNER) when the caller does not own it.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

namespace plat {

// Folder for per-user run-time files (lock files, sockets), private (0700):
// $XDG_RUNTIME_DIR/palomet, else <home>/.cache/palomet/run; when neither can be
// used safely (a link, another user's folder), a private fallback folder,
// said in the platform log. Empty text only when no folder can be made.
std::string RuntimeFolder();

}  // namespace plat

// ---------------------------------------------------------------------------
// Critical sections: re-entrant by the owning thread.

struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// ---------------------------------------------------------------------------
// Interlocked helpers (sequentially consistent). Each returns what the usual
// function of that name returns: the new value for Increment/Decrement, the
// previous value for the others.

inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---------------------------------------------------------------------------
// Processes

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define SYNCHRONIZE 0x00100000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

#define CREATE_NO_WINDOW 0x08000000u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u

#define STARTF_USESHOWWINDOW 0x00000001u

struct STARTUPINFO {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program detached (own session, standard streams on /dev/null, no
// handles inherited), never through a shell. The command line is split into
// arguments by the usual quoting rules (plat::SplitCommandLine); when
// `applicationName` is given it is the program and the command line holds its
// arguments (a first word naming the same program is dropped); otherwise the
// first word is the program. A program without a folder is looked up on PATH; a
// "name.exe" that does not exist is tried as "name". hProcess (waitable) and
// hThread (a second handle of the same process) are for the caller to close.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
// A handle of a running process of this user (signal permission is the access
// check); nullptr with ERROR_INVALID_PARAMETER when there is no such process,
// ERROR_ACCESS_DENIED when it belongs to someone else.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE while the process runs; then its exit status (128 + signal for a
// process killed by a signal, the code given to TerminateProcess when this
// process ended it). The status of a process this process did not start is 0.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process at once. FALSE (ERROR_ACCESS_DENIED) when it has ended already.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);

namespace plat {

// Splits a command line into words: blanks separate words, double quotes group,
// 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

struct ProcessStart {
  std::string program;            // path, or a name looked up on PATH
  std::vector<std::string> args;  // arguments after the program name
  std::string workingFolder;      // empty: the caller's
};
// Starts the program detached as CreateProcess does. Returns the waitable
// process handle (nullptr with the last error set on failure) and its id.
HANDLE StartProcess(const ProcessStart& start, DWORD* processId = nullptr);
// Starts the program and waits until it ends. Its exit status, or -1 when it
// could not be started.
int RunProcessAndWait(const ProcessStart& start);

struct ProcessEntry {
  DWORD pid;
  DWORD parentPid;
  std::string exeName;  // file name of the executable ("sleep")
  std::string exePath;  // full path when readable, else empty
};
// Every process visible in /proc, in ascending id order.
std::vector<ProcessEntry> ListProcesses();
std::vector<DWORD> ListProcessIds();
// The process that started `pid`; 0 when the process is gone or unreadable.
DWORD GetParentProcessId(DWORD pid);
// Processes whose executable file name equals `exeName` without regard to case;
// "name.exe" also matches an executable called "name".
std::vector<DWORD> FindProcessesByName(const std::string& exeName);

// Opens a URL, folder or document with the desktop's handler (xdg-open),
// passing it as a single argument. False when the handler could not be started.
bool ShellOpen(const std::string& target);

}  // namespace plat

// ---------------------------------------------------------------------------
// Shell start of files, programs and addresses

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// The "open" verb (or none): an executable file (a "name.exe" that does not
// exist stands for "name") is started detached with `parameters` split into
// arguments; an address ("scheme://...", "mailto:"), a folder or a document is
// handed to plat::ShellOpen and `parameters` are not used. The show command is
// not used. Returns a value above 32 on success, SE_ERR_FNF for a missing file,
// SE_ERR_NOASSOC for another verb or when no handler could be started.
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
// As ShellExecute; with SEE_MASK_NOCLOSEPROCESS, hProcess receives the started
// program's handle (for the caller to close), or nullptr when a handler opened
// an address or document. hInstApp holds the ShellExecute result.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);

// ---------------------------------------------------------------------------
// Dynamic libraries

// "Name.dll" (optionally with a folder) is found as lib<Name>.so, first in the
// program folder (name compared without regard to case), then on the system
// search path; a name ending in ".so" is used as it is. A library that does not
// exist (every system DLL name) gives nullptr and ERROR_MOD_NOT_FOUND.
HMODULE LoadLibrary(LPCSTR fileName);
// nullptr and ERROR_PROC_NOT_FOUND when the library has no such symbol.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// ---------------------------------------------------------------------------
// Time

// FILETIME: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
void GetSystemTime(SYSTEMTIME* systemTime);
void GetLocalTime(SYSTEMTIME* localTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// FALSE for a field out of range (month 13, February 30, hour 24, ...).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// Convert with the local zone's offset at that moment (daylight saving included).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

namespace plat {

// The 64-bit count of a FILETIME and back.
ULONGLONG FileTimeToValue(const FILETIME& fileTime);
FILETIME FileTimeFromValue(ULONGLONG value);

// strftime over a calendar time (the day of week and the day of year are
// computed from the date, so only year to second need be set).
std::string FormatTime(const char* format, const SYSTEMTIME& time);

}  // namespace plat
