#include "reports/analysis/prefetch.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>

#include "frame/formats/selectionsql.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::analysis {

bool walkOnOwnThread() {
  const std::string url = db::database();
  if (url.empty()) return false;
  // Each connection to an in-memory SQLite database is a database of its own.
  if (url.find(":memory:") != std::string::npos || url.find("mode=memory") != std::string::npos) return false;
  db::Connection* c = db::connection();
  if (!c) return false;  // the walk fails here, where the report can say so
  // Rows written in this thread's open transaction are seen by this connection alone.
  return !c->inTransaction();
}

WalkError WalkError::capture() {
  WalkError e;
  const int code = ERRORCODE();
  if (code != Err::NoError && code != Err::RecordNotAvailable) {
    e.code = code;
    e.text = ERROR();
    e.file = ERRORFILE();
    e.key = ERRORKEY();
    return e;
  }
  e.code = Err::DriverError;
  if (db::Connection* c = db::connection(); c && c->lastError()) e.text = c->lastError().text;
  if (e.text.empty()) e.text = "The documents of the report could not be read";
  return e;
}

void WalkError::restore() const { setError(code, text, file, key); }

WalkChannel::~WalkChannel() { stop(); }

void WalkChannel::stop() {
  {
    std::lock_guard lock(m_);
    stopping_ = true;
  }
  room_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WalkChannel::fail(WalkError error) {
  std::lock_guard lock(m_);
  ended_ = over_ = true;
  succeeded_ = false;
  error_ = std::move(error);
}

namespace {
std::atomic<int> gLiveWalks{0};
// The read snapshot of the walk running on this thread (on its own thread only): what the
// parts of a split walk read the state of.
thread_local const db::ReadSnapshot* tWalkSnapshot = nullptr;
}  // namespace

int WalkChannel::liveWalks() { return gLiveWalks.load(); }

void WalkChannel::launch(std::function<bool()> walk) {
  ++gLiveWalks;
  try {
    thread_ = std::thread([this, walk = std::move(walk)] {
      run(walk, true);
      --gLiveWalks;
    });
  } catch (...) {
    --gLiveWalks;
    throw;
  }
}

void WalkChannel::run(const std::function<bool()>& walk, bool ownThread) {
  // What the walk leaves behind is its own: no earlier outcome is taken for its failure.
  db::Connection* c = db::connection();
  if (c) c->clearError();
  clearError();
  // On its own connection the walk reads one state of the database throughout, and its
  // queries stream as they are read (declared before the walk's statements, so it ends
  // after them).
  std::optional<db::ReadSnapshot> snapshot;
  if (ownThread && c) snapshot.emplace(c);
  struct Current {
    explicit Current(const db::ReadSnapshot* s) { tWalkSnapshot = s && s->active() ? s : nullptr; }
    ~Current() { tWalkSnapshot = nullptr; }
  } current(snapshot ? &*snapshot : nullptr);
  bool ok = true;
  WalkError error;
  std::exception_ptr thrown;
  auto ended = [&] {
    {
      std::lock_guard lock(m_);
      ended_ = true;
      succeeded_ = ok;
      error_ = error;
      thrown_ = thrown;
      if (!ownThread) over_ = true;
    }
    ready_.notify_all();
  };
  bool stopped = false;
  try {
    ok = walk();
    if (!ok) error = WalkError::capture();
  } catch (const Stopped&) {
    // The reader has gone (a cancel, or the report could not go on): nothing to report.
    stopped = true;
  } catch (...) {
    if (!ownThread) {
      ended();
      throw;
    }
    thrown = std::current_exception();
  }
  // The items given before the walk ended, failed or threw still reach the reader first.
  if (ownThread && !stopped) try {
      flush();
    } catch (const Stopped&) {
    }
  ended();
}

bool WalkChannel::waitForItems(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  readerWaiting_ = true;
  ready_.wait_until(lock, deadline, [&] { return ended_ || !empty(); });
  readerWaiting_ = false;
  return ended_ || !empty();
}

void WalkChannel::finish(std::unique_lock<std::mutex>& lock) {
  over_ = true;
  if (std::exception_ptr e = std::exchange(thrown_, nullptr)) {
    lock.unlock();
    std::rethrow_exception(e);
  }
}

// ---- A walk in parts ----

namespace {
std::atomic<std::size_t> gCustomersPerChunk{0};
std::atomic<std::size_t> gPartsWalked{0};
// On a server a part's queries cost a few round trips before the first row, so parts are
// large where the company is; but a part that covers a good share of the customers makes
// the server join whole tables for it, so they are smaller where the company is small: a
// hundredth of the customers, 500 to 1,000 (the fastest of 250, 500 and 1,000 measured at
// 10,000 and at 100,000 customers).
// A part ahead of the reader is walked while an earlier one is handed on, and its items wait
// for their turn: the parts must be small enough for a part's items to wait whole (up to
// kPartWaitingMost), or its worker stops at the bound and the walk runs at one worker's pace.
// An embedded database has no round trips: its parts are 250 customers at every size (the
// aging's 1,850 documents or the history's 4,750 lines of such a part, at ten invoices and
// eight receipts a customer), so the walk's memory is that of a company of 2,000 customers
// however large the company. At 200,000 invoices, 80 parts of 250 and 20 of 1,000 spent
// the same processor time within the spread of runs on a loaded machine: a part's
// connection keeps a small page cache, so the pages are read afresh either way.
constexpr std::size_t kServerPartsAtLeast = 500, kServerPartsAtMost = 1000;
constexpr std::size_t kEmbeddedPart = 250;
}  // namespace

void setCustomersPerChunk(std::size_t customers) { gCustomersPerChunk = customers; }

std::size_t partsWalked() { return gPartsWalked.load(); }

std::size_t customersPerChunk(db::Engine engine, std::size_t customers) {
  const std::size_t n = gCustomersPerChunk.load();
  if (n) return n;
  if (engine == db::Engine::SQLite) return kEmbeddedPart;
  return std::clamp(customers / 100, kServerPartsAtLeast, kServerPartsAtMost);
}

bool planChunks(const ARLIMITS_Rec& f, std::optional<ChunkPlan>& plan) {
  plan.reset();
  if (f.PrintOrder.clip() != "I" || !tWalkSnapshot) return true;
  db::Connection* c = db::connection();
  if (!c) return true;
  // First, before anything is read: a SQLite snapshot shares only a state not yet fixed.
  std::string shared = tWalkSnapshot->share();
  if (shared.empty()) {
    // Not one that can be shared (or it could not): the walk runs whole, as it would have.
    c->clearError();
    return true;
  }
  // Unless the parts' workers take it, nobody reads the shared state but the walk.
  struct Unshare {
    const std::optional<ChunkPlan>& plan;
    ~Unshare() {
      if (!plan) tWalkSnapshot->stopSharing();
    }
  } unshare{plan};
  // Every n-th selected customer opens the next part.
  Sql q;
  q.text = "SELECT c.\"CustomerID\" FROM \"ARCUST\" c";
  customerConditions(q, f, "c", readPicks(f.LimitID));
  q.text += " ORDER BY c.\"CustomerID\"";
  db::Statement st = c->prepare(q.text);
  if (!st) return false;
  st.streamRows().bind(q.params);
  std::vector<Long> ids;
  if (!st.forEach([&](const db::Statement& r) { ids.push_back(static_cast<Long>(r.int64(0))); })) return false;
  const std::size_t per = customersPerChunk(c->engine(), ids.size());
  std::vector<Long> starts;
  for (std::size_t i = per; i < ids.size(); i += per) starts.push_back(ids[i]);
  if (starts.empty()) return true;
  ChunkPlan p;
  p.snapshot = std::move(shared);
  p.sharer = tWalkSnapshot;
  Long from = std::numeric_limits<Long>::min();
  for (Long s : starts) {
    p.ranges.emplace_back(from, s - 1);
    from = s;
  }
  p.ranges.emplace_back(from, std::numeric_limits<Long>::max());
  plan = std::move(p);
  return true;
}

void ChunkThreads::stop() {
  {
    std::lock_guard lock(m_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  stopSharing();
}

void ChunkThreads::stopSharing() {
  // On SQLite the sharing holds the database's write lock: writers wait until it stops.
  if (const db::ReadSnapshot* s = std::exchange(sharer_, nullptr)) s->stopSharing();
}

void ChunkThreads::startWorkers(std::size_t workers, const ChunkPlan& plan, std::function<bool(std::size_t)> walk,
                                std::function<void(std::size_t)> flush) {
  allowed_ = workers;
  sharer_ = plan.sharer;
  const std::string& snapshot = plan.snapshot;
  for (std::size_t w = 0; w < workers; ++w) {
    ++gLiveWalks;
    try {
      workers_.emplace_back([this, w, workers, snapshot, walk, flush] {
        work(w, workers, snapshot, walk, flush);
        --gLiveWalks;
      });
    } catch (...) {
      --gLiveWalks;
      throw;
    }
  }
  {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return begun_ == workers; });
  }
  stopSharing();
}

void ChunkThreads::allowNext() {
  {
    std::lock_guard lock(m_);
    ++allowed_;
  }
  cv_.notify_all();
}

void ChunkThreads::work(std::size_t w, std::size_t workers, const std::string& snapshot,
                        const std::function<bool(std::size_t)>& walk, const std::function<void(std::size_t)>& flush) {
  db::Connection* c = db::connection();
  if (c) c->clearError();
  clearError();
  // The state the whole walk reads, not one of this worker's own.
  std::optional<db::ReadSnapshot> snap;
  if (c) snap.emplace(c, snapshot);
  const bool began = c && snap->active();
  WalkError failure;
  if (!began) failure = WalkError::capture();
  {
    std::lock_guard lock(m_);
    ++begun_;
    if (!began) {
      // Its first part fails with the reason.
      Part& part = *parts_[w];
      part.ended = true;
      part.ok = false;
      part.error = std::move(failure);
      if (failed_ == static_cast<std::size_t>(-1)) failed_ = w;
    }
  }
  cv_.notify_all();
  if (!began) return;
  for (std::size_t i = w; i < parts_.size(); i += workers) {
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return stopping_ || failed_ != static_cast<std::size_t>(-1) || i < allowed_; });
      if (stopping_ || failed_ != static_cast<std::size_t>(-1)) return;
    }
    ++gPartsWalked;
    bool ok = true, stopped = false;
    WalkError error;
    std::exception_ptr thrown;
    try {
      ok = walk(i);
      if (!ok) error = WalkError::capture();
      else flush(i);
    } catch (const Stopped&) {
      stopped = true;
    } catch (...) {
      ok = false;
      thrown = std::current_exception();
    }
    {
      std::lock_guard lock(m_);
      Part& part = *parts_[i];
      part.ended = true;
      part.ok = ok || stopped;
      part.error = std::move(error);
      part.thrown = thrown;
      if (!ok && !stopped && failed_ == static_cast<std::size_t>(-1)) failed_ = i;
    }
    cv_.notify_all();
    if (!ok || stopped) return;
  }
}

std::size_t ChunkThreads::wait(std::unique_lock<std::mutex>& lock, std::size_t i,
                               const std::function<bool()>& ready) {
  waitingFor_ = i;
  cv_.wait(lock, [&] { return failed_ != static_cast<std::size_t>(-1) || parts_[i]->ended || ready(); });
  waitingFor_ = static_cast<std::size_t>(-1);
  return failed_ != static_cast<std::size_t>(-1) ? failed_ : parts_.size();
}

bool ChunkThreads::joined(std::size_t i) {
  Part& part = *parts_[i];
  if (part.ok) return true;
  return failedWith(i);
}

bool ChunkThreads::failedWith(std::size_t i) {
  stop();
  Part& part = *parts_[i];
  if (part.thrown) std::rethrow_exception(part.thrown);
  part.error.restore();
  return false;
}

}  // namespace crv::ar::analysis
