// Keyed access and views against the same work as plain SQL on the same connection.
//
//   db_access_bench [--benchmark_filter=...]
//   CRV_BENCH_URL   the company database (default: a SQLite file in a temporary folder);
//                   a database that already holds the generated company is used as it is
//   CRV_BENCH_CUSTOMERS   customers to generate (default 1000000)
//
// Each benchmark times our operation (the reported time) and the same work as a prepared SQL
// statement read column by column ("raw_ms"), and reports the ratio. The two take turns at
// going first, and both run with the page cache the program itself has (the generator's
// larger one is given up when it has written the company).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/company_generator.h"
#include "bench/raw_sql.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"

using namespace crv;
using namespace crv::db;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t gCustomers = 1000000;
std::string gFolder;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using crvbench::readAll;

const std::string& arcustColumns() {
  static const std::string cols = [] {
    const Dialect d(connection()->engine());
    std::string out = d.quote("crv_rowid") + ", " + d.quote("crv_version");
    for (const FieldDef& f : ARCUST_Rec::def().fields) out += ", " + d.quote(f.name);
    return out;
  }();
  return cols;
}

// Runs raw SQL `sql` with `params`, reading every row; the rows read. With `stream` the rows
// come as the query runs, through a cursor inside a read snapshot (a long walk's way: outside
// one PostgreSQL runs the whole query and holds its result before the first row comes).
std::int64_t rawRows(const std::string& sql, std::vector<Param> params, std::int64_t& sink, bool stream = false) {
  std::optional<ReadSnapshot> snapshot;
  if (stream) snapshot.emplace(connection());
  Statement st = connection()->prepare(sql);
  if (!st) {
    std::fprintf(stderr, "raw: %s\n", connection()->lastError().detail.c_str());
    std::abort();
  }
  st.bind(std::span<const Param>(params));
  if (stream) st.streamRows();
  std::int64_t rows = 0;
  while (st.step() == Step::Row) {
    readAll(st, sink);
    ++rows;
  }
  return rows;
}

// Times our work and the raw SQL of one iteration, taking turns at going first, so neither
// always finds the pages the other just read warm in the cache; each one's seconds.
template <class Ours, class Raw>
std::pair<double, double> inTurn(int iteration, Ours&& ours, Raw&& raw) {
  double mine = 0, theirs = 0;
  auto runOurs = [&] {
    const auto t = Clock::now();
    ours();
    mine = since(t);
  };
  auto runRaw = [&] {
    const auto t = Clock::now();
    raw();
    theirs = since(t);
  };
  if (iteration % 2 == 0) {
    runOurs();
    runRaw();
  } else {
    runRaw();
    runOurs();
  }
  return {mine, theirs};
}

void report(benchmark::State& state, double ours, double raw, int iterations) {
  state.counters["ours_ms"] = ours * 1000 / iterations;
  state.counters["raw_ms"] = raw * 1000 / iterations;
  state.counters["ratio"] = raw > 0 ? ours / raw : 0;
}

// ---- first page of the customer list by name, active/inactive filter -----------------------------

int ShowActive = 1, ShowInactive = 0;

void BM_FirstPageFiltered(benchmark::State& state) {
  BIND("ShowActive", ShowActive);
  BIND("ShowInactive", ShowInactive);
  View v(ARCUST);
  v.setOrder(ARC.KEYCUSTOMERNAME);
  v.setFilter("((ShowActive=1 AND ARC:Active=1) OR (ShowInactive=1 AND ARC:Active=0))");
  v.setBatchSize(50);
  const Dialect d(connection()->engine());
  const std::string raw = "SELECT " + arcustColumns() + " FROM \"ARCUST\" WHERE ((? = 1 AND \"Active\" = ?) OR (? = 1 AND \"Active\" = ?)) " +
                          "ORDER BY \"crv_ci_CustomerName\", \"CustomerID\", \"crv_rowid\" LIMIT 50";
  double ours = 0, rawTime = 0;
  int n = 0;
  std::int64_t sink = 0;
  for (auto _ : state) {
    ShowInactive = (n / 2) % 2;  // both filters, each with both going first
    int rows = 0;
    std::int64_t r = 0;
    const auto [mine, theirs] = inTurn(
        n,
        [&] {
          v.open();
          rows = v.fetch(50, true, [&] { sink += ARC.CustomerID; });
        },
        [&] { r = rawRows(raw, {ShowActive, 1, ShowInactive, 0}, sink); });
    ours += mine;
    rawTime += theirs;
    if (rows != 50 || r != 50) state.SkipWithError("a page short");
    state.SetIterationTime(mine);
    ++n;
  }
  benchmark::DoNotOptimize(sink);
  report(state, ours, rawTime, n);
  UNBIND("ShowActive");
  UNBIND("ShowInactive");
}

// ---- locator jump: the first page at a name -----------------------------------------------------------

