// The threads of a server's links. A link's thread is joined as soon as the
// link ends, so a server that sees many short links keeps neither threads nor
// their stacks: each ending thread hands its own handle over and joins the one
// that ended before it (a thread cannot join itself), and JoinAll joins the
// rest when the server stops.
#pragma once

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace toolserver {

class LinkThreads {
 public:
  LinkThreads() = default;
  LinkThreads(const LinkThreads&) = delete;
  LinkThreads& operator=(const LinkThreads&) = delete;
  ~LinkThreads() { JoinAll(); }

  // Runs `body` on a new thread for the link `id`.
  template <class Body>
  void Start(int id, Body body) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.emplace(id, std::thread([this, id, body = std::move(body)]() mutable {
                       body();
                       Finished(id);
                     }));
  }

  // Joins every thread, running or ended. The caller has made the running ones end.
  void JoinAll() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& [id, thread] : running_) threads.push_back(std::move(thread));
      running_.clear();
      threads.push_back(std::move(lastEnded_));
    }
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  }

 private:
  void Finished(int id) {
    std::thread previous;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = running_.find(id);
      if (it == running_.end()) return;  // JoinAll has taken it
      previous = std::exchange(lastEnded_, std::move(it->second));
      running_.erase(it);
    }
    // The previous thread has left Finished already: this join is short.
    if (previous.joinable()) previous.join();
  }

  std::mutex mutex_;
  std::map<int, std::thread> running_;
  std::thread lastEnded_;
};

}  // namespace toolserver
