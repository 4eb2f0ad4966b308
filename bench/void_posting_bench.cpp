// Voiding posted invoices and posted receipts through the void runs, next to raw SQL doing the
// same work.
//
//   void_posting_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//   CRV_BENCH_VOIDS     documents voided a run (default 5000): that many open invoices, or
//                       that many receipts each paying one invoice
//   CRV_BENCH_PG_URL    a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round sets up a fresh company (not timed): 1,000 customers, twice CRV_BENCH_VOIDS posted
// invoices of two lines each with their ledger entries, the second half paid by posted receipts
// with their applications and ledger entries. It voids the open invoices (or the receipts)
// through the run ("ours_ms"), sets the same company up again and does what the run does as
// prepared SQL statements in one transaction ("raw_ms"): reads the documents, their lines and
// ledger rows by their keys, writes the reversing documents, lines, settlements, applications
// and ledger rows, marks the originals, reopens the paid invoices and sets the balances of the
// customers touched from their open invoices. The rows the run wrote are counted (not timed). "ratio" is ours / raw.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postvoids.h"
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
std::int64_t gVoids = 5000;
std::string gFolder;
const Date kInvoiceDay = DATE(3, 1, 2026);
const Date kReceiptDay = DATE(4, 2, 2026);
const Date kVoidDay = DATE(5, 10, 2026);
constexpr Short kVoidPeriod = 5;

const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, GLMASTER, GLFISCAL, ARCUST,  ARINV,   ARDETAIL, ARRCPT, ARINVREC,
                                      GLTRANS, ARBATCH,  ARINVB,   ARDETB,  ARBATCHR, ARRCPTB, JCHEADER};
  return t;
}

// The generated company, the same for both sides: invoice i (from 0) has id i + 1; the
// invoices from gVoids on are paid, invoice gVoids + k by receipt k + 1.
Decimal amountOf(std::int64_t i) { return Decimal::fromScaled(5000 + (i * 37) % 90000, 2); }
Long customerOf(std::int64_t i) { return static_cast<Long>(1 + i % kCustomers); }
bool paid(std::int64_t i) { return i >= gVoids; }

ARINV_Rec invoiceOf(std::int64_t i) {
  ARINV_Rec r;
  CLEAR(r);
  const Decimal amount = amountOf(i);
  r.InvoiceID = static_cast<Long>(i + 1);
  r.CustomerID = customerOf(i);
  r.InvoiceNo = std::to_string(100000 + i);
  r.InvoiceDate = kInvoiceDay;
  r.EnterDate = kInvoiceDay;
  r.DueDate = kInvoiceDay + 30;
  r.Amount = amount;
  r.PreTaxAmount = amount;
  r.Posted = 1;
  r.FPPosted = 3;
  r.FPPostedLabel = "P3";
  r.ARAccount = "1200";
  r.IncomeAccount = "4000";
  r.PayStatusFlag = "O";
  if (paid(i)) {
    r.AmountReconciled = amount;
    r.PayStatusFlag = "P";
    r.PaidDate = kReceiptDay;
    r.CheckNo = std::to_string(5000 + i);
  }
  return r;
}

ARDETAIL_Rec lineOf(std::int64_t i, int n) {
  ARDETAIL_Rec d;
  CLEAR(d);
  const Decimal amount = amountOf(i);
  const Decimal first = Decimal::fromScaled(amount.mantissa() / 2, 2);
  d.DetailID = static_cast<Long>(2 * i + n + 1);
  d.InvoiceID = static_cast<Long>(i + 1);
  d.SequenceNo = n + 1;
  d.Description = n == 0 ? "Labour" : "Material";
  d.Quantity = 1;
  d.Amount = n == 0 ? first : amount - first;
  return d;
}

ARRCPT_Rec receiptOf(std::int64_t k) {
  const std::int64_t i = gVoids + k;
  ARRCPT_Rec r;
  CLEAR(r);
  r.ReceiptNumber = static_cast<Long>(k + 1);
  r.CustomerID = customerOf(i);
  r.ReceiptDate = kReceiptDay;
  r.Amount = amountOf(i);
  r.CheckNumber = std::to_string(5000 + i);
  r.GLAccount = "1000";
  r.ARAccount = "1200";
  r.Posted = 1;
  r.FPPosted = 4;
  r.FPPostedLabel = "P4";
  return r;
}

