// The receivables analysis reports over a company with years of history, next to a raw SQL
// query that computes the same totals on the same database.
//
//   aging_bench [--benchmark_filter=...]
//   CRV_BENCH_INVOICES   posted invoices of the large company (default 1000000: 100000
//                        customers with 10 invoices of 3 lines each and 8 receipts each)
//   CRV_BENCH_DIR        a folder to keep the SQLite companies in between runs
//   CRV_BENCH_PG_URL     a PostgreSQL database to run the large company on as well (its AR
//                        tables are emptied and filled)
//
// Besides the large company every report runs on companies of 1000, 10000, 20000 and 50000
// invoices of the same shape. Each company is generated once per SQLite file (kept in a
// temporary folder for the program's run), not timed.
//
// Counters: ours_ms (the report, silent, into its page files), raw_ms (one SQL query that
// sums the open amounts of the same documents into the same five age columns), ratio (ours /
// raw), peak_mb (the peak resident memory of the process during the report, measured from
// a reset peak: flat when the report streams), ours_cpu_ms and raw_cpu_ms (this process's
// processor time for each) and entries (documents listed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bench/company_generator.h"
#include "bench/peak_memory.h"
#include "bench/silent_driver.h"
#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/gl/gltgrpp.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/ui/driver.h"
#include "reports/analysis/prefetch.h"
#include "platform/ui/window.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/asofentries.h"
#include "reports/analysis/historyentries.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/analysis/printaraging.h"

using namespace crv;
using Clock = std::chrono::steady_clock;
namespace analysis = crv::ar::analysis;

namespace {

std::int64_t gInvoices = 1000000;
std::string gFolder;
std::string gPgUrl;
constexpr Date kToday = 80000;  // the generator's fixed day

// Processor time of this process so far, every thread's: the reports read on threads of
// their own.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s: %d %s\n", what.c_str(), ERRORCODE(), ERROR().c_str());
  std::exit(1);
}

// Five SUMs of `amount` by the age of `date` on the fixed day, in the report's columns.
std::string col(const std::string& date, const std::string& amount) {
  const std::string T = std::to_string(kToday);
  return "SUM(CASE WHEN " + date + " >= " + T + " THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date + " < " +
         T + " AND " + date + " >= " + T + " - 30 THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date + " < " + T +
         " - 30 AND " + date + " >= " + T + " - 60 THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date + " < " +
         T + " - 60 AND " + date + " >= " + T + " - 90 THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date +
         " < " + T + " - 90 THEN " + amount + " ELSE 0 END)";
}

// The age columns of the invoice query and the receipt query added together.
std::array<Decimal, 5> sumAges(const std::string& inv, const std::string& rec) {
  db::Connection* c = db::connection();
  std::array<Decimal, 5> out;
  for (const std::string& sql : {inv, rec}) {
    db::Statement st = c->prepare(sql);
    if (st.step() != db::Step::Row) die("raw query");
    const db::DecimalCodec codec(c->engine(), 15, 2);
    for (int i = 0; i < 5; ++i) {
      const auto m = codec.read(st, i);
      out[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(i)] + Decimal::fromScaled(m ? *m : 0, 2);
    }
  }
  return out;
}

