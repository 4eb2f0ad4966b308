// The invoice batch list over a batch of many unposted invoices: opening the window (the
// batches, the highlighted batch's first page of invoices and its total) and paging down the
// invoice list, as a user does it (the window runs its own accept loop, fed by a driver that
// stands in for the user).
//
//   invoice_batch_bench [--benchmark_filter=...]
//   CRV_BENCH_INVOICES    invoices in the batch (default 10000)
//
// The list must open and move a page in a few milliseconds, as fast deep in the batch as at
// its top: the counters give the open and the mean and worst page times in milliseconds, and
// ours_ms, raw_ms and ratio set the list's time next to the raw SQL of the same work (the
// batch's total and its pages), taking turns at going first; page_ratio sets the pages alone
// next to the raw pages. BatchListFromEnd pages up from the end of the batch, the deepest
// positions there are.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/list_user.h"
#include "bench/raw_sql.h"
#include "bench/timing.h"
#include "frame/spelldictionary.h"
#include "invoices/browsearbatch.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"

using namespace crv;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t gInvoices = 10000;
int gPageRows = 20;
constexpr UShort kBatch = 7;

using bench::ListUser;
using bench::ms;

bool runList(std::vector<ui::UserAction> plan, std::shared_ptr<ListUser>& user) {
  user = std::make_shared<ListUser>(std::move(plan), "?Browse:2", 1, gPageRows);
  return bench::runWindow(user, ar::BrowseARBatch);
}

// The same work as plain SQL: the batch's total, then `pages` pages of its invoices with
// their customers' names by keyset.
double timeRaw(int pages, double& pagesMs) {
  db::Connection* c = db::connection();
  const db::Dialect& d = c->dialect();
  const Clock::time_point t0 = Clock::now();
  db::Statement total = c->prepare("SELECT " + d.quote("Amount") + " FROM " + d.quote("ARINVB") + " WHERE " +
                                   d.quote("BatchNo") + " = ?");
  total.bind({db::Param(std::to_string(kBatch))});
  const db::DecimalCodec codec = d.decimal(15, 2);
  db::Int128 sum = 0;
  while (total.step() == db::Step::Row)
    if (auto m = codec.read(total, 0)) sum += *m;
  benchmark::DoNotOptimize(sum);
  db::Statement page = c->prepare(
      "SELECT i.*, c." + d.quote("CustomerName") + " FROM " + d.quote("ARINVB") + " i LEFT JOIN " + d.quote("ARCUST") +
      " c ON c." + d.quote("CustomerID") + " = i." + d.quote("CustomerID") + " WHERE i." + d.quote("BatchNo") +
      " = ? AND i." + d.quote("InvoiceID") + " > ? ORDER BY i." + d.quote("BatchNo") + ", i." + d.quote("InvoiceID") +
      " LIMIT " + std::to_string(gPageRows + 1));
  std::int64_t after = 0, sink = 0;
  Clock::time_point t1 = t0;
  for (int p = 0; p <= pages; ++p) {
    if (p == 1) t1 = Clock::now();
    page.bind({db::Param(std::to_string(kBatch)), db::Param(after)});
    while (page.step() == db::Step::Row) {
      after = page.int64(0);
      crvbench::readAll(page, sink);
    }
  }
  if (pages > 0) pagesMs += ms(Clock::now() - t1);
  benchmark::DoNotOptimize(sink);
  return ms(Clock::now() - t0);
}

// The same from the end of the batch: its last page, then `pages` pages up, each from the
// first row shown.
double timeRawFromEnd(int pages, double& pagesMs) {
  db::Connection* c = db::connection();
  const db::Dialect& d = c->dialect();
  const Clock::time_point t0 = Clock::now();
  auto pageSql = [&](bool seek) {
    return "SELECT i.*, c." + d.quote("CustomerName") + " FROM " + d.quote("ARINVB") + " i LEFT JOIN " +
           d.quote("ARCUST") + " c ON c." + d.quote("CustomerID") + " = i." + d.quote("CustomerID") + " WHERE i." +
           d.quote("BatchNo") + " = ?" + (seek ? " AND i." + d.quote("InvoiceID") + " < ?" : std::string()) +
           " ORDER BY i." + d.quote("BatchNo") + " DESC, i." + d.quote("InvoiceID") + " DESC LIMIT " +
           std::to_string(gPageRows + 1);
  };
  db::Statement last = c->prepare(pageSql(false));
  last.bind({db::Param(std::to_string(kBatch))});
  std::int64_t before = 0;
  std::int64_t sink = 0;
  while (last.step() == db::Step::Row) {
    before = last.int64(0);
    crvbench::readAll(last, sink);
  }
  const Clock::time_point t1 = Clock::now();
  db::Statement up = c->prepare(pageSql(true));
  for (int p = 0; p < pages; ++p) {
    up.bind({db::Param(std::to_string(kBatch)), db::Param(before)});
    while (up.step() == db::Step::Row) {
      before = up.int64(0);
      crvbench::readAll(up, sink);
    }
  }
  pagesMs += ms(Clock::now() - t1);
  benchmark::DoNotOptimize(sink);
  return ms(Clock::now() - t0);
}

