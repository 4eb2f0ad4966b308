// Posting a cash register's batch of sales through the posting run, next to raw SQL writing
// the same rows.
//
//   register_posting_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//   CRV_BENCH_SALES     sales in the register (default 1000)
//   CRV_BENCH_PG_URL    a PostgreSQL server to run on as well (each round on a new database there)
//
// Each round sets up a fresh company (not timed): a register, stocked items with prices, and
// the register's sales rung up the way the sale window rings them -- a new sale primed, two
// items scanned by their UPC (one taxable, one not), the sale totalled, numbered and stamped,
// paid in cash with change, its stock committed -- through the register's own work functions.
// It posts the register through the run ("ours_ms"), sets the same company up again and
// writes what the run writes -- the posted sales and lines, the stock taken off the shelves,
// the ledger rows, the removal of the unposted rows, the register's posting date -- as
// prepared SQL statements in one transaction ("raw_ms"). "ratio" is ours / raw.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/raw_sql.h"
#include "bench/posting_main.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postregisters.h"
#include "platform/suite/testing/ledgeryear.h"
#include "pos/salework.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;
using crvbench::RawTable;
using crvbench::rawExec;
using crvbench::rawInsert;
using crvbench::rawTable;

namespace {

constexpr UShort kRegister = 3;
constexpr int kItems = 200;  // even items are taxable, odd ones not
std::int64_t gSales = 1000;
std::string gFolder;

const std::vector<File>& tables() {
  static const std::vector<File> t = {SYSTEMS, GLMASTER, GLFISCAL, GLTRANS,  ARCUST,   CSBATCH,  CSHEADB, CSDETB,
                                      CSAUTHB, CSHEADER, CSDETAIL, CSAUTH,   INMASTER, INITEM,   INPRICE};
  return t;
}

std::string upcOf(int item) { return std::to_string(400000000000LL + item); }

void addItems() {
  BulkWriter items(INMASTER), bins(INITEM), prices(INPRICE);
  for (int i = 0; i < kItems; ++i) {
    const std::string id = "ITEM" + std::to_string(1000 + i);
    CLEAR(INM);
    INM.ItemID = id;
    INM.Description = "Stock item " + std::to_string(i);
    INM.UPC = Decimal::fromText(upcOf(i));
    INM.UnitName = "Each";
    INM.Taxable = i % 2 == 0 ? 1 : 0;
    INM.DefaultLocation = "MAIN";
    INM.DefaultBin = "A1";
    INM.QuantityOnHand = 1000000;
    if (!items.add()) die("item");
    CLEAR(INI);
    INI.RecordID = i + 1;  // a bulk writer numbers nothing itself
    INI.ItemID = id;
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    INI.QuantityOnHand = 1000000;
    if (!bins.add()) die("bin");
    CLEAR(INP);
    INP.ItemID = id;
    INP.Level = 1;
    INP.Price = Decimal::fromScaled(100 + (i * 137) % 5000, 2);
    if (!prices.add()) die("price");
  }
  if (!items.finish() || !bins.finish() || !prices.finish()) die("items");
}

// One sale as the cashier rings it up: two items scanned, totalled, paid in cash with change.
void ringUpSale(std::int64_t s) {
  CSHEADB_Rec h;
  CLEAR(h);
  pos::primeSale(h, kRegister);
  if (!db::add(h)) die("sale");
  const int taxable = static_cast<int>(2 * (s % (kItems / 2)));
  const std::pair<int, double> scans[] = {{taxable, static_cast<double>(1 + s % 3)}, {taxable + 1, 1}};
  for (const auto& [item, quantity] : scans) {
    if (!pos::findItem(upcOf(item))) die("scan");
    const Decimal price = pos::itemPrice(INM.ItemID.clip(), h.CustomerID);
    CSDETB_Rec d = pos::itemLine(h.RecordID, INM, quantity, price);
    if (!db::add(d)) die("line");
  }
  pos::totalSale(h);
  const std::string number = pos::takeCashSaleNumber();
  if (number.empty()) die("number");
  pos::stampSale(h, number);
  // Paid with the next whole ten dollars.
  h.CashTendered = Decimal(h.Total).truncated(-1) + Decimal(10);
  h.Change = pos::changeDue(h);
  const Long id = h.RecordID;
  if (!db::update(&CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; }, [&](CSHEADB_Rec& r) {
        r = h;
        return true;
      }))
    die("sale total");
  std::string why;
  if (!pos::CommitSaleStock(id, +1, why)) die("commit stock: " + why);
}

