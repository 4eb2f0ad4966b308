// The PostgreSQL engine, through libpq. Statements are prepared server-side once per
// connection; values go as parameters (text form, bytes in binary form); results come back
// in text form and are converted on reading.
//
// Inside a transaction every command runs under a savepoint, sent in one pipeline with the
// command itself, so that a failing statement undoes only itself and the transaction goes
// on -- what SQLite does -- instead of PostgreSQL's "transaction is aborted" state.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/db/engine_impl.h"
#include "platform/runtime/errors.h"

namespace crv::db {
namespace {

constexpr int kDefaultBusyMs = 10000;

// Type OIDs of the built-in types we read differently from text.
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26,
              kFloat4Oid = 700, kFloat8Oid = 701;

std::string trimmed(const char* s) {
  std::string t = s ? s : "";
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

std::string lockTimeoutSql(int milliseconds, bool local) {
  // 0 would mean "wait for ever" to PostgreSQL; we mean "do not wait".
  return std::string(local ? "SET LOCAL" : "SET") + " lock_timeout = '" + std::to_string(std::max(1, milliseconds)) +
         "ms'";
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

bool succeeded(const PGresult* r) {
  if (!r) return false;
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

class PgConnection;

class PgStatement final : public StatementImpl {
 public:
  PgStatement(PgConnection* conn, std::string name, int params, std::string text, std::string numbered)
      : StatementImpl(std::move(text)),
        conn_(conn),
        name_(std::move(name)),
        numbered_(std::move(numbered)),
        values_(static_cast<std::size_t>(params)),
        isSet_(static_cast<std::size_t>(params), 0),
        formats_(static_cast<std::size_t>(params), 0) {}
  ~PgStatement() override;

  int parameterCount() const override { return static_cast<int>(values_.size()); }
  bool bind(int index, const Param& v) override;
  Step step() override;
  void reset() override {
    closeCursor();
    result_.reset();
    executed_ = false;
    row_ = -1;
    changes_ = 0;
  }
  void setBatchRows(int rows) override { batchRows_ = rows; }
  void setPlanOnce(bool on) override { planOnce_ = on; }
  void clearBindings() override {
    std::fill(isSet_.begin(), isSet_.end(), 0);
    for (std::string& v : values_) v.clear();
  }

  int columnCount() const override { return result_ ? columns_ : 0; }
  std::string_view columnName(int c) const override { return PQfname(result_.get(), c); }
  Param::Type columnType(int c) const override {
    if (!onRow() || PQgetisnull(result_.get(), row_, c)) return Param::Type::Null;
    return types_[static_cast<std::size_t>(c)];
  }
  std::int64_t int64(int c) const override {
    if (!onRow()) return 0;
    std::string_view t = text(c);
    if (oids_[static_cast<std::size_t>(c)] == kBoolOid) return t == "t" ? 1 : 0;
    std::int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  }
  double real(int c) const override {
    std::string_view t = text(c);
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  }
  std::string_view text(int c) const override {
    if (!onRow()) return {};
    return std::string_view(PQgetvalue(result_.get(), row_, c),
                            static_cast<std::size_t>(PQgetlength(result_.get(), row_, c)));
  }
  std::span<const unsigned char> blob(int c) const override;
  std::int64_t changes() const override { return changes_; }

 private:
  bool onRow() const { return result_ && row_ >= 0 && row_ < rows_; }
  // A cursor of a snapshot that has ended: the server has closed it already.
  bool cursorGone() const;
  // Runs the statement; `r` gets its (first) result. False on failure, reported.
  bool execute(const std::vector<const char*>& values, const std::vector<int>& lengths, Result& r);
  // The next batch of the cursor into result_; false on failure, reported.
  bool fetch();
  void closeCursor();
  // Takes r as the rows to read, from the first. Its shape is noted once here: every value
  // read asks for it, and a page of rows reads thousands of values.
  void take(Result r);

  PgConnection* conn_;
  std::string name_;
  std::string numbered_;  // the text with $n placeholders
  std::vector<std::string> values_;
  std::vector<char> isSet_;
  std::vector<int> formats_;
  Result result_;
  int rows_ = 0;     // of result_
  int columns_ = 0;  // of result_
  std::vector<Oid> oids_;            // result_'s column types
  std::vector<Param::Type> types_;   // what each column reads as, when not NULL
  bool executed_ = false;
  int row_ = -1;
  std::int64_t changes_ = 0;
  int batchRows_ = 0;         // > 0: rows come through a cursor, this many a fetch
  bool planOnce_ = false;     // runs under the plan kept for any values
  bool cursorOpen_ = false;   // declared and not closed yet
  bool cursorMore_ = false;   // the last fetch was full: there may be more rows
  bool cursorHeld_ = false;   // declared WITH HOLD; otherwise it lives as long as its snapshot
  std::uint64_t cursorSnapshot_ = 0;  // the connection's snapshotsEnded() when declared
  // Decoded bytea values of the current row, by column.
  mutable std::vector<std::string> blobs_;
  mutable std::vector<int> blobRow_;
};

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* conn) : Connection(Engine::PostgreSQL), conn_(conn), cancel_(PQgetCancel(conn)) {}
  void setSearchCollation(std::string collation) { dialectToSet().setSearchCollation(std::move(collation)); }
  void setSearchHashProbe(std::string probe) { dialectToSet().setSearchHashProbe(std::move(probe)); }
  ~PgConnection() override {
    closing_ = true;
    clearStatementCache();
    if (cancel_) PQfreeCancel(cancel_);
    PQfinish(conn_);
  }

  void interrupt() override {
    if (!cancel_) return;
    cancelAsked_ = true;
    char why[256];
    PQcancel(cancel_, why, sizeof why);  // a server that is idle ignores it
  }
  void stopWhen(const std::atomic<bool>*) override {}

  PGconn* handle() const { return conn_; }
  bool closing() const { return closing_; }
  using Connection::fail;
  // Inside begin()/commit() or a read snapshot: one server transaction is open.
  bool inServerTransaction() const { return inTransaction_ || inSnapshot_; }

  void setBusyTimeout(int milliseconds) override {
    busyMs_ = std::max(0, milliseconds);
    Result r(PQexec(conn_, lockTimeoutSql(busyMs_, false).c_str()));
  }

  // Sends one command through send(conn) and returns its result (null when it could not
  // be sent). Inside a transaction the command is wrapped in a savepoint in one pipeline;
  // `undo`: the savepoint is rolled back even when the command succeeds, so that the
  // transaction keeps none of its locks (a prepared statement stays prepared).
  template <class Send>
  // With `planOnce`, the command runs under the plan its prepared statement keeps for any
  // values (Statement::planOnce()).
  Result run(Send&& send, bool undo = false, bool planOnce = false);

  // Turns a failed result (or the connection's state) into our error; returns false.
  bool failFrom(const PGresult* r, std::string_view sql = {});

 protected:
  std::unique_ptr<StatementImpl> compile(std::string_view sql) override;
  bool execText(std::string_view sql) override;
  bool copyIn(std::string_view sql, std::string_view data) override;
  bool beginTransaction(int waitSeconds, const std::vector<std::string>& tables) override;
  bool endTransaction(bool commit) override;
  bool beginSnapshot(std::string_view shared) override;
  std::string exportSnapshot() override;
  bool endSnapshot() override;

 private:
  void quietly(const char* sql) { Result r(PQexec(conn_, sql)); }
  // Sets the plan mode a planOnce command left outside a transaction back to the server's
  // own, before a command that plans as the server chooses (or a transaction, whose commands
  // set it each for themselves).
  void leaveGenericPlans() {
    if (!genericKept_) return;
    Result r(PQexec(conn_, "RESET plan_cache_mode"));
    if (succeeded(r.get())) genericKept_ = false;
  }

  PGconn* conn_;
  PGcancel* cancel_;                     // usable from any thread (interrupt())
  std::atomic<bool> cancelAsked_{false};  // by interrupt(), not yet seen to cut a statement
  int busyMs_ = kDefaultBusyMs;
  std::uint64_t nextName_ = 0;
  bool closing_ = false;
  bool genericKept_ = false;  // plan_cache_mode left at force_generic_plan (outside a transaction)
};

PgStatement::~PgStatement() {
  closeCursor();
  if (!conn_->closing() && PQstatus(conn_->handle()) == CONNECTION_OK) {
    std::string sql = "DEALLOCATE " + name_;
    Result r(PQexec(conn_->handle(), sql.c_str()));
  }
}

bool PgStatement::bind(int index, const Param& v) {
  auto i = static_cast<std::size_t>(index - 1);
  formats_[i] = 0;
  isSet_[i] = 1;
  std::string& out = values_[i];
  switch (v.type()) {
    case Param::Type::Null: isSet_[i] = 0; out.clear(); break;
    case Param::Type::Int: {
      char buf[24];
      auto res = std::to_chars(buf, buf + sizeof buf, v.asInt());
      out.assign(buf, res.ptr);
      break;
    }
    case Param::Type::Real: {
      // Shortest text that reads back to the same double.
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, v.asReal());
      out.assign(buf, res.ptr);
      break;
    }
    case Param::Type::Text:
      // PostgreSQL text cannot hold NUL; refuse rather than cut the value short.
      if (v.asBytes().find('\0') != std::string::npos) return false;
      out = v.asBytes();
      break;
    case Param::Type::Blob: out = v.asBytes(); formats_[i] = 1; break;
  }
  return true;
}

Step PgStatement::step() {
  if (!executed_) {
    executed_ = true;
    const std::size_t n = values_.size();
    std::vector<const char*> values(n);
    std::vector<int> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = isSet_[i] ? values_[i].c_str() : nullptr;
      lengths[i] = static_cast<int>(values_[i].size());
    }
    Result r;
    if (!execute(values, lengths, r)) return Step::Failed;
    if (batchRows_ > 0) {
      if (!fetch()) return Step::Failed;
    } else {
      if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return Step::Done;
      take(std::move(r));
    }
  }
  if (!result_) return Step::Done;
  if (++row_ < rows_) return Step::Row;
  if (!cursorMore_) {
    closeCursor();
    return Step::Done;
  }
  if (!fetch()) return Step::Failed;
  return ++row_ < rows_ ? Step::Row : Step::Done;
}

bool PgStatement::execute(const std::vector<const char*>& values, const std::vector<int>& lengths, Result& r) {
  const int n = static_cast<int>(values.size());
  if (batchRows_ > 0) {
    // In a read snapshot the cursor runs as its rows are fetched and goes with the snapshot.
    // Elsewhere WITH HOLD: the cursor outlives the transaction it was opened in (or the
    // implicit one outside a transaction), so rows can be read on after a commit, as on
    // SQLite -- at the price that the server runs the query to its end at that commit and
    // keeps the rows. Either way we hold one batch.
    const bool held = !conn_->inSnapshot();
    const std::string declare =
        "DECLARE " + name_ + "_rows NO SCROLL CURSOR " + (held ? "WITH HOLD " : "") + "FOR " + numbered_;
    r = conn_->run([&](PGconn* c) {
      return PQsendQueryParams(c, declare.c_str(), n, nullptr, values.data(), lengths.data(), formats_.data(), 0);
    });
    if (!succeeded(r.get())) return conn_->failFrom(r.get(), sql);
    cursorOpen_ = true;
    cursorHeld_ = held;
    cursorSnapshot_ = conn_->snapshotsEnded();
    changes_ = 0;
    return true;
  }
  r = conn_->run(
      [&](PGconn* c) {
        return PQsendQueryPrepared(c, name_.c_str(), n, values.data(), lengths.data(), formats_.data(), 0);
      },
      false, planOnce_);
  if (!succeeded(r.get())) return conn_->failFrom(r.get(), sql);
  const char* tag = PQcmdStatus(r.get());
  bool writes = std::strncmp(tag, "INSERT", 6) == 0 || std::strncmp(tag, "UPDATE", 6) == 0 ||
                std::strncmp(tag, "DELETE", 6) == 0 || std::strncmp(tag, "MERGE", 5) == 0;
  changes_ = writes ? std::atoll(PQcmdTuples(r.get())) : 0;
  return true;
}

bool PgStatement::fetch() {
  result_.reset();  // the batch read so far goes before the next one comes
  if (cursorOpen_ && PQstatus(conn_->handle()) != CONNECTION_OK) {
    cursorOpen_ = cursorMore_ = false;
    return conn_->failFrom(nullptr, sql);  // the connection went, and the cursor with it
  }
  if (cursorOpen_ && cursorGone()) {
    // Its snapshot has ended and the server closed the cursor with it: what was not read
    // is lost, which must never pass for the end of the rows.
    cursorOpen_ = cursorMore_ = false;
    return conn_->fail(Err::DriverError, Error::Kind::Misuse,
                       "The rows of a query were not read to their end before its read snapshot ended", sql);
  }
  const std::string fetchSql = "FETCH FORWARD " + std::to_string(batchRows_) + " FROM " + name_ + "_rows";
  Result r = conn_->run([&](PGconn* c) {
    return PQsendQueryParams(c, fetchSql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  });
  if (!succeeded(r.get()) || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    cursorMore_ = false;
    closeCursor();
    return conn_->failFrom(r.get(), sql);
  }
  cursorMore_ = PQntuples(r.get()) >= batchRows_;
  take(std::move(r));
  return true;
}

void PgStatement::closeCursor() {
  cursorMore_ = false;
  if (!cursorOpen_) return;
  cursorOpen_ = false;
  if (cursorGone() || conn_->closing() || PQstatus(conn_->handle()) != CONNECTION_OK) return;
  // Through run(): inside a transaction a failing CLOSE (the cursor gone with a rollback)
  // undoes only itself.
  const std::string closeSql = "CLOSE " + name_ + "_rows";
  Result r = conn_->run([&](PGconn* c) {
    return PQsendQueryParams(c, closeSql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  });
}

bool PgStatement::cursorGone() const {
  return !cursorHeld_ && (!conn_->inSnapshot() || conn_->snapshotsEnded() != cursorSnapshot_);
}

std::span<const unsigned char> PgStatement::blob(int c) const {
  if (!onRow()) return {};
  std::string_view t = text(c);
  const auto* raw = reinterpret_cast<const unsigned char*>(t.data());
  auto i = static_cast<std::size_t>(c);
  if (oids_[i] != kByteaOid) return {raw, t.size()};
  if (blobRow_[i] != row_) {
    // bytea_output is hex on our connections: "\x" then two hex digits a byte.
    std::string& out = blobs_[i];
    out.clear();
    auto hex = [](char h) -> int {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      return 0;
    };
    for (std::size_t k = 2; k + 1 < t.size(); k += 2) out += static_cast<char>(hex(t[k]) * 16 + hex(t[k + 1]));
    blobRow_[i] = row_;
  }
  return {reinterpret_cast<const unsigned char*>(blobs_[i].data()), blobs_[i].size()};
}

void PgStatement::take(Result r) {
  result_ = std::move(r);
  row_ = -1;
  rows_ = PQntuples(result_.get());
  columns_ = PQnfields(result_.get());
  oids_.resize(static_cast<std::size_t>(columns_));
  types_.resize(oids_.size());
  for (int c = 0; c < columns_; ++c) {
    const Oid oid = PQftype(result_.get(), c);
    Param::Type type = Param::Type::Text;
    switch (oid) {
      case kBoolOid:
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid:
      case kOidOid: type = Param::Type::Int; break;
      case kFloat4Oid:
      case kFloat8Oid: type = Param::Type::Real; break;
      case kByteaOid: type = Param::Type::Blob; break;
      default: break;
    }
    oids_[static_cast<std::size_t>(c)] = oid;
    types_[static_cast<std::size_t>(c)] = type;
  }
  blobs_.assign(oids_.size(), {});
  blobRow_.assign(oids_.size(), -1);
}

template <class Send>
Result PgConnection::run(Send&& send, bool undo, bool planOnce) {
  const bool savepoint = inServerTransaction();
  if (!savepoint) {
    if (!planOnce) leaveGenericPlans();
    if (!planOnce || genericKept_) {
      if (!send(conn_)) return nullptr;
      Result last;
      while (PGresult* r = PQgetResult(conn_)) last.reset(r);
      return last;
    }
  }
  // The plan mode is the server's setting, set in the same round trip as the command. In a
  // transaction it is set back there too; outside one it is kept for the commands of the
  // same kind that follow (a list's pages, one after another), and set back before any
  // other (leaveGenericPlans). A command that fails takes the change with it, undone with
  // its transaction (the pipeline's own outside a transaction) or its savepoint.
  std::vector<const char*> before, after;
  if (savepoint) before.push_back("SAVEPOINT crv_statement");
  if (planOnce) before.push_back("SET plan_cache_mode = force_generic_plan");
  if (planOnce && savepoint) after.push_back("RESET plan_cache_mode");
  if (savepoint && undo) after.push_back("ROLLBACK TO SAVEPOINT crv_statement");
  if (savepoint) after.push_back("RELEASE SAVEPOINT crv_statement");
  if (!PQenterPipelineMode(conn_)) return nullptr;
  auto queue = [&](const std::vector<const char*>& commands) {
    for (const char* command : commands)
      if (!PQsendQueryParams(conn_, command, 0, nullptr, nullptr, nullptr, nullptr, 0)) return false;
    return true;
  };
  // 0: nothing went; 1: the commands before; 2: the command too; 3: all.
  int queued = 0;
  if (queue(before)) {
    ++queued;
    if (send(conn_)) {
      ++queued;
      if (queue(after)) ++queued;
    }
  }
  PQpipelineSync(conn_);
  // One result a command (a null marks its end), then the sync.
  std::vector<Result> results;
  for (int nulls = 0; nulls < 8;) {
    PGresult* r = PQgetResult(conn_);
    if (!r) {
      if (PQstatus(conn_) == CONNECTION_BAD) break;
      ++nulls;
      continue;
    }
    nulls = 0;
    if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    results.emplace_back(r);
  }
  PQexitPipelineMode(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) return nullptr;
  if (queued < 3) {
    // The command never went: nothing to undo, only the savepoint to drop and the setting to
    // set back.
    if (queued >= 1 && planOnce) quietly("RESET plan_cache_mode");
    if (queued >= 1 && savepoint) quietly("RELEASE SAVEPOINT crv_statement");
    return nullptr;
  }
  Result mine = results.size() > before.size() ? std::move(results[before.size()]) : nullptr;
  if (!succeeded(mine.get()) && savepoint)
    quietly("ROLLBACK TO SAVEPOINT crv_statement; RELEASE SAVEPOINT crv_statement");
  if (succeeded(mine.get()) && planOnce && !savepoint) genericKept_ = true;
  return mine;
}

bool PgConnection::failFrom(const PGresult* r, std::string_view sql) {
  const char* stateField = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const std::string state = stateField ? stateField : "";
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string message = primary ? primary : trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
  if (message.empty()) message = trimmed(PQerrorMessage(conn_));
  std::string detail = "SQLSTATE " + (state.empty() ? std::string("-----") : state) + ": " + message;
  if (!sql.empty()) detail += " [" + std::string(sql.substr(0, 200)) + "]";

  if (PQstatus(conn_) == CONNECTION_BAD || state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" ||
      state == "57P03") {
    inTransaction_ = false;
    snapshotGone();
    return fail(Err::DriverError, Error::Kind::ConnectionLost, "The connection to the database server was lost",
                std::move(detail));
  }
  if (state == "23505") {
    const char* c = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
    std::string key = c ? c : "";
    fail(Err::DuplicateKey, Error::Kind::DuplicateKey, "Creates Duplicate Key" + (key.empty() ? "" : " (" + key + ")"),
         std::move(detail), std::move(key));
  } else if (state == "55P03" || state == "40P01" || state == "40001" || state == "57014") {
    if (state == "57014" && cancelAsked_.exchange(false)) ++interrupted_;
    fail(Err::TransactionFailed, Error::Kind::Busy, "The database is busy: a lock was not granted in time",
         std::move(detail));
  } else {
    fail(Err::DriverError, Error::Kind::Other, message, std::move(detail));
  }
  // Should the savepoint not have saved it, the transaction is gone: say so, clean up.
  if (inSnapshot_ && PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) quietly("ROLLBACK");
    snapshotGone();
  }
  if (inTransaction_ && PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) quietly("ROLLBACK");
    inTransaction_ = false;
    Error e = lastError();
    e.code = Err::TransactionFailed;
    e.text = "The transaction was rolled back: " + message;
    setError(std::move(e));
  }
  return false;
}

std::unique_ptr<StatementImpl> PgConnection::compile(std::string_view sql) {
  int count = 0;
  const std::string text = numberPlaceholders(sql, count);
  std::string name = "crv_" + std::to_string(++nextName_);
  // Parsing locks the tables a statement names. Inside a read snapshot those locks would
  // stay to its end -- a write's ROW EXCLUSIVE lock, refused or not, would keep other users'
  // writers waiting across a whole report -- so there the parse keeps no lock: each run
  // takes what it needs, and a refused write's lock goes with its savepoint.
  Result r = run([&](PGconn* c) { return PQsendPrepare(c, name.c_str(), text.c_str(), 0, nullptr); }, inSnapshot_);
  if (!succeeded(r.get())) {
    failFrom(r.get(), sql);
    return nullptr;
  }
  return std::make_unique<PgStatement>(this, std::move(name), count, std::string(sql), text);
}

bool PgConnection::execText(std::string_view text) {
  const std::string sql(text);
  if (inServerTransaction()) {
    Result sp(PQexec(conn_, "SAVEPOINT crv_exec"));
    if (!succeeded(sp.get())) return failFrom(sp.get(), "SAVEPOINT");
    Result r(PQexec(conn_, sql.c_str()));
    if (!succeeded(r.get())) {
      // Undo the text first: only then does the transaction stand again.
      if (PQstatus(conn_) == CONNECTION_OK) quietly("ROLLBACK TO SAVEPOINT crv_exec; RELEASE SAVEPOINT crv_exec");
      return failFrom(r.get(), sql);
    }
    Result rel(PQexec(conn_, "RELEASE SAVEPOINT crv_exec"));
    return succeeded(rel.get()) || failFrom(rel.get(), "RELEASE SAVEPOINT");
  }
  // A multi-statement text outside a transaction is one implicit transaction already.
  leaveGenericPlans();
  Result r(PQexec(conn_, sql.c_str()));
  if (!succeeded(r.get())) return failFrom(r.get(), sql);
  if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
    quietly("ROLLBACK");
    return fail(Err::DriverError, Error::Kind::Misuse, "Transactions are started with begin(), not by SQL text");
  }
  return true;
}

