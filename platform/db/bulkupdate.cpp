// Many rows changed by one statement: UPDATE ... FROM (VALUES ...) keyed on each row's id and
// the version it was read at, so a row another user changed since is not written over. Both
// engines take the form (SQLite since 3.33); the VALUES rows name their columns column1,
// column2 ... on both.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/db/access_impl.h"
#include "platform/db/narrow.h"
#include "platform/runtime/errors.h"

namespace crv::db {

namespace {

// PostgreSQL gives a parameter of a VALUES list the type text unless told: the first row
// casts each value to its column's type (text columns need none), the rows after follow it.
std::string valueMark(const Dialect& d, const ColumnInfo* c, bool firstRow) {
  if (!firstRow || d.engine() != Engine::PostgreSQL) return "?";
  if (!c) return "CAST(? AS " + d.integerType(64) + ")";
  if (c->type == FieldType::String || c->type == FieldType::Memo) return "?";
  return "CAST(? AS " + columnType(d, *c) + ")";
}

std::string updateFromValuesSql(const TableSql& t, const Dialect& d, const std::vector<int>& cols, std::size_t rows) {
  std::string sql = "UPDATE " + t.table + " SET ";
  int n = 3;  // column1: the row id, column2: its version
  for (int i : cols) sql += d.quote(t.columns[static_cast<std::size_t>(i)].name) + " = v.column" + std::to_string(n++) + ", ";
  const std::string version = t.table + "." + d.quote(kVersionColumn);
  sql += d.quote(kVersionColumn) + " = " + version + " + 1 FROM (VALUES ";
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    sql += valueMark(d, nullptr, r == 0) + ", " + valueMark(d, nullptr, r == 0);
    for (int i : cols) sql += ", " + valueMark(d, &t.columns[static_cast<std::size_t>(i)], r == 0);
    sql += ")";
  }
  sql += ") AS v WHERE " + t.table + "." + d.quote(kRowIdColumn) + " = v.column1 AND " + version + " = v.column2";
  return sql;
}

// Sends rows from..from+rows of `pool` (each with its row id and the version it was read at)
// with the values of `cols`, by `sql` (updateFromValuesSql of that many rows), and notes the
// writes. The rows written, or -1 when the statement failed (the error state says why).
std::int64_t sendRows(Connection& c, const TableSql& t, FileState& s, const std::string& sql, const RowPool& pool,
                      std::size_t from, std::size_t rows, const std::vector<int>& cols, std::vector<Param>& params) {
  params.clear();
  params.reserve(rows * (2 + cols.size()));
  for (std::size_t r = from; r < from + rows; ++r) {
    params.emplace_back(pool.rowIds[r]);
    params.emplace_back(pool.versions[r]);
    for (int i : cols) params.push_back(fieldParam(t, t.columns[static_cast<std::size_t>(i)], pool.records[r]));
  }
  std::int64_t written = 0;
  {
    Statement st = c.prepare(sql);
    if (!st || !st.bind(std::span<const Param>(params)).run()) {
      failFromDb(c, s.name, &t);
      return -1;
    }
    written = st.changes();
  }
  noteWrite(*s.def, 0);
  if (c.inTransaction())
    for (std::size_t r = from; r < from + rows; ++r) s.txnWrites.emplace(pool.rowIds[r], pool.versions[r]);
  return written;
}

// The rows a writer holds back until its next statement: how many, and where each row id sits.
struct Queue {
  std::size_t count = 0;
  std::unordered_map<std::int64_t, std::size_t> at;  // row id -> its place
};

// The step every flush starts with: the queued rows of `f` taken off the queue and handed to
// `send` with the file, its connection and the table's SQL, as send(file, connection, sql,
// rows). Nothing queued sends nothing; without a connection the rows stay queued (false).
template <class Send>
bool sendQueued(const File& f, Queue& q, Send send) {
  if (q.count == 0) return true;
  FileState& s = enter(f);
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  const std::size_t n = q.count;
  q.count = 0;
  q.at.clear();
  return send(s, *c, t, n);
}

}  // namespace

