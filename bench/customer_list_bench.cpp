// The customer list over a large company: opening the window, paging down, jumping to the
// end and typing into the locator, as a user does it (the window runs its own accept loop,
// fed by a driver that stands in for the user); and the delete checks' walk of a customer's
// posted invoices, which stops at the first open one.
//
//   customer_list_bench [--benchmark_filter=...]
//   CRV_BENCH_URL         the company database (default: a SQLite file in a temporary folder);
//                         a database that already holds customers is only read, never
//                         written: the delete checks then run only if an earlier run of this
//                         benchmark made that company
//   CRV_BENCH_USER        who uses a company not made here (default ADM)
//   CRV_BENCH_CUSTOMERS   customers to generate (default 1000000)
//
// The list must open and move a page in well under 100 ms on a million customers: the
// counters give the open and the mean and worst page times in milliseconds, and ours_ms,
// raw_ms and ratio set the list's time next to the raw SQL of the same pages (taking turns
// at going first).
//
// Where ours' extra goes (instructions counted under callgrind, which a loaded machine does
// not disturb). A dump for each step of the list, as the step times take it (the driver's
// reading of the list left out), and the raw pages of a run in the dump before the next run:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='crv::ar::BrowseARCust()'
//     --toggle-collect='crv::bench::CustomerPages::next(int)'   (the locator: ::locate*)
//     --toggle-collect='crv::ui::Control::cellText[abi:cxx11](int, int) const'
//     --dump-before='crv::bench::ListUser::nextAction*' --dump-before='crv::ui::setDriver*'
//     --dump-after='crv::abc::WindowManager::Run()'
//     customer_list_bench --benchmark_filter=^ListPageDown --benchmark_min_time=0.000001
//     --benchmark_repetitions=4
// (the first run of a process opens the spelling dictionary: leave it out). A million
// customers, SQLite, release build: twenty pages down 4.38 M against raw's 3.65 M (1.20x; wall
// page_ratio 1.13-1.20x), the locator's five letters 1.14 M against 0.95 M (1.20x; wall
// 1.09-1.29x); a page of 21 rows about 219 K against 182 K. The counts follow the wall ratios,
// so ours' extra is work done, not waiting. A row: the list's reading of each cell into a
// Value (BrowseList::load, ~830 with the heap copy of each long text), the queue's blanking,
// moving in and recycling of the row (~700), the view's copy of the listed record into the
// buffer (View::Impl::serve, ~600); a page: the window's accept loop (5-12 K), the list's
// settling after the load (finishLoad, ~5 K), the highlighted row back into the buffers
// (UpdateBuffer, ~4 K). Keeping the texts' storage from row to row was tried twice: as the
// Value's own string reused (5.71 M with the open), and as a blanked row's strings kept aside
// and moved back into the next row's values, the texts copied straight from their fields:
// that took every allocation off the rows and cost as much again in string and variant
// handling (4.41 M, the locator 1.15 M). Handing a recycled page's rows over whole instead of
// one by one saves ~1.2 K a page (0.5 %).
//
// PostgreSQL, a million customers (the 1-minute load 16 to 17), three runs of ListLocator:
// 1.23x to 1.26x raw. The server's own count of the locate statements (pg_stat_statements,
// planning tracked): 9,525 of ours, planned once (a list's pages run the key's generic plan),
// 510.6 ms of execution, 219,078 buffers; 9,525 of raw's, planned 6 times (custom plans for
// the first five, the generic one after), 487.2 ms, 219,075 buffers -- the same plan and
// pages, 1.05x the execution, 54 against 51 microseconds a statement. A letter costs ours
// 0.88 to 1.03 ms and raw 0.71 to 0.83: the statement's execution is a twentieth of it, and
// ours' extra is the program's own work around it (the list's rows read into the window, as
// counted above), not the generic plan's parameters.
//
// Measured again (a million customers, SQLite, release build, five repetitions, the 1-minute
// load 15 on the shared 8-core machine from other builds): ListPageDown/20 ratio (the open and
// twenty pages) median 1.31 [1.06-1.48], page_ratio (the pages alone) median 1.12
// [0.87-1.22], ours 1.00 ms against raw's 0.77 (medians of the repetitions' means), the worst
// page of a repetition median 10.5 ms, max 38.2 (waits behind the builds); ListLocator ratio
// median 1.29 [1.11-1.63], a letter 0.53 ms against 0.42, the worst letter median 32.4 ms,
// max 80.8. Instructions of the twenty pages alone, a page: ours 234 K against raw's 203 K
// (1.15x). Ours' statement and the reading of its rows into the view's row pool take 162 K,
// less than raw's 197 K (raw asks each column's type before reading it); all of ours' extra
// is around it: the list's row built from the record buffers 43 K (2.0 K a row: the columns
// read into values 0.9 K, the recycled row blanked and its texts freed 0.6 K, moved into the
// queue 0.15 K, the edge rows' places), the rows served from the pool into the record buffers
// 18 K (0.7 K a row), the page's move around them 11 K. Building the rows straight from the
// row pool, without the buffers in between, is what is left to win; the blanking alone would
// save under 2 %.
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

