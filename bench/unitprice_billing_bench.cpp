// Unit-price billing of a month's jobs, each through the run its window calls, next to raw SQL
// doing the same reads and writes.
//
//   unitprice_billing_bench [--benchmark_filter=...]
//   CRV_BENCH_JOBS     unit-price jobs billed (default 40)
//   CRV_BENCH_PHASES   phases of each job (default 250)
//   CRV_BENCH_PG_URL   a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round makes a fresh company (not timed): the jobs, their phases with this month's
// quantities (every fifth phase has none), a subcontracted cost code behind every fourth phase.
// It bills every job as the window does, one run each ("ours_ms"), then makes the same company
// again and, per job in a transaction of its own, checks for a waiting unit-price billing,
// reads the phases, the company row, the customer, the batch, the job's cost codes and the
// vendors they name, inserts the invoice, its lines and the payables invoices, and moves the
// phases' current figures to prior ("raw_ms"). "ratio" is ours / raw.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/raw_columns.h"
#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "billing/billingwork.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;
using crvbench::rawColumns;
using crvbench::rawDecimal;
using crvbench::rawInt;
using crvbench::rawName;

namespace {

// main may replace both sizes before the cases are registered. Building the company,
// expectedPayables and the checks all read them, so they must not change during a run. The
// defaults give 40 × 250 = 10000 phases.
std::int64_t gJobs = 40;
std::int64_t gPhases = 250;
std::string gFolder;
// Kept above zero: cost codes pick their vendor as 1 + p % kVendors, which therefore stays within
// the vendors setUpCompany adds.
constexpr std::int64_t kVendors = 20;

// Every table a round touches. The three invoice tables are listed although setUpCompany writes
// nothing to them: both sides number their work on the assumption that they start empty.
const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, ARCUST, ARBATCH, ARINVB, ARDETB, APINVB, APVENDOR, JCHEADER, JCPHASE, JCCOST};
  return t;
}

// Appended, not added to the one-letter literal: GCC 12 takes that sum's copy for an
// overlapping one (a false -Wrestrict in the release build).
std::string jobName(std::int64_t j) { return std::string("U").append(std::to_string(1000 + j)); }
// p counts from 0 here and in the two functions below, while PhaseNumber is p + 1. Phase 0 always
// has a quantity, so even a job of one phase has something to bill.
bool billedNow(std::int64_t p) { return p % 5 != 4; }
// Overlaps billedNow unevenly: of p = 1, 5, 9, 13, 17 in each twenty, 9 has no quantity this
// month, which leaves four that give a payable.
bool subcontracted(std::int64_t p) { return p % 4 == 1; }
// p = 1 gives "02-1001". The code must fit in 14 characters, since only that much of PhaseCostCode
// is taken as the code.
std::string costCode(std::int64_t p) { return "02-" + std::to_string(1000 + p); }

// Worked out from the two patterns alone, so it checks both sides independently of what they read.
// With 250 phases, twelve full twenties give 48 and p = 241 and 245 two more: 50 a job, 2000 for
// 40 jobs.
std::int64_t expectedPayables() {
  std::int64_t n = 0;
  for (std::int64_t p = 0; p < gPhases; ++p) n += billedNow(p) && subcontracted(p);
  return n * gJobs;
}