// Runs `report` silently into its page files, once per iteration, and its raw query before
// or after it: the counters ours_ms, raw_ms, ratio and peak_mb.
template <class Raw>
void timeReport(benchmark::State& state, Long format, void (*report)(), Raw&& raw) {
  double oursMs = 0, rawMs = 0, oursCpu = 0, rawCpu = 0, peak = 0;
  int n = 0;
  // The side that runs first meets a colder cache, so they take turns. The benchmarks run
  // one iteration each, so the turn is kept per report, size and engine across calls: under
  // --benchmark_repetitions every other repetition runs the raw query first.
  static std::map<std::tuple<void (*)(), std::int64_t, int>, int> turns;
  int& turn = turns[{report, state.range(0), static_cast<int>(db::connection()->engine())}];
  const std::size_t partsBefore = analysis::partsWalked();
  for (auto _ : state) {
    ui::setDriver(std::make_shared<bench::SilentDriver>());
    UNIVERSALREPORT = 1;
    ReportFilter = std::to_string(format);
    const bool rawFirst = turn++ % 2 == 1;
    const auto runRaw = [&] {
      const Clock::time_point t = Clock::now();
      const double cpu = cpuMs();
      benchmark::DoNotOptimize(raw());
      rawMs += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
      rawCpu += cpuMs() - cpu;
    };
    if (rawFirst) runRaw();
    const long before = bench::statusKb("VmRSS:");
    bench::resetPeak();
    const Clock::time_point t = Clock::now();
    const double cpu = cpuMs();
    report();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    oursCpu += cpuMs() - cpu;
    const long hwm = bench::statusKb("VmHWM:");
    ui::setDriver(nullptr);
    if (!rawFirst) runRaw();
    state.SetIterationTime(ms / 1000);
    oursMs += ms;
    peak = std::max(peak, static_cast<double>(hwm - before) / 1024.0);
    ++n;
  }
  state.counters["ours_ms"] = oursMs / n;
  state.counters["raw_ms"] = rawMs / n;
  state.counters["ratio"] = oursMs / rawMs;
  state.counters["peak_mb"] = peak;
  // This process's processor time alone: steadier than the wall clock on a busy machine
  // (on PostgreSQL the server's share is not in it).
  state.counters["ours_cpu_ms"] = oursCpu / n;
  state.counters["raw_cpu_ms"] = rawCpu / n;
  // The parts the walks were split into (none: the walk ran whole, e.g. a writer held the
  // database when it began).
  state.counters["parts"] = static_cast<double>(analysis::partsWalked() - partsBefore) / n;
}

// Points the tables at the company of `invoices` invoices (SQLite, or the PostgreSQL
// database), generating it the first time.
Long useCompany(std::int64_t invoices, bool pg) {
  static std::string current;
  static std::map<std::string, Long> formats;
  const std::string url = pg ? gPgUrl : "sqlite:" + gFolder + "/company-" + std::to_string(invoices) + ".db";
  if (current == url + std::to_string(invoices)) return formats[current];
  db::setDatabase(url);
  current = url + std::to_string(invoices);
  // Every table the walks read is made here, before their read snapshots (nothing is made
  // inside one).
  const db::File tables[] = {ARCUST,  ARINV,   ARDETAIL, ARRCPT,   ARINVREC,  ARRETREC,
                             ARLIMITS, SYSTEMS, LIMLIST,  JCHEADER, JCMANAGER, GLTGRPP};
  for (const db::File& f : tables) {
    if (!OPEN(f)) die("open");
    CLOSE(f);
  }
  db::Connection* c = db::connection();
  const std::optional<std::int64_t> have = c->queryInt("SELECT COUNT(*) FROM \"ARINV\"");
  if (!have || *have != invoices) {
    for (const db::File& f : tables) c->exec("DELETE FROM \"" + std::string(f.table().name) + "\"");
    bench::CompanyShape shape;
    shape.customers = std::max<std::int64_t>(1, invoices / 10);
    shape.invoiceCustomers = shape.customers;
    shape.invoicesPerCustomer = 10;
    shape.linesPerInvoice = 3;
    shape.receiptsPerCustomer = 8;
    shape.spreadReceipts = true;
    bench::GeneratedCompany made;
    std::fprintf(stderr, "generating %lld invoices on %s ...\n", static_cast<long long>(invoices), pg ? "PostgreSQL" : "SQLite");
    if (!bench::generateCompany(shape, &made)) die("generate");
    std::fprintf(stderr, "  %lld rows in %.1f s\n", static_cast<long long>(made.rows()), made.seconds);
    // Fresh statistics, as a server's autovacuum would gather them before long: without
    // them PostgreSQL plans the joins of both sides for empty tables.
    if (pg && !c->exec("ANALYZE")) die("analyze");
    if (!OPEN(SYSTEMS)) die("open systems");
    CLEAR(SYS);
    SYS.AgingDays1 = 30;
    SYS.AgingDays2 = 60;
    SYS.AgingDays3 = 90;
    SYS.AgingDays4 = 120;
    if (!ADD(SYSTEMS)) die("systems");
    CLOSE(SYSTEMS);
  }
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.ReportType = "A";
  ARL.Report = "AR Aging";
  ARL.ReportTitle = "Bench";
  ARL.ReportFormat = "D";
  ARL.PrintOrder = "I";
  ARL.SortDetailByJob = 1;
  ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
  ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  if (!ADD(ARLIMITS)) die("format");
  CLOSE(ARLIMITS);
  return formats[current] = ARL.LimitID;
}

