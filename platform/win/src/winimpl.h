// Internal state of the window layer, shared by its source files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/handle.h"
#include "plat/text.h"
#include "plat/win.h"

#if __has_include("plat/gdi.h")
#include "plat/gdi.h"
#define PLAT_WIN_HAS_GDI 1
#else
#define PLAT_WIN_HAS_GDI 0
#endif

namespace plat::win {

struct ThreadQueue;

struct WindowClass {
  std::string name;  // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<BYTE> extra;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::shared_ptr<ThreadQueue> queue;
  DWORD threadId = 0;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  bool messageOnly = false;
  HWND parent = nullptr;  // child windows only (may be another program's window)
  POINT foreignOrigin{0, 0};  // screen position of a foreign parent's client area
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // z-order, first = top
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::string text;
  RECT rect{};  // relative to the parent's client area (top-level: screen)
  RECT normalRect{};  // rectangle to restore after minimise/maximise
  UINT lastShowCmd = SW_HIDE;
  std::vector<BYTE> extra;
  std::map<std::string, HANDLE> props;
  HRGN region = nullptr;
  // Update region kept as its bounding box in client coordinates.
  bool invalid = false;
  bool eraseNeeded = false;
  RECT invalidRect{};
  // Layered attributes.
  COLORREF layerKey = 0;
  BYTE layerAlpha = 255;
  DWORD layerFlags = 0;
  // Pixels (top-level windows) for painting; shared with the DCs drawing on them.
  std::shared_ptr<std::vector<std::uint32_t>> pixels;
  int pixelWidth = 0;
  int pixelHeight = 0;
  std::atomic<bool> destroying{false};
  std::atomic<bool> created{false};  // WM_NCCREATE accepted
  WindowScrollState scroll[2];  // own scroll bars: horizontal, vertical
  bool menuBand = false;  // a menu bar under the caption (top-level windows)
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD senderThread = 0;
  DWORD senderPid = 0;
  std::shared_ptr<ThreadQueue> senderQueue;  // null for notify (no reply wanted)
  LRESULT result = 0;
  bool done = false;
  bool failed = false;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT periodMs = 0;
  std::uint64_t dueMs = 0;
  TIMERPROC proc = nullptr;
};

// Raw input waiting for its thread: already routed to a window.
struct InputEvent {
  HWND hwnd = nullptr;
  UINT msg = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN..., WM_MOUSEWHEEL, WM_KEYDOWN/UP, WM_CHAR
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  POINT pt{};  // screen position of the mouse
  DWORD time = 0;
  UINT vk = 0;
  bool keyDown = false;
  bool translated = false;  // already turned into its final message (peeked and kept)
  bool passedOn = false;    // handed on by a see-through window of another thread
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  std::vector<Timer> timers;
  bool quitPosted = false;
  int quitCode = 0;
  bool alive = true;
  std::uint64_t wakeSerial = 0;  // bumped by everything that may wake a waiter
  std::atomic<int> invalidWindows{0};  // windows of this thread with an update region
  std::multiset<DWORD> joining;  // threads this thread waits to end
  // Key state as of the last input message this thread retrieved.
  BYTE keyState[256] = {};
  MSG lastMsg{};
  // When this thread last retrieved a message other than a timer's, or when
  // its queue was made (steady milliseconds); what the idle test of the
  // screenshot watcher reads.
  std::atomic<std::uint64_t> lastActivityMs{0};
  std::atomic<bool> waiting{false};   // inside a wait for work
  std::atomic<bool> handling{false};  // a message was retrieved since the last wait
  // Sends currently being served on this thread (innermost last).
  std::vector<std::shared_ptr<SentMessage>> serving;
  // Hover tracking
  HWND hoverWindow = nullptr;
  std::uint64_t hoverDueMs = 0;
  bool hoverArmed = false;
};

// ----- Global state, guarded by Lock()
std::mutex& Lock();
std::shared_ptr<Window> Find(HWND hwnd);  // local window (Lock held or not: takes it)
std::shared_ptr<Window> FindLocked(HWND hwnd);  // Lock held
std::vector<HWND>& TopLevelOrder();  // Lock held; first = top
DWORD ProcessId();

std::shared_ptr<ThreadQueue> CurrentQueue();  // creates on first call
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
void Wake(ThreadQueue& q);  // with q.mutex held
void WakeQueue(const std::shared_ptr<ThreadQueue>& q);

// Window geometry helpers (Lock held).
RECT ScreenRectLocked(const Window& w);
RECT ClientRectInWindowLocked(const Window& w);  // client area relative to the window's top-left
RECT FrameInnerRectLocked(const Window& w);      // inside the frame and caption, scroll bars included
POINT ClientOriginLocked(const Window& w);      // screen position of client (0,0)
bool IsVisibleLocked(const Window& w);
HWND TopLevelOfLocked(HWND hwnd);
// The deepest visible window at a point, passing over `excluded` windows to
// what lies beneath them.
HWND HitTestPointLocked(POINT screen, const std::set<HWND>* excluded = nullptr);

void ForgetThreadWindows(DWORD threadId);
std::map<DWORD, std::shared_ptr<Window>>& AllWindowsLocked();  // by serial, creation order
HWND FocusWindow();    // whatever thread owns it
HWND CaptureWindow();
// DefWindowProc's WM_SETCURSOR: ancestors may claim it, then the class or frame cursor.
LRESULT DefaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam);
HWND ActiveWindow();
std::vector<WindowSummary> LocalTopLevelWindows();
bool LocalSummary(HWND hwnd, WindowSummary* out);

