// An import of customers into PostgreSQL or SQLite, the customer search's tables kept as the
// program keeps them, next to the same import without them.
//
//   import_fill_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//   CRV_BENCH_URL   the PostgreSQL server (a database on it): each round makes a database of
//                   its own there and drops it after; unset, each round is a SQLite file of
//                   its own in a temporary folder (ImportFill there: ours and raw only; see below)
//   CRV_BENCH_ROWS  customers imported (default 100000; the goal is set at 1000000)
//   CRV_BENCH_STATEMENT_FILL  1: also the walk table's blocks made by its own import function's
//                   one statement over every row, after ours, in a transaction undone after
//                   (statement_fill_ms, statement_temp_mb), for comparison
//   CRV_BENCH_RAW_TRIGRAM 1: raw keeps the search's trigram indexes (only the walk table and its
//                   triggers dropped), to tell what the trigram indexes' upkeep costs the import
//
// ImportFill: ours ("ours_ms") is the customers' import as the program makes it, in one
// transaction, 200 rows to a statement into the customer table as the program makes it (its
// search's trigram indexes and walk table with it), the walk table's blocks made once the rows
// are all in; raw ("raw_ms") the same rows' import, the same statements, into the customer
// table with its own indexes only (the search's trigram indexes, its walk table and the
// walk table's triggers dropped before). Taking turns at going first, each on a database of
// its own. fill_ms is ours' making of the blocks (the pass over the rows), fill_ratio that over
// raw_ms; of fill_ms, fill_read_ms waiting for the rows, fill_write_ms writing the blocks,
// fill_index_ms making the walk index; trigram_ms the trigram indexes made again after the
// rows (not in fill_ms); temp_mb the server's temporary files written during ours
// (raw_temp_mb during raw).
//
// On SQLite, raw's customer table has none of the search's structures (its place tables,
// views, text index and triggers dropped before), so raw_ms is the rows alone; with
// CRV_BENCH_RAW_FTS=1 raw then makes a plain trigram text index of the same lines once the
// rows are in, as one would by hand (raw_index_ms, in raw_ms). search_kb there is ours' text
// index with its place tables.
//
// The sizes once ours is in: search_mb counts every structure the search keeps (the walk
// table with its index, and the customer table's trigram indexes), table_mb the customer table
// with its other indexes, size_ratio the first over the second; walk_mb the walk table alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/company_generator.h"
#include "bench/raw_sql.h"
#include "bench/timing.h"
#include "platform/db/access_impl.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/suite/crvdata/ar/arcust.h"

using namespace crv;
using namespace crv::db;

