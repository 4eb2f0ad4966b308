// The progress billing of a month's draws, each job through the run its window calls, next to
// raw SQL doing the same reads and writes.
//
//   draw_billing_bench [--benchmark_filter=...]
//   CRV_BENCH_JOBS     jobs whose draw is billed (default 20)
//   CRV_BENCH_LINES    continuation-sheet lines of each job (default 300)
//   CRV_BENCH_PG_URL   a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round makes a fresh company (not timed): the jobs at their third application, every
// line with work this period and its retainage, every tenth with stored material, and the
// application's unposted history row. It bills every job's draw as line items ("ours_ms"), then
// makes the same company again and, per job in a transaction of its own, checks for a waiting
// draw billing, reads the company row, the lines, the history row, the customer and the batch,
// moves the job to its next application, inserts the invoice and its lines, writes each line's
// figures forward and marks the history row ("raw_ms"). "ratio" is ours / raw.
//
// Two cases: "Asked", the window's road, which works the billing out and rolls it back, asks
// the user, and then writes it (so the amount is told with no transaction open); and "Direct",
// the run written at once, for the cost of the billing itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/raw_columns.h"
#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "draws/drawwork.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;
using crvbench::rawColumns;
using crvbench::rawDecimal;
using crvbench::rawInt;
using crvbench::rawMoney;
using crvbench::rawName;

namespace {

// The counts here are defaults; main replaces them from the environment before a case is
// registered, and keeps both at 1 or more.
std::int64_t gJobs = 20;
std::int64_t gLines = 300;
std::string gFolder;
constexpr long kApplication = 3;

// Every table either side reads or writes, built on the first call and then reused. setUpCompany
// puts rows in six of them; ARINV, ARINVB, ARDETB and ARRETRECB are listed so that they start a
// round empty, which lets the raw side number its invoices and details from 1.
const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, ARCUST, ARBATCH, ARINV, ARINVB, ARDETB, ARRETRECB, JCHEADER, JCPHASE, JCBILLHD};
  return t;
}

// Appended, not added to the one-letter literal: GCC 12 takes that sum's copy for an
// overlapping one (a false -Wrestrict in the release build).
std::string jobName(std::int64_t j) { return std::string("D").append(std::to_string(1000 + j)); }