// The five age totals by raw SQL: every open posted invoice and every unapplied posted
// receipt, aged as the report ages them.
std::array<Decimal, 5> rawTotals() {
  const std::string inv =
      "SELECT " + col("d", "o") +
      " FROM (SELECT i.\"DueDate\" AS d, (i.\"Amount\" - i.\"Retention\") - (COALESCE(a.ap, 0) - COALESCE(a.rr, 0)) AS o"
      " FROM \"ARINV\" i LEFT JOIN (SELECT r.\"InvoiceID\" AS inv, SUM(r.\"AmountReceived\" + r.\"DiscountTaken\") AS ap,"
      " SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\""
      " WHERE p.\"Posted\" <> 0 GROUP BY r.\"InvoiceID\") a ON a.inv = i.\"InvoiceID\" WHERE i.\"PayStatusFlag\" <> 'P') x";
  const std::string rec =
      "SELECT " + col("d", "o") +
      " FROM (SELECT p.\"ReceiptDate\" AS d, -((p.\"Amount\" - p.\"RetentionPaid\") - (COALESCE(a.ap, 0) +"
      " CASE WHEN p.\"RefundAmount\" <> 0 AND p.\"RefundBatch\" <> 0 THEN p.\"RefundAmount\" ELSE 0 END - COALESCE(a.rr, 0))) AS o"
      " FROM \"ARRCPT\" p LEFT JOIN (SELECT r.\"ReceiptNumber\" AS rc, SUM(r.\"AmountReceived\") AS ap,"
      " SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r GROUP BY r.\"ReceiptNumber\") a ON a.rc = p.\"ReceiptNumber\""
      " WHERE p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND p.\"MiscReceipt\" = 0) x";
  return sumAges(inv, rec);
}

// The as-of totals by raw SQL, as of period P and the fixed day.
std::array<Decimal, 5> rawAsOfTotals(long period) {
  const std::string P = std::to_string(period);
  const std::string inv =
      "SELECT " + col("d", "o") +
      " FROM (SELECT i.\"DueDate\" AS d, (i.\"Amount\" - i.\"Retention\") - (COALESCE(a.ap, 0) + COALESCE(b.rel, 0) -"
      " COALESCE(a.rr, 0) - COALESCE(b.rel, 0)) AS o FROM \"ARINV\" i LEFT JOIN (SELECT r.\"InvoiceID\" AS inv,"
      " SUM(r.\"AmountReceived\" + r.\"DiscountTaken\") AS ap, SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r"
      " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\" WHERE COALESCE(p.\"FPPosted\","
      " r.\"FiscalPeriod\") <= " + P + " GROUP BY r.\"InvoiceID\") a ON a.inv = i.\"InvoiceID\" LEFT JOIN (SELECT"
      " x.\"AppliedInvoiceID\" AS inv, SUM(x.\"Amount\") AS rel FROM \"ARRETREC\" x GROUP BY x.\"AppliedInvoiceID\") b"
      " ON b.inv = i.\"InvoiceID\" WHERE i.\"Posted\" <> 0 AND i.\"FPPosted\" <= " + P + ") x";
  const std::string rec =
      "SELECT " + col("d", "o") +
      " FROM (SELECT p.\"ReceiptDate\" AS d, -((p.\"Amount\" - p.\"RetentionPaid\") - (COALESCE(a.ap, 0) -"
      " COALESCE(a.rr, 0))) AS o FROM \"ARRCPT\" p LEFT JOIN (SELECT r.\"ReceiptNumber\" AS rc,"
      " SUM(r.\"AmountReceived\") AS ap, SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r GROUP BY"
      " r.\"ReceiptNumber\") a ON a.rc = p.\"ReceiptNumber\" WHERE p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND"
      " p.\"MiscReceipt\" <> 1 AND p.\"FPPosted\" <= " + P + ") x";
  return sumAges(inv, rec);
}

