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
// In customer-id order a walk on its own thread may be split further (walkInChunks): into
// parts over consecutive customer-id ranges, walked a few at once by workers with a thread
// and connection of their own, each inside a snapshot that reads the state of the walk's own
// one, and handed on in order -- so the database works on several parts at once.
//
// A walk that answers false ends with the runtime error it left (or its connection's, when
// a query failed), carried over to the report's thread; a walk that throws has its exception
// rethrown on the report's thread.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/formatreport.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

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

// Items the report has handled, kept for the walk to fill again. A walk in parts makes an
// item for every document of a part before the part's turn comes, and the report frees it
// on another thread once it is laid out: freed there, the memory of a part went back to the
// system, and the next part took it afresh, page by page, on every run. Kept, an item's
// memory (and its texts' room) is filled again, and no more items live at a time than
// without keeping them: as many as wait in the walk's queues at their fullest.
template <class T>
class Spares {
 public:
  // Moves up to `most` kept items into `into` (none when none are kept).
  void take(std::vector<T>& into, std::size_t most) {
    std::lock_guard lock(m_);
    while (!kept_.empty() && into.size() < most) {
      into.push_back(std::move(kept_.back()));
      kept_.pop_back();
    }
  }
  // Keeps `items`, leaving it empty.
  void keep(std::vector<T>& items) {
    {
      std::lock_guard lock(m_);
      if (kept_.empty()) {
        kept_.swap(items);
      } else {
        for (T& item : items) kept_.push_back(std::move(item));
      }
    }
    items.clear();
  }

 private:
  std::mutex m_;
  std::vector<T> kept_;
};

// An item to fill: a kept one from `local` (refilled from `spares` a batch at a time, so
// the lock is taken once for many), or a new one made by `make`.
template <class T, class Make>
T spareOr(Spares<T>& spares, std::vector<T>& local, Make&& make) {
  if (local.empty()) spares.take(local, 64);
  if (local.empty()) return make();
  T item = std::move(local.back());
  local.pop_back();
  return item;
}

// The weight of items a report's walk hands to its reader ahead of it, at most (Prefetch's
// capacity). The reader lays out pages slower than the walk reads, so the queue is full all
// through a long report: what it holds is the walk's memory at every size. A thousand is
// some milliseconds of the reader's work, plenty to ride out a part's first query.
constexpr std::size_t kWalkWaitingMost = 1000;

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

  // Handled items go to `spares` instead of being freed (before start).
  void keepHandled(std::shared_ptr<Spares<T>> spares) { spares_ = std::move(spares); }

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
        // Room for the whole batch at once: growing it would move every item again.
        batch_.reserve(std::min(items_.size(), most - done));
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
          discard();
          return true;
        }
      }
      discard();
    }
    return !over_;
  }

 private:
  bool empty() const override { return items_.empty(); }

  // The handled items are freed by the walk's thread at its next hand-over: what they hold
  // was mostly made there, and the report's thread has the layout to do. Once the walk has
  // ended (no more hand-overs) they are freed here.
  void discard() {
    if (batch_.empty()) return;
    {
      std::lock_guard lock(m_);
      if (!ended_) {
        dead_.push_back(std::move(batch_));
        batch_ = std::vector<T>();
        return;
      }
    }
    batch_.clear();
  }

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
    std::vector<std::vector<T>> dead;  // freed below, outside the lock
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
      dead.swap(dead_);
    }
    pending_.clear();
    pendingWeight_ = 0;
    ready_.notify_one();
    if (spares_)
      for (std::vector<T>& handled : dead) spares_->keep(handled);
  }

  std::size_t capacity_;
  Weight weigh_;
  Handle handle_;
  std::deque<std::pair<T, std::size_t>> items_;
  std::vector<T> batch_;
  std::vector<std::vector<T>> dead_;  // handled, for the walk's thread to free (with the lock)
  // The walk's side: items not yet handed over.
  std::vector<std::pair<T, std::size_t>> pending_;
  std::size_t pendingWeight_ = 0;
  std::shared_ptr<Spares<T>> spares_;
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
    // A walk prints thousands of pages, all read and removed through the run's own calls:
    // one file for them all.
    if (reportOpened()) page().packPages();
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
  // Handled items are kept in `spares` for the walk to fill again (call before walkDocuments).
  void keepHandled(std::shared_ptr<Spares<T>> spares) { walk_.keepHandled(std::move(spares)); }
  // After the walk's last item: the grand totals.
  virtual void walked() = 0;

 private:
  Prefetch<T> walk_;
  bool walking_ = false;
  std::size_t itemsPerTick_ = 1;
  std::string documentsTable_;
};

// ---- A walk in parts over customer-id ranges ----

using CustomerIds = std::pair<Long, Long>;  // both ends in

