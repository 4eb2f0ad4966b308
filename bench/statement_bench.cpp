// A statement run that e-mails: every customer's statement into one PDF, then one file per
// customer holding its pages, as the e-mailing window makes them before it sends.
//
//   statement_bench [--benchmark_filter=...]
//   CRV_BENCH_CUSTOMERS   customers with open invoices and receipts (default 10000)
//   CRV_BENCH_URL         the company database (default: a SQLite file in a temporary folder)
//
// Runs over the first fifth and over all customers (a format's customer range), so the
// counters show whether time per page and memory stay the same as the run grows:
//   pages, pages_per_s  the statement run: pages laid out, written and joined into the PDF
//   split_files_per_s   the customers' own files made
//   run_peak_rss_mb, split_peak_rss_mb
//                       the process's peak resident memory during the run and during the
//                       making of the customers' files (the peak is reset before each)
//   run_added_mb, split_added_mb
//                       how far each rose above the resident memory it started from
//   run_start_rss_mb    the resident memory the run starts from (the company made or opened
//                       before it, in the same process)
//   run_kept_mb         the heap the run still holds once it has ended (its e-mail queue)
//   queue_rows, queue_mb
//                       the e-mail queue's rows and the bytes of their fixed part
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/company_generator.h"
#include "bench/peak_memory.h"
#include "bench/silent_driver.h"
#include "frame/reportrun.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "reports/statements/statements.h"

using namespace crv;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t gCustomers = 10000;
std::string gFolder;

double heapInUseMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

Long addFormat(std::int64_t lastCustomer) {
  CLEAR(ARL);
  ARL.Report = "Statement";
  ARL.ReportTitle = "Bench " + std::to_string(lastCustomer);
  ARL.StatementProcess = "U";
  ARL.PrintOrder = "I";
  ARL.SelectedCustomers = 1;
  ARL.CustomerFrom = 1;
  ARL.CustomerTo = static_cast<Long>(lastCustomer);
  ARL.TradeInvoices = 1;  // e-mail: the combined PDF and the queue
  if (!ADD(ARLIMITS)) return 0;
  return ARL.LimitID;
}

