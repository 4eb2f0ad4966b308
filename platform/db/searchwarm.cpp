#include "platform/db/searchwarm.h"

#include <string>

#include "platform/db/access_impl.h"
#include "platform/db/file.h"
#include "platform/db/search.h"
#include "platform/db/view.h"

namespace crv::db {

namespace {

// The first few characters of the table's first row's first searched field, folded by
// nothing: a text the search finds at least once ("" where the table is empty or the field
// too short). Four characters, so a text of more than one trigram is met where a common one is.
std::string textOfFirstRow(Connection& c, const TableSql& t) {
  const TableDef::SearchPart& part = t.def->searchLines.front().front();
  const Dialect& d = c.dialect();
  Statement st = c.prepare("SELECT " + d.quote(t.column(part.field).name) + " FROM " + t.table + " ORDER BY " +
                           d.quote(kRowIdColumn) + " LIMIT 1");
  if (!st || st.step() != Step::Row) return {};
  const std::string_view all = searchText(st.text(0));
  std::string text;
  std::size_t chars = 0;
  for (char ch : all) {
    const bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    if (starts && ++chars > 4) break;
    text += ch;
  }
  return containsIndexed(text) ? text : std::string();
}

// Every page of a b-tree read once (SQLite counts a b-tree's rows page by page).
bool readPages(Connection& c, const std::string& from) {
  return c.queryInt("SELECT count(*) FROM " + from).has_value();
}

}  // namespace

bool warmSearch(const File& table, const Key& order) {
  const TableDef& def = table.table();
  if (def.searchLines.empty()) return true;
  Connection* c = connection();
  if (!c) return false;
  const TableSql& t = tableSql(def, c->engine());
  if (!ensureTable(*c, def)) return false;
  if (c->engine() == Engine::SQLite) {
    const Dialect& d = c->dialect();
    const KeySql& ks = t.keys[static_cast<std::size_t>(order.index)];
    // (The index of a key of only some rows answers only for them: its pages are left to the
    // search.)
    if (!readPages(*c, t.table + " NOT INDEXED") || !readPages(*c, d.quote(containsIndexData(def)) + " NOT INDEXED") ||
        (ks.optWhere.empty() && !readPages(*c, t.table + " INDEXED BY " + d.quote(ks.indexName))))
      return failFromDb(*c, def.name, &t);
  }
  const std::string text = textOfFirstRow(*c, t);
  if (text.empty()) return !c->lastError() || failFromDb(*c, def.name, &t);
  View v(table);
  if (!v.setOrder(order)) return false;
  v.setContains(text);
  constexpr int kPage = 51;
  v.setBatchSize(kPage);
  v.askFarEnd(true);
  if (!v.open()) return false;
  v.fetch(kPage, true, [] {});
  v.close();
  return true;
}

}  // namespace crv::db