// Builds the same rows each time it is called: values come only from the counters and the two
// sizes, so our side and the raw side bill identical companies. Any failure ends in die rather
// than a half-filled company being timed.
void setUpCompany() {
  crv::bench::openEmptied(tables());
  // One transaction around all the seeding. A table that setUpCompany starts to fill belongs in
  // this list too; the invoice tables are left out because nothing is added to them here.
  Transaction t({SYSTEMS, ARCUST, ARBATCH, APVENDOR, JCHEADER, JCPHASE, JCCOST}, 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.DefaultIncomeAccount = "4000";
  SYS.DefaultAPAccount1 = "5100";
  SYS.DefaultAPAccount2 = "2000";
  SYS.DefaultInvoiceMemo = "Thank you for your business";
  // Must name the batch added just below; rawBillJob stops when the company's batch is not 1.
  SYS.TMBillingBatchID = 1;
  if (!ADD(SYSTEMS)) die("settings");
  CLEAR(ARB);
  ARB.BatchID = 1;
  if (!ADD(ARBATCH)) die("batch");
  for (std::int64_t v = 1; v <= kVendors; ++v) {
    CLEAR(APV);
    APV.VendorID = static_cast<Long>(v);
    APV.DueType = "N";
    APV.DueDays = 30;
    // Even vendors hold back 10 percent, odd ones nothing. Cost codes only ever name vendors 2, 6,
    // 10, 14 and 18, so each vendor that is used has a rate to fall back on.
    APV.RetentionPercent = Decimal(v % 2 == 0 ? 10 : 0);
    // Of the vendors that are used, 6 and 18 have an account of their own; the others leave the
    // payable to take the company's 5100.
    APV.DefaultAccount1 = v % 3 == 0 ? "5200" : "";
    if (!ADD(APVENDOR)) die("vendor");
  }
  // Four writers stay open side by side because the rows are made nested, a job followed by its
  // phases and their cost codes. Each needs its finish() before the commit.
  BulkWriter customers(ARCUST), jobs(JCHEADER), phases(JCPHASE), codes(JCCOST);
  Long phaseId = 0;
  for (std::int64_t j = 1; j <= gJobs; ++j) {
    CLEAR(ARC);
    ARC.CustomerID = static_cast<Long>(j);
    ARC.CustomerName = "Owner " + std::to_string(j);
    ARC.DueTerms = "Net 30";
    ARC.DueType = "N";
    ARC.DueDays = Decimal(30);
    if (!customers.add()) die("customer");
    CLEAR(JCH);
    JCH.RecordID = static_cast<Long>(j);
    JCH.JobID = jobName(j);
    JCH.JobName = "Road works " + std::to_string(j);
    JCH.CustomerID = static_cast<Long>(j);
    JCH.IncomeControl = "4000";
    // The contract is the divisor of the invoice's percent billed, so it has to stay above zero.
    JCH.CurrentContract = Decimal(2500000);
    JCH.Billed = Decimal(400000);
    JCH.DefaultAIARetainage = 5;
    if (!jobs.add()) die("job");
    for (std::int64_t p = 0; p < gPhases; ++p) {
      CLEAR(JCP);
      // Runs on across jobs: with 250 phases, the first phase of job 2 is record 251. PhaseNumber
      // and SortID start again at 1 in each job.
      JCP.RecordID = ++phaseId;
      JCP.JobID = jobName(j);
      JCP.PhaseNumber = static_cast<Long>(p + 1);
      JCP.SortID = static_cast<UShort>(p + 1);
      JCP.Description = "Item " + std::to_string(p + 1) + " excavation and fill";
      JCP.UnitName = "CY";
      // Four decimals, never zero: p = 1 gives 125037, that is 12.5037. As every phase has a
      // price, the cost code's own price is read but never decides a payable.
      JCP.UnitPrice = Decimal::fromScaled(125000 + p * 37, 4);
      // Odd p leaves the account blank, so half the phases take the path that falls back to the
      // job's income account.
      JCP.IncomeAccount = p % 2 == 0 ? "4100" : "";
      JCP.PriorBilled = Decimal::fromScaled(1000000 + p, 2);
      JCP.PriorQuantity = Decimal(80);
      if (billedNow(p)) {
        // Between 10 and 16. Phases without a quantity keep the cleared quantity and amount, and
        // rawBillJob skips a phase only when both are zero.
        JCP.CurrentQuantity = Decimal(10 + p % 7);
        // The product's own calculation fills the amount, so the raw side can bill the stored
        // figure without computing it again.
        JCP.CurrentBilled = billing::currentAmount(JCP.CurrentQuantity, JCP.UnitPrice);
      }
      // The phase names its cost code in its first 14 characters.
      if (subcontracted(p)) JCP.PhaseCostCode = (costCode(p) + std::string(14, ' ')).substr(0, 14) + "Subcontracted work";
      if (!phases.add()) die("phase");
      if (subcontracted(p)) {
        CLEAR(JCC);
        // The job's name comes first because every job uses the same cost codes; the code alone
        // would repeat from job to job.
        JCC.RecordID = jobName(j) + "-" + costCode(p);
        JCC.JobID = jobName(j);
        JCC.CostCode = costCode(p);
        JCC.CostType = "S";
        JCC.SubcontractVendor = static_cast<Long>(1 + p % kVendors);
        JCC.UnitPrice = p % 3 == 0 ? Decimal::fromScaled(90000, 4) : Decimal(0);
        // p = 1, 9 and 17 of the first twenty carry 5 percent of their own; p = 5 and 13 have none
        // and so use the vendor's 10 percent. Both branches of the retention choice are met.
        JCC.RetentionPercent = p % 8 == 1 ? Decimal(5) : Decimal(0);
        if (!codes.add()) die("cost code");
      }
    }
  }
  // Every writer must finish before the commit. The chain stops at the first failure, so the
  // commit is not reached when some rows could not be written.
  if (!customers.finish() || !jobs.finish() || !phases.finish() || !codes.finish() || !t.commit()) die("rows");
}

// The jobs as the window holds them when the user presses the button (read before timing).
std::vector<JCHEADER_Rec> loadJobs() {
  // Called again after each set-up, so neither side works from job records of an earlier company.
  // A failed read ends the program instead of leaving fewer jobs to bill.
  std::vector<JCHEADER_Rec> out;
  if (db::collect(out, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec&) {}, [](const JCHEADER_Rec&) { return true; }).failed())
    die("jobs");
  return out;
}

