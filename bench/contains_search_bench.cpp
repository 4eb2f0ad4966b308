// The customer search's "contains" over a large company: the first page of a search, in name
// order, as the search window asks the database for it (a view over the customer table with
// its contains search), next to the same page written by hand in SQL over the text index
// ("raw_ms": SQLite's FTS5 table; PostgreSQL's GIN trigram index, the index a hand-written
// ILIKE of the line under the search's collation uses; the view there walks the search's walk table of trigrams in name order
// instead). One case per kind of text: a rare one, one every customer holds, a short one
// whose customers sit together in the name order ("oak"), a longer one whose customers sit
// together ("maple roofing"), one spread through the order ("steel": a name's second
// word, so its customers sit in one run under each first word, the first run some 25,000
// names in at a million customers), and a number few names hold, each of whose trigrams
// thousands hold ("88761").
//
//   contains_search_bench [--benchmark_filter=...]
//   CRV_BENCH_URL    the company database (default: a SQLite file in a temporary folder); a
//                    database that already holds customers is used as it is
//   CRV_BENCH_ROWS   customers to generate (default 10000; the goal is set at 1000000)
//   CRV_BENCH_SAMPLE another set of rows for the change benchmarks (a number, default 0)
//   CRV_BENCH_NOTES  PostgreSQL: customers renamed and left noted before the pages
//                    (NotesPending), so the pages walk the blocks with that many notes beside
//                    them (a number; default: none, and no NotesPending)
//
// The search's own costs beside the pages: "generated ... in N s" (the customers loaded many
// to a statement, the search's tables kept as they go), the size of every structure PostgreSQL's
// search keeps (its walk table and the trigram indexes) against the customer table's, ChangeAddress and ChangeName (an address, or a name, changed by
// one character and back, ours with the search's upkeep; raw the same statements on a copy
// of the table made from its own schema, every index of its own and its generated columns
// with it, without the search's triggers and, on PostgreSQL, its trigram indexes; the Cold
// cases each on a connection opened for it, the Session cases ours' made ready first as a
// session's worker makes it; each side's median, 99th percentile and worst)
// and, on PostgreSQL, FirstFill: the walk table made again over the rows
// there, fill_s (temp_mb, the server's temporary files it wrote), while another user changes
// addresses (writer_max_ms, the longest of those changes; writer_failed, those that gave up
// waiting). PostgreSQL notes a change beside the walk table's blocks, merged into them later by
// the program's worker: merged here after each turn, untimed; merge_ms is that work a change.
//
// Beside the first page, each text's next page (ContainsNextPage: the view opened after the
// first page's last row) and a page back up (ContainsPageBack: opened at the third page's first
// row, read backwards), raw the same page by hand from the row's place in the order.
//
// WindowFirstPage: the search window's own first page (its filter, its list's fields, its
// thumb's far end), raw the page by hand with the filter; WindowFirstSearch the same on a
// connection opened for it, as a new session's first search; SessionFirstSearch the same on a
// connection opened and made ready as a session's worker makes it before its user is known
// (the window's own list warmed, as a server's session warms it: warmed with another list, the
// window's statement was left to be planned by the first search, 16 ms of each);
// SessionSearchAgain that session's next search of the text, its statements already there.
//
// PostgreSQL at 1,000,000 customers (the 1-minute load 11 to 13), means of 6: a new
// connection's first search without the warm-up 46 to 87 ms (WindowFirstSearch; "oak" 87,
// "88761" 74); with it (SessionFirstSearch) "zebrawood" 2.9 ms, "main st" 6.3, "maple roofing"
// 7.4, "88761" 27.3, and again 2.6, 3.6, 5.3 and 18.0 (raw's GIN index 1.6 for "88761": the
// walk reads the blocks of its rarest trigram, which thousands of names hold, and tests each
// row it keeps for the text).
//
// Goal: every page at 1,000,000 customers in at most 50 ms on both engines, whatever the
// text. scan_ms is the same page found without the text index (the text matched in every
// row, in a form no index answers), once, for comparison; matches, the customers that hold
// the text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/company_generator.h"
#include "bench/raw_sql.h"
#include "bench/thread_io.h"
#include "bench/timing.h"
#include "platform/db/access_impl.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/searchmerge.h"
#include "platform/db/searchwarm.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arcust.h"

using namespace crv;
using namespace crv::db;