ARINVREC_Rec linkOf(std::int64_t k) {
  const std::int64_t i = gVoids + k;
  ARINVREC_Rec l;
  CLEAR(l);
  l.RecordID = static_cast<Long>(k + 1);
  l.ReceiptNumber = static_cast<Long>(k + 1);
  l.InvoiceID = static_cast<Long>(i + 1);
  l.CustomerID = customerOf(i);
  l.AmountReceived = amountOf(i);
  l.OrigAmountReceived = amountOf(i);
  l.FiscalPeriod = 4;
  return l;
}

// The two ledger rows of invoice i ("AR") or receipt k ("CR"), debit first.
GLTRANS_Rec ledgerOf(bool invoice, std::int64_t n, int line) {
  const std::int64_t i = invoice ? n : gVoids + n;
  GLTRANS_Rec g;
  CLEAR(g);
  g.RecordID = static_cast<Long>(invoice ? 2 * n + line + 1 : 4 * gVoids + 2 * n + line + 1);
  g.FiscalPeriod = invoice ? 3 : 4;
  g.FiscalPeriodLabel = invoice ? "P3" : "P4";
  g.JournalID = invoice ? "AR" : "CR";
  g.JournalNo = static_cast<Long>(n + 1);
  g.LineNo = line + 1;
  g.TransDate = invoice ? kInvoiceDay : kReceiptDay;
  g.Account = invoice ? (line == 0 ? "1200" : "4000") : (line == 0 ? "1000" : "1200");
  g.SubsidiaryID = "C";
  g.SubsidiaryCode = std::to_string(customerOf(i));
  g.Description = invoice ? "A/R Invoice " + std::to_string(100000 + i) : "A/R Receipt " + std::to_string(n + 1);
  g.DebitCredit = line == 0 ? "D" : "C";
  g.Amount = amountOf(i);
  if (invoice) g.BillingInvoiceID = static_cast<Long>(n + 1);
  return g;
}

