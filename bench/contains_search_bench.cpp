// The customer search's "contains" over a large company: the first page of a search, in name
// order, as the search window asks the database for it (a view over the customer table with
// its contains search), next to the same page written by hand in SQL over the text index
// ("raw_ms": SQLite's FTS5 table; PostgreSQL's GIN trigram index, the index a hand-written
// ILIKE uses; the view there walks the search's walk table of trigrams in name order
// instead). One case per kind of text: a rare one, one every customer holds, a short one
// whose customers sit together in the name order ("oak"), a longer one whose customers sit
// together ("maple roofing"), and one spread through the order ("steel": a name's second
// word, so its customers sit in one run under each first word, the first run some 25,000
// names in at a million customers).
//
//   contains_search_bench [--benchmark_filter=...]
//   CRV_BENCH_URL    the company database (default: a SQLite file in a temporary folder); a
//                    database that already holds customers is used as it is
//   CRV_BENCH_ROWS   customers to generate (default 10000; the goal is set at 1000000)
//
// Goal: the first page at 1,000,000 customers in at most 50 ms on both engines, whatever the
// text. scan_ms is the same page found without the text index (the text matched in every
// row, in a form no index answers), once, for comparison; matches, the customers that hold
// the text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/company_generator.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"

using namespace crv;
using namespace crv::db;

namespace {

std::int64_t gRows = 10000;
std::string gFolder;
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

// The number of customers whose line holds the text, counted without the index.
std::int64_t countMatches(const Dialect& d, const std::string& text) {
  Statement st = connection()->prepare("SELECT count(*) FROM " + d.quote("ARCUST") + " WHERE " + scanCondition(d));
  st.bind({Param(text)});
  return st.step() == Step::Row ? st.int64(0) : -1;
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
  const Dialect d(connection()->engine());
  const bool sqlite = d.engine() == Engine::SQLite;
  const std::string text = k->text;
  const std::string order = " ORDER BY " + d.quote("crv_ci_CustomerName") + ", " + d.quote("CustomerID") + ", " +
                            d.quote("crv_rowid") + " LIMIT " + std::to_string(kPage);
  const std::string raw =
      "SELECT " + columns(d) + " FROM " + d.quote("ARCUST") + " WHERE " +
      (sqlite ? d.quote("crv_rowid") + " IN (SELECT rowid FROM \"ARCUST_crv_search\" WHERE \"ARCUST_crv_search\" MATCH ?)"
              : lineSql(d) + " ILIKE ?") +
      order;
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
    if (n % 2 == 0) {
      runOurs();
      runRaw();
    } else {
      runRaw();
      runOurs();
    }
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

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_ROWS")) gRows = std::atoll(c);
  char tmpl[] = "/tmp/crv-contains-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  const char* url = std::getenv("CRV_BENCH_URL");
  setDatabase(url ? url : "sqlite:" + gFolder + "/company.db");
  if (!OPEN(ARCUST)) {
    std::fprintf(stderr, "cannot open the company: %s\n", ERROR().c_str());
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
  }
  // As a company's database stands once its writes have settled: PostgreSQL's autovacuum has
  // marked the pages of its tables (the search's walk table among them) all visible.
  if (connection()->engine() == Engine::SQLite) connection()->exec("ANALYZE");
  else connection()->exec("VACUUM ANALYZE");

  for (const SearchCase& k : kCases)
    benchmark::RegisterBenchmark((std::string("ContainsFirstPage/") + k.name).c_str(), BM_ContainsFirstPage, &k)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(ARCUST);
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