// Writes the whole company in one transaction, and any failure ends the program through die. The
// values are tied to requestFor and rawBillJob, which repeat the batch number, the billing type,
// the application number and the closing date as literals: change one here and it must change
// there too.
void setUpCompany() {
  crv::bench::openEmptied(tables());
  Transaction t({SYSTEMS, ARCUST, ARBATCH, JCHEADER, JCPHASE, JCBILLHD}, 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.DefaultIncomeAccount = "4000";
  SYS.DefaultInvoiceMemo = "Thank you for your business";
  SYS.NextARInvoice = 5001;
  // rawBillJob stops unless both of these are 1, and requestFor asks for the same batch and type.
  SYS.DrawBatchID = 1;
  SYS.DrawBillingType = 1;
  if (!ADD(SYSTEMS)) die("settings");
  CLEAR(ARB);
  // ARAccount stays unset on the batch, and on the customers below, so the raw invoice falls
  // through to the company's "1200".
  ARB.BatchID = 1;
  ARB.Description = "Draw billings";
  if (!ADD(ARBATCH)) die("batch");
  BulkWriter customers(ARCUST), jobs(JCHEADER), lines(JCPHASE), history(JCBILLHD);
  // Runs on across the jobs, since RecordID identifies a line in the whole table: with 300 lines a
  // job, the second job's first line gets 301.
  Long lineId = 0;
  for (std::int64_t j = 1; j <= gJobs; ++j) {
    CLEAR(ARC);
    ARC.CustomerID = static_cast<Long>(j);
    ARC.CustomerName = "Developer " + std::to_string(j);
    ARC.DueTerms = "Net 30";
    ARC.DueType = "N";
    ARC.DueDays = Decimal(30);
    if (!customers.add()) die("customer");
    CLEAR(JCH);
    JCH.RecordID = static_cast<Long>(j);
    JCH.JobID = jobName(j);
    JCH.JobName = "Office block " + std::to_string(j);
    JCH.CustomerID = static_cast<Long>(j);
    JCH.IncomeControl = "4000";
    // The job's totals agree with its lines, each of which has a contract of 10000 and 3000 billed
    // before. With 300 lines that is 3,000,000 and 900,000. The contract must not be zero, because
    // the raw side divides by it.
    JCH.CurrentContract = Decimal(gLines * 10000);
    JCH.Billed = Decimal(gLines * 3000);
    JCH.AppNo = std::to_string(kApplication);
    JCH.LastAppDate = DATE(11, 30, 2026);
    JCH.AIAEndDate = DATE(12, 31, 2026);
    if (!jobs.add()) die("job");
    CLEAR(JCBH);
    JCBH.BillingID = static_cast<Long>(j);
    JCBH.JobID = jobName(j);
    // The raw side finds this row by job, application number and Posted = 0, so the number must
    // equal the job's AppNo, which is stored as text.
    JCBH.AppNo = static_cast<UShort>(kApplication);
    JCBH.AppDate = DATE(12, 31, 2026);
    JCBH.UndoExempt = 1;
    if (!history.add()) die("history");
    for (std::int64_t l = 0; l < gLines; ++l) {
      CLEAR(JCP);
      JCP.RecordID = ++lineId;
      JCP.JobID = jobName(j);
      JCP.PhaseNumber = static_cast<Long>(l + 1);
      JCP.SortID = static_cast<UShort>(l + 1);
      JCP.Description = "Line " + std::to_string(l + 1) + " concrete and steel";
      // One line in three names its own account; the others are left empty, so that the fallback
      // to the invoice's income account is exercised as well.
      JCP.IncomeAccount = l % 3 == 0 ? "4100" : "";
      JCP.ContractAmount = Decimal(10000);
      JCP.OriginalContractAmount = Decimal(10000);
      JCP.AIARetainage = 5;
      // The earlier figures follow from each other: 5 % of 3000 is 150 retained, which leaves 2850
      // due.
      JCP.PriorBilled = Decimal(3000);
      JCP.PriorRetainage = Decimal(150);
      JCP.PriorAmountDue = Decimal(2850);
      JCP.CurrentBilled = Decimal::fromScaled(100000 + l * 13, 2);
      JCP.CurrentRetainage = (Decimal(JCP.CurrentBilled) * Decimal(5) / Decimal(100)).rounded(2);
      if (l % 10 == 0) JCP.CurrentStoredMaterial = Decimal(500);
      if (!lines.add()) die("line");
    }
  }
  // All four writers are finished before the commit, and the chain stops at the first failure, so
  // a company with rows missing is never committed.
  if (!customers.finish() || !jobs.finish() || !lines.finish() || !history.finish() || !t.commit()) die("rows");
}

// Reads all jobs in job key order, with a filter that accepts each one. It runs as part of the
// set-up, so neither side's time includes loading the job records.
std::vector<JCHEADER_Rec> loadJobs() {
  std::vector<JCHEADER_Rec> out;
  if (db::collect(out, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec&) {}, [](const JCHEADER_Rec&) { return true; }).failed())
    die("jobs");
  return out;
}

// The job is not looked at because setUpCompany gives all of them the same batch, type,
// application and dates.
draws::BillingRequest requestFor(const JCHEADER_Rec&) {
  draws::BillingRequest req;
  req.batchID = 1;
  req.billType = 1;
  req.billingDate = DATE(12, 31, 2026);
  req.applicationDate = DATE(12, 31, 2026);
  req.drawNumber = kApplication;
  // True for every job, since each generated line has at least 1000.00 of current work.
  req.currentWorkFound = true;
  return req;
}

// ---- the raw side ----------------------------------------------------------------------------------

