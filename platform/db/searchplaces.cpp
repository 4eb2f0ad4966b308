// SQLite's contains search keyed by place: see searchplaces.h.
#include "platform/db/searchplaces.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/access_impl.h"

namespace crv::db {

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& s : parts) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// The key's columns of the row reached by `row` ("t.", "new."), as a row value.
std::string keyOf(const Dialect& d, const PlacesLayout& p, const std::string& row) {
  std::vector<std::string> cols;
  for (const std::string& k : p.key) cols.push_back(row + d.quote(k));
  return std::string("(").append(joined(cols)).append(")");
}

// The key's columns of `t.` in the order, each followed by `dir`.
std::string keyOrder(const Dialect& d, const PlacesLayout& p, const std::string& row, const char* dir) {
  std::vector<std::string> cols;
  for (const std::string& k : p.key) cols.push_back(row + d.quote(k) + dir);
  return joined(cols);
}

std::string placingColumn(std::size_t i) { return std::string("c").append(std::to_string(i + 1)); }

}  // namespace

std::optional<PlacesLayout> placesLayout(const Dialect& d, const TableSql& t, const std::string& ftsName) {
  if (d.engine() != Engine::SQLite) return std::nullopt;
  const int key = containsWalkKey(*t.def);
  if (key < 0) return std::nullopt;
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  // A neighbour is found through the key's index: a partial one does not hold every row.
  if (!ks.optWhere.empty() || std::any_of(ks.descending.begin(), ks.descending.end(), [](bool b) { return b; }))
    return std::nullopt;
  PlacesLayout p;
  p.name = ftsName;
  p.fts = d.quote(ftsName);
  p.placeName = ftsName + "_place";
  p.place = d.quote(p.placeName);
  p.gap = d.quote(ftsName + "_gap");
  p.defer = d.quote(ftsName + "_defer");
  p.placing = d.quote(ftsName + "_placing");
  // The view's order: the key's columns, which end with the row id unless the key is unique.
  p.key = ks.columns;
  return p;
}

std::string placesSourceSelect(const Dialect& d, const TableSql& t, const PlacesLayout& p,
                               const std::vector<std::string>& columns, const PlaceTexts& texts) {
  std::string cols;
  const std::vector<std::string> values = texts("t.");
  for (std::size_t i = 0; i < values.size() && i < columns.size(); ++i) cols += ", " + values[i] + " AS " + d.quote(columns[i]);
  return "SELECT pl.p AS " + d.quote("crv_place") + cols + " FROM " + p.place + " pl JOIN " + t.table + " t ON t." +
         d.quote(kRowIdColumn) + " = pl.r";
}

std::string placedRowIds(const Dialect& d, const PlacesLayout& p, const std::string& column) {
  return "SELECT pl.r AS " + d.quote(column) + " FROM " + p.fts + " CROSS JOIN " + p.place + " pl ON pl.p = " + p.fts +
         ".rowid WHERE " + p.fts + " MATCH ?";
}

