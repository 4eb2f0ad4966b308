// The company database: the process-wide setting, each thread's connection and file states,
// the SQL shape of every table, its schema, and transactions.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/db/access_impl.h"
#include "platform/db/connections.h"
#include "platform/db/searchmerge.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/runtime/heldcheck.h"
#include "platform/runtime/threads.h"

namespace crv::db {

namespace {

struct Settings {
  std::mutex mutex;
  std::string url;
  std::string dataFolder = ".";
  std::string owner;
  std::atomic<std::uint64_t> gen{1};
};

Settings& settings() {
  static Settings s;
  return s;
}

// Connections no thread holds now. A thread takes one from here before it opens another, and
// gives its own back when it ends or waits for its user outside a transaction
// (releaseConnection): a session's windows, each on its own thread, then share one
// connection and the statements compiled on it, and a second is opened only while two
// threads work at once.
struct IdleConnection {
  std::string url;  // the database setting it was opened for
  std::unique_ptr<Connection> conn;
  std::chrono::steady_clock::time_point since;  // given back then
};
struct IdleConnections {
  std::mutex mutex;
  std::vector<IdleConnection> list;
  std::condition_variable given;  // a connection given back, or the yielding hold ended
  // The YieldingHold of the process, while a thread holds one.
  bool holding = false;
  std::string holderUrl;
  std::function<void()> askHolder;
  int wanting = 0;  // threads waiting for the holder's connection: no hold starts meanwhile
};
// Room for a report's walk: its own connection and one for each part it reads at once (five),
// so a second run finds them all warm (statements compiled, pages cached) instead of opening
// one afresh every run. A PostgreSQL connection is a server process that counts against the
// server's limit for every session's worker, so fewer of those are kept idle.
constexpr std::size_t kMaxIdleConnections = 8;
constexpr std::size_t kMaxIdleServerConnections = 4;

IdleConnections& idleConnections() {
  static IdleConnections p;
  return p;
}

// The connection of `url` given back last, if it has been idle since `before` at the latest.
std::unique_ptr<Connection> takeIdleLocked(IdleConnections& p, const std::string& url,
                                           std::chrono::steady_clock::time_point before =
                                               std::chrono::steady_clock::time_point::max()) {
  for (auto it = p.list.rbegin(); it != p.list.rend(); ++it) {
    if (it->url != url || it->since > before) continue;
    std::unique_ptr<Connection> c = std::move(it->conn);
    p.list.erase(std::next(it).base());
    return c;
  }
  return nullptr;
}

std::unique_ptr<Connection> takeIdle(const std::string& url) {
  IdleConnections& p = idleConnections();
  std::lock_guard lock(p.mutex);
  return takeIdleLocked(p, url);
}

// None idle: the connection a yielding hold works on, asked back from it rather than a new
// one opened. The holder ends within a statement's step; asked again now and then, since an
// ask that came between two of its statements can miss the next one's start. One that does
// not give it back within the wait leaves this thread to open its own.
std::unique_ptr<Connection> takeFromHolder(const std::string& url) {
  IdleConnections& p = idleConnections();
  std::unique_lock lock(p.mutex);
  const auto idle = [&] {
    return std::any_of(p.list.begin(), p.list.end(), [&](const IdleConnection& c) { return c.url == url; });
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  ++p.wanting;
  while (p.holding && p.holderUrl == url && !idle() && std::chrono::steady_clock::now() < until) {
    // Called under the lock: the hold, and what its ask reaches, last until it has ended.
    p.askHolder();
    p.given.wait_for(lock, std::chrono::milliseconds(5), [&] { return !p.holding || idle(); });
  }
  --p.wanting;
  return takeIdleLocked(p, url);
}

// A connection in a transaction or a read snapshot belongs to its thread until that ends.
bool engaged(const Connection& c) { return c.inTransaction() || c.inSnapshot(); }

void giveBack(const std::string& url, std::unique_ptr<Connection> c) {
  if (!c || engaged(*c)) return;
  c->clearError();
  IdleConnections& p = idleConnections();
  std::vector<IdleConnection> gone;  // closed outside the lock
  {
    std::lock_guard lock(p.mutex);
    // Connections to a database no longer set are of no more use.
    for (auto& idle : p.list)
      if (idle.url != url) gone.push_back(std::move(idle));
    std::erase_if(p.list, [](const IdleConnection& idle) { return !idle.conn; });
    const std::size_t room = c->engine() == Engine::PostgreSQL ? kMaxIdleServerConnections : kMaxIdleConnections;
    if (p.list.size() < room) p.list.push_back({url, std::move(c), std::chrono::steady_clock::now()});
  }
  p.given.notify_all();
}

void closeIdle() {
  IdleConnections& p = idleConnections();
  std::vector<IdleConnection> gone;
  std::lock_guard lock(p.mutex);
  gone.swap(p.list);
}

// Schemas made in this process, by database.
struct SchemaMemo {
  std::mutex mutex;
  std::set<std::pair<std::string, const TableDef*>> made;
};

SchemaMemo& schemaMemo() {
  static SchemaMemo m;
  return m;
}


std::string columnDefinition(const Dialect& d, const ColumnInfo& c) {
  std::string def = d.quote(c.name) + " " + columnType(d, c);
  if (c.type != FieldType::Blob) def += " NOT NULL DEFAULT " + blankSql(c);
  return def;
}

// PostgreSQL limits names to 63 bytes; a longer index name keeps its start and a hash.
std::string indexNameFor(const std::string& table, const std::string& key) {
  std::string name = table + "_" + key;
  if (name.size() <= 63) return name;
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
  char buf[12];
  std::snprintf(buf, sizeof buf, "_%08x", h);
  return name.substr(0, 54) + buf;
}

std::unique_ptr<TableSql> buildTableSql(const TableDef& def, Engine engine) {
  auto t = std::make_unique<TableSql>();
  t->def = &def;
  t->engine = engine;
  const Dialect d(engine);
  t->table = d.quote(def.name);
  std::vector<bool> needsFold(def.fields.size(), false);
  for (const KeyDef& k : def.keys) {
    if (!k.nocase) continue;
    for (const KeyField& p : k.parts)
      if (def.fields[static_cast<std::size_t>(p.field)].isText()) needsFold[static_cast<std::size_t>(p.field)] = true;
  }
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    t->firstColumn.push_back(static_cast<int>(t->columns.size()));
    for (int e = 0; e < f.dim; ++e) {
      ColumnInfo c;
      c.name = f.dim == 1 ? f.name : f.name + "_" + std::to_string(e + 1);
      c.field = static_cast<int>(i);
      c.element = e;
      c.type = f.type;
      if (f.type == FieldType::Decimal) c.codec = d.decimal(f.size, f.places);
      if (needsFold[i] && e == 0) c.folded = "crv_ci_" + c.name;
      t->columns.push_back(std::move(c));
    }
  }
  for (const KeyDef& k : def.keys) {
    KeySql ks;
    ks.indexName = indexNameFor(def.name, k.name);
    std::string opt;
    for (const KeyField& p : k.parts) {
      const int ci = t->firstColumn[static_cast<std::size_t>(p.field)];
      const ColumnInfo& c = t->columns[static_cast<std::size_t>(ci)];
      ks.columns.push_back(k.nocase && !c.folded.empty() ? c.folded : c.name);
      ks.descending.push_back(p.descending);
      ks.partColumn.push_back(ci);
      if (k.opt) opt += std::string(opt.empty() ? "" : " OR ") + d.quote(c.name) + " <> " + blankSql(c);
    }
    if (!k.unique) {
      ks.rowIdLast = true;
      ks.columns.push_back(kRowIdColumn);
      ks.descending.push_back(false);
    }
    if (k.opt) ks.optWhere = "(" + opt + ")";
    t->keys.push_back(std::move(ks));
  }
  for (KeySql& ks : t->keys) {
    std::string where, order;
    for (std::size_t i = 0; i < ks.partColumn.size(); ++i) where += (i ? " AND " : "") + d.quote(ks.columns[i]) + " = ?";
    if (!ks.optWhere.empty()) where += " AND " + ks.optWhere;
    for (std::size_t i = 0; i < ks.columns.size(); ++i)
      order += (i ? ", " : "") + d.quote(ks.columns[i]) + (ks.descending[i] ? " DESC" : " ASC");
    ks.getSql = "WHERE " + where + " ORDER BY " + order + " LIMIT 1";
  }
  std::string cols, marks, sets;
  t->selectList = d.quote(kRowIdColumn) + ", " + d.quote(kVersionColumn);
  for (const ColumnInfo& c : t->columns) {
    t->selectList += ", " + d.quote(c.name);
    if (!cols.empty()) {
      cols += ", ";
      marks += ", ";
      sets += ", ";
    }
    cols += d.quote(c.name);
    marks += "?";
    sets += d.quote(c.name) + " = ?";
  }
  t->insertSql = "INSERT INTO " + t->table + " (" + cols + ") VALUES (" + marks + ") RETURNING " + d.quote(kRowIdColumn);
  t->updateSql = "UPDATE " + t->table + " SET " + sets + (sets.empty() ? "" : ", ") + d.quote(kVersionColumn) + " = " +
                 d.quote(kVersionColumn) + " + 1 WHERE " + d.quote(kRowIdColumn) + " = ? AND " +
                 d.quote(kVersionColumn) + " = ?";
  for (KeySql& ks : t->keys) ks.getSql = "SELECT " + t->selectList + " FROM " + t->table + " " + ks.getSql;
  t->byRowIdSql = "SELECT " + t->selectList + " FROM " + t->table + " WHERE " + d.quote(kRowIdColumn) + " = ?";
  t->deleteSql = "DELETE FROM " + t->table + " WHERE " + d.quote(kRowIdColumn) + " = ?";
  t->versionSql = "SELECT " + d.quote(kVersionColumn) + " FROM " + t->table + " WHERE " + d.quote(kRowIdColumn) + " = ?";
  return t;
}

std::vector<std::string> existingColumns(Connection& c, const TableDef& def, bool& exists) {
  std::vector<std::string> out;
  const char* sql = c.engine() == Engine::SQLite
                        ? "SELECT name FROM pragma_table_xinfo(?)"
                        : "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                          "AND table_name = ?";
  Statement st = c.prepare(sql);
  if (st) {
    st.bind({Param(def.name)});
    st.forEach([&](const Statement& row) { out.emplace_back(row.text(0)); });
  }
  exists = !out.empty();
  return out;
}

bool makeSchema(Connection& c, const TableDef& def) {
  const TableSql& t = tableSql(def, c.engine());
  const Dialect& d = c.dialect();
  bool exists = false;
  std::vector<std::string> have = existingColumns(c, def, exists);
  if (c.lastError()) return false;
  std::string ddl;
  // Two processes making one table at once on PostgreSQL collide in its catalog even with IF
  // NOT EXISTS, and inside a transaction the loser cannot try again: the makers of a table take
  // turns, the lock held until the statements (or the transaction around them) end.
  if (c.engine() == Engine::PostgreSQL)
    ddl = "SELECT pg_advisory_xact_lock(hashtext('crv schema ' || '" + def.name + "'));\n";
  if (!exists) {
    ddl += "CREATE TABLE IF NOT EXISTS " + t.table + " (" + d.quote(kRowIdColumn) +
          (c.engine() == Engine::SQLite ? " INTEGER PRIMARY KEY AUTOINCREMENT"
                                        : " BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY") +
          ", " + d.quote(kVersionColumn) + " " + d.integerType(64) + " NOT NULL DEFAULT 1";
    for (const ColumnInfo& col : t.columns) ddl += ", " + columnDefinition(d, col);
    for (const ColumnInfo& col : t.columns)
      if (!col.folded.empty()) ddl += ", " + d.foldedColumn(col.folded, col.name);
    ddl += ");\n";
  } else {
    auto missing = [&](const std::string& name) { return std::find(have.begin(), have.end(), name) == have.end(); };
    for (const ColumnInfo& col : t.columns)
      if (missing(col.name)) ddl += "ALTER TABLE " + t.table + " ADD COLUMN " + columnDefinition(d, col) + ";\n";
    for (const ColumnInfo& col : t.columns)
      if (!col.folded.empty() && missing(col.folded))
        ddl += "ALTER TABLE " + t.table + " ADD COLUMN " + d.foldedColumn(col.folded, col.name) + ";\n";
  }
  for (std::size_t i = 0; i < def.keys.size(); ++i) {
    const KeyDef& k = def.keys[i];
    const KeySql& ks = t.keys[i];
    ddl += std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " + d.quote(ks.indexName) +
           " ON " + t.table + " (";
    for (std::size_t p = 0; p < ks.columns.size(); ++p) {
      if (p) ddl += ", ";
      ddl += d.quote(ks.columns[p]) + (ks.descending[p] ? " DESC" : "");
    }
    ddl += ")";
    if (!ks.optWhere.empty()) ddl += " WHERE " + ks.optWhere;
    ddl += ";\n";
  }
  return c.exec(ddl) && makeSearchIndex(c, t);
}

}  // namespace

std::string columnType(const Dialect& d, const ColumnInfo& c) {
  switch (c.type) {
    case FieldType::Byte: return d.integerType(8, true);
    case FieldType::Short: return d.integerType(16);
    case FieldType::UShort: return d.integerType(16, true);
    case FieldType::Long: return d.integerType(32);
    case FieldType::ULong: return d.integerType(32, true);
    case FieldType::Date: return d.dateType();
    case FieldType::Time: return d.timeType();
    case FieldType::Real:
    case FieldType::SReal: return d.realType();
    case FieldType::String:
    case FieldType::Memo: return d.textType();
    case FieldType::Decimal: return c.codec->typeName();
    case FieldType::Blob: return d.blobType();
  }
  return d.textType();
}

// ---- shapes and values ----------------------------------------------------------------------

const TableSql& tableSql(const TableDef& table, Engine engine) {
  static std::mutex mutex;
  static std::map<std::pair<const TableDef*, Engine>, std::unique_ptr<TableSql>> shapes;
  std::lock_guard lock(mutex);
  auto& slot = shapes[{&table, engine}];
  if (!slot) slot = buildTableSql(table, engine);
  return *slot;
}

std::string qualified(const Dialect& d, std::string_view alias, std::string_view column) {
  if (alias.empty()) return d.quote(column);
  return d.quote(alias) + "." + d.quote(column);
}

std::string selectColumns(const TableSql& t, const Dialect& d, std::string_view alias) {
  std::string out = qualified(d, alias, kRowIdColumn) + ", " + qualified(d, alias, kVersionColumn);
  for (const ColumnInfo& c : t.columns) out += ", " + qualified(d, alias, c.name);
  return out;
}

std::string blankSql(const ColumnInfo& c) {
  switch (c.type) {
    case FieldType::String:
    case FieldType::Memo: return "''";
    case FieldType::Blob: return "''";
    case FieldType::Decimal:
      if (c.codec->storage() == DecimalCodec::Storage::OrderedText)
        return "'1" + std::string(static_cast<std::size_t>(c.codec->precision()), '0') + "'";
      return "0";
    default: return "0";
  }
}

bool loadColumn(const TableSql& t, const ColumnInfo& c, const Statement& row, int col, void* record) {
  const FieldDef& f = t.def->fields[static_cast<std::size_t>(c.field)];
  void* e = f.element(record, c.element);
  switch (c.type) {
    case FieldType::String:
    case FieldType::Memo: f.io->setText(e, row.text(col)); break;
    case FieldType::Real:
    case FieldType::SReal: f.io->setReal(e, row.real(col)); break;
    case FieldType::Blob: {
      auto b = row.blob(col);
      f.io->setText(e, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      break;
    }
    case FieldType::Decimal: {
      std::optional<Int128> m = c.codec->read(row, col);
      f.io->setDecimal(e, Decimal::fromScaled(m ? *m : 0, c.codec->scale()));
      return m.has_value();
    }
    default: f.io->setInt(e, row.int64(col)); break;
  }
  return true;
}

bool loadRow(const TableSql& t, const Statement& row, int first, void* record, std::int64_t* rowId,
             std::int64_t* version) {
  if (rowId) *rowId = row.int64(first);
  if (version) *version = row.int64(first + 1);
  bool ok = true;
  int col = first + 2;
  for (const ColumnInfo& c : t.columns) ok = loadColumn(t, c, row, col++, record) && ok;
  return ok;
}

std::string seekableText(std::string_view text) {
  if (text.find('\xff') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() * 4);
  for (char ch : text) {
    if (ch == '\xff') out += "\xF4\x8F\xBF\xBF";  // U+10FFFF, above every stored character
    else out += ch;
  }
  return out;
}

Param fieldParam(const TableSql& t, const ColumnInfo& c, const void* record, bool folded) {
  const FieldDef& f = t.def->fields[static_cast<std::size_t>(c.field)];
  const void* e = f.element(record, c.element);
  switch (c.type) {
    case FieldType::String:
    case FieldType::Memo: {
      std::string s = f.io->getText(e);
      s.resize(clipView(s).size());
      if (folded) {
        for (char& ch : s)
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
      return Param(std::move(s));
    }
    case FieldType::Real:
    case FieldType::SReal: return Param(f.io->getReal(e));
    case FieldType::Blob: return Param::blob(f.io->getText(e));
    case FieldType::Decimal: {
      Decimal v = f.io->getDecimal(e);
      std::optional<Param> p = c.codec->param(v.mantissa(), v.scale());
      return p ? *p : Param(0);
    }
    default: return Param(static_cast<std::int64_t>(f.io->getInt(e)));
  }
}

AnchorSeek anchorSeek(Anchor anchor, bool forward, std::size_t terms, std::size_t anchorValues) {
  AnchorSeek a;
  a.count = terms;
  switch (anchor) {
    case Anchor::Ends:
    case Anchor::Served: break;
    case Anchor::Values:
      a.seek = true;
      a.from = forward ? SeekFrom::AtOrAfter : SeekFrom::AtOrBefore;
      a.count = anchorValues;
      break;
    case Anchor::Row:
      a.seek = true;
      a.from = forward ? SeekFrom::After : SeekFrom::Before;
      break;
    case Anchor::RowIncluded:
      a.seek = true;
      a.from = forward ? SeekFrom::AtOrAfter : SeekFrom::AtOrBefore;
      break;
    case Anchor::PastEnd: a.nothing = forward; break;
    case Anchor::BeforeStart: a.nothing = !forward; break;
  }
  return a;
}

SeekCondition seekOver(const std::vector<std::string>& exprs, const std::vector<bool>& descending, SeekFrom from,
                       std::size_t count) {
  SeekCondition out;
  count = std::min(count, exprs.size());
  if (count == 0) {
    out.sql = "1 = 1";
    return out;
  }
  const bool forward = from == SeekFrom::After || from == SeekFrom::AtOrAfter;
  const bool inclusive = from == SeekFrom::AtOrAfter || from == SeekFrom::AtOrBefore;
  auto greater = [&](std::size_t i) { return forward != descending[i]; };
  bool uniform = true;
  for (std::size_t i = 1; i < count; ++i) uniform = uniform && descending[i] == descending[0];
  if (uniform) {
    std::string op = greater(0) ? ">" : "<";
    if (inclusive) op += '=';
    if (count == 1) {
      out.sql = exprs[0] + " " + op + " ?";
      out.params = {0};
      return out;
    }
    std::string cols, marks;
    for (std::size_t i = 0; i < count; ++i) {
      if (i) {
        cols += ", ";
        marks += ", ";
      }
      cols += exprs[i];
      marks += '?';
      out.params.push_back(static_cast<int>(i));
    }
    out.sql = "(" + cols + ") " + op + " (" + marks + ")";
    return out;
  }
  // Mixed directions: the first part bounds the index range, the OR picks the exact rows.
  out.sql = exprs[0] + (greater(0) ? " >= ?" : " <= ?") + " AND (";
  out.params.push_back(0);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out.sql += " OR ";
    out.sql += '(';
    for (std::size_t j = 0; j < i; ++j) {
      out.sql += exprs[j] + " = ? AND ";
      out.params.push_back(static_cast<int>(j));
    }
    std::string op = greater(i) ? ">" : "<";
    if (inclusive && i + 1 == count) op += '=';
    out.sql += exprs[i] + " " + op + " ?)";
    out.params.push_back(static_cast<int>(i));
  }
  out.sql += ')';
  return out;
}

// ---- the thread's state ---------------------------------------------------------------------------

RowPool::~RowPool() {
  for (void* r : records) def->deleteRecord(r);
}

void* RowPool::slot(std::size_t i) {
  while (records.size() <= i) {
    records.push_back(def->newRecord());
    rowIds.push_back(0);
    versions.push_back(0);
  }
  return records[i];
}

ThreadDb::~ThreadDb() {
  files.clear();
  if (conn && !connBroken && settingGen == settings().gen.load()) giveBack(url, std::move(conn));
  conn.reset();
}

ThreadDb& threadDb() {
  thread_local ThreadDb t;
  return t;
}

FileState& stateOf(const TableDef& table, void* buffer) {
  ThreadDb& t = threadDb();
  auto it = t.files.find(buffer);
  if (it != t.files.end()) return *it->second;
  auto s = std::make_unique<FileState>();
  s->def = &table;
  s->buffer = buffer;
  s->cache.def = &table;
  s->image.def = &table;
  const BufferDef* b = findBuffer(table, buffer);
  s->name = b && !b->aliasName.empty() ? b->aliasName : table.name;
  FileState& out = *s;
  t.files.emplace(buffer, std::move(s));
  return out;
}

FileState& stateOf(const File& file) {
  FileState& s = stateOf(file.table(), file.buffer());
  if (file.declaredName() && s.declared != file.declaredName()) {
    s.declared = file.declaredName();
    s.name = s.declared;
  }
  return s;
}

void setDatabase(std::string_view url) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.url = std::string(url);
  s.gen.fetch_add(1);
}

std::string database() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.url;
}

