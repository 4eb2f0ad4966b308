// SQLite's search index merges its segments between saves, on the process's worker, and not
// inside the transactions that write it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

INSTANTIATE_TEST_SUITE_P(SQLite, SearchMergeTest, ::testing::Values(Engine::SQLite), engineLabel);

}  // namespace
}  // namespace kt
