// The shared report run over a large customer file: the progress window's timer reads the
// customers from a view in name order, a line each, into page files, as a silent run does it
// (no person is asked anything). The run streams, so the memory it holds must not grow with
// the rows printed.
//
//   report_run_bench [--benchmark_filter=...]
//   CRV_BENCH_URL         the company database (default: a SQLite file in a temporary folder);
//                         a database that already holds customers is used as it is
//   CRV_BENCH_CUSTOMERS   customers to generate (default 200000)
//
// Counters: ours_ms (one run), rows, pages, rows_per_s and rss_growth_kb, the resident memory
// the run added between its 1000th row and its last (flat: about the same at every size).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/company_generator.h"
#include "bench/peak_memory.h"
#include "bench/silent_driver.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"

using namespace crv;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t gCustomers = 200000;
std::string gFolder;

// A customer list: one line per customer, the first `limit` customers by name.
struct CustomerListing : preview::ReportRunFrame {
  report::Report rpt;
  report::Id line = 0;
  std::int64_t limit = 0, taken = 0;
  long rssAt1000 = 0, rssMax = 0;

  explicit CustomerListing(std::int64_t n) : ReportRunFrame("PrintCustomerListing", rpt), limit(n) {
    rpt.setDetailArea({500, 500, 7500, 10000});
    line = rpt.addDetail("?LINE", 200);
    rpt.addString(line, "?ARC:CustomerID", {0, 0, 800, 200}, "@n8", report::bind(ARC.CustomerID));
    rpt.addString(line, "?ARC:CustomerName", {900, 0, 4000, 200}, "@s50", report::bind(ARC.CustomerName));
    rpt.addString(line, "?ARC:City", {5000, 0, 2000, 200}, "@s20", report::bind(ARC.City));
    primaryTableName = "ARCust";
  }
  bool ReadNext() override {
    if (taken < limit) return ReportRunFrame::ReadNext();
    setError(Err::RecordNotAvailable);  // as at the end of the view
    return false;
  }
  void TakeRecord() override {
    Print(line);
    if (++taken % 1000 == 0) {
      const long rss = bench::statusKb("VmRSS:");
      if (taken == 1000) rssAt1000 = rss;
      if (rss > rssMax) rssMax = rss;
    }
  }
};

void BM_ReportRun(benchmark::State& state) {
  const std::int64_t rows = std::min<std::int64_t>(state.range(0), gCustomers);
  double total = 0;
  long growth = 0;
  int pages = 0, n = 0;
  for (auto _ : state) {
    auto ticker = std::make_shared<bench::SilentDriver>();
    ui::setDriver(ticker);
    db::View view(ARCUST);
    view.setOrder(ARC.KEYCUSTOMERNAME);
    CustomerListing r(rows);
    r.SetView(view);
    r.silent = true;
    r.recordsToProcess = rows;
    r.recordsPerCycle = 25;
    const Clock::time_point start = Clock::now();
    r.Run();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ui::setDriver(nullptr);
    if (ticker->unexpected || r.taken != rows) state.SkipWithError("the run did not print every row");
    state.SetIterationTime(ms / 1000);
    total += ms;
    growth = r.rssMax > r.rssAt1000 ? r.rssMax - r.rssAt1000 : 0;
    pages = static_cast<int>(r.page().pageCount());
    ++n;
  }
  state.counters["ours_ms"] = total / n;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["pages"] = pages;
  state.counters["rows_per_s"] = rows / (total / n / 1000);
  state.counters["rss_growth_kb"] = static_cast<double>(growth);
}

}  // namespace

int main(int argc, char** argv) {
  bench::allocateAsASession();
  if (const char* c = std::getenv("CRV_BENCH_CUSTOMERS")) gCustomers = std::atoll(c);
  char tmpl[] = "/tmp/crv-reportrun-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  registerDataTables();
  const char* url = std::getenv("CRV_BENCH_URL");
  db::setDatabase(url ? url : "sqlite:" + gFolder + "/company.db");
  db::setDataFolder(gFolder);
  DATAPATH = gFolder;
  USERID = "BEN";
  if (!OPEN(ARCUST)) {
    std::fprintf(stderr, "cannot open the company: %s\n", ERROR().c_str());
    return 1;
  }
  if (RECORDS(ARCUST) == 0) {
    bench::CompanyShape shape;
    shape.customers = gCustomers;
    bench::GeneratedCompany made;
    if (!bench::generateCompany(shape, &made)) {
      std::fprintf(stderr, "generating failed: %d %s\n", ERRORCODE(), ERROR().c_str());
      return 1;
    }
    std::printf("generated %lld customers in %.1f s\n", static_cast<long long>(made.customers), made.seconds);
  }
  if (db::connection()->engine() == db::Engine::SQLite) db::connection()->exec("ANALYZE");

  benchmark::RegisterBenchmark("ReportRun", BM_ReportRun)
      ->Arg(10000)
      ->Arg(50000)
      ->Arg(200000)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(ARCUST);
  db::closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