Long asOfFormat() {
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.ReportType = "O";
  ARL.Report = "As Of Invoice Analysis";
  ARL.ReportFormat = "D";
  ARL.PrintOrder = "I";
  ARL.HistoricalFP = 18;
  ARL.HistoricalDate = kToday;
  ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = 1;
  ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  if (!ADD(ARLIMITS)) die("as-of format");
  CLOSE(ARLIMITS);
  return ARL.LimitID;
}

void runAsOf(benchmark::State& state, bool pg) {
  useCompany(state.range(0), pg);
  const Long format = asOfFormat();
  analysis::AsOfSelection sel;
  CLEAR(ARL);
  ARL.LimitID = format;
  OPEN(ARLIMITS);
  GET(ARLIMITS, ARL.KEYLIMITID);
  CLOSE(ARLIMITS);
  sel.format = ARL;
  sel.period = 18;
  sel.date = kToday;
  sel.days.today = kToday;
  std::array<Decimal, 5> ours;
  std::int64_t lines = 0;
  const Clock::time_point q = Clock::now();
  {
    // One state for the walk's queries, and cursors that stream on PostgreSQL.
    db::ReadSnapshot snapshot(db::connection());
    analysis::forEachAsOfCustomer(sel, [&](const analysis::AsOfCustomer& c) {
      for (const auto& l : c.lines) {
        for (std::size_t i = 0; i < 5; ++i) ours[i] = ours[i] + l.age[i];
        ++lines;
      }
    });
  }
  const double queryMs = std::chrono::duration<double, std::milli>(Clock::now() - q).count();
  const auto raw = rawAsOfTotals(18);
  for (std::size_t i = 0; i < 5; ++i)
    if (ours[i] != raw[i]) {
      std::fprintf(stderr, "as-of column %zu: report %s, raw %s\n", i, ours[i].toString(2).c_str(), raw[i].toString(2).c_str());
      state.SkipWithError("the as-of totals differ from the raw query's");
      return;
    }
  timeReport(state, format, &ar::PrintAROpenAsOf, [&] { return rawAsOfTotals(18); });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["entries_ms"] = queryMs;  // the lines alone, without printing
}