void setDataFolder(std::string_view folder) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.dataFolder = folder.empty() ? "." : std::string(folder);
}

std::string dataFolder() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.dataFolder;
}

void setScratchOwner(std::string_view user) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.owner = std::string(clipView(user));
}

std::string scratchOwner() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.owner;
}

void followSetting() {
  ThreadDb& t = threadDb();
  if ((!t.conn && !t.parked) || t.settingGen == settings().gen.load() || (t.conn && engaged(*t.conn))) return;
  // A new company database: what this thread had open belonged to the old one.
  t.files.clear();
  t.writes.clear();
  t.conn.reset();
  t.parked = false;
  t.failedLogout = false;
  ++t.epoch;
}

Connection* liveConnection() {
  ThreadDb& t = threadDb();
  const std::uint64_t gen = settings().gen.load();
  if (t.conn && !t.connBroken && (t.settingGen == gen || engaged(*t.conn))) return t.conn.get();
  // Back from waiting for the user: any connection of the same database carries on where the
  // given-back one left off (no transaction was open), so rows kept in memory stay.
  const bool resume = !t.conn && t.parked && t.settingGen == gen;
  t.parked = false;
  if (!resume) {
    t.conn.reset();
    t.connBroken = false;
    t.failedLogout = false;
    ++t.epoch;
  }
  std::string url = database();
  if (url.empty()) {
    setError(Err::DriverError, "No company database is set");
    return nullptr;
  }
  t.conn = takeIdle(url);
  if (!t.conn) t.conn = takeFromHolder(url);
  if (!t.conn) {
    Error e;
    t.conn = Connection::open(url, &e);
    if (!t.conn) {
      setError(Err::DriverError, e.text);
      return nullptr;
    }
  }
  t.settingGen = gen;
  t.url = url;
  return t.conn.get();
}

