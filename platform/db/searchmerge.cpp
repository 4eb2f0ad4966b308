#include "platform/db/searchmerge.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/processworker.h"

namespace crv::db {

namespace {

// About this many pages of merged segments are written per step: a step takes a few
// milliseconds, the longest a save waits for it.
constexpr int kStepPages = 8;
// Saves that come close together are let through before the first step of a round.
constexpr auto kSettle = std::chrono::milliseconds(20);
// A connection of the worker's idle this long is closed.
constexpr auto kKeepIdle = std::chrono::seconds(30);
// A merge that never ends (a fault of the index) is left after this many steps.
constexpr int kMostSteps = 100000;
// A segment of this many pages (of about 4 kB) is a large one, kept apart from merges: a step
// over it writes a common trigram's list of tens of thousands of rows at once.
constexpr std::uint64_t kLargePages = 256;
// The lowest level the large segment is kept on. The small segments rise a level for every
// four merged, so they reach it after some 4^8 saves; a writer that outruns the worker merges
// a level only once it holds 16, and reaches it only after 16^8.
constexpr std::size_t kApartLevel = 8;
// The pause after a step, at least: a save that waited for the step (trying for the lock
// every millisecond) takes it before the next step.
constexpr auto kGiveWay = std::chrono::milliseconds(2);
// The pause after a step cut short for a save: the save's own commit, and the next save of a
// clerk's run close behind it, go before the step is tried again.
constexpr auto kAfterSave = std::chrono::milliseconds(5);

// The index's structure record (the row of id 10 of its data table), in the layout SQLite's
// FTS5 writes: a 4-byte cookie, then varints: the number of levels, of segments, the write
// counter, and per level the segments being merged and its segments, each its id and its
// first and last page. The oldest segment is the first of the highest level. A record of
// another layout (a later version's) is not read.
constexpr std::uint64_t kMostLevels = 64;  // the index's own bound
struct Segment {
  std::uint64_t id = 0, first = 0, last = 0;
  std::uint64_t pages() const { return last >= first ? last - first + 1 : 0; }
};
struct Level {
  std::uint64_t merging = 0;
  std::vector<Segment> segments;
};
struct Structure {
  std::string cookie;
  std::uint64_t writes = 0;
  std::vector<Level> levels;
};

// SQLite's varint: 7 bits a byte, the highest first, the ninth byte whole.
bool getVarint(std::string_view b, std::size_t& i, std::uint64_t& v) {
  v = 0;
  for (int n = 0; n < 9; ++n) {
    if (i >= b.size()) return false;
    const auto c = static_cast<unsigned char>(b[i++]);
    if (n == 8) {
      v = (v << 8) | c;
      return true;
    }
    v = (v << 7) | (c & 0x7f);
    if (!(c & 0x80)) return true;
  }
  return false;
}
void putVarint(std::string& out, std::uint64_t v) {
  if (v >> 56) {
    char nine[9];
    nine[8] = static_cast<char>(v & 0xff);
    v >>= 8;
    for (int n = 7; n >= 0; --n, v >>= 7) nine[n] = static_cast<char>((v & 0x7f) | 0x80);
    out.append(nine, 9);
    return;
  }
  char buf[8];
  int n = 0;
  do {
    buf[n] = static_cast<char>((v & 0x7f) | (n ? 0x80 : 0));
    ++n;
    v >>= 7;
  } while (v);
  while (n) out += buf[--n];
}

std::string encode(const Structure& s) {
  std::string out = s.cookie;
  std::uint64_t segments = 0;
  for (const Level& l : s.levels) segments += l.segments.size();
  putVarint(out, s.levels.size());
  putVarint(out, segments);
  putVarint(out, s.writes);
  for (const Level& l : s.levels) {
    putVarint(out, l.merging);
    putVarint(out, l.segments.size());
    for (const Segment& g : l.segments) {
      putVarint(out, g.id);
      putVarint(out, g.first);
      putVarint(out, g.last);
    }
  }
  return out;
}

// The record read, where it is exactly of the layout above (written back, it is the same bytes).
std::optional<Structure> decode(std::string_view b) {
  if (b.size() < 4) return std::nullopt;
  Structure s;
  s.cookie = std::string(b.substr(0, 4));
  std::size_t i = 4;
  std::uint64_t levels = 0, segments = 0, seen = 0;
  if (!getVarint(b, i, levels) || !getVarint(b, i, segments) || !getVarint(b, i, s.writes) || levels > kMostLevels)
    return std::nullopt;
  for (std::uint64_t l = 0; l < levels; ++l) {
    Level level;
    std::uint64_t count = 0;
    if (!getVarint(b, i, level.merging) || !getVarint(b, i, count) || count > b.size() || level.merging > count)
      return std::nullopt;
    for (std::uint64_t n = 0; n < count; ++n) {
      Segment g;
      if (!getVarint(b, i, g.id) || !getVarint(b, i, g.first) || !getVarint(b, i, g.last)) return std::nullopt;
      level.segments.push_back(g);
    }
    seen += count;
    s.levels.push_back(std::move(level));
  }
  if (i != b.size() || seen != segments || encode(s) != b) return std::nullopt;
  return s;
}

// The record with the oldest segment, where it is large and not being merged, alone on a
// level above every other (kApartLevel at least, no higher than it needs): nothing where it
// stands so already. The order of the segments, oldest first, is kept: it decides which of two
// entries of a row is the later.
std::optional<std::string> apart(std::string_view block) {
  std::optional<Structure> s = decode(block);
  if (!s) return std::nullopt;
  std::size_t top = s->levels.size();
  while (top > 0 && s->levels[top - 1].segments.empty()) --top;
  if (top == 0) return std::nullopt;
  Level& highest = s->levels[top - 1];
  if (highest.merging > 0 || highest.segments.front().pages() < kLargePages) return std::nullopt;
  const Segment large = highest.segments.front();
  highest.segments.erase(highest.segments.begin());
  std::size_t others = top;  // the levels up to the highest other segment's
  while (others > 0 && s->levels[others - 1].segments.empty()) --others;
  const std::size_t to = std::max(kApartLevel, others);
  if (to == top - 1 && highest.segments.empty()) return std::nullopt;  // where it stands
  if (to + 1 >= kMostLevels) return std::nullopt;                      // no level left above
  s->levels.resize(to + 1);
  s->levels[to].segments = {large};
  s->levels[to].merging = 0;
  return encode(*s);
}

std::string structureSql(const Connection& c, const std::string& fts) {
  return "SELECT block FROM " + c.dialect().quote(fts + "_data") + " WHERE id = 10";
}

// The record as it stands; nothing where there is none or the database failed (`failed`).
std::optional<std::string> readStructure(Connection& c, const std::string& sql, bool& failed) {
  failed = false;
  Statement st = c.prepare(sql);
  if (!st) {
    failed = true;
    return std::nullopt;
  }
  const Step got = st.step();
  if (got != Step::Row) {
    failed = got != Step::Done;
    return std::nullopt;
  }
  const auto b = st.blob(0);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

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

  void written(const std::string& url, const std::string& fts, const std::string& warmUp) {
    {
      std::lock_guard lock(mutex_);
      ask(url, fts);
      if (!warmUp.empty()) warmUps_[fts] = warmUp;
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
    auto gone = std::move(files_);
    files_.clear();
    if (!busy_) servers_.clear();  // opened again for the next round
    lock.unlock();
  }

  // The process's last other connection to the SQLite database `url` is closing
  // (keepBesideOthers): the worker's own is closed first, or, where a round is under way on it,
  // the round is cut short and closes it as it ends -- waited for, but on the worker's own
  // thread (a connection of its round closing).
  void letGo(const std::string& url) {
    std::unique_lock lock(mutex_);
    std::erase_if(pending_, [&](const auto& p) { return p.first == url; });
    if (busyUrl_ == url) {
      lettingGo_ = true;
      if (std::this_thread::get_id() == thread_.get_id()) return;
      wake_.notify_all();
      idle_.wait(lock, [&] { return busyUrl_ != url || !thread_.joinable(); });
      return;
    }
    auto it = files_.find(url);
    if (it == files_.end()) return;
    std::unique_ptr<Connection> gone = std::move(it->second);
    files_.erase(it);
    lock.unlock();
  }

  // Around a fork: no step under way and no connection open, so the child inherits none of
  // the worker's (the child has no worker: see ProcessWorker). What was pending goes on after.
  void pauseForFork() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    idle_.wait(lock, [&] { return !busy_ || !thread_.joinable(); });
    servers_.clear();
    files_.clear();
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
      // Its connections are kept between rounds a little while, not for the process's life:
      // every session's process has a worker of its own.
      const auto ready = [&] { return stopping_ || (!pending_.empty() && !paused_); };
      if (servers_.empty() && files_.empty()) {
        wake_.wait(lock, ready);
      } else if (!wake_.wait_for(lock, kKeepIdle, ready)) {
        auto servers = std::move(servers_);
        auto files = std::move(files_);
        servers_.clear();
        files_.clear();
        lock.unlock();
        servers.clear();
        files.clear();
        lock.lock();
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
      busyUrl_ = url;
      lock.unlock();
      const bool cut = !merge(url, fts);
      lock.lock();
      // A PostgreSQL round cut short by a fork goes on after it.
      if (cut && busyServer_ && paused_ && !stopping_) ask(url, fts);
      if (lettingGo_) {
        // Closed before the last other connection's close goes on (letGo).
        std::unique_ptr<Connection> gone;
        if (auto it = files_.find(url); it != files_.end()) {
          gone = std::move(it->second);
          files_.erase(it);
        }
        lock.unlock();
        gone.reset();
        lock.lock();
        lettingGo_ = false;
      }
      busy_ = busyServer_ = false;
      busyUrl_.clear();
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
    // The connection is kept from round to round while the process has others to the
    // database: opened afresh each round, it read the whole schema again (every table and
    // index of the company's), most of what the worker did at a million customers. Where the
    // process has no other, it is closed after the round, the last close copying the log.
    Connection* c = nullptr;
    std::unique_ptr<Connection> once;
    {
      std::lock_guard lock(mutex_);
      if (auto it = files_.find(url); it != files_.end()) c = it->second.get();
    }
    if (!c) {
      Error err;
      std::unique_ptr<Connection> opened = Connection::open(url, &err);
      if (!opened || opened->engine() != Engine::SQLite) return true;
      // Its steps' log is copied into the database as every connection's is, by the engine's
      // copier, off the saves and the steps alike (engine_sqlite.cpp). A save that waits for
      // a step cuts it short: the step's work is done again after the save.
      opened->giveWayToWriters();
      const bool kept = opened->keepBesideOthers([this, url] { letGo(url); });
      std::lock_guard lock(mutex_);
      ++stats_.opened;
      if (kept) {
        c = (files_[url] = std::move(opened)).get();
      } else {
        once = std::move(opened);
        c = once.get();
      }
    }
    const bool done = mergeSteps(*c, fts);
    // A round that ended on a failure of the database is undone, and its connection closed,
    // as one opened for the round always was: the next round opens another. (A kept
    // connection's index was seen to fail to load after another connection's change of the
    // schema: "vtable constructor failed", its transaction left open and every save shut out.)
    if (c->inTransaction() || c->lastError()) {
      if (c->inTransaction()) c->rollback();
      if (!once) {
        std::unique_lock lock(mutex_);
        if (auto it = files_.find(url); it != files_.end()) {
          once = std::move(it->second);
          files_.erase(it);
        }
      }
      return done;
    }
    // Its pages back between rounds: the next reads them through the mapping again.
    if (!once) c->releaseCache();
    return done;
  }

  // The steps of a round on `c`: see merge().
  bool mergeSteps(Connection& c, const std::string& fts) {
    const std::string q = c.dialect().quote(fts);
    const std::string step = "INSERT INTO " + q + " (" + q + ", rank) VALUES ('merge', " + std::to_string(kStepPages) + ")";
    const std::string structure = structureSql(c, fts);
    auto read = [&]() -> std::optional<std::string> {
      bool failed = false;
      return readStructure(c, structure, failed);
    };
    for (int n = 0; n < kMostSteps; ++n) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_ || cancelled_ || lettingGo_) return false;
      }
      // Before each step, as the step before (or a save meanwhile) may have raised the small
      // segments to it; the record is read again only where it was moved.
      std::optional<std::string> before = read();
      if (before && apart(*before)) {
        if (!keepLargeSegmentApart(c, fts)) return true;
        before = read();
      }
      if (!before) return true;
      // The write lock is taken first (waiting for a save a second at most: held longer, the
      // round ends and the next write asks again), so what is timed is how long the step
      // holds it.
      if (!c.begin(1)) return true;
      const auto began = std::chrono::steady_clock::now();
      const std::uint64_t cut = c.interrupted();
      if (!c.exec(step) || !c.commit()) {
        if (c.interrupted() == cut) return true;  // rolled back by merge(), which closes the connection
        // Cut short for a save: rolled back, and tried again after it.
        if (c.inTransaction()) c.rollback();
        c.clearError();
        std::unique_lock lock(mutex_);
        ++stats_.yielded;
        wake_.wait_for(lock, kAfterSave, [&] { return stopping_ || cancelled_ || lettingGo_; });
        continue;
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
      {
        std::lock_guard lock(mutex_);
        ++stats_.steps;
        stats_.longestStepMs = std::max(stats_.longestStepMs, ms);
      }
      const std::optional<std::string> after = read();
      if (!after || *after == *before) return true;
      // A save that waited for the step goes first; a long step (a merge under way before
      // the large segment was kept apart) is let out as long.
      const auto pause = std::max<std::chrono::steady_clock::duration>(
          kGiveWay, std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double, std::milli>(ms)));
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, pause, [&] { return stopping_ || cancelled_ || lettingGo_; });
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
      std::string warmUp;
      {
        std::lock_guard lock(mutex_);
        if (auto it = warmUps_.find(merge); it != warmUps_.end()) warmUp = it->second;
      }
      // Before its first merge (the server process plans the merge's statements the first
      // time, some milliseconds while it holds the notes and blocks it merges): the same work
      // done once and undone. A row or note another writer holds is skipped, not waited for.
      bool warmed = false;
      if (!warmUp.empty() && opened->begin(0, {})) {
        warmed = opened->exec(warmUp);
        opened->rollback();
        opened->clearError();
      }
      std::lock_guard lock(mutex_);
      if (warmed) ++stats_.warmed;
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
  std::map<std::string, std::unique_ptr<Connection>> files_;    // SQLite's, by url (letGo)
  std::map<std::string, std::string> warmUps_;                  // PostgreSQL's, by merge statement
  std::condition_variable wake_, idle_;
  std::deque<std::pair<std::string, std::string>> pending_;
  bool stopping_ = false;
  bool busy_ = false;
  bool busyServer_ = false;  // the step under way is PostgreSQL's
  bool cancelled_ = false;  // drop() waits: the step under way is the last
  bool lettingGo_ = false;  // letGo() waits: the round under way is the last on its connection
  std::string busyUrl_;     // the database of the round under way
  bool paused_ = false;     // a fork under way
  SearchMergeStats stats_;
  std::thread thread_;
};

// The process's worker (a process forked from this one, a session's, starts its own).
Merger& merger() { return ProcessWorker<Merger, true, ForkStage::SearchMerge>::get(); }

}  // namespace

