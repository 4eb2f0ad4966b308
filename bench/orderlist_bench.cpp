// The sales order listing (summary) and the backorder listing (by item) over companies of
// many orders, next to a raw SQL read of the same rows.
//
//   orderlist_bench [--benchmark_filter=...]
//   CRV_BENCH_ORDERS   orders of the largest company (default 10000; 100000 shows the
//                      listings' memory staying flat)
//   CRV_BENCH_DIR      a folder to keep the SQLite companies in between runs
//
// Each order has one line, partly shipped and so backordered. The listings run silently into
// their page files (no PDF, preview or print at the end). Counters: ours_ms (the listing),
// raw_ms (one streamed SQL query reading the listed rows in the listing's order), ratio,
// pages, and peak_mb (the peak resident memory during the listing from a reset peak: flat
// when the listing streams, whatever the number of orders). In a sanitizer build the freed
// memory the address sanitizer holds back counts too: run it there with
// ASAN_OPTIONS=quarantine_size_mb=0 to see the listing's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/silent_driver.h"
#include "bench/timing.h"
#include "orders/listings/listings.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/register.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"

using namespace crv;
using bench::Clock;

namespace {

std::int64_t gOrders = 10000;
std::string gFolder;
std::size_t gPages = 0;


[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s: %d %s\n", what.c_str(), ERRORCODE(), ERROR().c_str());
  std::exit(1);
}

struct Formats {
  Long orders = 0, backorders = 0;
};

Long addFormat(const char* report, const char* order, const char* format) {
  CLEAR(ARL);
  ARL.Report = report;
  ARL.ReportTitle = "Bench";
  ARL.PrintOrder = order;
  ARL.ReportFormat = format;
  ARL.PayStatusOpen = 1;
  ARL.PayStatusReady = 1;
  ARL.PayStatusPaid = 1;
  if (!ADD(ARLIMITS)) die("format");
  return ARL.LimitID;
}

// Points the tables at the company of `orders` orders, generating it the first time.
Formats useCompany(std::int64_t orders) {
  static std::map<std::int64_t, Formats> made;
  db::setDatabase("sqlite:" + gFolder + "/orders-" + std::to_string(orders) + ".db");
  if (auto f = made.find(orders); f != made.end()) return f->second;
  for (const db::File& f : {ORHEADER, ORDETAIL, ARLIMITS}) {
    if (!OPEN(f)) die("open");
  }
  db::Connection* c = db::connection();
  const std::optional<std::int64_t> have = c->queryInt("SELECT COUNT(*) FROM \"ORHEADER\"");
  if (!have || *have != orders) {
    std::fprintf(stderr, "generating %lld orders ...\n", static_cast<long long>(orders));
    for (const char* t : {"ORHEADER", "ORDETAIL"}) c->exec(std::string("DELETE FROM \"") + t + "\"");
    db::Transaction t({ORHEADER, ORDETAIL});
    for (std::int64_t i = 1; i <= orders; ++i) {
      CLEAR(ORH);
      ORH.CustomerID = static_cast<Long>(i % 997 + 1);
      ORH.CustName = "Customer " + std::to_string(i % 997 + 1);
      ORH.OrderNumber = std::to_string(100000 + i);
      ORH.Status = 2;
      ORH.OrderDate = TODAY();
      ORH.Description = "Order " + std::to_string(i);
      ORH.SalesRep = "Rep " + std::to_string(i % 13);
      ORH.OrderSubtotal = Decimal(30);
      ORH.Amount = Decimal(30);
      if (!ADD(ORHEADER)) die("order");
      CLEAR(ORD);
      ORD.OrderID = ORH.OrderID;
      ORD.ItemID = "ITEM" + std::to_string(i % 211);
      ORD.Description = "Item " + std::to_string(i % 211);
      ORD.UnitName = "EA";
      ORD.Quantity = 3;
      ORD.ExtQuantity = 3;
      ORD.QuantityShipped = 2;
      ORD.QuantityBackordered = 1;
      ORD.Backorder = 1;
      ORD.Status = 1;
      ORD.UnitPrice = Decimal(10);
      ORD.Amount = Decimal(30);
      if (!ADD(ORDETAIL)) die("line");
    }
    if (!t.commit()) die("commit");
  }
  Formats f;
  f.orders = addFormat("Order Listing", "A", "S");
  f.backorders = addFormat("Backorder Listing", "I", "D");
  for (const db::File& t : {ORHEADER, ORDETAIL, ARLIMITS}) CLOSE(t);
  return made[orders] = f;
}

std::int64_t rawRead(const char* sql) {
  db::Connection* c = db::connection();
  db::ReadSnapshot snapshot(c);
  db::Statement st = c->prepare(sql);
  st.streamRows();
  std::int64_t rows = 0;
  std::size_t chars = 0;
  st.forEach([&](const db::Statement& r) {
    chars += r.text(1).size();
    ++rows;
  });
  benchmark::DoNotOptimize(chars);
  return rows;
}

void runListing(benchmark::State& state, bool backorders) {
  const std::int64_t orders = state.range(0);
  const Formats formats = useCompany(orders);
  double oursMs = 0, rawMs = 0, peak = 0;
  int n = 0;
  for (auto _ : state) {
    ui::setDriver(std::make_shared<bench::SilentDriver>());
    UNIVERSALREPORT = 1;
    ReportFilter = std::to_string(backorders ? formats.backorders : formats.orders);
    gPages = 0;
    const long before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    Clock::time_point t = Clock::now();
    if (backorders) ar::PrintBackorderList();
    else ar::PrintOrderList();
    const double ms = bench::ms(Clock::now() - t);
    const long hwm = bench::statusKb("VmHWM:");
    ui::setDriver(nullptr);
    t = Clock::now();
    const std::int64_t rows =
        rawRead(backorders ? "SELECT h.\"OrderID\", d.\"ItemID\" FROM \"ORDETAIL\" d JOIN \"ORHEADER\" h ON"
                             " h.\"OrderID\" = d.\"OrderID\" WHERE d.\"Backorder\" <> 0 ORDER BY d.\"ItemID\", h.\"OrderID\""
                           : "SELECT \"OrderID\", \"CustName\" FROM \"ORHEADER\" ORDER BY \"CustName\", \"OrderID\"");
    rawMs += bench::ms(Clock::now() - t);
    if (rows != orders) {
      state.SkipWithError("the raw query read another number of rows");
      return;
    }
    state.SetIterationTime(ms / 1000);
    oursMs += ms;
    peak = std::max(peak, static_cast<double>(hwm - before) / 1024.0);
    ++n;
  }
  bench::reportRaw(state, oursMs, rawMs, n);
  state.counters["pages"] = static_cast<double>(gPages);
  state.counters["peak_mb"] = peak;
}

void BM_OrderListing(benchmark::State& state) { runListing(state, false); }
void BM_BackorderListing(benchmark::State& state) { runListing(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (const char* v = std::getenv("CRV_BENCH_ORDERS")) gOrders = std::atoll(v);
  char tmpl[] = "/tmp/crv-orderlist-bench-XXXXXX";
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
  preview::ReportRunServices services;
  services.output = [](preview::ReportRunFrame&, const std::vector<std::string>& pages) { gPages = pages.size(); };
  preview::setReportRunServices(services);
  std::vector<std::int64_t> sizes = {1000};
  if (gOrders > 1000) sizes.push_back(gOrders);
  for (std::int64_t n : sizes) {
    benchmark::RegisterBenchmark("BM_OrderListing", &BM_OrderListing)
        ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_BackorderListing", &BM_BackorderListing)
        ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (keepIn && *keepIn) return 0;
  std::filesystem::remove_all(gFolder);
  return 0;
}