// How a walk is split: the snapshot id its parts read with and their consecutive ranges,
// from the lowest id there can be to the highest (documents of customers not on file fall
// in one too, and are treated as in a walk of the whole).
struct ChunkPlan {
  std::string snapshot;
  std::vector<CustomerIds> ranges;
  // The snapshot that shares its state, if any: it stops sharing once the parts' workers
  // have begun theirs.
  const db::ReadSnapshot* sharer = nullptr;
};

// The customers a part covers, of the `customers` the format selects on a database of
// `engine`, and how many parts are walked at once. Memory stays bounded by the parts at once
// times what a part ahead of the reader may hold, whatever the company's size. Changeable for
// tests (0: the default).
void setCustomersPerChunk(std::size_t customers);
std::size_t customersPerChunk(db::Engine engine, std::size_t customers);
constexpr std::size_t kChunksAtOnce = 4;
// The weight of items a part ahead of the reader holds at most (ChunkedWalk).
constexpr std::size_t kPartWaitingMost = 5000;
// Parts walked since the program started (each split walk adds its parts).
std::size_t partsWalked();

// The parts of a walk over the customers `f` selects, when it is to be split: the format
// prints in customer-id order, this thread is a walk's own thread inside a read snapshot
// that others can share (on SQLite: one that has read nothing yet, so planChunks must be the
// walk's first read), and there are two parts or more. Otherwise none: the walk runs whole.
// False when reading the customers failed. With a plan the walk's snapshot shares its state
// until the parts' workers have begun theirs (ChunkedWalk stops the sharing).
bool planChunks(const ARLIMITS_Rec& f, std::optional<ChunkPlan>& plan);

// The threads of a split walk and their order; not for use on its own (walkInChunks).
// kChunksAtOnce workers each begin a snapshot of the plan's state on a connection of their
// own, once; worker w then walks parts w, w + k, w + 2k, ... each as soon as the part k
// before it has been handed on, so at most k parts are walked or waiting at a time.
class ChunkThreads {
 public:
  ChunkThreads() = default;
  ~ChunkThreads() { stop(); }
  ChunkThreads(const ChunkThreads&) = delete;
  ChunkThreads& operator=(const ChunkThreads&) = delete;
  // Stops every part still running (at its next item) and joins every thread.
  void stop();

 protected:
  struct Stopped {};
  struct Part {
    bool ended = false, ok = true;
    WalkError error;
    std::exception_ptr thrown;
  };
  // Starts `workers` workers over parts_: `walk(i)` walks part i, `flush(i)` hands its last
  // items over before it is marked ended. Returns once every worker has begun its snapshot
  // (or failed to): the walk's own snapshot then stops sharing its state.
  void startWorkers(std::size_t workers, const ChunkPlan& plan, std::function<bool(std::size_t)> walk,
                    std::function<void(std::size_t)> flush);
  // Lets the next part start (one has been handed on).
  void allowNext();
  // Waits until part `i` has items (`ready`), has ended, or any part failed; with the lock.
  // The failed part when one has, or parts_.size().
  std::size_t wait(std::unique_lock<std::mutex>& lock, std::size_t i, const std::function<bool()>& ready);
  // After part `i` ended and its items were handed on: false (its error set on this thread,
  // or its exception rethrown) when it failed.
  bool joined(std::size_t i);
  // Ends the walk with the failure of part `i`.
  bool failedWith(std::size_t i);

  std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::size_t failed_ = static_cast<std::size_t>(-1);
  std::size_t allowed_ = 0;  // parts below this may start
  std::size_t reading_ = 0;  // the part whose items the reader hands on
  std::size_t begun_ = 0;    // workers whose snapshot has begun (or failed to)
  std::size_t waitingFor_ = static_cast<std::size_t>(-1);  // the part the reader waits on, if it waits
  std::vector<std::unique_ptr<Part>> parts_;
  std::vector<std::thread> workers_;

 private:
  void work(std::size_t w, std::size_t workers, const std::string& snapshot, const std::function<bool(std::size_t)>& walk,
            const std::function<void(std::size_t)>& flush);
  void stopSharing();
  const db::ReadSnapshot* sharer_ = nullptr;
};

template <class T>
class ChunkedWalk : public ChunkThreads {
 public:
  using Give = std::function<void(T&&)>;
  using Walk = std::function<bool(std::optional<CustomerIds>, const Give&)>;
  using Weight = std::function<std::size_t(const T&)>;
  // A part ahead of the reader holds at most `waiting` in weight of its items (an item
  // weighs `weight(item)`, or 1), then its worker waits for the part's turn: what waits in
  // memory is bounded by the parts at once, whatever a part's or the company's size.
  explicit ChunkedWalk(std::size_t waiting = kPartWaitingMost, Weight weight = {})
      : waiting_(waiting), weigh_(std::move(weight)) {}
  // The workers use the queues below: they go first.
  ~ChunkedWalk() { stop(); }

