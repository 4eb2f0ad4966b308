// The "contains" search: the index that answers it on each engine, kept in step with its table
// by the engine itself, and the condition a view sends for it.
//
// Each search entry of the table's declaration is one text: a field, or a line of fields with
// their joints, written as one SQL expression. SQLite: an external-content FTS5 table with the
// trigram tokenizer, one column per entry, over a view of the table that gives those texts,
// filled by triggers on every insert, update and delete; a phrase query of the text matches
// exactly the rows whose texts contain it, in any case. PostgreSQL: a GIN trigram index
// (pg_trgm) on each entry's expression, which answers ILIKE '%text%'. Texts shorter than a
// trigram cannot use either index; they are matched by LIKE over a bounded slice of the
// table, so a short text never turns into a read of every row.
#include <algorithm>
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
  if (have == view) return true;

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
  return c.exec(ddl);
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

bool makePostgresSearch(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::optional<std::string> schema = trigramSchema(c);
  if (!schema) return false;
  std::string ddl;
  for (const auto& line : t.def->searchLines) {
    // Named after its expression, so a changed declaration gets an index of its own.
    const std::string expr = lineSql(d, t, line, "");
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : expr) h = (h ^ ch) * 16777619u;
    char buf[12];
    std::snprintf(buf, sizeof buf, "_%08x", h);
    ddl += "CREATE INDEX IF NOT EXISTS " + d.quote(searchTable(*t.def) + buf) + " ON " + t.table + " USING gin ((" +
           expr + ") " + d.quote(*schema) + ".gin_trgm_ops);\n";
  }
  return c.exec(ddl);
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
  if (containsIndexed(text) && d.engine() == Engine::SQLite && (way == ContainsWay::FromIndex || !asciiText)) {
    const std::string fts = d.quote(searchTable(*t.def));
    out.sql = rowid + " IN (SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH ?)";
    out.params.emplace_back(ftsPhrase(text));
    return out;
  }
  const char* like = d.engine() == Engine::SQLite ? " LIKE ? ESCAPE '\\'" : " ILIKE ? ESCAPE '\\'";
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