namespace {

std::int64_t gRows = 100000;
std::string gUrl, gFolder;

// The customer search's own structures gone, leaving the table with its own indexes (and the
// trigram indexes where `trigram`).
bool dropSearch(Connection& c, bool trigram) {
  return c.exec(
      "DO $x$ DECLARE r record; BEGIN "
      "FOR r IN SELECT tgname FROM pg_trigger WHERE tgrelid = '\"ARCUST\"'::regclass AND NOT tgisinternal AND "
      "starts_with(tgname, 'ARCUST_crv_search_') LOOP EXECUTE format('DROP TRIGGER %I ON \"ARCUST\"', r.tgname); "
      "END LOOP; "
      "FOR r IN SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND starts_with(tablename, "
      "'ARCUST_crv_search_') LOOP EXECUTE format('DROP TABLE %I CASCADE', r.tablename); END LOOP; "
      "FOR r IN SELECT ci.relname FROM pg_index i JOIN pg_class ci ON ci.oid = i.indexrelid JOIN pg_am am ON "
      "am.oid = ci.relam WHERE i.indrelid = '\"ARCUST\"'::regclass AND am.amname = 'gin' AND "
      "starts_with(ci.relname, 'ARCUST_crv_search_') AND NOT " + std::string(trigram ? "true" : "false") +
      " LOOP EXECUTE format('DROP INDEX %I', r.relname); END LOOP; END $x$");
}

std::int64_t searchStructures(Connection& c) {
  return c.queryInt("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND "
                    "starts_with(tablename, 'ARCUST_crv_search_w_')")
             .value_or(-1) +
         c.queryInt(std::string("SELECT count(*) FROM (") + crvbench::kCustomerSearchIndexes + ") x").value_or(-1);
}

// SQLite: the customer search's objects (its text index, place tables, views and triggers).
std::int64_t sqliteSearchObjects(Connection& c) {
  return c.queryInt("SELECT count(*) FROM sqlite_master WHERE substr(name, 1, 17) = 'ARCUST_crv_search'").value_or(-1);
}

// SQLite: the search's objects gone, the triggers and views first, then the text index (its
// own tables with it), then the tables left.
bool dropSearchSqlite(Connection& c) {
  for (const char* kind : {"trigger", "view", "fts", "table"}) {
    std::vector<std::string> names;
    {
      const std::string type = std::string(kind) == "fts" ? "table" : kind;
      Statement st = c.prepare("SELECT name FROM sqlite_master WHERE type = '" + type +
                               "' AND substr(name, 1, 17) = 'ARCUST_crv_search'" +
                               (std::string(kind) == "fts" ? " AND sql LIKE 'CREATE VIRTUAL TABLE%'" : ""));
      while (st.step() == Step::Row) names.emplace_back(st.text(0));
    }
    const std::string drop = std::string(kind) == "fts" ? "table" : (std::string(kind) == "table" ? "table" : kind);
    for (const std::string& n : names)
      if (!c.exec("DROP " + drop + " IF EXISTS " + c.dialect().quote(n))) return false;
  }
  return sqliteSearchObjects(c) == 0;
}

// SQLite, raw's own text index made once after the rows: the customer's name and address
// lines the search holds (name and address, second address, city, state and zip) in a plain
// trigram index of their own.
bool rawTextIndex(Connection& c) {
  return c.exec(
      "CREATE VIRTUAL TABLE raw_search USING fts5(t, content='', columnsize=0, tokenize='trigram');"
      "INSERT INTO raw_search (rowid, t) SELECT rowid, "
      "coalesce(\"CustomerName\", '') || ' ' || "
      "coalesce(\"Address\", '') || ' ' || "
      "coalesce(\"Address2\", '') || ' ' || "
      "coalesce(\"City\", '') || ' ' || "
      "coalesce(\"State\", '') || ' ' || "
      "coalesce(\"Zip\", '') "
      "FROM \"ARCUST\"");
}

bool importCustomers() {
  bench::CompanyShape shape;
  shape.customers = gRows;
  return bench::generateCompany(shape, nullptr);
}

void BM_ImportFill(benchmark::State& state) {
  auto flag = [](const char* name) { return std::getenv(name) && std::atoi(std::getenv(name)) != 0; };
  const bool statementFill = flag("CRV_BENCH_STATEMENT_FILL"), rawTrigram = flag("CRV_BENCH_RAW_TRIGRAM");
  double fillMs = 0, readMs = 0, writeMs = 0, indexMs = 0, trigramMs = 0, temp = 0, rawTemp = 0, statementMs = 0, statementTemp = 0;
  double searchMb = 0, tableMb = 0, walkMb = 0;
  const bool rawFts = flag("CRV_BENCH_RAW_FTS");
  double rawIndexMs = 0, sqliteSearchKb = 0, sqliteTableKb = 0;
  int rounds = 0;
  bool raw = false;
  std::int64_t before = 0;
  bench::PairedRound round;
  round.setUp = [&](const std::string& name) {
    crvbench::useCompany(gFolder, gUrl, name);
    raw = name.rfind("raw", 0) == 0;
    if (!ensureSchema()) crvbench::die("the tables: " + ERROR());
    Connection& c = *connection();
    if (gUrl.empty()) {
      if (sqliteSearchObjects(c) <= 0) crvbench::die("the search's structures are not there");
      if (raw && !dropSearchSqlite(c)) crvbench::die("dropping the search: " + c.lastError().detail);
      return;
    }
    if (raw && !dropSearch(c, rawTrigram)) crvbench::die("dropping the search: " + c.lastError().detail);
    if (searchStructures(c) != (raw ? (rawTrigram ? 1 : 0) : 2))
      crvbench::die("the search's structures are not as they should be");
    c.exec("CHECKPOINT");
    before = crvbench::serverTempBytes(c);
  };
  round.ours = [&] {
    if (!importCustomers()) crvbench::die("the import: " + ERROR());
  };
  round.check = [&]() -> std::string {
    Connection& c = *connection();
    if (gUrl.empty()) {
      if (c.queryInt("SELECT count(*) FROM \"ARCUST_crv_search_place\"").value_or(-1) != gRows)
        return "the search's places were not made for every row";
      if (c.queryInt("SELECT count(*) FROM \"ARCUST_crv_search_defer\"").value_or(-1) != 0)
        return "the import left its rows unplaced";
      ++rounds;
      sqliteSearchKb = c.queryInt("SELECT sum(pgsize) FROM dbstat WHERE substr(name, 1, 17) = 'ARCUST_crv_search'")
                           .value_or(-1024) / 1024.0;
      sqliteTableKb = c.queryInt("SELECT sum(pgsize) FROM dbstat WHERE substr(name, 1, 17) <> 'ARCUST_crv_search'")
                          .value_or(-1024) / 1024.0;
      return {};
    }
    const WalkFillStats fill = lastWalkFill();
    if (fill.rows != gRows) return "the walk table's blocks were not made from every row";
    fillMs += fill.ms;
    readMs += fill.readMs;
    writeMs += fill.writeMs;
    indexMs += fill.indexMs;
    trigramMs += fill.trigramMs;
    temp += static_cast<double>(crvbench::serverTempBytes(c) - before);
    ++rounds;
    const crvbench::CustomerSearchSizes sizes = crvbench::customerSearchSizes(c);
    walkMb = static_cast<double>(sizes.walk) / 1048576.0;
    searchMb = static_cast<double>(sizes.search()) / 1048576.0;
    tableMb = static_cast<double>(sizes.table) / 1048576.0;
    if (statementFill) {
      // The blocks made again by the walk table's import function, whose statement sorts every
      // entry: undone after.
      std::string walkName;
      {
        Statement st = c.prepare("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND "
                                 "starts_with(tablename, 'ARCUST_crv_search_w_')");
        if (st.step() == Step::Row) walkName = std::string(st.text(0));
      }
      const std::int64_t was = crvbench::serverTempBytes(c);
      if (!c.begin(60)) return "begin";
      const auto t0 = bench::Clock::now();
      const bool made = c.exec("SELECT \"" + walkName + "_import\"(ARRAY(SELECT \"crv_rowid\" FROM \"ARCUST\"))");
      statementMs += bench::ms(bench::Clock::now() - t0);
      c.rollback();
      if (!made) return "the statement's fill: " + c.lastError().detail;
      statementTemp += static_cast<double>(crvbench::serverTempBytes(c) - was);
    }
    return {};
  };
  round.raw = [&] {
    if (!importCustomers()) crvbench::die("the raw import: " + ERROR());
    if (gUrl.empty() && rawFts) {
      const auto t0 = bench::Clock::now();
      if (!rawTextIndex(*connection())) crvbench::die("raw's text index: " + connection()->lastError().detail);
      rawIndexMs += bench::ms(bench::Clock::now() - t0);
    }
  };
  round.checkRaw = [&]() -> std::string {
    Connection& c = *connection();
    if (gUrl.empty()) {
      if (sqliteSearchObjects(c) != 0) return "the raw import made the search's structures";
      if (c.queryInt("SELECT count(*) FROM \"ARCUST\"").value_or(0) != gRows) return "the raw import lost rows";
      return {};
    }
    if (searchStructures(c) != (rawTrigram ? 1 : 0)) return "the raw import made the search's structures";
    if (c.queryInt("SELECT count(*) FROM \"ARCUST\"").value_or(0) != gRows) return "the raw import lost rows";
    rawTemp += static_cast<double>(crvbench::serverTempBytes(c) - before);
    return {};
  };
  bench::pairedRounds(state, round, "ImportFill");
  if (rounds == 0) return;
  const double n = rounds;
  if (gUrl.empty()) {
    if (rawFts) state.counters["raw_index_ms"] = rawIndexMs / n;
    state.counters["search_kb"] = sqliteSearchKb;
    state.counters["table_kb"] = sqliteTableKb;
    return;
  }
  state.counters["fill_ms"] = fillMs / n;
  state.counters["fill_read_ms"] = readMs / n;
  state.counters["fill_write_ms"] = writeMs / n;
  state.counters["fill_index_ms"] = indexMs / n;
  state.counters["trigram_ms"] = trigramMs / n;
  if (state.counters.count("raw_ms") && state.counters["raw_ms"] > 0)
    state.counters["fill_ratio"] = fillMs / n / state.counters["raw_ms"];
  state.counters["temp_mb"] = temp / n / 1048576.0;
  state.counters["raw_temp_mb"] = rawTemp / n / 1048576.0;
  state.counters["walk_mb"] = walkMb;
  state.counters["search_mb"] = searchMb;
  state.counters["table_mb"] = tableMb;
  state.counters["size_ratio"] = tableMb > 0 ? searchMb / tableMb : 0;
  if (statementFill) {
    state.counters["statement_fill_ms"] = statementMs / n;
    state.counters["statement_temp_mb"] = statementTemp / n / 1048576.0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* r = std::getenv("CRV_BENCH_ROWS")) gRows = std::atoll(r);
  const char* url = std::getenv("CRV_BENCH_URL");
  if (url && std::string(url).rfind("postgres", 0) != 0) {
    std::fprintf(stderr, "CRV_BENCH_URL must name a PostgreSQL server (unset: SQLite)\n");
    return 1;
  }
  gUrl = url ? url : "";
  char tmpl[] = "/tmp/crv-import-fill-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  benchmark::RegisterBenchmark("ImportFill", BM_ImportFill)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  crvbench::dropLastRoundDatabase();
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