void releaseConnection() {
  ThreadDb& t = threadDb();
  if (!t.conn || t.connBroken || engaged(*t.conn) || t.settingGen != settings().gen.load()) return;
  giveBack(t.url, std::move(t.conn));
  t.conn.reset();
  t.parked = true;
}

Connection* connection() {
  followSetting();
  return liveConnection();
}

YieldingHold::YieldingHold(std::chrono::milliseconds quiet, std::function<void()> giveBack) {
  followSetting();
  ThreadDb& t = threadDb();
  if (t.conn) return;  // a thread that works on a connection of its own holds nothing apart
  const std::string url = database();
  if (url.empty()) return;
  IdleConnections& p = idleConnections();
  {
    std::lock_guard lock(p.mutex);
    if (p.holding || p.wanting > 0) return;
    std::unique_ptr<Connection> c = takeIdleLocked(p, url, std::chrono::steady_clock::now() - quiet);
    if (!c) return;
    p.holding = true;
    p.holderUrl = url;
    p.askHolder = std::move(giveBack);
    // As liveConnection takes one: back from lending, this thread's files carry on.
    const std::uint64_t gen = settings().gen.load();
    if (!(t.parked && t.settingGen == gen)) {
      t.connBroken = false;
      t.failedLogout = false;
      ++t.epoch;
    }
    t.parked = false;
    t.conn = std::move(c);
    t.settingGen = gen;
    t.url = url;
  }
  held_ = true;
}

