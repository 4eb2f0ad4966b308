// Each billing run killed inside its transaction: a forked process runs it and is killed with
// SIGKILL once the run has begun writing; the company then holds nothing of it, and the run
// started again bills once — a third run finds nothing left to bill.
#include <gtest/gtest.h>

#include <functional>

#include "billing/billingwork.h"
#include "billing/tests/billing_company.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/testing/company.h"

namespace {

using namespace crv;
using namespace crv::billing;

using Progress = std::function<void()>;

// Runs `run` in a process killed at its first `progress` (its transaction is open and written
// to by then).
void killInside(const std::function<void(const Progress&)>& run) {
  // ASSERT leaves only this helper, not the test that called it, so the checks after a failed kill
  // still run.
  ASSERT_TRUE(killedInside(run)) << "the run never began, or did not die of the kill";
}

// Looks the job up anew on each call, so a run started after the kill works from what the database
// holds then.
JCHEADER_Rec job(const char* id) {
  JCHEADER_Rec j;
  EXPECT_TRUE(db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; }));
  return j;
}

class BillingRunKill : public ::testing::Test {
 protected:
  billtest::Company co;
};

TEST_F(BillingRunKill, AnAutomaticBillingKilledInItsRunLeavesNothingAndBillsOnceAfter) {
  // The killed run and the later ones share this one function, so they differ in nothing but the
  // progress callback. The later runs pass an empty one.
  const auto bill = [](const Progress& progress) {
    AutoBillingSettings s;
    s.batch = 1;
    s.numbering = 1;
    return runAutoBilling({JobToBill{job("J100").RecordID, 1}}, s, AutoBillingLimits{}, progress);
  };
  killInside([&](const Progress& p) { (void)bill(p); });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARDETB"), 0);
  // Both the mark and the invoice link are checked, because a row with either of them set would no
  // longer count as unbilled.
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" <> 0 OR \"BillingInvoiceID\" <> 0"), 0);
  EXPECT_EQ(co.sum("JCCOST", "BilledToDate"), Decimal(0));
  // The number counter must roll back together with the invoice; otherwise the killed run would
  // leave a gap in the numbering.
  EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 7001"), 1) << "no invoice number used";

  const AutoBillingResult r = bill({});
  ASSERT_EQ(r.stop, Stop::None) << r.failure;
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_EQ(r.created[0].amount, Decimal(2485));
  EXPECT_TRUE(bill({}).created.empty()) << "nothing is billed twice";
  EXPECT_EQ(co.count("ARINVB"), 1);
  // An unposted automatic billing marks its transactions with 2, whereas time billing below marks
  // its time lines with 1.
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 2"), 7);
  EXPECT_EQ(co.sum("JCCOST", "BilledToDate"), Decimal(2485));
}

// The expected 680.00 is 8 hours of Maria Lopez at 60.00, which is 480.00, plus Tom Baker's day at
// its pay of 200.00.
TEST_F(BillingRunKill, ATimeBillingKilledInItsRunLeavesTheTimeUnbilledAndBillsOnceAfter) {
  const auto bill = [](const Progress& progress) {
    TimeBillingRequest req;
    req.customers = {2};
    req.batch = 1;
    req.numbering = 1;
    return runTimeBilling(req, progress);
  };
  killInside([&](const Progress& p) { (void)bill(p); });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARDETB"), 0);
  EXPECT_EQ(co.count("PRDETAIL", "\"Billed\" <> 0 OR \"InvoiceID\" <> 0"), 0);
  EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 7001"), 1);

  const TimeBillingResult r = bill({});
  ASSERT_EQ(r.stop, Stop::None) << r.failure;
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_EQ(r.created[0].amount, Decimal(680));
  EXPECT_TRUE(bill({}).created.empty()) << "nothing is billed twice";
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("PRDETAIL", "\"Billed\" = 1"), 2);
}

TEST_F(BillingRunKill, AUnitPriceBillingKilledInItsRunMovesNothingAndBillsOnceAfter) {
  // 10 CY of concrete (500.00) this period; the concrete is subcontracted.
  co.exec("UPDATE \"JCPHASE\" SET \"CurrentQuantity\" = 1000, \"CurrentBilled\" = 50000 WHERE \"JobID\" = 'U200' AND "
          "\"PhaseNumber\" = 1");
  const auto bill = [](const Progress& progress) {
    return generateUnitPriceBilling(job("U200"), UnitPriceRequest{1, 1, 0, 1}, progress);
  };
  killInside([&](const Progress& p) { (void)bill(p); });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("APINVB"), 0);
  // The run moves the period's figures from current to prior. Finding them still in current shows
  // that this move was undone along with the invoices.
  EXPECT_EQ(co.count("JCPHASE", "\"JobID\" = 'U200' AND \"CurrentBilled\" = 50000 AND \"PriorBilled\" = 0"), 1)
      << "the period's figures stay current";

  const UnitPriceResult r = bill({});
  ASSERT_EQ(r.stop, Stop::None) << r.failure;
  // The subcontracted concrete brings one payables invoice to the vendor in the same run, so
  // customer and vendor sides must appear together or not at all.
  EXPECT_EQ(r.payables, 1);
  // Unlike the other two runs, which end normally with nothing created, a repeated unit-price
  // billing stops with Exists.
  EXPECT_EQ(bill({}).stop, Stop::Exists) << "nothing is billed twice";
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("APINVB"), 1);
  // The 500.00 has moved to prior and current is back at zero; the refused second run has not
  // moved it again.
  EXPECT_EQ(co.count("JCPHASE", "\"JobID\" = 'U200' AND \"CurrentBilled\" = 0 AND \"PriorBilled\" = 50000"), 1);
}

}  // namespace
