// The customer name listing over a large company, next to a raw SQL read of the same rows.
//
//   customer_listing_bench [--benchmark_filter=...]
//   CRV_BENCH_CUSTOMERS   customers of the large company (default 1000000)
//   CRV_BENCH_DIR         a folder to keep the SQLite companies in between runs
//   CRV_BENCH_PG_URL      a PostgreSQL database to run the large company on as well (its
//                         customer and format tables are emptied and filled)
//
// Besides the large company the listing runs on companies of 1000, 10000 and 100000
// customers. Each is generated once per SQLite file, not timed.
//
// The listing runs silently into its page files (every finished page goes to disk as it is
// laid out; no PDF, preview or print at the end). Counters: ours_ms (the listing), raw_ms
// (one streamed SQL query reading the numbers and names in the listing's order), ratio (ours
// / raw), pages and pages_per_s (the listing's pages over its time: at least 100 a second is
// the target), peak_mb (the peak resident memory during the listing, measured from a reset
// peak: flat when it streams, whatever the number of customers).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/company_generator.h"
#include "bench/peak_memory.h"
#include "bench/silent_driver.h"
#include "bench/timing.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "reports/customerlists/customerlists.h"

using namespace crv;
using bench::Clock;

namespace {

std::int64_t gCustomers = 1000000;
std::string gFolder;
std::string gPgUrl;
std::size_t gPages = 0;  // pages handed to the output by the last run


[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s: %d %s\n", what.c_str(), ERRORCODE(), ERROR().c_str());
  std::exit(1);
}

// Points the tables at the company of `customers` customers (SQLite, or the PostgreSQL
// database), generating it the first time; the id of its name listing format.
Long useCompany(std::int64_t customers, bool pg) {
  static std::map<std::string, Long> formats;
  const std::string url = pg ? gPgUrl : "sqlite:" + gFolder + "/customers-" + std::to_string(customers) + ".db";
  const std::string key = url + "#" + std::to_string(customers);
  db::setDatabase(url);
  if (auto f = formats.find(key); f != formats.end()) return f->second;
  const db::File tables[] = {ARCUST, ARLIMITS, LIMLIST};
  for (const db::File& f : tables) {
    if (!OPEN(f)) die("open");
    CLOSE(f);
  }
  db::Connection* c = db::connection();
  const std::optional<std::int64_t> have = c->queryInt("SELECT COUNT(*) FROM \"ARCUST\"");
  if (!have || *have != customers) {
    for (const db::File& f : tables) c->exec("DELETE FROM \"" + std::string(f.table().name) + "\"");
    bench::CompanyShape shape;
    shape.customers = customers;
    bench::GeneratedCompany made;
    std::fprintf(stderr, "generating %lld customers on %s ...\n", static_cast<long long>(customers),
                 pg ? "PostgreSQL" : "SQLite");
    if (!bench::generateCompany(shape, &made)) die("generate");
    std::fprintf(stderr, "  %lld rows in %.1f s\n", static_cast<long long>(made.rows()), made.seconds);
    if (pg && !c->exec("ANALYZE")) die("analyze");
  }
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.Report = "Customer List";
  ARL.ReportTitle = "Bench";
  ARL.ReportFormat = "N";
  ARL.PrintOrder = "I";
  if (!ADD(ARLIMITS)) die("format");
  CLOSE(ARLIMITS);
  return formats[key] = ARL.LimitID;
}

// The rows the listing prints, read by one streamed query in its order.
std::int64_t rawRead() {
  db::Connection* c = db::connection();
  db::ReadSnapshot snapshot(c);
  db::Statement st = c->prepare("SELECT \"CustomerID\", \"CustomerName\" FROM \"ARCUST\" ORDER BY \"CustomerID\"");
  st.streamRows();
  std::int64_t rows = 0;
  std::size_t chars = 0;
  st.forEach([&](const db::Statement& r) {
    chars += r.text(1).size() + static_cast<std::size_t>(r.int64(0) & 1);
    ++rows;
  });
  benchmark::DoNotOptimize(chars);
  return rows;
}

void runListing(benchmark::State& state, bool pg) {
  const std::int64_t customers = state.range(0);
  const Long format = useCompany(customers, pg);
  double oursMs = 0, rawMs = 0, peak = 0;
  std::size_t pages = 0;
  int n = 0;
  for (auto _ : state) {
    ui::setDriver(std::make_shared<bench::SilentDriver>());
    UNIVERSALREPORT = 1;
    ReportFilter = std::to_string(format);
    gPages = 0;
    const long before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    Clock::time_point t = Clock::now();
    ar::PrintARCustName();
    const double ms = bench::ms(Clock::now() - t);
    const long hwm = bench::statusKb("VmHWM:");
    ui::setDriver(nullptr);
    t = Clock::now();
    if (rawRead() != customers) {
      state.SkipWithError("the raw query read another number of customers");
      return;
    }
    rawMs += bench::ms(Clock::now() - t);
    state.SetIterationTime(ms / 1000);
    oursMs += ms;
    pages = gPages;
    peak = std::max(peak, static_cast<double>(hwm - before) / 1024.0);
    ++n;
  }
  const std::size_t expected = static_cast<std::size_t>((customers + 167) / 168);
  if (pages != expected) {
    std::fprintf(stderr, "pages: %zu, expected %zu\n", pages, expected);
    state.SkipWithError("the listing printed another number of pages");
    return;
  }
  bench::reportRaw(state, oursMs, rawMs, n);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] = static_cast<double>(pages) / (oursMs / n / 1000.0);
  state.counters["peak_mb"] = peak;
}

void BM_NameListingSQLite(benchmark::State& state) { runListing(state, false); }
void BM_NameListingPostgreSQL(benchmark::State& state) { runListing(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (const char* v = std::getenv("CRV_BENCH_CUSTOMERS")) gCustomers = std::atoll(v);
  if (const char* v = std::getenv("CRV_BENCH_PG_URL")) gPgUrl = v;
  char tmpl[] = "/tmp/crv-listing-bench-XXXXXX";
  const char* keepIn = std::getenv("CRV_BENCH_DIR");
  if (keepIn && *keepIn) {
    gFolder = keepIn;
    std::filesystem::create_directories(gFolder);
  } else {
    if (!mkdtemp(tmpl)) return 1;
    gFolder = tmpl;
  }
  registerDataTables();
  db::setDataFolder(gFolder);
  DATAPATH = gFolder;
  USERID = "BEN";
  COMPANYNAME = "Bench Contracting";
  // The pages stay page files: no PDF, preview or print at the end; only counted.
  preview::ReportRunServices services;
  services.output = [](preview::ReportRunFrame&, const std::vector<std::string>& pages) { gPages = pages.size(); };
  preview::setReportRunServices(services);
  std::vector<std::int64_t> sizes = {1000, 10000, 100000};
  if (std::find(sizes.begin(), sizes.end(), gCustomers) == sizes.end()) sizes.push_back(gCustomers);
  std::vector<std::pair<const char*, void (*)(benchmark::State&)>> bodies = {
      {"BM_NameListingSQLite", &BM_NameListingSQLite}};
  if (!gPgUrl.empty()) bodies.push_back({"BM_NameListingPostgreSQL", &BM_NameListingPostgreSQL});
  for (std::int64_t n : sizes)
    for (auto [name, fn] : bodies)
      benchmark::RegisterBenchmark(name, fn)->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (keepIn && *keepIn) return 0;
  if (!std::getenv("CRV_BENCH_KEEP")) std::filesystem::remove_all(gFolder);
  else std::fprintf(stderr, "companies kept in %s\n", gFolder.c_str());
  return 0;
}
