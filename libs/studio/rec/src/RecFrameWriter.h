// The frame pool and writer thread of a recording: the screen thread takes a
// free buffer, fills it and queues it; the writer thread takes the whole queue
// and writes each frame at its position into the compressed stream, then
// frees the buffer. Two locks (free list, write queue), each held only to move
// buffers, never while converting or writing; an auto-reset wake event.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/vfw.h"

namespace plmt::rec {

struct RecFrameBuffer {
  int kind = 2;  // video
  int position = -1;
  std::vector<std::uint8_t> data;
  int size = 0;
};

// Tells the test hook (RecTestHooks.h) of a grab tried.
void RunGrabHook(int index, bool grabbed);

class RecFrameWriter {
 public:
  ~RecFrameWriter();
  // `count` buffers of `bytes` each, all free; the wake event reset.
  bool Prepare(int count, std::size_t bytes, PAVISTREAM stream);
  // The writer thread at the lowest priority; false when it cannot be made.
  bool Start();
  // Ends the writer: it finishes the write in hand, and returns after the
  // thread has ended (frames still queued are not written).
  void Stop();
  void Free();
  bool Running() const { return running_; }
  // True once the writer gave up because every write of a batch failed.
  bool GaveUp() const { return gaveUp_; }
  int BufferCount() const { return int(pool_.size()); }

  // The screen thread's side: a free buffer or null (the frame is dropped).
  RecFrameBuffer* TakeFree();
  void Queue(RecFrameBuffer* buffer);
  // A buffer taken and not filled goes back to the free list.
  void GiveBack(RecFrameBuffer* buffer);

 private:
  void Run();

  std::mutex freeLock_, queueLock_;
  std::vector<std::unique_ptr<RecFrameBuffer>> pool_;
  std::vector<RecFrameBuffer*> free_;
  std::vector<RecFrameBuffer*> queue_;
  HANDLE wake_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> gaveUp_{false};
  PAVISTREAM stream_ = nullptr;
};

}  // namespace plmt::rec
