#pragma once
// Reading a report's documents while the report lays them out. A walk (forEachAgingEntry,
// forEachAsOfCustomer, ...) runs on a thread of its own, with the connection that thread
// opens to the company database, and hands its items in their order through a short queue
// to the report's thread; the report takes them a batch per tick of its progress window.
// So the queries and the layout overlap, memory stays flat (the queue holds a bounded
// weight of items, the walk waits for room), and a cancel on the progress window is seen
// between batches: the walk is stopped and its thread joined when the report goes.
//
// Where a second connection would not see what the report's thread sees -- the report runs
// inside a transaction still open on its thread, or the company is a private in-memory
// database -- the walk runs on the report's thread as a plain call, each item handled as it
// is given (walkOnOwnThread decides, for every report).
//
// On its own thread a walk reads inside a read snapshot of its connection: one state of the
// database for all its queries, streamed as they are read.
//
// A walk that answers false ends with the runtime error it left (or its connection's, when
// a query failed), carried over to the report's thread; a walk that throws has its exception
// rethrown on the report's thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "reports/analysis/analysiskit.h"
#include "reports/analysis/formatreport.h"

namespace crv::ar::analysis {

// Whether a report's walk may run on a thread and connection of its own: a company database
// is set, it is not a private in-memory one, and this thread has no transaction open.
bool walkOnOwnThread();

// The runtime error a walk ended with, as its thread had it.
struct WalkError {
  int code = 0;
  std::string text, file, key;
  // Taken on the walk's thread after it answered false: its runtime error, or, when that
  // holds none (a query's step failed), the failure its connection recorded.
  static WalkError capture();
  // Puts it into this thread's runtime error state.
  void restore() const;
};

// The part of a walk's channel that does not depend on the items.
class WalkChannel {
 public:
  WalkChannel() = default;
  virtual ~WalkChannel();
  WalkChannel(const WalkChannel&) = delete;
  WalkChannel& operator=(const WalkChannel&) = delete;

  // Stops the walk and waits for its thread: a walk waiting for room (or giving its next
  // item) unwinds; one inside a query ends when the query's step returns.
  void stop();
  // The walk has ended and every item it gave has been handled.
  bool over() const { return over_; }
  // After over(): whether the walk succeeded; error() says why not.
  bool succeeded() const { return succeeded_; }
  const WalkError& error() const { return error_; }
  // Ends a walk that could not start.
  void fail(WalkError error);
  // Walks whose thread has not finished yet, over the whole process.
  static int liveWalks();

 protected:
  // Unwinds a walk whose reader has gone (thrown out of give, caught by the channel).
  struct Stopped {};
  // Runs `walk` here (inline) or on the walk's thread, and records how it ended.
  void run(const std::function<bool()>& walk, bool ownThread);
  void launch(std::function<bool()> walk);
  // Waits until items are ready or the walk has ended, at most `wait`; false when neither.
  // Called with the lock held.
  bool waitForItems(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);
  // Hands over the items the walk has given and not yet handed over (on the walk's thread).
  virtual void flush() {}
  // The walk hands its items over this many at a time (or a quarter of the queue's
  // capacity in weight, or what is left at its end): one lock and one wake-up for many.
  static constexpr std::size_t kHandOver = 64;
  // The end of the walk seen by the reader: rethrows the walk's exception.
  void finish(std::unique_lock<std::mutex>& lock);
  virtual bool empty() const = 0;

  std::mutex m_;
  std::condition_variable ready_;  // the reader waits for items
  std::condition_variable room_;   // the walk waits for room
  std::size_t weight_ = 0;         // of the items waiting
  bool ended_ = false;             // the walk has returned (or thrown)
  bool stopping_ = false;
  bool readerWaiting_ = false;
  bool over_ = false;
  bool succeeded_ = true;
  std::exception_ptr thrown_;
  WalkError error_;
  std::thread thread_;
};

template <class T>
class Prefetch : public WalkChannel {
 public:
  // What the walk calls for each item, in order.
  using Give = std::function<void(T&&)>;
  // What the report does with an item; false stops the handling (the report cannot go on).
  using Handle = std::function<bool(T&)>;
  using Weight = std::function<std::size_t(const T&)>;

  // At most `capacity` in weight waits at a time (an item heavier than that alone); an
  // item weighs `weight(item)`, or 1.
  explicit Prefetch(std::size_t capacity, Weight weight = {}) : capacity_(capacity), weigh_(std::move(weight)) {}
  ~Prefetch() { stop(); }

  // Starts `walk`, whose items go to `handle`: on the walk's own thread when `ownThread`,
  // else all of it now, on this thread.
  void start(std::function<bool(const Give&)> walk, Handle handle, bool ownThread) {
    handle_ = std::move(handle);
    if (ownThread) {
      launch([this, walk = std::move(walk)] { return walk([this](T&& item) { put(std::move(item)); }); });
    } else {
      run([&] { return walk([this](T&& item) { if (!handle_(item)) throw Stopped{}; }); }, false);
    }
  }