struct Line {
  // One JCPHASE row as the raw side needs it. The reading loop fills the first four members by
  // position, so their order here must follow the query's columns.
  std::int64_t id, number;
  std::string description, income;
  Decimal contract, priorBilled, priorStored, priorRetainage, current, stored, retainage, priorQuantity, quantity,
      priorDue;
};

// Zero counts as positive: a retainage of 0 matches a contract of 10000, one of -50 does not. A
// line whose signs differ keeps its retainage in the current column and adds nothing to the
// invoice's retention.
bool sameSign(const Decimal& a, const Decimal& b) { return (a.sign() >= 0) == (b.sign() >= 0); }

// Bills one job in one transaction. The caller owns the two counters, which hold the last ids used
// and are raised before each insert, so they must start from 0 on empty invoice tables. The job
// record comes from the set-up, so its Billed figure is the one before this draw. The billed
// amount and the contract must not be zero, as both are divisors below.
void rawBillJob(const JCHEADER_Rec& job, Long& invoiceId, Long& detailId) {
  Connection* c = connection();
  const std::string jobId = job.JobID.clip();
  const long app = std::atol(job.AppNo.clip().c_str());
  const Date billingDate = DATE(12, 31, 2026);
  if (!c->begin(30, {"SYSTEMS", "JCPHASE", "JCHEADER", "ARINV", "ARINVB", "ARDETB", "ARRETRECB", "JCBILLHD"}))
    die("raw begin");
  {
    // Looks only for the existence of a row. The invoice inserted further down has AIADraw = 1
    // too, so billing the same job twice on one company ends here.
    Statement st = c->prepare("SELECT 1 FROM " + rawName("ARINVB") + " WHERE " + rawName("JobID") + " = ? AND " +
                              rawName("AIADraw") + " = 1 LIMIT 1");
    st.bind({Param(jobId)});
    if (st.step() == Step::Row) die("raw: a draw billing waits");
  }
  std::string memo, companyAr;
  {
    Statement st = c->prepare("SELECT " +
                              rawColumns({"RecordID", "DrawBatchID", "DrawBillingType", "ARAccount", "DefaultInvoiceMemo"}) +
                              " FROM " + rawName("SYSTEMS") + " ORDER BY " + rawName("RecordID") + " LIMIT 1");
    if (st.step() != Step::Row) die("raw: company");
    // The code below has batch 1 and type 1 written in as literals, so other settings would make
    // it bill something different from what the company asks for.
    if (st.int64(1) != 1 || st.int64(2) != 1) die("raw: the company's draw settings");
    companyAr = st.text(3);
    memo = st.text(4);
  }
  std::vector<Line> lines;
  {
    // The order by SortID, then RecordID, becomes the order of the invoice's details, as
    // SequenceNo is counted along this list.
    Statement st = c->prepare(
        "SELECT " +
        rawColumns({"RecordID", "PhaseNumber", "Description", "IncomeAccount", "ContractAmount", "PriorBilled",
                    "PriorStoredMaterial", "PriorRetainage", "CurrentBilled", "CurrentStoredMaterial", "CurrentRetainage",
                    "PriorQuantity", "CurrentQuantity", "PriorAmountDue"}) +
        " FROM " + rawName("JCPHASE") + " WHERE " + rawName("JobID") + " = ? ORDER BY " + rawName("SortID") + ", " +
        rawName("RecordID"));
    st.bind({Param(jobId)});
    while (st.step() == Step::Row) {
      Line l{st.int64(0), st.int64(1), std::string(st.text(2)), std::string(st.text(3)), {}, {}, {}, {}, {}, {}, {}, {},
             {}, {}};
      // The pointers must stand in the order of the SELECT from column 4 on: index 0 is
      // ContractAmount, index 9 is PriorAmountDue in column 13.
      Decimal* money[] = {&l.contract, &l.priorBilled, &l.priorStored, &l.priorRetainage, &l.current,
                          &l.stored,   &l.retainage,   &l.priorQuantity, &l.quantity,     &l.priorDue};
      for (int i = 0; i < 10; ++i) *money[i] = rawDecimal(st, 4 + i, 15, 2);
      lines.push_back(std::move(l));
    }
  }
  // Zero means no unposted row was found, and the update at the end is then skipped. The generated
  // BillingIDs start at 1, so 0 is free for this.
  std::int64_t history = 0;
  {
    Statement st = c->prepare("SELECT " + rawName("BillingID") + " FROM " + rawName("JCBILLHD") + " WHERE " +
                              rawName("JobID") + " = ? AND " + rawName("AppNo") + " = ? AND " + rawName("Posted") +
                              " = 0 ORDER BY " + rawName("AppNo") + ", " + rawName("BillingID") + " LIMIT 1");
    st.bind({Param(jobId), rawInt(app)});
    if (st.step() == Step::Row) history = st.int64(0);
  }
  {
    // SQL evaluates the right-hand sides on the old row, so PrevAppDate receives the former
    // LastAppDate (November 30) although the same statement sets LastAppDate to December 31. The
    // WHERE names the old AppNo too, so only a job still at "3" moves to "4".
    Statement st = c->prepare("UPDATE " + rawName("JCHEADER") + " SET " + rawName("AppNo") + " = ?, " +
                              rawName("PrevAppDate") + " = " + rawName("LastAppDate") + ", " + rawName("LastAppDate") +
                              " = ? WHERE " + rawName("JobID") + " = ? AND " + rawName("AppNo") + " = ?");
    st.bind({Param(std::to_string(app + 1)), rawInt(billingDate), Param(jobId), Param(std::to_string(app))});
    if (!st.run()) die("raw: the job");
  }
  std::string terms, dueType, customerAr;
  Decimal dueDays;
  {
    Statement st = c->prepare("SELECT " + rawColumns({"CustomerName", "DueTerms", "DueType", "DueDays", "ARAccount"}) +
                              " FROM " + rawName("ARCUST") + " WHERE " + rawName("CustomerID") + " = ?");
    st.bind({rawInt(job.CustomerID)});
    if (st.step() != Step::Row) die("raw: customer");
    terms = st.text(1);
    dueType = st.text(2);
    dueDays = rawDecimal(st, 3, 3, 0);
    customerAr = st.text(4);
  }
  std::string batchAr;
  {
    Statement st = c->prepare("SELECT " + rawName("ARAccount") + " FROM " + rawName("ARBATCH") + " WHERE " +
                              rawName("BatchID") + " = 1");
    if (st.step() == Step::Row) batchAr = st.text(0);
  }

  // Settled over all lines before any sum is made, since the totals, the details and the line
  // updates all depend on it. A single line with stored material is enough.
  bool billStored = false;
  for (const Line& l : lines) billStored = billStored || !l.stored.isZero();
  Decimal amount, retention;
  // With 300 lines the current work is 305,830.50 and the 30 lines with stored material add
  // 15,000, so the invoice comes to 320,830.50.
  for (const Line& l : lines) {
    amount += l.current + (billStored ? l.stored : Decimal(0));
    if (sameSign(l.retainage, l.contract)) retention += l.retainage;
  }
  // Both are built on the first call and kept for later jobs and rounds, so their making counts
  // only once in the raw time.
  static crvbench::RawTable invT = crvbench::rawTable(ARINVB_Rec::def());
  static crvbench::RawTable detT = crvbench::rawTable(ARDETB_Rec::def());
  ARINVB_Rec inv;
  CLEAR(inv);
  inv.InvoiceID = ++invoiceId;
  inv.CustomerID = job.CustomerID;
  inv.BatchNo = "1";
  // The first account that is filled in wins: the batch's, then the customer's, then the
  // company's.
  inv.ARAccount = !batchAr.empty() ? batchAr : !customerAr.empty() ? customerAr : companyAr;
  inv.Memo = memo;
  inv.JobID = jobId;
  inv.CostCode = "0000000000";
  inv.InvoiceDate = billingDate;
  inv.IncomeAccount = job.IncomeControl;
  inv.AIADraw = 1;
  inv.Terms = terms;
  // The due date and the invoice number come from the draws code's own functions, so those rules
  // are not written a second time here.
  inv.DueDate = draws::dueDate(billingDate, dueType, static_cast<long>(dueDays.toInt64()));
  inv.Amount = amount;
  inv.Retention = retention;
  inv.Type = 1;
  // Billed does not yet contain this draw, so the amount is added first: (320,830.50 + 900,000) /
  // 3,000,000 gives about 40.69 %.
  inv.PercentBilled = (amount + Decimal(job.Billed)).toDouble() / Decimal(job.CurrentContract).toDouble() * 100;
  inv.RetentionRate = retention.toDouble() / amount.toDouble() * 100;
  inv.PreTaxAmount = amount;
  inv.Description = "Work completed thru " + FORMAT(static_cast<long>(job.AIAEndDate), "d02");
  inv.InvoiceNo = draws::drawInvoiceNumber("Draw-", kApplication);
  crvbench::rawInsert(invT, &inv);

  const auto col = [](const char* n) { return rawName(n) + " = ?"; };
  // Prepared once for all lines of the job and bound again for each. It takes sixteen values and
  // then the RecordID, and the bind below must list them in exactly this order.
  Statement write = c->prepare(
      "UPDATE " + rawName("JCPHASE") + " SET " + col("PriorBilled") + ", " + col("PriorStoredMaterial") + ", " +
      col("LastStoredTransfer") + ", " + col("CurrentStoredMaterial") + ", " + col("StoredMaterialToBill") + ", " +
      col("PriorQuantity") + ", " + col("PriorAmountDue") + ", " + col("LastBilled") + ", " + col("LastQuantity") + ", " +
      col("LastAmountDue") + ", " + col("CurrentBilled") + ", " + col("CurrentQuantity") + ", " + col("CurrentAmountDue") +
      ", " + col("PriorRetainage") + ", " + col("LastRetainage") + ", " + col("CurrentRetainage") + " WHERE " +
      rawName("RecordID") + " = ?");
  Long sequence = 0;
  for (const Line& l : lines) {
    const bool moveRetainage = sameSign(l.retainage, l.contract);
    const Decimal due = (l.priorBilled + l.current + l.stored) - (l.priorRetainage + l.retainage) - l.priorDue +
                        (moveRetainage ? Decimal(0) : l.retainage);
    const Decimal stored = billStored ? l.stored : Decimal(0);
    // A line with nothing to bill gets no detail but is still updated below. The sequence is
    // raised only for details written, so it has no gaps.
    if (!l.current.isZero() || !l.retainage.isZero() || !stored.isZero()) {
      ARDETB_Rec d;
      CLEAR(d);
      d.DetailID = ++detailId;
      d.InvoiceID = inv.InvoiceID;
      d.SequenceNo = ++sequence;
      d.ItemID = "Phase " + std::to_string(l.number);
      d.Description = l.description;
      // An account of "0" counts as none, just like an empty one.
      d.IncomeAccount = (l.income.empty() || l.income == "0") ? inv.IncomeAccount.clip() : l.income;
      d.Quantity = 1;
      d.UnitPrice = l.current + stored;
      d.Amount = l.current + stored;
      d.TotalAmount = (l.current + stored).toString(2);
      d.Taxable = 1;
      crvbench::rawInsert(detT, &d);
    }
    write.bind({rawMoney(l.priorBilled + stored + l.current, 15, 2), rawMoney(l.priorStored + stored, 15, 2),
                rawMoney(stored, 15, 2), rawMoney(billStored ? Decimal(0) : l.stored, 15, 2), rawMoney(Decimal(0), 15, 2),
                rawMoney(l.priorQuantity + l.quantity, 15, 2), rawMoney(l.priorDue + due, 15, 2),
                rawMoney(l.current + stored, 15, 2), rawMoney(l.quantity, 15, 2), rawMoney(due, 15, 2),
                rawMoney(Decimal(0), 15, 2), rawMoney(Decimal(0), 15, 2), rawMoney(Decimal(0), 15, 2),
                rawMoney(moveRetainage ? l.priorRetainage + l.retainage : l.priorRetainage, 15, 2),
                rawMoney(moveRetainage ? l.retainage : Decimal(0), 15, 2),
                rawMoney(moveRetainage ? Decimal(0) : l.retainage, 15, 2), rawInt(l.id)});
    if (!write.run()) die("raw: a line");
  }
  if (history != 0)
    crvbench::rawExec("UPDATE " + rawName("JCBILLHD") + " SET " + rawName("Posted") + " = 1, " + rawName("UndoExempt") +
                          " = 0, " + rawName("InvoiceID") + " = ? WHERE " + rawName("BillingID") + " = ?",
                      {rawInt(inv.InvoiceID), rawInt(history)});
  if (!c->commit()) die("raw commit");
}

