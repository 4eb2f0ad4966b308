// The "contains" search: the index that answers it on each engine, kept in step with its table
// by the engine itself, and the condition a view sends for it.
//
// Each search entry of the table's declaration is one text: a field, or a line of fields with
// their joints, written as one SQL expression. SQLite: an external-content FTS5 table with the
// trigram tokenizer, one column per entry, over a view of the table that gives those texts,
// filled by triggers on every insert, update and delete; a phrase query of the text matches
// exactly the rows whose texts contain it, in any case. PostgreSQL: a GIN trigram index
// (pg_trgm) on each entry's expression, which answers ILIKE '%text%'. Both fold the case of
// every letter, not only ASCII's: FTS5 by itself, PostgreSQL by reading the text under a
// Unicode collation (Dialect::searchCollated), since the columns are COLLATE "C". Texts
// shorter than a trigram cannot use either index; they are matched by LIKE over a bounded
// slice of the table, so a short text never turns into a read of every row.
//
// The GIN index names the rows that hold a text, but not where they stand in a list's order:
// the first page of a text thousands of rows hold would read every one of them to sort them,
// and walking the order instead tests every row before the first that holds it. So
// PostgreSQL also keeps the walk table: one entry for each distinct trigram (three characters
// of the folded texts, as an integer: its hash) of each row, with the row's columns of the first key
// that starts with a searched field, indexed in that key's order under each trigram. A search
// in that order walks the entries of the text's rarest trigram (joined to those of a second
// one, apart from it in the text, where the first is common) from the page's position, and
// reads only the rows those entries name, each tested for the whole text: a page costs about
// a page of rows, wherever the text's rows stand. Triggers keep it in step with every write:
// a change writes only the entries of the trigrams it adds or removes, and an import many
// rows to a statement enters its rows' entries once they are all in. A walk table is first
// filled beside its table, a batch of rows at a time, while other users write.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/db/access_impl.h"
#include "platform/db/search.h"