#include "bench/company_generator.h"
#include "bench/customer_pages.h"
#include "bench/list_user.h"
#include "bench/timing.h"
#include "customers/browsearcust.h"
#include "customers/customerchecks.h"
#include "customers/searcharcust.h"
#include "platform/abc/filemanager.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"

using namespace crv;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t gCustomers = 1000000;
std::string gFolder;
int gPageRows = 20;  // the list's visible rows, as last seen

// Customers that are not in the generated company, given many posted invoices: the first
// with its first invoice open, the second with every invoice paid.
constexpr Long kOpenFirst = 1900000001;
constexpr Long kAllPaid = 1900000002;
constexpr int kInvoicesEach = 20000;

using bench::ListUser;
using bench::ms;
using bench::reportRaw;
using bench::reportSteps;

// Runs the list once with the plan; false when something went wrong.
bool runList(std::vector<ui::UserAction> plan, std::shared_ptr<ListUser>& user) {
  user = std::make_shared<ListUser>(std::move(plan), "?Browse:1", 2, gPageRows);
  return bench::runWindow(user, ar::BrowseARCust);
}

// The raw SQL of the pages a plan shows, on this thread's connection.
bench::CustomerPages& rawPages() {
  static bench::CustomerPages pages(*db::connection());
  return pages;
}

double timeRaw(const std::function<void(bench::CustomerPages&)>& pages) {
  const Clock::time_point t0 = Clock::now();
  pages(rawPages());
  return ms(Clock::now() - t0);
}

// Runs the list with the plan and the raw SQL of its pages, taking turns at going first.
bool runBoth(int iteration, std::vector<ui::UserAction> plan, std::shared_ptr<ListUser>& user, double& raw,
             const std::function<void(bench::CustomerPages&)>& pages) {
  bool ok = true;
  if (iteration % 2 == 1) raw += timeRaw(pages);
  ok = runList(std::move(plan), user);
  if (iteration % 2 == 0) raw += timeRaw(pages);
  return ok;
}

void BM_ListOpen(benchmark::State& state) {
  double open = 0, raw = 0;
  std::vector<double> none;
  int n = 0;
  for (auto _ : state) {
    std::shared_ptr<ListUser> user;
    if (!runBoth(n, {}, user, raw, [](bench::CustomerPages& p) { p.first(gPageRows); }) || user->firstRows.empty())
      state.SkipWithError("the list did not open with rows");
    state.SetIterationTime(ms(user->openTime) / 1000);
    open += ms(user->openTime);
    ++n;
  }
  reportSteps(state, open, none, n);
  reportRaw(state, open, raw, n);
}

// Pages down from the top; each page must show new rows. Besides the whole run next to the
// raw SQL (the open and every page), page_ratio sets the pages alone next to the raw next
// pages.
void BM_ListPageDown(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  double open = 0, raw = 0, ours = 0, rawPages = 0, ourPages = 0;
  std::vector<double> steps;
  int n = 0;
  for (auto _ : state) {
    std::vector<ui::UserAction> plan(pages, ui::UserAction::scroll(0, ui::EVENT::PageDown));
    std::shared_ptr<ListUser> user;
    if (!runBoth(n, plan, user, raw, [pages, &rawPages](bench::CustomerPages& p) {
          p.first(gPageRows);
          const Clock::time_point t0 = Clock::now();
          for (int i = 0; i < pages; ++i) p.next(gPageRows);
          rawPages += ms(Clock::now() - t0);
        }))
      state.SkipWithError("unexpected message");
    const auto& rows = user->firstRows;
    if (rows.size() < 2 || rows.front() == rows.back()) state.SkipWithError("paging did not move the list");
    const double total = user->stepTotal(steps);
    state.SetIterationTime(total / 1000);
    open += ms(user->openTime);
    ours += ms(user->openTime) + total;
    ourPages += total;
    ++n;
  }
  reportSteps(state, open, steps, n);
  reportRaw(state, ours, raw, n);  // the open and every page
  if (rawPages > 0) state.counters["page_ratio"] = ourPages / rawPages;
}

