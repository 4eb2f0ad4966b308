// The SQLite engine: one database file per company, WAL mode so many processes read while
// one writes, BEGIN IMMEDIATE for write transactions.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/engine_impl.h"
#include "platform/db/filereads.h"
#include "platform/db/processworker.h"
#include "platform/runtime/errors.h"

namespace crv::db {
namespace {

constexpr int kDefaultBusyMs = 10000;
constexpr int kShareWaitMs = 250;
// A 16 MB page cache (the default is 2 MB): a report's scans over a company of some years
// keep their index pages, and memory stays bounded per connection.
constexpr const char* kCache = "PRAGMA cache_size=-16384";
// A read snapshot passes over the company once, and its page cache keeps what it passed
// only until the cache is full: a report's memory would grow with the company's size up to
// the cache's, where a pass needs no more than the pages on its cursors' paths (the rest is
// in the system's file cache and read again at the cost of a copy). So a snapshot keeps a
// small one, the same at every size, and a part of a walk that several connections read
// together a smaller one still; the connection's own comes back when the snapshot ends.
// The parts of a walk read each page about once however large their caches: at 200,000
// invoices the aging's parts made 19,700 reads with 1 MB each and as many with 8 MB (a raw
// single pass of the same documents 17,300), and through the mapping 1,700 but
// kept the whole company's 236 MB of file pages resident, for no less processor time. So
// they copy, into the small cache below.
constexpr const char* kSnapshotCache = "PRAGMA cache_size=-2048";
constexpr const char* kSharerCache = "PRAGMA cache_size=-1024";
// The file is read through a shared mapping (as far as SQLite's build allows): a page read
// is the system's cached copy, which every session's process and connection share, and the
// page cache above keeps only what is being written or still lies in the write-ahead log.
// Without it each connection keeps its own copy of every page it read, up to the cache's
// size, and fifty sessions paging one list hold fifty copies of its index.
constexpr const char* kMapping = "PRAGMA mmap_size=2147418112";
// A session's new process copies all the same (FileReads::Copied): its first reads through a
// fresh mapping cost it more than the copies. It keeps SQLite's own small cache, as a
// snapshot does, so fifty sessions hold 2 MB of copies each, not 16: a page it reads again
// after that is copied again from the system's cache.
constexpr const char* kCopiedCache = "PRAGMA cache_size=-2048";
// A read snapshot is a report's one pass over the company. Through the mapping every page it
// passed would stay in the process's resident memory until the connection closes, so a
// report's memory would grow with the company's size; it reads through the page cache
// instead, which holds a bounded number of pages.
constexpr const char* kNoMapping = "PRAGMA mmap_size=0";

std::atomic<FileReads> fileReads{FileReads::Mapped};
// A connection's own cache and reading, as its process reads (outside snapshots).
std::string ownReads() {
  return fileReads.load(std::memory_order_relaxed) == FileReads::Mapped
             ? std::string(kCache) + "; " + kMapping
             : std::string(kCopiedCache) + "; " + kNoMapping;
}

// Waiting for another writer's lock. SQLite's own busy wait sleeps longer and longer, up to
// 100 ms between tries; a process committing row after row holds the lock nearly all the time
// and frees it only for moments, so a waiter trying ten times a second can miss every one of
// them and give up while the other goes on. Trying about every millisecond takes the lock in
// the first gap.
//
// A background writer (giveWayToWriters) holds the lock for no one: a waiter of the process
// that finds the lock taken cuts the background writer's transaction short at once. (A
// millisecond's wait first is several on a busy machine, before the waiter and then the
// background writer run again, and the saves that waited so were the slowest.)
struct Yielder {
  explicit Yielder(sqlite3* d) : db(d) {}  // made by make_unique, which clang 14 cannot do for an aggregate
  sqlite3* db;
  std::atomic<bool> writing{false};
};
struct Yielders {
  std::mutex m;
  std::multimap<std::string, Yielder*> byFile;
  // Nothing of it runs by itself: a fork has nothing of it to wait for. A forked child, which
  // has none of the parent's connections in use, makes a list of its own.
  void pauseForFork() {}
  void resumeAfterFork() {}
};
// Kept to the process's end (connections close after every static destructor).
Yielders& yielders() { return ProcessWorker<Yielders, false, ForkStage::WritersGivingWay>::get(); }
void hurryYielders(const std::string& file) {
  Yielders& y = yielders();
  std::lock_guard lock(y.m);
  const auto [from, to] = y.byFile.equal_range(file);
  for (auto it = from; it != to; ++it)
    if (it->second->writing.load()) sqlite3_interrupt(it->second->db);
}

struct LockWait {
  int ms = kDefaultBusyMs;
  std::chrono::steady_clock::time_point since;
  std::string file;       // the database's; empty in memory
  bool yields = false;    // a background writer's own wait hurries no one
};

int waitForLock(void* arg, int tries) {
  auto* w = static_cast<LockWait*>(arg);
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) w->since = now;
  const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(now - w->since).count();
  if (waited >= static_cast<long long>(w->ms) * 1000) return 0;
  if (!w->yields && !w->file.empty()) hurryYielders(w->file);
  sqlite3_sleep(1);
  return 1;
}

// Copying the write-ahead log into the database file (a checkpoint) is off the committing
// connection. Left to SQLite, the commit that takes the log past a thousand pages copies the
// whole log and syncs both files before it returns: that save waited 10 to 50 ms, and the
// customer search's upkeep writes several pages a save, so it met the threshold often. Here a
// commit that leaves the log past the threshold asks the process's copier, a thread with a
// connection of its own, which copies it without holding any writer (a copy waits for no
// writer, nor a writer for it); the next writer starts the log afresh once it is all copied.
// Saves that outrun the copier, so that the log is never all copied while no one writes, are
// bounded: past kRestartLogPages the copier copies it all while holding new writers back a
// moment, so the log starts afresh, and past kMostLogPages (the copier stuck, a reader holding
// the log) the commit copies it itself, as SQLite would.
constexpr int kCopyLogPages = 1000;
constexpr int kRestartLogPages = 4000;
constexpr int kMostLogPages = 16000;
// How long a copy that starts the log afresh waits for writers and readers to let go.
constexpr int kRestartWaitMs = 100;

class LogCopier {
 public:
  // A commit of a connection to `file` left the log past the threshold.
  void committed(const std::string& file) {
    {
      std::lock_guard lock(mutex_);
      if (std::find(pending_.begin(), pending_.end(), file) == pending_.end()) pending_.push_back(file);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

  // A connection to `file` opens or closes. When the process's last one closes, nothing is
  // copied after (its folder may go next) and the copy under way ends first: the last
  // connection to the database copies the log itself as it closes, and removes it.
  // A background worker's connection kept beside the others (Connection::keepBesideOthers)
  // is not one of them: it is let go as the last of them closes, before that one's close, so
  // that one is still the process's last.
  void opened(const std::string& file) {
    std::lock_guard lock(mutex_);
    ++open_[file];
  }
  bool keptBeside(const std::string& file, const void* kept, std::function<void()> letGo) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(file);
    if (it == open_.end() || it->second <= 1) return false;  // no other
    --it->second;
    kept_.emplace(file, Kept{kept, std::move(letGo)});
    return true;
  }
  void closing(const std::string& file, const void* kept) {
    std::unique_lock lock(mutex_);
    if (kept) {
      // Let go already where the others' last close let it go.
      std::erase_if(kept_, [&](const auto& k) { return k.first == file && k.second.conn == kept; });
      return;
    }
    auto it = open_.find(file);
    if (it == open_.end() || --it->second > 0) return;
    open_.erase(it);
    std::vector<std::function<void()>> letGo;
    for (auto [from, to] = kept_.equal_range(file); from != to;) {
      letGo.push_back(std::move(from->second.letGo));
      from = kept_.erase(from);
    }
    if (!letGo.empty()) {
      // Each closes its connection (which comes back here, as a kept one's close).
      lock.unlock();
      for (auto& f : letGo) f();
      lock.lock();
      if (open_.count(file)) return;  // opened again meanwhile: the last close is a later one
    }
    std::erase(pending_, file);
    idle_.wait(lock, [&] { return busy_ != file; });
  }

  // Around a fork: no copy under way, so the child inherits no connection in use (it has no
  // copier thread: it makes one of its own when it first needs one).
  void pauseForFork() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return busy_.empty(); });
    lock.release();  // held until resumeAfterFork
  }
  void resumeAfterFork() { mutex_.unlock(); }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !pending_.empty(); });
      busy_ = pending_.front();
      pending_.pop_front();
      const std::string file = busy_;
      lock.unlock();
      copy(file);
      lock.lock();
      busy_.clear();
      idle_.notify_all();
    }
  }

  static void copy(const std::string& file) {
    sqlite3* db = nullptr;
    // The database as it is: one gone since (a test's folder removed) is not made again.
    // A connection opens the log at its first read (of the header's schema cookie here, no
    // schema parsed): before it, a checkpoint finds no log and does nothing.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK) {
      int log = 0, copied = 0;
      // Saves that came meanwhile are copied too, a few rounds at most.
      for (int round = 0; round < 4; ++round) {
        if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK) break;
        if (copied >= log) break;
      }
      if (log >= kRestartLogPages) {
        sqlite3_busy_timeout(db, kRestartWaitMs);
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_RESTART, &log, &copied);
      }
    }
    sqlite3_close_v2(db);
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::string> pending_;
  std::map<std::string, int> open_;  // the process's connections, by file
  struct Kept {
    const void* conn;
    std::function<void()> letGo;
  };
  std::multimap<std::string, Kept> kept_;  // the workers' connections kept beside them
  std::string busy_;                 // the file being copied
  std::thread thread_;
};