bool PgConnection::copyIn(std::string_view sql, std::string_view data) {
  clearError();
  const std::string text(sql);
  const bool savepoint = inServerTransaction();
  if (savepoint) {
    Result sp(PQexec(conn_, "SAVEPOINT crv_copy"));
    if (!succeeded(sp.get())) return failFrom(sp.get(), "SAVEPOINT");
  } else {
    leaveGenericPlans();
  }
  auto undo = [&](const PGresult* r) {
    if (savepoint && PQstatus(conn_) == CONNECTION_OK)
      quietly("ROLLBACK TO SAVEPOINT crv_copy; RELEASE SAVEPOINT crv_copy");
    return failFrom(r, text);
  };
  Result started(PQexec(conn_, text.c_str()));
  if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
    // Not a copy from this side: whatever it began is ended before the savepoint goes.
    while (PGresult* r = PQgetResult(conn_)) PQclear(r);
    return undo(started.get());
  }
  // Handed over in pieces: libpq keeps what the socket has not taken yet.
  constexpr std::size_t kPiece = 1 << 20;
  bool sent = true;
  for (std::size_t at = 0; sent && at < data.size(); at += kPiece)
    sent = PQputCopyData(conn_, data.data() + at, static_cast<int>(std::min(kPiece, data.size() - at))) == 1;
  sent = PQputCopyEnd(conn_, sent ? nullptr : "the data could not be sent") == 1 && sent;
  Result last;
  while (PGresult* r = PQgetResult(conn_)) last.reset(r);
  if (!sent || !succeeded(last.get())) return undo(last.get());
  if (savepoint) {
    Result rel(PQexec(conn_, "RELEASE SAVEPOINT crv_copy"));
    if (!succeeded(rel.get())) return failFrom(rel.get(), "RELEASE SAVEPOINT");
  }
  return true;
}

