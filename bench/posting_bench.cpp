// Posting a batch of invoices through the posting run, next to raw SQL writing the same rows.
//
//   posting_bench [--benchmark_filter=...]
//   CRV_BENCH_INVOICES  invoices in the batch (default 10000), five lines each
//   CRV_BENCH_PG_URL    a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round sets up a fresh company with one batch (not timed), posts it through the run
// (the reported time, "ours_ms"), sets the same company up again and writes what the run
// writes -- the posted invoices and lines, their ledger rows, the customers' balances, the
// removal of the batch rows -- as prepared SQL statements in one transaction ("raw_ms").
// "ratio" is ours / raw; "rss_mb" the growth of the process's peak memory during the run.
// A second benchmark opens the batch's invoice list and pages through it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/posting_main.h"
#include "bench/raw_sql.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/testing/ledgeryear.h"

using namespace crv;
using namespace crv::db;
using bench::Clock;
using bench::since;
using crvbench::die;
using crvbench::RawTable;
using crvbench::rawExec;
using crvbench::rawInsert;
using crvbench::rawTable;

namespace {

constexpr int kLines = 5;
constexpr std::int64_t kCustomers = 1000;
std::int64_t gInvoices = 10000;
std::string gFolder;


double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}


const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, GLMASTER, GLFISCAL, ARCUST, ARBATCH, ARINVB, ARDETB, ARINV,
                                      ARDETAIL, GLTRANS, ARINVC, NOTES, IMAGES};
  return t;
}

// The batch invoice i (0-based) and its line n, as invoice entry leaves them.
void invoiceOf(std::int64_t i, ARINVB_Rec& r) {
  CLEAR(r);
  r.InvoiceID = static_cast<Long>(i + 1);
  r.BatchNo = "1";
  r.CustomerID = static_cast<Long>(1 + i % kCustomers);
  r.InvoiceNo = std::to_string(100000 + i);
  r.InvoiceDate = DATE(3, 1 + static_cast<int>(i % 28), 2026);
  r.DueDate = r.InvoiceDate + 30;
  r.Terms = "Net 30";
  r.Description = "Monthly service";
  r.TaxRate1 = 8.0;
  Decimal pretax;
  for (int n = 0; n < kLines; ++n) pretax += Decimal::fromScaled(1000 + (i * 7 + n * 13) % 90000, 2);
  r.PreTaxAmount = pretax;
  r.Tax1 = (pretax * Decimal(8) / Decimal(100)).rounded(2);
  r.Amount = pretax + Decimal(r.Tax1);
}
void lineOf(std::int64_t i, int n, ARDETB_Rec& d) {
  CLEAR(d);
  d.DetailID = static_cast<Long>(i * kLines + n + 1);
  d.InvoiceID = static_cast<Long>(i + 1);
  d.SequenceNo = n + 1;
  d.ItemID = "SVC" + std::to_string(n);
  d.Description = "Service line " + std::to_string(n + 1);
  d.Quantity = 1;
  d.UnitPrice = Decimal::fromScaled(1000 + (i * 7 + n * 13) % 90000, 2);
  d.Amount = Decimal::fromScaled(1000 + (i * 7 + n * 13) % 90000, 2);
  d.Taxable = 1;
  d.IncomeAccount = n % 2 ? "4100" : "4000";
}