void setUpCompany() {
  crv::bench::openEmptied(tables());
  Transaction t(tables(), 30);
  if (!t) die("logout");
  CLEAR(SYS);
  SYS.NextCashSale = 1001;
  SYS.SalesTaxRate = 8;
  SYS.CashAccount = "1000";
  SYS.DefaultIncomeAccount = "4000";
  SYS.SalesTaxAccount = "2200";
  if (!ADD(SYSTEMS)) die("settings");
  if (const char* failed = testing_ledger::addLedgerYear({"1000", "2200", "4000"}, YEAR(TODAY()))) die(failed);
  CLEAR(CSB);
  CSB.BatchID = kRegister;
  CSB.Description = "Front counter";
  CSB.FloatAmount = 100;
  if (!ADD(CSBATCH)) die("register");
  addItems();
  for (std::int64_t s = 0; s < gSales; ++s) ringUpSale(s);
  if (!t.commit()) die("sales");
}

// The register's rows as they stand before posting (read before the clock starts).
struct Register {
  std::vector<CSHEADB_Rec> sales;
  std::vector<CSDETB_Rec> lines;
};

Register readRegister() {
  Register r;
  if (db::collect(r.sales, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; }).failed() ||
      db::collect(r.lines, &CSDETB_Rec::KEYHEADERID, [](CSDETB_Rec&) {}, [](const CSDETB_Rec&) { return true; }).failed())
    die("read register");
  return r;
}

