/*
 * Runs SQL for SQLite and PostgreSQL through one interface and holds the code both share.
 * Connection::prepare takes a compiled statement from the idle cache or compiles one; Statement
 * binds, steps and reads it, and hands it back when released. Errors of a run land in the owning
 * Connection, so they have to be read before the next call that clears them. Dialect writes the
 * SQL text that differs between engines, DecimalCodec turns exact decimals into column values and
 * back, and numberPlaceholders rewrites ? markers as $1, $2. A Statement keeps a plain pointer to
 * its Connection and has to be gone before it.
 */
#include "platform/db/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <unordered_map>
#include <utility>

#include "platform/db/engine_impl.h"
#include "platform/runtime/errors.h"

namespace crv::db {

// ---------------------------------------------------------------------------------------
// Param

Param Param::blob(std::string_view bytes) {
  // The type is set by hand because the bytes arrive as a string_view, which would otherwise be
  // indistinguishable from text.
  Param p;
  p.type_ = Type::Blob;
  p.bytes_.assign(bytes);
  return p;
}

Param Param::blob(std::span<const unsigned char> bytes) {
  return blob(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---------------------------------------------------------------------------------------
// Statement

namespace {
// A static object, because error() returns a reference and a Statement without an owner has no
// Connection to borrow one from.
const Error& unpreparedError() {
  static const Error e{Err::DriverError, Error::Kind::Misuse, "The statement was not prepared", {}, {}};
  return e;
}
// Gives sql() something to refer to when there is no compiled statement.
const std::string& emptyText() {
  static const std::string s;
  return s;
}
}  // namespace

Statement::Statement(Connection* owner, std::unique_ptr<StatementImpl> impl)
    : owner_(owner), impl_(std::move(impl)) {}

// The source is left without owner or impl, so its destructor returns nothing to the cache and its
// accessors give their empty answers.
Statement::Statement(Statement&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      impl_(std::move(other.impl_)),
      finished_(other.finished_),
      started_(other.started_),
      lastStep_(other.lastStep_),
      bindError_(std::move(other.bindError_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far goes back to its own connection first, which may differ from the
    // one being taken over.
    release();
    owner_ = std::exchange(other.owner_, nullptr);
    impl_ = std::move(other.impl_);
    finished_ = other.finished_;
    started_ = other.started_;
    lastStep_ = other.lastStep_;
    bindError_ = std::move(other.bindError_);
  }
  return *this;
}

Statement::~Statement() { release(); }

// Returns the compiled statement to the connection's cache. Both members are empty afterwards, so
// a second call does nothing.
void Statement::release() {
  if (impl_ && owner_) owner_->giveBack(std::move(impl_));
  impl_.reset();
  owner_ = nullptr;
}

const std::string& Statement::sql() const { return impl_ ? impl_->sql : emptyText(); }

int Statement::parameterCount() const { return impl_ ? impl_->parameterCount() : 0; }

// Indexes start at 1, as in SQL. A bad index or a refused value is not reported here, since the
// return value serves chaining; the message waits in bindError_ until the first step(). With
// several bad values the last message wins.
Statement& Statement::bind(int index, const Param& value) {
  if (!impl_) return *this;
  // Binding after a run starts a new one. In a list of values the first bind resets and the later
  // ones find started_ false, so an error recorded earlier in the same list is kept.
  if (started_) reset();
  if (index < 1 || index > impl_->parameterCount()) {
    bindError_ = "Parameter " + std::to_string(index) + " does not exist (the statement has " +
                 std::to_string(impl_->parameterCount()) + ")";
  } else if (!impl_->bind(index, value)) {
    bindError_ = "Parameter " + std::to_string(index) + " could not be bound";
  }
  return *this;
}

Statement& Statement::bind(std::initializer_list<Param> values) {
  return bind(std::span<const Param>(values.begin(), values.size()));
}

Statement& Statement::bind(std::span<const Param> values) {
  // Values are matched by position: values[0] goes to parameter 1. Surplus values fail the index
  // check in bind().
  for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
  return *this;
}

// Advances one row. Once Done or Failed has been returned, the same answer is repeated without
// running the statement again, until reset() or a new bind().
Step Statement::step() {
  if (!impl_) return Step::Failed;
  if (finished_) return lastStep_;
  if (!started_) {
    started_ = true;
    // The error is cleared on the first step alone, so one left by an earlier call cannot be taken
    // for this run's.
    owner_->clearError();
    // A binding error fails the run before anything reaches the database.
    if (!bindError_.empty()) {
      owner_->fail(Err::DriverError, Error::Kind::Misuse, bindError_, impl_->sql);
      finished_ = true;
      lastStep_ = Step::Failed;
      return lastStep_;
    }
  }
  Step s = impl_->step();
  if (s != Step::Row) {
    finished_ = true;
    lastStep_ = s;
  }
  return s;
}

Statement& Statement::streamRows(int batchRows) {
  // Zero and negative sizes become 1, because giveBack() uses 0 for a statement that does not
  // stream.
  if (impl_) impl_->setBatchRows(batchRows > 0 ? batchRows : 1);
  return *this;
}

Statement& Statement::planOnce() {
  if (impl_) impl_->setPlanOnce(true);
  return *this;
}

// Steps to the end and drops whatever rows come, so it also suits statements that return some.
bool Statement::run() {
  for (;;) {
    Step s = step();
    if (s == Step::Done) return true;
    if (s == Step::Failed) return false;
  }
}

// Makes the statement runnable again and forgets a pending binding error, which means a rejected
// parameter has to be bound again after it.
void Statement::reset() {
  if (impl_) impl_->reset();
  started_ = finished_ = false;
  lastStep_ = Step::Done;
  bindError_.clear();
}

int Statement::columnCount() const { return impl_ ? impl_->columnCount() : 0; }

std::string_view Statement::columnName(int column) const {
  return impl_ && columnInRange(column, impl_->columnCount()) ? impl_->columnName(column) : std::string_view{};
}

// A column out of range reads as Null, so isNull() is true for it. The value getters below follow
// suit with zero or an empty view.
Param::Type Statement::type(int column) const {
  return impl_ && columnInRange(column, impl_->columnCount()) ? impl_->columnType(column) : Param::Type::Null;
}

bool Statement::isNull(int column) const { return type(column) == Param::Type::Null; }

std::int64_t Statement::int64(int column) const {
  return impl_ && columnInRange(column, impl_->columnCount()) ? impl_->int64(column) : 0;
}

double Statement::real(int column) const {
  return impl_ && columnInRange(column, impl_->columnCount()) ? impl_->real(column) : 0.0;
}

std::string_view Statement::text(int column) const {
  return impl_ && columnInRange(column, impl_->columnCount()) ? impl_->text(column) : std::string_view{};
}

std::span<const unsigned char> Statement::blob(int column) const {
  return impl_ && columnInRange(column, impl_->columnCount()) ? impl_->blob(column)
                                                              : std::span<const unsigned char>{};
}

std::int64_t Statement::changes() const { return impl_ ? impl_->changes() : 0; }

// After a failed prepare() the Statement has no owner and this gives the generic text; the real
// cause is in the connection's lastError().
const Error& Statement::error() const { return owner_ ? owner_->lastError() : unpreparedError(); }

// ---------------------------------------------------------------------------------------
// Connection: statement cache, transactions, sequences

struct Connection::Cache {
  using List = std::list<std::unique_ptr<StatementImpl>>;
  List idle;  // most recently returned first
  // The keys are views into the sql of the StatementImpl in the list, so an entry has to be erased
  // before its statement is destroyed. It is a multimap because the same text can be idle several
  // times, after two such statements were in use at once.
  std::unordered_multimap<std::string_view, List::iterator> bySql;
  std::size_t capacity = 200;
  std::size_t compiled = 0;
  std::size_t reused = 0;

  // Drops the least recently returned statements, from the back of the list, until at most size
  // are left.
  void evictTo(std::size_t size) {
    while (idle.size() > size) {
      auto last = std::prev(idle.end());
      auto [lo, hi] = bySql.equal_range((*last)->sql);
      // Equal texts share a key, so the entry is picked by its list position; erasing by key would
      // also remove the entries of statements that stay.
      for (auto it = lo; it != hi; ++it) {
        if (it->second == last) {
          bySql.erase(it);
          break;
        }
      }
      idle.pop_back();
    }
  }
};

Connection::Connection(Engine engine) : dialect_(engine), cache_(std::make_unique<Cache>()) {}

// Defined here, where Cache is a complete type, as the unique_ptr to it needs for deletion.
Connection::~Connection() = default;

// Records the error and returns false, so callers can write return fail(...). Note the order:
// detail comes before key in the parameters but after it in Error.
bool Connection::fail(int code, Error::Kind kind, std::string text, std::string detail, std::string key) {
  error_ = Error{code, kind, std::move(text), std::move(key), std::move(detail)};
  return false;
}

// A cached statement leaves the cache while in use, so two live Statements never share one
// StatementImpl. Preparing the same text twice without releasing the first compiles a second one.
// The text has to match exactly, spaces included.
Statement Connection::prepare(std::string_view sql) {
  clearError();
  auto it = cache_->bySql.find(sql);
  if (it != cache_->bySql.end()) {
    // The list position is copied out before the index entry holding it is erased.
    auto node = it->second;
    cache_->bySql.erase(it);
    std::unique_ptr<StatementImpl> impl = std::move(*node);
    cache_->idle.erase(node);
    ++cache_->reused;
    return Statement(this, std::move(impl));
  }
  std::unique_ptr<StatementImpl> impl = compile(sql);
  // An empty Statement tests false; compile() has the details to report.
  if (!impl) return Statement{};
  ++cache_->compiled;
  return Statement(this, std::move(impl));
}

void Connection::giveBack(std::unique_ptr<StatementImpl> impl) {
  // The statement is brought back to a neutral state before it is stored, so the next user of the
  // same text inherits no cursor, values, batch size or plan setting.
  impl->reset();
  impl->clearBindings();
  impl->setBatchRows(0);
  impl->setPlanOnce(false);
  // With caching switched off the unique_ptr goes out of scope here and the statement is
  // destroyed.
  if (cache_->capacity == 0) return;
  cache_->idle.push_front(std::move(impl));
  // The key has to be taken from the stored statement, after the move, since the view must point
  // at text that lives as long as the entry.
  cache_->bySql.emplace(cache_->idle.front()->sql, cache_->idle.begin());
  cache_->evictTo(cache_->capacity);
}

Connection::CacheStats Connection::cacheStats() const {
  return CacheStats{cache_->compiled, cache_->reused, cache_->idle.size()};
}

void Connection::setCacheCapacity(std::size_t statements) {
  cache_->capacity = statements;
  cache_->evictTo(statements);
}

// Affects idle statements alone; those in use are not in the list and come back to the cache when
// released.
void Connection::clearStatementCache() { cache_->evictTo(0); }

bool Connection::exec(std::string_view sql) {
  clearError();
  if (!execText(sql)) return false;
  // PostgreSQL keeps the row shape a statement was prepared with; after DDL the cached
  // statements are compiled afresh. (SQLite re-prepares by itself.)
  if (engine() == Engine::PostgreSQL) clearStatementCache();
  return true;
}

bool Connection::copyIn(std::string_view sql, std::string_view) {
  // The start of the SQL, at most 200 bytes, goes into the error's detail so that a huge text is
  // not copied.
  return fail(Err::NotSupported, Error::Kind::Misuse, "This database has no COPY", std::string(sql.substr(0, 200)));
}

bool Connection::execute(std::string_view sql, std::initializer_list<Param> params) {
  Statement st = prepare(sql);
  if (!st) return false;
  st.bind(params);
  return st.run();
}

// No row, a NULL and a failure all give nullopt. Rows after the first are not read; the
// Statement's release resets it.
std::optional<std::int64_t> Connection::queryInt(std::string_view sql, std::initializer_list<Param> params) {
  Statement st = prepare(sql);
  if (!st) return std::nullopt;
  st.bind(params);
  if (st.step() != Step::Row || st.isNull(0)) return std::nullopt;
  return st.int64(0);
}

bool Connection::begin(int waitSeconds, const std::vector<std::string>& tables) {
  clearError();
  if (inTransaction_) {
    return fail(Err::LogoutActive, Error::Kind::Misuse, "A transaction is already active on this connection");
  }
  if (inSnapshot_) {
    return fail(Err::LogoutActive, Error::Kind::Misuse,
                "A read snapshot is open on this connection: nothing is written until it ends");
  }
  // The wait is held between 0 and 86400 seconds, one day.
  return beginTransaction(std::clamp(waitSeconds, 0, 24 * 3600), tables);
}

bool Connection::commit() {
  clearError();
  if (!inTransaction_) return fail(Err::TransactionFailed, Error::Kind::Misuse, "No transaction is active to commit");
  return endTransaction(true);
}

bool Connection::rollback() {
  clearError();
  if (!inTransaction_) {
    return fail(Err::TransactionFailed, Error::Kind::Misuse, "No transaction is active to roll back");
  }
  return endTransaction(false);
}

// ---------------------------------------------------------------------------------------
// ReadSnapshot

ReadSnapshot::ReadSnapshot(Connection* c) : ReadSnapshot(c, std::string_view{}) {}

// If the connection is missing, busy with a transaction or snapshot, or fails to begin, conn_
// stays null and the other methods treat the object as having no snapshot.
ReadSnapshot::ReadSnapshot(Connection* c, std::string_view shared) {
  if (!c || c->inTransaction_ || c->inSnapshot_) return;
  c->clearError();
  if (c->beginSnapshot(shared)) {
    conn_ = c;
    // Lets later calls notice that the connection has been destroyed, which the plain pointer in
    // conn_ cannot tell.
    alive_ = c->alive_;
  }
}

ReadSnapshot::~ReadSnapshot() { end(); }

bool ReadSnapshot::end() {
  // Clearing conn_ first makes end() work once: the destructor after an explicit end(), or a
  // second call, finds null and returns true. Below, alive_ has to be tested before c is
  // dereferenced.
  Connection* c = std::exchange(conn_, nullptr);
  // Never begun, the connection closed meanwhile, or the snapshot gone with a lost server
  // (its queries reported that).
  if (!c || alive_.expired() || !c->inSnapshot_) return true;
  // A failure is reported to the caller of end(); the destructor has nobody to tell and
  // leaves it in lastError().
  const bool ok = c->endSnapshot();
  // Called after a failure too, so the connection does not go on believing that a snapshot is
  // open.
  c->snapshotGone();
  return ok;
}

std::string ReadSnapshot::share() const {
  // An empty string means there is no open snapshot to share.
  if (!conn_ || alive_.expired() || !conn_->inSnapshot_) return {};
  return conn_->exportSnapshot();
}

void ReadSnapshot::stopSharing() const {
  if (conn_ && !alive_.expired()) conn_->stopSharing();
}

namespace {
// Creating the row and counting it up are one statement, so two callers cannot read the same
// value. A new name starts at 1, and RETURNING gives the value after the change.
constexpr std::string_view kNextIdSql =
    "INSERT INTO crv_sequences (\"name\", \"value\") VALUES (?, 1) "
    "ON CONFLICT (\"name\") DO UPDATE SET \"value\" = crv_sequences.\"value\" + 1 RETURNING \"value\"";
constexpr std::string_view kNextIdsSql =
    "INSERT INTO crv_sequences (\"name\", \"value\") VALUES (?, ?) "
    "ON CONFLICT (\"name\") DO UPDATE SET \"value\" = crv_sequences.\"value\" + excluded.\"value\" "
    "RETURNING \"value\"";
// Raises the stored value to the given one and never lowers it: with 40 stored, 25 leaves 40 and
// 60 makes it 60.
constexpr std::string_view kRaiseSql =
    "INSERT INTO crv_sequences (\"name\", \"value\") VALUES (?, ?) "
    "ON CONFLICT (\"name\") DO UPDATE SET \"value\" = CASE WHEN crv_sequences.\"value\" < excluded.\"value\" "
    "THEN excluded.\"value\" ELSE crv_sequences.\"value\" END";
}  // namespace

bool Connection::ensureSequenceTable() {
  std::string ddl = "CREATE TABLE IF NOT EXISTS crv_sequences (\"name\" " + dialect_.textType() +
                    " PRIMARY KEY, \"value\" " + dialect_.integerType(64) + " NOT NULL)";
  if (execText(ddl)) return true;
  // Two PostgreSQL sessions creating it at once: the loser sees the winner's table.
  return error_.detail.find("42P07") != std::string::npos || error_.detail.find("23505") != std::string::npos;
}

// The sequences' table is made on first use. A statement compiled while it existed may
// outlive it (a rollback of the transaction that made it), so a failure is retried once
// after making sure the table is there.
template <class Run>
bool Connection::withSequenceTable(Run&& attempt) {
  if (attempt()) return true;
  const Error::Kind kind = error_.kind;
  // A missing table does not cause these, so creating it and trying again would not help; the
  // caller gets the error as it is.
  if (kind == Error::Kind::Busy || kind == Error::Kind::ConnectionLost || kind == Error::Kind::DuplicateKey) {
    return false;
  }
  // Kept because ensureSequenceTable() and the second attempt can overwrite error_. It is put back
  // if the second attempt fails without leaving a code.
  Error first = error_;
  if (!ensureSequenceTable()) return false;
  if (attempt()) return true;
  if (error_.code == 0) error_ = std::move(first);
  return false;
}

// Reserves count ids and returns the last of them. With 10 stored, a count of 5 returns 15 and the
// caller owns 11 to 15. A count of 1 or less takes a single id.
std::optional<std::int64_t> Connection::nextId(std::string_view sequence, std::int64_t count) {
  std::int64_t id = 0;
  bool ok = withSequenceTable([&] {
    Statement st = prepare(count > 1 ? kNextIdsSql : kNextIdSql);
    if (!st) return false;
    if (count > 1) st.bind({Param(sequence), Param(count)});
    else st.bind({Param(sequence)});
    if (st.step() != Step::Row) return false;
    id = st.int64(0);
    // The statement is stepped to its end, and the id counts only if that succeeds too.
    return st.step() == Step::Done;
  });
  return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

bool Connection::raiseSequence(std::string_view sequence, std::int64_t value) {
  return withSequenceTable([&] {
    Statement st = prepare(kRaiseSql);
    return st && st.bind({Param(sequence), Param(value)}).run();
  });
}

std::unique_ptr<Connection> Connection::open(std::string_view url, Error* error) {
  auto startsWith = [&](std::string_view p) { return url.substr(0, p.size()) == p; };
  // The full URL forms are tested before the bare "postgresql:" prefix, which they also match;
  // with that prefix the rest is passed on without it. What matches no prefix is taken as an
  // SQLite path.
  if (startsWith("postgresql://") || startsWith("postgres://")) return openPostgres(url, error);
  if (startsWith("postgresql:")) return openPostgres(url.substr(11), error);
  std::string_view path = url;
  if (startsWith("sqlite:")) {
    path = url.substr(7);
    if (path.substr(0, 2) == "//") path = path.substr(2);
  }
  return openSqlite(path, error);
}

// ---------------------------------------------------------------------------------------
// Dialect

std::string Dialect::quote(std::string_view identifier) const {
  std::string out;
  out.reserve(identifier.size() + 2);
  out += '"';
  for (char c : identifier) {
    if (c == '\0') continue;
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string Dialect::integerType(int bits, bool isUnsigned) const {
  if (engine_ == Engine::SQLite) return "INTEGER";
  // PostgreSQL has no unsigned integers, so an unsigned column needs one bit more: 16 unsigned
  // bits count as 17 and give INTEGER, 32 give BIGINT.
  int needed = bits + (isUnsigned ? 1 : 0);
  if (needed <= 16) return "SMALLINT";
  if (needed <= 32) return "INTEGER";
  return "BIGINT";
}

std::string Dialect::realType() const { return engine_ == Engine::SQLite ? "REAL" : "DOUBLE PRECISION"; }

// The "C" collation compares bytes, as SQLite does by default, so both engines sort and compare
// text alike.
std::string Dialect::textType() const { return engine_ == Engine::SQLite ? "TEXT" : "TEXT COLLATE \"C\""; }

std::string Dialect::blobType() const { return engine_ == Engine::SQLite ? "BLOB" : "BYTEA"; }

DecimalCodec Dialect::decimal(int precision, int scale) const { return DecimalCodec(engine_, precision, scale); }

std::string Dialect::foldedColumn(std::string_view column, std::string_view source) const {
  // SQLite: a virtual column (it can still be added to an existing table) whose index holds
  // the folded text. PostgreSQL only stores generated columns; upper() under "C" folds
  // ASCII only, exactly like SQLite's built-in upper().
  if (engine_ == Engine::SQLite) {
    return quote(column) + " TEXT GENERATED ALWAYS AS (upper(" + quote(source) + ")) VIRTUAL";
  }
  return quote(column) + " TEXT COLLATE \"C\" GENERATED ALWAYS AS (upper(" + quote(source) +
         " COLLATE \"C\")) STORED";
}

std::string Dialect::searchFold(const std::string& expr) const {
  return "lower(" + searchCollated(expr) + ")";
}

std::string Dialect::searchCollated(const std::string& expr) const {
  if (engine_ == Engine::SQLite) return expr;
  // A server without one folds ASCII only, the text it is given as the table's.
  return "(" + expr + " COLLATE " + (searchCollation_.empty() ? std::string("\"C\"") : searchCollation_) + ")";
}

// Writes one ? for each entry of columns, in that order, so values are bound in the same order.
// The conflict columns have to be ones with a unique index or primary key.
std::string Dialect::upsert(std::string_view table, std::span<const std::string> columns,
                            std::span<const std::string> conflict) const {
  std::string sql = "INSERT INTO " + quote(table) + " (";
  std::string values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) {
      sql += ", ";
      values += ", ";
    }
    sql += quote(columns[i]);
    values += '?';
  }
  sql += ") VALUES (" + values + ") ON CONFLICT (";
  for (std::size_t i = 0; i < conflict.size(); ++i) {
    if (i) sql += ", ";
    sql += quote(conflict[i]);
  }
  sql += ") DO ";
  std::string sets;
  for (const std::string& c : columns) {
    // Key columns are equal on both sides of a conflict and need no update. If no other column is
    // left, the statement ends in DO NOTHING.
    if (std::find(conflict.begin(), conflict.end(), c) != conflict.end()) continue;
    if (!sets.empty()) sets += ", ";
    sets += quote(c) + " = excluded." + quote(c);
  }
  sql += sets.empty() ? "NOTHING" : "UPDATE SET " + sets;
  return sql;
}

std::string Dialect::orderBy(std::span<const KeyPart> parts, bool backwards) const {
  std::string sql;
  for (const KeyPart& p : parts) {
    if (!sql.empty()) sql += ", ";
    sql += quote(p.column);
    // Walking backwards flips each part: a descending part read backwards is ASC. The directions
    // have to agree with those in seek(), or paging would skip or repeat rows.
    sql += (p.descending != backwards) ? " DESC" : " ASC";
  }
  return sql;
}

SeekCondition Dialect::seek(std::span<const KeyPart> parts, SeekFrom from) const {
  SeekCondition out;
  if (parts.empty()) {
    out.sql = "1 = 1";
    return out;
  }
  const bool forward = from == SeekFrom::After || from == SeekFrom::AtOrAfter;
  const bool inclusive = from == SeekFrom::AtOrAfter || from == SeekFrom::AtOrBefore;
  // A part's values grow along the walk when it is ascending and we walk forwards, or
  // descending and we walk backwards.
  auto greater = [&](const KeyPart& p) { return forward != p.descending; };
  const bool uniform = std::all_of(parts.begin(), parts.end(),
                                   [&](const KeyPart& p) { return p.descending == parts[0].descending; });
  // When the parts all run the same way, a row comparison does the job: a and b ascending, After,
  // give ("a", "b") > (?, ?) with params {0, 1}.
  if (uniform) {
    std::string op = greater(parts[0]) ? ">" : "<";
    if (inclusive) op += '=';
    if (parts.size() == 1) {
      out.sql = quote(parts[0].column) + ' ' + op + " ?";
      out.params = {0};
      return out;
    }
    std::string cols, marks;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) {
        cols += ", ";
        marks += ", ";
      }
      cols += quote(parts[i].column);
      marks += '?';
      out.params.push_back(static_cast<int>(i));
    }
    out.sql = '(' + cols + ") " + op + " (" + marks + ')';
    return out;
  }
  // Mixed directions: the first part bounds the index range, the OR picks the exact rows.
  out.sql = quote(parts[0].column) + (greater(parts[0]) ? " >= ?" : " <= ?") + " AND (";
  out.params.push_back(0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.sql += " OR ";
    out.sql += '(';
    // Each branch holds the earlier parts equal and moves past the key in part i, so the branches
    // cannot overlap.
    for (std::size_t j = 0; j < i; ++j) {
      out.sql += quote(parts[j].column) + " = ? AND ";
      out.params.push_back(static_cast<int>(j));
    }
    std::string op = greater(parts[i]) ? ">" : "<";
    // Equality is allowed in the last branch alone, where the other parts are already equal; that
    // admits exactly the row with the given key.
    if (inclusive && i + 1 == parts.size()) op += '=';
    out.sql += quote(parts[i].column) + ' ' + op + " ?)";
    out.params.push_back(static_cast<int>(i));
  }
  out.sql += ')';
  return out;
}

// ---------------------------------------------------------------------------------------
// Decimals

namespace {

// 10^38 is the largest power of ten that fits a signed 128-bit integer, so the table below ends
// there.
constexpr int kMaxDigits = 38;

constexpr std::array<Int128, kMaxDigits + 1> makePowers() {
  std::array<Int128, kMaxDigits + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= kMaxDigits; ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr auto kPow10 = makePowers();

Int128 absOf(Int128 v) { return v < 0 ? -v : v; }

}  // namespace

// Writes the value mantissa / 10^scale as plain text with exactly scale fraction digits.
std::string formatDecimal(Int128 mantissa, int scale) {
  bool negative = mantissa < 0;
  // Every mantissa of ours is below 10^38, so negating cannot overflow.
  Int128 v = absOf(mantissa);
  // Digits are collected from the last to the first, then padded so that one stands before the
  // point. For mantissa 5 and scale 2, "5" grows to "500", is reversed to "005" and becomes
  // "0.05".
  std::string digits;
  do {
    digits += static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  while (static_cast<int>(digits.size()) <= scale) digits += '0';
  std::reverse(digits.begin(), digits.end());
  if (scale > 0) digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
  return negative ? '-' + digits : digits;
}

// Returns the text's value times 10^scale, or nullopt for bad syntax or more than 38 digits. "5."
// and ".5" are accepted; a lone point, an exponent or inner spaces are not.
std::optional<Int128> parseDecimal(std::string_view text, int scale) {
  if (scale < 0 || scale > kMaxDigits) return std::nullopt;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  Int128 value = 0;
  int fraction = 0;  // fraction digits taken into value
  bool dot = false, anyDigit = false, roundUp = false, beyond = false;
  for (char c : text) {
    if (c == '.') {
      if (dot) return std::nullopt;
      dot = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    anyDigit = true;
    int d = c - '0';
    // With scale 2, "1.005" takes 1, 0, 0 as 100; the dropped 5 sets roundUp and the result is
    // 101. Later digits are still checked for syntax.
    if (dot && fraction == scale) {
      // Only the first dropped digit decides: half away from zero.
      if (!beyond) roundUp = d >= 5;
      beyond = true;
      continue;
    }
    // Tests beforehand that value * 10 + d stays at or below 10^38 - 1, so the multiplication
    // cannot overflow.
    if (value > (kPow10[kMaxDigits] - 1 - d) / 10) return std::nullopt;
    value = value * 10 + d;
    if (dot) ++fraction;
  }
  if (!anyDigit) return std::nullopt;
  // Fills up missing fraction digits: "12.5" with scale 3 gives 125 with one fraction digit, then
  // 125 * 100 = 12500.
  if (fraction < scale) {
    int shift = scale - fraction;
    if (value > (kPow10[kMaxDigits] - 1) / kPow10[shift]) return std::nullopt;
    value *= kPow10[shift];
  }
  if (roundUp) ++value;
  // Rounding up can turn 38 nines into 10^38, so the limit is tested once more.
  if (value >= kPow10[kMaxDigits]) return std::nullopt;
  return negative ? -value : value;
}

// Changes the scale without changing the value, rounding half away from zero when digits are lost.
// nullopt means that the larger mantissa would exceed 38 digits.
std::optional<Int128> rescaleDecimal(Int128 mantissa, int fromScale, int toScale) {
  if (toScale == fromScale) return mantissa;
  Int128 v = absOf(mantissa);
  if (toScale > fromScale) {
    int shift = toScale - fromScale;
    if (v == 0) return Int128{0};
    if (shift > kMaxDigits || v > (kPow10[kMaxDigits] - 1) / kPow10[shift]) return std::nullopt;
    v *= kPow10[shift];
  } else {
    int shift = fromScale - toScale;
    // A mantissa below 10^38 divided by 10^39 or more is less than a tenth, so it rounds to zero.
    if (shift > kMaxDigits) {
      v = 0;
    } else {
      Int128 f = kPow10[shift];
      Int128 q = v / f, r = v % f;
      // From scale 3 to 2, 12345 has q 1234 and r 5; 5 >= 10 - 5 rounds it to 1235.
      if (r >= f - r) ++q;  // r*2 >= f without overflow
      v = q;
    }
  }
  return mantissa < 0 ? -v : v;
}

// Upper-cases ASCII letters and leaves other bytes alone, the same folding foldedColumn() has the
// database do, so its results can be compared with such a column.
std::string foldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// scale_ and storage_ are computed from the clamped precision_, so precision_ has to be declared
// before them in the class. Up to 18 digits fit a 64-bit integer; on SQLite longer ones are kept
// as text that sorts in numeric order.
DecimalCodec::DecimalCodec(Engine engine, int precision, int scale)
    : engine_(engine),
      precision_(std::clamp(precision, 1, kMaxDigits)),
      scale_(std::clamp(scale, 0, precision_)),
      storage_(engine == Engine::PostgreSQL ? Storage::Numeric
               : precision_ <= 18           ? Storage::ScaledInteger
                                            : Storage::OrderedText) {}

std::string DecimalCodec::typeName() const {
  switch (storage_) {
    case Storage::ScaledInteger: return "INTEGER";
    case Storage::OrderedText: return "TEXT";
    case Storage::Numeric: break;
  }
  return "NUMERIC(" + std::to_string(precision_) + "," + std::to_string(scale_) + ")";
}

std::optional<Param> DecimalCodec::param(Int128 mantissa, int scale) const {
  std::optional<Int128> m = rescaleDecimal(mantissa, scale, scale_);
  // Tested after rounding, which can add a digit: 99.995 for precision 4 and scale 2 becomes 10000
  // and is refused.
  if (!m || absOf(*m) >= kPow10[precision_]) return std::nullopt;
  switch (storage_) {
    case Storage::ScaledInteger: return Param(static_cast<std::int64_t>(*m));
    case Storage::Numeric: return Param(formatDecimal(*m, scale_));
    case Storage::OrderedText: break;
  }
  // Sign digit, then P digits: the value itself when >= 0, its distance above the smallest
  // value when < 0. Equal widths make byte order numeric order.
  Int128 shown = *m >= 0 ? *m : *m + (kPow10[precision_] - 1);
  std::string digits(static_cast<std::size_t>(precision_), '0');
  for (int i = precision_ - 1; i >= 0 && shown != 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + static_cast<int>(shown % 10));
    shown /= 10;
  }
  return Param((*m >= 0 ? "1" : "0") + digits);
}

// Returns the mantissa at the codec's scale. NULL reads as zero, so a caller that needs the
// difference has to ask isNull() first; nullopt stands for a value that is unreadable or too
// large.
std::optional<Int128> DecimalCodec::read(const Statement& row, int column) const {
  std::optional<Int128> m;
  switch (row.type(column)) {
    case Param::Type::Null: return Int128{0};
    // With ScaledInteger storage the column holds the mantissa itself. Otherwise an integer is a
    // whole number and is scaled up: 7 at scale 2 becomes 700.
    case Param::Type::Int: m = rescaleDecimal(row.int64(column), storage_ == Storage::ScaledInteger ? scale_ : 0, scale_);
      break;
    case Param::Type::Real: {
      double scaled = std::round(row.real(column) * std::pow(10.0, scale_));
      // Converting a double outside the integer's range is undefined, so NaN, infinities and huge
      // values are turned away before the cast.
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e38) return std::nullopt;
      m = static_cast<Int128>(scaled);
      break;
    }
    case Param::Type::Text:
    case Param::Type::Blob: {
      std::string_view t = row.text(column);
      if (storage_ == Storage::OrderedText && t.size() == static_cast<std::size_t>(precision_) + 1 &&
          (t[0] == '0' || t[0] == '1')) {
        Int128 v = 0;
        for (char c : t.substr(1)) {
          if (c < '0' || c > '9') return std::nullopt;
          v = v * 10 + (c - '0');
        }
        // Undoes the shift made by param(): "0994" with three digits gives 994 - 999 = -5.
        m = t[0] == '1' ? v : v - (kPow10[precision_] - 1);
      } else {
        m = parseDecimal(t, scale_);
      }
      break;
    }
  }
  if (!m || absOf(*m) >= kPow10[precision_]) return std::nullopt;
  return m;
}

// ---------------------------------------------------------------------------------------
// Placeholders

namespace {
// Bytes from 0x80 up count as letters, since PostgreSQL allows them in identifiers. The cast is
// needed where char is signed.
bool identChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
}  // namespace

// Turns each ? parameter into $1, $2 and so on, and sets count to their number. Strings, quoted
// names, comments and dollar-quoted bodies are copied unchanged: a = ? AND b = '?' becomes a = $1
// AND b = '?' with count 1.
std::string numberPlaceholders(std::string_view sql, int& count) {
  std::string out;
  out.reserve(sql.size() + 16);
  count = 0;
  const std::size_t n = sql.size();
  std::size_t i = 0;
  // Copies from i up to end and moves i there. The limit to n matters because the scans below can
  // step two bytes at once and pass the end on unterminated text.
  auto copyTo = [&](std::size_t end) {
    end = std::min(end, n);
    out.append(sql.substr(i, end - i));
    i = end;
  };
  while (i < n) {
    const char c = sql[i];
    const char next = i + 1 < n ? sql[i + 1] : '\0';
    if (c == '\'') {
      // E'...' takes backslash escapes; plain strings only double their quotes.
      bool escapes = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !identChar(sql[i - 2]));
      std::size_t j = i + 1;
      while (j < n) {
        if (escapes && sql[j] == '\\') {
          j += 2;
        } else if (sql[j] == '\'') {
          if (j + 1 < n && sql[j + 1] == '\'') {
            j += 2;
          } else {
            ++j;
            break;
          }
        } else {
          ++j;
        }
      }
      copyTo(j);
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < n) {
        if (sql[j] == '"') {
          if (j + 1 < n && sql[j + 1] == '"') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      copyTo(j);
    } else if (c == '-' && next == '-') {
      std::size_t j = sql.find('\n', i);
      copyTo(j == std::string_view::npos ? n : j + 1);
    } else if (c == '/' && next == '*') {
      std::size_t j = i + 2;
      // PostgreSQL nests block comments, so a comment ends when each inner opening has been
      // closed.
      int depth = 1;
      while (j < n && depth > 0) {
        if (sql[j] == '/' && j + 1 < n && sql[j + 1] == '*') {
          ++depth;
          j += 2;
        } else if (sql[j] == '*' && j + 1 < n && sql[j + 1] == '/') {
          --depth;
          j += 2;
        } else {
          ++j;
        }
      }
      copyTo(j);
    } else if (c == '$' && (i == 0 || !identChar(sql[i - 1]))) {
      // $tag$ ... $tag$ (a tag never starts with a digit: $1 is a parameter).
      std::size_t j = i + 1;
      while (j < n && identChar(sql[j]) && !(j == i + 1 && sql[j] >= '0' && sql[j] <= '9')) ++j;
      if (j < n && sql[j] == '$') {
        // The tag includes both dollar signs, as in $body$, so the search for the same text finds
        // the matching end. Without an end, the rest of the SQL is copied as it is.
        std::string_view tag = sql.substr(i, j - i + 1);
        std::size_t close = sql.find(tag, j + 1);
        copyTo(close == std::string_view::npos ? n : close + tag.size());
      } else {
        // Not a dollar quote, for example $1: the sign is copied alone and scanning goes on behind
        // it.
        copyTo(i + 1);
      }
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++count);
      ++i;
    } else {
      copyTo(i + 1);
    }
  }
  return out;
}

}  // namespace crv::db