// The history's grand gross and received by raw SQL: posted invoices (a final retention
// billing has no gross) with the applications of posted receipts, and posted receipts
// (negative) with their applications and refunds. Its joins have the same indexes as the
// report's: on SQLite the planner reads the applications' receipts (posted?) through the
// covering receipt key by itself, where the report names it.
std::array<Decimal, 2> rawHistoryTotals() {
  db::Connection* c = db::connection();
  const std::string sql =
      "SELECT (SELECT COALESCE(SUM(CASE WHEN i.\"Type\" = 3 THEN 0 ELSE i.\"Amount\" END), 0) FROM \"ARINV\" i"
      " WHERE i.\"Posted\" = 1) - (SELECT COALESCE(SUM(p.\"Amount\"), 0) FROM \"ARRCPT\" p WHERE p.\"Posted\" = 1)"
      " - (SELECT COALESCE(SUM(r.\"DiscountTaken\"), 0) FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" ="
      " r.\"ReceiptNumber\" WHERE p.\"Posted\" = 1 AND p.\"MiscReceipt\" = 0),"
      " (SELECT COALESCE(SUM(r.\"AmountReceived\"), 0) FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" ="
      " r.\"ReceiptNumber\" JOIN \"ARINV\" i ON i.\"InvoiceID\" = r.\"InvoiceID\" WHERE p.\"Posted\" = 1 AND"
      " i.\"Posted\" = 1) - (SELECT COALESCE(SUM(r.\"AmountReceived\"), 0) FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON"
      " p.\"ReceiptNumber\" = r.\"ReceiptNumber\" WHERE p.\"Posted\" = 1 AND p.\"MiscReceipt\" = 0)";
  db::Statement st = c->prepare(sql);
  if (st.step() != db::Step::Row) die("raw history query");
  const db::DecimalCodec codec(c->engine(), 15, 2);
  std::array<Decimal, 2> out;
  for (int i = 0; i < 2; ++i) {
    const auto m = codec.read(st, i);
    out[static_cast<std::size_t>(i)] = Decimal::fromScaled(m ? *m : 0, 2);
  }
  return out;
}

Long historyFormat() {
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.ReportType = "H";
  ARL.Report = "AR History";
  ARL.ReportFormat = "D";
  ARL.PrintOrder = "I";
  ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
  ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  if (!ADD(ARLIMITS)) die("history format");
  CLOSE(ARLIMITS);
  return ARL.LimitID;
}

void runHistory(benchmark::State& state, bool pg) {
  useCompany(state.range(0), pg);
  const Long format = historyFormat();
  CLEAR(ARL);
  ARL.LimitID = format;
  OPEN(ARLIMITS);
  GET(ARLIMITS, ARL.KEYLIMITID);
  CLOSE(ARLIMITS);
  analysis::HistorySelection sel;
  sel.format = ARL;
  sel.today = kToday;
  std::array<Decimal, 2> ours;
  std::int64_t lines = 0;
  const Clock::time_point q = Clock::now();
  {
    db::ReadSnapshot snapshot(db::connection());
    analysis::forEachHistoryCustomer(sel, [&](const analysis::HistoryCustomer& c) {
      for (const auto& l : c.lines) {
        ours[0] = ours[0] + l.addGross;
        ours[1] = ours[1] + l.addReceived;
        ++lines;
      }
    });
  }
  const double queryMs = std::chrono::duration<double, std::milli>(Clock::now() - q).count();
  const auto raw = rawHistoryTotals();
  if (ours[0] != raw[0] || ours[1] != raw[1]) {
    std::fprintf(stderr, "history: report %s %s, raw %s %s\n", ours[0].toString(2).c_str(), ours[1].toString(2).c_str(),
                 raw[0].toString(2).c_str(), raw[1].toString(2).c_str());
    state.SkipWithError("the history totals differ from the raw query's");
    return;
  }
  timeReport(state, format, &ar::PrintARHistory, [&] { return rawHistoryTotals(); });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["entries_ms"] = queryMs;  // the lines alone, without printing
}

// The report's own totals, from its entries (not timed; checks that both sides agree).
std::array<Decimal, 5> reportTotals(Long format, std::int64_t* entries) {
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.LimitID = format;
  if (!GET(ARLIMITS, ARL.KEYLIMITID)) die("format");
  CLOSE(ARLIMITS);
  ar::analysis::AgingSelection sel;
  sel.format = ARL;
  sel.days.today = kToday;
  std::array<Decimal, 5> out;
  *entries = 0;
  db::ReadSnapshot snapshot(db::connection());
  ar::analysis::forEachAgingEntry(sel, [&](const ar::analysis::AgingEntry& e, bool) {
    const Decimal a[5] = {e.current, e.past1, e.past2, e.past3, e.past4};
    for (int i = 0; i < 5; ++i) out[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(i)] + a[i];
    ++*entries;
  });
  return out;
}