YieldingHold::~YieldingHold() {
  if (!held_) return;
  releaseConnection();
  IdleConnections& p = idleConnections();
  {
    std::lock_guard lock(p.mutex);
    p.holding = false;
    p.askHolder = nullptr;
  }
  p.given.notify_all();
}

void closeConnection() {
  dropSearchMerges();
  ThreadDb& t = threadDb();
  t.files.clear();
  t.writes.clear();
  t.conn.reset();
  t.parked = false;
  closeIdle();
  t.failedLogout = false;
  ++t.epoch;
}

namespace {
// The worker of searchmerge.h merges the table's notes of changed rows, if it keeps any.
void notesWritten(const std::string& url, const Dialect& d, const TableDef& table) {
  const std::string merge = containsNotesMerge(d, table);
  if (!merge.empty()) searchIndexWritten(url, merge, containsNotesWarmUp(d, table));
}
}  // namespace

bool ensureTable(Connection& c, const TableDef& table) {
  if (table.isLineFile()) return true;
  SchemaMemo& memo = schemaMemo();
  const std::pair<std::string, const TableDef*> id{threadDb().url, &table};
  std::lock_guard lock(memo.mutex);
  if (memo.made.count(id)) return true;
  if (c.inSnapshot()) {
    // Nothing is made inside a read snapshot; a table already there with every column is
    // read as it stands (its keys are made the first time it is opened outside one).
    bool exists = false;
    const std::vector<std::string> have = existingColumns(c, table, exists);
    bool complete = exists;
    for (const ColumnInfo& col : tableSql(table, c.engine()).columns)
      complete = complete && std::find(have.begin(), have.end(), col.name) != have.end();
    if (complete) return true;
    setError(Err::DriverError,
             "The table " + table.name + " is missing or out of date and cannot be made while a read snapshot is open",
             table.name);
    return false;
  }
  bool ok = makeSchema(c, table);
  // Two processes making the same table at once: the loser finds the winner's table.
  if (!ok && c.engine() == Engine::PostgreSQL && !c.inTransaction()) ok = makeSchema(c, table);
  if (!ok) {
    const Error& e = c.lastError();
    setError(e.code ? e.code : Err::DriverError, "The table " + table.name + " could not be made: " + e.text,
             table.name);
    return false;
  }
  memo.made.insert(id);
  // Notes a worker of an earlier process left unmerged (cut short, or its process gone).
  if (c.engine() == Engine::PostgreSQL && !table.searchLines.empty() && !c.inTransaction() &&
      containsNotesWaiting(c, table))
    notesWritten(threadDb().url, c.dialect(), table);
  return true;
}