// Messages
LRESULT SendLocalOrForeign(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs, bool* ok);
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);  // on the owner thread
void NotifyWindowChanged(HWND hwnd, const RECT* area = nullptr);
LRESULT SendFromForeign(DWORD senderPid, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool* ok);
bool PostLocal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool front);
void DropTimersOf(HWND hwnd);
void PurgePostedFor(HWND hwnd);
void ReleaseSurface(Window& w);

// Mouse tracking with the capture (defproc.cpp): runs `step` on each message
// until the left button goes up, the capture is lost or `step` says Stop;
// messages `step` leaves (Dispatch) are dispatched as usual.
enum class TrackStep { Dispatch, Handled, Stop };
void TrackWithCapture(HWND hwnd, const std::function<TrackStep(const MSG&)>& step);

// Non-client scroll bars (ncscroll.cpp)
constexpr int SB_HORZ_BAR = 0;
constexpr int SB_VERT_BAR = 1;
// The room of a shown bar in window coordinates (empty when not shown); the
// client area is what `ClientRectInWindowLocked` leaves after the bars.
RECT ScrollBarRectLocked(const Window& w, int bar);
bool HasScrollBarsLocked(const Window& w);
void DrawScrollBars(HWND hwnd);
// WM_NCLBUTTONDOWN on HTHSCROLL / HTVSCROLL: the click and, on the thumb, the drag.
void TrackScrollBarClick(HWND hwnd, int hit, POINT screen);
// The client area changed size without a move (a bar came or went).
void ClientAreaChanged(HWND hwnd);

#if PLAT_WIN_HAS_GDI
void FillSolid(HDC dc, const RECT& r, COLORREF colour);
#endif

// The frame of captioned windows (ncframe.cpp): border, caption bar with the
// window text, and its buttons. Drawn by DefWindowProc on WM_NCPAINT (sent
// after every paint of such a window) and WM_NCACTIVATE.
bool HasPlatformFrame(DWORD style);
// The border widths and caption height a style gives (window.cpp).
void FrameSizes(DWORD style, DWORD exStyle, int* fx, int* fy, int* caption);
void DrawCaptionFrame(HWND hwnd, bool active);
// The caption button under a point in window coordinates (HTCLOSE,
// HTMAXBUTTON, HTMINBUTTON), or 0.
LRESULT CaptionButtonAt(HWND hwnd, POINT window);
// The menu band (menubar.cpp): its height for a window (0: none), whether a
// point in window coordinates is on it, and its drawing on WM_NCPAINT.
int MenuBandHeightLocked(const Window& w);
RECT MenuBandRectLocked(const Window& w);
void DrawMenuBand(HWND hwnd);
void ClickMenuBand(HWND hwnd, POINT screen);
// Whether the window has anything drawn outside its client area on WM_NCPAINT.
bool HasNonClientPaint(HWND hwnd);