bool PgConnection::beginTransaction(int waitSeconds, const std::vector<std::string>& tables) {
  // PostgreSQL has no database-wide write lock; the transaction takes the tables it names
  // (sorted, so that two transactions never wait for each other in a circle) in EXCLUSIVE
  // mode: others still read them but neither write them nor take them until we finish.
  leaveGenericPlans();
  std::string sql = "BEGIN; " + lockTimeoutSql(waitSeconds * 1000, true);
  std::vector<std::string> sorted(tables);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (!sorted.empty()) {
    sql += "; LOCK TABLE ";
    for (std::size_t i = 0; i < sorted.size(); ++i) sql += (i ? ", " : "") + dialect().quote(sorted[i]);
    sql += " IN EXCLUSIVE MODE";
    if (waitSeconds == 0) sql += " NOWAIT";
  }
  Result r(PQexec(conn_, sql.c_str()));
  if (!succeeded(r.get())) {
    failFrom(r.get(), sql);
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
      Error e = lastError();
      quietly("ROLLBACK");
      setError(std::move(e));
    }
    if (lastError().kind == Error::Kind::Busy) {
      Error e = lastError();
      e.text = "The tables are in use by another user and the transaction could not start within " +
               std::to_string(waitSeconds) + (waitSeconds == 1 ? " second" : " seconds");
      setError(std::move(e));
    }
    return false;
  }
  inTransaction_ = true;
  return true;
}