bool ensureSchema(const TableDef& table) {
  followSetting();
  Connection* c = liveConnection();
  if (!c || !ensureTable(*c, table)) return false;
  clearError();
  return true;
}

bool ensureSchema() {
  followSetting();
  Connection* c = liveConnection();
  if (!c) return false;
  for (const TableDef* t : allTables())
    if (!ensureTable(*c, *t)) return false;
  clearError();
  return true;
}

namespace {
// The search indexes written, once what wrote them has committed: SQLite's are merged by the
// worker, between saves (searchmerge.h).
void searchWritesDone(ThreadDb& t, bool committed) {
  if (committed && t.conn && t.conn->engine() == Engine::SQLite)
    for (const TableDef* table : t.searchWrites) searchIndexWritten(t.url, table->name + "_crv_search");
  // PostgreSQL's walk tables: the rows changed are noted, and merged into the blocks by the worker.
  if (committed && t.conn && t.conn->engine() == Engine::PostgreSQL)
    for (const TableDef* table : t.searchWrites) notesWritten(t.url, t.conn->dialect(), *table);
  t.searchWrites.clear();
}
}  // namespace

void noteWrite(const TableDef& table, std::int64_t rowId) {
  ThreadDb& t = threadDb();
  TableWrites& w = t.writes[&table];
  ++w.gen;
  w.recent.push_back({w.gen, rowId});
  if (w.recent.size() > 32) w.recent.erase(w.recent.begin());
  if (!table.searchLines.empty()) {
    if (std::find(t.searchWrites.begin(), t.searchWrites.end(), &table) == t.searchWrites.end())
      t.searchWrites.push_back(&table);
    // A write outside a transaction has committed already.
    if (!t.conn || !t.conn->inTransaction()) searchWritesDone(t, true);
  }
}

