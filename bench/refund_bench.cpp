// Refunds of overpaid receipts by instant check, as the reconciliation list posts them, next to
// raw SQL doing the same reads and writes.
//
//   refund_bench [--benchmark_filter=...]
//   CRV_BENCH_RECEIPTS  posted receipts on file (default 20000), over one customer per ten
//   CRV_BENCH_REFUNDS   receipts marked for a refund and posted in one press (default 500)
//   CRV_BENCH_PG_URL    a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round makes a fresh company (not timed): the posted receipts, the ledger's periods and
// the check batch. It posts every marked refund as the list's "Post" does, one refund after the
// other ("ours_ms"), then makes the same company again and, after reading the company's bank
// and refunds payable accounts and the batch once, per refund in a transaction of its own reads
// the receipt's links (and the invoice of each, for what it holds pending) and the checks
// already written for it, marks the receipt refunded (reading back its customer, period and
// amount, and checking that much is open), reads the period's label and the payee, inserts
// the check's group and its two lines, reads the last line of the receipt's ledger entry and
// adds the refund's two ledger lines after it, and refreshes the customer's balance from its
// open invoices, writing it where it moved ("raw_ms"). "ratio" is ours / raw. Each side's
// processor time beside it: this process's (ours_client_cpu_ms, raw_client_cpu_ms) and, on
// PostgreSQL, its connection's backend's on this machine (ours_server_cpu_ms,
// raw_server_cpu_ms); cpu_ratio sets the two sums side by side. Run the repetitions in one
// program (--benchmark_repetitions), so ours and raw take turns at going first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/raw_columns.h"
#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "receipts/reconcile.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;
using crvbench::rawColumns;
using crvbench::rawInt;
using crvbench::rawMoney;
using crvbench::rawName;

namespace {

std::int64_t gReceipts = 20000;
std::int64_t gRefunds = 500;
std::string gFolder;
constexpr Long kBatch = 7;

const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, ARCUST, ARRCPT, ARINV, ARINVREC, GLBATCH, GLFISCAL, GLTRANSGROUP, GLTRANSB, GLTRANS};
  return t;
}

std::int64_t customers() { return std::max<std::int64_t>(1, gReceipts / 10); }
Decimal overpaid(std::int64_t i) { return Decimal::fromScaled(1000 + (i * 53) % 40000, 2); }

// The marked receipts as the list holds them: receipt number and the open amount refunded.
std::vector<std::pair<Long, Decimal>> marked() {
  std::vector<std::pair<Long, Decimal>> out;
  const std::int64_t step = std::max<std::int64_t>(1, gReceipts / gRefunds);
  for (std::int64_t i = 0; i < gReceipts && static_cast<std::int64_t>(out.size()) < gRefunds; i += step)
    out.emplace_back(static_cast<Long>(i + 1), overpaid(i));
  return out;
}

