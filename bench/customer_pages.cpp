#include "bench/customer_pages.h"

#include <cstdio>
#include <cstdlib>

#include "platform/db/engine.h"

namespace crv::bench {

namespace {
// The rows the list shows with both of its check boxes ticked, as it opens in a new folder:
// the active customers and the inactive ones.
const std::string kShown = "(\"Active\" = 1 OR \"Active\" = 0)";
}  // namespace

int CustomerPages::first(int rows) { return page("", false, {}, rows); }

int CustomerPages::next(int rows) {
  return page(" AND (\"crv_ci_CustomerName\", \"CustomerID\", \"crv_rowid\") > (?, ?, ?)", false,
              {name_, id_, rowId_}, rows);
}

int CustomerPages::last(int rows) { return page("", true, {}, rows); }

int CustomerPages::from(const std::string& name, int rows) {
  return page(" AND \"crv_ci_CustomerName\" >= ?", false, {db::foldCase(name)}, rows);
}

int CustomerPages::locate(const std::string& name, int rows) {
  const std::string columns =
      "\"crv_rowid\", \"crv_version\", \"crv_ci_CustomerName\", \"CustomerID\", \"CustomerName\", \"Address\", "
      "\"Contact\", \"ExternalID\", \"Phone\", \"Email\", \"Active\"";
  db::Statement st = conn_.prepare(
      "SELECT " + columns +
      ", CASE WHEN EXISTS (SELECT 1 FROM \"ARCUST\" WHERE " + kShown + " AND \"crv_ci_CustomerName\" < ?) "
      "THEN 1 ELSE 0 END FROM \"ARCUST\" WHERE " + kShown + " AND \"crv_ci_CustomerName\" >= ? ORDER BY "
      "\"crv_ci_CustomerName\", \"CustomerID\", \"crv_rowid\" LIMIT " + std::to_string(rows + 1));
  if (!st) {
    std::fprintf(stderr, "raw SQL: %s\n", conn_.lastError().detail.c_str());
    std::abort();
  }
  const std::string folded = db::foldCase(name);
  st.bind(1, folded);
  st.bind(2, folded);
  return read(st, rows);
}

int CustomerPages::search(const std::string& text, int rows) {
  const db::Dialect& d = conn_.dialect();
  const bool sqlite = d.engine() == db::Engine::SQLite;
  const auto opt = [](const char* c) {
    return std::string("CASE WHEN \"") + c + "\" <> '' THEN ', ' || \"" + c + "\" ELSE '' END";
  };
  const std::string line = "(\"CustomerName\" || ' ' || \"Address\" || " + opt("Address2") + " || " + opt("City") +
                           " || " + opt("State") + " || ' ' || \"Zip\")";
  const std::string shown = " AND \"CustomerID\" <> 0 AND (\"Active\" = 1 OR \"Active\" <> 1)";
  const std::string select =
      "SELECT \"ARCUST\".\"crv_rowid\", \"crv_version\", \"CustomerID\", \"CustomerName\", \"Address\", "
      "\"Address2\", \"City\", \"State\", \"Zip\", \"Active\"";
  // SQLite: where its index is keyed by each customer's place in the name order, the text's
  // first places, each read back to its row; else the index's row ids, sorted by name.
  const bool placed =
      sqlite && conn_.queryInt("SELECT count(*) FROM sqlite_schema WHERE name = 'ARCUST_crv_search_place'").value_or(0) > 0;
  db::Statement st = conn_.prepare(
      placed ? select +
                   " FROM \"ARCUST_crv_search\" CROSS JOIN \"ARCUST_crv_search_place\" pl ON pl.p = "
                   "\"ARCUST_crv_search\".rowid CROSS JOIN \"ARCUST\" ON \"ARCUST\".\"crv_rowid\" = pl.r WHERE "
                   "\"ARCUST_crv_search\" MATCH ?" + shown + " ORDER BY \"ARCUST_crv_search\".rowid LIMIT " +
                   std::to_string(rows + 1)
             : select + " FROM \"ARCUST\" WHERE " +
                   (sqlite ? std::string("\"crv_rowid\" IN (SELECT rowid FROM \"ARCUST_crv_search\" WHERE "
                                         "\"ARCUST_crv_search\" MATCH ?)")
                           : d.searchCollated(line) + " ILIKE ?") +
                   shown + " ORDER BY \"crv_ci_CustomerName\", \"CustomerID\", \"crv_rowid\" LIMIT " +
                   std::to_string(rows + 1));
  if (!st) {
    std::fprintf(stderr, "raw SQL: %s\n", conn_.lastError().detail.c_str());
    std::abort();
  }
  st.bind(1, sqlite ? "\"" + text + "\"" : "%" + text + "%");
  return read(st, rows);
}

int CustomerPages::page(const std::string& where, bool backwards, std::vector<std::string> text, int rows) {
  const char* dir = backwards ? " DESC" : "";
  db::Statement st = conn_.prepare(
      "SELECT \"crv_rowid\", \"crv_version\", \"crv_ci_CustomerName\", \"CustomerID\", \"CustomerName\", "
      "\"Address\", \"Contact\", \"ExternalID\", \"Phone\", \"Email\", \"Active\" FROM \"ARCUST\" "
      "WHERE " + kShown +
      where + " ORDER BY \"crv_ci_CustomerName\"" + dir + ", \"CustomerID\"" + dir + ", \"crv_rowid\"" + dir +
      " LIMIT ?");
  if (!st) {
    std::fprintf(stderr, "raw SQL: %s\n", conn_.lastError().detail.c_str());
    std::abort();
  }
  int index = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0) {
      st.bind(index++, text[i]);
    } else {
      st.bind(index++, static_cast<std::int64_t>(std::stoll(text[i])));
    }
  }
  // A row more than the page, as the list reads: whether rows lie beyond it.
  st.bind(index, rows + 1);
  return read(st, rows);
}

int CustomerPages::read(db::Statement& st, int rows) {
  int read = 0;
  while (st.step() == db::Step::Row) {
    // Each column in the type it stores, as the list reads it.
    for (int c = 0; c < st.columnCount(); ++c) {
      switch (st.type(c)) {
        case db::Param::Type::Int: sink_ += st.int64(c); break;
        case db::Param::Type::Real: sink_ += static_cast<std::int64_t>(st.real(c)); break;
        default: sink_ += static_cast<std::int64_t>(st.text(c).size()); break;
      }
    }
    // The next page starts after the page's last row, not after the row more.
    if (read < rows) {
      name_ = std::string(st.text(2));
      id_ = std::to_string(st.int64(3));
      rowId_ = std::to_string(st.int64(0));
    }
    ++read;
  }
  return read;
}

}  // namespace crv::bench