std::uint64_t writeGen(const TableDef& table) {
  auto& writes = threadDb().writes;
  auto it = writes.find(&table);
  return it == writes.end() ? 0 : it->second.gen;
}

bool rowsStillFresh(const TableDef& table, std::uint64_t gen, const std::int64_t* rowIds, std::size_t n) {
  auto& writes = threadDb().writes;
  auto it = writes.find(&table);
  if (it == writes.end() || it->second.gen == gen) return true;
  const TableWrites& w = it->second;
  if (w.recent.empty() || w.recent.front().gen > gen + 1) return false;  // lost track of some
  for (const auto& e : w.recent) {
    if (e.gen <= gen) continue;
    if (e.rowId == 0) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (rowIds[i] == e.rowId) return false;
  }
  return true;
}

void noteLost(const Error& e) {
  if (e.kind != Error::Kind::ConnectionLost) return;
  threadDb().connBroken = true;
  // What ended this connection (the server restarted, an administrator ended the company's
  // sessions) most likely ended the idle ones beside it too, which show it only when used: the
  // next try opens a new one rather than taking one of them.
  closeIdle();
}

bool failFromDb(const Connection& c, std::string_view file, const TableSql* t) {
  const Error& e = c.lastError();
  noteLost(e);
  if (e.kind == Error::Kind::DuplicateKey) {
    std::string key = e.key;
    if (t) {
      for (std::size_t i = 0; i < t->keys.size(); ++i)
        if (t->keys[i].indexName == e.key) key = t->def->keys[i].label;
    }
    setError(Err::DuplicateKey, {}, file, key);
    return false;
  }
  setError(e.code ? e.code : Err::DriverError, e.text, file);
  return false;
}