struct BulkUpdater::Pending : Queue {
  explicit Pending(const TableDef* def) : rows(def), images(def) {}
  RowPool rows;    // as put
  RowPool images;  // as read (rowIds: 0 when not known: the row is written whole)
  std::map<std::pair<std::vector<int>, std::size_t>, std::string> sql;
  // A failed write, given again by every later call: the rows queued after it are never sent.
  int failCode = 0;
  std::string failText;
  bool failed(std::string_view file) const {
    if (failCode) setError(failCode, failText, file);
    return failCode != 0;
  }
  bool fail(bool ok) {
    if (!ok) {
      failCode = ERRORCODE();
      failText = ERROR();
    }
    return ok;
  }
};

BulkUpdater::BulkUpdater(const File& file, int rowsPerStatement)
    : file_(file), perStatement_(std::clamp(rowsPerStatement, 1, 1000)), pending_(new Pending(&file.table())) {}

BulkUpdater::~BulkUpdater() { delete pending_; }

bool BulkUpdater::put() {
  FileState& s = enter(file_);
  if (!requireOpen(s) || !notForLines(s) || !writesAllowed(s.name) || pending_->failed(s.name)) return false;
  if (!s.hasCurrent) {
    setError(s.noCurrentError, {}, s.name);
    return false;
  }
  Pending& p = *pending_;
  if (auto it = p.at.find(s.rowId); it != p.at.end()) {
    // Put again before it was sent: the row as it was read first stays the one checked.
    s.def->copyRecord(p.rows.slot(it->second), s.buffer);
    clearError();
    return true;
  }
  const std::size_t i = p.count++;
  s.def->copyRecord(p.rows.slot(i), s.buffer);
  p.rows.rowIds[i] = s.rowId;
  p.rows.versions[i] = s.version;
  const bool imageKnown = s.imageRowId != 0 && s.imageRowId == s.rowId && s.imageVersion == s.version &&
                          (s.imageAt || !s.image.records.empty());
  p.images.slot(i);
  p.images.rowIds[i] = imageKnown ? s.rowId : 0;
  if (imageKnown) s.def->copyRecord(p.images.records[i], s.imageAt ? s.imageAt : s.image.records[0]);
  p.at.emplace(s.rowId, i);
  ++rows_;
  if (p.count >= static_cast<std::size_t>(perStatement_)) return p.fail(flush());
  clearError();
  return true;
}

const void* BulkUpdater::queued(std::int64_t position) const {
  auto it = pending_->at.find(position);
  return it == pending_->at.end() ? nullptr : pending_->rows.records[it->second];
}

bool BulkUpdater::flush() {
  Pending& p = *pending_;
  return sendQueued(file_, p, [&](FileState& s, Connection& c, const TableSql& t, std::size_t n) {
    // The columns any of the rows changed; a row whose read is not known changes them all.
    std::vector<bool> changed(t.columns.size(), false);
    for (std::size_t r = 0; r < n; ++r) {
      const void* now = p.rows.records[r];
      const void* was = p.images.rowIds[r] ? p.images.records[r] : nullptr;
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (changed[i]) continue;
        const ColumnInfo& col = t.columns[i];
        const FieldDef& f = s.def->fields[static_cast<std::size_t>(col.field)];
        if (!was || f.io->compare(f.element(now, col.element), f.element(was, col.element)) != 0) changed[i] = true;
      }
    }
    std::vector<int> cols;
    for (std::size_t i = 0; i < changed.size(); ++i)
      if (changed[i]) cols.push_back(static_cast<int>(i));

    const std::size_t perStatement =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(perStatement_), kMaxStatementParams / (2 + cols.size())));
    std::vector<Param> params;
    for (std::size_t from = 0; from < n; from += perStatement) {
      const std::size_t rows = std::min(perStatement, n - from);
      std::string& sql = p.sql[{cols, rows}];
      if (sql.empty()) sql = updateFromValuesSql(t, c.dialect(), cols, rows);
      const std::int64_t written = sendRows(c, t, s, sql, p.rows, from, rows, cols, params);
      if (written < 0) return false;
      for (std::size_t r = from; r < from + rows; ++r) {
        const std::int64_t id = p.rows.rowIds[r];
        // The file's row read last may be one of these: it is a version further now, and what
        // it holds is no longer known to be the row as stored.
        if (s.hasCurrent && s.rowId == id && s.version == p.rows.versions[r]) {
          ++s.version;
          s.imageRowId = 0;
        }
      }
      if (written != static_cast<std::int64_t>(rows)) {
        setError(Err::RecordChanged, "A row was changed or deleted by another user since it was read", s.name);
        return false;
      }
    }
    clearError();
    return true;
  });
}