// The last page, then back to the first.
void BM_ListEnds(benchmark::State& state) {
  double open = 0, raw = 0, ours = 0;
  std::vector<double> steps;
  int n = 0;
  for (auto _ : state) {
    std::shared_ptr<ListUser> user;
    if (!runBoth(n, {ui::UserAction::scroll(0, ui::EVENT::ScrollBottom), ui::UserAction::scroll(0, ui::EVENT::ScrollTop)},
                 user, raw, [](bench::CustomerPages& p) {
                   p.last(gPageRows);
                   p.first(gPageRows);
                 }))
      state.SkipWithError("unexpected message");
    const double total = user->stepTotal(steps);
    state.SetIterationTime(total / 1000);
    open += ms(user->openTime);
    ours += total;
    ++n;
  }
  reportSteps(state, open, steps, n);
  reportRaw(state, ours, raw, n);  // the two moves
}

// Typing a name into the list: each character moves it to the first customer from there. The
// raw side reads what the list must show of each jump (CustomerPages::locate).
void BM_ListLocator(benchmark::State& state) {
  double open = 0, raw = 0, ours = 0;
  std::vector<double> steps;
  int n = 0;
  const std::string name = "MAPLE";
  for (auto _ : state) {
    std::vector<ui::UserAction> plan;
    for (char c : name) plan.push_back(ui::UserAction::keyOn(0, c));
    std::shared_ptr<ListUser> user;
    if (!runBoth(n, plan, user, raw, [&name](bench::CustomerPages& p) {
          for (std::size_t i = 1; i <= name.size(); ++i) p.locate(name.substr(0, i), gPageRows);
        }))
      state.SkipWithError("unexpected message");
    const double total = user->stepTotal(steps);
    state.SetIterationTime(total / 1000);
    open += ms(user->openTime);
    ours += total;
    ++n;
  }
  reportSteps(state, open, steps, n);
  reportRaw(state, ours, raw, n);  // every letter
}

// The search window opens on its first page and reads on through the name order until a page
// of customers matches the search text.
class SearchUser : public ListUser {
 public:
  SearchUser() : ListUser({}, "?Browse:1", 2, gPageRows) {}
  ui::UserAction nextAction(ui::Window& top) override {
    if (!opened_) {
      opened_ = true;
      openTime = Clock::now() - started;
      searchStart = Clock::now();
      return ui::UserAction::type(top.feq("?SearchText"), "maple roofing");
    }
    if (!searched_) {
      searched_ = true;
      searchTime = Clock::now() - searchStart;
      rows = top["?List"].rowCount();
    }
    return ui::UserAction::press(top.feq("?Cancel"));
  }
  Clock::time_point searchStart;
  Clock::duration searchTime{};
  int rows = 0;

 private:
  bool opened_ = false;
  bool searched_ = false;
};

void BM_SearchOpen(benchmark::State& state) {
  double open = 0, search = 0;
  int n = 0;
  for (auto _ : state) {
    auto user = std::make_shared<SearchUser>();
    ui::setDriver(user);
    ar::SearchShowActive = 1;
    ar::SearchShowInactive = 1;
    user->started = Clock::now();
    ar::SearchARCust();
    ui::setDriver(nullptr);
    if (user->unexpected || user->rows == 0) state.SkipWithError("the search found nothing");
    state.SetIterationTime(std::chrono::duration<double>(user->openTime).count());
    open += ms(user->openTime);
    search += ms(user->searchTime);
    ++n;
  }
  state.counters["open_ms"] = open / n;
  state.counters["search_ms"] = search / n;
}