void setUpCompany() {
  crv::bench::openEmptied(tables());
  Transaction t(std::span<const File>(tables()), 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.CashAccount = "1000";
  SYS.DefaultIncomeAccount = "4000";
  if (!ADD(SYSTEMS)) die("settings");
  if (const char* failed = testing_ledger::addLedgerYear({"1000", "1200", "4000"}, 2026)) die(failed);
  BulkWriter customers(ARCUST), invoices(ARINV), lines(ARDETAIL), receipts(ARRCPT), links(ARINVREC), ledger(GLTRANS);
  for (std::int64_t c = 1; c <= kCustomers; ++c) {
    CLEAR(ARC);
    ARC.CustomerID = static_cast<Long>(c);
    ARC.CustomerName = "Customer " + std::to_string(c);
    if (!customers.add()) die("customer");
  }
  for (std::int64_t i = 0; i < 2 * gVoids; ++i) {
    ARI = invoiceOf(i);
    if (!invoices.add()) die("invoice");
    for (int n = 0; n < 2; ++n) {
      ARD = lineOf(i, n);
      if (!lines.add()) die("line");
      GLT = ledgerOf(true, i, n);
      if (!ledger.add()) die("ledger");
    }
  }
  for (std::int64_t k = 0; k < gVoids; ++k) {
    ARR = receiptOf(k);
    if (!receipts.add()) die("receipt");
    ARIR = linkOf(k);
    if (!links.add()) die("link");
    for (int n = 0; n < 2; ++n) {
      GLT = ledgerOf(false, k, n);
      if (!ledger.add()) die("ledger");
    }
  }
  if (!customers.finish() || !invoices.finish() || !lines.finish() || !receipts.finish() || !links.finish() ||
      !ledger.finish())
    die("rows");
  if (!t.commit()) die("commit");
}

std::vector<Long> ids() {
  std::vector<Long> out;
  for (std::int64_t i = 0; i < gVoids; ++i) out.push_back(static_cast<Long>(i + 1));
  return out;
}

// ---- raw SQL ----------------------------------------------------------------------------------

std::string q(const char* name) { return connection()->dialect().quote(name); }

// Reads the rows a statement selects, as the run reads what it reverses.
std::int64_t rawRead(const std::string& sql, std::initializer_list<Param> params) {
  Statement st = connection()->prepare(sql);
  if (!st) die("raw read: " + connection()->lastError().text);
  st.bind(params);
  std::int64_t rows = 0;
  if (!st.forEach([&](const Statement&) {
        ++rows;
        return true;
      }))
    die("raw read: " + connection()->lastError().text);
  return rows;
}

// The customers of the voided invoices (the first gVoids) or receipts (paying the rest).
std::vector<std::int64_t> customersOf(bool invoices) {
  std::vector<bool> seen(kCustomers + 1);
  std::vector<std::int64_t> out;
  for (std::int64_t i = 0; i < gVoids; ++i) {
    const Long c = customerOf(invoices ? i : gVoids + i);
    if (!seen[static_cast<std::size_t>(c)]) out.push_back(c);
    seen[static_cast<std::size_t>(c)] = true;
  }
  return out;
}

// The ledger rows of the customers, read by the customer key.
void rawReadLedger(const std::vector<std::int64_t>& customers) {
  const std::string sql = "SELECT * FROM " + q("GLTRANS") + " WHERE " + q("SubsidiaryCode") + " = ?";
  for (std::int64_t c : customers) rawRead(sql, {Param(std::to_string(c))});
}

// Each customer's balance from its invoices not marked paid (open, or not marked yet), picked out
// of the customer and pay status index as the run reads them, so the paid ones are not passed over.
void rawBalances(const std::vector<std::int64_t>& customers) {
  const std::string balance = "UPDATE " + q("ARCUST") + " SET " + q("CurrentBalance") + " = (SELECT COALESCE(SUM(" +
                              q("Amount") + " - " + q("AmountReconciled") + " - " + q("DiscountReconciled") + "), 0) FROM " +
                              q("ARINV") + " WHERE " + q("ARINV") + "." + q("CustomerID") + " = ? AND " + q("PayStatusFlag") +
                              " IN ('O', '') AND " + q("Voided") + " = 0) WHERE " + q("CustomerID") + " = ?";
  for (std::int64_t c : customers) rawExec(balance, {Param(c), Param(c)});
}

GLTRANS_Rec reversed(GLTRANS_Rec g, Long& glId, Long journalNo, const std::string& description) {
  g.RecordID = ++glId;
  g.JournalNo = journalNo;
  g.TransDate = kVoidDay;
  g.FiscalPeriod = kVoidPeriod;
  g.FiscalPeriodLabel = "P5";
  g.DebitCredit = g.DebitCredit.clip() == "D" ? "C" : "D";
  g.Description = description;
  return g;
}

void rawVoidInvoices() {
  const std::vector<std::int64_t> customers = customersOf(true);
  Connection* c = connection();
  const Param last(gVoids);
  RawTable ri = rawTable(ARINV_Rec::def()), rd = rawTable(ARDETAIL_Rec::def()), rr = rawTable(ARRCPT_Rec::def()),
           rl = rawTable(ARINVREC_Rec::def()), gl = rawTable(GLTRANS_Rec::def());
  const std::string settle = "UPDATE " + q("ARINV") + " SET " + q("AmountReconciled") + " = " + q("Amount") + ", " +
                             q("RetentionReconciled") + " = " + q("Retention") + ", " + q("Voided") + " = 1, " +
                             q("PaidDate") + " = ?, " + q("CheckNo") + " = 'VOID', " + q("PayStatusFlag") +
                             " = 'P' WHERE " + q("InvoiceID") + " = ?";
  if (!c->begin(30, {"ARINV", "ARDETAIL", "ARRCPT", "ARINVREC", "GLTRANS", "ARCUST"})) die("raw begin");
  rawRead("SELECT * FROM " + q("ARINV") + " WHERE " + q("InvoiceID") + " BETWEEN 1 AND ?", {last});
  rawRead("SELECT * FROM " + q("ARDETAIL") + " WHERE " + q("InvoiceID") + " BETWEEN 1 AND ?", {last});
  rawReadLedger(customers);
  Long invoiceId = static_cast<Long>(2 * gVoids), detailId = static_cast<Long>(4 * gVoids),
       receipt = static_cast<Long>(gVoids), linkId = static_cast<Long>(gVoids), glId = static_cast<Long>(6 * gVoids);
  for (std::int64_t i = 0; i < gVoids; ++i) {
    const ARINV_Rec original = invoiceOf(i);
    ARINV_Rec r = original;
    r.InvoiceID = ++invoiceId;
    r.InvoiceNo = original.InvoiceNo.clip() + "-V";
    r.InvoiceDate = r.EnterDate = r.DueDate = kVoidDay;
    r.FPPosted = kVoidPeriod;
    r.FPPostedLabel = "P5";
    r.Memo = "Billed twice";
    r.Amount = -Decimal(original.Amount);
    r.PreTaxAmount = -Decimal(original.PreTaxAmount);
    r.AmountReconciled = r.Amount;
    r.Voided = 1;
    r.PaidDate = kVoidDay;
    r.CheckNo = "VOID";
    r.PayStatusFlag = "P";
    rawInsert(ri, &r);
    for (int n = 0; n < 2; ++n) {
      ARDETAIL_Rec d = lineOf(i, n);
      d.DetailID = ++detailId;
      d.InvoiceID = r.InvoiceID;
      d.Amount = -Decimal(d.Amount);
      d.Quantity = -Decimal(d.Quantity);
      rawInsert(rd, &d);
    }
    rawExec(settle, {Param(static_cast<std::int64_t>(kVoidDay)), Param(static_cast<std::int64_t>(original.InvoiceID))});
    ARRCPT_Rec s;
    CLEAR(s);
    s.ReceiptNumber = ++receipt;
    s.CustomerID = original.CustomerID;
    s.ReceiptDate = kVoidDay;
    s.CheckNumber = "VOID";
    s.Posted = 1;
    s.FPPosted = kVoidPeriod;
    s.FPPostedLabel = "P5";
    s.ARAccount = original.ARAccount;
    s.Description = "Void of invoice " + original.InvoiceNo.clip() + ": Billed twice";
    s.VoidID = s.ReceiptNumber;
    rawInsert(rr, &s);
    const ARINV_Rec* both[] = {&original, &r};
    for (const ARINV_Rec* inv : both) {
      ARINVREC_Rec l;
      CLEAR(l);
      l.RecordID = ++linkId;
      l.ReceiptNumber = s.ReceiptNumber;
      l.InvoiceID = inv->InvoiceID;
      l.CustomerID = inv->CustomerID;
      l.AmountReceived = inv->Amount;
      l.OrigAmountReceived = inv->Amount;
      l.FiscalPeriod = kVoidPeriod;
      rawInsert(rl, &l);
    }
    for (int n = 0; n < 2; ++n) {
      GLTRANS_Rec g = reversed(ledgerOf(true, i, n), glId, r.InvoiceID, "Billed twice");
      g.BillingInvoiceID = r.InvoiceID;
      rawInsert(gl, &g);
    }
  }
  rawBalances(customers);
  if (!c->commit()) die("raw commit");
}

void rawVoidReceipts() {
  const std::vector<std::int64_t> customers = customersOf(false);
  Connection* c = connection();
  const Param last(gVoids);
  RawTable rr = rawTable(ARRCPT_Rec::def()), rl = rawTable(ARINVREC_Rec::def()), gl = rawTable(GLTRANS_Rec::def());
  const std::string mark = "UPDATE " + q("ARRCPT") + " SET " + q("VoidID") + " = ? WHERE " + q("ReceiptNumber") + " = ?";
  const std::string reopen = "UPDATE " + q("ARINV") + " SET " + q("AmountReconciled") + " = " + q("AmountReconciled") +
                             " - ?, " + q("PayStatusFlag") + " = 'O', " + q("PaidDate") + " = 0, " + q("CheckNo") +
                             " = '' WHERE " + q("InvoiceID") + " = ?";
  if (!c->begin(30, {"ARINV", "ARRCPT", "ARINVREC", "GLTRANS", "ARCUST"})) die("raw begin");
  rawRead("SELECT * FROM " + q("ARRCPT") + " WHERE " + q("ReceiptNumber") + " BETWEEN 1 AND ?", {last});
  rawRead("SELECT * FROM " + q("ARINVREC") + " WHERE " + q("ReceiptNumber") + " BETWEEN 1 AND ?", {last});
  rawRead("SELECT * FROM " + q("ARINV") + " WHERE " + q("InvoiceID") + " > ?", {last});
  rawReadLedger(customers);
  Long receipt = static_cast<Long>(gVoids), linkId = static_cast<Long>(gVoids), glId = static_cast<Long>(6 * gVoids);
  for (std::int64_t k = 0; k < gVoids; ++k) {
    const ARRCPT_Rec original = receiptOf(k);
    ARRCPT_Rec r = original;
    r.ReceiptNumber = ++receipt;
    r.ReceiptDate = kVoidDay;
    r.FPPosted = kVoidPeriod;
    r.FPPostedLabel = "P5";
    r.Amount = -Decimal(original.Amount);
    r.Description = "Bounced check";
    r.VoidID = original.ReceiptNumber;
    rawInsert(rr, &r);
    rawExec(mark, {Param(static_cast<std::int64_t>(r.ReceiptNumber)), Param(static_cast<std::int64_t>(original.ReceiptNumber))});
    ARINVREC_Rec l = linkOf(k);
    l.RecordID = ++linkId;
    l.ReceiptNumber = r.ReceiptNumber;
    l.AmountReceived = -Decimal(l.AmountReceived);
    l.OrigAmountReceived = l.AmountReceived;
    l.FiscalPeriod = kVoidPeriod;
    rawInsert(rl, &l);
    rawExec(reopen, {*connection()->dialect().decimal(15, 2).param(amountOf(gVoids + k).mantissa(), 2),
                     Param(static_cast<std::int64_t>(l.InvoiceID))});
    for (int n = 0; n < 2; ++n) {
      const GLTRANS_Rec g = reversed(ledgerOf(false, k, n), glId, r.ReceiptNumber, "Bounced check");
      rawInsert(gl, &g);
    }
  }
  rawBalances(customers);
  if (!c->commit()) die("raw commit");
}

// ---- the rounds ---------------------------------------------------------------------------------

enum class What { Invoices, Receipts };

// A company of its own for each run: a new SQLite file (the last one's removed), or a new
// PostgreSQL database (the last one's dropped).
void BM_Void(benchmark::State& state, What what, std::string pgUrl) {
  const bool invoices = what == What::Invoices;
  VoidPostingResult r;
  bench::pairedRounds(
      state, {.setUp = crvbench::freshCompany(gFolder, pgUrl, setUpCompany),
              .ours =
                  [&] {
                    r = invoices ? postInvoiceVoids(ids(), "Billed twice", 0, kVoidDay)
                                 : postReceiptVoids(ids(), "Bounced check", 0, kVoidDay);
                  },
              .check = [&]() -> std::string {
                if (!r.posted || r.voided != gVoids) return r.reasons.empty() ? "not voided" : r.reasons.front();
                // The rows the raw side writes too.
                const std::int64_t n0 = gVoids;
                if (RECORDS(ARINV) != (invoices ? 3 : 2) * n0 || RECORDS(ARDETAIL) != (invoices ? 6 : 4) * n0 ||
                    RECORDS(ARRCPT) != 2 * n0 || RECORDS(ARINVREC) != (invoices ? 3 : 2) * n0 ||
                    RECORDS(GLTRANS) != 8 * n0)
                  return "the rows written do not match the documents voided";
                return {};
              },
              .beforeRaw = nullptr,
              .raw = [&] { invoices ? rawVoidInvoices() : rawVoidReceipts(); }},
                      (invoices ? "invoices " : "receipts ") + pgUrl);
  state.counters["documents"] = static_cast<double>(gVoids);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_VOIDS")) gVoids = std::max<std::int64_t>(1, std::atoll(c));
  return crv::bench::runPostingBenchmarks(argc, argv, "void", gFolder, [] {
    for (const crv::bench::RunsOn& e : crv::bench::engines()) {
      crv::bench::registerCase("VoidInvoices/" + e.name, 2, BM_Void, What::Invoices, e.url);
      crv::bench::registerCase("VoidReceipts/" + e.name, 2, BM_Void, What::Receipts, e.url);
    }
  });
}
