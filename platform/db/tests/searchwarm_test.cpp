// A connection made ready for the first search ahead of its session: the warm-up runs on a
// thread of its own on the connection its process's other thread gave back, gives it back
// when it ends, and the search the session then runs on it finds what it finds without one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connections.h"
#include "platform/db/search.h"
#include "platform/db/searchwarm.h"
#include "platform/db/tests/access_fixture.h"
#include "platform/db/view.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/value.h"

namespace kt {
namespace {

using namespace crv;
using namespace crv::db;

class SearchWarmTest : public AccessTest {
 protected:
  // `n` customers of one name but their numbers, a seventh of them in Bergen, in one transaction.
  bool addFarms(int n) {
    if (!connection()->begin(5)) return false;
    for (int i = 0; i < n; ++i) addCustomer("Brook Farm " + std::to_string(1000 + i), i % 7 ? "Oslo" : "Bergen");
    return connection()->commit();
  }
  // The customers whose lines hold `text`, a page of `rows` at a time in the name order,
  // forward from the top and then back up from the last row read.
  std::vector<std::int32_t> pages(const std::string& text, int rows, bool back) {
    std::vector<std::int32_t> out;
    View v(KTCUST);
    EXPECT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setContains(text);
    v.setBatchSize(rows);
    v.askFarEnd(true);
    EXPECT_TRUE(v.open()) << ERROR();
    ViewPosition last;
    for (int got = 1; got > 0;) {
      got = v.fetch(rows, true, [&] {
        out.push_back(KTC.CustomerID);
        last = v.position();
      });
    }
    if (back && !out.empty()) {
      View b(KTCUST);
      EXPECT_TRUE(b.setOrder(KTC.KEYNAME));
      b.setContains(text);
      b.setBatchSize(rows);
      EXPECT_TRUE(b.openAt(last, true)) << ERROR();
      std::vector<std::int32_t> up;
      for (int got = 1; got > 0;) got = b.fetch(rows, false, [&] { up.push_back(KTC.CustomerID); });
      out.insert(out.end(), up.begin(), up.end());
    }
    return out;
  }
};

// An empty table: nothing to read, nothing fails. A warm-up told to stop before it starts
// still makes the search's statements ready.
TEST_P(SearchWarmTest, AnEmptyTableIsWarmedWithoutFailing) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  WarmStop go, stop;
  stop.stop();
  EXPECT_TRUE(warmSearch(KTCUST, KTC.KEYNAME, go)) << ERROR();
  EXPECT_FALSE(connection()->inTransaction());
  addCustomer("Brook Farm", "Oslo", 1);
  const std::size_t compiled = connection()->cacheStats().compiled;
  EXPECT_TRUE(warmSearch(KTCUST, KTC.KEYNAME, stop)) << ERROR();
  EXPECT_GT(connection()->cacheStats().compiled, compiled) << "the search ran";
}

// As a session's worker started ahead does it: the preparing thread gives its connection
// back, the warm-up's thread takes that one, warms it and gives it back as it ends, and the
// preparing thread takes the same connection again. The pages a search then reads on it are
// those it read before the warm-up: a text many customers hold, one few hold, one held only
// late in the order, and one nobody holds, forward and back.
TEST_P(SearchWarmTest, TheWarmedConnectionIsTheOneTheSessionTakesAndItsPagesAreUnchanged) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  for (int i = 0; i < 60; ++i) addCustomer("Brook Farm " + std::to_string(100 + i), "Oslo");
  for (int i = 0; i < 5; ++i) addCustomer("Alder Hall " + std::to_string(i), i == 2 ? "Stavanger" : "Bergen");
  for (int i = 0; i < 30; ++i) addCustomer("Zinc Works " + std::to_string(i), "Tromsø");
  const char* texts[] = {"farm", "stavanger", "zinc w", "tromsø", "no such text"};
  std::vector<std::vector<std::int32_t>> before;
  for (const char* text : texts) before.push_back(pages(text, 7, true));
  EXPECT_EQ(before[0].size(), 120u);  // sixty each way
  EXPECT_EQ(before[1].size(), 2u);
  EXPECT_EQ(before[2].size(), 60u);
  EXPECT_TRUE(before[4].empty());

