// Posting a batch of receipts through the posting run, next to raw SQL writing the same rows.
//
//   receipt_posting_bench [--benchmark_filter=...]
//   CRV_BENCH_RECEIPTS  receipts in the batch (default 10000), each paying one posted invoice
//   CRV_BENCH_PAID_HISTORY  paid invoices each customer already has (default 0): the posting's
//                       cost should not grow with them
//   CRV_BENCH_PG_URL    a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round sets up a fresh company (not timed): posted open invoices, one receipt batch with
// one applied receipt per invoice, and for each customer an open invoice the batch does not pay
// and its paid history. It posts the batch through the run ("ours_ms"), sets the same company
// up again and writes what the run writes -- the posted receipts and links, the invoices
// reconciled, the ledger rows, the customers' balances summed from their invoices not marked
// paid (read through the customer and pay status index, as the run reads them), the removal of
// the unposted rows -- as prepared SQL statements in one transaction ("raw_ms"). "ratio" is
// ours / raw. Both sides' balances are checked against the invoices left open.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/testing/ledgeryear.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;
using crvbench::RawTable;
using crvbench::rawExec;
using crvbench::rawInsert;
using crvbench::rawTable;

namespace {

constexpr std::int64_t kCustomers = 1000;
std::int64_t gReceipts = 10000;
std::int64_t gPaidHistory = 0;
std::string gFolder;



const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, GLMASTER, GLFISCAL, ARCUST, ARBATCHR, ARRCPTB, ARINVREB, ARINV,
                                      ARRCPT,  ARINVREC, GLTRANS, NOTES,  IMAGES,   CSAUTHB, JCHEADER};
  return t;
}

Decimal amountOf(std::int64_t i) { return Decimal::fromScaled(5000 + (i * 37) % 90000, 2); }
Long customerOf(std::int64_t i) { return static_cast<Long>(1 + i % kCustomers); }
Decimal openAmountOf(std::int64_t customer) { return Decimal::fromScaled(10000 + customer * 13, 2); }

// "" when every customer's balance is what its invoice left open holds, else the first that is not.
std::string balancesWrong() {
  std::string wrong;
  std::int64_t seen = 0;
  const Read r = forAll(&ARCUST_Rec::KEYCUSTOMERID, [&](const ARCUST_Rec& c) {
    ++seen;
    if (Decimal(c.CurrentBalance) == openAmountOf(c.CustomerID) && Decimal(c.CurrentFinanceCharge).isZero()) return true;
    wrong = "customer " + std::to_string(c.CustomerID) + " has a balance of " + Decimal(c.CurrentBalance).toString() +
            ", not " + openAmountOf(c.CustomerID).toString();
    return false;
  });
  if (r.failed()) return "the balances could not be read";
  if (wrong.empty() && seen != kCustomers) return "customers missing";
  return wrong;
}

