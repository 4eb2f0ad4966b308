#include "reports/analysis/prefetch.h"

#include <atomic>
#include <optional>

#include "platform/db/engine.h"
#include "platform/db/file.h"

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

}  // namespace crv::ar::analysis
