// CreatorThread: a hidden message-only window per component, and a queue of
// calls it runs when its message arrives.
#include "plat/comevents.h"

#include <deque>
#include <map>
#include <mutex>

#include "plat/kernel.h"
#include "plat/win.h"

namespace plat {

struct CreatorThread::State {
  std::mutex lock;
  std::deque<std::function<void()>> waiting;
  HWND window = nullptr;
  DWORD thread = 0;
  bool closed = false;

  // Runs every waiting call, one at a time, outside the lock (a call may hand
  // over more, or end the component).
  void Drain() {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (closed || waiting.empty()) return;
        call = std::move(waiting.front());
        waiting.pop_front();
      }
      call();
    }
  }
};

namespace {

constexpr char kClassName[] = "PlatComEvents";
constexpr UINT kRunMessage = WM_APP + 0x2C3;

// The state of each window, looked up under a lock so that a message that
// arrives after its component is gone finds nothing.
std::mutex g_windowsLock;
std::map<HWND, std::weak_ptr<CreatorThread::State>> g_windows;

LRESULT CALLBACK EventWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunMessage) return DefWindowProc(hwnd, message, wParam, lParam);
  std::shared_ptr<CreatorThread::State> state;
  {
    std::lock_guard<std::mutex> hold(g_windowsLock);
    auto found = g_windows.find(hwnd);
    if (found != g_windows.end()) state = found->second.lock();
  }
  if (state) state->Drain();
  return 0;
}

void RegisterEventClass() {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = EventWindowProc;
    wc.lpszClassName = kClassName;
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

CreatorThread::CreatorThread() : state_(std::make_shared<State>()) {
  RegisterEventClass();
  state_->thread = GetCurrentThreadId();
  state_->window = CreateWindowEx(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::lock_guard<std::mutex> hold(g_windowsLock);
  if (state_->window) g_windows[state_->window] = state_;
}

CreatorThread::~CreatorThread() {
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->closed = true;
    dropped.swap(state_->waiting);
  }
  {
    std::lock_guard<std::mutex> hold(g_windowsLock);
    g_windows.erase(state_->window);
  }
  if (!state_->window) return;
  // A window is destroyed by its own thread.
  if (IsCurrent()) DestroyWindow(state_->window);
  else PostMessage(state_->window, WM_CLOSE, 0, 0);
}

bool CreatorThread::IsCurrent() const { return GetCurrentThreadId() == state_->thread; }

void CreatorThread::Run(std::function<void()> call) {
  // A call may end the component and this object with it: keep the state.
  const std::shared_ptr<State> state = state_;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->closed) return;
    state->waiting.push_back(std::move(call));
  }
  if (GetCurrentThreadId() == state->thread) state->Drain();
  else PostMessage(state->window, kRunMessage, 0, 0);
}

void RaiseOnCreator(CreatorThread& thread, ConnectionPoint& point, DISPID id, const std::vector<VARIANT>& arguments) {
  // The copies and the reference travel with the call and go with it.
  struct Event {
    ComPtr<IConnectionPoint> point;
    std::vector<VARIANT> arguments;
    ~Event() {
      for (VARIANT& v : arguments) VariantClear(&v);
    }
  };
  auto event = std::make_shared<Event>();
  event->point = ComPtr<IConnectionPoint>(&point);
  event->arguments.resize(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    VariantInit(&event->arguments[i]);
    VariantCopy(&event->arguments[i], &arguments[i]);
  }
  thread.Run([event, &point, id] { point.FireDispatch(id, event->arguments); });
}

}  // namespace plat
