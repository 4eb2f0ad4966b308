// SQLite's search index merges its segments between saves, on the process's worker, and not
// inside the transactions that write it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/access_impl.h"
#include "platform/db/search.h"
#include "platform/db/searchmerge.h"
#include "platform/db/tests/access_fixture.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"

namespace kt {
namespace {

using namespace crv;
using namespace crv::db;

class SearchMergeTest : public AccessTest {};

// The index's segments, one per transaction that wrote it until merged: each leaf page's
// first term is listed under its segment.
std::int64_t segments(Connection& c) {
  return c.queryInt("SELECT count(DISTINCT segid) FROM \"KTCust_crv_search_idx\"").value_or(-1);
}

// The customers a search in name order finds for `text` (-1 where it failed).
int finds(const std::string& text) {
  View v(KTCUST);
  if (!v.setOrder(KTC.KEYNAME)) return -1;
  v.setContains(text);
  if (!v.open()) return -1;
  int found = 0;
  while (v.next()) ++found;
  return found;
}

// Saves one after another, each in a transaction of its own: the index is told to merge
// nothing itself, the worker merges it once they are done, and what it leaves is whole (the
// index's own check against the table's rows), holds each row's text and needs no more
// merging; a search finds every row saved.
TEST_P(SearchMergeTest, SavesLeaveTheMergingToTheWorkerAndTheIndexWhole) {
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_EQ(raw().queryInt("SELECT v FROM \"KTCust_crv_search_config\" WHERE k = 'automerge'"), 0);
  const long stepsBefore = searchMergeStats().steps;
  constexpr int kSaves = 60;
  for (int i = 0; i < kSaves; ++i) {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    CLEAR(KTC);
    KTC.Name = "Merged Customer " + std::to_string(i);
    KTC.City = i % 2 ? "Ironwood" : "Oakdale";
    ASSERT_TRUE(ADD(KTCUST)) << ERROR();
    ASSERT_TRUE(t.commit()) << ERROR();
  }
  settleSearchMerges();
  EXPECT_GT(searchMergeStats().steps, stepsBefore);
  // Merged: a level holds fewer segments than a merge needs, as the index kept them itself.
  EXPECT_LT(segments(raw()), 12);
  EXPECT_TRUE(raw().exec("INSERT INTO \"KTCust_crv_search\" (\"KTCust_crv_search\", rank) VALUES ('integrity-check', 1)"))
      << raw().lastError().detail;
  // Nothing is left to merge: a step more leaves the index's structure as it was.
  const auto structure = [&] {
    Statement st = raw().prepare("SELECT hex(block) FROM \"KTCust_crv_search_data\" WHERE id = 10");
    return st.step() == Step::Row ? std::string(st.text(0)) : std::string();
  };
  const std::string settled = structure();
  ASSERT_TRUE(raw().exec("INSERT INTO \"KTCust_crv_search\" (\"KTCust_crv_search\", rank) VALUES ('merge', 32)"));
  EXPECT_EQ(structure(), settled);
  for (const auto& [text, want] : {std::pair{"merged cust", kSaves}, std::pair{"ironwood", kSaves / 2},
                                   std::pair{"customer 17", 1}}) {
    SCOPED_TRACE(text);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setContains(text);
    ASSERT_TRUE(v.open()) << ERROR();
    int found = 0;
    while (v.next()) ++found;
    EXPECT_EQ(found, want);
  }
}

// A process that forks while saves keep the worker merging (a test forking its clerks, a server
// its helpers): each fork waits for the merge step under way and then goes ahead, however the
// process's workers and the merge's own connection meet around it. A fork that never returns
// holds up the saves too, so a watch of its own ends the process, saying so.
TEST_P(SearchMergeTest, AForkBesideTheMergingAlwaysGoesAhead) {
  ASSERT_TRUE(OPEN(KTCUST));
  std::atomic<bool> saving{true}, done{false};
  std::atomic<int> forks{0};
  std::thread watch([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done.load()) {
      if (std::chrono::steady_clock::now() > until) {
        std::fprintf(stderr, "the saves and forks did not end within 120 s (%d forks): a fork waits for ever\n",
                     forks.load());
        std::_Exit(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::thread forker([&] {
    while (saving.load()) {
      const pid_t child = fork();
      if (child == 0) _exit(0);
      if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        ++forks;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const long stepsBefore = searchMergeStats().steps;
  for (int i = 0; i < 400; ++i) {
    Transaction t({KTCUST});
    CLEAR(KTC);
    KTC.Name = "Forked Customer " + std::to_string(i);
    if (!t || !ADD(KTCUST) || !t.commit()) {
      ADD_FAILURE() << ERROR();
      break;
    }
    if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a round begins
  }
  saving = false;
  forker.join();
  settleSearchMerges();
  done = true;
  watch.join();
  EXPECT_GT(forks.load(), 20);
  EXPECT_GT(searchMergeStats().steps, stepsBefore);
}

// The worker merges on one connection of its own from round to round while the process has
// others to the database (opened afresh, a connection reads the whole schema again), and
// meets a change of the schema another connection makes meanwhile. As the process's last other
// connection closes, with no session's end before it, the worker's is closed first: the last
// close copies the log into the file and removes it, a round under way or not.
TEST_P(SearchMergeTest, TheWorkerKeepsItsConnectionUntilTheLastOtherCloses) {
  ASSERT_TRUE(OPEN(KTCUST));
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(addCustomer("Kept Customer " + std::to_string(i), "Oakdale"));
  settleSearchMerges();
  // A round: renames, each a transaction (and a segment of the index) of its own, then merged.
  auto round = [&](Connection& c, int n) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      ASSERT_TRUE(c.execute("UPDATE \"KTCust\" SET \"Name\" = ? WHERE \"CustomerID\" = ?",
                            {Param("Round " + std::to_string(n) + " Customer " + std::to_string(i)), Param(ids[i])}))
          << c.lastError().detail;
    searchIndexWritten(url_, "KTCust_crv_search");
    settleSearchMerges();
  };
  const SearchMergeStats before = searchMergeStats();
  for (int n = 0; n < 6; ++n) {
    // Halfway, another connection changes the schema: the worker's statements are made again.
    if (n == 3) {
      ASSERT_TRUE(raw().exec("CREATE TABLE kt_more (x INTEGER); CREATE INDEX kt_more_city ON \"KTCust\" (\"City\", \"Name\")"))
          << raw().lastError().detail;
    }
    round(raw(), n);
  }
  EXPECT_LE(searchMergeStats().opened - before.opened, 1) << "one connection for every round";
  EXPECT_GT(searchMergeStats().steps - before.steps, 5);
  EXPECT_LT(segments(raw()), 12);
  EXPECT_TRUE(raw().exec("INSERT INTO \"KTCust_crv_search\" (\"KTCust_crv_search\", rank) VALUES ('integrity-check', 1)"))
      << raw().lastError().detail;
  EXPECT_EQ(finds("round 5 cust"), static_cast<int>(ids.size()));
  // The session's end closes the worker's connection with its own; connections of other parts
  // of the process then keep the worker's open, until the last of them closes.
  closeConnection();
  const std::string file = dir_ + "/company.db";
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    Error err;
    std::unique_ptr<Connection> c = Connection::open(url_, &err), other = Connection::open(url_, &err);
    ASSERT_TRUE(c && other) << err.text;
    const long opened = searchMergeStats().opened;
    round(*c, 10 + n);
    EXPECT_EQ(searchMergeStats().opened, opened + 1);
    // Once merged, and, from the fourth on, with a round under way (a few milliseconds'
    // merging after a moment's settling).
    for (std::size_t i = 0; n >= 3 && i < ids.size(); ++i)
      ASSERT_TRUE(c->execute("UPDATE \"KTCust\" SET \"City\" = ? WHERE \"CustomerID\" = ?",
                             {Param("Town " + std::to_string(i)), Param(ids[i])}));
    if (n >= 3) {
      searchIndexWritten(url_, "KTCust_crv_search");
      std::this_thread::sleep_for(std::chrono::milliseconds(18 + 2 * (n % 4)));
    }
    raw_.reset();
    other.reset();
    c.reset();
    settleSearchMerges();
    EXPECT_FALSE(std::filesystem::exists(file + "-wal")) << "the last close copied the log and removed it";
  }
  EXPECT_TRUE(raw().exec("INSERT INTO \"KTCust_crv_search\" (\"KTCust_crv_search\", rank) VALUES ('integrity-check', 1)"))
      << raw().lastError().detail;
}

class SearchMergeServerTest : public AccessTest {};

// PostgreSQL: the worker's new connection is made ready before its first merge (the merge's
// statements planned by its server process, in a transaction undone), so that merge holds the
// notes and blocks it merges no longer than the next; the notes are merged all the same, and
// nothing the warm-up changed stays.
TEST_P(SearchMergeServerTest, TheWorkersNewConnectionIsMadeReadyBeforeItsFirstMerge) {
  ASSERT_TRUE(OPEN(KTCUST));
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(addCustomer("Noted Customer " + std::to_string(i), "Oakdale"));
  settleSearchMerges();
  // The worker's connection goes with the session's: the next round opens another.
  closeConnection();
  const SearchMergeStats before = searchMergeStats();
  for (std::size_t i = 0; i < ids.size(); ++i)
    ASSERT_TRUE(raw().execute("UPDATE \"KTCUST\" SET \"Name\" = ? WHERE \"CustomerID\" = ?",
                              {Param("Merged Customer " + std::to_string(i)), Param(ids[i])}))
        << raw().lastError().detail;
  const std::string merge = containsNotesMerge(raw().dialect(), KTCUST_Rec::def());
  ASSERT_FALSE(merge.empty());
  searchIndexWritten(url_, merge, containsNotesWarmUp(raw().dialect(), KTCUST_Rec::def()));
  settleSearchMerges();
  EXPECT_EQ(searchMergeStats().warmed - before.warmed, 1);
  EXPECT_FALSE(containsNotesWaiting(raw(), KTCUST_Rec::def())) << "every note merged";
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM \"KTCUST\" WHERE \"Name\" IN ('a', 'b')"), 0) << "the warm-up undone";
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_EQ(finds("merged cust"), static_cast<int>(ids.size()));
}

INSTANTIATE_TEST_SUITE_P(SQLite, SearchMergeTest, ::testing::Values(Engine::SQLite), engineLabel);
INSTANTIATE_TEST_SUITE_P(Server, SearchMergeServerTest, ::testing::Values(Engine::PostgreSQL), engineLabel);

}  // namespace
}  // namespace kt
