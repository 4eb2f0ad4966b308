#pragma once
// The storage engines under the tables: one small interface over SQLite (the embedded
// default) and PostgreSQL (the shared server). Everything above it -- keyed access, views,
// transactions, auto-numbering -- is written once against this interface and gets the
// same answers from both engines.
//
// Ground rules of the interface:
// - SQL text is written by our own code (the dictionary and the keyed access); values
//   always travel as bound parameters (`?` in both dialects), never inside the text.
//   Identifiers that come from the dictionary go through Dialect::quote().
// - Nothing here throws (short of std::bad_alloc): a call that fails returns false /
//   Step::Failed / an empty optional and leaves the reason in Connection::lastError(),
//   with one of the runtime's error codes (40 duplicate key, 48 transaction failed,
//   56 transaction already active, 90 driver error) for ERRORCODE().
// - A Connection belongs to one thread at a time; a process opens its own connections
//   (never share one across fork()).
// - A statement failing inside a transaction undoes only itself on both engines; the
//   transaction goes on until commit() or rollback().
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace crv::db {

enum class Engine { SQLite, PostgreSQL };

__extension__ typedef __int128 Int128;

struct Error {
  enum class Kind {
    None,
    DuplicateKey,    // a unique index refused the row; `key` names the index
    Busy,            // the lock could not be had in time (or a deadlock was broken)
    ConnectionLost,  // the server went away; the connection is unusable
    Misuse,          // a fault of the calling code (bad SQL, bad parameter index, ...)
    Other,
  };
  int code = 0;  // crv::Err value; 0 when there is no error
  Kind kind = Kind::None;
  std::string text;    // one line for a person: what failed
  std::string key;     // the index (key) name after a duplicate key
  std::string detail;  // the engine's own words (result code or SQLSTATE and message)
  explicit operator bool() const { return code != 0; }
};

// One bound value: null, 64-bit integer, double, UTF-8 text or bytes.
class Param {
 public:
  enum class Type { Null, Int, Real, Text, Blob };

  Param() = default;
  Param(std::nullptr_t) {}
  // Unsigned 64-bit values are refused at compile time: they do not fit both engines.
  template <class T>
    requires(std::is_integral_v<T> && (std::is_signed_v<T> || sizeof(T) < 8))
  Param(T v) : type_(Type::Int), int_(static_cast<std::int64_t>(v)) {}
  Param(double v) : type_(Type::Real), real_(v) {}
  Param(float v) : type_(Type::Real), real_(v) {}
  Param(std::string v) : type_(Type::Text), bytes_(std::move(v)) {}
  Param(std::string_view v) : type_(Type::Text), bytes_(v) {}
  Param(const char* v) : type_(Type::Text), bytes_(v) {}
  static Param blob(std::string_view bytes);
  static Param blob(std::span<const unsigned char> bytes);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  std::int64_t asInt() const { return int_; }
  double asReal() const { return real_; }
  // Text, or the bytes of a blob.
  const std::string& asBytes() const { return bytes_; }

  friend bool operator==(const Param&, const Param&) = default;

 private:
  Type type_ = Type::Null;
  std::int64_t int_ = 0;
  double real_ = 0;
  std::string bytes_;
};

enum class Step { Row, Done, Failed };

class Connection;
class StatementImpl;

// A prepared statement borrowed from its connection's cache; it goes back to the cache
// (reset, bindings cleared) when this handle is destroyed. The connection must outlive it.
// Parameters are numbered from 1, result columns from 0. A column read is valid until the
// next step(), reset() or bind().
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // False when preparing failed (see Connection::lastError()).
  explicit operator bool() const { return impl_ != nullptr; }
  const std::string& sql() const;

  // Binding after a step resets the statement first. A bad index fails the next step().
  Statement& bind(int index, const Param& value);
  Statement& bind(std::initializer_list<Param> values);  // from parameter 1 on
  Statement& bind(std::span<const Param> values);
  int parameterCount() const;

  // Row: a row is ready to read. Done: no (more) rows. After Done or Failed the statement
  // stays finished until reset() or bind(), so it never runs twice by accident.
  Step step();
  // Rows of this run (and later runs while this handle holds the statement) come from the
  // server `batchRows` at a time, so a result of any size is never held whole in memory:
  // for long report queries. PostgreSQL reads through a server-side cursor (one more round
  // trip to open it, one per batch); SQLite steps row by row anyway. Only for statements
  // that return rows; the statement may be read on across a commit. Outside a ReadSnapshot
  // PostgreSQL runs the whole query and keeps its result before the first row comes; inside
  // one the rows come as the query runs, and end with the snapshot (see ReadSnapshot).
  Statement& streamRows(int batchRows = 2000);
  // Runs (this run and later ones while this handle holds the statement) with the one plan
  // the server makes for any values, made at the first run on this connection and kept with
  // the statement: PostgreSQL would otherwise plan each of a statement's first five runs
  // afresh for the values given, and go on doing so where it prices those plans lower. For
  // statements whose one plan serves every value; SQLite plans once anyway.
  Statement& planOnce();
  // Runs to completion, ignoring rows; false on failure.
  bool run();
  // Ready to run again; bindings are kept.
  void reset();
  // Steps through every row, calling f(const Statement&) for each; f may return false to
  // stop early. Returns false when a step failed.
  template <class F>
  bool forEach(F&& f);

  // Result columns (on PostgreSQL known once the statement has run).
  int columnCount() const;
  std::string_view columnName(int column) const;
  Param::Type type(int column) const;  // the stored value's kind (PostgreSQL: by column type)
  bool isNull(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;
  std::string_view text(int column) const;  // NULL reads as empty
  std::span<const unsigned char> blob(int column) const;
  // Rows inserted, changed or deleted by the last run.
  std::int64_t changes() const;

  const Error& error() const;

 private:
  friend class Connection;
  Statement(Connection* owner, std::unique_ptr<StatementImpl> impl);
  void release();
  Connection* owner_ = nullptr;
  std::unique_ptr<StatementImpl> impl_;
  bool finished_ = false;
  bool started_ = false;
  Step lastStep_ = Step::Done;
  std::string bindError_;
};

template <class F>
bool Statement::forEach(F&& f) {
  for (;;) {
    Step s = step();
    if (s == Step::Done) return true;
    if (s == Step::Failed) return false;
    if constexpr (std::is_same_v<decltype(f(*this)), bool>) {
      if (!f(*this)) return true;
    } else {
      f(*this);
    }
  }
}

// A key component for ordering and keyset seeks: a column (unquoted name) and its direction.
struct KeyPart {
  std::string column;
  bool descending = false;
};

// Where a keyset seek starts, relative to the key's own order (descending parts included).
enum class SeekFrom { After, AtOrAfter, Before, AtOrBefore };

struct SeekCondition {
  std::string sql;          // a WHERE condition with `?` placeholders
  std::vector<int> params;  // for each placeholder, the key part whose value it takes
};

class DecimalCodec;

// What the upper layer needs to know to write SQL and schemas for one engine.
class Dialect {
 public:
  explicit Dialect(Engine engine) : engine_(engine) {}
  Engine engine() const { return engine_; }

  // "name" with embedded quotes doubled; the same quoting on both engines.
  std::string quote(std::string_view identifier) const;

  // Column types. Integers of `bits` (8, 16, 32, 64), unsigned ones widened to fit.
  std::string integerType(int bits = 64, bool isUnsigned = false) const;
  std::string realType() const;  // 64-bit floating point
  // Text compares and sorts by its UTF-8 bytes on both engines (PostgreSQL: COLLATE "C").
  std::string textType() const;
  std::string blobType() const;
  // The runtime's day number and time of day are integers, so they order and compare
  // as numbers and 0 is "no date".
  std::string dateType() const { return integerType(32); }
  std::string timeType() const { return integerType(32); }
  // A Dec<P,S> column (1 <= P <= 38, 0 <= S <= P).
  DecimalCodec decimal(int precision, int scale) const;

  // Column definition of the case-folded shadow of a text column: a generated column
  // holding foldCase(source), kept by the engine on every write, never written by us.
  // A case-insensitive key indexes the shadow in place of its source column, so the index
  // serves ORDER BY and keyset comparisons directly; seek values go through foldCase().
  std::string foldedColumn(std::string_view column, std::string_view source) const;

  // INSERT INTO t (cols) VALUES (?, ...) ON CONFLICT (conflict) DO UPDATE SET the rest
  // (DO NOTHING when every column is in the conflict target). Add " RETURNING ..." freely:
  // both engines return the row written.
  std::string upsert(std::string_view table, std::span<const std::string> columns,
                     std::span<const std::string> conflict) const;

  // "a" ASC, "b" DESC ... in the key's order, or reversed to walk it backwards.
  std::string orderBy(std::span<const KeyPart> parts, bool backwards = false) const;
  // The keyset condition for the rows after/before a position in the key's order. Parts
  // of one direction give a row-value comparison that an index on the key serves on both
  // engines; mixed directions give the expanded OR form under a bound on the first part.
  // Key columns are expected NOT NULL (the runtime has no nulls).
  SeekCondition seek(std::span<const KeyPart> parts, SeekFrom from) const;

  // A text expression with every letter's case folded, not only ASCII's, as the contains
  // search compares texts: SQLite's text index folds them so, and PostgreSQL's columns are
  // COLLATE "C", whose lower() and ILIKE fold ASCII only. PostgreSQL's expression reads the
  // text under the server's Unicode collation (searchCollation()); SQLite's is lower(),
  // used only where its callers know the text is ASCII.
  std::string searchFold(const std::string& expr) const;
  // The expression under the collation its case is folded in, for ILIKE: `expr` itself on
  // SQLite; "C" (ASCII) where the server has no Unicode collation.
  std::string searchCollated(const std::string& expr) const;
  // PostgreSQL: the qualified collation folding every letter ("" where the server offers
  // none: ASCII only, as before). Set by the connection when it opens.
  const std::string& searchCollation() const { return searchCollation_; }
  void setSearchCollation(std::string collation) { searchCollation_ = std::move(collation); }
  // PostgreSQL: the server's hashtext() of a known text, which the walk table's trigram
  // numbers depend on. Set by the connection when it opens.
  const std::string& searchHashProbe() const { return searchHashProbe_; }
  void setSearchHashProbe(std::string probe) { searchHashProbe_ = std::move(probe); }

 private:
  Engine engine_;
  std::string searchCollation_;
  std::string searchHashProbe_;
};

// How one Dec<P,S> column is stored, and the conversions to and from it. Values are given
// as a mantissa and its scale (value = mantissa / 10^scale), so this layer stays independent
// of the runtime's Decimal type:
//   SQLite, P <= 18      INTEGER holding the mantissa at the column's scale (123.45 -> 12345)
//   SQLite, P > 18       TEXT in an order-preserving fixed-width form (sign digit + P digits,
//                        negatives as their complement), so byte order is numeric order
//   PostgreSQL           NUMERIC(P,S)
// In every case ORDER BY and range comparisons against values bound through param() are
// numeric and exact.
class DecimalCodec {
 public:
  enum class Storage { ScaledInteger, OrderedText, Numeric };
  DecimalCodec(Engine engine, int precision, int scale);

  int precision() const { return precision_; }
  int scale() const { return scale_; }
  Storage storage() const { return storage_; }
  std::string typeName() const;

  // The value rounded half away from zero to the column's places; empty when it has more
  // digits than the column holds.
  std::optional<Param> param(Int128 mantissa, int scale) const;
  // The stored value as a mantissa at the column's scale; NULL reads as 0. Empty when the
  // stored value is not a number this column can hold.
  std::optional<Int128> read(const Statement& row, int column) const;

 private:
  Engine engine_;
  int precision_;
  int scale_;
  Storage storage_;
};

// Exact decimal text helpers ("-123.45" <-> mantissa -12345 at scale 2).
std::string formatDecimal(Int128 mantissa, int scale);
// Rounds places beyond `scale` half away from zero; empty on bad text or overflow.
std::optional<Int128> parseDecimal(std::string_view text, int scale);
// Moves a mantissa to another scale, rounding half away from zero; empty on overflow.
std::optional<Int128> rescaleDecimal(Int128 mantissa, int fromScale, int toScale);

// The fold of case-insensitive keys on both engines: ASCII letters upper-cased, every
// other byte kept (the engines' own upper() under byte collation does exactly this).
std::string foldCase(std::string_view text);

// Rewrites `?` placeholders to $1, $2 ... outside quoted text, quoted identifiers,
// dollar-quoted text and comments; `count` receives the number of placeholders.
std::string numberPlaceholders(std::string_view sql, int& count);

class Connection {
 public:
  // "sqlite:/path/file.db", "sqlite:///path/file.db" or a bare path: SQLite, created when
  // missing. "postgresql://user@host:port/db?..." or "postgres://...": PostgreSQL
  // (libpq's URI form; "postgresql:host=... dbname=..." takes libpq's key=value form).
  // Null on failure, with the reason in *error.
  static std::unique_ptr<Connection> open(std::string_view url, Error* error = nullptr);

  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Engine engine() const { return dialect_.engine(); }
  const Dialect& dialect() const { return dialect_; }

  // One statement, compiled once per connection and reused (LRU by SQL text). A statement
  // in use is never handed out twice: preparing the same text while it is borrowed
  // compiles a second copy.
  Statement prepare(std::string_view sql);
  // DDL and other parameterless text, possibly several statements; all or nothing.
  bool exec(std::string_view sql);
  // prepare + bind + run.
  bool execute(std::string_view sql, std::initializer_list<Param> params = {});
  // The first column of the first row; empty when there is no row (lastError() clear) or
  // on failure (lastError() set).
  std::optional<std::int64_t> queryInt(std::string_view sql, std::initializer_list<Param> params = {});

  // Starts a write transaction, waiting up to waitSeconds for the write lock (SQLite: the
  // database's; PostgreSQL: the named tables', taken in EXCLUSIVE mode so others may still
  // read them; every later lock wait of the transaction is bounded by the same time).
  // Fails with 48 when the lock is not had in time, with 56 when a transaction is active.
  // Inside a read snapshot (below) it fails with 56: the snapshot's reads are not to be
  // mixed with writes, and a write transaction waiting on it would hold its locks across
  // the whole walk.
  bool begin(int waitSeconds, const std::vector<std::string>& tables = {});
  bool commit();    // on failure the transaction is rolled back and 48 reported
  bool rollback();  // fails (48) when no transaction is active
  bool inTransaction() const { return inTransaction_; }
  // A ReadSnapshot is open on this connection (never at the same time as a transaction).
  bool inSnapshot() const { return inSnapshot_; }
  // How many snapshots have ended on this connection.
  std::uint64_t snapshotsEnded() const { return snapshotsEnded_; }

  // The next number of a sequence shared by any tables that name it (1, 2, 3 ...). Inside a
  // transaction it is taken in that transaction (a rollback gives the number back);
  // otherwise in one of its own. Safe across processes on both engines. With a `count`, that
  // many numbers are taken at once and the last of them is answered.
  std::optional<std::int64_t> nextId(std::string_view sequence, std::int64_t count = 1);
  // Moves a sequence forward so that the next number is above `value` (never backwards),
  // e.g. after rows with their own ids were imported.
  bool raiseSequence(std::string_view sequence, std::int64_t value);

  // PostgreSQL: runs `sql`, a COPY ... FROM STDIN, with `data` as its input (in the format the
  // statement names). Inside a transaction a failure undoes only the copy. SQLite: fails (80).
  // For loading many rows at once: the server reads them with none of a statement's
  // parameters to parse, nor a plan.
  virtual bool copyIn(std::string_view sql, std::string_view data);

  // How long a statement outside begin() waits for a lock (default 10 s).
  virtual void setBusyTimeout(int milliseconds) = 0;

  const Error& lastError() const { return error_; }
  void clearError() { error_ = Error{}; }

  // Cuts short the statement this connection is running, from any thread while the
  // connection lives (SQLite: sqlite3_interrupt; PostgreSQL: a cancel request): it fails, and
  // the connection is left as it was (outside a transaction; inside one SQLite may roll it
  // back). When nothing runs, nothing happens -- unless a stop flag is set (stopWhen()).
  virtual void interrupt() = 0;
  // While `stop` points to a flag (null: no longer), a statement that runs or starts after
  // it turned true is cut short as interrupt() cuts it, without waiting for an interrupt() that
  // came too early to find it running. SQLite checks the flag as the statement's loops turn
  // (not inside one step that reads a whole b-tree, such as a bare count(*): interrupt()
  // reaches that); PostgreSQL has only interrupt(). The connection's own thread calls this.
  virtual void stopWhen(const std::atomic<bool>* stop) = 0;
  // How many statements interrupt() or the stop flag cut short since the connection opened.
  std::uint64_t interrupted() const { return interrupted_; }
  // A background writer's connection (the search's merging): its write transactions give
  // way to the process's other connections to the same database. SQLite has one write lock
  // for the whole database: a connection that has waited a moment for it cuts this one's
  // statement short (as interrupt() does), which rolls its transaction back, work to be done
  // again later. A server's engine, whose writers lock rows, ignores it.
  virtual void giveWayToWriters() {}
  // A background worker's connection kept open between its rounds (the search's merging), so
  // its schema is read once, not at every round. SQLite's last connection of a process to a
  // database copies the log into the file as it closes and removes it: this one never stands
  // in its way. It is left out of the process's connections to its file, and as the last of
  // those closes, `letGo` is called on that closing thread, before its close, to close this
  // one (or, called on the worker's own thread, to close it as its round ends). False, and
  // nothing kept, where the process has no other connection to the file (the worker closes
  // it after its round, as any other) or the engine is a server's, whose connections hold no
  // file.
  virtual bool keepBesideOthers(std::function<void()> letGo) {
    (void)letGo;
    return false;
  }
  // Gives back the memory of the cached pages no statement is using now (SQLite's page
  // cache; a server's connection keeps none here): for a connection that has read what it
  // needed and stays open, idle, while others read -- a walk's own once its parts are
  // planned. Its next reads fetch the pages again.
  virtual void releaseCache() {}

  struct CacheStats {
    std::size_t compiled = 0;  // statements compiled since the connection opened
    std::size_t reused = 0;    // prepare() calls served from the cache
    std::size_t idle = 0;      // statements waiting in the cache now
  };
  CacheStats cacheStats() const;
  void setCacheCapacity(std::size_t statements);
  // Drops every idle cached statement (e.g. after DDL changed a table's columns).
  void clearStatementCache();

 protected:
  explicit Connection(Engine engine);
  Dialect& dialectToSet() { return dialect_; }

  virtual std::unique_ptr<StatementImpl> compile(std::string_view sql) = 0;
  virtual bool execText(std::string_view sql) = 0;
  virtual bool beginTransaction(int waitSeconds, const std::vector<std::string>& tables) = 0;
  virtual bool endTransaction(bool commit) = 0;
  // Begins a read snapshot; with `shared` (another connection's share()) it reads the state
  // that one reads.
  virtual bool beginSnapshot(std::string_view shared) = 0;
  // An id other connections may begin their snapshot with, to read the same state; empty
  // where it cannot be shared.
  virtual std::string exportSnapshot() = 0;
  // No more snapshots begin with the id exportSnapshot() gave (where that frees something).
  virtual void stopSharing() {}
  // Ends the snapshot (a read-only transaction: nothing to keep or undo); false when the
  // engine reported a failure, which is left in lastError().
  virtual bool endSnapshot() = 0;

  // Records a failure; returns false for convenient `return fail(...)`.
  bool fail(int code, Error::Kind kind, std::string text, std::string detail = {}, std::string key = {});
  void setError(Error e) { error_ = std::move(e); }
  // The snapshot has ended (or went with its transaction).
  void snapshotGone() {
    if (!inSnapshot_) return;
    inSnapshot_ = false;
    ++snapshotsEnded_;
  }
  bool inTransaction_ = false;
  bool inSnapshot_ = false;
  std::uint64_t interrupted_ = 0;
  // Counts the snapshots ended on this connection, so that rows still to come from one that
  // has ended are known to be gone.
  std::uint64_t snapshotsEnded_ = 0;
  // Lives as long as the connection, for those who must know whether it still does.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);

 private:
  friend class Statement;
  friend class ReadSnapshot;
  void giveBack(std::unique_ptr<StatementImpl> impl);
  bool ensureSequenceTable();
  template <class Run>
  bool withSequenceTable(Run&& attempt);

  Dialect dialect_;
  Error error_;
  struct Cache;
  std::unique_ptr<Cache> cache_;
};

// One consistent state of the database for a walk of several queries, and the way long
// queries stream on PostgreSQL. While it lives, the connection is inside a read-only
// transaction: PostgreSQL REPEATABLE READ (every query sees the state of the first one),
// SQLite a deferred BEGIN (in WAL mode the same, and writers of other connections are never
// held up). Streamed statements (Statement::streamRows) then read through cursors that run
// as the rows are fetched; outside a transaction PostgreSQL would run the whole query and
// store its result before the first row came back.
//
// - Nothing is written inside it: a write through this connection fails (PostgreSQL: a
//   read-only transaction; SQLite: the connection is query-only meanwhile) and begin()
//   fails with 56, so no write is left pending and no lock is held across the walk. Code
//   that must write does so before or after the snapshot.
// - It begins only when the connection is in no transaction or snapshot; otherwise (or when
//   the engine refused, reason in lastError()) active() is false and the queries run as
//   they would have without it.
// - The destructor ends it. On PostgreSQL a streamed statement not read to its end by then
//   loses its remaining rows: its next step() fails, it never reads as a short result.
//   Statements are best read to their end or dropped inside the snapshot.
// - A failing statement inside it undoes only itself, as in a transaction.
// - A connection closed or lost before the end takes the snapshot with it; the destructor
//   then has nothing to do.
//
// Sharing: share() gives an id for the state this snapshot reads; a snapshot begun on
// another connection with that id reads the very same state, as long as this one is still
// open and sharing when it begins. Several connections can so read one company at once and
// still see one state.
// - PostgreSQL shares any snapshot (the server exports its state).
// - SQLite connections cannot read another's state, only the latest one: a snapshot is
//   shared only before its first read (share() is empty after it), and sharing holds the
//   database's write lock on a connection of its own until stopSharing() or the end, so
//   nobody commits while the others begin. Writers wait meanwhile: stop sharing as soon as
//   the others have begun.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection* c);
  // Reads the state of the snapshot whose share() gave `shared`; not active (the reason in
  // lastError()) when that cannot be had -- the sharing snapshot ended, or a bad id.
  ReadSnapshot(Connection* c, std::string_view shared);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  bool active() const { return conn_ != nullptr; }
  // Ends it now (the destructor then does nothing); false when ending it failed.
  bool end();
  // The id others begin theirs with to read this state; empty when not active or the
  // engine cannot share (the reason, if any, in lastError()).
  std::string share() const;
  // No more snapshots begin with the id (on SQLite writers may go on); the ones begun keep
  // their state.
  void stopSharing() const;

 private:
  Connection* conn_ = nullptr;
  std::weak_ptr<const int> alive_;  // the connection's: it may be closed before the snapshot ends
};

}  // namespace crv::db
