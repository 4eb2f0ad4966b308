// The automatic billing run over a month of job-cost transactions, next to raw SQL doing the
// same work.
//
//   autobilling_bench [--benchmark_filter=...]
//   CRV_BENCH_TRANSACTIONS  billable transactions (default 100000), over one job per hundred
//   CRV_BENCH_PG_URL        a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round makes a fresh company (not timed) and bills every job through the run ("ours_ms"),
// then makes the same company again and, as prepared SQL in one transaction, reads the same
// transactions in one ordered query, prices them, inserts the same invoices and lines and
// writes the same billed marks ("raw_ms"). "ratio" is ours / raw; "rss_mb" the growth of the
// process's peak memory during our run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/company_generator.h"
#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "billing/billingwork.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;
using crvbench::rawExec;
using crvbench::rawInsert;
using crvbench::rawTable;

namespace {

std::int64_t gTransactions = 100000;
std::string gFolder;

double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::int64_t jobs() { return std::max<std::int64_t>(1, gTransactions / 100); }

const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, ARCUST,  ARBATCH, ARINVB, ARDETB,  ARINV,    ARDETAIL, ARRCPT,
                                      ARINVREC, JCHEADER, JCPHASE, JCBILLCODE, JCCOST, GLTRANS, USERLOG};
  return t;
}

void setUpCompany() {
  crv::bench::openEmptied(tables());
  {
    Transaction t({SYSTEMS, ARBATCH}, 30);
    CLEAR(SYS);
    SYS.ARAccount = "1200";
    SYS.DefaultIncomeAccount = "4000";
    SYS.NextARInvoice = 1000;
    if (!ADD(SYSTEMS)) die("settings");
    CLEAR(ARB);
    ARB.BatchID = 1;
    ARB.SortID = 1;
    if (!ADD(ARBATCH)) die("batch");
    if (!t.commit()) die("setup");
  }
  bench::CompanyShape shape;
  shape.customers = std::max<std::int64_t>(10, jobs());
  shape.jobCostTransactions = gTransactions;
  if (!bench::generateCompany(shape)) die("generate");
}

// Every generated job, as the job list hands them over.
std::vector<billing::JobToBill> allJobs() {
  std::vector<billing::JobToBill> out;
  for (std::int64_t j = jobs(); j >= 1; --j)
    out.push_back({static_cast<Long>(j), static_cast<Long>(1 + (j - 1) % std::max<std::int64_t>(10, jobs()))});
  return out;
}

// ---- the raw side ----------------------------------------------------------------------------------

void rawBill() {
  Connection* c = connection();
  const Dialect& d = c->dialect();
  auto inv = rawTable(ARINVB_Rec::def());
  auto det = rawTable(ARDETB_Rec::def());
  const std::string mark = "UPDATE " + d.quote("GLTRANS") + " SET " + d.quote("Billed") + " = 2, " +
                           d.quote("BillingInvoiceID") + " = ?, " + d.quote("BillingAmount") + " = ? WHERE " +
                           d.quote("RecordID") + " = ?";
  if (!c->begin(30, {"ARINVB", "ARDETB", "GLTRANS", "SYSTEMS"})) die("raw begin");
  Statement rows = c->prepare("SELECT " + d.quote("RecordID") + ", " + d.quote("JobID") + ", " + d.quote("CostType") + ", " +
                              d.quote("Quantity") + ", " + d.quote("Amount") + " FROM " + d.quote("GLTRANS") + " WHERE " +
                              d.quote("Billed") + " = 0 ORDER BY " + d.quote("JobID") + ", " + d.quote("TransDate") + ", " +
                              d.quote("RecordID"));
  rows.streamRows();
  struct Row {
    std::int64_t id;
    Decimal billing;
  };
  std::string job;
  std::vector<Row> billed;
  Decimal total;
  Long invoiceId = 0, detailId = 0;
  std::uint32_t number = 1000;
  const auto close = [&] {
    if (job.empty() || total.isZero()) return;
    ARINVB_Rec i;
    CLEAR(i);
    i.InvoiceID = ++invoiceId;
    i.BatchNo = "1";
    i.JobID = job;
    i.Type = 1;
    i.InvoiceNo = std::to_string(number++);
    i.Amount = total;
    i.PreTaxAmount = total;
    i.AutoBillPosition = static_cast<Long>(billed.front().id);
    rawInsert(inv, &i);
    ARDETB_Rec l;
    CLEAR(l);
    l.DetailID = ++detailId;
    l.InvoiceID = i.InvoiceID;
    l.ItemID = "Auto-Bill";
    l.Description = "Time and materials";
    l.Amount = total;
    l.TotalAmount = total.toString(2);
    rawInsert(det, &l);
    for (const Row& r : billed)
      rawExec(mark, {Param(static_cast<std::int64_t>(i.InvoiceID)), *d.decimal(15, 2).param(r.billing.mantissa(), 2),
                     Param(r.id)});
  };
  if (!rows.forEach([&](const Statement& s) {
        const std::string j(s.text(1));
        if (j != job) {
          close();
          job = j;
          billed.clear();
          total = Decimal();
        }
        const Decimal qty = Decimal::fromScaled(s.int64(3), 2), amount = Decimal::fromScaled(s.int64(4), 2);
        const Decimal billing =
            (s.text(2) == "L" ? amount + amount * Decimal(15) / Decimal(100) : qty * Decimal::fromText("12.5")).rounded(2);
        billed.push_back({s.int64(0), billing});
        total += billing;
        return true;
      }))
    die("raw read");
  close();
  rawExec("UPDATE " + d.quote("SYSTEMS") + " SET " + d.quote("NextARInvoice") + " = ?", {Param(static_cast<std::int64_t>(number))});
  if (!c->commit()) die("raw commit");
}

// A company of its own for each run: a new SQLite file (the last one's removed), or a new
// PostgreSQL database (the last one's dropped).
void BM_AutoBilling(benchmark::State& state, std::string pgUrl) {
  double rss = 0, before = 0;
  billing::AutoBillingSettings settings;
  settings.batch = 1;
  settings.numbering = 1;
  std::vector<billing::JobToBill> list;
  billing::AutoBillingResult r;
  bench::pairedRounds(state, {.setUp = crvbench::freshCompany(gFolder, pgUrl,
                                                              [&] {
                                                                setUpCompany();
                                                                list = allJobs();
                                                                before = peakMb();
                                                              }),
                              .ours = [&] { r = billing::runAutoBilling(list, settings, billing::AutoBillingLimits{}); },
                              .check = [&]() -> std::string {
                                rss = std::max(rss, peakMb() - before);
                                if (r.stop == billing::Stop::None && static_cast<std::int64_t>(r.created.size()) == jobs())
                                  return {};
                                return r.failure.empty() ? "not every job billed" : r.failure;
                              },
                              .beforeRaw = nullptr,
                              .raw = rawBill},
                      pgUrl);
  state.counters["rss_mb"] = rss;
  state.counters["transactions"] = static_cast<double>(gTransactions);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_TRANSACTIONS")) gTransactions = std::max<std::int64_t>(100, std::atoll(c));
  return crv::bench::runPostingBenchmarks(argc, argv, "autobilling", gFolder, [] {
    for (const crv::bench::RunsOn& e : crv::bench::engines())
      crv::bench::registerCase(std::string("AutoBilling/") + e.name, 1, BM_AutoBilling, e.url);
  });
}