void rawPost(const Register& reg) {
  Connection* c = connection();
  const Dialect& d = c->dialect();
  RawTable headers = rawTable(CSHEADER_Rec::def());
  RawTable details = rawTable(CSDETAIL_Rec::def());
  RawTable gl = rawTable(GLTRANS_Rec::def());
  const auto q = [&](const char* s) { return d.quote(s); };
  // Items and bins are found through their keys' indexes, which hold the ids upper-cased.
  const std::string item = "UPDATE " + q("INMASTER") + " SET " + q("QuantityOnHand") + " = " + q("QuantityOnHand") + " - ?, " +
                           q("QuantityCommitted") + " = " + q("QuantityCommitted") + " - ? WHERE " + q("crv_ci_ItemID") + " = ?";
  const std::string bin = "UPDATE " + q("INITEM") + " SET " + q("QuantityOnHand") + " = " + q("QuantityOnHand") + " - ?, " +
                          q("QuantityCommitted") + " = " + q("QuantityCommitted") + " - ? WHERE " + q("crv_ci_ItemID") + " = ? AND " +
                          q("crv_ci_LocationID") + " = ? AND " + q("crv_ci_BinID") + " = ?";
  const std::string delLine = "DELETE FROM " + q("CSDETB") + " WHERE " + q("DetailID") + " = ?";
  const std::string delSale = "DELETE FROM " + q("CSHEADB") + " WHERE " + q("RecordID") + " = ?";
  if (!c->begin(30, {"CSHEADER", "CSDETAIL", "CSAUTH", "INMASTER", "INITEM", "GLTRANS", "CSHEADB", "CSDETB", "CSAUTHB", "CSBATCH"}))
    die("raw begin");
  CSHEADER_Rec h;
  CSDETAIL_Rec l;
  GLTRANS_Rec g;
  Long glId = 0;
  const int month = MONTH(TODAY());
  std::size_t at = 0;
  for (const CSHEADB_Rec& sale : reg.sales) {
    CLEAR(h);
    deepAssign(h, sale);
    h.HistoryPrinted = 0;
    rawInsert(headers, &h);
    Decimal income;
    for (; at < reg.lines.size() && reg.lines[at].HeaderID == sale.RecordID; ++at) {
      const CSDETB_Rec& line = reg.lines[at];
      CLEAR(l);
      deepAssign(l, line);
      rawInsert(details, &l);
      income += Decimal(line.Amount);
      const Param qty = *d.decimal(15, 4).param(Decimal::fromDouble(line.Quantity, 4).mantissa(), 4);
      rawExec(item, {qty, qty, Param(UPPER(line.ItemID.clip()))});
      rawExec(bin, {qty, qty, Param(UPPER(line.ItemID.clip())), Param(UPPER(line.LocationID.clip())), Param(UPPER(line.BinID.clip()))});
      rawExec(delLine, {Param(static_cast<std::int64_t>(line.DetailID))});
    }
    const std::pair<const char*, Decimal> entries[] = {
        {"1000", Decimal(sale.Total) + Decimal(sale.ExtraDue)}, {"4000", -income}, {"2200", -Decimal(sale.Tax)}};
    Long lineNo = 0;
    for (const auto& [account, value] : entries) {
      if (value.isZero()) continue;
      CLEAR(g);
      g.RecordID = ++glId;
      g.FiscalPeriod = month;
      // Appended, not added to the one-letter literal: GCC 12 takes that sum's copy for an
      // overlapping one (a false -Wrestrict in the release build).
      g.FiscalPeriodLabel = std::string("P").append(std::to_string(month));
      g.JournalID = "CS";
      g.JournalNo = sale.RecordID;
      g.LineNo = ++lineNo;
      g.TransDate = sale.Date;
      g.Account = account;
      g.Description = "Cash Sale " + sale.InvoiceNo.clip();
      g.DebitCredit = value > Decimal(0) ? "D" : "C";
      g.Amount = value.abs();
      rawInsert(gl, &g);
    }
    rawExec(delSale, {Param(static_cast<std::int64_t>(sale.RecordID))});
  }
  rawExec("UPDATE " + q("CSBATCH") + " SET " + q("DateLastPosting") + " = ? WHERE " + q("BatchID") + " = ?",
          {Param(static_cast<std::int64_t>(TODAY())), Param(static_cast<std::int64_t>(kRegister))});
  if (!c->commit()) die("raw commit");
}

// A company of its own for each run: a new SQLite file (the last one's removed), or a new
// PostgreSQL database (the last one's dropped).
void BM_PostRegister(benchmark::State& state, std::string pgUrl) {
  RegisterPostingResult r;
  Register reg;
  bench::pairedRounds(
      state, {.setUp = crvbench::freshCompany(gFolder, pgUrl, setUpCompany),
              .ours = [&] { r = postRegisters({kRegister}); },
              .check = [&]() -> std::string {
                if (!r.posted || r.sales != gSales) return r.reasons.empty() ? "not posted" : r.reasons.front();
                // The history whole, the registers empty.
                if (RECORDS(CSHEADER) != gSales || RECORDS(CSDETAIL) != 2 * gSales || RECORDS(CSHEADB) != 0 ||
                    RECORDS(CSDETB) != 0)
                  return "the posted rows do not match the sales";
                return {};
              },
              .beforeRaw = [&] { reg = readRegister(); },
              .raw = [&] { rawPost(reg); }},
                      pgUrl);
  state.counters["sales"] = static_cast<double>(gSales);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_SALES")) gSales = std::max<std::int64_t>(1, std::atoll(c));
  return crv::bench::runPostingBenchmarks(argc, argv, "register", gFolder, [] {
    for (const crv::bench::RunsOn& e : crv::bench::engines())
      crv::bench::registerCase(std::string("PostRegister/") + e.name, 2, BM_PostRegister, e.url);
  });
}