bool keepLargeSegmentApart(Connection& c, const std::string& ftsTable) {
  if (c.engine() != Engine::SQLite || c.inTransaction()) return true;
  const std::string sql = structureSql(c, ftsTable);
  bool failed = false;
  const std::optional<std::string> block = readStructure(c, sql, failed);
  if (failed) return false;
  if (!block || !apart(*block)) return true;
  // Written on a connection of its own: the index keeps the record it last read on each
  // connection until another connection writes the database, so on `c` it would go on from
  // the record as it was (and undo this). Read again under the write lock: a merge may have
  // written it since.
  std::string file;
  {
    Statement st = c.prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
    if (!st) return false;
    if (st.step() == Step::Row) file = std::string(st.text(0));
  }
  if (file.empty()) return true;  // a database in memory
  Error err;
  std::unique_ptr<Connection> w = Connection::open("sqlite:" + file, &err);
  if (!w || !w->begin(1)) return false;
  const std::optional<std::string> now = readStructure(*w, sql, failed);
  const std::optional<std::string> moved = now ? apart(*now) : std::nullopt;
  if (failed || (moved && !w->execute("UPDATE " + w->dialect().quote(ftsTable + "_data") + " SET block = ? WHERE id = 10",
                                      {Param::blob(*moved)}))) {
    w->rollback();
    return false;
  }
  return w->commit();
}

void searchIndexWritten(const std::string& url, const std::string& ftsTable, const std::string& warmUp) {
  merger().written(url, ftsTable, warmUp);
}

void settleSearchMerges() { merger().settle(); }

void dropSearchMerges() { merger().drop(); }

SearchMergeStats searchMergeStats() { return merger().stats(); }

}  // namespace crv::db