  // Handles up to `most` items as they come, waiting at most `wait` for the next one.
  // False once the walk is over (all its items handled); the walk's exception is rethrown.
  bool handle(std::size_t most, std::chrono::milliseconds wait = std::chrono::milliseconds(100)) {
    std::size_t done = 0;
    while (done < most && !over_) {
      {
        std::unique_lock lock(m_);
        if (!waitForItems(lock, wait)) return true;  // nothing yet: the window gets its turn
        if (items_.empty()) {
          finish(lock);
          return false;
        }
        while (!items_.empty() && batch_.size() < most - done) {
          weight_ -= items_.front().second;
          batch_.push_back(std::move(items_.front().first));
          items_.pop_front();
        }
      }
      room_.notify_one();
      for (T& item : batch_) {
        ++done;
        if (!handle_(item)) {
          batch_.clear();
          return true;
        }
      }
      batch_.clear();
    }
    return !over_;
  }

 private:
  bool empty() const override { return items_.empty(); }

  // The walk's items go over a batch at a time (one lock, one wake-up for many).
  void put(T&& item) {
    const std::size_t w = weigh_ ? weigh_(item) : 1;
    pending_.emplace_back(std::move(item), w);
    pendingWeight_ += w;
    if (pending_.size() >= kHandOver || pendingWeight_ * 4 >= capacity_) flush();
  }

  void flush() override {
    if (pending_.empty()) return;
    const std::size_t w = pendingWeight_;
    {
      std::unique_lock lock(m_);
      auto room = [&] { return stopping_ || weight_ == 0 || weight_ + w <= capacity_; };
      if (!room()) {
        // Full: the reader takes what is there while the walk waits.
        if (readerWaiting_) ready_.notify_one();
        room_.wait(lock, room);
      }
      if (stopping_) throw Stopped{};
      for (auto& p : pending_) items_.push_back(std::move(p));
      weight_ += w;
    }
    pending_.clear();
    pendingWeight_ = 0;
    ready_.notify_one();
  }

  std::size_t capacity_;
  Weight weigh_;
  Handle handle_;
  std::deque<std::pair<T, std::size_t>> items_;
  std::vector<T> batch_;
  // The walk's side: items not yet handed over.
  std::vector<std::pair<T, std::size_t>> pending_;
  std::size_t pendingWeight_ = 0;
};

// A format report whose body ends by starting a walk of its documents: the items are then
// taken on the run's ticks (the run's rows from there on), `walked` closes the report after
// the last one, and a walk that failed ends the run with the read-error warning and no
// output.
template <class T>
class WalkingReport : public FormatReport {
 public:
  // `capacity` and `weight`: the queue of the walk (see Prefetch).
  WalkingReport(std::string procedure, report::Report& r, std::string progressWindow, std::size_t capacity,
                typename Prefetch<T>::Weight weight = {})
      : FormatReport(std::move(procedure), r, std::move(progressWindow)), walk_(capacity, std::move(weight)) {}
  ~WalkingReport() override { walk_.stop(); }

  void TakeRecord() override {
    if (!walking_) {
      FormatReport::TakeRecord();
      return;
    }
    if (!walk_.over()) walk_.handle(itemsPerTick_);
  }

  bool ReadNext() override {
    if (!walking_) return FormatReport::ReadNext();
    if (!walk_.over()) {
      // A tick, not one of the report's own units: the run counts it as a row read.
      Advance(-1);
      return true;
    }
    walking_ = false;
    walk_.stop();
    if (walk_.succeeded()) {
      walked();
      setError(Err::RecordNotAvailable);  // the end of the rows
      return false;
    }
    // The run shows the read error for `primaryTableName` with the thread's error, and
    // nothing is handed out: the pages so far are dropped and the run ends quietly.
    walk_.error().restore();
    primaryTableName = walk_.error().file.empty() ? documentsTable_ : walk_.error().file;
    if (reportOpened()) page().discard();
    silent = true;
    return false;
  }

 protected:
  using Give = typename Prefetch<T>::Give;
  // Starts the walk from body(): `walk(give)` on its own thread where it may (every item
  // waits in the queue up to `capacity` in weight) or else right here. `take` handles one
  // item on the report's thread, `itemsPerTick` of them per tick; `documentsTable` is named
  // by a failure that names no table. `tables` are the walk's: they are opened here first,
  // so a file error is met on this thread and ends the run before any walk starts.
  void walkDocuments(std::initializer_list<db::File> tables, std::function<bool(const Give&)> walk,
                     std::function<void(T&)> take, std::size_t itemsPerTick, std::string documentsTable) {
    itemsPerTick_ = itemsPerTick;
    documentsTable_ = std::move(documentsTable);
    walking_ = true;
    if (!openedConnection(tables)) {
      walk_.fail(WalkError::capture());
      return;
    }
    const bool own = walkOnOwnThread();
    // One batch a tick: the window sees a cancel between batches.
    if (own) recordsPerCycle = 1;
    walk_.start(std::move(walk), [this, take = std::move(take)](T& item) {
      take(item);
      return printError().empty();
    }, own);
  }
  // After the walk's last item: the grand totals.
  virtual void walked() = 0;

 private:
  Prefetch<T> walk_;
  bool walking_ = false;
  std::size_t itemsPerTick_ = 1;
  std::string documentsTable_;
};

}  // namespace crv::ar::analysis