// The delete checks' walk of posted invoices: it reads up to the first open invoice only.
void BM_DeleteCheckOpenFirst(benchmark::State& state) {
  for (auto _ : state) {
    if (ar::customerInvoiceState(kOpenFirst) != ar::InvoiceState::Open) state.SkipWithError("not open");
  }
}
void BM_DeleteCheckAllPaid(benchmark::State& state) {
  for (auto _ : state) {
    if (ar::customerInvoiceState(kAllPaid) != ar::InvoiceState::Closed) state.SkipWithError("not closed");
  }
  state.counters["invoices"] = kInvoicesEach;
}

bool hasInvoices(Long customer) {
  CLEAR(ARI, -1);
  ARI.CustomerID = customer;
  return SET(ARI.KEYCUSTOMERID, ARI.KEYCUSTOMERID) && NEXT(ARINV) && ARI.CustomerID == customer;
}

bool addCheckInvoices() {
  if (hasInvoices(kOpenFirst)) return true;
  db::Transaction t({ARINV}, 60);
  if (!t) return false;
  db::BulkWriter writer(ARINV, 200);
  Long id = 1900000000;
  for (Long customer : {kOpenFirst, kAllPaid}) {
    for (int i = 0; i < kInvoicesEach; ++i) {
      CLEAR(ARINV);
      ARI.InvoiceID = ++id;
      ARI.CustomerID = customer;
      ARI.PayStatusFlag = customer == kOpenFirst && i == 0 ? "O" : "P";
      ARI.InvoiceNo = 'B' + std::to_string(id);
      if (!writer.add()) return false;
    }
  }
  if (!writer.finish()) return false;
  return t.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_CUSTOMERS")) gCustomers = std::atoll(c);
  char tmpl[] = "/tmp/crv-custlist-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  registerDataTables();
  const char* url = std::getenv("CRV_BENCH_URL");
  db::setDatabase(url ? url : "sqlite:" + gFolder + "/company.db");
  db::setDataFolder(gFolder);
  DATAPATH = gFolder;
  INIPATH = gFolder;
  USERID = "BEN";
  if (!OPEN(ARCUST) || !OPEN(ARINV) || !OPEN(USERFILE)) {
    std::fprintf(stderr, "cannot open the company: %s\n", ERROR().c_str());
    return 1;
  }
  const std::int64_t have = RECORDS(ARCUST);
  const bool made = have == 0;
  if (made) {
    bench::CompanyShape shape;
    shape.customers = gCustomers;
    shape.invoiceCustomers = std::min<std::int64_t>(gCustomers, 50000);
    bench::GeneratedCompany made;
    if (!bench::generateCompany(shape, &made)) {
      std::fprintf(stderr, "generating failed: %d %s\n", ERRORCODE(), ERROR().c_str());
      return 1;
    }
    std::printf("generated %lld customers in %.1f s\n", static_cast<long long>(made.customers), made.seconds);
  } else {
    std::printf("using the company's %lld customers\n", static_cast<long long>(have));
  }
  // A company this run did not make is only read.
  USR.UserID = "BEN";
  if (made) {
    if (!GET(USERFILE, USR.KEYUSERID)) {
      CLEAR(USERFILE);
      USR.UserID = "BEN";
      USR.CustomerAccess = 1;
      ADD(USERFILE);
    }
    if (!addCheckInvoices()) {
      std::fprintf(stderr, "adding the check invoices failed: %s\n", ERROR().c_str());
      return 1;
    }
    // The planner's statistics, on either engine, as a company in use has them.
    db::connection()->exec("ANALYZE");
  } else if (!GET(USERFILE, USR.KEYUSERID)) {
    const char* user = std::getenv("CRV_BENCH_USER");
    USERID = user ? user : "ADM";
  }
  const bool checks = hasInvoices(kOpenFirst);
  if (!checks) std::printf("the delete checks are left out: this company has not got their customers\n");
  CLOSE(USERFILE);
  CLOSE(ARCUST);

  benchmark::RegisterBenchmark("ListOpen", BM_ListOpen)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListPageDown", BM_ListPageDown)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListEnds", BM_ListEnds)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ListLocator", BM_ListLocator)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SearchOpen", BM_SearchOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
  if (checks) {
    benchmark::RegisterBenchmark("DeleteCheckOpenFirst", BM_DeleteCheckOpenFirst)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DeleteCheckAllPaid", BM_DeleteCheckAllPaid)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(ARINV);
  db::closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