namespace crv::db {

namespace {

std::string searchTable(const TableDef& def) { return def.name + "_crv_search"; }

std::string quoteText(std::string_view text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

// The entry's text as SQL over the columns of a row reached by `row` ("", "new.", "t0.").
std::string lineSql(const Dialect& d, const TableSql& t, const std::vector<TableDef::SearchPart>& line,
                    const std::string& row) {
  std::string out;
  for (const TableDef::SearchPart& p : line) {
    const std::string col = row + d.quote(t.column(p.field).name);
    std::string part = p.joint.empty() ? col : quoteText(p.joint) + " || " + col;
    if (p.skipBlank) part = "CASE WHEN " + col + " <> '' THEN " + part + " ELSE '' END";
    out += (out.empty() ? "" : " || ") + part;
  }
  return line.size() == 1 ? out : "(" + out + ")";
}

std::string lineColumn(std::size_t i) { return "line" + std::to_string(i + 1); }

// The index merges nothing inside the transactions that write it: the worker of
// searchmerge.h merges it between them. An index made before this was so is told now; where
// it cannot be told (a read-only snapshot) it merges as before until the next open.
bool quietMerging(Connection& c, const std::string& fts) {
  const std::optional<std::int64_t> automerge =
      c.queryInt("SELECT count(*) FROM " + c.dialect().quote(fts + "_config") + " WHERE k = 'automerge' AND v = 0");
  if (automerge && *automerge > 0) return true;
  c.clearError();
  const std::string q = c.dialect().quote(fts);
  if (!c.exec("INSERT INTO " + q + " (" + q + ", rank) VALUES ('automerge', 0)")) c.clearError();
  return true;
}

bool makeSqliteSearch(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::string fts = searchTable(*t.def);
  const std::string rowid = d.quote(kRowIdColumn);
  const auto& lines = t.def->searchLines;
  std::string cols, newVals, oldVals, viewCols;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string sep = i ? ", " : "";
    cols += sep + d.quote(lineColumn(i));
    newVals += sep + lineSql(d, t, lines[i], "new.");
    oldVals += sep + lineSql(d, t, lines[i], "old.");
    viewCols += ", " + lineSql(d, t, lines[i], "") + " AS " + d.quote(lineColumn(i));
  }
  const std::string source = fts + "_src";
  const std::string view = "CREATE VIEW " + d.quote(source) + " AS SELECT " + rowid + viewCols + " FROM " + t.table;

  // Made as the declaration says, or made afresh and filled from the table's rows.
  std::optional<std::string> have;
  Statement st = c.prepare("SELECT sql FROM sqlite_schema WHERE type = 'view' AND name = ?");
  if (!st) return false;
  st.bind({Param(source)});
  st.forEach([&](const Statement& row) { have = std::string(row.text(0)); });
  if (c.lastError()) return false;
  if (have == view) return quietMerging(c, fts);

  const std::string q = d.quote(fts);
  const std::string insertNew = "INSERT INTO " + q + " (rowid, " + cols + ") VALUES (new." + rowid + ", " + newVals + ");";
  const std::string deleteOld =
      "INSERT INTO " + q + " (" + q + ", rowid, " + cols + ") VALUES ('delete', old." + rowid + ", " + oldVals + ");";
  std::string changed;
  for (const auto& line : lines) {
    for (const TableDef::SearchPart& p : line) {
      const std::string col = d.quote(t.column(p.field).name);
      changed += (changed.empty() ? "" : " OR ") + std::string("old.") + col + " IS NOT new." + col;
    }
  }
  std::string ddl;
  for (const char* suffix : {"_ai", "_ad", "_au"}) ddl += "DROP TRIGGER IF EXISTS " + d.quote(fts + suffix) + ";\n";
  ddl += "DROP TABLE IF EXISTS " + q + ";\n";
  ddl += "DROP VIEW IF EXISTS " + d.quote(source) + ";\n";
  ddl += view + ";\n";
  ddl += "CREATE VIRTUAL TABLE " + q + " USING fts5(" + cols + ", content=" + quoteText(source) +
         ", content_rowid=" + quoteText(kRowIdColumn) + ", tokenize='trigram');\n";
  ddl += "CREATE TRIGGER " + d.quote(fts + "_ai") + " AFTER INSERT ON " + t.table + " BEGIN " + insertNew + " END;\n";
  ddl += "CREATE TRIGGER " + d.quote(fts + "_ad") + " AFTER DELETE ON " + t.table + " BEGIN " + deleteOld + " END;\n";
  ddl += "CREATE TRIGGER " + d.quote(fts + "_au") + " AFTER UPDATE ON " + t.table + " WHEN " + changed + " BEGIN " +
         deleteOld + " " + insertNew + " END;\n";
  ddl += "INSERT INTO " + q + " (" + q + ") VALUES ('rebuild');\n";
  return c.exec(ddl) && quietMerging(c, fts);
}

// The schema holding pg_trgm. An extension is installed once per database, and a company may
// be one schema of a database shared with others, so it goes into a schema of its own that
// every company reaches by name; an installation made earlier elsewhere is used where it is.
std::optional<std::string> trigramSchema(Connection& c) {
  auto installed = [&]() -> std::optional<std::string> {
    Statement st = c.prepare(
        "SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = "
        "'pg_trgm'");
    if (!st) return std::nullopt;
    std::optional<std::string> schema;
    st.forEach([&](const Statement& row) { schema = std::string(row.text(0)); });
    return schema;
  };
  if (std::optional<std::string> s = installed()) return s;
  if (c.lastError()) return std::nullopt;
  if (!c.exec("CREATE SCHEMA IF NOT EXISTS crv_ext; CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA crv_ext")) {
    // Another session installing it at the same moment wins; its installation serves.
    if (c.inTransaction()) return std::nullopt;
    c.clearError();
  }
  return installed();
}

// ---- PostgreSQL: the walk table ----

// Each trigram of the texts `values` (a VALUES list of folded texts) as the integer its
// entries hold, "g" (the server's hash of its three characters: two trigrams may share one,
// and every row the walk reads is tested for the whole text, so a shared number only adds a
// row to test), with where it starts in its text ("p").
std::string trigramRows(const std::string& values) {
  return "SELECT hashtext(substr(crv_x.l, crv_i, 3)) AS g, crv_i AS p FROM (VALUES " + values +
         ") crv_x(l), generate_series(1, length(crv_x.l) - 2) crv_i";
}

// The distinct trigrams of a row's folded texts, as a query whose one column is "g"; `row`
// reaches the row's columns ("n.", "OLD.").
std::string trigramsSql(const Dialect& d, const TableSql& t, const std::string& row) {
  std::string texts;
  for (const auto& line : t.def->searchLines)
    texts += (texts.empty() ? "(" : ", (") + d.searchFold(lineSql(d, t, line, row)) + ")";
  return "SELECT DISTINCT g FROM (" + trigramRows(texts) + ") crv_g";
}

struct WalkTable {
  std::string name;                  // unquoted
  std::vector<std::string> columns;  // the key's columns, unquoted, ending with the row id
  std::vector<bool> descending;
};

std::optional<WalkTable> walkTable(const Dialect& d, const TableSql& t) {
  const int key = containsWalkKey(*t.def);
  if (key < 0) return std::nullopt;
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  WalkTable w;
  w.columns = ks.columns;
  w.descending = ks.descending;
  if (!ks.rowIdLast) {
    w.columns.push_back(kRowIdColumn);
    w.descending.push_back(false);
  }
  // Named after what it holds (and how its trigrams are folded and numbered: the server's hash
  // of a known text stands for its hash function), so a changed declaration, or a database
  // moved to a server that hashes otherwise, gets a table of its own.
  std::string what = "hash|" + d.searchCollation() + "|" + d.searchHashProbe() + "|";
  for (const auto& line : t.def->searchLines) what += lineSql(d, t, line, "") + "|";
  for (std::size_t i = 0; i < w.columns.size(); ++i) what += w.columns[i] + (w.descending[i] ? "-" : "+");
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : what) h = (h ^ ch) * 16777619u;
  char buf[12];
  std::snprintf(buf, sizeof buf, "_%08x", h);
  w.name = searchTable(*t.def) + "_w" + buf;
  return w;
}

// The walk table's SQL type of a key column.
std::string walkColumnType(const Dialect& d, const TableSql& t, const std::string& column) {
  if (column == kRowIdColumn) return "BIGINT";
  for (const ColumnInfo& c : t.columns)
    if (c.name == column || c.folded == column) return columnType(d, c);
  return "TEXT";
}

// Where a walk table's first fill stands while it is made beside its table: the rows up to
// `upto` (by row id) are entered, those from it to `last` not yet. Rows added since the fill
// began are above `last` and entered by the triggers.
constexpr const char* kFillTable = "crv_search_fill";

// The statements that keep a walk table and fill it, made from the table's declaration.
struct WalkSql {
  std::string q;         // the walk table, quoted
  std::string cols;      // ", key columns" of the walk table
  std::string newCols;   // ", n.key columns"
  std::string fill;      // INSERT INTO the walk table ... FROM (the rows as n, to follow)
  std::string lateral;   // CROSS JOIN LATERAL (the trigrams of n) x
  std::string ddl;       // the table (without its index)
  std::string index;     // its index, after CREATE INDEX [CONCURRENTLY]
  std::string triggers;  // the triggers on the table
  std::string functions; // the trigger functions (CREATE OR REPLACE); `filling`: those of a fill
};

WalkSql walkSql(const Dialect& d, const TableSql& t, const WalkTable& w, bool filling) {
  WalkSql out;
  out.q = d.quote(w.name);
  const std::string& q = out.q;
  std::string colDefs, index, oldMatch, newRowCols, oldKey, newKey, changed, updateOf;
  for (std::size_t i = 0; i < w.columns.size(); ++i) {
    const std::string col = d.quote(w.columns[i]);
    out.cols += ", " + col;
    colDefs += ", " + col + " " + walkColumnType(d, t, w.columns[i]) + " NOT NULL";
    index += ", " + col + (w.descending[i] ? " DESC" : "");
    out.newCols += ", n." + col;
    newRowCols += ", NEW." + col;
    oldMatch += " AND " + col + " = OLD." + col;
    oldKey += std::string(i ? ", " : "") + "OLD." + col;
    newKey += std::string(i ? ", " : "") + "NEW." + col;
  }
  // What moves a row's entries: its searched fields and the fields of the key.
  std::vector<std::string> fields;
  for (const auto& line : t.def->searchLines)
    for (const TableDef::SearchPart& p : line) fields.push_back(t.column(p.field).name);
  const KeySql& ks = t.keys[static_cast<std::size_t>(containsWalkKey(*t.def))];
  for (int ci : ks.partColumn) fields.push_back(t.columns[static_cast<std::size_t>(ci)].name);
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  for (const std::string& f : fields) {
    changed += (changed.empty() ? "" : " OR ") + std::string("OLD.") + d.quote(f) + " IS DISTINCT FROM NEW." + d.quote(f);
    updateOf += (updateOf.empty() ? "" : ", ") + d.quote(f);
  }
  const std::string oldGrams = trigramsSql(d, t, "OLD."), newGrams = trigramsSql(d, t, "NEW.");
  // A row whose place in the order holds loses only the trigrams it no longer has and gains
  // only its new ones: a changed address writes a few entries, not the row's fifty. Each
  // side's trigrams are worked out once.
  const std::string update =
      "crv_o := ARRAY(" + oldGrams + "); crv_n := ARRAY(" + newGrams + "); IF (" + oldKey + ") = (" + newKey +
      ") THEN DELETE FROM " + q + " WHERE g = ANY (ARRAY(SELECT unnest(crv_o) EXCEPT SELECT unnest(crv_n)))" +
      oldMatch + "; INSERT INTO " + q + " (g" + out.cols + ") SELECT x.g" + newRowCols +
      " FROM (SELECT unnest(crv_n) EXCEPT SELECT unnest(crv_o)) x(g); ELSE DELETE FROM " + q +
      " WHERE g = ANY (crv_o)" + oldMatch + "; INSERT INTO " + q + " (g" + out.cols + ") SELECT x.g" + newRowCols +
      " FROM unnest(crv_n) x(g); END IF;";
  const std::string deleteOld = "DELETE FROM " + q + " WHERE g = ANY (ARRAY(" + oldGrams + "))" + oldMatch + ";";
  out.fill = "INSERT INTO " + q + " (g" + out.cols + ") SELECT x.g" + out.newCols + " FROM ";
  out.lateral = " CROSS JOIN LATERAL (" + trigramsSql(d, t, "n.") + ") x";
  // While the table is filled beside, a row the fill has yet to reach is entered by the fill
  // as it then stands: its changes are not entered before it.
  const std::string rowId = d.quote(kRowIdColumn);
  const std::string notYet = filling ? "PERFORM 1 FROM " + d.quote(kFillTable) + " WHERE walk = " + quoteText(w.name) +
                                           " AND OLD." + rowId + " >= upto AND OLD." + rowId + " <= last; IF FOUND "
                                           "THEN RETURN NULL; END IF; "
                                     : "";
  auto function = [&](const std::string& suffix, const std::string& body, const std::string& declare = "") {
    // The search path of its making, so a session whose path differs still writes this table.
    return "CREATE OR REPLACE FUNCTION " + d.quote(w.name + suffix) +
           "() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $crv$ " + declare + "BEGIN " + body +
           " RETURN NULL; END $crv$;\n";
  };
  // Rows many to a statement come in one statement of entries; an import that enters its rows'
  // entries itself once they are all in (containsWalkEntriesSql) says so for its statements.
  out.functions = function("_ai", "IF current_setting(" + quoteText(kContainsDeferredSetting) + ", true) = " +
                                      quoteText(w.name) +
                                      " THEN RETURN NULL; END IF; " + out.fill + "crv_new n" + out.lateral + ";");
  out.functions += function("_ad", notYet + deleteOld);
  out.functions += function("_au", notYet + update, "DECLARE crv_o integer[]; crv_n integer[]; ");
  // Vacuumed soon after writes, so its index answers a walk without reading the table; and
  // never read in parallel: a page reads a few of its entries, and starting workers for them
  // (as a plan made for any trigram would) cost more than the page.
  out.ddl = "CREATE TABLE " + q + " (g INTEGER NOT NULL" + colDefs +
            ") WITH (autovacuum_vacuum_insert_scale_factor = 0.01, autovacuum_vacuum_scale_factor = 0.02, "
            "autovacuum_analyze_scale_factor = 0.02, parallel_workers = 0);\n";
  // How common each trigram is comes from its statistics: enough of them to rank a text's.
  out.ddl += "ALTER TABLE " + q + " ALTER COLUMN g SET STATISTICS 1000;\n";
  out.index = d.quote(w.name + "_walk") + " ON " + q + " (g" + index + ")";
  out.triggers = "CREATE TRIGGER " + d.quote(w.name + "_ai") + " AFTER INSERT ON " + t.table +
                 " REFERENCING NEW TABLE AS crv_new FOR EACH STATEMENT EXECUTE FUNCTION " + d.quote(w.name + "_ai") +
                 "();\n";
  out.triggers += "CREATE TRIGGER " + d.quote(w.name + "_ad") + " AFTER DELETE ON " + t.table +
                  " FOR EACH ROW EXECUTE FUNCTION " + d.quote(w.name + "_ad") + "();\n";
  out.triggers += "CREATE TRIGGER " + d.quote(w.name + "_au") + " AFTER UPDATE OF " + updateOf + " ON " + t.table +
                  " FOR EACH ROW WHEN (" + changed + ") EXECUTE FUNCTION " + d.quote(w.name + "_au") + "();\n";
  return out;
}

// The rows of a fill are entered a batch at a time, each in a transaction of its own that a
// change of one of its rows waits for: batches are sized to take about kFillBatchMs.
constexpr std::int64_t kFillRows = 1000;
constexpr double kFillBatchMs = 200;

// Fills a walk table made beside its table (makeWalkTable) from where its fill stands, then
// indexes it without holding its writers and makes its triggers those of a finished table.
// Other users' writes go on meanwhile, each waiting at most for the batch that holds its row;
// a search uses the table only once its index is made. A session that finds a fill no other
// session is making (its maker gone) goes on with it.
bool fillWalkTable(Connection& c, const TableSql& t, const WalkTable& w) {
  const Dialect& d = c.dialect();
  // Advisory locks are the database's, not the schema's: a company in another schema filling
  // its table of the same name is not this fill's maker.
  const std::optional<std::int64_t> key =
      c.queryInt("SELECT hashtext(" + quoteText("crv search fill ") + " || current_schema() || '.' || " +
                 quoteText(w.name) + ")");
  if (!key) return false;
  const std::optional<std::int64_t> mine = c.queryInt("SELECT CAST(pg_try_advisory_lock(" + std::to_string(*key) +
                                                      ") AS integer)");
  if (!mine) return false;
  if (*mine == 0) return true;  // another session fills it
  struct Unlock {
    Connection& c;
    std::int64_t key;
    ~Unlock() {
      Statement st = c.prepare("SELECT pg_advisory_unlock(" + std::to_string(key) + ")");
      if (st) st.step();
    }
  } unlock{c, *key};
  const WalkSql ws = walkSql(d, t, w, true);
  const std::string rowId = d.quote(kRowIdColumn);
  const std::string state = d.quote(kFillTable) + " WHERE walk = " + quoteText(w.name);
  const std::optional<std::int64_t> first = c.queryInt("SELECT upto FROM " + state);
  if (!first) return !c.lastError();  // finished meanwhile
  const std::optional<std::int64_t> last = c.queryInt("SELECT last FROM " + state);
  const std::optional<std::int64_t> rows = c.queryInt("SELECT count(*) FROM " + t.table + " WHERE " + rowId +
                                                      " >= " + std::to_string(*first) + " AND " + rowId +
                                                      " <= " + std::to_string(last.value_or(0)));
  if (!last || !rows) return false;
  // A fill of more than a few batches tells the log how it goes.
  const bool tell = *rows > 10 * kFillRows;
  if (tell)
    std::fprintf(stderr, "search table %s: entering the trigrams of %lld rows\n", t.def->name.c_str(),
                 static_cast<long long>(*rows));
  std::int64_t upto = *first, done = 0, batchRows = kFillRows;
  int reported = 0;
  while (upto <= *last) {
    // The next batch ends where batchRows rows of the table from `upto` end.
    const std::optional<std::int64_t> next = c.queryInt(
        "SELECT " + rowId + " FROM " + t.table + " WHERE " + rowId + " >= " + std::to_string(upto) + " AND " + rowId +
        " <= " + std::to_string(*last) + " ORDER BY " + rowId + " OFFSET " + std::to_string(batchRows) + " LIMIT 1");
    if (!next && c.lastError()) return false;
    const std::int64_t end = next ? *next : *last + 1;
    // Each row locked as it is read: a change of it made meanwhile waits for the batch, and
    // then, the fill having passed it, enters its own change.
    const std::string batch = ws.fill + "(SELECT * FROM " + t.table + " WHERE " + rowId + " >= " +
                              std::to_string(upto) + " AND " + rowId + " < " + std::to_string(end) + " FOR SHARE) n" +
                              ws.lateral + ";\nUPDATE " + d.quote(kFillTable) + " SET upto = " + std::to_string(end) +
                              " WHERE walk = " + quoteText(w.name) + ";";
    bool ok = false;
    const auto started = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) ok = c.exec(batch);
    if (!ok) return false;
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    done += std::min<std::int64_t>(batchRows, *rows - done);
    batchRows = std::clamp<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(batchRows) * kFillBatchMs /
                                                                    std::max(took, 1.0)),
                                         100, 50000);
    upto = end;
    const int percent = *rows ? static_cast<int>(done * 100 / *rows) : 100;
    if (tell && (percent / 10 > reported / 10 || upto > *last)) {
      reported = percent;
      std::fprintf(stderr, "search table %s: %lld of %lld rows entered (%d%%)\n", t.def->name.c_str(),
                   static_cast<long long>(done), static_cast<long long>(*rows), percent);
    }
  }
  // An index a failed attempt left half made is made again.
  const std::optional<std::int64_t> invalid = c.queryInt(
      "SELECT count(*) FROM pg_index WHERE indexrelid = to_regclass(" + quoteText(d.quote(w.name + "_walk")) +
      ") AND NOT indisvalid");
  if (!invalid) return false;
  if (*invalid && !c.exec("DROP INDEX " + d.quote(w.name + "_walk"))) return false;
  if (tell) std::fprintf(stderr, "search table %s: indexing\n", t.def->name.c_str());
  if (!c.exec("CREATE INDEX CONCURRENTLY IF NOT EXISTS " + ws.index)) return false;
  const WalkSql finished = walkSql(d, t, w, false);
  if (!c.exec(finished.functions + "DELETE FROM " + state + ";\nANALYZE " + ws.q + ";")) return false;
  if (!c.exec("DROP INDEX CONCURRENTLY IF EXISTS " + d.quote(w.name + "_fill"))) return false;
  if (tell) std::fprintf(stderr, "search table %s: ready\n", t.def->name.c_str());
  return true;
}