bool PgConnection::beginSnapshot(std::string_view shared) {
  // REPEATABLE READ: every query of the snapshot sees the state the first one saw. READ
  // ONLY: nothing written can wait in it for its end. No JIT: a walk's queries stream rows
  // with cheap expressions, and compiling them cost more than half a second a query before
  // the first row came (measured on a company of a million invoices) and was not earned back.
  // A shared state is taken before any query (the server allows it only there).
  leaveGenericPlans();
  std::string begin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; ";
  if (!shared.empty()) {
    // The id goes into the text as a literal: only what the server's ids are made of.
    for (char ch : shared)
      if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != '-')
        return fail(Err::DriverError, Error::Kind::Misuse, "Not a shared snapshot id", std::string(shared));
    begin += "SET TRANSACTION SNAPSHOT '" + std::string(shared) + "'; ";
  }
  begin += "SET LOCAL jit = off";
  Result r(PQexec(conn_, begin.c_str()));
  if (!succeeded(r.get())) {
    failFrom(r.get(), begin);
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) quietly("ROLLBACK");
    return false;
  }
  inSnapshot_ = true;
  return true;
}

std::string PgConnection::exportSnapshot() {
  // Lives as long as this transaction: the importers begin while it is open.
  static const char* const kExport = "SELECT pg_export_snapshot()";
  Result r(PQexec(conn_, kExport));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
    failFrom(r.get(), kExport);
    return {};
  }
  return PQgetvalue(r.get(), 0, 0);
}