void runAging(benchmark::State& state, bool pg) {
  const std::int64_t invoices = state.range(0);
  const Long format = useCompany(invoices, pg);
  std::int64_t entries = 0;
  const Clock::time_point q = Clock::now();
  const auto ours = reportTotals(format, &entries);
  const double queryMs = std::chrono::duration<double, std::milli>(Clock::now() - q).count();
  const auto raw = rawTotals();
  for (int i = 0; i < 5; ++i)
    if (ours[static_cast<std::size_t>(i)] != raw[static_cast<std::size_t>(i)]) {
      std::fprintf(stderr, "column %d: report %s, raw %s\n", i, ours[static_cast<std::size_t>(i)].toString(2).c_str(),
                   raw[static_cast<std::size_t>(i)].toString(2).c_str());
      state.SkipWithError("the report's totals differ from the raw query's");
      return;
    }
  timeReport(state, format, &ar::PrintARAging, [&] { return rawTotals(); });
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["entries_ms"] = queryMs;  // the entries alone, without printing
}

void BM_AgingSQLite(benchmark::State& state) { runAging(state, false); }
void BM_AsOfSQLite(benchmark::State& state) { runAsOf(state, false); }
void BM_HistorySQLite(benchmark::State& state) { runHistory(state, false); }
void BM_AsOfPostgreSQL(benchmark::State& state) { runAsOf(state, true); }
void BM_HistoryPostgreSQL(benchmark::State& state) { runHistory(state, true); }
void BM_AgingPostgreSQL(benchmark::State& state) { runAging(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (const char* v = std::getenv("CRV_BENCH_INVOICES")) gInvoices = std::atoll(v);
  if (const char* v = std::getenv("CRV_BENCH_PG_URL")) gPgUrl = v;
  char tmpl[] = "/tmp/crv-aging-bench-XXXXXX";
  // CRV_BENCH_DIR: the companies' folder, kept between runs (generated only once).
  const char* keepIn = std::getenv("CRV_BENCH_DIR");
  if (keepIn && *keepIn) {
    gFolder = keepIn;
    std::filesystem::create_directories(gFolder);
  } else {
    if (!mkdtemp(tmpl)) return 1;
    gFolder = tmpl;
  }
  registerDataTables();
  db::setDataFolder(gFolder);
  DATAPATH = gFolder;
  USERID = "BEN";
  COMPANYNAME = "Bench Contracting";
  setClockOverride(kToday, 0);
  // The report's pages stay page files: no PDF, preview or print at the end.
  preview::ReportRunServices services;
  services.output = [](preview::ReportRunFrame&, const std::vector<std::string>&) {};
  preview::setReportRunServices(services);

  // Size by size, so the one PostgreSQL database is filled once for each size.
  std::vector<std::int64_t> sizes = {1000, 10000, 20000, 50000};
  if (std::find(sizes.begin(), sizes.end(), gInvoices) == sizes.end()) sizes.push_back(gInvoices);
  using Body = void (*)(benchmark::State&);
  std::vector<std::pair<const char*, Body>> bodies = {
      {"BM_AgingSQLite", &BM_AgingSQLite}, {"BM_AsOfSQLite", &BM_AsOfSQLite}, {"BM_HistorySQLite", &BM_HistorySQLite}};
  if (!gPgUrl.empty())
    bodies.insert(bodies.end(), {{"BM_AgingPostgreSQL", &BM_AgingPostgreSQL},
                                 {"BM_AsOfPostgreSQL", &BM_AsOfPostgreSQL},
                                 {"BM_HistoryPostgreSQL", &BM_HistoryPostgreSQL}});
  for (std::int64_t n : sizes)
    for (auto [name, fn] : bodies)
      benchmark::RegisterBenchmark(name, fn)->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (keepIn && *keepIn) return 0;
  if (!std::getenv("CRV_BENCH_KEEP")) std::filesystem::remove_all(gFolder);
  else std::fprintf(stderr, "companies kept in %s\n", gFolder.c_str());
  return 0;
}