bool BulkUpdater::finish() {
  if (pending_->failed(enter(file_).name) || !pending_->fail(flush())) return false;
  clearError();
  return true;
}

// ---- named fields of rows known by position and version ------------------------------------

namespace detail {

struct FieldWriter::Pending : Queue {
  explicit Pending(const TableDef* def) : rows(def) {}
  RowPool rows;
  std::vector<int> fields;
  std::size_t perStatement = 256;
  std::map<std::size_t, std::string> sql;            // by rows
  int failCode = 0;
  std::string failText;
};

FieldWriter::FieldWriter(const File& file, std::vector<int> fields, int rowsPerStatement)
    : file_(file), pending_(new Pending(&file.table())) {
  pending_->fields = std::move(fields);
  pending_->perStatement = static_cast<std::size_t>(std::clamp(rowsPerStatement, 1, 1000));
}

FieldWriter::~FieldWriter() { delete pending_; }

bool FieldWriter::put(const RowAt& at, const void* record) {
  FileState& s = enter(file_);
  Pending& p = *pending_;
  if (p.failCode) {
    setError(p.failCode, p.failText, s.name);
    return false;
  }
  if (!requireOpen(s) || !notForLines(s) || !writesAllowed(s.name)) return false;
  if (auto it = p.at.find(at.position); it != p.at.end()) {
    s.def->copyRecord(p.rows.slot(it->second), record);
    clearError();
    return true;
  }
  const std::size_t i = p.count++;
  s.def->copyRecord(p.rows.slot(i), record);
  p.rows.rowIds[i] = at.position;
  p.rows.versions[i] = at.version;
  p.at.emplace(at.position, i);
  if (p.count >= p.perStatement && !flush()) return false;
  clearError();
  return true;
}

bool FieldWriter::flush() {
  Pending& p = *pending_;
  return sendQueued(file_, p, [&](FileState& s, Connection& c, const TableSql& t, std::size_t n) {
    std::vector<int> cols;
    for (int f : p.fields) {
      const FieldDef& fd = s.def->fields[static_cast<std::size_t>(f)];
      for (int e = 0; e < fd.dim; ++e)
        cols.push_back(t.firstColumn[static_cast<std::size_t>(f)] + e);
    }
    const std::size_t most =
        std::max<std::size_t>(1, std::min(p.perStatement, kMaxStatementParams / (2 + cols.size())));
    std::vector<Param> params;
    for (std::size_t from = 0; from < n;) {
      // Statements of a few sizes only (the largest power of two that fits), so a run whose
      // batches end anywhere does not fill the statement cache with one shape per length.
      std::size_t rows = 1;
      while (rows * 2 <= std::min(most, n - from)) rows *= 2;
      std::string& sql = p.sql[rows];
      if (sql.empty()) sql = updateFromValuesSql(t, c.dialect(), cols, rows);
      const std::int64_t written = sendRows(c, t, s, sql, p.rows, from, rows, cols, params);
      if (written != static_cast<std::int64_t>(rows)) {
        if (written >= 0)
          setError(Err::RecordChanged, "A row was changed or deleted by another user since it was read", s.name);
        p.failCode = ERRORCODE();
        p.failText = ERROR();
        return false;
      }
      from += rows;
    }
    return true;
  });
}

bool FieldWriter::finish() {
  if (pending_->failCode) {
    setError(pending_->failCode, pending_->failText, enter(file_).name);
    return false;
  }
  if (!flush()) return false;
  clearError();
  return true;
}

}  // namespace detail

}  // namespace crv::db