bool writesAllowed(std::string_view file) {
  if (!threadDb().failedLogout) return true;
  setError(Err::TransactionFailed, "Nothing was written: the transaction this write belongs to could not start",
           file);
  return false;
}

// ---- transactions ------------------------------------------------------------------------------------

namespace {

void endOfTransaction(bool committed) {
  ThreadDb& t = threadDb();
  searchWritesDone(t, committed);
  for (auto& [buffer, s] : t.files) {
    // A rolled-back write leaves the row as it was before: what we wrote is no longer the row.
    if (!committed && s->txnWrites.count(s->imageRowId)) s->imageRowId = 0;
    if (!committed && s->hasCurrent) {
      auto it = s->txnWrites.find(s->rowId);
      if (it != s->txnWrites.end()) {
        if (it->second == 0) {
          s->hasCurrent = false;  // added in the transaction: gone again
          s->noCurrentError = Err::RecordNotFound;
        } else {
          s->version = it->second;
        }
      }
    }
    s->txnWrites.clear();
  }
  t.heldTables.reset();
  if (!committed) ++t.epoch;
}

// The window layer's question before it waits for the user (platform/runtime/threads.h).
std::string heldTransaction() {
  ThreadDb& t = threadDb();
  if (!t.conn || !t.conn->inTransaction() || !t.heldTables) return {};
  return "a write transaction over " + (t.heldTables->empty() ? std::string("(no table named)") : *t.heldTables);
}

}  // namespace

