// Message costs: a cross-thread SendMessage round trip and PostMessage throughput.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "plat/win.h"

namespace {

// Times three ways to deliver a message to one window procedure: a send to another thread, a send
// within the calling thread, and batches of posts. The cross-thread cases use a LoopThread, whose
// constructor returns once its window handle is published and whose destructor posts a stop
// message and joins. A post brings back no result, so completion is read from a shared counter.
constexpr UINT kWork = WM_USER + 1;
constexpr UINT kStop = WM_USER + 2;
constexpr UINT kCount = WM_USER + 3;

std::atomic<long> g_counted{0};

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kWork) return static_cast<LRESULT>(wParam + 1);
  if (msg == kCount) {
    g_counted.fetch_add(1, std::memory_order_release);
    return 0;
  }
  if (msg == kStop) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* ClassName() {
  // Benchmark and loop threads both come here; the static initializer runs once, so the class is
  // not registered twice.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "BenchWindow";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return "BenchWindow";
}

// A window on a thread of its own, running an ordinary message loop.
class LoopThread {
 public:
  LoopThread() {
    thread_ = std::thread([this] {
      HWND w = CreateWindowEx(0, ClassName(), "bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      hwnd_ = w;
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
      DestroyWindow(w);
    });
    while (!hwnd_.load()) std::this_thread::yield();
  }
  ~LoopThread() {
    // PostQuitMessage acts on the calling thread's queue, so the request travels as a message and
    // the quit is raised inside the loop thread.
    PostMessage(hwnd_, kStop, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::atomic<HWND> hwnd_{nullptr};
  std::thread thread_;
};

void BM_CrossThreadSendRoundTrip(benchmark::State& state) {
  LoopThread target;
  WPARAM i = 0;
  for (auto _ : state) {
    const LRESULT r = SendMessage(target.hwnd(), kWork, i, 0);
    if (r != static_cast<LRESULT>(i + 1)) state.SkipWithError("wrong result");
    ++i;
  }
}
// The handling runs on another thread, which the caller's CPU time would miss, hence wall time.
BENCHMARK(BM_CrossThreadSendRoundTrip)->UseRealTime();

void BM_SameThreadSend(benchmark::State& state) {
  HWND w = CreateWindowEx(0, ClassName(), "bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(w, kWork, i++, 0));
  DestroyWindow(w);
}
BENCHMARK(BM_SameThreadSend);

// Posts from this thread while the loop thread drains them; each batch ends
// when the loop thread has handled every post of it.
void BM_PostThroughput(benchmark::State& state) {
  LoopThread target;
  const long batch = 1000;
  // The counter outlives a run, so the target starts from its present value: after 3000 counted
  // posts, the first batch waits for 4000.
  long expected = g_counted.load();
  for (auto _ : state) {
    for (long i = 0; i < batch; ++i) PostMessage(target.hwnd(), kCount, static_cast<WPARAM>(i), 0);
    expected += batch;
    while (g_counted.load(std::memory_order_acquire) < expected) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostThroughput)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