bool makeWalkTable(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w) return true;
  const std::string prefix = searchTable(*t.def) + "_w_";
  std::vector<std::string> have;
  Statement st = c.prepare("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND "
                           "starts_with(tablename, ?)");
  if (!st) return false;
  st.bind({Param(prefix)});
  if (!st.forEach([&](const Statement& row) { have.emplace_back(row.text(0)); })) return false;
  std::string ddl = "CREATE TABLE IF NOT EXISTS " + d.quote(kFillTable) +
                    " (walk TEXT COLLATE \"C\" PRIMARY KEY, upto BIGINT NOT NULL, last BIGINT NOT NULL);\n";
  bool made = false;
  for (const std::string& name : have) {
    if (name == w->name) {
      made = true;
      continue;
    }
    // An earlier declaration's: its triggers would keep it for nothing.
    for (const char* fn : {"_ai", "_ad", "_au"}) ddl += "DROP FUNCTION IF EXISTS " + d.quote(name + fn) + "() CASCADE;\n";
    ddl += "DROP TABLE IF EXISTS " + d.quote(name) + ";\n";
    ddl += "DELETE FROM " + d.quote(kFillTable) + " WHERE walk = " + quoteText(name) + ";\n";
  }
  if (made) {
    if (!c.exec(ddl)) return false;
    // A fill whose maker is gone goes on here.
    const std::optional<std::int64_t> filling =
        c.queryInt("SELECT count(*) FROM " + d.quote(kFillTable) + " WHERE walk = " + quoteText(w->name));
    if (!filling) return false;
    return *filling == 0 || c.inTransaction() || fillWalkTable(c, t, *w);
  }

  const std::string rowId = d.quote(kRowIdColumn);
  if (c.inTransaction()) {
    // Inside the caller's transaction, which holds off other writers of the table until it
    // commits: made and filled at once.
    const WalkSql ws = walkSql(d, t, *w, false);
    ddl += ws.ddl + ws.functions + ws.triggers;
    ddl += ws.fill + t.table + " n" + ws.lateral + ";\n";
    ddl += "CREATE INDEX " + ws.index + ";\n";
    ddl += "ANALYZE " + ws.q + ";\n";
    return c.exec(ddl);
  }
  // Made beside the table: the table, its triggers and where its fill stands in one short
  // transaction (the triggers wait for the table's writers of the moment, and enter every row
  // added from then on), then filled a batch at a time while others write.
  const WalkSql ws = walkSql(d, t, *w, true);
  ddl += ws.ddl + ws.functions + ws.triggers;
  // Until the walk index is made, a change of a row already entered finds the row's entries
  // by its id (the batches enter rows in the order of their ids, so this index grows at its end).
  ddl += "CREATE INDEX " + d.quote(w->name + "_fill") + " ON " + ws.q + " (" + rowId + ");\n";
  // A fill row left by a table of this name dropped since is stale: this fill starts anew.
  ddl += "DELETE FROM " + d.quote(kFillTable) + " WHERE walk = " + quoteText(w->name) + ";\n";
  ddl += "INSERT INTO " + d.quote(kFillTable) + " (walk, upto, last) SELECT " + quoteText(w->name) +
         ", COALESCE(min(" + rowId + "), 1), COALESCE(max(" + rowId + "), 0) FROM " + t.table + ";\n";
  return c.exec(ddl) && fillWalkTable(c, t, *w);
}