namespace {

std::int64_t gRows = 10000;
std::string gFolder;
std::string gUrl;  // the company database
constexpr int kPage = 50;
constexpr int kRare = 7;                       // customers that hold the rare text
const char* const kStored = "12 Old ZebraWood Lane";  // in their address, any case

struct SearchCase {
  const char* name;
  const char* text;
};
const SearchCase kCases[] = {
    {"Rare", "zebrawood"},          // a handful of customers
    {"Everyone", "main st"},        // every customer's address
    {"ShortClustered", "oak"},      // a name's first word: together in the order, late in it
    {"Clustered", "maple roofing"}, // the first two words of some names
    {"Spread", "steel"},            // a name's second word: a run under each first word
    {"Number", "88761"},            // one word of few names, each of its trigrams in thousands
};

// The customers that hold the rare text, spread through the name order.
bool addRareCustomers() {
  Transaction t({ARCUST});
  if (!t) return false;
  for (int i = 0; i < kRare; ++i) {
    CLEAR(ARC);
    ARC.CustomerName = std::string(1, static_cast<char>('B' + 3 * i)) + " Rare Customer " + std::to_string(i);
    ARC.Address = kStored;
    ARC.City = "Springfield";
    ARC.Active = 1;
    if (!ADD(ARCUST)) return false;
  }
  return t.commit();
}

std::string columns(const Dialect& d) {
  std::string out = d.quote("crv_rowid") + ", " + d.quote("crv_version");
  for (const FieldDef& f : ARCUST_Rec::def().fields) out += ", " + d.quote(f.name);
  return out;
}

// The address line the customer table's search declaration describes, in SQL.
std::string lineSql(const Dialect& d) {
  auto q = [&](const char* c) { return d.quote(c); };
  auto opt = [&](const char* c) { return "CASE WHEN " + q(c) + " <> '' THEN ', ' || " + q(c) + " ELSE '' END"; };
  return '(' + q("CustomerName") + " || ' ' || " + q("Address") + " || " + opt("Address2") + " || " + opt("City") +
         " || " + opt("State") + " || ' ' || " + q("Zip") + ")";
}

// The text in the line, in a form no index of either engine answers (the texts here are
// ASCII, so lower() folds them as the search does).
std::string scanCondition(const Dialect& d) {
  return std::string(d.engine() == Engine::SQLite ? "instr(" : "strpos(") + "lower(" + lineSql(d) + "), lower(?)) > 0";
}

// SQLite's raw side: the by-hand SQL over the search's own structure (its FTS5 index keyed by
// each customer's place in the name order, each place read back to its row; the prototype's
// bench/contains_places_prototype.sql), the text its one parameter: the FROM and WHERE of a page.
const char* const kPlacesFrom =
    " FROM \"ARCUST_crv_search\" CROSS JOIN \"ARCUST_crv_search_place\" pl ON pl.p = \"ARCUST_crv_search\".rowid "
    "CROSS JOIN \"ARCUST\" ON \"ARCUST\".\"crv_rowid\" = pl.r WHERE \"ARCUST_crv_search\" MATCH ?";
const char* const kPlaceOrder = " ORDER BY \"ARCUST_crv_search\".rowid";

// The number of customers whose line holds the text, counted without the index.
std::int64_t countMatches(const Dialect& d, const std::string& text) {
  Statement st = connection()->prepare("SELECT count(*) FROM " + d.quote("ARCUST") + " WHERE " + scanCondition(d));
  st.bind({Param(text)});
  return st.step() == Step::Row ? st.int64(0) : -1;
}

// Ours and raw taking turns at going first, so neither always meets the warmer cache.
void inTurns(int n, const std::function<void()>& ours, const std::function<void()>& raw) {
  if (n % 2 == 0) {
    ours();
    raw();
  } else {
    raw();
    ours();
  }
}

int readRows(const std::string& sql, const std::vector<Param>& params) {
  Statement st = connection()->prepare(sql);
  if (!st) {
    std::fprintf(stderr, "raw: %s\n", connection()->lastError().detail.c_str());
    std::abort();
  }
  st.bind(std::span<const Param>(params));
  int rows = 0;
  std::int64_t sink = 0;
  while (st.step() == Step::Row) {
    for (int c = 0; c < st.columnCount(); ++c) sink += static_cast<std::int64_t>(st.text(c).size());
    ++rows;
  }
  benchmark::DoNotOptimize(sink);
  return rows;
}

void BM_ContainsFirstPage(benchmark::State& state, const SearchCase* k) {
  // The connection's: on PostgreSQL the line is read under the collation the search folds
  // case in, the expression its GIN index is made on.
  const Dialect& d = connection()->dialect();
  const bool sqlite = d.engine() == Engine::SQLite;
  const std::string text = k->text;
  const std::string order = " ORDER BY " + d.quote("crv_ci_CustomerName") + ", " + d.quote("CustomerID") + ", " +
                            d.quote("crv_rowid") + " LIMIT " + std::to_string(kPage);
  const std::string raw =
      sqlite ? "SELECT " + columns(d) + kPlacesFrom + kPlaceOrder + " LIMIT " + std::to_string(kPage)
             : "SELECT " + columns(d) + " FROM " + d.quote("ARCUST") + " WHERE " + d.searchCollated(lineSql(d)) +
                   " ILIKE ?" + order;
  const Param rawParam = sqlite ? Param("\"" + text + "\"") : Param("%" + text + "%");
  const std::int64_t matches = countMatches(d, text);
  const int expect = static_cast<int>(std::min<std::int64_t>(matches, kPage));

  double ours = 0, rawMs = 0;
  int n = 0;
  for (auto _ : state) {
    int mine = 0, theirs = 0;
    double one = 0;
    auto runOurs = [&] {
      // A view made afresh, as a search for a new text has it: what the open learns of the
      // text is timed too.
      const auto t = bench::Clock::now();
      View v(ARCUST);
      v.setOrder(ARC.KEYCUSTOMERNAME);
      v.setBatchSize(kPage);
      v.setContains(text);
      if (!v.open()) state.SkipWithError(("the view did not open: " + ERROR()).c_str());
      mine = v.fetch(kPage, true, [] {});
      v.close();
      one = bench::ms(bench::Clock::now() - t);
      ours += one;
    };
    auto runRaw = [&] {
      const auto t = bench::Clock::now();
      theirs = readRows(raw, {rawParam});
      rawMs += bench::ms(bench::Clock::now() - t);
    };
    inTurns(n, runOurs, runRaw);
    if (mine != expect || theirs != expect) state.SkipWithError("the search did not find the page of customers");
    state.SetIterationTime(one / 1000.0);
    ++n;
  }
  bench::reportRaw(state, ours, rawMs, n);

  // The same page without the index, once.
  const auto t = bench::Clock::now();
  const int scanned =
      readRows("SELECT " + columns(d) + " FROM " + d.quote("ARCUST") + " WHERE " + scanCondition(d) + order, {Param(text)});
  state.counters["scan_ms"] = bench::ms(bench::Clock::now() - t);
  state.counters["rows"] = static_cast<double>(gRows);
  state.counters["matches"] = static_cast<double>(matches);
  if (scanned != expect) state.SkipWithError("the scan did not find the page of customers");
}

// Ours and raw taking turns at the same page, each giving its row ids, checked alike
// (`before` runs ahead of each side, untimed): the counters of bench::reportRaw.
void timePages(benchmark::State& state, const std::function<std::vector<std::int64_t>()>& ours,
               const std::function<std::vector<std::int64_t>()>& raw, const std::function<void()>& before = {}) {
  double oursMs = 0, rawMs = 0;
  int n = 0;
  for (auto _ : state) {
    std::vector<std::int64_t> mine, theirs;
    double one = 0;
    auto runOurs = [&] {
      if (before) before();
      const auto t = bench::Clock::now();
      mine = ours();
      one = bench::ms(bench::Clock::now() - t);
      oursMs += one;
    };
    auto runRaw = [&] {
      if (before) before();
      const auto t = bench::Clock::now();
      theirs = raw();
      rawMs += bench::ms(bench::Clock::now() - t);
    };
    inTurns(n, runOurs, runRaw);
    if (mine != theirs || mine.empty()) state.SkipWithError("the page differs from the hand-written one");
    state.SetIterationTime(one / 1000.0);
    ++n;
  }
  bench::reportRaw(state, oursMs, rawMs, n);
}

// The search window's own first page: its view carries the window's filter (customer id not
// 0, the active and inactive boxes, both ticked here), reads the list's fields, asks for a
// page and one row more (whether there is more below), and asks for the far end of the order
// for the list's thumb, as the window's list does when it loads its top. Raw is the
// hand-written page with the same filter.
constexpr const char* kWindowFilter =
    "ARC:CustomerID <> 0 AND ((SearchShowActive=1 AND ARC:Active=1) OR (SearchShowInactive=1 AND ARC:Active<>1))";
Byte gShowActive = 1;
Byte gShowInactive = 1;

std::vector<std::int64_t> windowPage(const std::string& text) {
  std::vector<std::int64_t> ids;
  View v(ARCUST);
  v.setOrder(ARC.KEYCUSTOMERNAME);
  v.setFilter(kWindowFilter);
  v.setListFields({ARC.CustomerID, ARC.CustomerName, ARC.Address, ARC.Address2, ARC.City, ARC.State, ARC.Zip});
  v.setContains(text);
  v.setBatchSize(kPage + 1);
  v.askFarEnd(true);
  if (!v.open()) return ids;
  v.fetch(kPage + 1, true, [&] { ids.push_back(v.rowId()); }, View::Fields::Listed);
  // CRV_BENCH_SHOW_SQL: the page's query, to look at its plan.
  if (std::getenv("CRV_BENCH_SHOW_SQL")) std::fprintf(stderr, "%s: %s\n", text.c_str(), v.querySql().c_str());
  v.close();
  return ids;
}

std::vector<std::int64_t> rawWindowPage(const Dialect& d, const std::string& text) {
  const bool sqlite = d.engine() == Engine::SQLite;
  const std::string filter = " AND " + d.quote("CustomerID") + " <> 0 AND (" + d.quote("Active") + " = 1 OR " +
                             d.quote("Active") + " <> 1)";
  const std::string sql =
      sqlite ? "SELECT " + columns(d) + kPlacesFrom + filter + kPlaceOrder + " LIMIT " + std::to_string(kPage + 1)
             : "SELECT " + columns(d) + " FROM " + d.quote("ARCUST") + " WHERE " + d.searchCollated(lineSql(d)) +
                   " ILIKE ?" + filter + " ORDER BY " + d.quote("crv_ci_CustomerName") + ", " + d.quote("CustomerID") +
                   ", " + d.quote("crv_rowid") + " LIMIT " + std::to_string(kPage + 1);
  Statement st = connection()->prepare(sql);
  if (!st) {
    std::fprintf(stderr, "raw window: %s\n", connection()->lastError().detail.c_str());
    std::abort();
  }
  st.bind({sqlite ? Param("\"" + text + "\"") : Param("%" + text + "%")});
  std::vector<std::int64_t> ids;
  std::int64_t sink = 0;
  while (st.step() == Step::Row) {
    for (int c = 0; c < st.columnCount(); ++c) sink += static_cast<std::int64_t>(st.text(c).size());
    ids.push_back(st.int64(0));
  }
  benchmark::DoNotOptimize(sink);
  return ids;
}

// `fresh`: each search on a connection opened for it, as the first search of a new session
// has (its process forked from the server's, which made the schema): raw the same. `warmed`:
// that connection made ready first as a session's worker started ahead makes it while the
// password is checked (searchwarm.h, untimed: warm_ms is what it took), as the session's
// first search meets it. `again`: that session's search once more after its first (untimed, on
// both sides), as a user searches on: the statements are the connection's already.
void BM_WindowPage(benchmark::State& state, const SearchCase* k, bool fresh, bool warmed, bool again) {
  const std::string text = k->text;
  // Warm, both sides once untimed: the connection's mapping of the pages they read is made
  // by whichever runs first (WindowFirstSearch times that).
  if (!fresh) {
    windowPage(text);
    rawWindowPage(connection()->dialect(), text);
  }
  double warmMs = 0;
  int warmings = 0;
  timePages(
      state, [&] { return windowPage(text); }, [&] { return rawWindowPage(connection()->dialect(), text); },
      [&] {
        if (fresh) closeConnection();
        if (!warmed) return;
        // The window's own list, as a server's session warms it (its statement is the one the
        // window's first search runs; another list's would leave that one to be planned then).
        SearchShape shape;
        shape.filter = kWindowFilter;
        shape.names = {{"SearchShowActive", Value(1)}, {"SearchShowInactive", Value(1)}};
        shape.listed = {ARC.CustomerID, ARC.CustomerName, ARC.Address, ARC.Address2, ARC.City, ARC.State, ARC.Zip};
        shape.rows = kPage;
        const auto t = bench::Clock::now();
        WarmStop stop;
        if (!warmSearch(ARCUST, ARC.KEYCUSTOMERNAME, stop, nullptr, true, nullptr, &shape))
          state.SkipWithError(("the warm-up failed: " + ERROR()).c_str());
        warmMs += bench::ms(bench::Clock::now() - t);
        ++warmings;
        if (again) {
          windowPage(text);
          rawWindowPage(connection()->dialect(), text);
        }
      });
  if (warmings) state.counters["warm_ms"] = warmMs / warmings;
}

// The row ids of the text's page that starts after (forward) or ends before the row `from`
// in the name order, read the way a list pages: the view opened at that row's position.
struct Page {
  std::vector<std::int64_t> ids;
  ViewPosition first, last;  // the positions of its first and last rows as read
};

Page readPage(const std::string& text, const ViewPosition* from, bool forward) {
  Page p;
  View v(ARCUST);
  v.setOrder(ARC.KEYCUSTOMERNAME);
  v.setBatchSize(kPage);
  v.setContains(text);
  if (!(from ? v.openAt(*from) : v.open())) return p;
  v.fetch(kPage, forward, [&] {
    if (p.ids.empty()) p.first = v.position();
    p.last = v.position();
    p.ids.push_back(v.rowId());
  });
  v.close();
  return p;
}

// The same page by hand: the text's rows after (before) the row `row` in the name order.
std::vector<std::int64_t> rawPage(const Dialect& d, const std::string& text, std::int64_t row, bool forward) {
  const std::string key = d.quote("crv_ci_CustomerName") + ", " + d.quote("CustomerID") + ", " + d.quote("crv_rowid");
  const bool sqlite = d.engine() == Engine::SQLite;
  const char* dir = forward ? "" : " DESC";
  const std::string sql =
      sqlite ? "SELECT \"ARCUST\".\"crv_rowid\"" + std::string(kPlacesFrom) + " AND \"ARCUST_crv_search\".rowid " +
                   (forward ? ">" : "<") + " (SELECT p FROM \"ARCUST_crv_search_place\" WHERE r = ?)" + kPlaceOrder + dir +
                   " LIMIT " + std::to_string(kPage)
             : "SELECT " + d.quote("crv_rowid") + " FROM " + d.quote("ARCUST") + " WHERE " +
                   d.searchCollated(lineSql(d)) + " ILIKE ?" + " AND (" + key + ") " + (forward ? ">" : "<") +
                   " (SELECT " + key + " FROM " + d.quote("ARCUST") + " WHERE " + d.quote("crv_rowid") +
                   " = ?) ORDER BY " + d.quote("crv_ci_CustomerName") + dir + ", " + d.quote("CustomerID") + dir + ", " +
                   d.quote("crv_rowid") + dir + " LIMIT " + std::to_string(kPage);
  Statement st = connection()->prepare(sql);
  if (!st) {
    std::fprintf(stderr, "raw page: %s\n", connection()->lastError().detail.c_str());
    std::abort();
  }
  st.bind({sqlite ? Param("\"" + text + "\"") : Param("%" + text + "%"), Param(row)});
  std::vector<std::int64_t> ids;
  while (st.step() == Step::Row) ids.push_back(st.int64(0));
  return ids;
}

// A page after the first: the next one (forward) or, read backwards from the third page's
// first row, the second. Each run's rows are checked against the hand-written page's.
void BM_ContainsPage(benchmark::State& state, const SearchCase* k, bool forward) {
  const Dialect& d = connection()->dialect();
  const std::string text = k->text;
  const Page first = readPage(text, nullptr, true);
  Page second = readPage(text, first.ids.empty() ? nullptr : &first.last, true);
  Page third = readPage(text, second.ids.empty() ? nullptr : &second.last, true);
  if (first.ids.size() < static_cast<std::size_t>(kPage) || second.ids.empty() ||
      (!forward && third.ids.empty())) {
    state.SkipWithError("the text has too few customers for this page");
    for (auto _ : state) {
    }
    return;
  }
  const ViewPosition& from = forward ? first.last : third.first;
  const std::int64_t fromRow = forward ? first.ids.back() : third.ids.front();
  timePages(
      state, [&] { return readPage(text, &from, forward).ids; }, [&] { return rawPage(d, text, fromRow, forward); });
}

// The rows the address benchmarks change: spread through the table. CRV_BENCH_SAMPLE moves
// them, so a run can change rows whose pages no run before it has read.
std::vector<std::int64_t> sampleRows(int n, std::size_t set = 0) {
  const char* shift = std::getenv("CRV_BENCH_SAMPLE");
  const std::size_t from = ((shift ? static_cast<std::size_t>(std::atoll(shift)) : 0) + set) * 1009u;
  std::vector<std::int64_t> out;
  Statement st = connection()->prepare("SELECT \"crv_rowid\" FROM \"ARCUST\" ORDER BY \"crv_rowid\"");
  std::vector<std::int64_t> all;
  while (st.step() == Step::Row) all.push_back(st.int64(0));
  for (int i = 0; i < n && !all.empty(); ++i) out.push_back(all[(static_cast<std::size_t>(i) * 7919u * 131u + from) % all.size()]);
  return out;
}

// Changes a row's address (or another text column) by one character and back: the two
// statements' mean.
double changeTwice(Connection& c, const std::string& table, std::int64_t row, const char* column = "\"Address\"") {
  const std::string sql = "UPDATE " + table + " SET " + column + " = ? WHERE \"crv_rowid\" = ?";
  std::string was;
  {
    Statement read = c.prepare("SELECT " + std::string(column) + " FROM " + table + " WHERE \"crv_rowid\" = ?");
    read.bind({Param(row)});
    if (read.step() != Step::Row) return -1;
    was = std::string(read.text(0));
  }
  // The first character: an address's house number, a name's first letter (its place in the
  // name order moves, a little).
  std::string changed = was;
  if (!changed.empty()) changed[0] = changed[0] == '9' ? '8' : changed[0] == 'Z' ? 'Y' : static_cast<char>(changed[0] + 1);
  const auto t = bench::Clock::now();
  for (const std::string& v : {changed, was}) {
    Statement st = c.prepare(sql);
    st.bind({Param(v), Param(row)});
    if (!st.run()) {
      std::fprintf(stderr, "change: %s\n", c.lastError().detail.c_str());
      return -1;
    }
  }
  return bench::ms(bench::Clock::now() - t) / 2;
}

// The customer table made again as "ARCUST_plain" from its own schema -- its columns (the
// folded name a generated column), its primary key and every index of its own, the name
// order's among them -- and its rows, without the search's upkeep: SQLite's triggers that
// keep its FTS5 index; PostgreSQL's triggers that keep its walk table and its trigram (GIN)
// indexes. A change there costs what the same change costs the table, less the search's.
//
// SQLite, `into` given: the copy made in that connection's database, a file of its own (the
// rows read through the company's file attached there). A copy already there with as many rows
// as the table is used as it stands: at a million customers it takes minutes to make.
bool plainCopy(Connection& c, Connection* into = nullptr) {
  const std::int64_t rows = c.queryInt("SELECT count(*) FROM \"ARCUST\"").value_or(-1);
  if (into && into->queryInt("SELECT count(*) FROM \"ARCUST_plain\"").value_or(-2) == rows) return true;
  into = into ? into : &c;
  into->clearError();
  if (!into->exec("DROP TABLE IF EXISTS \"ARCUST_plain\"")) return false;
  const bool sqlite = c.engine() == Engine::SQLite;
  std::vector<std::string> ddl;
  {
    Statement st = c.prepare(
        sqlite ? "SELECT sql FROM sqlite_schema WHERE tbl_name = 'ARCUST' AND type IN ('table', 'index') AND sql IS NOT "
                 "NULL ORDER BY type = 'index'"
               : "SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() AND tablename = 'ARCUST' AND "
                 "indexdef NOT LIKE '% USING gin %'");
    st.forEach([&](const Statement& row) { ddl.emplace_back(row.text(0)); });
  }
  if (ddl.empty()) return false;
  std::string script;
  if (!sqlite)
    script = "CREATE TABLE \"ARCUST_plain\" (LIKE \"ARCUST\" INCLUDING DEFAULTS INCLUDING GENERATED INCLUDING "
             "CONSTRAINTS);\n";
  for (std::string sql : ddl) {
    // The table's name wherever it stands as a name (PostgreSQL's with its schema), and each
    // index's, which starts with it.
    const bool index = sql.find(" INDEX ") != std::string::npos;
    const std::size_t name = sql.find(index ? "\"ARCUST_" : "\"ARCUST\"");
    if (name != std::string::npos) sql.insert(name + 7, "_plain");
    const std::size_t on = sql.find(" ON ");
    const std::size_t table = sql.find("\"ARCUST\"", on == std::string::npos ? 0 : on);
    if (index && on != std::string::npos && table != std::string::npos)
      sql.replace(on, table + 8 - on, " ON \"ARCUST_plain\"");
    script += sql + ";\n";
  }
  // Generated columns are left to the copy to work out.
  std::string cols;
  {
    Statement st = c.prepare(sqlite ? "SELECT name FROM pragma_table_xinfo('ARCUST') WHERE hidden = 0"
                                    : "SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                      "current_schema() AND table_name = 'ARCUST' AND is_generated = 'NEVER' ORDER BY "
                                      "ordinal_position");
    st.forEach([&](const Statement& row) { cols += (cols.empty() ? "" : ", ") + std::string("\"") + std::string(row.text(0)) + "\""; });
  }
  if (into != &c) {
    // The company's file read from the copy's own connection.
    std::string file;
    {
      Statement st = c.prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
      if (st.step() == Step::Row) file = std::string(st.text(0));
    }
    if (file.empty() || !into->exec(script) ||
        !into->execute("ATTACH DATABASE ? AS company", {Param(file)}) ||
        !into->exec("INSERT INTO \"ARCUST_plain\" (" + cols + ") SELECT " + cols + " FROM company.\"ARCUST\"") ||
        !into->exec("DETACH DATABASE company"))
      return false;
    return into->exec("ANALYZE") && into->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  script += "INSERT INTO \"ARCUST_plain\" (" + cols + ") SELECT " + cols + " FROM \"ARCUST\"";
  if (!c.exec(script)) return false;
  // SQLite: the copy's log copied into the database now, not by the first changes timed
  // after it. PostgreSQL: its statistics and visibility, as the table's own.
  return c.exec(sqlite ? "PRAGMA wal_checkpoint(TRUNCATE)" : "VACUUM ANALYZE \"ARCUST_plain\"");
}

// PostgreSQL: the statement that merges some of the walk table's notes of changed rows into
// its blocks (as the program's worker runs it), giving how many it merged; "" where none.
std::string mergeNotesSql(Connection& c) {
  std::string sql;
  Statement st = c.prepare(
      "SELECT proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema() "
      "AND starts_with(proname, 'ARCUST_crv_search_w_') AND proname LIKE '%\\_merge'");
  st.forEach([&](const Statement& row) { sql = "SELECT \"" + std::string(row.text(0)) + "\"(32)"; });
  return sql;
}

// Merges every note waiting; the milliseconds it took (-1 where it failed).
double mergeNotes(Connection& c, const std::string& merge) {
  const auto t = bench::Clock::now();
  for (;;) {
    const std::optional<std::int64_t> merged = c.queryInt(merge);
    if (!merged) {
      std::fprintf(stderr, "merge: %s\n", c.lastError().detail.c_str());
      return -1;
    }
    if (*merged == 0) return bench::ms(bench::Clock::now() - t);
  }
}

// A change of a customer's address (or name) by one character and back, ours against the
// same statements on the plain table (SQLite) or with the search's triggers off (PostgreSQL).
// Ours is followed by what the program's commit does after it: the worker told the index was
// written (merged between changes as the program merges it; PostgreSQL's notes merged here
// after each turn, untimed, merge_ms that work a change). `cold`: each change on a connection
// opened for it, as a session's first save (its pages mapped afresh), on both sides alike;
// `session`: ours' connection made ready as a session's worker makes it before its user is
// known (the search's functions of a save run ahead, untimed), raw's opened bare.
// Beside the means: each side's median, 99th percentile and worst (ours_*, raw_*), the median's
// and 99th percentile's difference (added_ms, added_p99_ms), and per change the database pages
// each side wrote (ours_pages_written, raw_pages_written: its log's writes, at 4 kB a page)
// and the pages it faulted in (ours_faults, raw_faults: pages read through the mapping for the
// first time, and the process's other first touches): SQLite's, 0 on PostgreSQL, whose
// server does the work.
//
// PostgreSQL at 1,000,000 customers (the 1-minute load 18 to 26 on the shared 8 cores), two
// runs, each with the session's warm-up that changes the name alone and then the one that
// changes an address as well: a session's first change over the warm connection's, at the
// median, +0.64 and +0.39 ms for an address and +0.42 and +0.33 for a name with the name's
// warm-up alone, +0.38 and +0.29 and +0.53 and +0.33 with both (99th percentiles 3.5 to 3.7 ms
// against the warm 0.8 to 4.2). Left cold, the merge of a change's notes on a connection's
// first call costs 4.9 to 7.6 ms (merge_ms of the Session cases) against 0.5 to 1.5 warm: the
// search's worker now runs it once, undone, on its new connection before its first merge.
void BM_Change(benchmark::State& state, const char* column, bool cold, bool session) {
  // The benchmark's connection, fetched anew at each use: a session's case closes it and
  // opens another before each change.
  const auto c = [] () -> Connection& { return *connection(); };
  const bool sqlite = c().engine() == Engine::SQLite;
  const std::string merge = sqlite ? "" : mergeNotesSql(c());
  double merging = 0;
  if (!merge.empty()) mergeNotes(c(), merge);
  // The cold changes' rows are others than the warm ones': no run before has read their pages.
  const std::vector<std::int64_t> rows = sampleRows(400, cold ? 7 : 0);
  if (!plainCopy(c())) state.SkipWithError(("plain copy: " + c().lastError().detail).c_str());
  settleSearchMerges();
  double ours = 0, raw = 0;
  std::vector<double> oursEach, rawEach;
  bench::ThreadIo oursIo, rawIo;
  // The connection a change runs on: the benchmark's, or one opened for it.
  auto changeOn = [&](const std::string& table, std::int64_t row, bench::ThreadIo& io) {
    std::unique_ptr<Connection> fresh;
    if (session && table == "\"ARCUST\"") {
      // As a session's worker makes its connection ready before its user is known (untimed).
      closeConnection();
      if (!warmChanges(ARCUST)) state.SkipWithError(("the warm-up failed: " + ERROR()).c_str());
      const bench::ThreadIo before = bench::ThreadIo::now();
      const double ms = changeTwice(*connection(), table, row, column);
      const bench::ThreadIo done = bench::ThreadIo::now() - before;
      io.written += done.written;
      io.faults += done.faults;
      return ms;
    }
    if (cold) {
      Error err;
      fresh = Connection::open(gUrl, &err);
      if (!fresh) {
        state.SkipWithError(("cannot open a connection: " + err.detail).c_str());
        return -1.0;
      }
    }
    const bench::ThreadIo before = bench::ThreadIo::now();
    const double ms = changeTwice(fresh ? *fresh : c(), table, row, column);
    const bench::ThreadIo done = bench::ThreadIo::now() - before;
    io.written += done.written;
    io.faults += done.faults;
    return ms;
  };
  int n = 0;
  for (auto _ : state) {
    const std::int64_t row = rows[static_cast<std::size_t>(n) % rows.size()];
    double one = 0;
    auto runOurs = [&] {
      ours += one = changeOn("\"ARCUST\"", row, oursIo);
      oursEach.push_back(one);
      if (sqlite) searchIndexWritten(gUrl, "ARCUST_crv_search");
    };
    auto runRaw = [&] {
      const double bare = changeOn("\"ARCUST_plain\"", row, rawIo);
      raw += bare;
      rawEach.push_back(bare);
    };
    inTurns(n, runOurs, runRaw);
    state.SetIterationTime(std::max(one, 0.0) / 1000.0);
    if (!merge.empty()) merging += mergeNotes(c(), merge);
    ++n;
  }
  bench::reportRaw(state, ours, raw, n);
  if (!merge.empty()) state.counters["merge_ms"] = merging / std::max(n, 1);
  bench::reportTails(state, "ours", oursEach);
  bench::reportTails(state, "raw", rawEach);
  state.counters["added_ms"] = state.counters["ours_median_ms"] - state.counters["raw_median_ms"];
  state.counters["added_p99_ms"] = state.counters["ours_p99_ms"] - state.counters["raw_p99_ms"];
  // Two statements a change.
  const double changes = 2.0 * std::max(n, 1);
  state.counters["ours_pages_written"] = oursIo.pages() / changes;
  state.counters["raw_pages_written"] = rawIo.pages() / changes;
  state.counters["ours_faults"] = static_cast<double>(oursIo.faults) / changes;
  state.counters["raw_faults"] = static_cast<double>(rawIo.faults) / changes;
  settleSearchMerges();
  c().exec("DROP TABLE IF EXISTS \"ARCUST_plain\"");
}

// A clerk's saves of customers, an address and a name in turn, 2,000 one after another
// through the customer file (the changed-record check and the changed columns the
// maintenance form's save writes), each in a transaction of its own (ours), against the same
// read and UPDATE by hand in a transaction without the search's upkeep (raw: the plain copy
// of the table ChangeAddress changes, on a connection of its own with SQLite's defaults, so
// its commit that passes a thousand pages of log copies the log as a program of its own
// would; on SQLite in a file of its own, "<company>-raw.db", made once and kept): the mean, and of each the median, the 99th percentile and the worst (save_median_ms,
// save_p99_ms, save_max_ms; raw's raw_save_*, its first left out as ours' is), where a wait
// for the search's upkeep (a merge of its index) shows; save_p99_ratio, ours' 99th percentile
// over raw's. Afterwards, once the index's merges are
// done, its size (fts_kb, its segments' pages) and a search's first page (page_after_ms:
// "oak", as the window asks for it, its pages read once before). save_first_ms is the first
// save alone (its connection's pages mapped afresh), left out of the rest; merge_steps and
// merge_step_max_ms tell the worker's merging (searchmerge.h), merge_yielded its steps cut
// short for a save.
//
// At 10,000 customers on a shared 8-core machine (the 1-minute load 63 to 68), SQLite, three
// runs: ours' median 1.06 to 1.26 ms, 99th percentile 11.1 to 12.7 ms against raw's 11.7 to
// 14.7 (save_p99_ratio 0.86 to 1.03). Where the save that took the log past a thousand pages
// copied it (the worker copying it after each of its steps) and the worker's steps held the
// lock through a save's wait, the same load gave ours' 15.4 to 17.4 ms against raw's 10.1 to
// 12.3 (1.26 to 1.72): its slowest saves then were commits of 10 to 25 ms, beside a copy of
// the log, and waits of 10 to 25 ms for a step. What is left of the tail falls on both sides
// alike (a commit or a lock wait of 10 to 20 ms writing its 1 to 15 pages, on a machine five
// times over its cores). PostgreSQL at the same load: 0.81 to 0.97.
//
// Those figures had raw's table in the company's file: its commits copied the log ours filled,
// and each side waited on the other's write lock. At 1,000,000 customers with raw in a file of
// its own (SQLite, the company's file holding 50 tables and 108 indexes, the 1-minute load 27
// to 28 on the shared 8 cores), three runs: ours' median 0.33 to 0.38 ms, 99th percentile 5.9
// to 8.5 ms, worst 55 to 115 ms; raw's 0.055 to 0.061, 1.7 to 2.3, 38 to 76 (save_p99_ratio
// 3.44 to 3.80). Ours does six times raw's work at the median (the search index's trigrams of
// the old and the new line out and in, and the name order's places), so the machine's waits
// for a core land on it six times as often; its slowest saves are a wait for the write lock
// behind a merge step whose thread lost its core (2 steps, 33 to 235 ms, none cut short), a
// commit of 10 pages that took 100 ms, and saves writing 90 to 110 pages (the index's own
// merge of a full level). The worker kept its connection from round to round for these;
// opening one each round (reading the whole schema again), in turns with them, two sets of
// three runs at the load 15 to 28: the worker's processor time a save (workers_cpu_ms) 0.235
// to 0.29 ms against 0.20 to 0.285 kept, ours' 99th percentile 5.6 to 12.5 ms against 5.9 to
// 9.3, the ratio 3.0 to 3.7 against 3.4 to 4.6 -- within the noise here, where the file holds
// 50 tables and 108 indexes (a company's 187 and 322, through the server, made the schema's
// reading most of the worker's time).
void BM_Save(benchmark::State& state) {
  Connection& c = *connection();
  std::vector<std::pair<std::int64_t, Long>> rows;  // row id, customer id
  for (std::int64_t row : sampleRows(2000)) {
    Statement st = c.prepare("SELECT \"CustomerID\" FROM \"ARCUST\" WHERE \"crv_rowid\" = ?");
    st.bind({Param(row)});
    if (st.step() == Step::Row && st.int64(0) > 0) rows.emplace_back(row, static_cast<Long>(st.int64(0)));
  }
  auto nextAddress = [](std::string a) {
    if (!a.empty()) a[0] = a[0] == '9' ? '1' : static_cast<char>(a[0] == 'Z' ? 'A' : a[0] + 1);
    return a;
  };
  const std::string rawTable = "\"ARCUST_plain\"";
  // Raw's saves on a connection of their own with SQLite's defaults, as a program of its own
  // would: its commit that passes a thousand pages of log copies the log itself. SQLite's in
  // a file of its own beside the company's ("<company>-raw.db", kept for the next run): in
  // the company's file its commits copied the log ours filled, and each side waited on the
  // other's write lock.
  const bool sqlite = c.engine() == Engine::SQLite;
  std::string rawUrl = gUrl;
  if (sqlite) {
    Statement st = c.prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
    if (st.step() == Step::Row) rawUrl = "sqlite:" + std::string(st.text(0)) + "-raw.db";
  }
  Error rawErr;
  const std::unique_ptr<Connection> rawConn = Connection::open(rawUrl, &rawErr);
  if (!rawConn) {
    state.SkipWithError(("raw connection: " + rawErr.detail).c_str());
    return;
  }
  {
    const auto made = bench::Clock::now();
    if (!plainCopy(c, sqlite ? rawConn.get() : nullptr))
      state.SkipWithError(("plain copy: " + (sqlite ? rawConn->lastError() : c.lastError()).detail).c_str());
    if (bench::since(made) > 5) std::printf("raw's copy of the customers made in %.0f s\n", bench::since(made));
  }
  if (sqlite) rawConn->exec("PRAGMA wal_autocheckpoint=1000");
  settleSearchMerges();
  std::vector<double> saves, rawSaves;
  // Each save, with the worker's steps meanwhile, the wait for the write lock, the commit and
  // the pages the saving thread wrote (a copy of the log into the database shows there).
  struct OneSave {
    double ms = 0;
    long steps = 0, yielded = 0;
    double beginMs = 0, commitMs = 0, pages = 0;
  };
  std::vector<OneSave> saveTail, rawTail;
  const SearchMergeStats mergedBefore = searchMergeStats();
  const double workersBefore = bench::otherThreadsCpuMs();
  double ours = 0, raw = 0;
  int n = 0;
  for (auto _ : state) {
    const auto& [rowId, id] = rows[static_cast<std::size_t>(n) % rows.size()];
    // Names and addresses in turn: a name moves the row in the search's order as well.
    const bool renames = n % 2 == 1;
    double one = 0;
    auto runOurs = [&] {
      const long stepsBefore = searchMergeStats().steps, yieldedBefore = searchMergeStats().yielded;
      const bench::ThreadIo io = bench::ThreadIo::now();
      const auto t = bench::Clock::now();
      Transaction tr({ARCUST});
      const double began = bench::ms(bench::Clock::now() - t);
      const db::Read r = db::update(&ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; },
                                    [&](ARCUST_Rec& cu) {
                                      if (renames) cu.CustomerName = nextAddress(std::string(cu.CustomerName.clip()));
                                      else cu.Address = nextAddress(std::string(cu.Address.clip()));
                                      return true;
                                    });
      const auto committing = bench::Clock::now();
      if (!r || !tr.commit()) state.SkipWithError(("the save failed: " + ERROR()).c_str());
      const auto done = bench::Clock::now();
      one = bench::ms(done - t);
      ours += one;
      saves.push_back(one);
      saveTail.push_back({one, searchMergeStats().steps - stepsBefore, searchMergeStats().yielded - yieldedBefore, began,
                          bench::ms(done - committing), (bench::ThreadIo::now() - io).pages()});
    };
    auto runRaw = [&] {
      const long stepsBefore = searchMergeStats().steps, yieldedBefore = searchMergeStats().yielded;
      const bench::ThreadIo io = bench::ThreadIo::now();
      const auto t = bench::Clock::now();
      if (!rawConn->begin(30, {"ARCUST"})) state.SkipWithError("raw begin");
      const double began = bench::ms(bench::Clock::now() - t);
      const std::string column = renames ? "\"CustomerName\"" : "\"Address\"";
      Statement st = rawConn->prepare("UPDATE " + rawTable + " SET " + column + " = ? WHERE \"crv_rowid\" = ?");
      std::string was;
      {
        Statement rd = rawConn->prepare("SELECT " + column + " FROM " + rawTable + " WHERE \"crv_rowid\" = ?");
        rd.bind({Param(rowId)});
        if (rd.step() == Step::Row) was = std::string(rd.text(0));
      }
      st.bind({Param(nextAddress(was)), Param(rowId)});
      if (!st.run()) state.SkipWithError("raw save");
      const auto committing = bench::Clock::now();
      if (!rawConn->commit()) state.SkipWithError("raw save");
      const auto done = bench::Clock::now();
      const double bare = bench::ms(done - t);
      raw += bare;
      rawSaves.push_back(bare);
      rawTail.push_back({bare, searchMergeStats().steps - stepsBefore, searchMergeStats().yielded - yieldedBefore, began,
                         bench::ms(done - committing), (bench::ThreadIo::now() - io).pages()});
    };
    inTurns(n, runOurs, runRaw);
    state.SetIterationTime(one / 1000.0);
    ++n;
  }
  // The process's workers' processor time a save (the merging's share of it, and the log
  // copier's, where raw's program has neither).
  state.counters["workers_cpu_ms"] = (bench::otherThreadsCpuMs() - workersBefore) / std::max(n, 1);
  bench::reportRaw(state, ours, raw, n);
  // The first save meets the process's new connection: its pages are mapped afresh.
  if (!saves.empty()) {
    state.counters["save_first_ms"] = saves.front();
    saves.erase(saves.begin());
  }
  if (!rawSaves.empty()) rawSaves.erase(rawSaves.begin());
  auto p99 = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
  };
  // CRV_BENCH_SHOW_TAIL: each side's longest saves (as many as its 99th percentile leaves
  // out, and ten at least), the worker's steps while each ran (and those cut short for a
  // save), its wait for the write lock, its commit and the pages its thread wrote.
  if (std::getenv("CRV_BENCH_SHOW_TAIL")) {
    for (auto* side : {&saveTail, &rawTail}) {
      std::sort(side->begin(), side->end(), [](const auto& a, const auto& b) { return a.ms > b.ms; });
      for (std::size_t i = 0; i < side->size() && i < std::max<std::size_t>(10, side->size() / 100 + 2); ++i) {
        const OneSave& o = (*side)[i];
        std::fprintf(stderr, "%s %.2f ms, %ld steps (%ld cut short), lock %.2f ms, commit %.2f ms, %.0f pages written\n",
                     side == &saveTail ? "ours" : "raw", o.ms, o.steps, o.yielded, o.beginMs, o.commitMs, o.pages);
      }
    }
  }
  bench::reportTails(state, "save", saves);
  bench::reportTails(state, "raw_save", rawSaves);
  if (!saves.empty() && !rawSaves.empty() && p99(rawSaves) > 0) state.counters["save_p99_ratio"] = p99(saves) / p99(rawSaves);
  if (!sqlite) c.exec("DROP TABLE IF EXISTS \"ARCUST_plain\"");
  settleSearchMerges();
  // The worker's steps (none where the index merges inside the saves) and the longest.
  state.counters["merge_steps"] = static_cast<double>(searchMergeStats().steps - mergedBefore.steps);
  state.counters["merge_step_max_ms"] = searchMergeStats().longestStepMs;
  state.counters["merge_yielded"] = static_cast<double>(searchMergeStats().yielded - mergedBefore.yielded);
  if (c.engine() == Engine::SQLite) {
    state.counters["fts_kb"] =
        static_cast<double>(c.queryInt("SELECT sum(length(block)) FROM \"ARCUST_crv_search_data\"").value_or(0)) / 1024.0;
    state.counters["fts_check"] = c.exec("INSERT INTO \"ARCUST_crv_search\" (\"ARCUST_crv_search\") VALUES ('integrity-check')") ? 1 : 0;
  }
  windowPage("oak");  // the pages it reads mapped
  const auto t = bench::Clock::now();
  const std::size_t got = windowPage("oak").size();
  state.counters["page_after_ms"] = bench::ms(bench::Clock::now() - t);
  if (got == 0) state.SkipWithError("no page after the saves");
}

