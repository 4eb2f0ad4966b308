// The contact search ("Search for Contact", and the contact list's contains box): the first
// page of contacts whose company or contact name holds a text, in company order, read as the
// search list asks its view for it, next to the same page written by hand in SQL over the same
// index ("raw_ms").
//
//   contact_search_bench [--benchmark_filter=...]
//   CRV_BENCH_URL        the company database (default: a SQLite file in a temporary folder); a
//                        database that already holds contacts is used as it is
//   CRV_BENCH_CONTACTS   contacts to generate (default 20000)
//
// Ours is the list's road without its window: a view of the contacts in company order with the
// list's filter and the text, opened afresh for the search, and its first page fetched whole,
// as the list reads it. The raw side reads the same page with every column in its stored type.
// The two take turns at going first, across repetitions too. One case per kind of text: a rare
// one, a company word spread through the order, and a contact's surname.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/raw_sql.h"
#include "bench/timing.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/cm/cmmaster.h"

using namespace crv;
using namespace crv::db;
using crvbench::die;

namespace {

std::int64_t gContacts = 20000;
std::string gFolder;
constexpr int kPage = 20;  // the rows the search list shows
constexpr int kRare = 7;

struct SearchCase {
  const char* name;
  const char* text;
};
const SearchCase kCases[] = {
    {"Rare", "zebrawood"},  // a handful of companies
    {"Spread", "steel"},    // a company's second word: all through the order
    {"Surname", "smith"},   // the contact person's last name
};

const char* const kFirst[] = {"Acme", "Harbor", "Summit", "Oak", "Maple", "Pine", "River", "Granite",
                              "Cedar", "Atlas", "Beacon", "Crown", "Delta", "Eagle", "Falcon", "Grove"};
const char* const kSecond[] = {"Steel", "Roofing", "Paving", "Electric", "Plumbing", "Supply", "Builders",
                               "Glass", "Lumber", "Concrete", "Masonry", "Heating"};
const char* const kLast[] = {"Smith", "Jones", "Brown", "Taylor", "Wilson", "Davies", "Evans", "Thomas",
                             "Roberts", "Walker", "Wright", "Hughes", "Green", "Hall", "Wood"};
const char* const kGiven[] = {"Anna", "Ben", "Carla", "David", "Erin", "Frank", "Grace", "Henry", "Irene", "Jack"};

template <class T, std::size_t N>
const T& pick(const T (&a)[N], std::int64_t i) {
  return a[static_cast<std::size_t>(i) % N];
}

bool generate() {
  Transaction t({CMMASTER});
  if (!t) return false;
  BulkWriter rows(CMMASTER);
  for (std::int64_t i = 1; i <= gContacts; ++i) {
    CLEAR(CMM);
    CMM.RecordID = static_cast<Long>(i);
    CMM.Type = i % 3 == 0 ? "C" : i % 3 == 1 ? "V" : "N";
    CMM.EntityID = static_cast<Long>(i);
    const bool rare = i % (gContacts / kRare + 1) == 0;
    CMM.Name = std::string(pick(kFirst, i * 7)) + " " + (rare ? "ZebraWood" : pick(kSecond, i / 3)) + " " +
               (i % 2 ? "Inc" : "LLC") + " " + std::to_string(i);
    CMM.ContactFirstName = pick(kGiven, i);
    CMM.ContactLastName = pick(kLast, i / 5);
    CMM.Contact = std::string(pick(kGiven, i)) + " " + pick(kLast, i / 5);
    CMM.Address1 = std::to_string(10 + i % 900) + " Main St";
    CMM.City = "Springfield";
    CMM.State = "IL";
    CMM.Zip = "62701";
    CMM.Phone = "555-" + std::to_string(1000 + i % 9000);
    CMM.Email = "office" + std::to_string(i) + "@example.com";
    if (!rows.add()) return false;
  }
  return rows.finish() && t.commit();
}

std::string columns(const Dialect& d) {
  std::string out = d.quote("crv_rowid") + ", " + d.quote("crv_version");
  for (const FieldDef& f : CMMASTER_Rec::def().fields) out += ", " + d.quote(f.name);
  return out;
}

int readRows(Statement& st) {
  int rows = 0;
  std::int64_t sink = 0;
  while (st.step() == Step::Row) {
    crvbench::readAll(st, sink);
    ++rows;
  }
  benchmark::DoNotOptimize(sink);
  return rows;
}

// The contacts that hold the text in the company or the contact name, counted without the index.
std::int64_t countMatches(const Dialect& d, const std::string& text) {
  const std::string f = d.engine() == Engine::SQLite ? "instr(lower(" : "strpos(lower(";
  Statement st = connection()->prepare("SELECT count(*) FROM " + d.quote("CMMASTER") + " WHERE " + f + d.quote("Name") +
                                       "), lower(?)) > 0 OR " + f + d.quote("Contact") + "), lower(?)) > 0");
  st.bind({Param(text), Param(text)});
  return st.step() == Step::Row ? st.int64(0) : -1;
}

void BM_ContactSearch(benchmark::State& state, const SearchCase* k) {
  static std::map<std::string, int> turns;  // each case's own, kept across repetitions
  int& turn = turns[k->name];
  const Dialect d(connection()->engine());
  const bool sqlite = d.engine() == Engine::SQLite;
  const std::string text = k->text;
  // "(" appended to, not added: GCC 12 takes that sum's copy for an overlapping one (a false
  // -Wrestrict in the release build).
  const std::string raw =
      "SELECT " + columns(d) + " FROM " + d.quote("CMMASTER") + " WHERE " + d.quote("RecordID") + " <> 0 AND " +
      (sqlite ? d.quote("crv_rowid") +
                    " IN (SELECT rowid FROM \"CMMASTER_crv_search\" WHERE \"CMMASTER_crv_search\" MATCH ?)"
              : std::string("(").append(d.quote("Name")) + " ILIKE ? OR " + d.quote("Contact") + " ILIKE ?)") +
      " ORDER BY " + d.quote("crv_ci_Name") + ", " + d.quote("RecordID") + " LIMIT " + std::to_string(kPage);
  const std::int64_t matches = countMatches(d, text);
  const int expect = static_cast<int>(std::min<std::int64_t>(matches, kPage));

  double ours = 0, rawMs = 0;
  int n = 0;
  for (auto _ : state) {
    int mine = 0, theirs = 0;
    double one = 0;
    const auto runOurs = [&] {
      const auto t = bench::Clock::now();
      View v(CMMASTER);
      v.setOrder(CMM.KEYCOMPANY);
      if (!v.setFilter("CMM:RecordID <> 0")) state.SkipWithError("the filter");
      v.setContains(text);
      v.setBatchSize(kPage);
      if (!v.open()) state.SkipWithError(("the view did not open: " + ERROR()).c_str());
      mine = v.fetch(kPage, true, [] {});
      v.close();
      one = bench::ms(bench::Clock::now() - t);
      ours += one;
    };
    const auto runRaw = [&] {
      const auto t = bench::Clock::now();
      Statement st = connection()->prepare(raw);
      if (!st) die("raw: " + connection()->lastError().detail);
      if (sqlite) st.bind({Param("\"" + text + "\"")});
      else st.bind({Param("%" + text + "%"), Param("%" + text + "%")});
      theirs = readRows(st);
      rawMs += bench::ms(bench::Clock::now() - t);
    };
    if (turn++ % 2 == 0) {
      runOurs();
      runRaw();
    } else {
      runRaw();
      runOurs();
    }
    if (mine != expect || theirs != expect) state.SkipWithError("the search did not find the page of contacts");
    state.SetIterationTime(one / 1000.0);
    ++n;
  }
  bench::reportRaw(state, ours, rawMs, n);
  state.counters["contacts"] = static_cast<double>(gContacts);
  state.counters["matches"] = static_cast<double>(matches);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_CONTACTS")) gContacts = std::max<std::int64_t>(100, std::atoll(c));
  char tmpl[] = "/tmp/crv-contact-search-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gFolder = tmpl;
  const char* url = std::getenv("CRV_BENCH_URL");
  setDatabase(url ? url : "sqlite:" + gFolder + "/company.db");
  if (!OPEN(CMMASTER)) die("cannot open the company");
  if (const std::int64_t have = RECORDS(CMMASTER); have == 0) {
    if (!generate()) die("generating");
  } else {
    gContacts = have;
    std::printf("using the company's %lld contacts\n", static_cast<long long>(have));
  }
  if (connection()->engine() == Engine::SQLite) connection()->exec("ANALYZE");
  else connection()->exec("ANALYZE \"CMMASTER\"");

  for (const SearchCase& k : kCases)
    benchmark::RegisterBenchmark((std::string("ContactSearch/") + k.name).c_str(), BM_ContactSearch, &k)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CLOSE(CMMASTER);
  closeConnection();
  std::filesystem::remove_all(gFolder);
  return 0;
}
