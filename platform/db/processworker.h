#pragma once
// A background worker of which a process has one (the search's merging, the log's copying),
// or another object of the process's own that a forked child must not share (the list of
// writers that give way, which has nothing to pause), made when first asked for. A process forked from this one has none of its parent's threads:
// around the fork the worker pauses (T::pauseForFork, T::resumeAfterFork in the parent), and
// the child leaves the one it was handed as it was (its lock taken by the forking thread
// alone, so the child finds it free) and makes its own when it first needs one.
//
// The workers pause in the order of their stage, whichever was made first: a worker whose
// work goes through another's (the merge's steps open connections and commit, which the log
// copier hears of) pauses at an earlier stage than that one, so it can end its step while the
// other still runs. The system's own fork hooks run in the reverse of the order they were
// made in, which depends on which worker a process happened to ask for first.
//
// kEndsWithProcess: the worker is deleted as the process's static objects end (its thread
// stopped then); otherwise it is kept to the very end, for connections that other static
// objects hold and close after every static destructor that could have run first.
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace crv::db {

// The stages, in the order the workers pause before a fork.
enum class ForkStage { SearchMerge, LogCopy, WritersGivingWay, Count };

namespace fork_detail {
struct Hooks {
  void (*prepare)();
  void (*parent)();
  void (*child)();
};
// Once for each stage; the hooks of every stage run around each fork of the process.
void addHooks(ForkStage stage, const Hooks& hooks);
}  // namespace fork_detail

template <class T, bool kEndsWithProcess, ForkStage kStage>
class ProcessWorker {
 public:
  static T& get() {
    ProcessWorker& h = instance();
    // Once made, without the lock: a fork under way holds it, and a worker paused earlier in
    // that fork may need this one to end its step.
    if (T* w = h.worker_.load(std::memory_order_acquire)) return *w;
    std::lock_guard lock(h.mutex_);
    if (!h.worker_.load(std::memory_order_relaxed)) {
      h.owner_ = ::getpid();
      h.worker_.store(new T, std::memory_order_release);
    }
    return *h.worker_.load(std::memory_order_relaxed);
  }

  ~ProcessWorker() {
    std::lock_guard lock(mutex_);
    T* w = worker_.exchange(nullptr);
    if (w && owner_ == ::getpid()) delete w;
  }

 private:
  ProcessWorker() {
    fork_detail::addHooks(kStage, {[] {
                                     ProcessWorker& h = instance();
                                     h.mutex_.lock();
                                     T* w = h.worker_.load();
                                     if (w && h.owner_ == ::getpid()) w->pauseForFork();
                                   },
                                   [] {
                                     ProcessWorker& h = instance();
                                     T* w = h.worker_.load();
                                     if (w && h.owner_ == ::getpid()) w->resumeAfterFork();
                                     h.mutex_.unlock();
                                   },
                                   [] {
                                     ProcessWorker& h = instance();
                                     h.worker_.store(nullptr);  // the parent's, whose thread is not here
                                     h.mutex_.unlock();
                                   }});
  }

  static ProcessWorker& instance() {
    if constexpr (kEndsWithProcess) {
      static ProcessWorker h;
      return h;
    } else {
      static ProcessWorker* h = new ProcessWorker;
      return *h;
    }
  }

  std::mutex mutex_;
  std::atomic<T*> worker_{nullptr};
  pid_t owner_ = 0;
};

}  // namespace crv::db