namespace {

// Statements placing the row `new.r` whose key is `new.c1`... (the placing view's trigger).
std::string placingBody(const Dialect& d, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                        const PlaceTexts& texts) {
  const std::string rowid = d.quote(kRowIdColumn);
  const std::string gap = std::to_string(kPlaceGap);
  std::vector<std::string> newKey;
  for (std::size_t i = 0; i < p.key.size(); ++i) newKey.push_back("new." + d.quote(placingColumn(i)));
  const std::string key = "(" + joined(newKey) + ")";
  const std::string placed = " FROM " + t.table + " t CROSS JOIN " + p.place + " pl ON pl.r = t." + rowid;
  // The neighbours' places in the order (rows not placed yet are passed over).
  const std::string before = "(SELECT pl.p" + placed + " WHERE " + keyOf(d, p, "t.") + " < " + key + " ORDER BY " +
                             keyOrder(d, p, "t.", " DESC") + " LIMIT 1)";
  const std::string after = "(SELECT pl.p" + placed + " WHERE " + keyOf(d, p, "t.") + " > " + key + " ORDER BY " +
                            keyOrder(d, p, "t.", "") + " LIMIT 1)";
  std::string body = "INSERT OR REPLACE INTO " + p.place + " (r, p) SELECT new.r, CASE WHEN a IS NULL AND b IS NULL THEN " +
                     gap + " WHEN a IS NULL THEN b - " + gap + " WHEN b IS NULL THEN a + " + gap +
                     " ELSE a + (b - a) / 2 END FROM (SELECT " + before + " AS a, " + after + " AS b);\n";
  // Halfway lands on the place before where the two are adjacent: the rows around are spread
  // out, as few as have room between the places either side of them (a window of `w` rows
  // each side; where even the widest is crowded, every row).
  const std::string at = "(SELECT p AS at FROM " + p.place + " WHERE r = new.r) x WHERE NOT EXISTS (SELECT 1 FROM " +
                         p.gap + ") AND (SELECT count(*) FROM " + p.place + " WHERE p = x.at) > 1 LIMIT 1";
  for (const char* w : {"32", "1024", ""}) {
    const bool all = *w == '\0';
    const std::string lr = all ? "NULL" : "(SELECT p FROM " + p.place + " WHERE p < x.at ORDER BY p DESC LIMIT 1 OFFSET " + w + ")";
    const std::string hr = all ? "NULL" : "(SELECT p FROM " + p.place + " WHERE p > x.at ORDER BY p LIMIT 1 OFFSET " + w + ")";
    const std::string n = "(SELECT count(*) FROM " + p.place + " WHERE p > coalesce(lr, (SELECT min(p) - 1 FROM " + p.place +
                          ")) AND p < coalesce(hr, (SELECT max(p) + 1 FROM " + p.place + ")))";
    body += "INSERT INTO " + p.gap + " (lo, hi, step) SELECT lo, hi, (hi - lo) / (n + 1) FROM (SELECT coalesce(lr, (SELECT min(p) FROM " +
            p.place + ") - " + gap + " * (n + 1)) AS lo, coalesce(hr, (SELECT max(p) FROM " + p.place + ") + " + gap +
            " * (n + 1)) AS hi, n FROM (SELECT lr, hr, " + n + " AS n FROM (SELECT " + lr + " AS lr, " + hr + " AS hr FROM " +
            at + ") LIMIT 1) LIMIT 1)" + (all ? "" : " WHERE (hi - lo) / (n + 1) >= 4") + ";\n";
  }
  const std::string window = " FROM " + p.gap + " g CROSS JOIN " + p.place + " pl ON pl.p > g.lo AND pl.p < g.hi CROSS JOIN " +
                             t.table + " t ON t." + rowid + " = pl.r";
  const std::string textsT = joined(texts("t."));
  body += "INSERT INTO " + p.fts + " (" + p.fts + ", rowid, " + cols + ") SELECT 'delete', pl.p, " + textsT + window +
          " WHERE pl.r <> new.r;\n";
  body += "UPDATE " + p.place + " SET p = x.np FROM (SELECT pl.r AS r, g.lo + g.step * row_number() OVER (ORDER BY pl.p, " +
          keyOrder(d, p, "t.", "") + ") AS np" + window + ") x WHERE " + p.place + ".r = x.r;\n";
  body += "INSERT INTO " + p.fts + " (rowid, " + cols + ") SELECT pl.p, " + textsT + window + " WHERE pl.r <> new.r;\n";
  body += "DELETE FROM " + p.gap + ";\n";
  body += "INSERT INTO " + p.fts + " (rowid, " + cols + ") SELECT pl.p, " + textsT + " FROM " + p.place +
          " pl CROSS JOIN " + t.table + " t ON t." + rowid + " = pl.r WHERE pl.r = new.r;\n";
  return body;
}

std::string placingInsert(const Dialect& d, const PlacesLayout& p) {
  std::string cols = "r";
  for (std::size_t i = 0; i < p.key.size(); ++i) cols += ", " + d.quote(placingColumn(i));
  return "INSERT INTO " + p.placing + " (" + cols + ") ";
}

}  // namespace