bool makePostgresSearch(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::optional<std::string> schema = trigramSchema(c);
  if (!schema) return false;
  std::string ddl;
  std::vector<std::string> names;
  for (const auto& line : t.def->searchLines) {
    // Named after its expression (with the collation its text is folded in, which its
    // ILIKE reads it under), so a changed declaration gets an index of its own.
    const std::string expr = d.searchCollated(lineSql(d, t, line, ""));
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : expr) h = (h ^ ch) * 16777619u;
    char buf[12];
    std::snprintf(buf, sizeof buf, "_%08x", h);
    names.push_back(searchTable(*t.def) + buf);
    ddl += "CREATE INDEX IF NOT EXISTS " + d.quote(names.back()) + " ON " + t.table + " USING gin ((" + expr + ") " +
           d.quote(*schema) + ".gin_trgm_ops);\n";
  }
  // An earlier declaration's indexes would be kept up for nothing.
  // Read from the catalogue's tables, not pg_indexes: its definition text is made for every
  // index it meets, and an index another connection drops meanwhile fails the whole query.
  Statement st = c.prepare(
      "SELECT ci.relname FROM pg_index i JOIN pg_class ci ON ci.oid = i.indexrelid "
      "JOIN pg_class ct ON ct.oid = i.indrelid JOIN pg_namespace n ON n.oid = ct.relnamespace "
      "JOIN pg_am am ON am.oid = ci.relam WHERE n.nspname = current_schema() AND ct.relname = ? "
      "AND starts_with(ci.relname, ?) AND am.amname = 'gin'");
  if (!st) return false;
  st.bind({Param(t.def->name), Param(searchTable(*t.def) + "_")});
  std::vector<std::string> stale;
  if (!st.forEach([&](const Statement& row) {
        if (std::find(names.begin(), names.end(), row.text(0)) == names.end()) stale.emplace_back(row.text(0));
      }))
    return false;
  for (const std::string& name : stale) ddl += "DROP INDEX IF EXISTS " + d.quote(name) + ";\n";
  return c.exec(ddl) && makeWalkTable(c, t);
}