// Painting (paint.cpp)
// Sets or clears a window's update region flag, keeping its queue's count right (Lock held).
void SetInvalidLocked(Window& w, bool invalid);
// Which children an invalidation reaches (each wholly): none, those the invalid part
// overlaps when the window does not clip its children (WS_CLIPCHILDREN: its
// drawing may cover them, so they paint again after it), or all of them.
enum class ChildInvalidation { None, Overlapped, All };
void InvalidateLocked(Window& w, const RECT* clientRect, bool erase, ChildInvalidation children);
bool TakePaintMessage(ThreadQueue& q, MSG* out);  // q.mutex NOT held

// Input (input.cpp)
bool TranslateInputEvent(ThreadQueue& q, InputEvent& ev, MSG* out);  // q.mutex NOT held
void ForgetWindowInput(HWND hwnd);
// The mouse is at `pt` (screen): the window under it (or holding the capture)
// becomes the mouse window, and the one it left hears WM_MOUSELEAVE if it
// asked to. Returns the window the mouse messages go to.
HWND FollowMouseTo(POINT pt);
// After the capture ends the window under the mouse is found again: moves
// made while captured went to the capturing window.
void MouseCaptureEnded();
bool TakeHoverMessage(ThreadQueue& q, MSG* out);

// Cross-process (ipc.cpp)
void EnsureEndpoint();
bool ForeignSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT timeoutMs, LRESULT* result);
bool ForeignPost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
bool ForeignSummary(HWND hwnd, WindowSummary* out);
std::vector<WindowSummary> ForeignTopLevelWindows();
bool ForeignAllowed(DWORD pid, HWND target, UINT msg);
// Whole writes and reads on a stream socket; false when it ends or fails.
bool SocketWriteAll(int fd, const void* data, std::size_t n);
bool SocketReadAll(int fd, void* data, std::size_t n);
// Starts the remote test driver when PLMT_TEST_DRIVER names a socket (once).
void EnsureRemoteDriver();
// Changes to another program's window, done by its owner.
bool ForeignSetLong(HWND hwnd, int index, LONG_PTR value, LONG_PTR* old);
bool ForeignSetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
bool ForeignShow(HWND hwnd, int cmd, BOOL* wasVisible);
bool ForeignSetParent(HWND child, HWND parent, POINT parentClientOrigin, HWND* old);
// Makes a local window the child of another program's window.
HWND SetForeignParent(HWND child, HWND foreignParent, POINT parentClientOrigin);
bool IsForeign(HWND hwnd);

// Waits on the calling thread's queue until `done()` (checked with q.mutex
// held), serving sent messages meanwhile unless `serveSends` is false.
// Returns false on time-out.
bool WaitServing(ThreadQueue& q, const std::function<bool()>& done, DWORD timeoutMs, bool serveSends);

// The pumps of plat::PumpUntil / plat::PumpPending. With `asModalLoop`, each
// message is first offered to the preTranslate hook of the innermost modal
// loop running on this thread, as that loop itself would (the test driver
// acting inside a modal loop).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, bool asModalLoop);
void PumpPending(bool asModalLoop);

// Called (test driver) with the window of every modal loop as it starts.
void SetModalStartHook(std::function<void(HWND)> hook);

// Marks a send answered and wakes its sender (no effect when already answered).
void CompleteSent(const std::shared_ptr<SentMessage>& s, LRESULT result, bool failed);

// Serves one sent message (q.mutex NOT held).
void ServeSent(ThreadQueue& q, const std::shared_ptr<SentMessage>& s);

DWORD CurrentThreadId();
SIZE ScreenSize();

}  // namespace plat::win

using plat::WindowSummary;