// A fresh company holding one batch of gInvoices invoices.
void setUpCompany() {
  crv::bench::openEmptied(tables());
  Transaction t({ARCUST, ARINVB, ARDETB, SYSTEMS, GLMASTER, GLFISCAL, ARBATCH}, 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.DefaultIncomeAccount = "4000";
  SYS.SalesTaxAccount = "2200";
  if (!ADD(SYSTEMS)) die("settings");
  if (const char* failed = testing_ledger::addLedgerYear({"1200", "2200", "4000", "4100"}, 2026)) die(failed);
  CLEAR(ARB);
  ARB.BatchID = 1;
  ARB.UserID = "ABC";
  ARB.SortID = 1;
  if (!ADD(ARBATCH)) die("batch");
  {
    BulkWriter customers(ARCUST);
    for (std::int64_t c = 1; c <= kCustomers; ++c) {
      CLEAR(ARC);
      ARC.CustomerID = static_cast<Long>(c);
      ARC.CustomerName = "Customer " + std::to_string(c);
      ARC.Active = 1;
      if (!customers.add()) die("customer");
    }
    if (!customers.finish()) die("customers");
  }
  BulkWriter invoices(ARINVB);
  BulkWriter lines(ARDETB);
  for (std::int64_t i = 0; i < gInvoices; ++i) {
    invoiceOf(i, ARIB);
    if (!invoices.add()) die("invoice");
    for (int n = 0; n < kLines; ++n) {
      lineOf(i, n, ARDB);
      if (!lines.add()) die("line");
    }
  }
  if (!invoices.finish() || !lines.finish() || !t.commit()) die("batch rows");
}

// ---- the raw side --------------------------------------------------------------------------------


// What the run writes, as plain statements over the same rows.
void rawPost() {
  Connection* c = connection();
  const Dialect& d = c->dialect();
  RawTable inv = rawTable(ARINV_Rec::def());
  RawTable det = rawTable(ARDETAIL_Rec::def());
  RawTable gl = rawTable(GLTRANS_Rec::def());
  const std::string delLines = "DELETE FROM " + d.quote("ARDETB") + " WHERE " + d.quote("InvoiceID") + " = ?";
  const std::string delInvoice = "DELETE FROM " + d.quote("ARINVB") + " WHERE " + d.quote("InvoiceID") + " = ?";
  const std::string balance = "UPDATE " + d.quote("ARCUST") + " SET " + d.quote("CurrentBalance") + " = ? WHERE " +
                              d.quote("CustomerID") + " = ?";
  if (!c->begin(30, {"ARINV", "ARDETAIL", "GLTRANS", "ARINVB", "ARDETB", "ARCUST", "ARBATCH"})) die("raw begin");
  ARINVB_Rec ib;
  ARDETB_Rec db;
  ARINV_Rec pi;
  ARDETAIL_Rec pd;
  GLTRANS_Rec g;
  std::map<Long, Decimal> owed;
  Long glId = 0;
  for (std::int64_t i = 0; i < gInvoices; ++i) {
    invoiceOf(i, ib);
    CLEAR(pi);
    deepAssign(pi, ib);
    pi.Posted = 1;
    pi.PayStatusFlag = "O";
    pi.FPPosted = 3;
    pi.FPPostedLabel = "P3";
    pi.ARAccount = "1200";
    rawInsert(inv, &pi);
    Decimal income[2];
    for (int n = 0; n < kLines; ++n) {
      lineOf(i, n, db);
      CLEAR(pd);
      deepAssign(pd, db);
      rawInsert(det, &pd);
      income[n % 2] += Decimal(db.Amount);
    }
    const std::pair<const char*, Decimal> entries[] = {
        {"1200", ib.Amount}, {"4000", -income[0]}, {"4100", -income[1]}, {"2200", -Decimal(ib.Tax1)}};
    Long lineNo = 0;
    for (const auto& [account, amount] : entries) {
      CLEAR(g);
      g.RecordID = ++glId;
      g.FiscalPeriod = 3;
      g.FiscalPeriodLabel = "P3";
      g.JournalID = "AR";
      g.JournalNo = pi.InvoiceID;
      g.LineNo = ++lineNo;
      g.TransDate = pi.InvoiceDate;
      g.Account = account;
      g.SubsidiaryID = "C";
      g.SubsidiaryCode = std::to_string(pi.CustomerID);
      g.Description = "A/R Invoice " + pi.InvoiceNo.clip();
      g.DebitCredit = amount > Decimal(0) ? "D" : "C";
      g.Amount = amount.abs();
      g.BillingInvoiceID = pi.InvoiceID;
      rawInsert(gl, &g);
    }
    rawExec(delLines, {Param(static_cast<std::int64_t>(ib.InvoiceID))});
    rawExec(delInvoice, {Param(static_cast<std::int64_t>(ib.InvoiceID))});
    owed[ib.CustomerID] += Decimal(ib.Amount);
  }
  for (const auto& [customer, amount] : owed)
    rawExec(balance, {*d.decimal(15, 2).param(amount.rounded(2).mantissa(), 2), Param(static_cast<std::int64_t>(customer))});
  rawExec("UPDATE " + d.quote("ARBATCH") + " SET " + d.quote("DateLastPosting") + " = ? WHERE " + d.quote("BatchID") +
              " = 1",
          {Param(static_cast<std::int64_t>(TODAY()))});
  if (!c->commit()) die("raw commit");
}

// A company of its own for each run: a new SQLite file (the last one's removed), or a new
// PostgreSQL database (the last one's dropped).
void BM_PostBatch(benchmark::State& state, std::string pgUrl) {
  double rss = 0, before = 0;
  InvoicePostingResult r;
  bench::pairedRounds(state, {.setUp = crvbench::freshCompany(gFolder, pgUrl,
                                                              [&] {
                                                                setUpCompany();
                                                                before = peakMb();
                                                              }),
                              .ours = [&] { r = postInvoiceBatches({1}); },
                              .check = [&]() -> std::string {
                                rss = std::max(rss, peakMb() - before);
                                if (r.posted && r.invoices == gInvoices) return {};
                                return r.reasons.empty() ? "not posted" : r.reasons.front();
                              },
                              .beforeRaw = nullptr,
                              .raw = rawPost},
                      pgUrl);
  state.counters["rss_mb"] = rss;
  state.counters["invoices"] = static_cast<double>(gInvoices);
}

// The batch's invoice list: the first page by batch, then the next pages.
void BM_BatchListPages(benchmark::State& state, std::string pgUrl) {
  // Called again while the library settles the iterations: the company is made once.
  // The list's company stays from one call to the next (useCompany would clear the folder).
  static std::map<std::string, std::string> made;  // by server: the list's company
  std::string& company = made[pgUrl];
  const bool make = company.empty();
  if (make) company = crvbench::useCompany(gFolder, pgUrl, "list");
  closeConnection();
  setDatabase(company);
  if (make) setUpCompany();
  for (auto _ : state) {
    auto t0 = Clock::now();
    View v(ARINVB);
    v.setOrder(ARIB.KEYBATCHNO);
    v.addRange(ARIB.BatchNo, Bound(std::string("1")));
    v.setBatchSize(40);
    v.open();
    std::int64_t sink = 0;
    for (int page = 0; page < 5; ++page) {
      if (v.fetch(40, true, [&] { sink += ARIB.InvoiceID; }) != 40) state.SkipWithError("a page short");
    }
    benchmark::DoNotOptimize(sink);
    state.SetIterationTime(since(t0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_INVOICES")) gInvoices = std::max<std::int64_t>(1, std::atoll(c));
  char tmpl[] = "/tmp/crv-posting-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  USERID = "ABC";
  benchmark::RegisterBenchmark("PostBatch/sqlite", BM_PostBatch, std::string())
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::RegisterBenchmark("BatchListPages/sqlite", BM_BatchListPages, std::string())
      ->UseManualTime()->Unit(benchmark::kMillisecond);
  if (const char* pg = std::getenv("CRV_BENCH_PG_URL")) {
    benchmark::RegisterBenchmark("PostBatch/postgres", BM_PostBatch, std::string(pg))
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BatchListPages/postgres", BM_BatchListPages, std::string(pg))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  crvbench::dropLastRoundDatabase();
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