bool PgConnection::endSnapshot() {
  // Read only: committing keeps nothing and undoes nothing; it ends the transaction and
  // closes the cursors opened in it without the server reading them on.
  Result r(PQexec(conn_, "COMMIT"));
  if (succeeded(r.get())) return true;
  failFrom(r.get(), "COMMIT");
  if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) quietly("ROLLBACK");
  return false;
}

bool PgConnection::endTransaction(bool commit) {
  Result r(PQexec(conn_, commit ? "COMMIT" : "ROLLBACK"));
  inTransaction_ = false;
  if (!succeeded(r.get())) {
    failFrom(r.get(), commit ? "COMMIT" : "ROLLBACK");
    Error e = lastError();
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) quietly("ROLLBACK");
    if (e.kind != Error::Kind::ConnectionLost) e.code = Err::TransactionFailed;
    e.text = (commit ? "The transaction could not be committed: " : "The transaction could not be rolled back: ") + e.text;
    setError(std::move(e));
    return false;
  }
  // COMMIT of a transaction the server had already aborted answers "ROLLBACK".
  if (commit && std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0) {
    return fail(Err::TransactionFailed, Error::Kind::Other, "The transaction was rolled back by the server");
  }
  return true;
}

struct Opening {
  std::mutex mutex;
  std::string sql;
};
// Never destroyed, as the known settings below.
Opening& opening() {
  static Opening& o = *new Opening;
  return o;
}

}  // namespace

