#include "platform/db/searchmerge.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/db/engine.h"

namespace crv::db {

namespace {

// About this many pages of merged segments are written per step: a step takes a few
// milliseconds, the longest a save waits for it.
constexpr int kStepPages = 8;
// Saves that come close together are let through before the first step of a round.
constexpr auto kSettle = std::chrono::milliseconds(20);
// A PostgreSQL connection idle this long is closed.
constexpr auto kKeepServer = std::chrono::seconds(30);
// A merge that never ends (a fault of the index) is left after this many steps.
constexpr int kMostSteps = 100000;

class Merger {
 public:
  ~Merger() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void written(const std::string& url, const std::string& fts) {
    {
      std::lock_guard lock(mutex_);
      ask(url, fts);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

  void settle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return (pending_.empty() && !busy_) || !thread_.joinable(); });
  }

  // SQLite's merges go with the connection (its file may go next). PostgreSQL's go on, on the
  // worker's own connection: the notes wait in the database until someone merges them, and a
  // thread closing its connection (a server's before it forks its helpers, just after it
  // found notes a killed server left) is no reason to leave them for the next write, which
  // could be a long way off while every search reads them.
  void drop() {
    std::unique_lock lock(mutex_);
    std::erase_if(pending_, [](const auto& p) { return !isServer(p.first); });
    cancelled_ = true;
    idle_.wait(lock, [&] { return !busy_ || busyServer_ || !thread_.joinable(); });
    cancelled_ = false;
    if (!busy_) servers_.clear();  // opened again for the next round
  }

  // Around a fork: no step under way and no connection open, so the child inherits none of
  // the worker's (the child has no worker: see Holder). What was pending goes on after.
  void pauseForFork() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    idle_.wait(lock, [&] { return !busy_ || !thread_.joinable(); });
    servers_.clear();
  }
  void resumeAfterFork() {
    {
      std::lock_guard lock(mutex_);
      paused_ = false;
    }
    wake_.notify_all();
  }

  SearchMergeStats stats() {
    std::lock_guard lock(mutex_);
    return stats_;
  }

 private:
  static bool isServer(const std::string& url) { return url.rfind("postgres", 0) == 0; }

  // (Under the lock.)
  void ask(const std::string& url, const std::string& fts) {
    bool known = false;
    for (const auto& p : pending_) known = known || (p.first == url && p.second == fts);
    if (!known) pending_.emplace_back(url, fts);
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // A PostgreSQL connection is kept between rounds a little while, not for the process's
      // life: every session's process has a worker of its own.
      const auto ready = [&] { return stopping_ || (!pending_.empty() && !paused_); };
      if (servers_.empty()) {
        wake_.wait(lock, ready);
      } else if (!wake_.wait_for(lock, kKeepServer, ready)) {
        servers_.clear();
        continue;
      }
      if (stopping_) break;
      // Saves close together first; a writer that never pauses is merged beside all the same.
      wake_.wait_for(lock, kSettle, [&] { return stopping_; });
      if (stopping_) break;
      if (pending_.empty() || paused_) continue;  // dropped or paused meanwhile
      const auto [url, fts] = pending_.front();
      pending_.pop_front();
      busy_ = true;
      busyServer_ = isServer(url);
      lock.unlock();
      const bool cut = !merge(url, fts);
      lock.lock();
      // A PostgreSQL round cut short by a fork goes on after it.
      if (cut && busyServer_ && paused_ && !stopping_) ask(url, fts);
      busy_ = busyServer_ = false;
      idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
  }

