#pragma once
// A background worker of which a process has one (the search's merging, the log's copying),
// made when first asked for. A process forked from this one has none of its parent's threads:
// around the fork the worker pauses (T::pauseForFork, T::resumeAfterFork in the parent), and
// the child leaves the one it was handed as it was (its lock taken by the forking thread
// alone, so the child finds it free) and makes its own when it first needs one.
//
// kEndsWithProcess: the worker is deleted as the process's static objects end (its thread
// stopped then); otherwise it is kept to the very end, for connections that other static
// objects hold and close after every static destructor that could have run first.
#include <unistd.h>

#include <pthread.h>

#include <mutex>

namespace crv::db {

template <class T, bool kEndsWithProcess>
class ProcessWorker {
 public:
  static T& get() {
    ProcessWorker& h = instance();
    std::lock_guard lock(h.mutex_);
    if (!h.worker_) {
      h.worker_ = new T;
      h.owner_ = ::getpid();
    }
    return *h.worker_;
  }

  ~ProcessWorker() {
    std::lock_guard lock(mutex_);
    if (worker_ && owner_ == ::getpid()) delete worker_;
    worker_ = nullptr;
  }

 private:
  ProcessWorker() {
    pthread_atfork(
        [] {
          ProcessWorker& h = instance();
          h.mutex_.lock();
          if (h.worker_ && h.owner_ == ::getpid()) h.worker_->pauseForFork();
        },
        [] {
          ProcessWorker& h = instance();
          if (h.worker_ && h.owner_ == ::getpid()) h.worker_->resumeAfterFork();
          h.mutex_.unlock();
        },
        [] {
          ProcessWorker& h = instance();
          h.worker_ = nullptr;  // the parent's, whose thread is not here
          h.mutex_.unlock();
        });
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
  T* worker_ = nullptr;
  pid_t owner_ = 0;
};

}  // namespace crv::db