void BM_StatementRun(benchmark::State& state) {
  const std::int64_t customers = std::min<std::int64_t>(state.range(0), gCustomers);
  const Long format = addFormat(customers);
  double runS = 0, splitS = 0;
  int pages = 0, files = 0;
  long runPeak = 0, splitPeak = 0, runStart = 0, splitStart = 0;
  double runKept = 0;
  int queueRows = 0;
  for (auto _ : state) {
    auto ticker = std::make_shared<bench::SilentDriver>();
    ui::setDriver(ticker);
    ReportFilter = std::to_string(format);
    DECIMALVARIABLE = 0;
    UNIVERSALREPORT = 1;
    bench::resetPeak();
    runStart = bench::statusKb("VmRSS:");
    const double heapBefore = heapInUseMb();
    Clock::time_point start = Clock::now();
    ar::PrintARStatement();
    runS = std::chrono::duration<double>(Clock::now() - start).count();
    runPeak = bench::statusKb("VmHWM:");
    runKept = heapInUseMb() - heapBefore;
    queueRows = ar::EmailQ.RECORDS();
    bench::resetPeak();
    splitStart = bench::statusKb("VmRSS:");
    pages = 0;
    for (int i = 1; i <= ar::EmailQ.RECORDS(); ++i) {
      ar::EmailQ.GET(i);
      pages = std::max(pages, std::atoi(ar::EQ.EQPAGETO.clip().c_str()));
      ar::EQ.EQOK = 1;  // every customer's statement is cut, whatever its address
      ar::EmailQ.PUT();
    }
    start = Clock::now();
    std::vector<int> unsplit;
    std::string why;
    const bool split = ar::SplitStatements(unsplit, why);
    splitS = std::chrono::duration<double>(Clock::now() - start).count();
    splitPeak = bench::statusKb("VmHWM:");
    files = 0;
    for (int i = 1; i <= ar::EmailQ.RECORDS(); ++i) {
      ar::EmailQ.GET(i);
      if (!ar::EQ.EQPDFFILENAME.blank()) ++files;
    }
    // The queue's last page is the run's last page, however many pages it has.
    const bool lastPageQueued = pages > 0 && std::filesystem::exists(ar::keptStatementPage(pages)) &&
                                !std::filesystem::exists(ar::keptStatementPage(pages + 1));
    ui::setDriver(nullptr);
    UNIVERSALREPORT = 0;
    if (ticker->unexpected || !split || !unsplit.empty() || !lastPageQueued)
      state.SkipWithError(("the run or the cut failed: " + why).c_str());
    state.SetIterationTime(runS + splitS);
    std::filesystem::remove_all(ar::statementFolder());
  }
  state.counters["customers"] = static_cast<double>(customers);
  state.counters["pages"] = pages;
  state.counters["run_s"] = runS;
  state.counters["pages_per_s"] = pages / runS;
  state.counters["split_files"] = files;
  state.counters["split_files_per_s"] = files / splitS;
  state.counters["run_peak_rss_mb"] = runPeak / 1024.0;
  state.counters["split_peak_rss_mb"] = splitPeak / 1024.0;
  state.counters["run_added_mb"] = (runPeak - runStart) / 1024.0;
  state.counters["split_added_mb"] = (splitPeak - splitStart) / 1024.0;
  state.counters["run_start_rss_mb"] = runStart / 1024.0;
  state.counters["run_kept_mb"] = runKept;
  state.counters["queue_rows"] = queueRows;
  state.counters["queue_mb"] = queueRows * static_cast<double>(sizeof(ar::EmailQEntry)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_CUSTOMERS")) gCustomers = std::atoll(c);
  char tmpl[] = "/tmp/crv-statement-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  registerDataTables();
  const char* url = std::getenv("CRV_BENCH_URL");
  db::setDatabase(url ? url : "sqlite:" + gFolder + "/company.db");
  db::setDataFolder(gFolder);
  DATAPATH = gFolder;
  INIPATH = gFolder;
  USERID = "BEN";
  COMPANYNAME = "Bench Contracting";
  if (!OPEN(ARCUST) || !OPEN(ARLIMITS) || !OPEN(SYSTEMS)) {
    std::fprintf(stderr, "cannot open the company: %s\n", ERROR().c_str());
    return 1;
  }
  if (RECORDS(ARCUST) == 0) {
    bench::CompanyShape shape;
    shape.customers = gCustomers;
    shape.inactiveShare = 0;
    shape.invoiceCustomers = gCustomers;
    shape.invoicesPerCustomer = 3;
    shape.linesPerInvoice = 1;
    shape.receiptsPerCustomer = 1;
    bench::GeneratedCompany made;
    if (!bench::generateCompany(shape, &made)) {
      std::fprintf(stderr, "generating failed: %d %s\n", ERRORCODE(), ERROR().c_str());
      return 1;
    }
    std::printf("generated %lld customers in %.1f s\n", static_cast<long long>(made.customers), made.seconds);
  }
  if (RECORDS(SYSTEMS) == 0) {
    CLEAR(SYS);
    SYS.CompanyName = "Bench Contracting";
    SYS.AgingDays1 = 30;
    SYS.AgingDays2 = 60;
    SYS.AgingDays3 = 90;
    SYS.AgingDays4 = 120;
    SYS.AgingDays5 = 150;
    ADD(SYSTEMS);
  }
  if (db::connection()->engine() == db::Engine::SQLite) db::connection()->exec("ANALYZE");
  ar::installModuleReportRun();
  ar::StatementPrintDate = TODAY();
  // What the generator freed goes back to the system, so the run starts from what an opened
  // company holds and not from the making of a company the size of the run.
  malloc_trim(0);

  benchmark::RegisterBenchmark("StatementRun", BM_StatementRun)
      ->Arg(std::max<std::int64_t>(1, gCustomers / 5))
      ->Arg(gCustomers)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(SYSTEMS);
  CLOSE(ARLIMITS);
  CLOSE(ARCUST);
  db::closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