// PostgreSQL: the walk table dropped and made again over the customers, while another user
// changes addresses on a connection of its own.
void BM_FirstFill(benchmark::State& state) {
  Connection& c = *connection();
  const TableSql& t = tableSql(ARCUST_Rec::def(), Engine::PostgreSQL);
  for (auto _ : state) {
    std::vector<std::string> walks;
    {
      Statement st = c.prepare(
          "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND starts_with(tablename, "
          "'ARCUST_crv_search_w_')");
      st.forEach([&](const Statement& row) { walks.emplace_back(row.text(0)); });
    }
    for (const std::string& w : walks)
      c.exec("DROP FUNCTION \"" + w + "_ai\"() CASCADE; DROP FUNCTION \"" + w + "_ad\"() CASCADE; DROP FUNCTION \"" + w +
             "_au\"() CASCADE; DROP TABLE \"" + w + "\"");
    c.exec("VACUUM ANALYZE \"ARCUST\"");
    const std::vector<std::int64_t> rows = sampleRows(400);
    std::atomic<bool> stop{false};
    double worst = 0;
    int failed = 0, changes = 0;
    std::thread writer([&] {
      Error err;
      std::unique_ptr<Connection> other = Connection::open(std::getenv("CRV_BENCH_URL"), &err);
      if (!other) return;
      for (std::size_t i = 0; !stop; ++i) {
        const auto t0 = bench::Clock::now();
        if (changeTwice(*other, "\"ARCUST\"", rows[i % rows.size()]) < 0) ++failed;
        worst = std::max(worst, bench::ms(bench::Clock::now() - t0) / 2);
        ++changes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const std::int64_t temp = crvbench::serverTempBytes(c);
    const auto t0 = bench::Clock::now();
    const bool made = makeSearchIndex(c, t);
    const double seconds = bench::since(t0);
    state.counters["temp_mb"] = static_cast<double>(crvbench::serverTempBytes(c) - temp) / 1048576.0;
    stop = true;
    writer.join();
    if (!made) state.SkipWithError(("the walk table was not made: " + c.lastError().detail).c_str());
    c.exec("VACUUM ANALYZE");
    state.SetIterationTime(seconds);
    state.counters["fill_s"] = seconds;
    state.counters["writer_max_ms"] = worst;
    state.counters["writer_failed"] = failed;
    state.counters["writer_changes"] = changes;
  }
}

// PostgreSQL: the size of every structure the search keeps beside the customer table's
// (crvbench::customerSearchSizes).
void reportSizes() {
  Connection& c = *connection();
  if (c.engine() == Engine::SQLite) {
    // SQLite: the search's FTS5 index and its places (with their index) against the customer
    // table with its indexes, from the file's own page counts.
    auto mb = [&](const std::string& where) {
      return static_cast<double>(
                 c.queryInt("SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE " + where).value_or(-1)) /
             1048576.0;
    };
    const double table = mb("name = 'ARCUST' OR name IN (SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                            "tbl_name = 'ARCUST')");
    const double fts = mb("name LIKE 'ARCUST\\_crv\\_search\\_%' ESCAPE '\\' AND name NOT LIKE 'ARCUST\\_crv\\_search\\_place%' ESCAPE '\\'");
    const double places = mb("name LIKE 'ARCUST\\_crv\\_search\\_place%' ESCAPE '\\'");
    // Each segment of the index is looked up for every trigram of a search.
    const std::int64_t segments =
        c.queryInt("SELECT count(DISTINCT segid) FROM \"ARCUST_crv_search_idx\"").value_or(-1);
    std::printf("search %.1f MB (FTS5 index %.1f MB in %lld segment(s), places %.1f MB with their index), customer "
                "table %.1f MB with its indexes: %.2fx\n",
                fts + places, fts, static_cast<long long>(segments), places, table, (fts + places) / table);
    return;
  }
  if (c.engine() != Engine::PostgreSQL) return;
  const crvbench::CustomerSearchSizes s = crvbench::customerSearchSizes(c);
  const std::optional<std::int64_t> entries = c.queryInt(
      "SELECT sum(reltuples)::bigint FROM pg_class WHERE relkind = 'r' AND starts_with(relname, 'ARCUST_crv_search_w_')");
  if (s.table <= 0) return;
  const double mb = 1048576.0;
  std::printf("search %.1f MB (walk table %.1f MB with its index, %lld blocks; trigram indexes %.1f MB), customer table "
              "%.1f MB with its other indexes: %.2fx\n",
              static_cast<double>(s.search()) / mb, static_cast<double>(s.walk) / mb,
              static_cast<long long>(entries.value_or(0)), static_cast<double>(s.trigram) / mb,
              static_cast<double>(s.table) / mb, static_cast<double>(s.search()) / static_cast<double>(s.table));
}

// PostgreSQL: CRV_BENCH_NOTES customers renamed (their names' first letters moved on) and left
// noted, not merged, so the searches after it walk the blocks with that many notes beside them.
void BM_NotesPending(benchmark::State& state) {
  Connection& c = *connection();
  const char* count = std::getenv("CRV_BENCH_NOTES");
  const int n = count ? std::atoi(count) : 0;
  for (auto _ : state) {
    const auto t = bench::Clock::now();
    for (std::int64_t row : sampleRows(n))
      if (!c.execute("UPDATE \"ARCUST\" SET \"CustomerName\" = CASE WHEN left(\"CustomerName\", 1) = 'Z' THEN 'Y' ELSE "
                     "chr(ascii(\"CustomerName\") + 1) END || substr(\"CustomerName\", 2) WHERE \"crv_rowid\" = ?",
                     {Param(row)}))
        state.SkipWithError(c.lastError().detail.c_str());
    state.SetIterationTime(bench::ms(bench::Clock::now() - t) / 1000.0);
  }
  std::string table;
  Statement st = c.prepare("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND "
                           "starts_with(tablename, 'ARCUST_crv_search_n_')");
  st.forEach([&](const Statement& row) { table = std::string(row.text(0)); });
  if (!table.empty())
    state.counters["notes"] = static_cast<double>(c.queryInt("SELECT count(*) FROM \"" + table + "\"").value_or(-1));
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_ROWS")) gRows = std::atoll(c);
  char tmpl[] = "/tmp/crv-contains-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  const char* url = std::getenv("CRV_BENCH_URL");
  gUrl = url ? url : "sqlite:" + gFolder + "/company.db";
  setDatabase(gUrl);
  if (!OPEN(ARCUST)) {
    std::fprintf(stderr, "cannot open the company: %s\n", ERROR().c_str());
    return 1;
  }
  {
    // The table's schema made, or brought up to date (an older layout of the search's
    // structures made over again): timed apart from every benchmark.
    const auto t = bench::Clock::now();
    if (!ensureTable(*connection(), ARCUST_Rec::def())) {
      std::fprintf(stderr, "cannot make the customer table: %s\n", ERROR().c_str());
      return 1;
    }
    const double s = bench::since(t);
    if (s > 1) std::printf("the customer table's schema brought up to date in %.1f s\n", s);
  }
  // Every table of a company's, as its file holds them: a connection opened to it reads the
  // whole schema (some 190 tables and 320 indexes), as the search's worker did at each round.
  if (connection()->engine() == Engine::SQLite && !ensureSchema()) {
    std::fprintf(stderr, "cannot make the company's tables: %s\n", ERROR().c_str());
    return 1;
  }
  const std::int64_t have = RECORDS(ARCUST);
  if (have == 0) {
    bench::CompanyShape shape;
    shape.customers = gRows;
    bench::GeneratedCompany made;
    if (!bench::generateCompany(shape, &made) || !addRareCustomers()) {
      std::fprintf(stderr, "generating failed: %d %s\n", ERRORCODE(), ERROR().c_str());
      return 1;
    }
    std::printf("generated %lld customers in %.1f s\n", static_cast<long long>(made.customers), made.seconds);
  } else {
    gRows = have;
    std::printf("using the company's %lld customers\n", static_cast<long long>(have));
    // A company made elsewhere (make_company) holds no customer with the rare text: they are
    // added once, so the rare case finds its page there too.
    if (countMatches(connection()->dialect(), kCases[0].text) == 0) {
      if (!addRareCustomers()) {
        std::fprintf(stderr, "adding the rare customers failed: %d %s\n", ERRORCODE(), ERROR().c_str());
        return 1;
      }
      settleSearchMerges();
      std::printf("added %d customers holding \"%s\"\n", kRare, kCases[0].text);
    }
  }
  // As a company's database stands once its writes have settled: PostgreSQL's autovacuum has
  // marked the pages of its tables (the search's walk table among them) all visible.
  if (connection()->engine() == Engine::SQLite) connection()->exec("ANALYZE");
  else connection()->exec("VACUUM ANALYZE");

  reportSizes();
  // CRV_BENCH_AUTOCHECKPOINT: the log pages after which the benchmark's own connection copies
  // the log into the database as it commits, as SQLite does by itself (0: never), in place of
  // the engine's copier thread, to see what the copies cost the saves.
  if (const char* ck = std::getenv("CRV_BENCH_AUTOCHECKPOINT"); ck && connection()->engine() == Engine::SQLite)
    connection()->exec("PRAGMA wal_autocheckpoint=" + std::to_string(std::atoi(ck)));
  for (const int kind : {0, 1, 2})  // warm, cold, a session's
    for (const char* column : {"Address", "CustomerName"}) {
      const std::string quoted = connection()->dialect().quote(column);
      const bool cold = kind > 0, session = kind == 2;
      benchmark::RegisterBenchmark(
          (std::string(column[0] == 'A' ? "ChangeAddress" : "ChangeName") + (session ? "Session" : cold ? "Cold" : ""))
              .c_str(),
          [quoted, cold, session](benchmark::State& s) { BM_Change(s, quoted.c_str(), cold, session); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(200);
    }
  benchmark::RegisterBenchmark("Save", BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
  if (connection()->engine() == Engine::PostgreSQL && std::getenv("CRV_BENCH_NOTES"))
    benchmark::RegisterBenchmark("NotesPending", BM_NotesPending)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  if (connection()->engine() == Engine::PostgreSQL && url)
    benchmark::RegisterBenchmark("FirstFill", BM_FirstFill)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
  for (const SearchCase& k : kCases)
    benchmark::RegisterBenchmark((std::string("ContainsFirstPage/") + k.name).c_str(), BM_ContainsFirstPage, &k)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
  BIND("SearchShowActive", gShowActive);
  BIND("SearchShowInactive", gShowInactive);
  for (const SearchCase& k : kCases) {
    benchmark::RegisterBenchmark((std::string("WindowFirstPage/") + k.name).c_str(), BM_WindowPage, &k, false, false,
                                 false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark((std::string("WindowFirstSearch/") + k.name).c_str(), BM_WindowPage, &k, true, false,
                                 false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark((std::string("SessionFirstSearch/") + k.name).c_str(), BM_WindowPage, &k, true, true,
                                 false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark((std::string("SessionSearchAgain/") + k.name).c_str(), BM_WindowPage, &k, true, true,
                                 true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
  }
  for (const SearchCase& k : kCases) {
    if (k.name == std::string("Rare")) continue;  // one page holds all of them
    benchmark::RegisterBenchmark((std::string("ContainsNextPage/") + k.name).c_str(), BM_ContainsPage, &k, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark((std::string("ContainsPageBack/") + k.name).c_str(), BM_ContainsPage, &k, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(ARCUST);
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
