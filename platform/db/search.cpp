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
// PostgreSQL also keeps the walk table, in the order of the first key that starts with a
// searched field: for each distinct trigram (three characters of the folded texts, as an
// integer: its hash), the rows that hold it, in blocks of rows next to each other in that
// order (blockSql), indexed under each trigram by each block's last key. A search in that
// order walks the blocks of the text's rarest trigram from the page's position (each block's
// rows kept to those a second trigram's blocks hold too, where the first is common), sorts
// each block's few rows by their key, and reads only those rows, each tested for the whole
// text: a page costs about a page of rows, wherever the text's rows stand. Triggers keep it in
// step with every write: a row added is entered into its blocks, a row changed or deleted is
// noted beside them and merged into them later by a worker (the walk reads the noted rows as
// they now stand beside the blocks), and an import many rows to a statement enters its rows
// once they are all in. The blocks are made from
// every row at once, in one pass over the rows in the key's order (an import of many rows
// makes them so too, beside the table they then replace), beside a table of the earlier
// layout (one entry per trigram and row), which serves searches until then and goes when
// they are ready. A key with a descending part
// keeps that earlier layout, filled beside its table a batch of rows at a time.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/db/access_impl.h"
#include "platform/db/file.h"
#include "platform/db/search.h"
#include "platform/db/searchmerge.h"
#include "platform/db/searchplaces.h"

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
// searchmerge.h merges it between them, its large segment kept apart. An index made before
// this was so is told now; where it cannot be told (a read-only snapshot) it merges as before
// until the next open.
bool quietMerging(Connection& c, const std::string& fts) {
  if (!keepLargeSegmentApart(c, fts)) c.clearError();
  const std::optional<std::int64_t> automerge =
      c.queryInt("SELECT count(*) FROM " + c.dialect().quote(fts + "_config") + " WHERE k = 'automerge' AND v = 0");
  if (automerge && *automerge > 0) return true;
  c.clearError();
  const std::string q = c.dialect().quote(fts);
  if (!c.exec("INSERT INTO " + q + " (" + q + ", rank) VALUES ('automerge', 0)")) c.clearError();
  return true;
}

// The text a view (or table) of the search was made with, as SQLite keeps it; nothing where
// there is none. `failed` where the database failed.
std::optional<std::string> storedView(Connection& c, const std::string& name, bool& failed, const char* type = "view") {
  std::optional<std::string> have;
  Statement st = c.prepare("SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?");
  if (!st) {
    failed = true;
    return have;
  }
  st.bind({Param(type), Param(name)});
  st.forEach([&](const Statement& row) { have = std::string(row.text(0)); });
  failed = static_cast<bool>(c.lastError());
  return have;
}

// The FTS5 table's columns, quoted, and each entry's text over a row (searchplaces.h).
std::string ftsColumns(const Dialect& d, const TableSql& t) {
  std::string cols;
  for (std::size_t i = 0; i < t.def->searchLines.size(); ++i) cols += (i ? ", " : "") + d.quote(lineColumn(i));
  return cols;
}
PlaceTexts placeTexts(const Dialect& d, const TableSql& t) {
  return [&d, &t](const std::string& row) {
    std::vector<std::string> out;
    for (const auto& line : t.def->searchLines) out.push_back(lineSql(d, t, line, row));
    return out;
  };
}

// A company's search made again over its rows (its layout brought up to date, or an import's
// rows placed): told, for the server's log, as it starts and as it ends.
std::mutex noticeMutex;
std::function<void(const std::string&)> remakeNotice;

void tellRemake(const std::string& line) {
  std::function<void(const std::string&)> tell;
  {
    std::lock_guard lock(noticeMutex);
    tell = remakeNotice;
  }
  if (tell) tell(line);
}

// `remake` run over the table's rows, the wait told before and after (`what`: why).
bool remakeTold(Connection& c, const TableSql& t, const std::string& what, const std::function<bool()>& remake) {
  const std::optional<std::int64_t> rows = c.queryInt("SELECT count(*) FROM " + t.table);
  if (!rows) return false;
  if (*rows == 0) return remake();
  const std::string name = "the search of " + t.def->name + " (" + std::to_string(*rows) + " rows)";
  tellRemake(name + ": " + what + "; the company opens once it is done");
  const auto began = std::chrono::steady_clock::now();
  const bool ok = remake();
  char took[32];
  std::snprintf(took, sizeof took, "%.1f s",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  tellRemake(ok ? name + ": made in " + took
                : name + ": not made (" + c.lastError().detail + ") after " + took +
                      "; the layout it had serves it, and the next open tries again");
  return ok;
}

// The search keyed by place: made as the declaration says, or made afresh over the rows (a
// company keyed by row id is brought to it so), whole or not at all.
bool makeSqlitePlaces(Connection& c, const TableSql& t, const PlacesLayout& p) {
  const Dialect& d = c.dialect();
  std::vector<std::string> columns;
  for (std::size_t i = 0; i < t.def->searchLines.size(); ++i) columns.push_back(lineColumn(i));
  const PlaceTexts texts = placeTexts(d, t);
  const std::string source = p.name + "_src";
  const std::string view = "CREATE VIEW " + d.quote(source) + " AS " + placesSourceSelect(d, t, p, columns, texts);
  const std::string cols = ftsColumns(d, t);
  // No column sizes: they serve only ranking, which the search does not ask for, and cost a
  // row written and deleted with every change.
  const std::string index = "CREATE VIRTUAL TABLE " + p.fts + " USING fts5(" + cols + ", content=" + quoteText(source) +
                            ", content_rowid='crv_place', columnsize=0, tokenize='trigram')";
  bool failed = false;
  const std::optional<std::string> have = storedView(c, source, failed);
  if (failed) return false;
  const std::optional<std::string> haveIndex = storedView(c, p.name, failed, "table");
  if (failed) return false;
  if (have == view && haveIndex == index) {
    // An import that committed without its end left rows unplaced: they are placed now.
    const std::optional<std::int64_t> deferred = c.queryInt("SELECT count(*) FROM " + p.defer);
    if (!deferred) return false;
    if (*deferred > 0 && !remakeTold(c, t, "an import's rows are placed", [&] {
          return c.exec("DELETE FROM " + p.defer + ";\n" + placesFill(d, t, p, cols, texts));
        }))
      return false;
    return quietMerging(c, p.name);
  }
  std::string ddl;
  for (const char* suffix : {"_ai", "_ad", "_au"}) ddl += "DROP TRIGGER IF EXISTS " + d.quote(p.name + suffix) + ";\n";
  ddl += "DROP VIEW IF EXISTS " + p.placing + ";\nDROP TABLE IF EXISTS " + p.fts + ";\nDROP VIEW IF EXISTS " + d.quote(source) +
         ";\nDROP TABLE IF EXISTS " + p.place + ";\nDROP TABLE IF EXISTS " + p.gap + ";\nDROP TABLE IF EXISTS " + p.defer + ";\n";
  ddl += view + ";\n";
  ddl += index + ";\n";
  ddl += placesDdl(d, t, p, cols, texts);
  ddl += placesFill(d, t, p, cols, texts);
  // A table made now has no rows to wait for.
  if (!have) return c.exec(ddl) && quietMerging(c, p.name);
  // One text: its statements all or nothing (Connection::exec).
  if (remakeTold(c, t, "being made again in a new layout", [&] { return c.exec(ddl); }) && quietMerging(c, p.name))
    return true;
  // A company of an earlier layout keeps it, which serves its searches (placesThere), until an
  // open brings it over.
  c.clearError();
  return true;
}

bool makeSqliteSearch(Connection& c, const TableSql& t, bool rowIds = false) {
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
  const std::optional<PlacesLayout> places = placesLayout(d, t, fts);
  if (places && !rowIds) return makeSqlitePlaces(c, t, *places);
  const std::string view = "CREATE VIEW " + d.quote(source) + " AS SELECT " + rowid + viewCols + " FROM " + t.table;

  // Made as the declaration says, or made afresh and filled from the table's rows.
  bool failed = false;
  const std::optional<std::string> have = storedView(c, source, failed);
  if (failed) return false;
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
  if (places)
    ddl += "DROP VIEW IF EXISTS " + places->placing + ";\nDROP TABLE IF EXISTS " + places->place +
           ";\nDROP TABLE IF EXISTS " + places->gap + ";\nDROP TABLE IF EXISTS " + places->defer + ";\n";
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

}  // namespace

bool makeRowIdSearch(Connection& c, const TableSql& t) { return makeSqliteSearch(c, t, true); }

void setSearchRemakeNotice(std::function<void(const std::string&)> notice) {
  std::lock_guard lock(noticeMutex);
  remakeNotice = std::move(notice);
}

std::optional<bool> deferImportPlaces(Connection& c, const TableSql& t) {
  const std::optional<bool> placed = placesThere(c, t);
  if (!placed || !*placed) return placed;
  if (!deferPlaces(c, *placesLayout(c.dialect(), t, searchTable(*t.def)), true)) return std::nullopt;
  return true;
}

bool placeImport(Connection& c, const TableSql& t, const std::string& ids, std::size_t count) {
  const Dialect& d = c.dialect();
  const std::optional<PlacesLayout> p = placesLayout(d, t, searchTable(*t.def));
  return !p || placeImportedRows(c, t, *p, ftsColumns(d, t), placeTexts(d, t), ids, count);
}

// An extension is installed once per database, and a company may be one schema of a database
// shared with others, so it goes into a schema of its own that every company reaches by name;
// an installation made earlier elsewhere is used where it is.
std::optional<std::string> extensionSchema(Connection& c, const std::string& extension) {
  auto installed = [&]() -> std::optional<std::string> {
    Statement st = c.prepare(
        "SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = ?");
    if (!st) return std::nullopt;
    st.bind({Param(extension)});
    std::optional<std::string> schema;
    st.forEach([&](const Statement& row) { schema = std::string(row.text(0)); });
    return schema;
  };
  if (std::optional<std::string> s = installed()) return s;
  if (c.lastError()) return std::nullopt;
  if (!c.exec("CREATE SCHEMA IF NOT EXISTS crv_ext; CREATE EXTENSION IF NOT EXISTS " + c.dialect().quote(extension) +
              " SCHEMA crv_ext")) {
    // Another session installing it at the same moment wins; its installation serves. (One
    // this login may not install is not there after, and no error says so.)
    if (c.inTransaction()) return std::nullopt;
    c.clearError();
  }
  return installed();
}

namespace {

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
  bool blocks = false;               // one entry per trigram and block of rows (blockSql)
};

// `entries`: the layout of one entry per trigram and row, as a table made before the blocks
// has it (kept only until the blocks are filled beside it).
std::optional<WalkTable> walkTable(const Dialect& d, const TableSql& t, bool entries = false) {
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
  // Blocks follow a key of ascending parts, whose order a row comparison gives.
  w.blocks = !entries && std::none_of(w.descending.begin(), w.descending.end(), [](bool b) { return b; });
  std::string what = std::string(w.blocks ? "blocks|" : "") + "hash|" + d.searchCollation() + "|" +
                     d.searchHashProbe() + "|";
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
// What moves a row's entries, its searched fields and the fields of the key: as the update
// trigger's condition (`changed`) and its column list (`updateOf`).
void movingFields(const Dialect& d, const TableSql& t, std::string& changed, std::string& updateOf) {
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
}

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
  movingFields(d, t, changed, updateOf);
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

// ---- PostgreSQL: the walk table in blocks ----
//
// One row per trigram and block of rows, in place of one per trigram and row: a block holds
// the row ids of up to kBlockMax rows holding the trigram (made kBlockBuilt to a block) that
// stand next to each other in the key's order, with the key of its first ("lo_") and last
// ("hi_") row. A trigram's blocks never overlap, so walking them by their last key and
// sorting each block's few rows by their own key gives the rows in the key's order.
//
// A row's entry goes into the first block of its trigram whose last key is at or above the
// row's (the trigram's last block, its last key raised, for a row above them all). Writers
// find a block with their statement's view and change it only where it is still that block
// (its first and last keys as seen, which its index finds at once): a block a split or
// another writer changed meanwhile is looked for again. A block past kBlockMax ids is split once its statement's rows
// are all entered, and only where no other transaction is writing it or any of its rows, so a
// split never sorts a row by a key another writer is changing; one left whole is split by a
// later statement.
constexpr int kBlockBuilt = 48;
constexpr int kBlockMax = 64;

struct BlockSql {
  std::string q;          // the table, quoted
  std::string ddl;        // the table (IF NOT EXISTS)
  std::string index;      // its walk index, after CREATE INDEX
  std::string functions;  // the helpers and the trigger functions
  std::string triggers;   // on the table (CREATE OR REPLACE)
  std::string build;      // fills an empty table from every row of the table
};

std::string joined(const std::vector<std::string>& parts, const std::string& before, const std::string& after = "",
                   const char* sep = ", ") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + before + parts[i] + after;
  return out;
}

// The blocks' last-key ("hi_") or first-key ("lo_") columns, quoted, in the key's order.
std::vector<std::string> blockColumns(const Dialect& d, const WalkTable& w, const char* side) {
  std::vector<std::string> out;
  for (const std::string& col : w.columns) out.push_back(d.quote(side + col));
  return out;
}

// The blocks of a set of entries (a query giving "g" and the key's columns as k0, k1, ...,
// the row id last), inserted into the table, kBlockBuilt ids to a block.
std::string blocksFrom(const Dialect& d, const TableSql& t, const WalkTable& w, const std::string& entries) {
  const std::string q = d.quote(w.name), rowId = d.quote(kRowIdColumn);
  const std::vector<std::string> hi = blockColumns(d, w, "hi_"), lo = blockColumns(d, w, "lo_");
  std::vector<std::string> kq, ks;
  for (std::size_t i = 0; i < w.columns.size(); ++i) {
    kq.push_back(d.quote(w.columns[i]));
    // Appended, not "k" + to_string(i): g++ 12 misreads that insert at the front (-Wrestrict).
    std::string k = "k";
    k += std::to_string(i);
    ks.push_back(std::move(k));
  }
  return "INSERT INTO " + q + " (g, " + joined(hi, "") + ", " + joined(lo, "") + ", ids) SELECT y.g, " +
         joined(kq, "a.") + ", " + joined(kq, "f.") + ", y.ids FROM (SELECT g, array_agg(" + ks.back() +
         " ORDER BY " + joined(ks, "") + ") AS ids FROM (SELECT e.*, (row_number() OVER (PARTITION BY e.g ORDER BY " +
         joined(ks, "e.") + ") - 1) / " + std::to_string(kBlockBuilt) + " AS crv_blk FROM (" + entries +
         ") e) x GROUP BY g, crv_blk) y JOIN " + t.table + " a ON a." + rowId + " = y.ids[cardinality(y.ids)] JOIN " +
         t.table + " f ON f." + rowId + " = y.ids[1]";
}

// The entries of the rows `rows` (a FROM item under the alias given) as blocksFrom takes them.
std::string entriesOf(const Dialect& d, const TableSql& t, const WalkTable& w, const std::string& rows,
                      const std::string& alias) {
  std::string cols;
  for (std::size_t i = 0; i < w.columns.size(); ++i)
    cols += ", " + alias + "." + d.quote(w.columns[i]) + " AS k" + std::to_string(i);
  return "SELECT x.g" + cols + " FROM " + rows + " CROSS JOIN LATERAL (" + trigramsSql(d, t, alias + ".") + ") x";
}

// ---- PostgreSQL: the blocks made in one pass ----
//
// Every row's blocks made at once by the statement of blocksFrom sort all the rows' entries
// by trigram and key: some fifty entries a row, tens of millions at a million rows, far past
// the server's sort memory, so the sort spills gigabytes to temporary files. The rows read
// once in the key's order instead, each trigram's open block taking the ids of its rows as
// they come and going out whole at kBlockBuilt: the blocks that statement makes, with no sort
// of the entries at all.
//
// The server folds each row's texts; their trigrams and the trigrams' numbers are worked out
// here, as the server's hashtext numbers them (Bob Jenkins' lookup3 mixing over the trigram's
// bytes, as the server's text hash does it for a text of a deterministic collation), far
// cheaper than the server's statement for every trigram of every row. That this is so is
// checked, not assumed: a set of probe texts against the server's hashtext first, then the
// trigrams of every thousandth row against the server's own for that row; where either
// differs (another server's hash, another encoding) the server's trigrams serve every row.

thread_local WalkFillStats lastFill;

std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// The server's hashtext of the bytes [k, k + len), as a signed integer.
std::int32_t serverTextHash(const unsigned char* k, std::size_t len) {
  std::uint32_t a, b, c;
  a = b = c = 0x9e3779b9u + static_cast<std::uint32_t>(len) + 3923095u;
  auto word = [](const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  };
  for (; len >= 12; k += 12, len -= 12) {
    a += word(k);
    b += word(k + 4);
    c += word(k + 8);
    a -= c; a ^= rotl(c, 4);  c += b;
    b -= a; b ^= rotl(a, 6);  a += c;
    c -= b; c ^= rotl(b, 8);  b += a;
    a -= c; a ^= rotl(c, 16); c += b;
    b -= a; b ^= rotl(a, 19); a += c;
    c -= b; c ^= rotl(b, 4);  b += a;
  }
  // The last bytes; the lowest byte of c is left to the length.
  switch (len) {
    case 11: c += static_cast<std::uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<std::uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<std::uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<std::uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<std::uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<std::uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<std::uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<std::uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<std::uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  c ^= b; c -= rotl(b, 14);
  a ^= c; a -= rotl(c, 11);
  b ^= a; b -= rotl(a, 25);
  c ^= b; c -= rotl(b, 16);
  a ^= c; a -= rotl(c, 4);
  b ^= a; b -= rotl(a, 14);
  c ^= b; c -= rotl(b, 24);
  return static_cast<std::int32_t>(c);
}

// Adds the numbers of the trigrams of a folded text (UTF-8: three characters at each
// character's place, as substr counts them) to `grams`.
void textTrigrams(std::string_view text, std::vector<std::int32_t>& grams) {
  std::vector<std::size_t> at;  // where each character starts
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) at.push_back(i);
  at.push_back(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i + 3 < at.size(); ++i) grams.push_back(serverTextHash(bytes + at[i], at[i + 3] - at[i]));
}

// Whether this server numbers trigrams as serverTextHash does, on texts of every length a
// trigram has in UTF-8 (3 to 12 bytes) and beyond.
std::optional<bool> sameTrigramHash(Connection& c) {
  const std::optional<std::int64_t> utf8 = c.queryInt("SELECT CAST(current_setting('server_encoding') = 'UTF8' AS integer)");
  if (!utf8) return std::nullopt;
  if (*utf8 == 0) return false;
  const char* const probes[] = {"", "a", "ab", "abc", "abcd", "zebrawood", "12 main st", "0123456789a",
                                "0123456789ab", "0123456789abc", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
                                "\xf0\x9f\x8c\xb2\xf0\x9f\x8c\xb3\xf0\x9f\x8c\xb4", "a longer text of more than twelve bytes"};
  std::string sql;
  for (const char* p : probes) {
    const std::int32_t mine = serverTextHash(reinterpret_cast<const unsigned char*>(p), std::strlen(p));
    sql += std::string(sql.empty() ? "" : " + ") + "CAST(hashtext(" + quoteText(p) + ") <> " + std::to_string(mine) +
           " AS integer)";
  }
  const std::optional<std::int64_t> differ = c.queryInt("SELECT " + sql);
  if (!differ) return std::nullopt;
  return *differ == 0;
}

// A PostgreSQL array literal's element: quoted, its quotes and backslashes escaped.
void arrayElement(std::string& out, std::string_view v) {
  out += out.size() > 1 ? ",\"" : "\"";
  for (char ch : v) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
}

// Parses the server's integer array ("{1,-2,3}") into `out`; false where it is not one.
bool parseIntArray(std::string_view text, std::vector<std::int32_t>& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (*p == '{' || *p == ',' || *p == '}') {
      ++p;
      continue;
    }
    char* next = nullptr;
    const long g = std::strtol(p, &next, 10);
    if (next == p) return false;
    p = next;
    out.push_back(static_cast<std::int32_t>(g));
  }
  return true;
}