void setUpCompany() {
  crv::bench::openEmptied(tables());
  Transaction t({SYSTEMS, ARCUST, ARRCPT, GLBATCH, GLFISCAL}, 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.BankAccount = "1000";
  SYS.RefundsPayable = "2300";
  if (!ADD(SYSTEMS)) die("settings");
  CLEAR(GLB);
  GLB.BatchID = static_cast<UShort>(kBatch);
  GLB.Description = "Checks";
  if (!ADD(GLBATCH)) die("batch");
  for (Short p = 1; p <= 12; ++p) {
    CLEAR(GLF);
    GLF.FiscalPeriod = p;
    GLF.PeriodLabel = "P" + std::to_string(p);
    GLF.StartDate = DATE(p, 1, 2026);
    if (!ADD(GLFISCAL)) die("period");
  }
  BulkWriter people(ARCUST), receipts(ARRCPT);
  for (std::int64_t c = 1; c <= customers(); ++c) {
    CLEAR(ARC);
    ARC.CustomerID = static_cast<Long>(c);
    ARC.CustomerName = "Customer " + std::to_string(c);
    ARC.Address = std::to_string(10 + c) + " Main St";
    if (c % 4 == 0) ARC.Address2 = "Suite " + std::to_string(c % 90);
    ARC.City = "Springfield";
    ARC.State = "IL";
    ARC.Zip = "62701";
    if (!people.add()) die("customer");
  }
  for (std::int64_t i = 0; i < gReceipts; ++i) {
    CLEAR(ARR);
    ARR.ReceiptNumber = static_cast<Long>(i + 1);
    ARR.CustomerID = static_cast<Long>(1 + i % customers());
    ARR.ReceiptDate = DATE(1 + static_cast<int>(i % 12), 10, 2026);
    ARR.Amount = overpaid(i) + Decimal(250);
    ARR.CheckNumber = std::to_string(70000 + i);
    ARR.Posted = 1;
    ARR.FPPosted = static_cast<Short>(1 + i % 12);
    ARR.FPPostedLabel = "P" + std::to_string(1 + i % 12);
    ARR.GLAccount = "1000";
    ARR.ARAccount = "1200";
    if (!receipts.add()) die("receipt");
  }
  if (!people.finish() || !receipts.finish() || !t.commit()) die("rows");
}

// ---- the raw side ----------------------------------------------------------------------------------

std::string cityLine(const std::string& city, const std::string& state, const std::string& zip) {
  std::string tail = state;
  if (!zip.empty()) tail += (tail.empty() ? "" : " ") + zip;
  if (tail.empty()) return city;
  return city.empty() ? tail : city + ", " + tail;
}

void rawRefunds(const std::vector<std::pair<Long, Decimal>>& refunds) {
  Connection* c = connection();
  std::string bank, payable;
  {
    Statement st = c->prepare("SELECT " + rawColumns({"BankAccount", "RefundsPayable"}) + " FROM " + rawName("SYSTEMS") +
                              " ORDER BY " + rawName("RecordID") + " LIMIT 1");
    if (st.step() != Step::Row) die("raw: company");
    bank = st.text(0);
    payable = st.text(1);
  }
  {
    Statement st = c->prepare("SELECT 1 FROM " + rawName("GLBATCH") + " WHERE " + rawName("BatchID") + " = ?");
    st.bind({rawInt(kBatch)});
    if (st.step() != Step::Row) die("raw: batch");
  }
  static crvbench::RawTable groupT = crvbench::rawTable(GLTRANSGROUP_Rec::def());
  static crvbench::RawTable lineT = crvbench::rawTable(GLTRANSB_Rec::def());
  static crvbench::RawTable ledgerT = crvbench::rawTable(GLTRANS_Rec::def());
  Long ledgerId = 0;
  std::map<std::int64_t, std::string> labels;
  UShort groupNo = 0;
  Long lineId = 0;
  for (const auto& [receipt, amount] : refunds) {
    if (!c->begin(30, {"ARRCPT", "GLTRANSGROUP", "GLTRANSB", "GLTRANS"})) die("raw begin");
    std::int64_t customer = 0, period = 0, receiptDate = 0;
    // What a correct refund must know of the receipt before it writes: its links (each
    // invoice it still holds pending gives that back as open) and the checks already written
    // for it.
    Decimal applied, checks;
    {
      Statement st = c->prepare("SELECT " + rawColumns({"InvoiceID", "AmountReceived"}) + " FROM " + rawName("ARINVREC") +
                                " WHERE " + rawName("ReceiptNumber") + " = ?");
      st.bind({rawInt(receipt)});
      while (st.step() == Step::Row) {
        applied += crvbench::rawDecimal(st, 1, 15, 2);
        Statement held = c->prepare("SELECT " + rawColumns({"PendingPayments", "PendingRetention"}) + " FROM " +
                                    rawName("ARINV") + " WHERE " + rawName("InvoiceID") + " = ? AND " +
                                    rawName("CurrentReceipt") + " = ?");
        held.bind({rawInt(st.int64(0)), rawInt(receipt)});
        if (held.step() == Step::Row)
          applied -= crvbench::rawDecimal(held, 0, 15, 2) + crvbench::rawDecimal(held, 1, 15, 2);
      }
    }
    {
      Statement st = c->prepare("SELECT " + rawName("CheckAmount") + " FROM " + rawName("GLTRANSGROUP") + " WHERE " +
                                rawName("ReceiptNumber") + " = ?");
      st.bind({rawInt(receipt)});
      while (st.step() == Step::Row) checks += crvbench::rawDecimal(st, 0, 15, 2);
    }
    {
      Statement st = c->prepare("UPDATE " + rawName("ARRCPT") + " SET " + rawName("RefundAmount") + " = ?, " +
                                rawName("RefundBatch") + " = ? WHERE " + rawName("ReceiptNumber") + " = ? AND " +
                                rawName("VoidID") + " = 0 AND " + rawName("RefundAmount") + " = 0 RETURNING " +
                                rawColumns({"CustomerID", "FPPosted", "Amount", "ReceiptDate"}));
      st.bind({rawMoney(amount, 15, 2), rawInt(kBatch), rawInt(receipt)});
      if (st.step() != Step::Row) die("raw: the receipt cannot be refunded");
      customer = st.int64(0);
      period = st.int64(1);
      receiptDate = st.int64(3);
      if (crvbench::rawDecimal(st, 2, 15, 2) - applied - checks < amount) die("raw: less is open than the refund");
    }
    if (!labels.count(period)) {
      Statement st = c->prepare("SELECT " + rawName("PeriodLabel") + " FROM " + rawName("GLFISCAL") + " WHERE " +
                                rawName("FiscalPeriod") + " = ?");
      st.bind({rawInt(period)});
      labels[period] = st.step() == Step::Row ? std::string(st.text(0)) : std::string();
    }
    Decimal storedBalance, storedCharge;
    bool customerFound = false;
    GLTRANSGROUP_Rec g;
    CLEAR(g);
    g.GroupNo = ++groupNo;
    g.BatchID = std::to_string(kBatch);
    g.FiscalPeriod = static_cast<Short>(period);
    g.PeriodLabel = labels[period];
    g.Date = TODAY();
    g.Type = "G/J";
    g.Total1 = amount;
    g.Total2 = amount;
    g.Flag1 = 1;
    g.Flag2 = 1;
    g.Reference = "Unassigned";
    g.CheckAmount = amount;
    g.BankAccount = bank;
    {
      Statement st = c->prepare("SELECT " +
                                rawColumns({"CustomerName", "Address", "Address2", "City", "State", "Zip",
                                            "CurrentBalance", "CurrentFinanceCharge"}) +
                                " FROM " + rawName("ARCUST") + " WHERE " + rawName("CustomerID") + " = ?");
      st.bind({rawInt(customer)});
      if (st.step() == Step::Row) {
        storedBalance = crvbench::rawDecimal(st, 6, 15, 2);
        storedCharge = crvbench::rawDecimal(st, 7, 15, 2);
        customerFound = true;
        g.PayeeName = std::string(st.text(0));
        g.PayeeAddress1 = std::string(st.text(1));
        const std::string city = cityLine(std::string(st.text(3)), std::string(st.text(4)), std::string(st.text(5)));
        if (!st.text(2).empty()) {
          g.PayeeAddress2 = std::string(st.text(2));
          g.PayeeAddress3 = city;
        } else {
          g.PayeeAddress2 = city;
        }
      }
    }
    g.CustomerID = static_cast<Long>(customer);
    g.ReceiptNumber = receipt;
    g.Memo = "Refund of over-paid amount";
    crvbench::rawInsert(groupT, &g);
    for (int line = 1; line <= 2; ++line) {
      const bool credit = line == 1;
      GLTRANSB_Rec t;
      CLEAR(t);
      t.RecordID = ++lineId;
      t.GroupNo = g.GroupNo;
      t.Account = credit ? bank : payable;
      t.FiscalPeriod = Decimal(period);
      t.PeriodLabel = labels[period];
      t.Type = "G/J";
      t.LineNo = Decimal(static_cast<long>(line));
      t.Date = TODAY();
      t.Reference = credit ? "Unassigned" : "";
      t.Flag1 = 'N';
      t.AccountType = "G/L Account";
      t.Flag2 = 'N';
      t.Code = credit ? "" : "0000000000";
      t.Description = "Instant Check";
      t.Kind = credit ? 'C' : 'D';
      t.Amount = amount;
      t.CustomerID = credit ? static_cast<Long>(customer) : 0;
      t.UserID = credit ? USERID.str() : std::string();
      crvbench::rawInsert(lineT, &t);
    }
    // The refund's ledger lines, numbered after the receipt's own entry: the refund off the
    // customer's credit on A/R, into refunds payable.
    Long lineNo = 0;
    {
      Statement st = c->prepare("SELECT COALESCE(MAX(" + rawName("LineNo") + "), 0) FROM " + rawName("GLTRANS") +
                                " WHERE " + rawName("SubsidiaryCode") + " = ? AND " + rawName("TransDate") +
                                " >= ? AND " + rawName("JournalID") + " = 'CR' AND " + rawName("JournalNo") + " = ?");
      st.bind({crv::db::Param(std::to_string(customer)), rawInt(receiptDate), rawInt(receipt)});
      if (st.step() == Step::Row) lineNo = static_cast<Long>(st.int64(0));
    }
    for (const bool toPayable : {true, false}) {
      GLTRANS_Rec l;
      CLEAR(l);
      l.RecordID = ++ledgerId;
      l.FiscalPeriod = Decimal(period);
      l.FiscalPeriodLabel = labels[period];
      l.JournalID = "CR";
      l.JournalNo = receipt;
      l.LineNo = ++lineNo;
      l.TransDate = TODAY();
      l.Account = toPayable ? payable : std::string("1200");
      l.SubsidiaryID = "C";
      l.SubsidiaryCode = std::to_string(customer);
      l.Description = "A/R Receipt " + std::to_string(receipt) + " refunded by check";
      l.DebitCredit = toPayable ? "C" : "D";
      l.Amount = amount;
      crvbench::rawInsert(ledgerT, &l);
    }
    // The customer's balance as its open invoices hold it, written where it moved: what the
    // product must do after every reconciling step.
    if (customerFound) {
      Decimal balance, charge;
      Statement st = c->prepare("SELECT " +
                                rawColumns({"Voided", "Type", "Amount", "Retention", "AmountReconciled",
                                            "RetentionReconciled", "DiscountReconciled", "RetentionBillingsApplied"}) +
                                " FROM " + rawName("ARINV") + " WHERE " + rawName("CustomerID") + " = ? AND " +
                                rawName("PayStatusFlag") + " IN ('O', '')");
      st.bind({rawInt(customer)});
      while (st.step() == Step::Row) {
        if (st.int64(0) != 0) continue;
        ARINV_Rec i;
        CLEAR(i);
        i.Type = static_cast<Byte>(st.int64(1));
        i.Amount = crvbench::rawDecimal(st, 2, 15, 2);
        i.Retention = crvbench::rawDecimal(st, 3, 15, 2);
        i.AmountReconciled = crvbench::rawDecimal(st, 4, 15, 2);
        i.RetentionReconciled = crvbench::rawDecimal(st, 5, 15, 2);
        i.DiscountReconciled = crvbench::rawDecimal(st, 6, 15, 2);
        i.RetentionBillingsApplied = crvbench::rawDecimal(st, 7, 15, 2);
        const InvoiceSettlement open = settlementOf(i);
        if (open.paid()) continue;
        balance += open.balance();
        if (i.Type == 4) charge += open.balance();
      }
      if (balance != storedBalance || charge != storedCharge) {
        Statement up = c->prepare("UPDATE " + rawName("ARCUST") + " SET " + rawName("CurrentBalance") + " = ?, " +
                                  rawName("CurrentFinanceCharge") + " = ? WHERE " + rawName("CustomerID") + " = ?");
        up.bind({rawMoney(balance, 15, 2), rawMoney(charge, 15, 2), rawInt(customer)});
        if (!up.run()) die("raw: the balance");
      }
    }
    if (!c->commit()) die("raw commit");
  }
}

// Processor time in milliseconds: this process's, every thread's; and that of a PostgreSQL
// backend on this machine (its scheduler's count, 0 where it cannot be read).
double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}
double backendCpuMs(std::int64_t pid) {
  if (pid <= 0) return 0;
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
  if (!f) return 0;
  unsigned long long ns = 0;
  if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
  std::fclose(f);
  return static_cast<double>(ns) / 1e6;
}

