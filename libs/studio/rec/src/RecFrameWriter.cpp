// The frame pool and the writer thread (see RecFrameWriter.h).
#include "RecFrameWriter.h"

#include "RecTestHooks.h"
#include "plat/kernel.h"

namespace plmt::rec {

namespace {
// Buffers circle between two threads: the screen thread takes one from the free list and queues it
// filled, and the writer thread swaps out the whole queue, writes each frame and gives its buffer
// back. Prepare comes before Start, since the thread waits on the event made there, and Stop
// before Free, since the thread works on pooled buffers. The test hooks are process-wide and can
// hold, fail or count these steps.
std::mutex g_hookLock;
std::function<bool(int)> g_writeHook;
std::function<void(int, bool)> g_grabHook;
std::function<void(int, bool)> g_writtenHook;
std::atomic<bool> g_failWriterThread{false};

bool RunWriteHook(int position) {
  // Copied under the lock and called outside it: a hook that blocks, as a test's slow writer does,
  // would otherwise hold up the setters too.
  std::function<bool(int)> hook;
  {
    std::lock_guard lock(g_hookLock);
    hook = g_writeHook;
  }
  return !hook || hook(position);
}
}  // namespace

void SetWriteHookForTests(std::function<bool(int)> hook) {
  std::lock_guard lock(g_hookLock);
  g_writeHook = std::move(hook);
}
void SetGrabHookForTests(std::function<void(int, bool)> hook) {
  std::lock_guard lock(g_hookLock);
  g_grabHook = std::move(hook);
}
void SetWrittenHookForTests(std::function<void(int, bool)> hook) {
  std::lock_guard lock(g_hookLock);
  g_writtenHook = std::move(hook);
}
namespace {
void RunHook(const std::function<void(int, bool)>& slot, int index, bool ok) {
  std::function<void(int, bool)> hook;
  {
    std::lock_guard lock(g_hookLock);
    hook = slot;
  }
  if (hook) hook(index, ok);
}
}  // namespace
void RunGrabHook(int index, bool grabbed) { RunHook(g_grabHook, index, grabbed); }
void FailWriterThreadForTests(bool fail) { g_failWriterThread = fail; }

RecFrameWriter::~RecFrameWriter() {
  Stop();
  Free();
}

bool RecFrameWriter::Prepare(int count, std::size_t bytes, PAVISTREAM stream) {
  Free();
  stream_ = stream;
  gaveUp_ = false;
  for (int i = 0; i < count; ++i) {
    auto buffer = std::make_unique<RecFrameBuffer>();
    buffer->data.resize(bytes);
    buffer->size = int(bytes);
    // The raw pointer stays good while pool_ grows, as each buffer has its own allocation.
    free_.push_back(buffer.get());
    pool_.push_back(std::move(buffer));
  }
  wake_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  return wake_ != nullptr;
}

bool RecFrameWriter::Start() {
  if (g_failWriterThread) return false;
  // Set before the thread exists: Run ends at its first wake if it finds this false.
  running_ = true;
  thread_ = plat::StartThread(
      [this] {
        Run();
        return DWORD(0);
      },
      THREAD_PRIORITY_LOWEST);
  if (!thread_) running_ = false;
  return thread_ != nullptr;
}

void RecFrameWriter::Stop() {
  // Cleared before the wake; the other way round, the thread could use up the event, still read
  // true and wait again with nobody left to wake it.
  running_ = false;
  if (wake_) SetEvent(wake_);
  if (thread_) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

void RecFrameWriter::Free() {
  {
    std::lock_guard a(freeLock_);
    free_.clear();
  }
  {
    std::lock_guard b(queueLock_);
    queue_.clear();
  }
  pool_.clear();
  if (wake_) CloseHandle(wake_);
  wake_ = nullptr;
  stream_ = nullptr;
}

RecFrameBuffer* RecFrameWriter::TakeFree() {
  std::lock_guard lock(freeLock_);
  if (free_.empty()) return nullptr;
  RecFrameBuffer* buffer = free_.back();
  free_.pop_back();
  return buffer;
}

void RecFrameWriter::GiveBack(RecFrameBuffer* buffer) {
  std::lock_guard lock(freeLock_);
  free_.push_back(buffer);
}

void RecFrameWriter::Queue(RecFrameBuffer* buffer) {
  {
    std::lock_guard lock(queueLock_);
    queue_.push_back(buffer);
  }
  SetEvent(wake_);
}

void RecFrameWriter::Run() {
  for (;;) {
    WaitForSingleObject(wake_, INFINITE);
    if (!running_) return;
    std::vector<RecFrameBuffer*> batch;
    {
      std::lock_guard lock(queueLock_);
      batch.swap(queue_);
    }
    // A wake may find nothing: a frame queued between the wait and the swap goes with the current
    // batch, yet its SetEvent causes one more wake. That must not count as a failed batch.
    bool anyWritten = batch.empty();
    for (RecFrameBuffer* buffer : batch) {
      const bool ok = RunWriteHook(buffer->position) &&
                      AVIStreamWrite(stream_, buffer->position, 1, buffer->data.data(), buffer->size, 0, nullptr,
                                     nullptr) == AVIERR_OK;
      anyWritten = anyWritten || ok;
      // Read before GiveBack, after which the screen thread may refill the buffer for another
      // position.
      const int position = buffer->position;
      GiveBack(buffer);
      RunHook(g_writtenHook, position, ok);
    }
    if (!anyWritten) {
      // Nothing of the batch could be written: the recording ends here and
      // keeps what was written before.
      gaveUp_ = true;
      running_ = false;
      return;
    }
  }
}

}  // namespace plmt::rec
