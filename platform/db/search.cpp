// The "contains" search: the index that answers it on each engine, kept in step with its table
// by the engine itself, and the condition a view sends for it.
//
// SQLite: an external-content FTS5 table with the trigram tokenizer over the table's search
// fields, filled by triggers on every insert, update and delete; a phrase query of the text
// matches exactly the rows whose fields contain it, in any case. PostgreSQL: a GIN trigram
// index (pg_trgm) on each search field, which answers ILIKE '%text%'. Texts shorter than a
// trigram cannot use either index; they are matched by LIKE over a bounded slice of the
// table, so a short text never turns into a read of every row.
#include <algorithm>
#include <optional>

#include "platform/db/access_impl.h"
#include "platform/db/search.h"

namespace crv::db {

namespace {

std::string searchTable(const TableDef& def) { return def.name + "_crv_search"; }

std::vector<std::string> searchColumns(const TableSql& t) {
  std::vector<std::string> out;
  for (int f : t.def->searchFields) out.push_back(t.column(f).name);
  return out;
}

// The columns the engine has for `name` (a table or an FTS table); empty when there is none.
std::vector<std::string> columnsOf(Connection& c, const std::string& name) {
  std::vector<std::string> out;
  Statement st = c.prepare("SELECT name FROM pragma_table_info(?)");
  if (!st) return out;
  st.bind({Param(name)});
  st.forEach([&](const Statement& row) { out.emplace_back(row.text(0)); });
  return out;
}

bool makeSqliteSearch(Connection& c, const TableSql& t) {
  const Dialect& d = c.dialect();
  const std::string fts = searchTable(*t.def);
  const std::vector<std::string> cols = searchColumns(t);
  const std::vector<std::string> have = columnsOf(c, fts);
  if (c.lastError()) return false;
  if (have == cols) return true;

  // New, or its fields changed: made afresh and filled from the table's rows.
  std::string list, newList, oldList, changed;
  for (const std::string& col : cols) {
    const bool first = list.empty();
    list += (first ? "" : ", ") + d.quote(col);
    newList += (first ? "" : ", ") + std::string("new.") + d.quote(col);
    oldList += (first ? "" : ", ") + std::string("old.") + d.quote(col);
    changed += (first ? "" : " OR ") + std::string("old.") + d.quote(col) + " IS NOT new." + d.quote(col);
  }
  const std::string q = d.quote(fts);
  const std::string rowid = d.quote(kRowIdColumn);
  const std::string insertNew = "INSERT INTO " + q + " (rowid, " + list + ") VALUES (new." + rowid + ", " + newList + ");";
  const std::string deleteOld =
      "INSERT INTO " + q + " (" + q + ", rowid, " + list + ") VALUES ('delete', old." + rowid + ", " + oldList + ");";
  std::string ddl;
  for (const char* suffix : {"_ai", "_ad", "_au"}) ddl += "DROP TRIGGER IF EXISTS " + d.quote(fts + suffix) + ";\n";
  ddl += "DROP TABLE IF EXISTS " + q + ";\n";
  ddl += "CREATE VIRTUAL TABLE " + q + " USING fts5(" + list + ", content=" + d.quote(t.def->name) +
         ", content_rowid=" + rowid + ", tokenize='trigram');\n";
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
  for (const std::string& col : searchColumns(t)) {
    ddl += "CREATE INDEX IF NOT EXISTS " + d.quote(searchTable(*t.def) + "_" + col) + " ON " + t.table +
           " USING gin (" + d.quote(col) + " " + d.quote(*schema) + ".gin_trgm_ops);\n";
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
  if (t.def->searchFields.empty()) return true;
  return c.engine() == Engine::SQLite ? makeSqliteSearch(c, t) : makePostgresSearch(c, t);
}

ContainsSql containsCondition(const Dialect& d, const TableSql& t, std::string_view alias, std::string_view text) {
  ContainsSql out;
  text = searchText(text);
  const std::vector<std::string> cols = searchColumns(t);
  const std::string rowid = qualified(d, alias, kRowIdColumn);
  const char* like = d.engine() == Engine::SQLite ? " LIKE ? ESCAPE '\\'" : " ILIKE ? ESCAPE '\\'";
  if (containsIndexed(text) && d.engine() == Engine::SQLite) {
    std::string phrase = "\"";
    for (char ch : text) phrase += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    phrase += "\"";
    const std::string fts = d.quote(searchTable(*t.def));
    out.sql = rowid + " IN (SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH ?)";
    out.params.emplace_back(std::move(phrase));
    return out;
  }
  const std::string pattern = likeAnywhere(text);
  std::string any;
  for (const std::string& col : cols) {
    any += (any.empty() ? "" : " OR ") + qualified(d, containsIndexed(text) ? alias : "", col) + like;
    out.params.emplace_back(pattern);
  }
  if (containsIndexed(text)) {
    out.sql = "(" + any + ")";
    return out;
  }
  // Too short for a trigram: the first rows of the table in entry order, and no more.
  std::string list = d.quote(kRowIdColumn);
  for (const std::string& col : cols) list += ", " + d.quote(col);
  out.sql = rowid + " IN (SELECT " + d.quote(kRowIdColumn) + " FROM (SELECT " + list + " FROM " + t.table +
            " ORDER BY " + d.quote(kRowIdColumn) + " LIMIT " + std::to_string(kContainsScanLimit) + ") s WHERE " +
            any + ")";
  out.limited = true;
  return out;
}

}  // namespace crv::db
