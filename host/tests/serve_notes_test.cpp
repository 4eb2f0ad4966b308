// A running `corvane serve` on PostgreSQL killed while its worker merges the customer search's
// notes of changed rows into the walk table's blocks: the next server merges what is left,
// and the searches and the blocks are exact.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/company.h"
#include "host/tests/host_fixture.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/searchmerge.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arcust.h"

namespace crv::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPassword = "Tide-Pool-7731";
// Customers whose notes are merged first (their ids come first), and those whose blocks the
// test holds so the merge stops among them.
constexpr int kFirst = 600, kHeld = 300;

std::string nameOf(int id) {
  return id <= kFirst ? "Harbor Supply " + std::to_string(id) : "Quixotic Tile " + std::to_string(id);
}

// The customers' names in name order, those holding `text` (any case) alone where it is given,
// as the customer search reads them (walking the blocks) or as the table holds them.
std::vector<std::string> namesInOrder(const char* text, bool search) {
  std::vector<std::string> out;
  db::View v(ARCUST);
  EXPECT_TRUE(v.setOrder(ARC.KEYCUSTOMERNAME));
  v.setBatchSize(40);
  if (text && search) v.setContains(text);
  EXPECT_TRUE(v.open()) << ERROR();
  while (v.next()) {
    std::string name = ARC.CustomerName.clip(), folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (!text || search || folded.find(text) != std::string::npos) out.push_back(name + " #" + std::to_string(ARC.CustomerID));
  }
  return out;
}