// The process's copier, kept to the process's end (connections held by other static objects
// close after every static destructor that could have run first).
LogCopier& logCopier() { return ProcessWorker<LogCopier, false, ForkStage::LogCopy>::get(); }

// SQLite's hook after each commit, in place of its own checkpoint past a thousand pages.
int logWritten(void*, sqlite3* db, const char* name, int pages) {
  if (pages < kCopyLogPages) return SQLITE_OK;
  const char* file = sqlite3_db_filename(db, name);
  if (!file || !*file) return SQLITE_OK;
  if (pages >= kMostLogPages) {
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  logCopier().committed(file);
  return SQLITE_OK;
}

bool onlyBlanks(const char* s) {
  for (; s && *s; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r' && *s != ';') return false;
  }
  return true;
}

class SqliteConnection;

class SqliteStatement final : public StatementImpl {
 public:
  SqliteStatement(SqliteConnection* conn, sqlite3_stmt* st, std::string text)
      : StatementImpl(std::move(text)), conn_(conn), st_(st) {}
  ~SqliteStatement() override { sqlite3_finalize(st_); }

  int parameterCount() const override { return sqlite3_bind_parameter_count(st_); }
  bool bind(int index, const Param& v) override;
  Step step() override;
  void reset() override {
    sqlite3_reset(st_);
    changes_ = 0;
  }
  void clearBindings() override { sqlite3_clear_bindings(st_); }

  int columnCount() const override { return sqlite3_column_count(st_); }
  std::string_view columnName(int c) const override {
    const char* n = sqlite3_column_name(st_, c);
    return n ? std::string_view(n) : std::string_view{};
  }
  Param::Type columnType(int c) const override {
    switch (sqlite3_column_type(st_, c)) {
      case SQLITE_INTEGER: return Param::Type::Int;
      case SQLITE_FLOAT: return Param::Type::Real;
      case SQLITE_TEXT: return Param::Type::Text;
      case SQLITE_BLOB: return Param::Type::Blob;
      default: return Param::Type::Null;
    }
  }
  std::int64_t int64(int c) const override { return sqlite3_column_int64(st_, c); }
  double real(int c) const override { return sqlite3_column_double(st_, c); }
  std::string_view text(int c) const override {
    const unsigned char* p = sqlite3_column_text(st_, c);
    int len = sqlite3_column_bytes(st_, c);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len)) : std::string_view{};
  }
  std::span<const unsigned char> blob(int c) const override {
    const void* p = sqlite3_column_blob(st_, c);
    int len = sqlite3_column_bytes(st_, c);
    return p ? std::span<const unsigned char>(static_cast<const unsigned char*>(p), static_cast<std::size_t>(len))
             : std::span<const unsigned char>{};
  }
  std::int64_t changes() const override { return changes_; }

 private:
  SqliteConnection* conn_;
  sqlite3_stmt* st_;
  std::int64_t changes_ = 0;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : Connection(Engine::SQLite), db_(db) {
    sqlite3_busy_handler(db_, waitForLock, &wait_);
    const char* file = sqlite3_db_filename(db_, "main");
    if (file && *file) {
      file_ = file;
      wait_.file = file_;
      logCopier().opened(file_);
      sqlite3_wal_hook(db_, logWritten, nullptr);
    }
  }
  ~SqliteConnection() override {
    if (yielder_) {
      Yielders& y = yielders();
      std::lock_guard lock(y.m);
      std::erase_if(y.byFile, [&](const auto& e) { return e.second == yielder_.get(); });
    }
    stopSharing();
    if (inTransaction_ || inSnapshot_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    clearStatementCache();
    if (!file_.empty()) logCopier().closing(file_, kept_ ? this : nullptr);
    sqlite3_close_v2(db_);
  }

  bool keepBesideOthers(std::function<void()> letGo) override {
    if (kept_ || file_.empty()) return kept_;
    kept_ = logCopier().keptBeside(file_, this, std::move(letGo));
    return kept_;
  }

  void giveWayToWriters() override {
    if (yielder_ || file_.empty()) return;
    yielder_ = std::make_unique<Yielder>(db_);
    wait_.yields = true;
    Yielders& y = yielders();
    std::lock_guard lock(y.m);
    y.byFile.emplace(file_, yielder_.get());
  }

  sqlite3* handle() const { return db_; }

  void setBusyTimeout(int milliseconds) override {
    busyMs_ = std::max(0, milliseconds);
    wait_.ms = busyMs_;
  }

  void interrupt() override { sqlite3_interrupt(db_); }
  void releaseCache() override { sqlite3_db_release_memory(db_); }
  void stopWhen(const std::atomic<bool>* stop) override {
    // Every hundred steps of a statement's program: a few microseconds' work at most.
    constexpr int kSteps = 100;
    if (stop) {
      sqlite3_progress_handler(db_, kSteps, stopNow, const_cast<std::atomic<bool>*>(stop));
    } else {
      sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
  }

  // Turns the database's last failure into our error; returns false.
  bool failFromDb(int rc, std::string_view sql = {});

 protected:
  std::unique_ptr<StatementImpl> compile(std::string_view sql) override;
  bool execText(std::string_view sql) override;
  bool beginTransaction(int waitSeconds, const std::vector<std::string>& tables) override;
  bool endTransaction(bool commit) override;
  bool beginSnapshot(std::string_view shared) override;
  std::string exportSnapshot() override;
  bool endSnapshot() override;
  void stopSharing() override;

 private:
  bool execRaw(const std::string& sql) {
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || failFromDb(rc, sql);
  }
  std::string keyOfConflict(int extended, const std::string& message);
  static int stopNow(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0; }

  sqlite3* db_;
  std::string file_;  // the database's file; empty in memory
  std::unique_ptr<Yielder> yielder_;  // where it gives way to other writers
  bool kept_ = false;                 // kept beside the process's others (keepBesideOthers)
  int busyMs_ = kDefaultBusyMs;
  LockWait wait_;
  // While this snapshot is shared: a second connection holding the database's write lock,
  // and the id the sharers begin with.
  sqlite3* gate_ = nullptr;
  std::string shareId_;
  bool sharer_ = false;  // reading another's shared state, with the smaller cache
};

// The ids of the snapshots being shared, with their database files. An import begins under
// the lock, so a sharing that stops meanwhile is never half seen.
struct Shares {
  std::mutex m;
  std::map<std::string, std::string> files;  // id -> database file
  std::uint64_t next = 0;
};
Shares& shares() {
  static Shares s;
  return s;
}

// Fixes the state a deferred read transaction reads (the first read of the file does).
bool fixReadState(sqlite3* db) {
  return sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_txn_state(db, "main") == SQLITE_TXN_READ;
}

bool SqliteStatement::bind(int index, const Param& v) {
  int rc = SQLITE_OK;
  switch (v.type()) {
    case Param::Type::Null: rc = sqlite3_bind_null(st_, index); break;
    case Param::Type::Int: rc = sqlite3_bind_int64(st_, index, v.asInt()); break;
    case Param::Type::Real: rc = sqlite3_bind_double(st_, index, v.asReal()); break;
    case Param::Type::Text:
      // Text never holds NUL (PostgreSQL cannot store it): refused on both engines alike.
      if (v.asBytes().find('\0') != std::string::npos) return false;
      // Never a null pointer: that would bind NULL instead of the empty text.
      rc = sqlite3_bind_text64(st_, index, v.asBytes().c_str(), v.asBytes().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case Param::Type::Blob:
      rc = v.asBytes().empty() ? sqlite3_bind_zeroblob(st_, index, 0)
                               : sqlite3_bind_blob64(st_, index, v.asBytes().data(), v.asBytes().size(), SQLITE_TRANSIENT);
      break;
  }
  return rc == SQLITE_OK;
}

Step SqliteStatement::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) {
    changes_ = sqlite3_stmt_readonly(st_) ? 0 : sqlite3_changes64(conn_->handle());
    return Step::Done;
  }
  conn_->failFromDb(rc, sql);
  sqlite3_reset(st_);
  return Step::Failed;
}