// The text as a LIKE pattern that matches it anywhere, its own wildcards taken literally.
std::string likeAnywhere(std::string_view text) {
  std::string out = "%";
  for (char ch : text) {
    if (ch == '\\' || ch == '%' || ch == '_') out += '\\';
    out += ch;
  }
  return out + "%";
}

// The text as an FTS5 phrase: its rows are those whose texts hold it as it stands.
std::string ftsPhrase(std::string_view text) {
  std::string phrase = "\"";
  for (char ch : text) phrase += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return phrase + "\"";
}

}  // namespace

int containsWalkKey(const TableDef& def) {
  if (def.searchLines.empty()) return -1;
  for (std::size_t k = 0; k < def.keys.size(); ++k) {
    if (def.keys[k].parts.empty()) continue;
    const int first = def.keys[k].parts[0].field;
    for (const auto& line : def.searchLines)
      for (const TableDef::SearchPart& p : line)
        if (p.field == first) return static_cast<int>(k);
  }
  return -1;
}

std::optional<ContainsWalk> containsWalk(Connection& c, const TableSql& t, std::string_view text, bool& failed) {
  failed = false;
  const Dialect& d = c.dialect();
  text = searchText(text);
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w || d.engine() != Engine::PostgreSQL || !containsIndexed(text)) return std::nullopt;
  // Made with the schema, and ready once its index is (a table opened only inside a read
  // snapshot may have none yet; one filled beside its table has none until it is full).
  const std::optional<std::int64_t> there =
      c.queryInt("SELECT count(*) FROM pg_index WHERE indexrelid = to_regclass(" +
                 quoteText(d.quote(w->name + "_walk")) + ") AND indisvalid");
  if (!there) {
    failed = true;
    return std::nullopt;
  }
  if (*there == 0) return std::nullopt;

  // The text's trigrams, each with how many entries it has: from the statistics' commonest
  // values where it is one of them, else counted (no further than the cap).
  constexpr std::int64_t kCap = 2000;
  const std::string q = d.quote(w->name);
  Statement st = c.prepare(
      "WITH st AS MATERIALIZED (SELECT most_common_vals::text::integer[] AS v, most_common_freqs AS f, (SELECT reltuples "
      "FROM pg_class WHERE oid = to_regclass(" + quoteText(q) + ")) AS n FROM pg_stats WHERE schemaname = "
      "current_schema() AND tablename = " + quoteText(w->name) + " AND attname = 'g'), "
      "t AS (SELECT g, min(p) AS p FROM (" + trigramRows("(" + d.searchFold("CAST(? AS text)") + ")") +
      ") x GROUP BY 1), "
      "c AS (SELECT t.g, t.p, (SELECT st.f[array_position(st.v, t.g)] * st.n FROM st) AS common FROM t) "
      "SELECT g, p, common, CASE WHEN common IS NULL THEN (SELECT count(*) FROM (SELECT 1 FROM " + q +
      " s WHERE s.g = c.g LIMIT " + std::to_string(kCap) + ") x) END FROM c");
  st.bind({Param(std::string(text))});
  struct Trigram {
    std::int64_t g = 0;
    std::int64_t at = 0;
    double entries = 0;
  };
  std::vector<Trigram> grams;
  if (!st.forEach([&](const Statement& row) {
        // One of the commonest: as many as the statistics say, and never fewer than the cap.
        const double entries = row.isNull(2) ? static_cast<double>(row.int64(3))
                                             : std::max(row.real(2), static_cast<double>(kCap));
        grams.push_back({row.int64(0), row.int64(1), entries});
      })) {
    failed = true;
    return std::nullopt;
  }
  if (grams.empty()) return std::nullopt;
  std::sort(grams.begin(), grams.end(), [](const Trigram& a, const Trigram& b) {
    return a.entries != b.entries ? a.entries < b.entries : a.at < b.at;
  });
  const Trigram& first = grams[0];
  // Where even the rarest is common, the rows that hold it need not hold the text ("maple"
  // in every Maple name, "maple roofing" in few): the entries of a second trigram, the
  // rarest of those apart from the first in the text, keep to the rows holding both before
  // any row is read.
  const Trigram* second = nullptr;
  if (first.entries >= static_cast<double>(kCap)) {
    for (std::size_t i = 1; i < grams.size() && !second; ++i)
      if (grams[i].at >= first.at + 3 || grams[i].at + 3 <= first.at) second = &grams[i];
    if (!second && grams.size() > 1) second = &grams[1];
  }

  ContainsWalk out;
  out.alias = "crv_w";
  const std::string a = d.quote(out.alias);
  out.source = q + " " + a;
  if (second) {
    out.second = "crv_w2";
    const std::string b = d.quote(out.second);
    out.source += " JOIN " + q + " " + b + " ON " + b + ".g = ?";
    for (const std::string& col : w->columns)
      out.source += " AND " + b + "." + d.quote(col) + " = " + a + "." + d.quote(col);
    out.params.emplace_back(second->g);
  }
  out.on = a + ".g = ?";
  out.params.emplace_back(first.g);
  out.rowId = qualified(d, out.alias, kRowIdColumn);
  return out;
}