bool LOGOUT(int seconds, std::span<const File> files) {
  followSetting();
  ThreadDb& t = threadDb();
  Connection* c = liveConnection();
  if (!c) return false;
  if (c->inTransaction()) {
    setError(Err::LogoutActive);
    return false;
  }
  std::vector<std::string> names;
  for (const File& f : files) {
    const TableDef& def = f.table();
    if (def.isLineFile()) continue;
    if (!ensureTable(*c, def)) return false;
    names.push_back(def.name);
  }
  if (!c->begin(seconds, names)) {
    const Error& e = c->lastError();
    noteLost(e);
    // Refused inside a read snapshot: the writes that follow must not go through one by one.
    t.failedLogout = e.code != Err::LogoutActive || c->inSnapshot();
    setError(e.code ? e.code : Err::TransactionFailed, e.text);
    return false;
  }
  t.failedLogout = false;
  t.doomed = false;
  t.blocks.clear();
  if (checkingHeldForWork()) {
    t.heldTables.emplace();
    for (const std::string& n : names) *t.heldTables += (t.heldTables->empty() ? "" : ", ") + n;
    setHeldForWork(&heldTransaction);
  }
  ++t.epoch;  // rows kept from before the transaction are not read in it
  for (auto& [buffer, s] : t.files) s->txnWrites.clear();
  clearError();
  return true;
}

bool COMMIT() {
  ThreadDb& t = threadDb();
  if (!t.conn || !t.conn->inTransaction()) {
    t.failedLogout = false;
    setError(Err::TransactionFailed, "No transaction is active to commit");
    return false;
  }
  if (t.doomed) {
    // A part of it gave up: keeping the rest would keep half of what was meant as one.
    const std::string why = ERRORCODE() ? ERROR() : std::string();
    ROLLBACK();
    setError(Err::TransactionFailed,
             "Nothing was written: part of the transaction failed" + (why.empty() ? std::string() : " (" + why + ")"));
    return false;
  }
  // Numbers taken ahead and not used go back, while the sequence still ends at them.
  for (const auto& [name, b] : t.blocks) {
    if (b.next > b.end) continue;
    const Dialect& d = t.conn->dialect();
    t.conn->execute("UPDATE crv_sequences SET " + d.quote("value") + " = ? WHERE " + d.quote("name") + " = ? AND " +
                        d.quote("value") + " = ?",
                    {Param(b.next - 1), Param(name), Param(b.end)});
  }
  t.blocks.clear();
  if (!t.conn->commit()) {
    noteLost(t.conn->lastError());
    endOfTransaction(false);
    setError(Err::TransactionFailed, t.conn->lastError().text);
    return false;
  }
  endOfTransaction(true);
  clearError();
  return true;
}

bool ROLLBACK() {
  ThreadDb& t = threadDb();
  if (!t.conn || !t.conn->inTransaction()) {
    if (t.failedLogout) {
      // The cleanup of a LOGOUT that failed: nothing to undo.
      t.failedLogout = false;
      clearError();
      return true;
    }
    setError(Err::TransactionFailed, "No transaction is active to roll back");
    return false;
  }
  bool ok = t.conn->rollback();
  if (!ok) noteLost(t.conn->lastError());
  t.doomed = false;
  t.blocks.clear();
  endOfTransaction(false);
  if (!ok) {
    setError(Err::TransactionFailed, t.conn->lastError().text);
    return false;
  }
  clearError();
  return true;
}

bool inTransaction() {
  ThreadDb& t = threadDb();
  return t.conn && t.conn->inTransaction();
}

void clearFailedLogout() { threadDb().failedLogout = false; }

// ---- the scoped transaction -----------------------------------------------------------------

namespace {

// ROLLBACK clears the error state; the caller still needs to say why it gave up.
void rollbackKeepingError() {
  const int code = ERRORCODE();
  const std::string text = code ? ERROR() : std::string();
  const std::string file = code ? ERRORFILE() : std::string();
  const std::string key = code ? ERRORKEY() : std::string();
  ROLLBACK();
  if (code) setError(code, text, file, key);
}

}  // namespace

Transaction::Transaction(std::initializer_list<File> files, int seconds) {
  begin(std::span<const File>(files.begin(), files.size()), seconds);
}
Transaction::Transaction(std::span<const File> files, int seconds) { begin(files, seconds); }

void Transaction::begin(std::span<const File> files, int seconds) {
  if (inTransaction()) {
    joined_ = true;
    state_ = State::Open;
    return;
  }
  state_ = LOGOUT(seconds, files) ? State::Open : State::Failed;
}

Transaction::~Transaction() {
  if (state_ != State::Done) rollback();
}

bool Transaction::commit() {
  if (state_ != State::Open) {
    if (state_ == State::Failed) rollbackKeepingError();  // lifts the refusal a failed start left
    state_ = State::Done;
    if (!ERRORCODE()) setError(Err::TransactionFailed, "The transaction was not open");
    return false;
  }
  state_ = State::Done;
  if (joined_) return !threadDb().doomed || (setError(Err::TransactionFailed, "Part of the transaction failed"), false);
  return COMMIT();
}

void Transaction::rollback() {
  const State was = state_;
  state_ = State::Done;
  if (was == State::Done) return;
  if (joined_) {
    if (inTransaction()) threadDb().doomed = true;
    return;
  }
  rollbackKeepingError();
}

bool transactionDoomed() { return inTransaction() && threadDb().doomed; }

}  // namespace crv::db