enum class Pass { Done, Failed, Differs };

// Enters the blocks of every row of the table into its empty walk table, inside the caller's
// transaction: the trigrams worked out here (`ours`), the server's checked at every
// thousandth row; or the server's for every row.
Pass blockPass(Connection& c, const TableSql& t, const WalkTable& w, bool ours) {
  const Dialect& d = c.dialect();
  const std::size_t keys = w.columns.size(), lines = t.def->searchLines.size();
  std::string cols, order, into;
  for (std::size_t i = 0; i < keys; ++i) {
    const std::string col = d.quote(w.columns[i]);
    cols += "n." + col + ", ";
    order += (i ? ", n." : "n.") + col;
    into += ", " + d.quote("hi_" + w.columns[i]);
  }
  for (std::size_t i = 0; i < keys; ++i) into += ", " + d.quote("lo_" + w.columns[i]);
  if (ours)
    for (const auto& line : t.def->searchLines) cols += d.searchFold(lineSql(d, t, line, "n.")) + ", ";
  cols += (ours ? "CASE WHEN n." + d.quote(kRowIdColumn) + " % 1000 = 1 THEN ARRAY(" : "ARRAY(") +
          trigramsSql(d, t, "n.") + (ours ? ") END" : ")");
  // The blocks go in by COPY, as lines of its text format: each value as the server gave it
  // (each key column's own text, which its type reads back as it was), the ids as an array.
  // A statement's parameters would be parsed twice (the arrays, then each element cast), and
  // planned.
  const std::string copy = "COPY " + d.quote(w.name) + " (g" + into + ", ids) FROM STDIN";
  constexpr std::size_t kCopyBytes = 8 << 20;

  // The blocks made so far, as the copy's lines.
  using Key = std::shared_ptr<const std::vector<std::string>>;
  struct Open {
    std::vector<std::int64_t> ids;
    Key lo, hi;
  };
  std::string out;
  out.reserve(kCopyBytes + (1 << 16));
  std::int64_t blocks = 0;
  auto flush = [&] {
    if (out.empty()) return true;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = c.copyIn(copy, out);
    out.clear();
    lastFill.writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return ok;
  };
  // A value in the copy's text format: its backslashes and the characters that end a value
  // or a line escaped.
  auto field = [&](std::string_view v) {
    out += '\t';
    for (char ch : v) {
      switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
      }
    }
  };
  auto number = [&](std::int64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  auto emit = [&](std::int32_t g, Open& b) {
    number(g);
    for (std::size_t i = 0; i < keys; ++i) field((*b.hi)[i]);
    for (std::size_t i = 0; i < keys; ++i) field((*b.lo)[i]);
    out += "\t{";
    for (std::size_t i = 0; i < b.ids.size(); ++i) {
      if (i) out += ',';
      number(b.ids[i]);
    }
    out += "}\n";
    b.ids.clear();
    b.lo.reset();
    b.hi.reset();
    ++blocks;
    return out.size() < kCopyBytes || flush();
  };

  std::unordered_map<std::int32_t, Open> open;
  std::vector<std::int32_t> grams, theirs;
  std::int64_t rows = 0;
  {
    Statement read = c.prepare("SELECT " + cols + " FROM " + t.table + " n ORDER BY " + order);
    if (!read) return Pass::Failed;
    read.streamRows(10000);
    auto step = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      const Step s = read.step();
      lastFill.readMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      return s;
    };
    for (Step s; (s = step()) != Step::Done;) {
      if (s != Step::Row) return Pass::Failed;
      auto key = std::make_shared<std::vector<std::string>>();
      key->reserve(keys);
      for (std::size_t i = 0; i < keys; ++i) key->emplace_back(read.text(static_cast<int>(i)));
      const std::int64_t id = std::stoll(key->back());
      const Key shared = std::move(key);
      grams.clear();
      theirs.clear();
      if (ours)
        for (std::size_t i = 0; i < lines; ++i) textTrigrams(read.text(static_cast<int>(keys + i)), grams);
      const int server = static_cast<int>(keys + (ours ? lines : 0));
      if (!read.isNull(server) && !parseIntArray(read.text(server), ours ? theirs : grams)) return Pass::Failed;
      std::sort(grams.begin(), grams.end());
      grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
      if (ours && !read.isNull(server)) {
        std::sort(theirs.begin(), theirs.end());
        if (theirs != grams) return Pass::Differs;
      }
      for (std::int32_t g : grams) {
        Open& b = open[g];
        if (b.ids.empty()) b.lo = shared;
        b.ids.push_back(id);
        b.hi = shared;
        if (b.ids.size() == static_cast<std::size_t>(kBlockBuilt) && !emit(g, b)) return Pass::Failed;
      }
      ++rows;
    }
  }
  for (auto& [g, b] : open)
    if (!b.ids.empty() && !emit(g, b)) return Pass::Failed;
  if (!flush()) return Pass::Failed;
  lastFill.rows = rows;
  lastFill.blocks = blocks;
  return Pass::Done;
}