void setUpCompany() {
  crv::bench::openEmptied(tables());
  Transaction t({SYSTEMS, GLMASTER, GLFISCAL, ARCUST, ARBATCHR, ARRCPTB, ARINVREB, ARINV}, 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.CashAccount = "1000";
  SYS.DefaultIncomeAccount = "4000";
  if (!ADD(SYSTEMS)) die("settings");
  if (const char* failed = testing_ledger::addLedgerYear({"1000", "1200", "4000"}, 2026)) die(failed);
  CLEAR(ARBR);
  ARBR.BatchID = 5;
  ARBR.UserID = "ABC";
  if (!ADD(ARBATCHR)) die("batch");
  BulkWriter customers(ARCUST), invoices(ARINV), receipts(ARRCPTB), links(ARINVREB);
  for (std::int64_t c = 1; c <= kCustomers; ++c) {
    CLEAR(ARC);
    ARC.CustomerID = static_cast<Long>(c);
    ARC.CustomerName = "Customer " + std::to_string(c);
    if (!customers.add()) die("customer");
  }
  for (std::int64_t i = 0; i < gReceipts; ++i) {
    const Long id = static_cast<Long>(i + 1);
    const Decimal amount = amountOf(i);
    CLEAR(ARI);
    ARI.InvoiceID = id;
    ARI.CustomerID = customerOf(i);
    ARI.InvoiceNo = std::to_string(100000 + i);
    ARI.InvoiceDate = DATE(3, 1, 2026);
    ARI.Amount = amount;
    ARI.Posted = 1;
    ARI.PayStatusFlag = "O";
    ARI.ARAccount = "1200";
    ARI.CurrentReceipt = id;
    ARI.PendingPayments = amount;
    ARI.ReceivedThisReceipt = amount;
    ARI.ReceivedThisReceiptOld = amount;
    if (!invoices.add()) die("invoice");
    CLEAR(ARRB);
    ARRB.ReceiptNumber = id;
    ARRB.BatchID = 5;
    ARRB.CustomerID = customerOf(i);
    ARRB.ReceiptDate = DATE(4, 2, 2026);
    ARRB.Amount = amount;
    ARRB.CheckNumber = std::to_string(5000 + i);
    ARRB.GLAccount = "1000";
    ARRB.ARAccount = "1200";
    if (!receipts.add()) die("receipt");
    CLEAR(ARIRB);
    ARIRB.RecordID = id;
    ARIRB.ReceiptNumber = id;
    ARIRB.InvoiceID = id;
    ARIRB.CustomerID = customerOf(i);
    ARIRB.Amount = amount;
    if (!links.add()) die("link");
  }
  // Years of invoices the customers paid long ago, settled and marked so.
  Long next = static_cast<Long>(gReceipts);
  for (std::int64_t c = 1; c <= kCustomers; ++c)
    for (std::int64_t k = 0; k < gPaidHistory; ++k) {
      const Decimal amount = amountOf(k + c);
      CLEAR(ARI);
      ARI.InvoiceID = ++next;
      ARI.CustomerID = static_cast<Long>(c);
      ARI.InvoiceNo = std::to_string(500000 + next);
      ARI.InvoiceDate = DATE(1, 1, 2020) + static_cast<Long>(k);
      ARI.Amount = amount;
      ARI.AmountReconciled = amount;
      ARI.Posted = 1;
      ARI.PayStatusFlag = "P";
      ARI.ARAccount = "1200";
      if (!invoices.add()) die("paid invoice");
    }
  // One invoice for each customer the batch leaves open: the balance each side must write.
  for (std::int64_t c = 1; c <= kCustomers; ++c) {
    CLEAR(ARI);
    ARI.InvoiceID = ++next;
    ARI.CustomerID = static_cast<Long>(c);
    ARI.InvoiceNo = std::to_string(500000 + next);
    ARI.InvoiceDate = DATE(3, 15, 2026);
    ARI.Amount = openAmountOf(c);
    ARI.Posted = 1;
    ARI.PayStatusFlag = "O";
    ARI.ARAccount = "1200";
    if (!invoices.add()) die("open invoice");
  }
  if (!customers.finish() || !invoices.finish() || !receipts.finish() || !links.finish() || !t.commit()) die("rows");
}


void rawPost() {
  Connection* c = connection();
  const Dialect& d = c->dialect();
  RawTable rc = rawTable(ARRCPT_Rec::def());
  RawTable rl = rawTable(ARINVREC_Rec::def());
  RawTable gl = rawTable(GLTRANS_Rec::def());
  const auto q = [&](const char* s) { return d.quote(s); };
  const std::string reconcile = "UPDATE " + q("ARINV") + " SET " + q("AmountReconciled") + " = ?, " + q("PendingPayments") +
                                " = 0, " + q("CurrentReceipt") + " = 0, " + q("ReceivedThisReceipt") + " = 0, " +
                                q("ReceivedThisReceiptOld") + " = 0, " + q("PayStatusFlag") + " = 'P', " + q("PaidDate") +
                                " = ?, " + q("CheckNo") + " = ? WHERE " + q("InvoiceID") + " = ?";
  const std::string delReceipt = "DELETE FROM " + q("ARRCPTB") + " WHERE " + q("ReceiptNumber") + " = ?";
  const std::string delLinks = "DELETE FROM " + q("ARINVREB") + " WHERE " + q("ReceiptNumber") + " = ?";
  // The balances follow from the customers' invoices not marked paid (open, or not marked yet),
  // summed again as the run does: equal customer and pay status pick them out of the index on
  // both, so neither passes over the paid history.
  const std::string open = q("Amount") + " - " + q("AmountReconciled") + " - " + q("DiscountReconciled") + " - " +
                           q("RetentionBillingsApplied");
  const std::string balance = "UPDATE " + q("ARCUST") + " SET (" + q("CurrentBalance") + ", " + q("CurrentFinanceCharge") +
                              ") = (SELECT COALESCE(SUM(" + open + "), 0), COALESCE(SUM(CASE WHEN " + q("Type") +
                              " = 4 THEN " + open + " ELSE 0 END), 0) FROM " + q("ARINV") + " WHERE " + q("ARINV") + "." +
                              q("CustomerID") + " = ? AND " + q("PayStatusFlag") + " IN ('O', '') AND " + q("Voided") +
                              " = 0) WHERE " + q("CustomerID") + " = ?";
  if (!c->begin(30, {"ARRCPT", "ARINVREC", "ARINV", "GLTRANS", "ARRCPTB", "ARINVREB", "ARCUST", "ARBATCHR"})) die("raw begin");
  ARRCPTB_Rec rb;
  ARRCPT_Rec r;
  ARINVREC_Rec l;
  GLTRANS_Rec g;
  Long glId = 0;
  for (std::int64_t i = 0; i < gReceipts; ++i) {
    const Long id = static_cast<Long>(i + 1);
    const Decimal amount = amountOf(i);
    CLEAR(rb);
    rb.ReceiptNumber = id;
    rb.BatchID = 5;
    rb.CustomerID = customerOf(i);
    rb.ReceiptDate = DATE(4, 2, 2026);
    rb.Amount = amount;
    rb.CheckNumber = std::to_string(5000 + i);
    rb.GLAccount = "1000";
    rb.ARAccount = "1200";
    CLEAR(r);
    deepAssign(r, rb);
    r.Posted = 1;
    r.FPPosted = 4;
    r.FPPostedLabel = "P4";
    rawInsert(rc, &r);
    CLEAR(l);
    l.RecordID = id;
    l.ReceiptNumber = id;
    l.InvoiceID = id;
    l.CustomerID = customerOf(i);
    l.AmountReceived = amount;
    l.OrigAmountReceived = amount;
    l.FiscalPeriod = 4;
    rawInsert(rl, &l);
    rawExec(reconcile, {*d.decimal(15, 2).param(amount.mantissa(), 2), Param(static_cast<std::int64_t>(rb.ReceiptDate)),
                        Param(rb.CheckNumber.clip()), Param(static_cast<std::int64_t>(id))});
    const std::pair<const char*, Decimal> entries[] = {{"1000", amount}, {"1200", -amount}};
    Long lineNo = 0;
    for (const auto& [account, value] : entries) {
      CLEAR(g);
      g.RecordID = ++glId;
      g.FiscalPeriod = 4;
      g.FiscalPeriodLabel = "P4";
      g.JournalID = "CR";
      g.JournalNo = id;
      g.LineNo = ++lineNo;
      g.TransDate = rb.ReceiptDate;
      g.Account = account;
      g.SubsidiaryID = "C";
      g.SubsidiaryCode = std::to_string(rb.CustomerID);
      g.Description = "A/R Receipt " + std::to_string(id);
      g.DebitCredit = value > Decimal(0) ? "D" : "C";
      g.Amount = value.abs();
      rawInsert(gl, &g);
    }
    rawExec(delLinks, {Param(static_cast<std::int64_t>(id))});
    rawExec(delReceipt, {Param(static_cast<std::int64_t>(id))});
  }
  for (std::int64_t cst = 1; cst <= kCustomers; ++cst) rawExec(balance, {Param(cst), Param(cst)});
  rawExec("UPDATE " + q("ARBATCHR") + " SET " + q("DateLastPosting") + " = ? WHERE " + q("BatchID") + " = 5",
          {Param(static_cast<std::int64_t>(TODAY()))});
  if (!c->commit()) die("raw commit");
}

// A company of its own for each run: a new SQLite file (the last one's removed), or a new
// PostgreSQL database (the last one's dropped).
void BM_PostReceipts(benchmark::State& state, std::string pgUrl) {
  ReceiptPostingResult r;
  bench::pairedRounds(state, {.setUp = crvbench::freshCompany(gFolder, pgUrl, setUpCompany),
                              .ours = [&] { r = postReceiptBatches({5}); },
                              .check = [&]() -> std::string {
                                if (!r.posted || r.receipts != gReceipts)
                                  return r.reasons.empty() ? "not posted" : r.reasons.front();
                                return balancesWrong();
                              },
                              .beforeRaw = nullptr,
                              .raw = rawPost,
                              .checkRaw = [] {
                                const std::string wrong = balancesWrong();
                                return wrong.empty() ? wrong : "raw: " + wrong;
                              }},
                      pgUrl);
  state.counters["receipts"] = static_cast<double>(gReceipts);
  state.counters["paid_history"] = static_cast<double>(gPaidHistory);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_RECEIPTS")) gReceipts = std::max<std::int64_t>(1, std::atoll(c));
  if (const char* c = std::getenv("CRV_BENCH_PAID_HISTORY")) gPaidHistory = std::max<std::int64_t>(0, std::atoll(c));
  return crv::bench::runPostingBenchmarks(argc, argv, "receipt", gFolder, [] {
    for (const crv::bench::RunsOn& e : crv::bench::engines())
      crv::bench::registerCase(std::string("PostReceipts/") + e.name, 2, BM_PostReceipts, e.url);
  });
}