void BM_LocatorJump(benchmark::State& state) {
  View v(ARCUST);
  v.setOrder(ARC.KEYCUSTOMERNAME);
  v.setBatchSize(50);
  const std::string raw = "SELECT " + arcustColumns() +
                          " FROM \"ARCUST\" WHERE \"crv_ci_CustomerName\" >= ? "
                          "ORDER BY \"crv_ci_CustomerName\", \"CustomerID\", \"crv_rowid\" LIMIT 50";
  const char* const targets[] = {"M", "Summit St", "B", "Oak Pav", "Z", "Harbor Elec", "Keystone Ro", "Granite"};
  double ours = 0, rawTime = 0;
  int n = 0;
  std::int64_t sink = 0;
  for (auto _ : state) {
    const char* target = targets[n % std::size(targets)];
    int rows = 0;
    const auto [mine, theirs] = inTurn(
        n,
        [&] {
          const Value at[] = {Value(target)};
          v.openAt(at);
          rows = v.fetch(50, true, [&] { sink += ARC.CustomerID; });
        },
        [&] { rawRows(raw, {foldCase(target)}, sink); });
    ours += mine;
    rawTime += theirs;
    if (rows == 0) state.SkipWithError("no rows at the locator");
    state.SetIterationTime(mine);
    ++n;
  }
  benchmark::DoNotOptimize(sink);
  report(state, ours, rawTime, n);
}

// ---- NEXT over 100,000 rows of a key ---------------------------------------------------------------

void BM_Next100k(benchmark::State& state) {
  // A company smaller than the walk is walked whole.
  const int walk = static_cast<int>(std::min<std::int64_t>(100000, gCustomers));
  const std::string raw = "SELECT " + arcustColumns() +
                          " FROM \"ARCUST\" ORDER BY \"crv_ci_CustomerName\", \"CustomerID\", \"crv_rowid\" LIMIT " +
                          std::to_string(walk);
  double ours = 0, rawTime = 0;
  int n = 0;
  std::int64_t sink = 0;
  for (auto _ : state) {
    int rows = 0;
    const auto [mine, theirs] = inTurn(
        n,
        [&] {
          SET(ARC.KEYCUSTOMERNAME);
          while (rows < walk && NEXT(ARCUST)) {
            sink += ARC.CustomerID;
            ++rows;
          }
        },
        [&] { rawRows(raw, {}, sink, true); });
    ours += mine;
    rawTime += theirs;
    if (rows != walk) state.SkipWithError("the walk came short");
    state.SetIterationTime(mine);
    ++n;
  }
  benchmark::DoNotOptimize(sink);
  report(state, ours, rawTime, n);
}

// ---- GET by key ---------------------------------------------------------------------------------------

void BM_GetByKey(benchmark::State& state) {
  const std::string raw = "SELECT " + arcustColumns() + " FROM \"ARCUST\" WHERE \"CustomerID\" = ?";
  double ours = 0, rawTime = 0;
  std::int64_t n = 0, sink = 0;
  std::uint64_t x = 12345;
  for (auto _ : state) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto id = static_cast<Long>(1 + (x >> 33) % static_cast<std::uint64_t>(gCustomers));
    const auto [mine, theirs] = inTurn(
        static_cast<int>(n),
        [&] {
          ARC.CustomerID = id;
          if (!GET(ARCUST, ARC.KEYCUSTOMERID)) state.SkipWithError("not found");
        },
        [&] { rawRows(raw, {id}, sink); });
    ours += mine;
    rawTime += theirs;
    state.SetIterationTime(mine);
    ++n;
  }
  benchmark::DoNotOptimize(sink);
  report(state, ours, rawTime, static_cast<int>(n));
}

// ---- 100,000 rows added in one transaction ------------------------------------------------------------