  Connection* const mine = connection();
  ASSERT_NE(mine, nullptr);
  releaseConnection();
  Connection* warmed = nullptr;
  bool ok = false;
  std::string why;
  WarmStop stop;
  std::thread warm([&] {
    ok = warmSearch(KTCUST, KTC.KEYNAME, stop);
    why = ERROR();
    warmed = connection();
  });
  warm.join();
  EXPECT_TRUE(ok) << why;
  EXPECT_EQ(warmed, mine) << "the warm-up took the connection given back";
  EXPECT_EQ(connection(), mine) << "and gave it back as its thread ended";
  EXPECT_FALSE(connection()->inTransaction());
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(pages(texts[i], 7, true), before[i]);
  }
}

// Told to stop, the warm-up stops inside the statement it runs, not after it: told before it
// starts, its search's statements are still made ready and cut short as they run (SQLite);
// told while it waits inside a statement, that one is cut (PostgreSQL: the server cancels
// it). Either way it answers true with no error left, says a statement was cut, and the
// connection reads as before.
TEST_P(SearchWarmTest, AStoppedWarmUpCutsItsStatementShortAndLeavesTheConnectionAsItWas) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  ASSERT_TRUE(addFarms(400));
  const std::vector<std::int32_t> before = pages("farm", 9, true);
  const std::uint64_t cutBefore = connection()->interrupted();

  WarmStop stop;
  bool ok = false, cut = false;
  int code = -1;
  std::uint64_t cutThere = 0;
  Error left;
  // As the session's worker runs it: on a thread of its own, on the connection given back.
  releaseConnection();
  const auto warm = [&] {
    ok = warmSearch(KTCUST, KTC.KEYNAME, stop, &cut);
    code = ERRORCODE();
    cutThere = connection()->interrupted();
    left = connection()->lastError();
  };
  if (GetParam() == Engine::SQLite) {
    stop.stop();
    std::thread(warm).join();
  } else {
    // The table held by another connection: the warm-up's first read waits on it.
    ASSERT_TRUE(raw().begin(5));
    ASSERT_TRUE(raw().execute("LOCK TABLE \"KTCUST\" IN ACCESS EXCLUSIVE MODE")) << raw().lastError().detail;
    std::thread thread(warm);
    for (int tries = 0; tries < 2000 && raw().queryInt("SELECT count(*) FROM pg_locks WHERE NOT granted").value_or(0) == 0;
         ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.stop();
    thread.join();
    ASSERT_TRUE(raw().rollback());
  }
  EXPECT_TRUE(ok) << ERROR();
  EXPECT_TRUE(cut) << "it ended because it was stopped";
  EXPECT_GT(cutThere, cutBefore);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(left) << left.detail;
  EXPECT_FALSE(connection()->inTransaction());
  const std::uint64_t cutAfter = connection()->interrupted();
  EXPECT_EQ(pages("farm", 9, true), before) << "the connection reads on as before";
  EXPECT_EQ(connection()->interrupted(), cutAfter) << "and nothing it runs later is cut";
}