std::string placesDdl(const Dialect& d, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                      const PlaceTexts& texts) {
  const std::string rowid = d.quote(kRowIdColumn);
  const std::string& ftsName = p.name;
  std::string ddl;
  ddl += "CREATE TABLE " + p.place + " (r INTEGER PRIMARY KEY, p INTEGER NOT NULL);\n";
  ddl += "CREATE INDEX " + d.quote(p.placeName + "_p") + " ON " + p.place + " (p);\n";
  ddl += "CREATE TABLE " + p.gap + " (lo INTEGER, hi INTEGER, step INTEGER);\n";
  ddl += "CREATE TABLE " + p.defer + " (x INTEGER);\n";
  std::string viewCols = "NULL AS r";
  std::vector<std::string> newKey;
  for (std::size_t i = 0; i < p.key.size(); ++i) {
    viewCols += ", NULL AS " + d.quote(placingColumn(i));
    newKey.push_back("new." + d.quote(p.key[i]));
  }
  ddl += "CREATE VIEW " + p.placing + " AS SELECT " + viewCols + " WHERE 0;\n";
  ddl += "CREATE TRIGGER " + d.quote(ftsName + "_placing_io") + " INSTEAD OF INSERT ON " + p.placing + " BEGIN\n" +
         placingBody(d, t, p, cols, texts) + "END;\n";
  // What moves a row: its key (or, never in practice, its id).
  std::string moved = "old." + rowid + " IS NOT new." + rowid;
  for (const std::string& k : p.key) moved += " OR old." + d.quote(k) + " IS NOT new." + d.quote(k);
  std::string changed = moved;
  for (const auto& line : t.def->searchLines)
    for (const TableDef::SearchPart& sp : line) {
      const std::string col = d.quote(t.column(sp.field).name);
      changed += " OR old." + col + " IS NOT new." + col;
    }
  const std::string oldTexts = joined(texts("old.")), newTexts = joined(texts("new."));
  const std::string deleteOld = "INSERT INTO " + p.fts + " (" + p.fts + ", rowid, " + cols + ") SELECT 'delete', p, " +
                                oldTexts + " FROM " + p.place + " WHERE r = old." + rowid + ";";
  const std::string placeNew = placingInsert(d, p) + "SELECT new." + rowid + ", " + joined(newKey);
  ddl += "CREATE TRIGGER " + d.quote(ftsName + "_ai") + " AFTER INSERT ON " + t.table + " WHEN NOT EXISTS (SELECT 1 FROM " +
         p.defer + ") BEGIN " + placeNew + "; END;\n";
  ddl += "CREATE TRIGGER " + d.quote(ftsName + "_ad") + " AFTER DELETE ON " + t.table + " BEGIN " + deleteOld +
         " DELETE FROM " + p.place + " WHERE r = old." + rowid + "; END;\n";
  // A row not placed yet (an import's, until it ends) stays so; a placed row whose key moved
  // takes a new place, its entries with it; else its entries go back at its place.
  ddl += "CREATE TRIGGER " + d.quote(ftsName + "_au") + " AFTER UPDATE ON " + t.table + " WHEN " + changed + " BEGIN " +
         deleteOld + " " + placeNew + " WHERE (" + moved + ") AND EXISTS (SELECT 1 FROM " + p.place + " WHERE r = old." +
         rowid + "); DELETE FROM " + p.place + " WHERE r = old." + rowid + " AND old." + rowid + " IS NOT new." + rowid +
         "; INSERT INTO " + p.fts + " (rowid, " + cols + ") SELECT p, " + newTexts + " FROM " + p.place + " WHERE r = new." +
         rowid + " AND NOT (" + moved + "); END;\n";
  return ddl;
}

namespace {
// The memory the index gathers its entries in before it writes them out as a segment: much
// while many rows are indexed in one statement, FTS5's own default otherwise.
std::string bulkIndexing(const PlacesLayout& p, bool on) {
  return "INSERT INTO " + p.fts + " (" + p.fts + ", rank) VALUES ('hashsize', " +
         std::to_string(on ? kBulkIndexMemory : kIndexMemory) + ");\n";
}
// Every segment of the index merged into one.
std::string oneSegment(const PlacesLayout& p) { return "INSERT INTO " + p.fts + " (" + p.fts + ") VALUES ('optimize');\n"; }
}  // namespace