void BM_Insert100k(benchmark::State& state) {
  double ours = 0, rawTime = 0;
  int n = 0;
  const std::string saved = database();
  for (auto _ : state) {
    // A company of its own for each round, so both start from the same empty table.
    const std::string mineDb = gFolder + "/insert-ours-" + std::to_string(n) + ".db";
    const std::string rawDb = gFolder + "/insert-raw-" + std::to_string(n) + ".db";
    const bool sqlite = saved.rfind("postgres", 0) != 0;
    double mine = 0;
    // Ours and raw take turns at going first, so neither always meets the warmer machine.
    const auto runOurs = [&] {
      if (sqlite) setDatabase("sqlite:" + mineDb);
      OPEN(ARCUST);
      auto t0 = Clock::now();
      {
        Transaction t({ARCUST}, 10);
        for (int i = 0; i < 100000; ++i) {
          CLEAR(ARC);
          ARC.CustomerName = "Customer " + std::to_string(i);
          ARC.City = "Springfield";
          ARC.Active = 1;
          ARC.CurrentBalance = Decimal::fromScaled(i, 2);
          if (!ADD(ARCUST)) state.SkipWithError(ERROR().c_str());
        }
        t.commit();
      }
      mine = since(t0);
      CLOSE(ARCUST);
    };
    const auto runRaw = [&] {
      // The same rows through one prepared INSERT, numbered by the program.
      if (sqlite) setDatabase("sqlite:" + rawDb);
      OPEN(ARCUST);
      Connection* c = connection();
      const TableDef& def = ARCUST_Rec::def();
      const Dialect& d = c->dialect();
      std::string cols, marks;
      for (const FieldDef& f : def.fields) {
        cols += (cols.empty() ? "" : ", ") + d.quote(f.name);
        marks += marks.empty() ? "?" : ", ?";
      }
      const std::string insert = "INSERT INTO \"ARCUST\" (" + cols + ") VALUES (" + marks + ")";
      std::int64_t base = c->queryInt("SELECT COALESCE(MAX(\"CustomerID\"), 0) FROM \"ARCUST\"").value_or(0);
      auto t1 = Clock::now();
      c->begin(10, {"ARCUST"});
      std::vector<Param> row(def.fields.size(), Param(""));
      for (int i = 0; i < 100000; ++i) {
        for (std::size_t f = 0; f < def.fields.size(); ++f) {
          const FieldType t = def.fields[f].type;
          row[f] = (t == FieldType::String || t == FieldType::Memo) ? Param("") : Param(0);
        }
        row[0] = Param(base + i + 1);
        row[static_cast<std::size_t>(def.fieldIndex("CustomerName"))] = Param("Customer " + std::to_string(i));
        row[static_cast<std::size_t>(def.fieldIndex("City"))] = Param("Springfield");
        row[static_cast<std::size_t>(def.fieldIndex("Active"))] = Param(1);
        row[static_cast<std::size_t>(def.fieldIndex("CurrentBalance"))] =
            *d.decimal(15, 2).param(i, 2);
        Statement st = c->prepare(insert);
        st.bind(std::span<const Param>(row));
        if (!st.run()) state.SkipWithError(c->lastError().text.c_str());
      }
      c->commit();
      rawTime += since(t1);
      CLOSE(ARCUST);
    };
    if (n % 2 == 0) {
      runOurs();
      runRaw();
    } else {
      runRaw();
      runOurs();
    }
    ours += mine;
    if (!sqlite) {
      // One database on a server: the two runs' rows go again before the next round.
      connection()->execute("DELETE FROM \"ARCUST\" WHERE \"CustomerID\" > ?", {static_cast<std::int64_t>(gCustomers)});
    }
    setDatabase(saved);
    state.SetIterationTime(mine);
    ++n;
  }
  report(state, ours, rawTime, n);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_CUSTOMERS")) gCustomers = std::atoll(c);
  char tmpl[] = "/tmp/crv-db-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  const char* url = std::getenv("CRV_BENCH_URL");
  setDatabase(url ? url : "sqlite:" + gFolder + "/company.db");
  if (!OPEN(ARCUST)) {
    std::fprintf(stderr, "cannot open the company: %s\n", ERROR().c_str());
    return 1;
  }
  const std::int64_t have = RECORDS(ARCUST);
  if (have == 0) {
    bench::CompanyShape shape;
    shape.customers = gCustomers;
    shape.invoiceCustomers = std::min<std::int64_t>(gCustomers, 50000);
    bench::GeneratedCompany made;
    if (!bench::generateCompany(shape, &made)) {
      std::fprintf(stderr, "generating failed: %d %s\n", ERRORCODE(), ERROR().c_str());
      return 1;
    }
    std::printf("generated %lld rows (%lld customers, %lld invoices, %lld lines, %lld receipts, %lld links) "
                "in %.1f s: %.0f rows/s\n",
                static_cast<long long>(made.rows()), static_cast<long long>(made.customers),
                static_cast<long long>(made.invoices), static_cast<long long>(made.lines),
                static_cast<long long>(made.receipts), static_cast<long long>(made.links), made.seconds,
                static_cast<double>(made.rows()) / made.seconds);
  } else {
    gCustomers = have;
    std::printf("using the company's %lld customers\n", static_cast<long long>(have));
  }
  if (connection()->engine() == Engine::SQLite) connection()->exec("ANALYZE");
  else connection()->exec("ANALYZE \"ARCUST\"");

  benchmark::RegisterBenchmark("FirstPageFiltered", BM_FirstPageFiltered)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LocatorJump", BM_LocatorJump)->UseManualTime()->Unit(benchmark::kMillisecond);
  // Even iterations, so each side goes first as often as the other.
  benchmark::RegisterBenchmark("Next100k", BM_Next100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
  benchmark::RegisterBenchmark("GetByKey", BM_GetByKey)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Insert100k", BM_Insert100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(ARCUST);
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
