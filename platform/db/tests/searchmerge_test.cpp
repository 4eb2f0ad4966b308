// SQLite's search index merges its segments between saves, on the process's worker, and not
// inside the transactions that write it.
#include <gtest/gtest.h>

#include <string>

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

INSTANTIATE_TEST_SUITE_P(SQLite, SearchMergeTest, ::testing::Values(Engine::SQLite), engineLabel);

}  // namespace
}  // namespace kt