std::string SqliteConnection::keyOfConflict(int extended, const std::string& message) {
  // "UNIQUE constraint failed: tbl.a, tbl.b" or "... failed: index 'name'"; SQLite names
  // the columns, we answer with the unique index that holds exactly those columns.
  std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return {};
  std::string list = message.substr(colon + 2);
  if (list.rfind("index '", 0) == 0) {
    std::size_t end = list.find('\'', 7);
    return list.substr(7, end == std::string::npos ? std::string::npos : end - 7);
  }
  std::string table;
  std::vector<std::string> columns;
  for (std::size_t pos = 0; pos <= list.size();) {
    std::size_t comma = list.find(", ", pos);
    std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    std::size_t dot = item.find('.');
    if (dot == std::string::npos) return {};
    table = item.substr(0, dot);
    columns.push_back(item.substr(dot + 1));
    if (comma == std::string::npos) break;
    pos = comma + 2;
  }
  const std::string pkName = table + "_pkey";  // PostgreSQL's own name for a primary key
  std::string found;
  sqlite3_stmt* indexes = nullptr;
  sqlite3_stmt* info = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT name, origin FROM pragma_index_list(?1) WHERE \"unique\"", -1, &indexes,
                         nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db_, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", -1, &info, nullptr) ==
          SQLITE_OK) {
    sqlite3_bind_text(indexes, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (found.empty() && sqlite3_step(indexes) == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 0));
      const char* origin = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 1));
      if (!name) continue;
      sqlite3_reset(info);
      sqlite3_bind_text(info, 1, name, -1, SQLITE_TRANSIENT);
      std::vector<std::string> cols;
      while (sqlite3_step(info) == SQLITE_ROW) {
        const char* c = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
        cols.emplace_back(c ? c : "");
      }
      if (cols == columns) found = (origin && std::strcmp(origin, "pk") == 0) ? pkName : name;
    }
  }
  sqlite3_finalize(indexes);
  sqlite3_finalize(info);
  if (found.empty() && (extended & 0xffff) == SQLITE_CONSTRAINT_PRIMARYKEY) found = pkName;
  return found;
}