void BM_Refunds(benchmark::State& state, std::string pgUrl) {
  const std::vector<std::pair<Long, Decimal>> refunds = marked();
  std::string failure;
  std::size_t posted = 0;
  // Beside the wall clock, which a busy machine stretches by as much as the work itself, each
  // side's processor time: this process's (client_cpu) and, on PostgreSQL, its connection's
  // backend's (server_cpu), which is where a statement more or a row read costs.
  std::int64_t backend = 0;
  double cpu[2][2] = {};  // [ours, raw][client, server]
  int sides[2] = {};
  const auto company = crvbench::freshCompany(gFolder, pgUrl, setUpCompany);
  const auto timed = [&](int side, const std::function<void()>& work) {
    const double client = processCpuMs(), server = backendCpuMs(backend);
    work();
    cpu[side][0] += processCpuMs() - client;
    cpu[side][1] += backendCpuMs(backend) - server;
    ++sides[side];
  };
  bench::pairedRounds(state,
                      {.setUp =
                           [&](const std::string& name) {
                             company(name);
                             backend = pgUrl.empty() ? 0 : connection()->queryInt("SELECT pg_backend_pid()").value_or(0);
                           },
                       .ours =
                           [&] { timed(0, [&] {
                             failure.clear();
                             posted = 0;
                             // As the list's "Post" walks its marked rows.
                             ar::RefundRun run;
                             for (const auto& [receipt, amount] : refunds) {
                               std::string error;
                               if (run.post(receipt, amount, kBatch, error)) ++posted;
                               else if (failure.empty()) failure = error;
                             }
                           }); },
                       .check = [&]() -> std::string {
                         if (posted == refunds.size()) return {};
                         return failure.empty() ? "not every refund posted" : failure;
                       },
                       .beforeRaw = nullptr,
                       .raw = [&] { timed(1, [&] { rawRefunds(refunds); }); }},
                      pgUrl);
  if (sides[0] > 0 && sides[1] > 0) {
    const double ours = (cpu[0][0] + cpu[0][1]) / sides[0], raw = (cpu[1][0] + cpu[1][1]) / sides[1];
    state.counters["ours_client_cpu_ms"] = cpu[0][0] / sides[0];
    state.counters["raw_client_cpu_ms"] = cpu[1][0] / sides[1];
    if (!pgUrl.empty()) {
      state.counters["ours_server_cpu_ms"] = cpu[0][1] / sides[0];
      state.counters["raw_server_cpu_ms"] = cpu[1][1] / sides[1];
    }
    state.counters["cpu_ratio"] = raw > 0 ? ours / raw : 0;
  }
  state.counters["refunds"] = static_cast<double>(refunds.size());
  state.counters["receipts"] = static_cast<double>(gReceipts);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_RECEIPTS")) gReceipts = std::max<std::int64_t>(1, std::atoll(c));
  if (const char* c = std::getenv("CRV_BENCH_REFUNDS")) gRefunds = std::max<std::int64_t>(1, std::atoll(c));
  return crv::bench::runPostingBenchmarks(argc, argv, "refund", gFolder, [] {
    for (const crv::bench::RunsOn& e : crv::bench::engines())
      crv::bench::registerCase(std::string("Refunds/") + e.name, 1, BM_Refunds, e.url);
  });
}
