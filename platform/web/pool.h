#pragma once
// A pool of threads that grows with its work and shrinks once the work is over.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/web/heap.h"

namespace crv::web {

// Threads that start empty and grow to a limit as work comes, so a few waiting long polls
// never starve everyone else, while threads beyond `kept` end once idle for `idleEnd`. The
// requests' handlers run on one, the password checks on pools of their own.
class GrowingPool {
 public:
  // `onStart` (when given) runs first on each thread the pool starts.
  GrowingPool(std::size_t max, std::size_t kept, std::chrono::milliseconds idleEnd, std::function<void()> onStart = {})
      : max_(std::max<std::size_t>(1, max)), kept_(kept), idleEnd_(idleEnd), onStart_(std::move(onStart)) {}
  // Queues `fn` for a thread; false (and `fn` not kept) once the pool is shut down.
  bool submit(std::function<void()> fn) { return add(std::move(fn)); }
  // Runs what is queued, then joins every thread; later work is refused by submit().
  void shutdown() {
    std::map<std::thread::id, std::thread> all;
    {
      std::lock_guard lock(mutex_);
      shutdown_ = true;
    }
    cond_.notify_all();
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (threads_.empty() && retired_.empty()) break;
        all.merge(threads_);
        for (auto& t : retired_) all.emplace(t.get_id(), std::move(t));
        retired_.clear();
      }
      for (auto& [id, t] : all)
        if (t.joinable()) t.join();
      all.clear();
    }
  }

 private:
  bool add(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (shutdown_) return false;
    reapRetired();
    jobs_.push_back(std::move(fn));
    if (jobs_.size() > idle_ && threads_.size() < max_) {
      std::thread t([this] {
        if (onStart_) onStart_();
        work();
      });
      const std::thread::id id = t.get_id();
      threads_.emplace(id, std::move(t));
    } else {
      cond_.notify_one();
    }
    return true;
  }

  // A burst of sessions (fifty sign-ins, each with its long poll) grows the pool; once the
  // burst is over the threads it no longer needs end, and the memory their allocator arenas
  // kept goes back to the system, so the server's memory returns near its idle figure.
  void work() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        const bool woken = cond_.wait_for(lock, idleEnd_, [&] { return shutdown_ || !jobs_.empty(); });
        --idle_;
        if (!woken) {
          if (threads_.size() <= kept_) continue;
          retire();
          lock.unlock();
          trimHeap();
          return;
        }
        if (jobs_.empty()) return;
        fn = std::move(jobs_.front());
        jobs_.pop_front();
      }
      fn();
    }
  }
  // Under the lock: this thread leaves the pool; a later enqueue or the shutdown joins it.
  void retire() {
    auto it = threads_.find(std::this_thread::get_id());
    if (it == threads_.end()) return;
    retired_.push_back(std::move(it->second));
    threads_.erase(it);
  }
  // Under the lock: threads that retired are joined (they have ended or are ending).
  void reapRetired() {
    for (auto& t : retired_)
      if (t.joinable()) t.join();
    retired_.clear();
  }

  std::size_t max_;
  std::size_t kept_;
  std::chrono::milliseconds idleEnd_;
  std::function<void()> onStart_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread> retired_;
  std::size_t idle_ = 0;
  bool shutdown_ = false;
};

}  // namespace crv::web