bool SqliteConnection::failFromDb(int rc, std::string_view sql) {
  const int extended = sqlite3_extended_errcode(db_);
  const std::string message = sqlite3_errmsg(db_);
  std::string detail = "SQLite " + std::to_string(extended) + ": " + message;
  if (!sql.empty()) detail += " [" + std::string(sql.substr(0, 200)) + "]";
  const int primary = rc & 0xff;
  if (primary == SQLITE_INTERRUPT) ++interrupted_;
  if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
    std::string key = keyOfConflict(extended, message);
    fail(Err::DuplicateKey, Error::Kind::DuplicateKey, "Creates Duplicate Key" + (key.empty() ? "" : " (" + key + ")"),
         std::move(detail), std::move(key));
  } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    fail(Err::TransactionFailed, Error::Kind::Busy, "The database is busy: another user is writing", std::move(detail));
  } else if (primary == SQLITE_MISUSE || primary == SQLITE_RANGE) {
    fail(Err::DriverError, Error::Kind::Misuse, message, std::move(detail));
  } else {
    fail(Err::DriverError, Error::Kind::Other, message, std::move(detail));
  }
  // Some failures (disk full, I/O) make SQLite roll the whole transaction back.
  if (inSnapshot_ && sqlite3_get_autocommit(db_)) {
    sqlite3_exec(db_, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
    snapshotGone();
  }
  if (inTransaction_ && sqlite3_get_autocommit(db_)) {
    inTransaction_ = false;
    if (yielder_) yielder_->writing = false;
    Error e = lastError();
    e.code = Err::TransactionFailed;
    e.text = "The transaction was rolled back: " + message;
    setError(std::move(e));
  }
  return false;
}