void setPostgresOpening(std::string sql) {
  Opening& o = opening();
  std::lock_guard lock(o.mutex);
  o.sql = std::move(sql);
}

namespace {
// TCP keepalives on both ends of a connection: the first probe after this many idle seconds,
// then one every interval, the connection given up after count unanswered (about a minute).
constexpr char kKeepaliveIdle[] = "30";
constexpr char kKeepaliveInterval[] = "10";
constexpr char kKeepaliveCount[] = "3";
}  // namespace

std::unique_ptr<Connection> openPostgres(std::string_view conninfo, Error* error) {
  auto failOpen = [&](PGconn* c, const std::string& why) -> std::unique_ptr<Connection> {
    // The connection text may hold a password: never repeated in the message.
    if (error) {
      *error = Error{Err::DriverError, Error::Kind::ConnectionLost, "Cannot connect to the database server: " + why,
                     {}, why};
    }
    if (c) PQfinish(c);
    return nullptr;
  };
  const std::string info(conninfo);
  // Defaults first, so the caller's text can override them. Keepalives from the first idle
  // half-minute, so a database server whose machine vanished is noticed within a minute or
  // so, not when the kernel gives up after two hours.
  const char* keys[] = {"connect_timeout", "client_encoding", "keepalives", "keepalives_idle", "keepalives_interval",
                        "keepalives_count", "dbname", nullptr};
  const char* values[] = {"10", "UTF8", "1", kKeepaliveIdle, kKeepaliveInterval, kKeepaliveCount, info.c_str(), nullptr};
  PGconn* c = PQconnectdbParams(keys, values, 1);
  if (!c) return failOpen(nullptr, "out of memory");
  if (PQstatus(c) != CONNECTION_OK) return failOpen(c, trimmed(PQerrorMessage(c)));
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  // Asked for as the connection started; set again only where the server did not take it
  // then (a round trip a connection otherwise).
  const char* encoding = PQparameterStatus(c, "client_encoding");
  if ((!encoding || std::strcmp(encoding, "UTF8") != 0) && PQsetClientEncoding(c, "UTF8") != 0)
    return failOpen(c, "the server does not take UTF8");
  // No JIT: the program's statements are pages, lookups and writes, and a plan the server
  // costs high for want of knowing how soon a page fills (a contains search's walk) would
  // spend tens of milliseconds compiling before its first row.
  // The server's end keeps alive likewise: a connection whose program's machine vanished ends
  // within a minute or so, and the locks and marks its session held are let go with it.
  std::string setup = lockTimeoutSql(kDefaultBusyMs, false) +
                      "; SET bytea_output = 'hex'; SET standard_conforming_strings = on; SET jit = off"
                      "; SET tcp_keepalives_idle = " + kKeepaliveIdle + "; SET tcp_keepalives_interval = " +
                      kKeepaliveInterval + "; SET tcp_keepalives_count = " + kKeepaliveCount;
  {
    Opening& o = opening();
    std::lock_guard lock(o.mutex);
    if (!o.sql.empty()) setup += "; " + o.sql;
  }
  // The collation a contains search folds case in: one whose lower() maps every letter by
  // itself (libc's C.UTF-8, as SQLite's text index folds), else ICU's root; a server with
  // neither folds ASCII only. And the server's hash of a known text, which the walk table's
  // trigram numbers depend on. Both are the database's, not the connection's: asked by the
  // process's first connection to it and known to the ones after (and to the processes
  // forked from it), in the same round trip as the settings. A crowd signing in opens
  // several connections a user, and the catalog lookup was the larger part of their start.
  // Never destroyed: a thread still at work as the process exits (a search merge) may open one.
  struct Known {
    std::mutex mutex;
    std::map<std::string, std::pair<std::optional<std::string>, std::string>> byInfo;
  };
  static Known& known = *new Known;
  std::optional<std::pair<std::optional<std::string>, std::string>> fold;
  {
    std::lock_guard lock(known.mutex);
    if (auto it = known.byInfo.find(info); it != known.byInfo.end()) fold = it->second;
  }
  if (!fold)
    setup += "; SELECT (SELECT quote_ident(n.nspname) || '.' || quote_ident(c.collname) FROM pg_collation c JOIN "
             "pg_namespace n ON n.oid = c.collnamespace WHERE c.collname IN ('C.utf8', 'C.UTF-8', "
             "'und-x-icu') AND c.collencoding IN (-1, (SELECT encoding FROM pg_database WHERE datname = "
             "current_database())) AND pg_encoding_to_char((SELECT encoding FROM pg_database WHERE datname "
             "= current_database())) = 'UTF8' ORDER BY c.collname = 'und-x-icu', c.collname LIMIT 1), "
             "hashtext('crv trigram')";
  // One text: its last command's result, or the first that failed (the rest then not run).
  Result r(PQexec(c, setup.c_str()));
  if (!succeeded(r.get())) return failOpen(c, trimmed(PQerrorMessage(c)));
  if (!fold) {
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1)
      return failOpen(c, trimmed(PQerrorMessage(c)));
    fold.emplace(PQgetisnull(r.get(), 0, 0) ? std::nullopt : std::optional<std::string>(PQgetvalue(r.get(), 0, 0)),
                 PQgetvalue(r.get(), 0, 1));
    std::lock_guard lock(known.mutex);
    known.byInfo.emplace(info, *fold);
  }
  auto pg = std::make_unique<PgConnection>(c);
  if (fold->first) pg->setSearchCollation(*fold->first);
  pg->setSearchHashProbe(fold->second);
  return pg;
}

}  // namespace crv::db
