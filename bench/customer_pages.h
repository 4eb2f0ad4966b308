#pragma once
// The raw SQL of the customer list's pages (the customers by name, active and inactive, as
// the list shows them when it opens), for the benchmarks that set the program's times next
// to the query's own: one prepared statement per page, a row more than the page (whether
// rows lie beyond it), every column of a row read in the type it stores, nothing else.
#include <cstdint>
#include <string>
#include <vector>

namespace crv::db {
class Connection;
class Statement;
}

namespace crv::bench {

class CustomerPages {
 public:
  explicit CustomerPages(db::Connection& c) : conn_(c) {}
  // Each answers the rows read (the page and the row more).
  int first(int rows);                             // the top of the list
  int next(int rows);                              // the page after the last row read
  int last(int rows);                              // the bottom of the list
  int from(const std::string& name, int rows);     // the first page from a name on (a locator)
  // What a list must know to show a locator's jump: the page from the name on, a row more
  // (whether rows lie below) and whether rows lie above it, in one query.
  int locate(const std::string& name, int rows);
  // The customer search window's first page for a text, by hand over the text index (SQLite:
  // the FTS5 table; PostgreSQL: the search's walk table, see walkSearch, or for a text shorter
  // than a trigram an ILIKE of the line under the search's collation): every customer but the
  // zero row, by name.
  int search(const std::string& text, int rows);

 private:
  int page(const std::string& where, bool backwards, std::vector<std::string> text, int rows);
  int read(db::Statement& st, int rows);
  int walkSearch(const std::string& text, int rows);
  std::string walkTable_;  // PostgreSQL: the search's walk table, quoted, once found
  db::Connection& conn_;
  std::string name_, id_ = "0", rowId_ = "0";  // the last row read, in the list's order
  std::int64_t sink_ = 0;
};

}  // namespace crv::bench