std::unique_ptr<StatementImpl> SqliteConnection::compile(std::string_view sql) {
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
  if (rc != SQLITE_OK) {
    failFromDb(rc, sql);
    return nullptr;
  }
  if (!st) {
    fail(Err::DriverError, Error::Kind::Misuse, "The statement text is empty");
    return nullptr;
  }
  std::string rest(tail ? tail : "", tail ? static_cast<std::size_t>(sql.data() + sql.size() - tail) : 0);
  if (!onlyBlanks(rest.c_str())) {
    sqlite3_finalize(st);
    fail(Err::DriverError, Error::Kind::Misuse, "A prepared statement holds one SQL statement", std::string(sql));
    return nullptr;
  }
  return std::make_unique<SqliteStatement>(this, st, std::string(sql));
}

bool SqliteConnection::execText(std::string_view text) {
  const std::string sql(text);
  bool ok;
  if (inTransaction_ || inSnapshot_) {
    if (!execRaw("SAVEPOINT crv_exec")) return false;
    ok = execRaw(sql);
    if (!ok) {
      Error e = lastError();
      if (inTransaction_ || inSnapshot_)
        sqlite3_exec(db_, "ROLLBACK TO crv_exec; RELEASE crv_exec", nullptr, nullptr, nullptr);
      setError(std::move(e));
      return false;
    }
    return execRaw("RELEASE crv_exec");
  }
  // Several statements outside a transaction run inside one, so they are all or nothing
  // (PostgreSQL does the same with a multi-statement text).
  sqlite3_stmt* first = nullptr;
  const char* tail = nullptr;
  bool several = sqlite3_prepare_v2(db_, sql.c_str(), -1, &first, &tail) == SQLITE_OK && !onlyBlanks(tail);
  sqlite3_finalize(first);
  if (!several) {
    ok = execRaw(sql);
  } else {
    if (!execRaw("BEGIN IMMEDIATE")) return false;
    ok = execRaw(sql);
    if (ok && sqlite3_get_autocommit(db_) == 0) {
      ok = execRaw("COMMIT");
    }
    if (!ok) {
      Error e = lastError();
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      setError(std::move(e));
      return false;
    }
  }
  if (ok && !sqlite3_get_autocommit(db_)) {
    // The text opened a transaction of its own; begin()/commit() are the only way in.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return fail(Err::DriverError, Error::Kind::Misuse, "Transactions are started with begin(), not by SQL text");
  }
  return ok;
}

