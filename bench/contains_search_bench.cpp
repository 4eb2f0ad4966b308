// The customer search's "contains" over a large company: the first page of a search for a
// text few customers hold, in name order, as the search window asks the database for it (a
// view over the customer table with its contains search), next to the same page written by
// hand in SQL over the same index ("raw_ms").
//
//   contains_search_bench [--benchmark_filter=...]
//   CRV_BENCH_URL    the company database (default: a SQLite file in a temporary folder); a
//                    database that already holds customers is used as it is
//   CRV_BENCH_ROWS   customers to generate (default 10000; the goal is set at 1000000)
//
// Goal: the first page at 1,000,000 customers in at most 50 ms on both engines. scan_ms is
// the same page found without the index (LIKE over every customer, once), for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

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
constexpr int kRare = 7;                       // customers that hold the text
const char* const kText = "zebrawood";         // in their address, any case
const char* const kStored = "12 Old ZebraWood Lane";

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
  return "(" + q("CustomerName") + " || ' ' || " + q("Address") + " || " + opt("Address2") + " || " + opt("City") +
         " || " + opt("State") + " || ' ' || " + q("Zip") + ")";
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

void BM_ContainsFirstPage(benchmark::State& state) {
  const Dialect d(connection()->engine());
  const bool sqlite = d.engine() == Engine::SQLite;
  const std::string order = " ORDER BY " + d.quote("crv_ci_CustomerName") + ", " + d.quote("CustomerID") + ", " +
                            d.quote("crv_rowid") + " LIMIT " + std::to_string(kPage);
  const std::string raw =
      "SELECT " + columns(d) + " FROM " + d.quote("ARCUST") + " WHERE " +
      (sqlite ? d.quote("crv_rowid") + " IN (SELECT rowid FROM \"ARCUST_crv_search\" WHERE \"ARCUST_crv_search\" MATCH ?)"
              : lineSql(d) + " ILIKE ?") +
      order;
  const Param rawParam = sqlite ? Param("\"" + std::string(kText) + "\"") : Param("%" + std::string(kText) + "%");

  View v(ARCUST);
  v.setOrder(ARC.KEYCUSTOMERNAME);
  v.setBatchSize(kPage);
  v.setContains(kText);
  double ours = 0, rawMs = 0;
  int n = 0;
  for (auto _ : state) {
    int mine = 0, theirs = 0;
    auto runOurs = [&] {
      const auto t = bench::Clock::now();
      if (!v.open()) state.SkipWithError(("the view did not open: " + ERROR()).c_str());
      mine = v.fetch(kPage, true, [] {});
      v.close();
      ours += bench::ms(bench::Clock::now() - t);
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
    if (mine != kRare || theirs != kRare) state.SkipWithError("the search did not find the rare customers");
    state.SetIterationTime((ours + rawMs) / 1000.0 / (n + 1) / 2);
    ++n;
  }
  bench::reportRaw(state, ours, rawMs, n);

  // The same page without the index, once.
  const auto t = bench::Clock::now();
  const int scanned = readRows("SELECT " + columns(d) + " FROM " + d.quote("ARCUST") + " WHERE " + lineSql(d) +
                                   (sqlite ? " LIKE ?" : " ILIKE ?") + order,
                               {Param("%" + std::string(kText) + "%")});
  state.counters["scan_ms"] = bench::ms(bench::Clock::now() - t);
  state.counters["rows"] = static_cast<double>(gRows);
  if (scanned != kRare) state.SkipWithError("the scan did not find the rare customers");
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
  if (connection()->engine() == Engine::SQLite) connection()->exec("ANALYZE");
  else connection()->exec("ANALYZE \"ARCUST\"");

  benchmark::RegisterBenchmark("ContainsFirstPage", BM_ContainsFirstPage)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(ARCUST);
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