// ---- the raw side ----------------------------------------------------------------------------------

struct Phase {
  // The fields stand in the order of the columns rawBillJob selects, because each row is filled by
  // position. Move one and the SELECT must follow.
  std::int64_t number;
  std::string description, income, unit, costCode;
  Decimal unitPrice, quantity, billed;
};
// What a job's cost code adds to a payable: whom to pay, and a price and retention rate that count
// only when not zero. A vendor of 0 means no payable.
struct Code {
  std::int64_t vendor;
  Decimal unitPrice, retention;
};
// Also filled by position, but its order differs from that of the SELECT, so the column indexes
// there are not in sequence. The defaults stand for a vendor with no row.
struct Vendor {
  std::string dueType, account1, account2;
  std::int64_t dueDays = 0, flag = 0;
  Decimal retention;
};

// The last number used in each table. One object serves all jobs of a raw run, and it may start
// from zero only because the company is fresh.
struct RawIds {
  Long invoice = 0, detail = 0, payable = 0;
};

// Bills one job in one transaction: all reads come first, then the invoice, its lines with their
// payables, and last the phases' figures. It advances ids and adds to payables, so the caller
// passes the same two for each job of a run.
void rawBillJob(const JCHEADER_Rec& job, RawIds& ids, long& payables) {
  Connection* c = connection();
  const std::string jobId = job.JobID.clip();
  if (!c->begin(30, {"ARINVB", "ARDETB", "APINVB", "JCPHASE", "SYSTEMS"})) die("raw begin");
  {
    Statement st = c->prepare("SELECT 1 FROM " + rawName("ARINVB") + " WHERE " + rawName("JobID") + " = ? AND " +
                              rawName("UnitPriceBilling") + " = 1 LIMIT 1");
    st.bind({Param(jobId)});
    // Expected to find nothing on a fresh company. It is there so that the raw side pays for the
    // same lookup.
    if (st.step() == Step::Row) die("raw: a unit-price billing waits");
  }
  std::vector<Phase> phases;
  Decimal amount;
  {
    Statement st = c->prepare("SELECT " +
                              rawColumns({"PhaseNumber", "Description", "IncomeAccount", "UnitName", "PhaseCostCode",
                                          "UnitPrice", "CurrentQuantity", "CurrentBilled"}) +
                              " FROM " + rawName("JCPHASE") + " WHERE " + rawName("JobID") + " = ? ORDER BY " +
                              rawName("SortID") + ", " + rawName("RecordID"));
    st.bind({Param(jobId)});
    while (st.step() == Step::Row) {
      phases.push_back({st.int64(0), std::string(st.text(1)), std::string(st.text(2)), std::string(st.text(3)),
                        std::string(st.text(4)), rawDecimal(st, 5, 15, 4), rawDecimal(st, 6, 15, 2),
                        rawDecimal(st, 7, 15, 2)});
      // The invoice total is the sum of the stored amounts, and it is needed before the lines
      // because the invoice row is inserted first.
      amount += phases.back().billed;
    }
  }
  if (amount.isZero()) die("raw: nothing to bill");
  std::string memo, companyAr, ap1, ap2;
  {
    Statement st = c->prepare("SELECT " +
                              rawColumns({"RecordID", "TMBillingBatchID", "DefaultInvoiceMemo", "ARAccount",
                                          "DefaultAPAccount1", "DefaultAPAccount2"}) +
                              " FROM " + rawName("SYSTEMS") + " ORDER BY " + rawName("RecordID") + " LIMIT 1");
    if (st.step() != Step::Row) die("raw: company");
    if (st.int64(1) != 1) die("raw: the company's batch");
    memo = st.text(2);
    companyAr = st.text(3);
    ap1 = st.text(4);
    ap2 = st.text(5);
  }
  std::string terms, dueType, customerAr, batchAr;
  Decimal dueDays;
  {
    Statement st = c->prepare("SELECT " + rawColumns({"DueTerms", "DueType", "DueDays", "ARAccount"}) + " FROM " +
                              rawName("ARCUST") + " WHERE " + rawName("CustomerID") + " = ?");
    st.bind({rawInt(job.CustomerID)});
    if (st.step() != Step::Row) die("raw: customer");
    terms = st.text(0);
    dueType = st.text(1);
    dueDays = rawDecimal(st, 2, 3, 0);
    customerAr = st.text(3);
  }
  {
    Statement st = c->prepare("SELECT " + rawName("ARAccount") + " FROM " + rawName("ARBATCH") + " WHERE " +
                              rawName("BatchID") + " = 1");
    if (st.step() == Step::Row) batchAr = st.text(0);
  }
  // Read once per job into a map, so the loop over the phases needs no query per phase. A repeated
  // code would keep its first row.
  std::map<std::string, Code> codes;
  {
    Statement st = c->prepare("SELECT " + rawColumns({"CostCode", "SubcontractVendor", "UnitPrice", "RetentionPercent"}) +
                              " FROM " + rawName("JCCOST") + " WHERE " + rawName("JobID") + " = ?");
    st.bind({Param(jobId)});
    while (st.step() == Step::Row)
      codes.emplace(std::string(st.text(0)), Code{st.int64(1), rawDecimal(st, 2, 15, 4), rawDecimal(st, 3, 5, 2)});
  }
  std::map<std::int64_t, Vendor> vendors;
  // Queries a vendor the first time a job needs it; with the default sizes that is four vendors
  // for 50 payables. The map is local, so the next job reads them again. The returned reference
  // stays valid as more vendors are added, since std::map does not move its entries.
  const auto vendor = [&](std::int64_t id) -> const Vendor& {
    if (auto it = vendors.find(id); it != vendors.end()) return it->second;
    Vendor v;
    Statement st = c->prepare("SELECT " +
                              rawColumns({"DueType", "DueDays", "RetentionPercent", "InvoiceFlag", "DefaultAccount1",
                                          "DefaultAccount2"}) +
                              " FROM " + rawName("APVENDOR") + " WHERE " + rawName("VendorID") + " = ?");
    st.bind({rawInt(id)});
    if (st.step() == Step::Row)
      v = {std::string(st.text(0)), std::string(st.text(4)), std::string(st.text(5)), st.int64(1), st.int64(3),
           rawDecimal(st, 2, 5, 2)};
    // A vendor that was not found is stored too, with blank fields, so it is not looked up twice
    // and its accounts fall back to the company's.
    return vendors.emplace(id, v).first->second;
  };

  // Made in the first call and kept for every later one, across jobs and rounds, so that the
  // descriptions are not built again for each job.
  static crvbench::RawTable invT = crvbench::rawTable(ARINVB_Rec::def());
  static crvbench::RawTable detT = crvbench::rawTable(ARDETB_Rec::def());
  static crvbench::RawTable apT = crvbench::rawTable(APINVB_Rec::def());
  ARINVB_Rec inv;
  CLEAR(inv);
  inv.InvoiceID = ++ids.invoice;
  inv.BatchNo = "1";
  inv.CustomerID = job.CustomerID;
  inv.Terms = terms;
  inv.Type = 1;
  inv.InvoiceNo = "Unit Price Bill";
  inv.EnterDate = TODAY();
  inv.InvoiceDate = TODAY();
  inv.DueDate = billing::dueDate(TODAY(), dueType, static_cast<long>(dueDays.toInt64()));
  inv.JobID = jobId;
  inv.CostCode = "0000000000";
  inv.Amount = amount;
  inv.PreTaxAmount = amount;
  // What was billed before plus this invoice, over the contract: an amount of 25000 gives 425000 /
  // 2500000, or 17 percent.
  inv.PercentBilled = (amount + Decimal(job.Billed)).toDouble() / Decimal(job.CurrentContract).toDouble() * 100;
  inv.RetentionRate = job.DefaultAIARetainage;
  inv.Retention = amount * Decimal::fromDouble(job.DefaultAIARetainage, 4) / Decimal(100);
  inv.IncomeAccount = job.IncomeControl;
  // The batch's account wins, then the customer's, then the company's. setUpCompany sets only the
  // last, 1200.
  inv.ARAccount = !batchAr.empty() ? batchAr : !customerAr.empty() ? customerAr : companyAr;
  inv.Memo = memo;
  inv.UnitPriceBilling = 1;
  crvbench::rawInsert(invT, &inv);

  Long seq = 0;
  for (const Phase& p : phases) {
    if (p.billed.isZero() && p.quantity.isZero()) continue;
    ARDETB_Rec d;
    CLEAR(d);
    d.DetailID = ++ids.detail;
    d.InvoiceID = inv.InvoiceID;
    d.SequenceNo = ++seq;
    d.ItemID = "Phase " + std::to_string(p.number);
    d.Description = p.description;
    d.IncomeAccount = p.income.empty() ? job.IncomeControl.clip() : p.income;
    d.Quantity = p.quantity;
    d.UnitName = p.unit;
    d.UnitPrice = p.unitPrice;
    d.Amount = p.billed;
    d.TotalAmount = p.billed.toString(2);
    crvbench::rawInsert(detT, &d);
    // The code is padded to 14 characters inside PhaseCostCode, while the map's keys come from the
    // CostCode column. Without trimming, "02-1001" plus seven blanks would not be found. A phase
    // with no code yields an empty string and no payable.
    std::string code = p.costCode.substr(0, 14);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    const auto found = codes.find(code);
    if (found == codes.end() || found->second.vendor == 0) continue;
    const Code& k = found->second;
    const Vendor& v = vendor(k.vendor);
    // The phase's price comes first, then the cost code's, then the amount billed. For p = 1 that
    // is 11 × 12.5037 = 137.5407.
    Decimal payable = !p.unitPrice.isZero() ? p.quantity * p.unitPrice
                      : !k.unitPrice.isZero() ? p.quantity * k.unitPrice
                                              : p.billed;
    // Rounded before the retention is taken, so the percentage applies to the amount actually
    // stored: 5 percent of 137.54 is 6.877, which is itself rounded when it is saved.
    payable = payable.rounded(2);
    const Decimal retention = !k.retention.isZero()   ? payable * k.retention / Decimal(100)
                              : !v.retention.isZero() ? payable * v.retention / Decimal(100)
                                                      : Decimal();
    APINVB_Rec ap;
    CLEAR(ap);
    ap.InvoiceID = ++ids.payable;
    ap.BatchNo = "2";
    ap.VendorID = static_cast<Long>(k.vendor);
    ap.EntryDate = TODAY();
    ap.Type = "S";
    ap.VendorInvoiceNo = "Unit Price Billing";
    ap.InvoiceDate = TODAY();
    ap.Status = "O";
    ap.DueDate = billing::dueDate(TODAY(), v.dueType, static_cast<long>(v.dueDays));
    ap.JobID = jobId;
    ap.CostCode = p.costCode.substr(0, 14);
    ap.Quantity = p.quantity;
    ap.Amount = payable;
    ap.RetentionAmount = retention.rounded(2);
    ap.Description = "Invoice created from AR Unit Price Billing";
    ap.BilledAmount = p.billed;
    ap.VendorFlag = static_cast<Byte>(v.flag);
    // Ties the payable to the customer's invoice, whose number was settled before the loop.
    ap.ARInvoiceID = inv.InvoiceID;
    ap.Account1 = v.account1.empty() ? ap1 : v.account1;
    ap.Account2 = v.account2.empty() ? ap2 : v.account2;
    crvbench::rawInsert(apT, &ap);
    ++payables;
  }
  const auto col = [](const char* n) { return rawName(n); };
  // SQL reads the old values on every right-hand side, so the current figures can be copied and
  // zeroed in one statement. Phase 1 goes from 10000.00 billed and quantity 80 to 10125.00 and 90,
  // with 125.00 and 10 as its last figures. Phases not billed are updated too, and their last
  // figures become zero.
  crvbench::rawExec("UPDATE " + rawName("JCPHASE") + " SET " + col("PriorBilled") + " = " + col("PriorBilled") + " + " +
                        col("CurrentBilled") + ", " + col("PriorQuantity") + " = " + col("PriorQuantity") + " + " +
                        col("CurrentQuantity") + ", " + col("LastBilled") + " = " + col("CurrentBilled") + ", " +
                        col("LastQuantity") + " = " + col("CurrentQuantity") + ", " + col("CurrentBilled") + " = 0, " +
                        col("CurrentQuantity") + " = 0 WHERE " + col("JobID") + " = ?",
                    {Param(jobId)});
  if (!c->commit()) die("raw commit");
}