// Runs one case on one engine. The set-up refills jobs each time it runs, so both sides start from
// records that match the tables, even though generateBilling receives its record as changeable.
// The two cases differ only in the callback: one that agrees to any amount, or an empty one.
void BM_DrawBilling(benchmark::State& state, std::string pgUrl, bool asked) {
  std::vector<JCHEADER_Rec> jobs;
  std::vector<draws::BillingResult> results;
  const auto yes = [](const Decimal&, const std::string&) { return true; };
  bench::pairedRounds(state,
                      {.setUp = crvbench::freshCompany(gFolder, pgUrl,
                                                       [&] {
                                                         setUpCompany();
                                                         jobs = loadJobs();
                                                       }),
                       .ours =
                           [&] {
                             // Results left from an earlier round would make the count in the
                             // check too high.
                             results.clear();
                             for (JCHEADER_Rec& j : jobs)
                               results.push_back(asked ? draws::generateBilling(j, requestFor(j), yes)
                                                       : draws::generateBilling(j, requestFor(j), {}));
                           },
                       .check = [&]() -> std::string {
                         // An empty string means success. Each result must have run to its end,
                         // been kept and carry an invoice number; the run's own failure text is
                         // preferred where there is one.
                         for (const auto& r : results)
                           if (r.stop != draws::BillingResult::Stop::None || !r.kept || r.invoiceID == 0)
                             return r.failure.empty() ? "a draw was not billed" : r.failure;
                         // The loop above passes when there are no results at all, so the count is
                         // compared as well.
                         if (static_cast<std::int64_t>(results.size()) != gJobs) return "not every draw billed";
                         return {};
                       },
                       .beforeRaw = nullptr,
                       .raw =
                           [&] {
                             // The counters begin again with each raw run, because the set-up has
                             // emptied the invoice tables.
                             Long invoiceId = 0, detailId = 0;
                             for (const JCHEADER_Rec& j : jobs) rawBillJob(j, invoiceId, detailId);
                           }},
                      pgUrl + (asked ? "asked" : "direct"));
  state.counters["jobs"] = static_cast<double>(gJobs);
  // The lines of all jobs together, 6000 with the defaults.
  state.counters["lines"] = static_cast<double>(gJobs * gLines);
}

}  // namespace

int main(int argc, char** argv) {
  // atoll gives 0 for text that is not a number, so such a setting runs with 1 job, not with the
  // default of 20. The same holds for the lines.
  if (const char* c = std::getenv("CRV_BENCH_JOBS")) gJobs = std::max<std::int64_t>(1, std::atoll(c));
  if (const char* c = std::getenv("CRV_BENCH_LINES")) gLines = std::max<std::int64_t>(1, std::atoll(c));
  return crv::bench::runPostingBenchmarks(argc, argv, "draw", gFolder, [] {
    // Registers two cases for each engine, with the engine's name in the middle of the case name,
    // so a filter can pick an engine or a road.
    for (const crv::bench::RunsOn& e : crv::bench::engines())
      for (const bool asked : {true, false})
        crv::bench::registerCase("DrawBilling/" + e.name + (asked ? "/Asked" : "/Direct"), 1, BM_DrawBilling, e.url,
                                 asked);
  });
}
