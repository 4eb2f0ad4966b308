#include "bench/customer_pages.h"

#include <algorithm>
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

namespace {
// The search's line of a customer, its columns reached by `row` ("", "r.").
std::string searchLine(const std::string& row) {
  const auto opt = [&](const char* c) {
    return "CASE WHEN " + row + "\"" + c + "\" <> '' THEN ', ' || " + row + "\"" + c + "\" ELSE '' END";
  };
  return "(" + row + "\"CustomerName\" || ' ' || " + row + "\"Address\" || " + opt("Address2") + " || " + opt("City") +
         " || " + opt("State") + " || ' ' || " + row + "\"Zip\")";
}
}  // namespace

// PostgreSQL: the walk the program's search makes, by hand, without its upkeep (the rows
// changed since the blocks were made, kept beside them, and the bounds of where the text's
// rows can stand): the text's trigrams counted from their first blocks; the blocks of the
// rarest walked in the list's order, their rows kept to those a second trigram's blocks over
// the same names hold too where the rarest is common, each row read and tested for the text;
// and the last row holding it (the list's far end), walked from the other end.
int CustomerPages::walkSearch(const std::string& text, int rows) {
  const db::Dialect& d = conn_.dialect();
  if (walkTable_.empty()) {
    db::Statement st = conn_.prepare(
        "SELECT table_name FROM information_schema.columns WHERE table_schema = current_schema() AND table_name "
        "LIKE 'ARCUST\\_crv\\_search\\_w\\_%' AND column_name = 'lo_crv_rowid'");
    if (st && st.step() == db::Step::Row) walkTable_ = d.quote(std::string(st.text(0)));
    if (walkTable_.empty()) {
      std::fprintf(stderr, "raw SQL: the search's walk table is not there\n");
      std::abort();
    }
  }
  const std::string& w = walkTable_;
  const std::string hi = "\"hi_crv_ci_CustomerName\", \"hi_CustomerID\", \"hi_crv_rowid\"";
  const auto cols = [&](const std::string& a, const std::string& dir) {
    return a + ".\"hi_crv_ci_CustomerName\"" + dir + ", " + a + ".\"hi_CustomerID\"" + dir + ", " + a + ".\"hi_crv_rowid\"" +
           dir;
  };
  // The trigrams, each with its entries from no more than the first blocks that hold the cap.
  constexpr int kCap = 2000, kCapBlocks = kCap / 48 + 1;
  struct Gram {
    std::int64_t g, at;
    double entries;
  };
  std::vector<Gram> grams;
  {
    db::Statement st = conn_.prepare(
        "WITH t AS (SELECT hashtext(substr(x.l, i, 3)) AS g, min(i) AS p FROM (SELECT " +
        d.searchFold("CAST(? AS text)") + " AS l) x, generate_series(1, length(x.l) - 2) i GROUP BY 1) "
        "SELECT t.g, t.p, c.n, c.b FROM t CROSS JOIN LATERAL (SELECT COALESCE(sum(cardinality(s.ids)), 0) AS n, "
        "count(*) AS b FROM (SELECT ids FROM " + w + " s WHERE s.g = t.g ORDER BY " + cols("s", "") + " LIMIT " +
        std::to_string(kCapBlocks) + ") s) c");
    if (!st) {
      std::fprintf(stderr, "raw SQL: %s\n", conn_.lastError().detail.c_str());
      std::abort();
    }
    st.bind(1, text);
    while (st.step() == db::Step::Row)
      grams.push_back({st.int64(0), st.int64(1),
                       static_cast<double>(st.int64(3) >= kCapBlocks ? std::max<std::int64_t>(st.int64(2), kCap)
                                                                     : st.int64(2))});
  }
  if (grams.empty()) return 0;
  std::sort(grams.begin(), grams.end(),
            [](const Gram& a, const Gram& b) { return a.entries != b.entries ? a.entries < b.entries : a.at < b.at; });
  // The second: where the rarest is common, the rarest of the others that does not overlap it.
  const Gram* second = nullptr;
  for (std::size_t i = 1; grams[0].entries >= kCap && i < grams.size() && !second; ++i)
    if (grams[i].at >= grams[0].at + 3 || grams[i].at + 3 <= grams[0].at) second = &grams[i];
  if (!second && grams[0].entries >= kCap && grams.size() > 1) second = &grams[1];
  const std::string ids =
      second ? "ARRAY(SELECT unnest(b.ids) INTERSECT SELECT unnest(b2.ids) FROM " + w + " b2 WHERE b2.g = ? AND (" +
                   cols("b2", "") + ") >= (b.\"lo_crv_ci_CustomerName\", b.\"lo_CustomerID\", b.\"lo_crv_rowid\") AND "
                   "b2.\"hi_crv_ci_CustomerName\" <= COALESCE((SELECT x.\"hi_crv_ci_CustomerName\" FROM " + w +
                   " x WHERE x.g = ? AND (" + cols("x", "") + ") >= (" + cols("b", "") + ") ORDER BY " + cols("x", "") +
                   " LIMIT 1), b.\"hi_crv_ci_CustomerName\"))"
             : std::string("b.ids");
  const std::string from = " FROM " + w + " b CROSS JOIN LATERAL unnest(" + ids +
                           ") e(id) JOIN \"ARCUST\" r ON r.\"crv_rowid\" = e.id WHERE b.g = ? AND " +
                           d.searchCollated(searchLine("r.")) +
                           " ILIKE ? AND r.\"CustomerID\" <> 0 AND (r.\"Active\" = 1 OR r.\"Active\" <> 1) ORDER BY ";
  const std::string rowOrder = "r.\"crv_ci_CustomerName\", r.\"CustomerID\", r.\"crv_rowid\"";
  auto run = [&](const std::string& sql, int limit) {
    db::Statement st = conn_.prepare(sql);
    if (!st) {
      std::fprintf(stderr, "raw SQL: %s\n", conn_.lastError().detail.c_str());
      std::abort();
    }
    int at = 1;
    if (second) {
      st.bind(at++, second->g);
      st.bind(at++, second->g);
    }
    st.bind(at++, grams[0].g);
    st.bind(at++, "%" + text + "%");
    return read(st, limit);
  };
  const int page = run("SELECT r.\"crv_rowid\", r.\"crv_version\", r.\"crv_ci_CustomerName\", r.\"CustomerID\", "
                       "r.\"CustomerName\", r.\"Address\", r.\"Address2\", r.\"City\", r.\"State\", r.\"Zip\", r.\"Active\"" +
                           from + cols("b", "") + ", " + rowOrder + " LIMIT " + std::to_string(rows + 1),
                       rows);
  const std::string back = "r.\"crv_ci_CustomerName\" DESC, r.\"CustomerID\" DESC, r.\"crv_rowid\" DESC";
  run("SELECT r.\"crv_rowid\", r.\"crv_version\", r.\"crv_ci_CustomerName\", r.\"CustomerID\"" + from +
          cols("b", " DESC") + ", " + back + " LIMIT 1",
      0);
  return page;
}

int CustomerPages::search(const std::string& text, int rows) {
  const db::Dialect& d = conn_.dialect();
  const bool sqlite = d.engine() == db::Engine::SQLite;
  if (!sqlite && text.size() >= 3) return walkSearch(text, rows);
  const std::string line = searchLine("");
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