std::optional<std::string> containsWalkTable(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w || d.engine() != Engine::PostgreSQL) return std::string();
  const std::optional<std::int64_t> there = c.queryInt(
      "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = " + quoteText(w->name));
  if (!there) return std::nullopt;
  return *there ? w->name : std::string();
}

std::string containsWalkEntriesSql(const Dialect& d, const TableSql& t) {
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w) return {};
  const WalkSql ws = walkSql(d, t, *w, false);
  std::string order = "x.g";
  for (std::size_t i = 0; i < w->columns.size(); ++i)
    order += ", n." + d.quote(w->columns[i]) + (w->descending[i] ? " DESC" : "");
  return ws.fill + t.table + " n" + ws.lateral + " WHERE n." + d.quote(kRowIdColumn) +
         " = ANY (CAST(? AS bigint[])) ORDER BY " + order;
}

std::size_t searchLength(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string_view searchText(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool containsIndexed(std::string_view text) { return searchLength(searchText(text)) >= kContainsIndexedLength; }

bool makeSearchIndex(Connection& c, const TableSql& t) {
  if (t.def->searchLines.empty()) return true;
  return c.engine() == Engine::SQLite ? makeSqliteSearch(c, t) : makePostgresSearch(c, t);
}

std::optional<std::int64_t> containsMatches(Connection& c, const TableSql& t, std::string_view text, std::int64_t cap) {
  const Dialect& d = c.dialect();
  const ContainsSql cs = containsCondition(d, t, "", text);
  std::string inner;
  if (d.engine() == Engine::SQLite) {
    const std::string fts = d.quote(searchTable(*t.def));
    inner = "SELECT 1 FROM " + fts + " WHERE " + fts + " MATCH ?";
  } else {
    inner = "SELECT 1 FROM " + t.table + " WHERE " + cs.sql;
  }
  Statement st = c.prepare("SELECT count(*) FROM (" + inner + " LIMIT " + std::to_string(cap) + ") s");
  if (!st) return std::nullopt;
  st.bind(std::span<const Param>(cs.params));
  if (st.step() != Step::Row) return std::nullopt;
  return st.int64(0);
}

std::optional<std::vector<std::int64_t>> containsRowIds(Connection& c, const TableSql& t, std::string_view text,
                                                        std::int64_t cap) {
  const Dialect& d = c.dialect();
  const ContainsSql cs = containsCondition(d, t, "", text);
  const std::string fts = d.quote(searchTable(*t.def));
  Statement st =
      c.prepare("SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH ? LIMIT " + std::to_string(cap));
  if (!st) return std::nullopt;
  st.bind(std::span<const Param>(cs.params));
  std::vector<std::int64_t> ids;
  for (;;) {
    const Step r = st.step();
    if (r == Step::Done) break;
    if (r != Step::Row) return std::nullopt;
    ids.push_back(st.int64(0));
  }
  return ids;
}

ContainsSql containsRowIdSource(const Dialect& d, const TableSql& t, std::string_view text, std::string_view column) {
  const std::string fts = d.quote(searchTable(*t.def));
  ContainsSql out;
  out.sql = "SELECT rowid AS " + d.quote(column) + " FROM " + fts + " WHERE " + fts + " MATCH ?";
  out.params.emplace_back(ftsPhrase(searchText(text)));
  return out;
}

ContainsSql rowIdsCondition(const Dialect& d, std::string_view alias, const std::vector<std::int64_t>& ids) {
  // One text parameter however many ids: the statement stays the same for every search.
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) list += ',';
    list += std::to_string(ids[i]);
  }
  list += ']';
  ContainsSql out;
  out.sql = qualified(d, alias, kRowIdColumn) + " IN (SELECT value FROM json_each(?))";
  out.params.emplace_back(std::move(list));
  return out;
}