// Enters the blocks of every row of the table into its empty walk table, inside the caller's
// transaction.
bool streamBlocks(Connection& c, const TableSql& t, const WalkTable& w) {
  const auto began = std::chrono::steady_clock::now();
  lastFill = WalkFillStats();
  const std::optional<bool> same = sameTrigramHash(c);
  if (!same) return false;
  bool server = !*same;
  Pass pass = blockPass(c, t, w, *same);
  if (pass == Pass::Differs) {
    server = true;
    // What this pass entered goes; the server's trigrams serve every row.
    if (!c.exec("DELETE FROM " + c.dialect().quote(w.name))) return false;
    pass = blockPass(c, t, w, false);
  }
  lastFill.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  lastFill.serverTrigrams = server;
  return pass == Pass::Done;
}

// A table kept beside the walk table `name`, named after it with `tag` in place of its "_w_":
// the log of a fill made beside ("_l_"), the notes of rows changed ("_n_"). (Not named as
// walk tables are, which a changed declaration drops.)
std::string sideTable(std::string name, const char* tag) {
  const std::size_t at = name.rfind("_w_");
  return name.replace(at, 3, tag);
}

// The notes table's column of a noted row's texts as they now stand (blockSql).
constexpr const char* kNoteTexts = "texts_now";

BlockSql blockSql(const Dialect& d, const TableSql& t, const WalkTable& w) {
  BlockSql out;
  out.q = d.quote(w.name);
  const std::string& q = out.q;
  const std::string rowId = d.quote(kRowIdColumn), T = t.table;
  std::vector<std::string> kq, hi, lo;
  std::string colDefs, hiDefs, loDefs;
  for (const std::string& c : w.columns) {
    kq.push_back(d.quote(c));
    hi.push_back(d.quote("hi_" + c));
    lo.push_back(d.quote("lo_" + c));
    hiDefs += ", " + hi.back() + " " + walkColumnType(d, t, c) + " NOT NULL";
    loDefs += ", " + lo.back() + " " + walkColumnType(d, t, c) + " NOT NULL";
  }
  auto tup = [](const std::vector<std::string>& cols, const std::string& prefix) {
    std::string out = "(";  // appended, as above
    out += joined(cols, prefix);
    out += ')';
    return out;
  };
  const std::string hiT = tup(hi, ""), loT = tup(lo, ""), hiUp = joined(hi, ""), hiDown = joined(hi, "", " DESC");
  const std::string bLo = tup(lo, "crv_b."), bHi = tup(hi, "crv_b."), seen = joined(lo, "") + ", " + joined(hi, "");
  auto name = [&](const std::string& suffix) { return d.quote(w.name + suffix); };
  auto function = [&](const std::string& suffix, const std::string& args, const std::string& returns,
                      const std::string& declare, const std::string& body) {
    // The search path of its making, so a session whose path differs still writes this table.
    // A block is always sought through the index: a plan the function keeps from when the
    // table was small would otherwise read the whole table for each entry as it grows (a
    // transaction adding rows one at a time, whose old block versions stay until it ends).
    // Each statement is planned once for the session: planned afresh for every change, as the
    // server would for the first few and for any whose plan it judges dearer in general than
    // for the values at hand, a change's few blocks cost less to write than its plans to make.
    // (A note's one insert needs neither.)
    const std::string seek = suffix == "_import" || suffix == "_au" || suffix == "_ad"
                                 ? ""
                                 : " SET enable_seqscan = off SET plan_cache_mode = force_generic_plan";
    return "CREATE OR REPLACE FUNCTION " + name(suffix) + "(" + args + ") RETURNS " + returns +
           " LANGUAGE plpgsql SET search_path FROM CURRENT" + seek + " AS $crv$ DECLARE " + declare + " BEGIN " +
           body + " END $crv$;\n";
  };
  const std::string big = std::to_string(kBlockMax);
  // The notes of rows changed and not yet merged into their blocks (see "_au" below).
  const std::string N = d.quote(sideTable(w.name, "_n_"));

  // Enters row n under trigram crv_g; gives how many ids its block then holds. (The row comes
  // as any type: arguments of the table's row type would keep the table from being dropped.)
  {
    const std::string nKey = tup(kq, "n.");
    // Once: a merge enters a noted row as it now stands where a writer may have entered it.
    const std::string once = "CASE WHEN n." + rowId + " = ANY (ids) THEN ids ELSE ids || n." + rowId + " END";
    std::string lower, raise;
    for (std::size_t i = 0; i < kq.size(); ++i) {
      lower += ", " + lo[i] + " = CASE WHEN " + nKey + " < " + loT + " THEN n." + kq[i] + " ELSE " + lo[i] + " END";
      raise += ", " + hi[i] + " = n." + kq[i];
    }
    out.functions += function(
        "_add", "crv_g integer, n anyelement", "integer", "crv_b record; crv_c integer; crv_try integer := 0;",
        "LOOP crv_try := crv_try + 1; "
        // A writer whose block keeps changing under it holds the other writers off.
        "IF crv_try = 20 THEN LOCK TABLE " + q + " IN SHARE ROW EXCLUSIVE MODE; END IF; "
        "SELECT " + seen + " INTO crv_b FROM " + q + " WHERE g = crv_g AND " + hiT + " >= " + nKey + " ORDER BY " +
        hiUp + " LIMIT 1; "
        "IF FOUND THEN UPDATE " + q + " SET ids = " + once + lower + " WHERE g = crv_g AND " + hiT + " = " +
        bHi + " AND " + loT + " = " + bLo + " RETURNING cardinality(ids) INTO crv_c; "
        "ELSE SELECT " + seen + " INTO crv_b FROM " + q + " WHERE g = crv_g ORDER BY " + hiDown + " LIMIT 1; "
        "IF NOT FOUND THEN INSERT INTO " + q + " (g, " + joined(hi, "") + ", " + joined(lo, "") + ", ids) VALUES (crv_g, " +
        joined(kq, "n.") + ", " + joined(kq, "n.") + ", ARRAY[n." + rowId + "]); RETURN 1; END IF; "
        "UPDATE " + q + " SET ids = " + once + raise + " WHERE g = crv_g AND " + hiT + " = " + bHi + " AND " +
        loT + " = " + bLo + " RETURNING cardinality(ids) INTO crv_c; END IF; "
        "IF FOUND THEN RETURN crv_c; END IF; END LOOP;");
  }
  // Takes row o (as it stood: a note) out of trigram crv_g's blocks; gives how many ids the
  // block it was found in then holds (0 where none held it).
  {
    const std::string oKey = tup(kq, "o.");
    out.functions += function(
        "_out", "crv_g integer, o anyelement", "integer", "crv_b record; crv_c integer; crv_try integer := 0;",
        "LOOP crv_try := crv_try + 1; "
        // Not found where its key says after a few looks (blocks made again from the rows as
        // they stood, by an import): sought in all of the trigram's blocks.
        "IF crv_try > 3 THEN UPDATE " + q + " SET ids = array_remove(ids, o." + rowId + ") WHERE g = crv_g AND o." +
        rowId + " = ANY (ids); RETURN 0; END IF; "
        "SELECT " + seen + " INTO crv_b FROM " + q + " WHERE g = crv_g AND " + hiT + " >= " + oKey + " ORDER BY " +
        hiUp + " LIMIT 1; "
        "IF FOUND THEN UPDATE " + q + " SET ids = array_remove(ids, o." + rowId + ") WHERE g = crv_g AND " + hiT +
        " = " + bHi + " AND " + loT + " = " + bLo + " AND o." + rowId +
        " = ANY (ids) RETURNING cardinality(ids) INTO crv_c; IF FOUND THEN RETURN crv_c; END IF; END IF; END LOOP;");
  }
  // Splits the block of trigram crv_g that holds row n (as it now stands) where it is too big
  // and nobody else writes it or its rows: the ids made into blocks afresh by their rows' keys.
  {
    std::string ks;
    for (std::size_t i = 0; i < kq.size(); ++i) ks += ", r." + kq[i] + " AS k" + std::to_string(i);
    out.functions += function(
        "_split", "crv_g integer, n anyelement", "void", "crv_b record; crv_t tid; crv_s bigint[]; crv_c bigint;",
        "SELECT " + seen + " INTO crv_b FROM " + q + " WHERE g = crv_g AND " + hiT + " >= " + tup(kq, "n.") +
        " ORDER BY " + hiUp + " LIMIT 1; IF NOT FOUND THEN RETURN; END IF; "
        "SELECT ctid, ids INTO crv_t, crv_s FROM " + q + " WHERE g = crv_g AND " + hiT + " = " + bHi + " AND " + loT +
        " = " + bLo +
        " AND cardinality(ids) > " + big + " FOR UPDATE SKIP LOCKED; IF NOT FOUND THEN RETURN; END IF; "
        // Nor where a row of it is noted: its entry stays where its note says until merged.
        "PERFORM 1 FROM " + N + " WHERE " + rowId + " = ANY (crv_s); IF FOUND THEN RETURN; END IF; "
        "SELECT count(*) INTO crv_c FROM (SELECT 1 FROM " + T + " WHERE " + rowId +
        " = ANY (crv_s) FOR SHARE SKIP LOCKED) x; IF crv_c < cardinality(crv_s) THEN RETURN; END IF; "
        "DELETE FROM " + q + " WHERE ctid = crv_t; " +
        blocksFrom(d, t, w, "SELECT crv_g AS g" + ks + " FROM " + T + " r WHERE r." + rowId + " = ANY (crv_s)") +
        ";");
  }
  const std::string rowGrams = trigramsSql(d, t, "n.");
  // Enters the rows of ids crv_ids (an import's, all in): every row afresh where they are
  // many against those already entered, else one entry at a time.
  out.build = blocksFrom(d, t, w, entriesOf(d, t, w, T + " n", "n"));
  // Each row's entries, and the blocks they made too big split once all are in.
  const std::string addRows = "FOR crv_n IN SELECT * FROM crv_rows LOOP FOREACH crv_x IN ARRAY ARRAY(" +
                              trigramsSql(d, t, "crv_n.") + " ORDER BY 1) LOOP IF " + name("_add") +
                              "(crv_x, crv_n) > " + big +
                              " THEN crv_g := crv_g || crv_x; crv_r := crv_r || crv_n; END IF; END LOOP; END LOOP; "
                              "FOR i IN 1 .. cardinality(crv_g) LOOP PERFORM " + name("_split") +
                              "(crv_g[i], crv_r[i]); END LOOP;";
  const std::string addDeclare =
      "crv_n " + T + "; crv_x integer; crv_g integer[] := '{}'; crv_r " + T + "[] := '{}';";
  auto fromRows = [](std::string sql, const std::string& rows) {
    for (std::size_t at; (at = sql.find("crv_rows")) != std::string::npos;) sql.replace(at, 8, rows);
    return sql;
  };
  out.functions += function(
      "_import", "crv_ids bigint[]", "void", addDeclare,
      "LOCK TABLE " + q + " IN SHARE ROW EXCLUSIVE MODE; "
      "IF cardinality(crv_ids) * 2 >= (SELECT count(*) FROM " + T + ") THEN DELETE FROM " + q + "; " + out.build +
      "; RETURN; END IF; " +
      fromRows(addRows, T + " WHERE " + rowId + " = ANY (crv_ids)") + " RETURN;");
  // Rows added: their entries, then the splits (an import that enters its rows' entries itself
  // once they are all in says so for its statements).
  out.functions += function("_ai", "", "trigger", addDeclare,
                            "IF current_setting(" + quoteText(kContainsDeferredSetting) + ", true) = " +
                                quoteText(w.name) + " THEN RETURN NULL; END IF; " + fromRows(addRows, "crv_new") +
                                " RETURN NULL;");
  // A changed or deleted row is noted, not written into its blocks: its id, its key and its
  // texts as they stood (as its blocks still hold it), in the notes table (one row per noted
  // row: a row changed again before it is merged keeps its first note). A name change moves
  // the row in the key's order, out of one block and into another under each of its fifty
  // trigrams: a hundred blocks rewritten inside the writer's transaction, where a note is
  // one row. The worker of searchmerge.h merges the notes into the blocks in transactions of
  // its own (merge), and a walk reads the blocks without the noted rows' entries and the
  // noted rows as they now stand beside them (blockWalk), so a search is exact whether a note
  // is merged or not.
  //
  // A writer holds its row's note (taken by the insert, or locked where it stood) until it
  // commits, and the merge takes only notes nobody holds: a note is merged with the row as its
  // last committed version stands, and a writer that finds its note being merged waits for
  // that merge's short transaction and then notes the row afresh, as the merge left it.
  std::string changed, updateOf;
  movingFields(d, t, changed, updateOf);
  {
    std::string noteDefs, texts;
    for (std::size_t i = 0; i < kq.size(); ++i)
      noteDefs += kq[i] + " " + walkColumnType(d, t, w.columns[i]) +
                  (w.columns[i] == kRowIdColumn ? " PRIMARY KEY" : " NOT NULL") + ", ";
    for (std::size_t i = 0; i < t.def->searchLines.size(); ++i)
      texts += (i ? ", (" : "(") + d.searchFold("crv_v.ts[" + std::to_string(i + 1) + "]") + ")";
    // (The function that took a row out of its blocks in the writer's transaction goes. A
    // notes table of an earlier build gets the column of the row's texts now; its notes, which
    // have none, are read as before until merged.)
    out.functions = "CREATE TABLE IF NOT EXISTS " + N + " (" + noteDefs + "ts TEXT[] NOT NULL, " + kNoteTexts +
                    " TEXT COLLATE \"C\");\nALTER TABLE " + N + " ADD COLUMN IF NOT EXISTS " + kNoteTexts +
                    " TEXT COLLATE \"C\";\nDROP FUNCTION IF EXISTS " + name("_del") + "(integer, anyelement);\n" +
                    out.functions;
    // A note already there keeps its texts (the blocks hold the row as it first says) and is
    // locked; the row's texts as they now stand go into it beside them, folded as a search
    // folds its text and one to a line, so a walk finds the noted rows that may hold its text
    // without reading the rows (blockWalk). A deleted row's are empty.
    std::string newTexts;
    for (const auto& line : t.def->searchLines)
      newTexts += (newTexts.empty() ? "" : ", ") + d.searchFold(lineSql(d, t, line, "NEW."));
    newTexts = "concat_ws(chr(10), " + newTexts + ")";
    auto note = [&](const std::string& row, const std::string& from, const std::string& now) {
      std::string oldTexts;
      for (const auto& line : t.def->searchLines) oldTexts += (oldTexts.empty() ? "" : ", ") + lineSql(d, t, line, row);
      return "INSERT INTO " + N + " (" + joined(kq, "") + ", ts, " + kNoteTexts + ") SELECT " + joined(kq, row) +
             ", ARRAY[" + oldTexts + "], " + now + from + " ON CONFLICT (" + rowId + ") DO UPDATE SET " + kNoteTexts +
             " = EXCLUDED." + kNoteTexts + ";";
    };
    out.functions += function("_ad", "", "trigger", "", note("o.", " FROM crv_old o", "''") + " RETURN NULL;");
    out.functions += function("_au", "", "trigger", "", note("OLD.", "", newTexts) + " RETURN NULL;");
    // Merges up to crv_most notes nobody holds: each noted row out of the blocks its note
    // names and into those of the row as it now stands (none where it is gone; where its key
    // holds, only the entries of the trigrams it lost and gained), every block
    // taken in the order of the trigrams, as the writers take them; the blocks that grew too
    // big split once all are in. Gives how many it merged.
    const std::string noteGrams = "SELECT DISTINCT g FROM (" + trigramRows(texts) + ") crv_g";
    out.functions += function(
        "_merge", "crv_most integer", "integer",
        "crv_vs " + N + "[]; crv_e record; crv_g integer[] := '{}'; crv_r " + T + "[] := '{}'; "
        "crv_og integer[] := '{}'; crv_o " + N + "[] := '{}';",
        "SELECT array_agg(x.crv_v) INTO crv_vs FROM (SELECT crv_v FROM " + N + " crv_v ORDER BY " + rowId +
        " LIMIT crv_most FOR UPDATE SKIP LOCKED) x; "
        "IF crv_vs IS NULL THEN RETURN 0; END IF; "
        "DELETE FROM " + N + " WHERE " + rowId + " = ANY (ARRAY(SELECT v." + rowId + " FROM unnest(crv_vs) v)); "
        // A row whose key holds keeps the entries of the trigrams it kept where they stand.
        "FOR crv_e IN WITH crv_a AS MATERIALIZED (SELECT crv_v, n, ARRAY(" + noteGrams + ") AS og, CASE WHEN n." +
        rowId + " IS NULL THEN '{}' ELSE ARRAY(" + rowGrams + ") END AS ng, n." + rowId + " IS NULL OR " +
        tup(kq, "crv_v.") + " <> " + tup(kq, "n.") + " AS moved FROM unnest(crv_vs) crv_v LEFT JOIN " + T + " n ON n." +
        rowId + " = crv_v." + rowId + ") SELECT * FROM (SELECT x.g, false AS adds, crv_a.crv_v AS v, NULL::" + T +
        " AS r FROM crv_a CROSS JOIN LATERAL unnest(crv_a.og) x(g) WHERE crv_a.moved OR x.g <> ALL (crv_a.ng) "
        "UNION ALL SELECT x.g, true, NULL::" + N + ", crv_a.n FROM crv_a CROSS JOIN LATERAL unnest(crv_a.ng) x(g) "
        "WHERE crv_a.moved OR x.g <> ALL (crv_a.og)) y ORDER BY g, adds LOOP "
        // A block a note's row kept from splitting (see "_split") splits once it is out.
        "IF NOT crv_e.adds THEN IF " + name("_out") + "(crv_e.g, crv_e.v) > " + big + " THEN crv_og := crv_og || "
        "crv_e.g; crv_o := crv_o || crv_e.v; END IF; "
        "ELSIF " + name("_add") + "(crv_e.g, crv_e.r) > " + big + " THEN crv_g := crv_g || crv_e.g; "
        "crv_r := crv_r || crv_e.r; END IF; END LOOP; "
        "FOR i IN 1 .. cardinality(crv_og) LOOP PERFORM " + name("_split") + "(crv_og[i], crv_o[i]); END LOOP; "
        "FOR i IN 1 .. cardinality(crv_g) LOOP PERFORM " + name("_split") + "(crv_g[i], crv_r[i]); END LOOP; "
        "RETURN cardinality(crv_vs);");
  }
  // Its pages filled whole. Room kept free on each for blocks updated in place would make the
  // search's structures a fifth bigger; without it a block's first change after a fill goes to
  // another page and writes one more index entry, and later changes find the room that pruning
  // and vacuum free. Vacuumed soon after writes, never read in parallel (a page reads a few of
  // its blocks).
  out.ddl = "CREATE TABLE IF NOT EXISTS " + q + " (g INTEGER NOT NULL" + hiDefs + loDefs +
            ", ids BIGINT[] NOT NULL) WITH (autovacuum_vacuum_scale_factor = 0.02, "
            "autovacuum_analyze_scale_factor = 0.02, parallel_workers = 0);\n";
  // A walk's statements are planned once for any trigram, so the planner takes a trigram's
  // blocks to be the average's: a handful once the table has statistics, few enough to read
  // them all and sort them, where a common trigram's are thousands that a walk in the index's
  // order stops reading after a page. Told that a trigram holds a thousandth of the blocks, it
  // walks them in order and stops.
  out.ddl += "ALTER TABLE " + q + " ALTER COLUMN g SET (n_distinct = -0.001);\n";
  out.index = name("_walk") + " ON " + q + " (g, " + hiUp + ")";
  out.triggers = "CREATE OR REPLACE TRIGGER " + name("_ai") + " AFTER INSERT ON " + T +
                 " REFERENCING NEW TABLE AS crv_new FOR EACH STATEMENT EXECUTE FUNCTION " + name("_ai") + "();\n";
  out.triggers += "CREATE OR REPLACE TRIGGER " + name("_ad") + " AFTER DELETE ON " + T +
                  " REFERENCING OLD TABLE AS crv_old FOR EACH STATEMENT EXECUTE FUNCTION " + name("_ad") + "();\n";
  out.triggers += "CREATE OR REPLACE TRIGGER " + name("_au") + " AFTER UPDATE OF " + updateOf + " ON " + T +
                  " FOR EACH ROW WHEN (" + changed + ") EXECUTE FUNCTION " + name("_au") + "();\n";
  // (The statement-level trigger of an earlier build, which split the blocks its rows' changes
  // made too big, has nothing left to do.)
  out.triggers += "DROP TRIGGER IF EXISTS " + name("_as") + " ON " + T + ";\n";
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

// Drops a walk table of another declaration or layout, its triggers and helpers with it.
std::string dropWalkTable(const Dialect& d, const std::string& name) {
  std::string ddl;
  for (const char* fn : {"_ai", "_ad", "_au"}) ddl += "DROP FUNCTION IF EXISTS " + d.quote(name + fn) + "() CASCADE;\n";
  for (const char* fn : {"_add", "_del", "_out", "_split", "_import", "_merge"})
    ddl += "DROP FUNCTION IF EXISTS " + d.quote(name + fn) + ";\n";
  ddl += "DROP TABLE IF EXISTS " + d.quote(name) + " CASCADE;\n";
  if (name.rfind("_w_") != std::string::npos) ddl += "DROP TABLE IF EXISTS " + d.quote(sideTable(name, "_n_")) + ";\n";
  ddl += "DELETE FROM " + d.quote(kFillTable) + " WHERE walk = " + quoteText(name) + ";\n";
  return ddl;
}

// Whether every function `functions` makes (CREATE OR REPLACE FUNCTION statements, each body
// between $crv$ quotes) stands in the schema as written there.
std::optional<bool> functionsCurrent(Connection& c, const std::string& functions) {
  const std::string head = "CREATE OR REPLACE FUNCTION ", quote = "$crv$";
  for (std::size_t at = functions.find(head); at != std::string::npos; at = functions.find(head, at + 1)) {
    const std::size_t nameFrom = at + head.size() + 1, nameTo = functions.find('"', nameFrom);
    const std::size_t bodyFrom = functions.find(quote, nameTo) + quote.size();
    const std::size_t bodyTo = functions.find(quote, bodyFrom);
    if (nameTo == std::string::npos || bodyTo == std::string::npos) return false;
    const std::optional<std::int64_t> same = c.queryInt(
        "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = "
        "current_schema() AND p.proname = ? AND p.prosrc = ?",
        {Param(functions.substr(nameFrom, nameTo - nameFrom)), Param(functions.substr(bodyFrom, bodyTo - bodyFrom))});
    if (!same) return std::nullopt;
    if (*same == 0) return false;
  }
  return true;
}

// Made beside the table: while the blocks are made from every row (a long transaction of
// their own, which other users' writes do not wait for), the table's triggers note the rows
// written; then, holding writers off only for that, the blocks of the rows noted are made
// again as the rows now stand, the triggers become those of the blocks, and the table of any
// earlier layout (which served searches until then) goes. Inside a transaction, which holds
// the writers off until it ends anyway, the blocks are made at once.
bool makeBlockTable(Connection& c, const TableSql& t, const WalkTable& w, std::vector<std::string> have,
                    std::string ddl) {
  const Dialect& d = c.dialect();
  const BlockSql bs = blockSql(d, t, w);
  const std::string lockName = "hashtext(" + quoteText("crv search fill ") + " || current_schema() || '.' || " +
                               quoteText(w.name) + ")";
  const bool made = std::find(have.begin(), have.end(), w.name) != have.end();
  if (made) {
    const std::optional<std::int64_t> ready =
        c.queryInt("SELECT count(*) FROM pg_index WHERE indexrelid = to_regclass(" +
                   quoteText(d.quote(w.name + "_walk")) + ") AND indisvalid");
    if (!ready) return false;
    if (*ready) {
      for (const std::string& name : have)
        if (name != w.name) ddl += dropWalkTable(d, name);
      // Blocks made by an earlier build of the program are kept by its functions until these
      // (and the triggers that call them) are made anew.
      const std::optional<bool> current = functionsCurrent(c, bs.functions);
      if (!current) return false;
      if (!*current) ddl += bs.functions + bs.triggers;
      return c.exec(ddl);
    }
  }
  const std::string log = d.quote(sideTable(w.name, "_l_")), rowId = d.quote(kRowIdColumn);
  const std::optional<std::int64_t> rows = c.queryInt("SELECT reltuples::bigint FROM pg_class WHERE oid = " +
                                                      quoteText(t.table) + "::regclass");
  const bool tell = rows && *rows > 10 * kFillRows;
  if (tell)
    std::fprintf(stderr, "search table %s: entering the trigrams of about %lld rows in blocks\n", t.def->name.c_str(),
                 static_cast<long long>(*rows));
  std::vector<std::string> earlier;
  for (const std::string& name : have)
    if (name != w.name) earlier.push_back(name);
  std::string dropEarlier;
  for (const std::string& name : earlier) dropEarlier += dropWalkTable(d, name);

  if (c.inTransaction()) {
    // One text in the caller's transaction: all or nothing. Two sessions making it at once:
    // the second finds it made.
    std::string make = "SELECT pg_advisory_xact_lock(" + lockName + ");\n";
    make += "LOCK TABLE " + t.table + " IN SHARE ROW EXCLUSIVE MODE;\n";
    if (made) make += dropWalkTable(d, w.name);
    make += ddl + bs.ddl + bs.functions + bs.triggers;
    if (!c.exec(make)) return false;
    const std::optional<std::int64_t> filled = c.queryInt("SELECT count(*) FROM (SELECT 1 FROM " + bs.q + " LIMIT 1) x");
    if (!filled || (*filled == 0 && !streamBlocks(c, t, w))) return false;
    if (!c.exec("CREATE INDEX IF NOT EXISTS " + bs.index + ";\n" + dropEarlier + "ANALYZE " + bs.q + ";\n"))
      return false;
    if (tell) std::fprintf(stderr, "search table %s: ready\n", t.def->name.c_str());
    return true;
  }

  // One session fills; another that finds it filling leaves it to it (the earlier table, or
  // none, serves its searches meanwhile).
  const std::optional<std::int64_t> mine = c.queryInt("SELECT CAST(pg_try_advisory_lock(" + lockName + ") AS integer)");
  if (!mine) return false;
  if (*mine == 0) return true;
  struct Unlock {
    Connection& c;
    std::string name;
    ~Unlock() {
      Statement st = c.prepare("SELECT pg_advisory_unlock(" + name + ")");
      if (st) st.step();
    }
  } unlock{c, lockName};
  // A fill its maker left unfinished starts anew.
  std::string start = ddl + (made ? dropWalkTable(d, w.name) : "") + "DROP TABLE IF EXISTS " + log + ";\n";
  // The table, and triggers that note each row written from now on.
  start += "LOCK TABLE " + t.table + " IN SHARE ROW EXCLUSIVE MODE;\n" + bs.ddl;
  // Each row written notes the versions the fill may have seen of it (for an insert its new
  // row, a delete its old, an update both), each by its key and its trigrams: the fill saw one
  // version of each row's chain, and the blocks holding it are found from these through the
  // walk index, not by a pass over every block's ids. A row of `split` names a trigram whose
  // block a catch-up left too big, its split put off to the last round (see catchUp).
  std::vector<std::string> kq;
  for (const std::string& col : w.columns) kq.push_back(d.quote(col));
  std::string logCols;
  for (std::size_t i = 0; i < kq.size(); ++i) logCols += kq[i] + " " + walkColumnType(d, t, w.columns[i]) + ", ";
  start += "CREATE TABLE " + log + " (" + logCols + "gs INTEGER[], split INTEGER);\n" + bs.functions;
  auto noting = [&](const std::string& suffix, const std::string& body) {
    return "CREATE OR REPLACE FUNCTION " + d.quote(w.name + suffix) +
           "() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $crv$ BEGIN " + body +
           " RETURN NULL; END $crv$;\n";
  };
  const std::string keys = joined(kq, "");
  auto noteRows = [&](const std::string& rows) {
    return "INSERT INTO " + log + " (" + keys + ", gs) SELECT " + joined(kq, "n.") + ", ARRAY(" +
           trigramsSql(d, t, "n.") + ") FROM " + rows + " n;";
  };
  start += noting("_ai", noteRows("crv_new"));
  start += noting("_ad", noteRows("crv_old"));
  start += noting("_au", "IF TG_LEVEL = 'ROW' THEN INSERT INTO " + log + " (" + keys + ", gs) VALUES (" +
                             joined(kq, "OLD.") + ", ARRAY(" + trigramsSql(d, t, "OLD.") + ")), (" + joined(kq, "NEW.") +
                             ", ARRAY(" + trigramsSql(d, t, "NEW.") + ")); END IF;");
  start += bs.triggers;
  if (!c.exec(start)) return false;
  // One transaction, as one statement would be: a fill cut short leaves no blocks behind.
  if (!c.begin(60)) return false;
  if (!streamBlocks(c, t, w) ||
      !c.exec("CREATE INDEX " + d.quote(w.name + "_made") + " ON " + bs.q +
              bs.index.substr(bs.index.find(" ON ") + 4 + bs.q.size()) + ";\nANALYZE " + bs.q + ";")) {
    c.rollback();
    return false;
  }
  if (!c.commit()) return false;
  // The rows written meanwhile, their blocks made again as the rows now stand (taken out of
  // every block that holds them, entered where their keys now say): a few rounds while others
  // go on writing (each takes the versions noted so far; a row written again meanwhile is
  // noted again), then the last while writers wait; the blocks' own triggers from then on, and
  // the earlier table gone.
  //
  // A version's entry under a trigram is in the trigram's first block whose last key is at or
  // above the version's key (keys end with the row id, so no two rows' keys tie): so the fill
  // made them, and so each entry entered since went in. Only the catch-up writes the blocks
  // until the last round, and entering a row only lowers a block's first key or raises the
  // last block's last key, which keeps that so for every entry. A split would not: it places
  // its block's rows by their keys as they now stand, and a row noted but not yet caught up
  // would stand in a block its noted versions do not lead to. So the rounds before the last
  // split nothing; the blocks they made too big are noted and split in the last round, once
  // no entry is out of date.
  const std::string big = std::to_string(kBlockMax);
  const std::string hiUp = joined(blockColumns(d, w, "hi_"), "s."), sHi = "(" + hiUp + ")";
  auto catchUp = [&](bool last) {
    // The blocks holding the noted versions, each found through the walk index, lose the
    // noted rows' ids (only those they hold); the rows as they now stand are entered again.
    std::string sql =
        "DO $crv$ DECLARE crv_v " + log + "[]; crv_ids bigint[]; crv_n " + t.table +
        "; crv_x integer; crv_e record; crv_sg integer[] := '{}'; crv_sr bigint[] := '{}'; BEGIN "
        "PERFORM set_config('enable_seqscan', 'off', true); "
        "WITH x AS (DELETE FROM " + log + " l WHERE split IS NULL RETURNING l) SELECT array_agg(x.l) INTO crv_v FROM x; "
        "IF crv_v IS NOT NULL THEN "
        "UPDATE " + bs.q + " b SET ids = ARRAY(SELECT e.x FROM unnest(b.ids) WITH ORDINALITY e(x, o) WHERE e.x <> ALL "
        "(k.gone) ORDER BY e.o) FROM (SELECT h.at, array_agg(DISTINCT v." + rowId + ") AS gone FROM unnest(crv_v) v "
        "CROSS JOIN LATERAL unnest(v.gs) x(g) CROSS JOIN LATERAL (SELECT s.ctid AS at FROM " + bs.q +
        " s WHERE s.g = x.g AND " + sHi + " >= (" + joined(kq, "v.") + ") ORDER BY " + hiUp +
        " LIMIT 1) h GROUP BY h.at) k WHERE b.ctid = k.at AND b.ids && k.gone; "
        "crv_ids := ARRAY(SELECT DISTINCT v." + rowId + " FROM unnest(crv_v) v); "
        "FOR crv_n IN SELECT * FROM " + t.table + " WHERE " + rowId + " = ANY (crv_ids) LOOP "
        "FOREACH crv_x IN ARRAY ARRAY(" + trigramsSql(d, t, "crv_n.") + " ORDER BY 1) LOOP IF " +
        d.quote(w.name + "_add") + "(crv_x, crv_n) > " + big + " THEN crv_sg := crv_sg || crv_x; crv_sr := crv_sr || crv_n." +
        rowId + "; END IF; END LOOP; END LOOP; END IF; ";
    if (!last)
      return sql + "INSERT INTO " + log + " (" + rowId + ", split) SELECT * FROM unnest(crv_sr, crv_sg); END $crv$;\n";
    return sql + "FOR crv_e IN SELECT DISTINCT g, id FROM (SELECT split AS g, " + rowId + " AS id FROM " + log +
           " WHERE split IS NOT NULL UNION ALL SELECT * FROM unnest(crv_sg, crv_sr)) x ORDER BY 1, 2 LOOP "
           "FOR crv_n IN SELECT * FROM " + t.table + " WHERE " + rowId + " = crv_e.id LOOP PERFORM " +
           d.quote(w.name + "_split") + "(crv_e.g, crv_n); END LOOP; END LOOP; END $crv$;\n";
  };
  for (int round = 0; round < 5; ++round) {
    const std::optional<std::int64_t> noted = c.queryInt("SELECT count(*) FROM " + log + " WHERE split IS NULL");
    if (!noted) return false;
    if (*noted < 100) break;
    if (!c.exec(catchUp(false))) return false;
  }
  std::string finish = "LOCK TABLE " + t.table + " IN SHARE ROW EXCLUSIVE MODE;\n" + bs.functions + catchUp(true);
  finish += "ALTER INDEX " + d.quote(w.name + "_made") + " RENAME TO " + d.quote(w.name + "_walk") +
            ";\nDROP TABLE " + log + ";\n" + dropEarlier;
  if (!c.exec(finish)) return false;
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
  if (w->blocks) return makeBlockTable(c, t, *w, have, ddl);
  bool made = false;
  for (const std::string& name : have) {
    if (name == w->name) {
      made = true;
      continue;
    }
    // An earlier declaration's: its triggers would keep it for nothing.
    ddl += dropWalkTable(d, name);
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

// The trigram index of each search entry: its name and the statement that makes it where it
// is missing.
struct TrigramIndex {
  std::string name, ddl;
};
std::optional<std::vector<TrigramIndex>> trigramIndexes(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::optional<std::string> schema = extensionSchema(c, "pg_trgm");
  if (!schema) return std::nullopt;
  std::vector<TrigramIndex> out;
  for (const auto& line : t.def->searchLines) {
    // Named after its expression (with the collation its text is folded in, which its
    // ILIKE reads it under), so a changed declaration gets an index of its own.
    const std::string expr = d.searchCollated(lineSql(d, t, line, ""));
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : expr) h = (h ^ ch) * 16777619u;
    char buf[12];
    std::snprintf(buf, sizeof buf, "_%08x", h);
    TrigramIndex ix;
    ix.name = searchTable(*t.def) + buf;
    ix.ddl = "CREATE INDEX IF NOT EXISTS " + d.quote(ix.name) + " ON " + t.table + " USING gin ((" + expr + ") " +
             d.quote(*schema) + ".gin_trgm_ops);\n";
    out.push_back(std::move(ix));
  }
  return out;
}

bool makePostgresSearch(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::optional<std::vector<TrigramIndex>> indexes = trigramIndexes(c, t);
  if (!indexes) return false;
  std::string ddl;
  std::vector<std::string> names;
  for (const TrigramIndex& ix : *indexes) {
    names.push_back(ix.name);
    ddl += ix.ddl;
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


// How many of the table's trigram indexes stand.
std::optional<std::int64_t> trigramIndexesThere(Connection& c, const std::vector<TrigramIndex>& indexes) {
  std::string names = "{";
  for (const TrigramIndex& ix : indexes) arrayElement(names, ix.name);
  names += "}";
  return c.queryInt(
      "SELECT count(*) FROM pg_class WHERE relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = "
      "current_schema()) AND relname = ANY (CAST(? AS text[]))",
      {Param(names)});
}
}  // namespace

bool setTrigramIndexesAside(Connection& c, const TableSql& t) {
  if (c.engine() != Engine::PostgreSQL || t.def->searchLines.empty()) return false;
  const std::optional<std::vector<TrigramIndex>> indexes = trigramIndexes(c, t);
  if (!indexes) return false;
  const std::optional<std::int64_t> there = trigramIndexesThere(c, *indexes);
  if (!there || *there == 0) return false;
  std::string names;
  for (const TrigramIndex& ix : *indexes) names += (names.empty() ? "" : ", ") + c.dialect().quote(ix.name);
  // Readers queue behind a drop that waits for the table: it waits only a moment.
  return c.exec("SET LOCAL lock_timeout = '1s'; DROP INDEX IF EXISTS " + names);
}

std::optional<bool> trigramIndexesStand(Connection& c, const TableSql& t) {
  if (c.engine() != Engine::PostgreSQL || t.def->searchLines.empty()) return true;
  const std::optional<std::vector<TrigramIndex>> indexes = trigramIndexes(c, t);
  if (!indexes) return std::nullopt;
  const std::optional<std::int64_t> there = trigramIndexesThere(c, *indexes);
  if (!there) return std::nullopt;
  return *there == static_cast<std::int64_t>(indexes->size());
}

bool makeTrigramIndexes(Connection& c, const TableSql& t) {
  if (c.engine() != Engine::PostgreSQL || t.def->searchLines.empty()) return true;
  const std::optional<std::vector<TrigramIndex>> indexes = trigramIndexes(c, t);
  if (!indexes) return false;
  const std::optional<std::int64_t> there = trigramIndexesThere(c, *indexes);
  if (!there) return false;
  if (*there == static_cast<std::int64_t>(indexes->size())) return true;
  std::string ddl;
  for (const TrigramIndex& ix : *indexes) ddl += ix.ddl;
  // Built from every row at once, an index sorts its entries in memory a share at a time: the
  // server's default share spilled a million customers' entries many times over.
  const auto began = std::chrono::steady_clock::now();
  const bool made = c.exec("SELECT set_config('maintenance_work_mem', GREATEST(CAST(setting AS bigint), 262144) || 'kB', true) "
                "FROM pg_settings WHERE name = 'maintenance_work_mem';\n" + ddl);
  lastFill.trigramMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  return made;
}

namespace {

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

namespace {
// A trigram of a search text: its number, where it starts in the text, how many rows hold it.
struct TextGram {
  std::int64_t g = 0;
  std::int64_t at = 0;
  double entries = 0;
};
// The word of the text a trigram of it stands in (counted from 0), where all three of its
// characters stand in one; else -1.
struct TextWords {
  std::vector<int> wordAt{-1};  // each character's word (counted in characters from 1, as the
                                // trigrams' places are), -1 for a space
  explicit TextWords(std::string_view text) {
    int word = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
      if (text[i] == ' ') {
        wordAt.push_back(-1);
        if (wordAt.size() > 1 && wordAt[wordAt.size() - 2] >= 0) ++word;
      } else {
        wordAt.push_back(word);
      }
    }
  }
  int of(const TextGram& g) const {
    const auto at = static_cast<std::size_t>(g.at);
    if (at + 2 >= wordAt.size()) return -1;
    return wordAt[at] >= 0 && wordAt[at] == wordAt[at + 1] && wordAt[at] == wordAt[at + 2] ? wordAt[at] : -1;
  }
};
// Sorts the text's trigrams rarest first; gives the second to walk beside the first where even
// the rarest is common, since the rows that hold it need not hold the text ("maple" in every
// Maple name, "maple roofing" in few): the rarest of those apart from the first in the text,
// whose entries keep to the rows holding both before any row is read; one of another word of
// the text where there is one, since two trigrams of one word ("map" and "le ") are held by
// much the same rows. Else nothing.
const TextGram* rankGrams(std::vector<TextGram>& grams, double cap, std::string_view text) {
  std::sort(grams.begin(), grams.end(), [](const TextGram& a, const TextGram& b) {
    return a.entries != b.entries ? a.entries < b.entries : a.at < b.at;
  });
  const TextGram& first = grams[0];
  if (first.entries < cap) return nullptr;
  const TextWords words(text);
  const int firstWord = words.of(first);
  for (std::size_t i = 1; i < grams.size(); ++i)
    if (words.of(grams[i]) >= 0 && words.of(grams[i]) != firstWord) return &grams[i];
  for (std::size_t i = 1; i < grams.size(); ++i)
    if (grams[i].at >= first.at + 3 || grams[i].at + 3 <= first.at) return &grams[i];
  return grams.size() > 1 ? &grams[1] : nullptr;
}
// The trigrams of the text (the one parameter of `st`, whose rows give each trigram's number,
// where it starts in the text, and what `entries` reads as how many entries it has); `failed`
// where they could not be read.
std::vector<TextGram> textGrams(Statement& st, std::string_view text, bool& failed,
                                const std::function<double(const Statement&)>& entries) {
  std::vector<TextGram> grams;
  st.bind({Param(std::string(text))});
  if (!st.forEach([&](const Statement& row) { grams.push_back({row.int64(0), row.int64(1), entries(row)}); }))
    failed = true;
  return grams;
}
std::optional<ContainsWalk> entryWalk(Connection& c, const TableSql& t, const WalkTable& walk, std::string_view text,
                                      bool& failed);
std::optional<ContainsWalk> blockWalk(Connection& c, const TableSql& t, const WalkTable& w, std::string_view text,
                                      bool& failed);
}  // namespace

std::optional<ContainsWalk> containsWalk(Connection& c, const TableSql& t, std::string_view text, bool& failed) {
  failed = false;
  const Dialect& d = c.dialect();
  text = searchText(text);
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w || d.engine() != Engine::PostgreSQL || !containsIndexed(text)) return std::nullopt;
  // Made with the schema, and ready once its index is (a table opened only inside a read
  // snapshot may have none yet; one filled beside its table has none until it is full).
  const auto ready = [&](const WalkTable& walk) -> std::optional<bool> {
    const std::optional<std::int64_t> valid =
        c.queryInt("SELECT count(*) FROM pg_index WHERE indexrelid = to_regclass(" +
                   quoteText(d.quote(walk.name + "_walk")) + ") AND indisvalid");
    if (!valid) return std::nullopt;
    return *valid != 0;
  };
  const std::optional<bool> there = ready(*w);
  if (!there) {
    failed = true;
    return std::nullopt;
  }
  if (!*there) {
    // Blocks not made yet: the table of one entry per row serves while it stands.
    const std::optional<WalkTable> old = walkTable(d, t, true);
    if (!w->blocks || !old) return std::nullopt;
    const std::optional<bool> stands = ready(*old);
    if (!stands) {
      failed = true;
      return std::nullopt;
    }
    if (!*stands) return std::nullopt;
    return entryWalk(c, t, *old, text, failed);
  }
  if (!w->blocks) return entryWalk(c, t, *w, text, failed);
  return blockWalk(c, t, *w, text, failed);
}

namespace {

std::optional<ContainsWalk> entryWalk(Connection& c, const TableSql&, const WalkTable& walk, std::string_view text,
                                      bool& failed) {
  const Dialect& d = c.dialect();
  const WalkTable* w = &walk;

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
  std::vector<TextGram> grams = textGrams(st, text, failed, [&](const Statement& row) {
    // One of the commonest: as many as the statistics say, and never fewer than the cap.
    return row.isNull(2) ? static_cast<double>(row.int64(3)) : std::max(row.real(2), static_cast<double>(kCap));
  });
  if (failed || grams.empty()) return std::nullopt;
  const TextGram& first = grams[0];
  const TextGram* second = rankGrams(grams, static_cast<double>(kCap), text);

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

// The blocks' last key in the walk order under `alias`, and the first column of the first
// block of trigram `?` whose last key is at or above (or, `after`, above) the first `count` of
// `keys` (the last block where none is), as a scalar subquery.
std::string firstBlockAbove(const std::string& q, const std::vector<std::string>& hi,
                            const std::vector<std::string>& keys, std::size_t count, bool after) {
  std::vector<std::string> x, xk;
  for (std::size_t i = 0; i < hi.size(); ++i) x.push_back("crv_x." + hi[i]);
  std::string cond;
  if (count > 0) {
    std::vector<std::string> lhs(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<std::string> rhs(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
    cond = " AND (" + joined(lhs, "") + ") " + (after ? ">" : ">=") + " (" + joined(rhs, "") + ")";
  }
  // Never below the key itself: a noted row past every block stands in a block of its own
  // whose last key is its key (blockWalk).
  return "GREATEST((SELECT crv_v FROM ((SELECT " + x[0] + " AS crv_v FROM " + q + " crv_x WHERE crv_x.g = ?" + cond +
         " ORDER BY " + joined(x, "") + " LIMIT 1) UNION ALL (SELECT " + x[0] + " FROM " + q +
         " crv_x WHERE crv_x.g = ? ORDER BY " + joined(x, "", " DESC") + " LIMIT 1)) crv_f LIMIT 1), " + keys[0] + ")";
}

// Where the rows holding every trigram of a set (an integer[] parameter) can stand in the
// walk's order, as bounds on the first column of the walked trigram's (`?`) blocks' last key:
// the blocks that can hold them, those at or above `lower` and at or below `upper`. A row
// holding them all stands in a block of each, and a trigram's blocks never overlap: so it
// stands at or above where each trigram's first block ending at or above the bound so far
// starts, and that raises the bound (likewise from the end down). A block that starts before
// the bound (one spanning a stretch of the order where its trigram is missing) is read for
// the first of its rows at or above it, a block's few rows. A text whose trigrams many rows
// hold, together by few ("maple roofing" past every other Maple name), so starts its walk and
// its far end's at those few, not at the blocks of its rarest trigram before them. The bound
// is raised once past the blocks' own: each further round reads a block's rows for every
// trigram of the set and, on a million customers, moved the bound without passing a single
// block the walk or the far end then read (a number in addresses, "88761", crept through
// seven more rounds for four fifths of the page's reads). `rows` is the table, `key` its
// column that leads the walk's key.
struct LeapBounds {
  std::string lower, upper;  // each a scalar subquery; NULL where no row holds them all
};
LeapBounds leapBounds(const std::string& q, const std::vector<std::string>& hi, const std::vector<std::string>& lo,
                      const std::string& rows, const std::string& key, const std::string& rowId,
                      const std::string& notes) {
  constexpr int kRounds = 1;
  const std::string h1 = hi[0], l1 = lo[0], up = joined(hi, "s."), down = joined(hi, "s.", " DESC");
  // The first (or last) key among a block's rows on the bound's side of it. A noted row's entry
  // stands where its note says, not where the row now does: it is left to blockWalk's own bound.
  auto rowsKey = [&](const std::string& block, const std::string& v, bool lowerSide) {
    return "(SELECT " + std::string(lowerSide ? "min" : "max") + "(r." + key + ") FROM " + rows + " r WHERE r." + rowId +
           " = ANY (" + block + ".ids) AND r." + key + (lowerSide ? " >= " : " <= ") + v + " AND NOT EXISTS (SELECT 1 FROM " +
           notes + " crv_n WHERE crv_n." + rowId + " = r." + rowId + "))";
  };
  // One round: each trigram's bound from the last round's `v` (nothing: from the very end),
  // NULL where a trigram has no block that can hold such a row.
  auto round = [&](const std::string& cte, const std::string& grams, bool first, bool lowerSide) {
    const std::string v = cte + ".v";
    std::string each;
    if (lowerSide && first) {
      each = "SELECT s." + l1 + " AS v FROM " + q + " s WHERE s.g = gg.g ORDER BY " + up + " LIMIT 1";
    } else if (lowerSide) {
      // Where none of the block's rows is left at or above it, the rows stand past its end.
      each = "SELECT CASE WHEN s." + l1 + " >= " + v + " THEN s." + l1 + " ELSE COALESCE(" + rowsKey("s", v, true) +
             ", s." + h1 + ") END AS v FROM " + q + " s WHERE s.g = gg.g AND s." + h1 + " >= " + v + " ORDER BY " + up +
             " LIMIT 1";
    } else if (first) {
      each = "SELECT s." + h1 + " AS v FROM " + q + " s WHERE s.g = gg.g ORDER BY " + down + " LIMIT 1";
    } else {
      // The first block ending at or above the bound holds rows up to it where it starts at or
      // below it; else (or where none of them is) they stand in the blocks before it, up to
      // the last one's end.
      each = "SELECT CASE WHEN f." + l1 + " <= " + v + " THEN COALESCE(" + rowsKey("f", v, false) + ", b.v) ELSE b.v "
             "END AS v FROM (SELECT 1) crv_one LEFT JOIN LATERAL (SELECT s." + l1 + ", s.ids FROM " + q +
             " s WHERE s.g = gg.g AND s." + h1 + " >= " + v + " ORDER BY " + up + " LIMIT 1) f ON true LEFT JOIN "
             "LATERAL (SELECT s." + h1 + " AS v FROM " + q + " s WHERE s.g = gg.g AND s." + h1 + " < " + v +
             " ORDER BY " + down + " LIMIT 1) b ON true";
    }
    const std::string agg = lowerSide ? (first ? "max(x.v)" : "greatest(max(x.v), " + v + ")") : "min(x.v)";
    return "(SELECT CASE WHEN count(x.v) = count(*) THEN " + agg + " END FROM unnest(" + grams +
           ") gg(g) LEFT JOIN LATERAL (" + each + ") x ON true)";
  };
  auto bound = [&](const std::string& cte, bool lowerSide) {
    return "(WITH RECURSIVE " + cte + "(n, v, p, gs) AS (SELECT 0, crv_a.v, crv_a.v, crv_s.gs FROM (SELECT CAST(? AS "
           "integer[]) AS gs) crv_s CROSS JOIN LATERAL (SELECT " + round("crv_s", "crv_s.gs", true, lowerSide) +
           " AS v) crv_a UNION ALL SELECT " + cte + ".n + 1, " + round(cte, cte + ".gs", false, lowerSide) + ", " +
           cte + ".v, " + cte + ".gs FROM " + cte + " WHERE " + cte + ".n < " + std::to_string(kRounds) + " AND " +
           cte + ".v IS NOT NULL AND (" + cte + ".n = 0 OR " + cte + ".v IS DISTINCT FROM " + cte +
           ".p)) SELECT v FROM " + cte + " ORDER BY n DESC LIMIT 1)";
  };
  LeapBounds out;
  out.lower = bound("crv_lf", true);
  // The walked trigram's blocks up to the first that ends at or above the bound.
  const std::string u = bound("crv_uf", false);
  out.upper = "(SELECT COALESCE((SELECT s." + h1 + " FROM " + q + " s WHERE s.g = ? AND s." + h1 + " >= crv_u.v ORDER BY " +
              up + " LIMIT 1), crv_u.v) FROM (SELECT " + u + " AS v) crv_u)";
  return out;
}

std::optional<ContainsWalk> blockWalk(Connection& c, const TableSql& t, const WalkTable& w, std::string_view text,
                                      bool& failed) {
  const Dialect& d = c.dialect();
  const std::string q = d.quote(w.name);
  // The text's trigrams, each with how many entries it has, counted from its first blocks no
  // further than the cap: the blocks are few enough to count where the statistics would only
  // guess (and reading those costs more than the count).
  constexpr std::int64_t kCap = 2000;
  constexpr std::int64_t kCapBlocks = kCap / kBlockBuilt + 1;
  const std::vector<std::string> hi = blockColumns(d, w, "hi_"), lo = blockColumns(d, w, "lo_");
  // In the walk index's order: unordered, a planner told a trigram holds many blocks would read
  // the table from its start for the first few, the whole table for a rare trigram.
  Statement st = c.prepare(
      "WITH t AS (SELECT g, min(p) AS p FROM (" + trigramRows("(" + d.searchFold("CAST(? AS text)") + ")") +
      ") x GROUP BY 1) SELECT t.g, t.p, c.n, c.b FROM t CROSS JOIN LATERAL (SELECT COALESCE(sum(cardinality(s.ids)), 0) "
      "AS n, count(*) AS b FROM (SELECT ids FROM " + q + " s WHERE s.g = t.g ORDER BY " + joined(hi, "s.") + " LIMIT " +
      std::to_string(kCapBlocks) + ") s) c");
  if (st) st.planOnce();
  std::vector<TextGram> grams = textGrams(st, text, failed, [&](const Statement& row) {
    return static_cast<double>(row.int64(3) >= kCapBlocks ? std::max(row.int64(2), kCap) : row.int64(2));
  });
  if (failed || grams.empty()) return std::nullopt;
  const TextGram& first = grams[0];
  const TextGram* second = rankGrams(grams, static_cast<double>(kCap), text);
  ContainsWalk out;
  out.alias = "crv_w";
  out.table = q;
  const std::string a = d.quote(out.alias);
  for (const std::string& h : hi) out.blockHi.push_back(a + "." + h);
  // Where even the rarest is common, each block's ids are kept to those the second trigram's
  // blocks over the same names hold too, before any row is read. Written for every text, the
  // second NULL where there is none (the intersection is then never reached), so every text
  // runs the one statement its connection planned the first time.
  out.second = "crv_w2";
  const std::string b = d.quote(out.second);
  std::vector<std::string> bhi;
  for (const std::string& h : hi) bhi.push_back(b + "." + h);
  const std::string ids = "CASE WHEN CAST(? AS integer) IS NULL OR " + a + ".crv_p THEN " + a +
                          ".ids ELSE ARRAY(SELECT unnest(" + a +
                          ".ids) INTERSECT SELECT unnest(" + b + ".ids) FROM " + q + " " + b + " WHERE " + b +
                          ".g = ? AND (" + joined(bhi, "") + ") >= (" + joined(lo, a + ".") + ") AND " + bhi[0] +
                          " <= " + firstBlockAbove(q, hi, out.blockHi, out.blockHi.size(), false) + ") END";
  const Param secondGram = second ? Param(second->g) : Param();
  // Beside the blocks, each noted row that holds the text (its note not yet merged: see
  // blockSql) as it now stands, in a block of its own whose last key is that of the walked
  // trigram's block it would enter (its own key past them all): sorted with that block's
  // rows, it comes where its key now says. The blocks' entries of noted rows are left out,
  // and so is the second trigram's sifting, which reads the blocks alone.
  const std::string notes = d.quote(sideTable(w.name, "_n_")), rowId = d.quote(kRowIdColumn);
  const ContainsSql held = containsCondition(d, t, "crv_pr", text, ContainsWay::Walk);
  std::vector<std::string> rk, bk, noteHi;
  for (const std::string& col : w.columns) rk.push_back("crv_pr." + d.quote(col));
  for (const std::string& h : hi) bk.push_back("crv_pb." + h);
  for (std::size_t i = 0; i < hi.size(); ++i)
    noteHi.push_back("CASE WHEN " + bk[0] + " IS NULL THEN " + rk[i] + " ELSE " + bk[i] + " END");
  // Only the notes whose texts as they now stand hold the text are joined to their rows: with
  // many notes waiting (a worker behind a burst of changes, or stopped) a page reads their
  // texts, not every noted row. Folded as the rows' own test folds them (ILIKE compares the
  // lower case of both), one line to a line of the note: a text without a line break is found
  // within one line, and needs no test of the row (a test with ICU folds every line of it
  // afresh, which read a page's notes slowly). A note of an earlier build, without them, is
  // tested as before.
  const std::string nowTexts = "crv_pn." + std::string(kNoteTexts);
  const bool withinALine = searchText(text).find('\n') == std::string_view::npos;
  const std::string nowHeld = "(" + nowTexts + " IS NULL OR " + nowTexts + " LIKE (SELECT " +
                              d.searchFold("CAST(? AS text)") + ") ESCAPE '\\') AND " +
                              (withinALine ? "(" + nowTexts + " IS NOT NULL OR " + held.sql + ")" : held.sql);
  std::vector<Param> heldParams{Param(likeAnywhere(searchText(text)))};
  heldParams.insert(heldParams.end(), held.params.begin(), held.params.end());
  auto noted = [&](bool block) {
    return " FROM " + notes + " crv_pn JOIN " + t.table + " crv_pr ON crv_pr." + rowId + " = crv_pn." + rowId +
           (block ? " LEFT JOIN LATERAL (SELECT " + joined(hi, "s.") + " FROM " + q +
                        " s WHERE s.g = CAST(? AS integer) AND (" + joined(hi, "s.") + ") >= (" + joined(rk, "") +
                        ") ORDER BY " + joined(hi, "s.") + " LIMIT 1) crv_pb ON true"
                  : "") +
           " WHERE " + nowHeld;
  };
  out.source = "(SELECT g, " + joined(hi, "") + ", " + joined(lo, "") + ", ids, false AS crv_p FROM " + q +
               " UNION ALL SELECT CAST(? AS integer), " + joined(noteHi, "") + ", " + joined(rk, "") + ", ARRAY[crv_pr." +
               rowId + "], true" + noted(true) + ") " + a + " CROSS JOIN LATERAL unnest(" + ids + ") " + d.quote("crv_e") +
               "(id)";
  out.params = {Param(first.g), Param(first.g)};
  out.params.insert(out.params.end(), heldParams.begin(), heldParams.end());
  for (int i = 0; i < 4; ++i) out.params.push_back(secondGram);
  out.on = a + ".g = ? AND (" + a + ".crv_p OR NOT EXISTS (SELECT 1 FROM " + notes + " crv_pn WHERE crv_pn." + rowId +
           " = " + d.quote("crv_e") + ".id))";
  out.params.emplace_back(first.g);
  // A walk from an end kept to where rows holding all of a few of the text's trigrams can
  // stand: the walked one and the second, the rarest of each other word (whose rows may stand
  // together with the first's far from where either's first rows do), and for a text of one
  // word its next rarest (a rare number whose every trigram many names hold: "88761"). Every
  // row holding the text holds each of them, whatever words they stand in.
  constexpr std::size_t kLeapGrams = 4;
  const TextWords words(text);
  std::vector<const TextGram*> leap{&first};
  if (second) leap.push_back(second);
  std::vector<int> taken;
  for (const TextGram* g : leap) taken.push_back(words.of(*g));
  for (std::size_t i = 1; i < grams.size() && leap.size() < kLeapGrams; ++i) {
    const int word = words.of(grams[i]);
    if (word < 0 || std::find(taken.begin(), taken.end(), word) != taken.end()) continue;
    leap.push_back(&grams[i]);
    taken.push_back(word);
  }
  const bool oneWord = std::all_of(taken.begin(), taken.end(), [&](int w) { return w == taken.front(); });
  for (std::size_t i = 1; oneWord && i < grams.size() && leap.size() < kLeapGrams; ++i)
    if (std::find(leap.begin(), leap.end(), &grams[i]) == leap.end()) leap.push_back(&grams[i]);
  std::string set;
  for (const TextGram* g : leap) set += (set.empty() ? "{" : ",") + std::to_string(g->g);
  set += "}";
  const LeapBounds lb = leapBounds(q, hi, lo, t.table, d.quote(w.columns[0]), rowId, notes);
  // The noted rows that hold the text stand within the bounds too (LEAST and GREATEST pass
  // over a NULL: none there).
  out.lower = "LEAST(" + lb.lower + ", (SELECT min(" + rk[0] + ")" + noted(false) + "))";
  out.upper = "GREATEST(" + lb.upper + ", (SELECT max(" + noteHi[0] + ")" + noted(true) + "))";
  out.lowerParams = {Param(set)};
  out.lowerParams.insert(out.lowerParams.end(), heldParams.begin(), heldParams.end());
  out.upperParams = {Param(first.g), Param(set), Param(first.g)};
  out.upperParams.insert(out.upperParams.end(), heldParams.begin(), heldParams.end());
  out.gram = Param(first.g);
  out.rowId = d.quote("crv_e") + ".id";
  return out;
}

}  // namespace


std::optional<Param> containsOrderBound(Connection& c, const std::string& sql, bool& none) {
  constexpr auto kKept = std::chrono::minutes(5);
  struct Kept {
    Param value;
    bool none = false;
    std::chrono::steady_clock::time_point at;
  };
  static std::mutex mutex;
  static std::map<std::string, Kept> kept;
  const std::string key = database() + '\n' + sql;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex);
    const auto it = kept.find(key);
    if (it != kept.end() && now - it->second.at < kKept) {
      none = it->second.none;
      return it->second.value;
    }
  }
  Statement st = c.prepare(sql);
  if (!st) return std::nullopt;
  Kept k;
  k.at = now;
  switch (st.step()) {
    case Step::Row:
      switch (st.type(0)) {
        case Param::Type::Int: k.value = Param(st.int64(0)); break;
        case Param::Type::Real: k.value = Param(st.real(0)); break;
        case Param::Type::Null: break;
        default: k.value = Param(std::string(st.text(0))); break;
      }
      break;
    case Step::Done: k.none = true; break;
    default: return std::nullopt;
  }
  std::lock_guard lock(mutex);
  kept[key] = k;
  none = k.none;
  return k.value;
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

std::string containsNotesMerge(const Dialect& d, const TableDef& table) {
  // A few dozen rows a step: a step takes a few milliseconds, the longest a writer of one of
  // its rows waits for it.
  constexpr int kNotesStep = 32;
  const std::optional<WalkTable> w = walkTable(d, tableSql(table, Engine::PostgreSQL));
  if (!w || !w->blocks) return {};
  return "SELECT " + d.quote(w->name + "_merge") + "(" + std::to_string(kNotesStep) + ")";
}

std::string containsNotesWarmUp(const Dialect& d, const TableDef& table) {
  const TableSql& t = tableSql(table, Engine::PostgreSQL);
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w || !w->blocks || table.searchLines.empty()) return {};
  const std::string rowId = d.quote(kRowIdColumn), f = d.quote(t.column(table.searchLines.front().front().field).name);
  return "UPDATE " + t.table + " SET " + f + " = CASE WHEN " + f + " = 'a' THEN 'b' ELSE 'a' END WHERE " + rowId +
         " = (SELECT " + rowId + " FROM " + t.table + " ORDER BY " + rowId + " LIMIT 1 FOR UPDATE SKIP LOCKED);\n" +
         "SELECT " + d.quote(w->name + "_merge") + "(1)";
}

bool containsNotesWaiting(Connection& c, const TableDef& table) {
  const std::optional<WalkTable> w = walkTable(c.dialect(), tableSql(table, Engine::PostgreSQL));
  if (!w || !w->blocks) return false;
  const std::optional<std::int64_t> n = c.queryInt("SELECT count(*) FROM (SELECT 1 FROM " +
                                                   c.dialect().quote(sideTable(w->name, "_n_")) + " LIMIT 1) x");
  if (!n) c.clearError();
  return n.value_or(0) > 0;
}

namespace {

// The statement that enters the walk entries of the rows whose ids its one parameter lists,
// sorted as its index holds them.
std::string containsWalkEntriesSql(const Dialect& d, const TableSql& t) {
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w) return {};
  if (w->blocks) return "SELECT " + d.quote(w->name + "_import") + "(CAST(? AS bigint[]))";
  const WalkSql ws = walkSql(d, t, *w, false);
  std::string order = "x.g";
  for (std::size_t i = 0; i < w->columns.size(); ++i)
    order += ", n." + d.quote(w->columns[i]) + (w->descending[i] ? " DESC" : "");
  return ws.fill + t.table + " n" + ws.lateral + " WHERE n." + d.quote(kRowIdColumn) +
         " = ANY (CAST(? AS bigint[])) ORDER BY " + order;
}

}  // namespace

bool enterWalkEntries(Connection& c, const TableSql& t, std::string ids, std::size_t count) {
  const Dialect& d = c.dialect();
  const std::optional<WalkTable> w = walkTable(d, t);
  if (!w) return true;
  if (!w->blocks) return c.execute(containsWalkEntriesSql(d, t), {Param(std::move(ids))});
  // Rows many against those entered before: every row's blocks made afresh in one pass, the
  // blocks' writers held off meanwhile; else one entry at a time, as a statement's rows are.
  const auto began = std::chrono::steady_clock::now();
  const std::string q = d.quote(w->name);
  if (!c.exec("LOCK TABLE " + q + " IN SHARE ROW EXCLUSIVE MODE")) return false;
  const std::optional<std::int64_t> all = c.queryInt("SELECT count(*) FROM " + t.table);
  if (!all) return false;
  if (static_cast<std::int64_t>(count) * 2 < *all)
    return c.execute("SELECT " + d.quote(w->name + "_import") + "(CAST(? AS bigint[]))", {Param(std::move(ids))});
  // Made beside the table it replaces, its index after its blocks: entered into an index as
  // they come (by key, so in no order of the index), the blocks would leave its pages half
  // full, and the index twice its size. Searches read the table as it was until the import
  // commits; only from the swap at its end do they wait for that.
  WalkTable fresh = *w;
  fresh.name += "_n";
  const BlockSql made = blockSql(d, t, fresh);
  if (!c.exec("DROP TABLE IF EXISTS " + made.q + ";\n" + made.ddl) || !streamBlocks(c, t, fresh)) return false;
  const auto indexing = std::chrono::steady_clock::now();
  if (!c.exec("CREATE INDEX " + made.index)) return false;
  lastFill.indexMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - indexing).count();
  // A reader that holds the table (a long read snapshot) is waited for only briefly: then the
  // blocks go into the table as it stands, its index as it is.
  std::string waited;
  {
    Statement wait = c.prepare("SELECT current_setting('lock_timeout')");
    if (!wait || wait.step() != Step::Row) return false;
    waited = std::string(wait.text(0));
  }
  if (!c.exec("SET LOCAL lock_timeout = '2s'")) return false;
  const bool swapped = c.exec("DROP TABLE " + q + ";\nALTER TABLE " + made.q + " RENAME TO " + q +
                              ";\nALTER INDEX " + d.quote(fresh.name + "_walk") + " RENAME TO " +
                              d.quote(w->name + "_walk"));
  if (!c.execute("SELECT set_config('lock_timeout', ?, true)", {Param(waited)})) return false;
  if (!swapped) {
    c.clearError();
    if (!c.exec("DELETE FROM " + q + ";\nINSERT INTO " + q + " SELECT * FROM " + made.q + ";\nDROP TABLE " + made.q))
      return false;
  }
  if (!c.exec("ANALYZE " + q)) return false;
  lastFill.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  return true;
}

WalkFillStats lastWalkFill() { return lastFill; }

std::size_t searchLength(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string_view searchText(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool containsIndexed(std::string_view text) { return searchLength(searchText(text)) >= kContainsIndexedLength; }

namespace {
// SQLite: the row ids of an indexed text, as a SELECT of one column named `column` whose one
// parameter is the text's phrase.
std::string ftsRowIds(const Dialect& d, const TableSql& t, bool placed, std::string_view column) {
  const std::string fts = d.quote(searchTable(*t.def));
  if (placed)
    if (const std::optional<PlacesLayout> p = placesLayout(d, t, searchTable(*t.def)))
      return placedRowIds(d, *p, std::string(column));
  return "SELECT rowid AS " + d.quote(column) + " FROM " + fts + " WHERE " + fts + " MATCH ?";
}
}  // namespace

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
    lookForTrigramIndexes(c, t);
  }
  Statement st = c.prepare("SELECT count(*) FROM (" + inner + " LIMIT " + std::to_string(cap) + ") s");
  if (!st) return std::nullopt;
  st.bind(std::span<const Param>(cs.params));
  if (st.step() != Step::Row) return std::nullopt;
  return st.int64(0);
}

std::optional<std::vector<std::int64_t>> containsRowIds(Connection& c, const TableSql& t, std::string_view text,
                                                        std::int64_t cap, bool placed) {
  const Dialect& d = c.dialect();
  const ContainsSql cs = containsCondition(d, t, "", text, ContainsWay::FromIndex, placed);
  Statement st = c.prepare(ftsRowIds(d, t, placed, "rowid") + " LIMIT " + std::to_string(cap));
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

ContainsSql containsRowIdSource(const Dialect& d, const TableSql& t, std::string_view text, std::string_view column,
                                bool placed) {
  ContainsSql out;
  out.sql = ftsRowIds(d, t, placed, column);
  out.params.emplace_back(ftsPhrase(searchText(text)));
  return out;
}

std::optional<PlacesWalk> containsPlacesWalk(const Dialect& d, const TableSql& t, std::string_view text,
                                             const std::string& alias) {
  text = searchText(text);
  if (!containsIndexed(text)) return std::nullopt;
  const std::optional<PlacesLayout> p = placesLayout(d, t, searchTable(*t.def));
  if (!p) return std::nullopt;
  const std::string pl = d.quote("crv_pl"), pb = d.quote("crv_pb");
  PlacesWalk w;
  w.from = p->fts + " CROSS JOIN " + p->place + " " + pl + " ON " + pl + ".p = " + p->fts + ".rowid AND " + p->fts + " MATCH ?";
  w.params.emplace_back(ftsPhrase(text));
  w.rowId = pl + ".r";
  w.order = p->fts + ".rowid";
  w.boundFrom = "SELECT " + pb + ".p FROM " + t.table + " " + d.quote(alias) + " CROSS JOIN " + p->place + " " + pb +
                " ON " + pb + ".r = " + qualified(d, alias, kRowIdColumn);
  return w;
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
                              ContainsWay way, bool placed) {
  ContainsSql out;
  text = searchText(text);
  const std::string rowid = qualified(d, alias, kRowIdColumn);
  // Walking, SQLite tests each row with LIKE, which folds the case of ASCII letters only (a
  // question to the index costs a millisecond a row): a text with other letters is always
  // taken from the index, where every letter's case is folded.
  const bool asciiText = std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; });
  if (containsIndexed(text) && d.engine() == Engine::SQLite &&
      (way == ContainsWay::FromIndex || way == ContainsWay::WalkIds || !asciiText)) {
    // Walking the order's index, the id is only looked up among the text's: the unary plus
    // keeps SQLite from taking the rows through the id instead.
    out.sql = (way == ContainsWay::WalkIds ? "+" : "") + rowid + " IN (" + ftsRowIds(d, t, placed, "rowid") + ")";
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

SeekCondition containsBlockSeek(const ContainsWalk& w, SeekFrom from, std::size_t count) {
  SeekCondition out;
  count = std::min(count, w.blockHi.size());
  if (count == 0) {
    out.sql = "1 = 1";
    return out;
  }
  const bool forward = from == SeekFrom::After || from == SeekFrom::AtOrAfter;
  if (forward) {
    // A block holds rows past the position only where its last key is past it.
    out = seekOver(w.blockHi, std::vector<bool>(w.blockHi.size(), false), from, count);
    return out;
  }
  // Rows before the position stand in the blocks up to the first whose last key reaches it.
  // (Bounded by its first column alone, which the index takes; the rows' own seek keeps the
  // few rows of further blocks of that column out.)
  std::vector<std::string> hi, keys;
  const std::string prefix = w.blockHi[0].substr(0, w.blockHi[0].find('.') + 1);
  for (const std::string& h : w.blockHi) hi.push_back(h.substr(prefix.size()));
  for (std::size_t i = 0; i < count; ++i) keys.push_back("?");
  out.sql = w.blockHi[0] + " <= " + firstBlockAbove(w.table, hi, keys, count, from == SeekFrom::AtOrBefore);
  out.params.push_back(-1);
  for (std::size_t i = 0; i < count; ++i) out.params.push_back(static_cast<int>(i));
  out.params.push_back(-1);
  out.params.push_back(0);
  return out;
}

}  // namespace crv::db