// Deep in the batch: the list goes to its end, then pages up `pages` times. Each page must
// cost what a page near the top costs (step_ms next to BatchListPageDown's).
void BM_BatchListFromEnd(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  double open = 0, raw = 0, ours = 0, rawPages = 0, ourPages = 0;
  std::vector<double> steps;
  int n = 0;
  for (auto _ : state) {
    std::vector<ui::UserAction> plan{ui::UserAction::scroll(0, ui::EVENT::ScrollBottom)};
    plan.insert(plan.end(), pages, ui::UserAction::scroll(0, ui::EVENT::PageUp));
    if (n % 2 == 1) raw += timeRawFromEnd(pages, rawPages);
    std::shared_ptr<ListUser> user;
    const bool ok = runList(std::move(plan), user);
    if (n % 2 == 0) raw += timeRawFromEnd(pages, rawPages);
    for (std::size_t i = 1; i < user->stepTimes.size(); ++i) ourPages += ms(user->stepTimes[i]);
    if (!ok || user->firstRows.size() < 2) state.SkipWithError("the list did not open with invoices");
    if (user->firstRows[1] == user->firstRows.back()) state.SkipWithError("paging did not move");
    const double total = user->stepTotal(steps);
    state.SetIterationTime(total / 1000);
    open += ms(user->openTime);
    ours += total;
    ++n;
  }
  bench::reportSteps(state, open, steps, n);
  bench::reportRaw(state, ours, raw, n);  // the moves, the open left out
  if (rawPages > 0) state.counters["page_ratio"] = ourPages / rawPages;  // the pages up alone
}

// Opens the list and pages the invoices down `pages` times (0: the open alone).
void BM_BatchList(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  double open = 0, raw = 0, ours = 0, rawPages = 0, ourPages = 0;
  std::vector<double> steps;
  int n = 0;
  for (auto _ : state) {
    if (n % 2 == 1) raw += timeRaw(pages, rawPages);
    std::shared_ptr<ListUser> user;
    const bool ok = runList(std::vector<ui::UserAction>(pages, ui::UserAction::scroll(0, ui::EVENT::PageDown)), user);
    if (n % 2 == 0) raw += timeRaw(pages, rawPages);
    for (Clock::duration d : user->stepTimes) ourPages += ms(d);
    if (!ok || user->firstRows.empty()) state.SkipWithError("the list did not open with invoices");
    if (pages > 0 && user->firstRows.front() == user->firstRows.back()) state.SkipWithError("paging did not move");
    const double total = ms(user->openTime) + user->stepTotal(steps);
    state.SetIterationTime(total / 1000);
    open += ms(user->openTime);
    ours += total;
    ++n;
  }
  bench::reportSteps(state, open, steps, n);
  bench::reportRaw(state, ours, raw, n);
  if (rawPages > 0) state.counters["page_ratio"] = ourPages / rawPages;  // the pages alone
}

bool makeCompany() {
  for (const db::File& f : {db::File(SYSTEMS), db::File(ARCUST), db::File(ARBATCH), db::File(ARINVB), db::File(USERFILE)})
    if (!OPEN(f)) return false;
  db::Transaction t({SYSTEMS, ARCUST, ARBATCH, ARINVB, USERFILE}, 30);
  if (!t) return false;
  CLEAR(SYS);
  ADD(SYSTEMS);
  CLEAR(USR);
  USR.UserID = "BEN";
  ADD(USERFILE);
  for (Long c = 1; c <= 500; ++c) {
    CLEAR(ARC);
    ARC.CustomerID = c;
    ARC.CustomerName = "Customer " + std::to_string(100000 + c);
    ARC.Active = 1;
    if (!ADD(ARCUST)) return false;
  }
  CLEAR(ARB);
  ARB.BatchID = kBatch;
  ARB.Description = "Large batch";
  ARB.UserID = "BEN";
  ARB.SortID = 1;
  if (!ADD(ARBATCH)) return false;
  db::BulkWriter invoices(ARINVB);
  for (std::int64_t i = 1; i <= gInvoices; ++i) {
    CLEAR(ARIB);
    ARIB.InvoiceID = static_cast<Long>(i);
    ARIB.BatchNo = std::to_string(kBatch);
    ARIB.CustomerID = static_cast<Long>(1 + i % 500);
    ARIB.InvoiceNo = std::to_string(100000 + i);
    ARIB.InvoiceDate = TODAY();
    ARIB.Description = "Monthly service";
    ARIB.Amount = Decimal(static_cast<long long>(100 + i % 900));
    if (!invoices.add()) return false;
  }
  if (!invoices.finish()) return false;
  if (!t.commit()) return false;
  if (db::connection()->engine() == db::Engine::SQLite) db::connection()->exec("ANALYZE");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_INVOICES")) gInvoices = std::max<std::int64_t>(1, std::atoll(c));
  char tmpl[] = "/tmp/crv-invbatch-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string folder = tmpl;
  registerDataTables();
  db::setDatabase("sqlite:" + folder + "/company.db");
  db::setDataFolder(folder);
  DATAPATH = folder;
  INIPATH = folder;
  CONTROLPATH = folder;
  USERID = "BEN";
  if (!makeCompany()) {
    std::fprintf(stderr, "making the company failed: %s\n", ERROR().c_str());
    return 1;
  }
  // The server loads the spelling dictionary before any session starts; so does this process,
  // so a window's opening is measured as a user meets it.
  if (!ar::loadSpellDictionary("")) std::fprintf(stderr, "no spelling dictionary: windows open without one\n");
  std::printf("a batch of %lld invoices\n", static_cast<long long>(gInvoices));
  benchmark::RegisterBenchmark("BatchListOpen", BM_BatchList)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BatchListPageDown", BM_BatchList)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BatchListFromEnd", BM_BatchListFromEnd)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
