// Raising a component's events on the thread that created it.
//
// A component made on a window thread keeps one CreatorThread. Work done on
// its own threads (a transfer, a socket reader) hands each event to it; the
// event then runs on the creating thread through a hidden message-only window
// of that thread, in the order it was handed over, while that thread pumps
// messages. Called on the creating thread, an event runs at once (after any
// that are still waiting). Once the CreatorThread is gone, waiting events are
// dropped.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "plat/com.h"
#include "plat/comobj.h"
#include "plat/types.h"

namespace plat {

class CreatorThread {
 public:
  // Call on the creating thread.
  CreatorThread();
  ~CreatorThread();
  CreatorThread(const CreatorThread&) = delete;
  CreatorThread& operator=(const CreatorThread&) = delete;

  bool IsCurrent() const;
  void Run(std::function<void()> call);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Raises dispatch event `id` on `point`'s sinks on the creating thread, with
// copies of `arguments` (in declaration order; the caller keeps its own).
// The point's owner is kept alive until the event has run.
void RaiseOnCreator(CreatorThread& thread, ConnectionPoint& point, DISPID id,
                    const std::vector<VARIANT>& arguments = {});

}  // namespace plat