// Hands both sides to pairedRounds, which does the timing. The vectors live outside the lambdas
// because the set-up fills jobs for both sides, and check reads the results that ours left behind.
void BM_UnitPriceBilling(benchmark::State& state, std::string pgUrl) {
  std::vector<JCHEADER_Rec> jobs;
  std::vector<billing::UnitPriceResult> results;
  long rawPayables = 0;
  bench::pairedRounds(state,
                      {.setUp = crvbench::freshCompany(gFolder, pgUrl,
                                                       [&] {
                                                         setUpCompany();
                                                         jobs = loadJobs();
                                                       }),
                       .ours =
                           [&] {
                             // Emptied each round, or the count in check would include the jobs of
                             // earlier rounds.
                             results.clear();
                             for (const JCHEADER_Rec& j : jobs)
                               results.push_back(billing::generateUnitPriceBilling(j, billing::UnitPriceRequest{1, 2, 0, 1}));
                           },
                       .check = [&]() -> std::string {
                         long payables = 0;
                         for (const auto& r : results) {
                           // pairedRounds takes an empty string as success, so a job that stopped
                           // without a message needs this text to count as a failure.
                           if (r.stop != billing::Stop::None) return r.failure.empty() ? "a job was not billed" : r.failure;
                           payables += r.payables;
                         }
                         if (static_cast<std::int64_t>(results.size()) != gJobs || payables != expectedPayables())
                           return "not every job billed with its payables";
                         return {};
                       },
                       .beforeRaw = nullptr,
                       .raw =
                           [&] {
                             // New for each raw run, so numbering starts again at 1 along with the
                             // new company.
                             RawIds ids;
                             rawPayables = 0;
                             for (const JCHEADER_Rec& j : jobs) rawBillJob(j, ids, rawPayables);
                             if (rawPayables != expectedPayables()) die("raw payables");
                           }},
                      pgUrl);
  // Set once after the rounds, as the sizes are the same in each.
  state.counters["jobs"] = static_cast<double>(gJobs);
  state.counters["phases"] = static_cast<double>(gJobs * gPhases);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and so becomes 1, not the default of 40.
  if (const char* c = std::getenv("CRV_BENCH_JOBS")) gJobs = std::max<std::int64_t>(1, std::atoll(c));
  if (const char* c = std::getenv("CRV_BENCH_PHASES")) gPhases = std::max<std::int64_t>(1, std::atoll(c));
  // The sizes are settled by now. The lambda registers one case per engine, and the engine's url
  // reaches pairedRounds as the case name, so each database keeps its own turn at going first.
  return crv::bench::runPostingBenchmarks(argc, argv, "unitprice", gFolder, [] {
    for (const crv::bench::RunsOn& e : crv::bench::engines())
      crv::bench::registerCase(std::string("UnitPriceBilling/") + e.name, 1, BM_UnitPriceBilling, e.url);
  });
}