ContainsSql containsCondition(const Dialect& d, const TableSql& t, std::string_view alias, std::string_view text,
                              ContainsWay way) {
  ContainsSql out;
  text = searchText(text);
  const std::string rowid = qualified(d, alias, kRowIdColumn);
  // Walking, SQLite tests each row with LIKE, which folds the case of ASCII letters only (a
  // question to the index costs a millisecond a row): a text with other letters is always
  // taken from the index, where every letter's case is folded.
  const bool asciiText = std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; });
  if (containsIndexed(text) && d.engine() == Engine::SQLite &&
      (way == ContainsWay::FromIndex || way == ContainsWay::WalkIds || !asciiText)) {
    const std::string fts = d.quote(searchTable(*t.def));
    // Walking the order's index, the id is only looked up among the text's: the unary plus
    // keeps SQLite from taking the rows through the id instead.
    out.sql = (way == ContainsWay::WalkIds ? "+" : "") + rowid + " IN (SELECT rowid FROM " + fts + " WHERE " + fts +
              " MATCH ?)";
    out.params.emplace_back(ftsPhrase(text));
    return out;
  }
  const bool sqlite = d.engine() == Engine::SQLite;
  const char* like = sqlite ? " LIKE ? ESCAPE '\\'" : " ILIKE ? ESCAPE '\\'";
  const std::string pattern = likeAnywhere(text);
  const std::string row = containsIndexed(text) && !alias.empty() ? d.quote(alias) + "." : "";
  // Walking, PostgreSQL is given the text in a form its index does not answer, so it cannot
  // choose to gather every row that holds it before the first page; and the pattern comes as
  // a value known only when the statement runs, so it cannot judge a long text rare from its
  // length and read and sort the whole table for it instead of walking the order.
  const bool walk = way == ContainsWay::Walk && containsIndexed(text) && d.engine() == Engine::PostgreSQL;
  std::string any;
  for (const auto& line : t.def->searchLines) {
    std::string expr = lineSql(d, t, line, row);
    if (walk) expr = "(" + expr + " || '')";
    // PostgreSQL reads the text under the collation that folds every letter, as the
    // index's expression does.
    if (!sqlite) expr = d.searchCollated(expr);
    any += (any.empty() ? "" : " OR ") + expr + (walk ? " ILIKE (SELECT CAST(? AS text)) ESCAPE '\\'" : like);
    out.params.emplace_back(pattern);
  }
  if (containsIndexed(text)) {
    out.sql = "(" + any + ")";
    return out;
  }
  // Too short for a trigram: the first rows of the table in entry order, and no more.
  out.sql = rowid + " IN (SELECT " + d.quote(kRowIdColumn) + " FROM (SELECT * FROM " + t.table + " ORDER BY " +
            d.quote(kRowIdColumn) + " LIMIT " + std::to_string(kContainsScanLimit) + ") s WHERE " + any + ")";
  out.limited = true;
  return out;
}

}  // namespace crv::db