TEST(ServeSearchNotesTest, AServerKilledWhileItMergesLeavesTheRestToTheNextOnPostgres) {
  const testing::PostgresSchema schema("notes");
  ASSERT_FALSE(schema.url().empty()) << schema.error() << ": run with the db_pg_server_start fixture";
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kPassword, schema.url());
  ASSERT_FALSE(dir.empty());

  // The customers, entered through the program.
  {
    Company company = loadCompany(dir);
    connectCompany(company);
    ASSERT_TRUE(OPEN(ARCUST)) << ERROR();
    {
      db::Transaction t({ARCUST});
      ASSERT_TRUE(t);
      db::BulkWriter bulk(ARCUST, 200);
      for (int id = 1; id <= kFirst + kHeld; ++id) {
        CLEAR(ARC);
        ARC.CustomerID = id;
        ARC.CustomerName = nameOf(id);
        ARC.Address = std::to_string(100 + id) + " Main St";
        ARC.City = "Tacoma";
        ARC.Active = 1;
        ASSERT_TRUE(bulk.add()) << ERROR();
      }
      ASSERT_TRUE(bulk.finish()) << ERROR();
      ASSERT_TRUE(t.commit()) << ERROR();
    }
    db::settleSearchMerges();
    CLOSE(ARCUST);
    db::closeConnection();
  }

  db::Error err;
  std::unique_ptr<db::Connection> c = db::Connection::open(schema.url(), &err);
  ASSERT_TRUE(c) << err.text;
  std::string walk;
  {
    db::Statement st = c->prepare("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND "
                                  "starts_with(tablename, 'ARCUST_crv_search_w_')");
    ASSERT_TRUE(st && st.step() == db::Step::Row) << c->lastError().detail;
    walk = std::string(st.text(0));
  }
  std::string notesTable = walk;
  notesTable.replace(notesTable.rfind("_w_"), 3, "_n_");
  auto notes = [&] { return c->queryInt("SELECT count(*) FROM \"" + notesTable + "\"").value_or(-1); };

  // Every customer renamed by another program (a letter put first: each moves in the order),
  // which tells no worker: noted, not merged.
  ASSERT_TRUE(c->exec("UPDATE \"ARCUST\" SET \"CustomerName\" = 'Z' || \"CustomerName\"")) << c->lastError().detail;
  ASSERT_EQ(notes(), kFirst + kHeld);

  // The blocks of the trigrams only the later customers hold, held by this connection: the
  // merge, taking the notes in the rows' order, merges the first customers' and then waits
  // inside a step among the later ones.
  ASSERT_TRUE(c->begin(5));
  const std::optional<std::int64_t> held = c->queryInt(
      "SELECT count(*) FROM (SELECT 1 FROM \"" + walk + "\" WHERE g IN (SELECT g FROM \"" + walk +
      "\" b CROSS JOIN LATERAL unnest(b.ids) e(id) GROUP BY g HAVING min(e.id) > (SELECT max(\"crv_rowid\") FROM "
      "\"ARCUST\" WHERE \"CustomerName\" LIKE 'ZHarbor%')) FOR UPDATE) x");
  ASSERT_GT(held.value_or(0), 0) << c->lastError().detail;

  std::unique_ptr<db::Connection> watch = db::Connection::open(schema.url(), &err);
  ASSERT_TRUE(watch) << err.text;
  // The server process's merge, waiting on the blocks held: its backend.
  auto waitingMerge = [&]() -> std::optional<std::int64_t> {
    return watch->queryInt("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                           "position('_merge\"(' IN query) > 0 AND pid <> pg_backend_pid() LIMIT 1");
  };
  auto server = std::make_unique<testing::Server>(dir);
  ASSERT_THAT(server->url(), ::testing::StartsWith("http://127.0.0.1:")) << server->output();
  std::optional<std::int64_t> merging;
  for (int i = 0; i < 600 && !merging; ++i) {
    merging = waitingMerge();
    if (!merging) std::this_thread::sleep_for(50ms);
  }
  if (!merging) {
    std::string seen;
    db::Statement st = watch->prepare("SELECT coalesce(wait_event_type, '-') || ' ' || state || ' ' || left(query, 120) "
                                      "FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND datname IS NOT NULL");
    if (st) st.forEach([&](const db::Statement& row) { seen += std::string(row.text(0)) + "\n"; });
    FAIL() << "the server never merged the notes it found waiting (" << notes() << " notes); the server's statements:\n"
           << seen;
  }
  const std::int64_t beforeKill = watch->queryInt("SELECT count(*) FROM \"" + notesTable + "\"").value_or(-1);
  EXPECT_LT(beforeKill, kFirst + kHeld) << "no step merged before the one held";
  EXPECT_GT(beforeKill, 0);

  // Killed in the middle of its step; the database server ends the step's connection, which
  // no program reads any more, and with it the step's transaction.
  ::kill(server->pid(), SIGKILL);
  server->stop();
  server.reset();
  ASSERT_TRUE(watch->execute("SELECT pg_terminate_backend(?)", {db::Param(*merging)})) << watch->lastError().detail;
  ASSERT_TRUE(c->rollback());
  for (int i = 0; i < 100 && c->queryInt("SELECT count(*) FROM pg_stat_activity WHERE pid = " +
                                         std::to_string(*merging)).value_or(0) > 0; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(notes(), beforeKill) << "the step cut short merged some of its notes";

  // The next server merges them all.
  server = std::make_unique<testing::Server>(dir);
  ASSERT_THAT(server->url(), ::testing::StartsWith("http://127.0.0.1:")) << server->output();
  // Waited for generously: beside a loaded machine's other tests the merge's steps queue for a core.
  for (int i = 0; i < 2400 && notes() != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(notes(), 0) << "the next server left notes unmerged";
  EXPECT_EQ(server->stop(), 0);

  // The blocks hold what a fill of the rows as they now stand makes.
  auto entries = [&] {
    db::Statement st = c->prepare("SELECT string_agg(g || ':' || id, ',' ORDER BY g, id) FROM (SELECT g, unnest(ids) "
                                  "AS id FROM \"" + walk + "\") x");
    EXPECT_TRUE(st && st.step() == db::Step::Row) << c->lastError().detail;
    return std::string(st.text(0));
  };
  const std::string merged = entries();
  ASSERT_TRUE(c->begin(5));
  ASSERT_TRUE(c->exec("SELECT \"" + walk + "_import\"(ARRAY(SELECT \"crv_rowid\" FROM \"ARCUST\"))"))
      << c->lastError().detail;
  const std::string fresh = entries();
  ASSERT_TRUE(c->rollback());
  EXPECT_EQ(merged, fresh);

  // And the search finds what the table holds.
  Company company = loadCompany(dir);
  connectCompany(company);
  ASSERT_TRUE(OPEN(ARCUST)) << ERROR();
  ASSERT_EQ(namesInOrder(nullptr, false).size(), static_cast<std::size_t>(kFirst + kHeld));
  for (const char* text : {"zharbor", "zquixotic tile", "tile 7", "supply 60", "harbor supply 1"}) {
    SCOPED_TRACE(text);
    const std::vector<std::string> want = namesInOrder(text, false);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(namesInOrder(text, true), want);
  }
  CLOSE(ARCUST);
  db::closeConnection();
}

}  // namespace
}  // namespace crv::host