std::string placesFill(const Dialect& d, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                       const PlaceTexts& texts) {
  const std::string rowid = d.quote(kRowIdColumn);
  // Numbered in the order as they are read through the key's index (a window function's
  // numbering sorts them again in temporary storage, which ran out at a million rows).
  const std::string order = d.quote(p.name + "_order");
  // The index ends as one segment: a text's first page then reads one list per trigram from
  // its start. Filled a megabyte at a time, a million rows left 13 large segments, each
  // looked up for every trigram of every search (138 pages of index for the first page of
  // "main st" on a new connection, against 28), and the filling took twice as long.
  return "DROP TABLE IF EXISTS " + order + ";\nCREATE TABLE " + order + " (i INTEGER PRIMARY KEY, r INTEGER NOT NULL);\n" +
         "INSERT INTO " + order + " (r) SELECT " + rowid + " FROM " + t.table + " ORDER BY " + keyOrder(d, p, "", "") +
         ";\nDELETE FROM " + p.place + ";\nINSERT INTO " + p.place + " (r, p) SELECT r, " + std::to_string(kPlaceGap) +
         " * i FROM " + order + ";\nDROP TABLE " + order + ";\nINSERT INTO " + p.fts + " (" + p.fts +
         ") VALUES ('delete-all');\n" + bulkIndexing(p, true) + "INSERT INTO " + p.fts + " (rowid, " + cols +
         ") SELECT pl.p, " + joined(texts("t.")) + " FROM " + p.place + " pl CROSS JOIN " + t.table + " t ON t." + rowid +
         " = pl.r ORDER BY pl.p;\n" + oneSegment(p) + bulkIndexing(p, false);
}

std::optional<bool> placesThere(Connection& c, const TableSql& t) {
  if (c.engine() != Engine::SQLite) return false;
  const std::optional<PlacesLayout> p = placesLayout(c.dialect(), t, t.def->name + "_crv_search");
  if (!p) return false;
  Statement st = c.prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
  if (!st) return std::nullopt;
  st.bind({Param(p->placeName)});
  if (st.step() != Step::Row) return std::nullopt;
  return st.int64(0) > 0;
}

bool deferPlaces(Connection& c, const PlacesLayout& p, bool on) {
  return c.exec(on ? "INSERT INTO " + p.defer + " (x) VALUES (1)" : "DELETE FROM " + p.defer);
}

bool placeImportedRows(Connection& c, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                       const PlaceTexts& texts, const std::string& ids, std::size_t count) {
  const Dialect& d = c.dialect();
  if (!deferPlaces(c, p, false)) return false;
  const std::optional<std::int64_t> all = c.queryInt("SELECT count(*) FROM " + t.table);
  if (!all) return false;
  // Many against the rows there before: every row placed afresh, in one pass.
  if (static_cast<std::int64_t>(count) * 2 >= *all) return c.exec(placesFill(d, t, p, cols, texts));
  std::vector<std::string> key;
  for (const std::string& k : p.key) key.push_back(d.quote(k));
  const std::string rowid = d.quote(kRowIdColumn);
  // A large share of the table leaves segments about as large as the rest: merged into one,
  // as a whole pass leaves it (a few seconds at a million rows, against the import's minutes).
  const bool merge = static_cast<std::int64_t>(count) * 8 >= *all;
  return c.exec(bulkIndexing(p, true)) &&
         c.execute(placingInsert(d, p) + "SELECT " + rowid + ", " + joined(key) + " FROM " + t.table + " WHERE " + rowid +
                       " IN (SELECT value FROM json_each(?))",
                   {Param(ids)}) &&
         (!merge || c.exec(oneSegment(p))) && c.exec(bulkIndexing(p, false));
}

}  // namespace crv::db