// Once the session has begun, the warm-up reads on only while the session leaves its
// connection idle. A thread of the session that wants the connection while the warm-up holds
// it takes that same connection -- not a new one that has read none of the pages -- and the
// warm-up reads on from where it stood in the next quiet spell, to the end, each slice of
// rows once. (PostgreSQL reads no pages ahead: its warm-up ends with the search, and gives
// the connection back.) The pages the session reads are those it read before.
TEST_P(SearchWarmTest, AfterTheSignInTheWarmUpGivesItsConnectionToTheSessionAndReadsOnWhenItIsIdle) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  ASSERT_TRUE(addFarms(300));
  const std::vector<std::int32_t> before = pages("farm", 9, true);
  const std::optional<std::int64_t> lastRow = connection()->queryInt("SELECT max(\"crv_rowid\") FROM \"KTCUST\"");
  ASSERT_TRUE(lastRow);
  Connection* const mine = connection();

  WarmProgress progress;
  progress.slice = 10;
  // The first spell waits after its first slice until the session is about to want the
  // connection, then until it is told to stop, so the session meets the warm-up at work.
  std::atomic<bool> asked{false};
  std::atomic<int> slices{0};
  progress.sliceRead = [&](const std::atomic<bool>& stop) {
    if (++slices > 1) return;
    for (int i = 0; i < 5000 && !asked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 5000 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::atomic<int> turns{0};
  releaseConnection();
  {
    IdleWarmUp on(KTCUST, KTC.KEYNAME, progress, std::chrono::milliseconds(0), [&] {
      ++turns;
      return std::make_shared<int>(0);
    });
    const bool sqlite = GetParam() == Engine::SQLite;
    for (int i = 0; i < 5000 && (sqlite ? slices == 0 : !on.ended()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (sqlite) {
      ASSERT_EQ(slices, 1) << "the warm-up holds the connection";
    }
    asked = true;
    EXPECT_EQ(connection(), mine) << "the session takes the connection the warm-up held";
    EXPECT_EQ(pages("farm", 9, true), before);
    const int heldSoFar = on.spells();
    releaseConnection();
    for (int i = 0; i < 10000 && !on.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(on.ended());
    EXPECT_TRUE(progress.done);
    if (sqlite) {
      EXPECT_GT(on.spells(), heldSoFar) << "it read on in a later spell";
      EXPECT_GT(progress.nextRow, *lastRow);
      // Every slice once, the one the ask may have cut short read again.
      EXPECT_LE(slices, (*lastRow + 9) / 10 + 1);
    }
    EXPECT_GE(turns, on.spells());
  }
  EXPECT_EQ(connection(), mine) << "given back as it ended";
  EXPECT_EQ(pages("farm", 9, true), before);
}

// A search window's first search after the warm-up runs the statement the warm-up ran: given
// the window's list (its filter with its bound names, the fields it shows, its page), the
// warm-up leaves the connection with nothing new to prepare for it -- on PostgreSQL, nothing
// new for the server process to prepare and plan -- for a text of its own and for the
// inactive customers' flag as the window binds it. Without the list, the window's first
// search prepares its own. Its pages are those it reads without the warm-up.
TEST_P(SearchWarmTest, TheWarmUpRunsTheStatementOfTheWindowsFirstSearch) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  ASSERT_TRUE(connection()->begin(5));
  for (int i = 0; i < 200; ++i)
    addCustomer("Brook Farm " + std::to_string(1000 + i), i % 7 ? "Oslo" : "Bergen", i % 5 ? 1 : 0);
  ASSERT_TRUE(connection()->commit());
  SearchShape shape;
  shape.filter = "KTC:CustomerID <> 0 AND ((ShowActive=1 AND KTC:Active=1) OR (ShowInactive=1 AND KTC:Active<>1))";
  shape.names = {{"ShowActive", Value(1)}, {"ShowInactive", Value(1)}};
  shape.listed = {KTC.CustomerID, KTC.Name, KTC.City};
  shape.rows = 16;
  // The window's first page as its list reads it, its flags bound in its own scope.
  Byte showActive = 1, showInactive = 1;
  const auto windowPage = [&](const std::string& text) {
    PUSHBIND();
    BIND("ShowActive", showActive);
    BIND("ShowInactive", showInactive);
    std::vector<std::int32_t> ids;
    {
      View v(KTCUST);
      EXPECT_TRUE(v.setOrder(KTC.KEYNAME));
      EXPECT_TRUE(v.setListFields(shape.listed));
      EXPECT_TRUE(v.setFilter(shape.filter));
      v.setContains(text);
      v.setBatchSize(shape.rows + 1);
      v.askFarEnd(true);
      EXPECT_TRUE(v.open()) << ERROR();
      v.fetch(shape.rows + 1, true, [&] { ids.push_back(KTC.CustomerID); }, View::Fields::Listed);
    }
    POPBIND();
    return ids;
  };
  const bool pg = GetParam() == Engine::PostgreSQL;
  // What the server process holds prepared, asked once ahead so the asking is prepared too.
  const auto serverPrepared = [&]() -> std::int64_t {
    return pg ? connection()->queryInt("SELECT count(*) FROM pg_prepared_statements").value_or(-1) : 0;
  };
  struct Case {
    const char* text;
    Byte inactive;
  };
  for (const Case& k : {Case{"farm", 1}, Case{"bergen", 1}, Case{"farm 10", 0}}) {
    SCOPED_TRACE(std::string(k.text) + " inactive " + std::to_string(k.inactive));
    showInactive = k.inactive;
    shape.names[1].second = Value(static_cast<int>(k.inactive));
    const std::vector<std::int32_t> cold = windowPage(k.text);
    EXPECT_FALSE(cold.empty());
    for (const bool shaped : {true, false}) {
      // A new session's connection.
      closeConnection();
      WarmStop stop;
      ASSERT_TRUE(warmSearch(KTCUST, KTC.KEYNAME, stop, nullptr, false, nullptr, shaped ? &shape : nullptr)) << ERROR();
      const std::int64_t held = serverPrepared();
      serverPrepared();
      const std::size_t compiled = connection()->cacheStats().compiled;
      EXPECT_EQ(windowPage(k.text), cold);
      if (shaped) {
        EXPECT_EQ(connection()->cacheStats().compiled, compiled) << "the window's search prepared a statement";
        EXPECT_EQ(serverPrepared(), held);
      } else {
        EXPECT_GT(connection()->cacheStats().compiled, compiled) << "without the list, a statement of its own";
        if (pg) {
          EXPECT_GT(serverPrepared(), held);
        }
      }
    }
  }
}

// As a server starts: the search's pages are read into the database server's cache by the
// extension the server ships for that, installed where missing; SQLite needs nothing. The
// pages a search then reads are the same.
TEST_P(SearchWarmTest, TheSearchsPagesAreReadAheadAsTheServerStarts) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  for (int i = 0; i < 300; ++i) addCustomer("Brook Farm " + std::to_string(i), "Oslo", 1);
  const std::vector<std::int32_t> before = pages("farm 1", 20, true);
  std::string why;
  EXPECT_TRUE(prewarmSearch(KTCUST, KTC.KEYNAME, why)) << why;
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_FALSE(connection()->inTransaction());
  if (GetParam() == Engine::PostgreSQL) {
    EXPECT_EQ(connection()->queryInt("SELECT count(*) FROM pg_extension WHERE extname = 'pg_prewarm'"), 1);
  }
  EXPECT_EQ(pages("farm 1", 20, true), before);
  // Again, with the extension there, while another session runs a statement (a user's first
  // search after the restart): no slice is read until that statement has ended.
  std::unique_ptr<Connection> other;
  std::optional<std::int64_t> otherPid;
  if (GetParam() == Engine::PostgreSQL) {
    Error e;
    other = Connection::open(database(), &e);
    ASSERT_TRUE(other) << e.detail;
    otherPid = other->queryInt("SELECT pg_backend_pid()");
    ASSERT_TRUE(otherPid);
  }
  std::atomic<bool> ended{false};
  std::thread user([&] {
    if (other) other->queryInt("SELECT 1 FROM pg_sleep(0.4)");
    ended = true;
  });
  const std::string state = "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND pid = " +
                            std::to_string(otherPid.value_or(0));
  while (other && !ended && connection()->queryInt(state) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  int asked = 0;
  bool readBeside = false;
  EXPECT_TRUE(prewarmSearch(KTCUST, KTC.KEYNAME, why, [&]() -> std::optional<bool> {
    ++asked;
    const std::optional<std::int64_t> busy = connection()->queryInt(state);
    if (!busy) return std::nullopt;
    return *busy > 0;
  })) << why;
  readBeside = other && !ended;
  user.join();
  EXPECT_FALSE(readBeside) << "the read-ahead ended while the other session's statement ran";
  if (GetParam() == Engine::PostgreSQL) {
    EXPECT_GT(asked, 1);
  } else {
    EXPECT_EQ(asked, 0) << "SQLite reads nothing ahead";
  }
}

// A session's connection made ready for its first save: the search's functions a save, an
// added row and a deleted row run have all run on it (PostgreSQL's; SQLite's upkeep needs no
// warming), and nothing of it stays: every row, its version and its search as they were, no
// transaction left open. A row another user holds is not waited for.
TEST_P(SearchWarmTest, TheSearchsFunctionsOfASaveRunAheadAndLeaveNothingWritten) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  for (int i = 0; i < 40; ++i) addCustomer("Brook Farm " + std::to_string(i), "Oslo", 1);
  const bool pg = GetParam() == Engine::PostgreSQL;
  const std::string rows = "SELECT count(*) FROM \"KTCUST\" WHERE \"Name\" LIKE 'Brook Farm %' AND \"crv_version\" = 1";
  const std::vector<std::int32_t> before = pages("farm 1", 5, true);
  if (pg) {
    ASSERT_TRUE(connection()->exec("SET track_functions = 'pl'")) << connection()->lastError().detail;
  }
  // Another user holds the first row: another one is changed instead, and the warm-up does not wait.
  std::unique_ptr<Connection> other;
  if (pg) {
    Error e;
    other = Connection::open(database(), &e);
    ASSERT_TRUE(other && other->begin(5)) << e.detail;
    ASSERT_TRUE(other->execute("SELECT 1 FROM \"KTCUST\" WHERE \"crv_rowid\" = (SELECT min(\"crv_rowid\") FROM "
                               "\"KTCUST\") FOR UPDATE"));
  }
  EXPECT_TRUE(warmChanges(KTCUST)) << ERROR();
  if (other) {
    ASSERT_TRUE(other->rollback());
  }
  EXPECT_FALSE(connection()->inTransaction());
  EXPECT_EQ(connection()->queryInt(rows), 40);
  EXPECT_EQ(pages("farm 1", 5, true), before);
  if (pg) {
    ASSERT_TRUE(connection()->exec("SELECT pg_stat_force_next_flush()")) << connection()->lastError().detail;
    std::string ran;
    Statement st = connection()->prepare(
        "SELECT string_agg(substring(funcname FROM '_[a-z]+$'), ' ' ORDER BY substring(funcname FROM '_[a-z]+$')) FROM "
        "pg_stat_user_functions WHERE "
        "schemaname = current_schema() AND starts_with(funcname, 'KTCUST') AND calls > 0");
    ASSERT_EQ(st.step(), Step::Row) << connection()->lastError().detail;
    ran = std::string(st.text(0));
    EXPECT_EQ(ran, "_ad _add _ai _au _split") << "the functions run";
    // A change in the walk's key (the name: the row moves) and one outside it (the city: its
    // text alone changes), the two ways a save changes a row.
    EXPECT_EQ(connection()->queryInt("SELECT calls FROM pg_stat_user_functions WHERE schemaname = current_schema() AND "
                                     "starts_with(funcname, 'KTCUST') AND funcname LIKE '%\\_au'"),
              2);
  }
  // Nothing to do inside a transaction of the thread's own.
  ASSERT_TRUE(connection()->begin(5));
  EXPECT_TRUE(warmChanges(KTCUST)) << ERROR();
  EXPECT_TRUE(connection()->inTransaction());
  EXPECT_TRUE(connection()->rollback());
}

// The warm-up of a session's first save is stopped as its user signs in, inside the change it
// runs (PostgreSQL: the server cancels it; here a change made to wait in a trigger of the
// table), not after it: it answers true with no error left, the change rolled back, no
// transaction open, and the connection reads on as before. (SQLite's upkeep needs no warming:
// told to stop, it does nothing.)
TEST_P(SearchWarmTest, AStoppedWarmUpOfTheSavesCutsItsChangeShort) {
  ASSERT_TRUE(OPEN(KTCUST)) << ERROR();
  for (int i = 0; i < 10; ++i) addCustomer("Brook Farm " + std::to_string(i), "Oslo", 1);
  const bool pg = GetParam() == Engine::PostgreSQL;
  const std::string rows = "SELECT count(*) FROM \"KTCUST\" WHERE \"Name\" LIKE 'Brook Farm %' AND \"crv_version\" = 1";
  const std::vector<std::int32_t> before = pages("farm", 5, true);
  if (pg) {
    ASSERT_TRUE(raw().exec("CREATE FUNCTION kt_slow_save() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN PERFORM "
                           "pg_sleep(20); RETURN NEW; END$$; CREATE TRIGGER kt_slow_save BEFORE UPDATE ON \"KTCUST\" FOR "
                           "EACH ROW EXECUTE FUNCTION kt_slow_save()"))
        << raw().lastError().detail;
  }
  const std::uint64_t cutBefore = connection()->interrupted();
  WarmStop stop;
  bool ok = false;
  int code = -1;
  std::uint64_t cutThere = 0;
  Error left;
  bool open = true;
  releaseConnection();
  const auto warm = [&] {
    ok = warmChanges(KTCUST, &stop);
    code = ERRORCODE();
    cutThere = connection()->interrupted();
    left = connection()->lastError();
    open = connection()->inTransaction();
  };
  if (pg) {
    std::thread thread(warm);
    // Until its change waits in the trigger.
    for (int tries = 0; tries < 2000 && raw().queryInt("SELECT count(*) FROM pg_stat_activity WHERE wait_event = "
                                                       "'PgSleep' AND query LIKE 'UPDATE%'").value_or(0) == 0;
         ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.stop();
    thread.join();
    ASSERT_TRUE(raw().exec("DROP TRIGGER kt_slow_save ON \"KTCUST\"; DROP FUNCTION kt_slow_save()"))
        << raw().lastError().detail;
  } else {
    stop.stop();
    std::thread(warm).join();
  }
  EXPECT_TRUE(ok) << ERROR();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(left) << left.detail;
  EXPECT_FALSE(open);
  if (pg) {
    EXPECT_GT(cutThere, cutBefore) << "the change was cut short";
  }
  EXPECT_FALSE(connection()->inTransaction());
  EXPECT_EQ(connection()->queryInt(rows), 10);
  const std::uint64_t cutAfter = connection()->interrupted();
  EXPECT_EQ(pages("farm", 5, true), before) << "the connection reads on as before";
  EXPECT_EQ(connection()->interrupted(), cutAfter) << "and nothing it runs later is cut";
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchWarmTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);

}  // namespace
}  // namespace kt
