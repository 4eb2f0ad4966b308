// The billing runs below their windows: the marks a run leaves and a later run or the editor
// turns, and the runs on a PostgreSQL server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "billing/billingwork.h"
#include "billing/tests/billing_company.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace {

using namespace crv;
using namespace crv::billing;

// Billing requests name a job by its record number and not by its code, so the code is translated
// here.
Long jobRecord(const char* id) {
  JCHEADER_Rec j;
  EXPECT_TRUE(db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; }));
  return j.RecordID;
}

// Bills J100 into batch 1 and leaves the numbering at its default. The tests call it repeatedly to
// see what a second run makes of the marks of the first.
AutoBillingResult billJ100() {
  AutoBillingSettings s;
  s.batch = 1;
  return runAutoBilling({JobToBill{jobRecord("J100"), 1}}, s, AutoBillingLimits{});
}

class BillingRuns : public ::testing::Test {
 protected:
  billtest::Company co;
};

TEST_F(BillingRuns, AMarkWhoseInvoiceLeftTheBatchBecomesBilledAndIsNotBilledAgain) {
  const AutoBillingResult first = billJ100();
  ASSERT_EQ(first.stop, Stop::None) << first.failure;
  ASSERT_EQ(first.created.size(), 1u);
  // Direct SQL removes the invoice without touching the transactions, which keep their mark 2 and
  // a link to an invoice that is no longer in the batch.
  co.exec("DELETE FROM \"ARDETB\"");
  co.exec("DELETE FROM \"ARINVB\"");
  const AutoBillingResult second = billJ100();
  ASSERT_EQ(second.stop, Stop::None) << second.failure;
  EXPECT_TRUE(second.created.empty());
  // The second run turns these marks into 1 and clears the link. It does not take the rows for
  // unbilled, which would charge the customer twice.
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 1 AND \"BillingInvoiceID\" = 0"), 7);
  EXPECT_EQ(co.count("ARINVB"), 0);
}

TEST_F(BillingRuns, TheEditorLeavesRowsOfAnUnpostedBillingMarkedAndFreesTheOthers) {
  // Marked by hand before the run, this eighth transaction stays out of the billing, so the run
  // marks seven rows and not eight.
  const Long extra = billtest::Company::addTransaction("J100", "0500", 'G', "G/J", 1, 10, "Marked by hand");
  long refused = 0;
  std::string failure;
  // The list holds the transactions that are to be marked. Rows of the job missing from it lose
  // their mark, unless an unposted billing holds them.
  ASSERT_TRUE(saveBilledMarks("J100", {extra}, refused, failure)) << failure;
  EXPECT_EQ(co.transaction(extra).Billed, 1);
  ASSERT_EQ(billJ100().stop, Stop::None);
  // Everything unmarked: the seven rows of the unposted billing stay, the hand mark goes.
  ASSERT_TRUE(saveBilledMarks("J100", {}, refused, failure)) << failure;
  // Rows that may not be freed are counted, but do not make the call fail: it returns true and
  // still frees the hand-marked row.
  EXPECT_EQ(refused, 7);
  EXPECT_EQ(co.transaction(extra).Billed, 0);
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 2"), 7);
}

TEST_F(BillingRuns, AJobWhoseCostsNetToNothingGetsNoInvoiceAndNoMarks) {
  // The company's own seven transactions must go first, or their 2,485.00 would keep the job from
  // netting to zero. The two added ones bill 4 × 25 = 100 and -100.
  co.exec("DELETE FROM \"GLTRANS\"");
  billtest::Company::addTransaction("J100", "0500", 'G', "G/J", 4, 50, "Cleanup");
  billtest::Company::addTransaction("J100", "0500", 'G', "G/J", 4, 50, "Cleanup reversed", 0, {}, true);
  const AutoBillingResult r = billJ100();
  ASSERT_EQ(r.stop, Stop::None) << r.failure;
  EXPECT_TRUE(r.created.empty());
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARDETB"), 0);
  // The two rows stay unmarked although they were looked at, so they can still be billed together
  // with later costs.
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" <> 0"), 0);
}

// The runs on the server: every write of a run in its one transaction there too.
TEST(BillingRunsPostgres, AutomaticAndUnitPriceBillingsOnTheServer) {
  const char* base = std::getenv("CRV_PG_URL");
  ASSERT_TRUE(base && *base) << "CRV_PG_URL is not set: run through ctest, which starts the server";
  // The process id in the schema name keeps test processes that run at the same time on one server
  // out of each other's tables.
  const std::string schema = "billing_" + std::to_string(::getpid());
  db::Error err;
  auto admin = db::Connection::open(base, &err);
  ASSERT_TRUE(admin) << err.text;
  ASSERT_TRUE(admin->exec("CREATE SCHEMA " + admin->dialect().quote(schema)));
  const std::string b = base;
  {
    // The search path travels in the URL, so the company's tables land in the new schema without
    // being qualified. It is joined with "?" or "&" depending on whether the URL already has
    // options, and its "=" is escaped as %3D. The enclosing block ends the company before the
    // schema is dropped.
    billtest::Company co(b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema);
    AutoBillingSettings s;
    s.batch = 1;
    s.numbering = 1;
    const AutoBillingResult r = runAutoBilling({JobToBill{jobRecord("J100"), 1}}, s, AutoBillingLimits{});
    ASSERT_EQ(r.stop, Stop::None) << r.failure;
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.created[0].amount, Decimal(2485));
    EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 2"), 7);
    // One invoice was numbered 7001, so the counter has moved on by exactly one.
    EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 7002"), 1);

    // In stored form 200 is 2.00 CY and 10000 is 100.00, which is 2 × 50.00.
    co.exec("UPDATE \"JCPHASE\" SET \"CurrentQuantity\" = 200, \"CurrentBilled\" = 10000 WHERE \"JobID\" = 'U200' AND "
            "\"PhaseNumber\" = 1");
    JCHEADER_Rec job;
    ASSERT_TRUE(db::find(job, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = "U200"; }));
    const UnitPriceResult u = generateUnitPriceBilling(job, UnitPriceRequest{1, 1, 0, 1});
    ASSERT_EQ(u.stop, Stop::None) << u.failure;
    EXPECT_EQ(u.payables, 1);
    EXPECT_EQ(generateUnitPriceBilling(job, UnitPriceRequest{1, 1, 0, 1}).stop, Stop::Exists);
  }
  // CASCADE is needed because the schema still holds the company's tables.
  admin->exec("DROP SCHEMA " + admin->dialect().quote(schema) + " CASCADE");
}

}  // namespace