bool SqliteConnection::beginTransaction(int waitSeconds, const std::vector<std::string>&) {
  // The write lock of the whole database: waiting for it is SQLite's busy handler.
  wait_.ms = waitSeconds > INT_MAX / 1000 ? INT_MAX : waitSeconds * 1000;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  wait_.ms = busyMs_;
  if (rc != SQLITE_OK) {
    failFromDb(rc, "BEGIN IMMEDIATE");
    if (lastError().kind == Error::Kind::Busy) {
      Error e = lastError();
      e.text = "The database is busy: another user is writing and the transaction could not start within " +
               std::to_string(waitSeconds) + (waitSeconds == 1 ? " second" : " seconds");
      setError(std::move(e));
    }
    return false;
  }
  inTransaction_ = true;
  if (yielder_) yielder_->writing = true;
  return true;
}

bool SqliteConnection::beginSnapshot(std::string_view shared) {
  // Deferred: the first read fixes the state every later read of the snapshot sees (WAL
  // keeps it for us while others write). Query-only meanwhile: a write would otherwise turn
  // it into a write transaction holding the database's write lock until the end.
  auto begin = [&] {
    int rc = sqlite3_exec(db_, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failFromDb(rc, "BEGIN DEFERRED");
    rc = sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      failFromDb(rc, "PRAGMA query_only");
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    sqlite3_exec(db_, kNoMapping, nullptr, nullptr, nullptr);
    sqlite3_exec(db_, kSnapshotCache, nullptr, nullptr, nullptr);
    return true;
  };
  if (shared.empty()) {
    if (!begin()) return false;
    inSnapshot_ = true;
    return true;
  }
  // The sharer's state is the latest one for as long as it shares (nobody can commit), so a
  // state fixed now is the sharer's.
  Shares& all = shares();
  std::lock_guard lock(all.m);
  const auto it = all.files.find(std::string(shared));
  const char* file = sqlite3_db_filename(db_, "main");
  if (it == all.files.end() || !file || it->second != file)
    return fail(Err::DriverError, Error::Kind::Misuse, "The shared read snapshot has ended or is not of this database",
                std::string(shared));
  if (!begin()) return false;
  // Several connections read one state together: their page caches add up, so each keeps
  // a smaller one meanwhile.
  sqlite3_exec(db_, kSharerCache, nullptr, nullptr, nullptr);
  sharer_ = true;
  if (!fixReadState(db_)) {
    failFromDb(sqlite3_errcode(db_), "SELECT count(*) FROM sqlite_schema");
    sqlite3_exec(db_, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, ownReads().c_str(), nullptr, nullptr, nullptr);
    sharer_ = false;
    return false;
  }
  inSnapshot_ = true;
  return true;
}

std::string SqliteConnection::exportSnapshot() {
  if (!shareId_.empty()) return shareId_;
  // Connections cannot read another's state here; they can read the latest one together.
  // That holds only while this snapshot has read nothing yet (its state would otherwise be
  // one that may have been written over) and while no one commits: a second connection
  // takes the database's write lock until the sharing stops. Writers wait for it as for
  // any other writer.
  if (sqlite3_txn_state(db_, "main") != SQLITE_TXN_NONE) return {};
  const char* file = sqlite3_db_filename(db_, "main");
  if (!file || !*file) return {};  // a private in-memory or temporary database
  sqlite3* gate = nullptr;
  int rc = sqlite3_open_v2(file, &gate, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    // Not worth a long wait for another user's write to end: unshared, the snapshot is read
    // by one connection, as it would have been.
    sqlite3_busy_timeout(gate, std::min(busyMs_, kShareWaitMs));
    rc = sqlite3_exec(gate, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    const std::string why = gate ? sqlite3_errmsg(gate) : sqlite3_errstr(rc);
    sqlite3_close_v2(gate);
    fail(Err::DriverError, Error::Kind::Busy, "The read snapshot could not be shared: " + why);
    return {};
  }
  if (!fixReadState(db_)) {
    failFromDb(sqlite3_errcode(db_), "SELECT count(*) FROM sqlite_schema");
    sqlite3_exec(gate, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(gate);
    return {};
  }
  gate_ = gate;
  Shares& all = shares();
  std::lock_guard lock(all.m);
  shareId_ = "sqlite-" + std::to_string(++all.next);
  all.files.emplace(shareId_, file);
  return shareId_;
}

void SqliteConnection::stopSharing() {
  if (!gate_) return;
  {
    Shares& all = shares();
    std::lock_guard lock(all.m);
    all.files.erase(shareId_);
  }
  shareId_.clear();
  // Nothing was written through it.
  sqlite3_exec(gate_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(std::exchange(gate_, nullptr));
}

bool SqliteConnection::endSnapshot() {
  stopSharing();
  sharer_ = false;
  // Nothing was written: ending it is the same either way. A query still stepping keeps
  // its own read going and may be read on, as after a commit.
  bool ok = true;
  if (!sqlite3_get_autocommit(db_)) {
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      ok = failFromDb(rc, "COMMIT");
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_exec(db_, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
  sqlite3_exec(db_, ownReads().c_str(), nullptr, nullptr, nullptr);
  return ok;
}

bool SqliteConnection::endTransaction(bool commit) {
  inTransaction_ = false;
  // Its commit is let finish: the work is done, and the lock free a moment later.
  if (yielder_) yielder_->writing = false;
  if (sqlite3_get_autocommit(db_)) {
    // Already rolled back by the database (an I/O failure inside the transaction).
    return commit ? fail(Err::TransactionFailed, Error::Kind::Other, "The transaction had been rolled back") : true;
  }
  int rc = sqlite3_exec(db_, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  failFromDb(rc, commit ? "COMMIT" : "ROLLBACK");
  Error e = lastError();
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  e.code = Err::TransactionFailed;
  e.text = (commit ? "The transaction could not be committed and was rolled back: "
                   : "The transaction could not be rolled back: ") +
           e.text;
  setError(std::move(e));
  return false;
}

// Settings SQLite takes only before it starts (later they have no effect), made once.
// - It counts every allocation for statistics nobody here reads, under one lock that all its
//   connections' allocations take: several connections reading at once (a report's walk in
//   parts) queued on it.
// - A statement inside a transaction keeps the pages it changes in a statement journal, which
//   goes to a temporary file past 64 KiB. A row rewritten with its indexes passes that at
//   once, so a posting run wrote dozens of pages to disk for each row it updated; a journal
//   stays in memory, in small pieces (it is emptied after each statement).
void configureSqliteOnce() {
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Kept in memory whole: spilt to a file past a limit, a statement journal that ends on
    // a chunk's boundary is written as a write of no bytes, which this SQLite (3.40) takes for
    // a full disk -- any statement inside a transaction that rewrote more than a few hundred
    // KiB of existing pages (a large table dropped or emptied) failed as "disk is full".
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
    return true;
  }();
  (void)once;
}

}  // namespace

std::unique_ptr<Connection> openSqlite(std::string_view pathView, Error* error) {
  configureSqliteOnce();
  auto failOpen = [&](sqlite3* db, const std::string& why) -> std::unique_ptr<Connection> {
    if (error) {
      *error = Error{Err::DriverError, Error::Kind::Other,
                     "Cannot open the database " + std::string(pathView) + ": " + why, {}, why};
    }
    if (db) sqlite3_close_v2(db);
    return nullptr;
  };
  std::string path(pathView);
  if (path.empty()) return failOpen(nullptr, "no file name given");
  // A relative name gets "./" so that it is never read as a "file:" URI.
  if (path[0] != '/' && path != ":memory:") path = "./" + path;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) return failOpen(db, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db, 1);
  // Double-quoted text is always an identifier, as in PostgreSQL: a misspelt quoted column
  // is an error, never a string.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_timeout(db, kDefaultBusyMs);
  sqlite3_stmt* st = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* m = sqlite3_column_text(st, 0);
    mode = m ? reinterpret_cast<const char*>(m) : "";
  }
  sqlite3_finalize(st);
  if (mode != "wal" && mode != "memory") return failOpen(db, "WAL mode is not available (" + std::string(sqlite3_errmsg(db)) + ")");
  char* msg = nullptr;
  if (sqlite3_exec(db, (std::string("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; ") + ownReads()).c_str(),
                   nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string why = msg ? msg : "settings refused";
    sqlite3_free(msg);
    return failOpen(db, why);
  }
  return std::make_unique<SqliteConnection>(db);
}

void setFileReads(FileReads how) { fileReads.store(how, std::memory_order_relaxed); }

}  // namespace crv::db