  // Steps until a step finds nothing to merge: each one rewrites the index's structure
  // record, which a step with nothing to do leaves as it was. False where it was cut short
  // (stopped, dropped or paused) before it was done.
  bool merge(const std::string& url, const std::string& fts) {
    if (isServer(url)) return mergeNotes(url, fts);
    // A database gone since (a test's folder removed) is not made again empty.
    std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
    if (path.rfind("//", 0) == 0) path.erase(0, 2);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    Error err;
    std::unique_ptr<Connection> c = Connection::open(url, &err);
    if (!c || c->engine() != Engine::SQLite) return true;
    const std::string q = c->dialect().quote(fts);
    const std::string step = "INSERT INTO " + q + " (" + q + ", rank) VALUES ('merge', " + std::to_string(kStepPages) + ")";
    const std::string structure = "SELECT block FROM " + c->dialect().quote(fts + "_data") + " WHERE id = 10";
    auto read = [&]() -> std::optional<std::string> {
      Statement st = c->prepare(structure);
      if (!st || st.step() != Step::Row) return std::nullopt;
      const auto b = st.blob(0);
      return std::string(b.begin(), b.end());
    };
    std::optional<std::string> before = read();
    for (int n = 0; before && n < kMostSteps; ++n) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_ || cancelled_) return false;
      }
      // The write lock is taken first (waiting for a save a second at most: held longer, the
      // round ends and the next write asks again), so what is timed is how long the step
      // holds it.
      if (!c->begin(1)) return true;
      const auto began = std::chrono::steady_clock::now();
      if (!c->exec(step) || !c->commit()) return true;  // rolled back as the connection closes
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
      {
        std::lock_guard lock(mutex_);
        ++stats_.steps;
        stats_.longestStepMs = std::max(stats_.longestStepMs, ms);
      }
      std::optional<std::string> after = read();
      if (!after || *after == *before) return true;
      before = std::move(after);
    }
    return true;
  }

  // PostgreSQL: the rows changed since their walk table's blocks were written, noted beside
  // them (search.cpp), merged into the blocks by `merge` (a statement giving how many notes it
  // merged, each step a transaction of its own that waits for no writer) until none is left
  // that no writer holds. A step cut short (the connection or the process gone) leaves its
  // notes as they were, for the next round.
  bool mergeNotes(const std::string& url, const std::string& merge) {
    Connection* c = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = servers_.find(url);
      if (it != servers_.end()) c = it->second.get();
    }
    if (!c) {
      Error err;
      std::unique_ptr<Connection> opened = Connection::open(url, &err);
      if (!opened || opened->engine() != Engine::PostgreSQL) return true;
      std::lock_guard lock(mutex_);
      c = (servers_[url] = std::move(opened)).get();
    }
    for (int n = 0; n < kMostSteps; ++n) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_ || paused_) return false;
      }
      const auto began = std::chrono::steady_clock::now();
      const std::optional<std::int64_t> merged = c->queryInt(merge);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
      std::lock_guard lock(mutex_);
      if (!merged) {
        servers_.erase(url);  // opened afresh for the next round
        return true;
      }
      ++stats_.steps;
      stats_.longestStepMs = std::max(stats_.longestStepMs, ms);
      if (*merged == 0) return true;
    }
    return true;
  }

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Connection>> servers_;  // PostgreSQL's, by url
  std::condition_variable wake_, idle_;
  std::deque<std::pair<std::string, std::string>> pending_;
  bool stopping_ = false;
  bool busy_ = false;
  bool busyServer_ = false;  // the step under way is PostgreSQL's
  bool cancelled_ = false;  // drop() waits: the step under way is the last
  bool paused_ = false;     // a fork under way
  SearchMergeStats stats_;
  std::thread thread_;
};

// The process's worker. A process forked from this one (a session's) has none of its threads:
// it starts a worker of its own, and the one it was handed is left as it was (its lock taken
// by the forking thread alone, so the child finds it free).
struct Holder {
  std::mutex mutex;
  Merger* merger = nullptr;
  pid_t owner = 0;
  Holder() {
    pthread_atfork(
        [] {
          Holder& h = holder();
          h.mutex.lock();
          if (h.merger && h.owner == ::getpid()) h.merger->pauseForFork();
        },
        [] {
          Holder& h = holder();
          if (h.merger && h.owner == ::getpid()) h.merger->resumeAfterFork();
          h.mutex.unlock();
        },
        [] {
                     Holder& h = holder();
                     h.merger = nullptr;  // the parent's, whose thread is not here
                     h.mutex.unlock();
                   });
  }
  ~Holder() {
    std::lock_guard lock(mutex);
    if (merger && owner == ::getpid()) delete merger;
    merger = nullptr;
  }
  static Holder& holder();
};

Holder& Holder::holder() {
  static Holder h;
  return h;
}

Merger& merger() {
  Holder& h = Holder::holder();
  std::lock_guard lock(h.mutex);
  if (!h.merger) {
    h.merger = new Merger;
    h.owner = ::getpid();
  }
  return *h.merger;
}

}  // namespace

void searchIndexWritten(const std::string& url, const std::string& ftsTable) { merger().written(url, ftsTable); }

void settleSearchMerges() { merger().settle(); }

void dropSearchMerges() { merger().drop(); }

SearchMergeStats searchMergeStats() { return merger().stats(); }

}  // namespace crv::db