  // Walks the plan's parts, up to kChunksAtOnce at a time, and gives their items in order:
  // the first part's, then the second's, ... A later part's items wait until their turn
  // (up to the bound above, so a later part seldom waits for an earlier one). The first
  // part to fail ends the walk with its error (false) or its exception. `first`, if any,
  // runs on this thread before the first item is given (false ends the walk).
  bool run(const ChunkPlan& plan, const Walk& walk, const Give& give, const std::function<bool()>& first = {}) {
    // However it ends -- the reader gone, a failure, an exception -- no worker outlives the
    // call: they use `walk`, which may be the caller's temporary.
    struct Joiner {
      ChunkThreads& threads;
      ~Joiner() { threads.stop(); }
    } joiner{*this};
    const std::size_t n = plan.ranges.size();
    items_.resize(n);
    pending_.resize(n);
    weights_.assign(n, 0);
    pendingWeights_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) parts_.push_back(std::make_unique<Part>());
    startWorkers(
        std::min(n, kChunksAtOnce), plan,
        [this, &plan, &walk](std::size_t i) {
          return walk(plan.ranges[i], [this, i](T&& item) {
            pendingWeights_[i] += weigh_ ? weigh_(item) : 1;
            pending_[i].push_back(std::move(item));
            if (pending_[i].size() >= 64) flush(i);
          });
        },
        [this](std::size_t i) { flush(i); });
    if (first && !first()) return false;
    // This thread's connection has planned and counted and reads nothing more while the
    // parts are walked: the pages those passes left in its cache -- as many as the company
    // has customers and open invoices, up to the cache's size -- are given back for the
    // parts' own caches, so the walk's memory is the same at every size of company.
    if (db::Connection* c = db::connection()) c->releaseCache();
    std::vector<T> batch;
    for (std::size_t i = 0; i < n; ++i) {
      {
        // The part's worker may wait for room: from now on its items go on as they come.
        std::lock_guard lock(m_);
        reading_ = i;
      }
      cv_.notify_all();
      for (;;) {
        bool ended = false;
        {
          std::unique_lock lock(m_);
          const std::size_t bad = wait(lock, i, [&] { return !items_[i].empty(); });
          if (bad < n) {
            lock.unlock();
            return failedWith(bad);
          }
          batch.swap(items_[i]);
          weights_[i] = 0;
          ended = parts_[i]->ended;
        }
        for (T& item : batch) give(std::move(item));
        batch.clear();
        if (ended) break;
      }
      if (!joined(i)) return false;
      // The part's lists go with it: a swap may have left a large one on either side.
      std::vector<T>().swap(items_[i]);
      std::vector<T>().swap(pending_[i]);
      allowNext();
    }
    return true;
  }

 private:
  // Hands part i's items over: taken whole when none wait (the lock held for a swap, not for
  // moving each item), and the reader woken only when it waits for this part.
  void flush(std::size_t i) {
    if (pending_[i].empty()) return;
    bool wake = false;
    {
      std::unique_lock lock(m_);
      // A part ahead of the reader waits while it holds its bound already.
      cv_.wait(lock, [&] {
        return stopping_ || failed_ != static_cast<std::size_t>(-1) || i <= reading_ || weights_[i] < waiting_;
      });
      if (stopping_ || failed_ != static_cast<std::size_t>(-1)) throw Stopped{};
      if (items_[i].empty()) {
        items_[i].swap(pending_[i]);
      } else {
        for (T& item : pending_[i]) items_[i].push_back(std::move(item));
      }
      weights_[i] += pendingWeights_[i];
      wake = waitingFor_ == i;
    }
    pending_[i].clear();
    pendingWeights_[i] = 0;
    if (wake) cv_.notify_all();
  }

  const std::size_t waiting_;
  const Weight weigh_;
  std::vector<std::vector<T>> items_;    // handed over, waiting for their turn (with the lock)
  std::vector<std::size_t> weights_;     // of items_[i] (with the lock)
  std::vector<std::vector<T>> pending_;  // part i's own, not yet handed over
  std::vector<std::size_t> pendingWeights_;
};

// Runs `walk` whole, or -- where planChunks splits it and `splittable` (the walk's order is
// the customers' id order) -- in parts over customer-id ranges, giving the items in the same
// order either way. On the walk's own thread. `first`, if any, reads what the walk needs
// before its first item in the walk's state (the plan is read before it: on SQLite the
// state can be shared only until the walk's first read).
template <class T>
bool walkInChunks(const ARLIMITS_Rec& f, bool splittable, const typename ChunkedWalk<T>::Walk& walk,
                  const std::function<void(T&&)>& give, const std::function<bool()>& first = {},
                  typename ChunkedWalk<T>::Weight weight = {}) {
  std::optional<ChunkPlan> plan;
  if (splittable && !planChunks(f, plan)) return false;
  if (!plan) return (!first || first()) && walk(std::nullopt, give);
  ChunkedWalk<T> parts(kPartWaitingMost, std::move(weight));
  return parts.run(*plan, walk, give, first);
}

}  // namespace crv::ar::analysis
