// The writes of a draw, called as the windows call them.
#include "draws/drawwork.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "draws/drawprint.h"
#include "draws/tests/draw_company.h"
#include "platform/db/engine.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace {

using namespace crv;
using namespace crv::draws;

// These tests run the write side of a draw against a small test company: marking work complete,
// taking in change orders, preparing retention releases, building the application's history rows,
// and posting or billing it. A posting or billing receives a callback that stands for the user's
// answer, and the tests read the tables back after a no as well as after a yes. Figures usually
// travel from a phase's Current fields into its Prior fields, while the job's AppNo steps from 2
// to 3. The company is rebuilt for each test, but globals such as COSTCODELEN outlive it and are
// put back by hand.
class DrawWork : public ::testing::Test {
 protected:
  // The expected amounts below rest on this starting state of job J1: application 2, phase 1 worth
  // 1000 with nothing billed and 5 percent retainage, phase 2 worth 2000, fully billed with 100
  // retained.
  drawtest::Company co;
};

// Each phase is billed for its contract less what was billed before. Phase 1 gives 1000 - 0 = 1000
// with 5 percent, 50, held back; phase 2, set here to 1500 billed, gives 2000 - 1500 = 500.
TEST_F(DrawWork, MarkingCompleteBillsTheRemainingValueWithItsRetainage) {
  co.setPhase(2, [](JCPHASE_Rec& p) { p.AIARetainage = 0; p.PriorBilled = 1500; p.CurrentRetainage = 7; });
  ASSERT_TRUE(markComplete("J1"));
  const JCPHASE_Rec p1 = co.phase(1);
  EXPECT_EQ(Decimal(p1.CurrentBilled), Decimal(1000));
  EXPECT_EQ(Decimal(p1.CurrentRetainage), Decimal(50));
  const JCPHASE_Rec p2 = co.phase(2);
  EXPECT_EQ(Decimal(p2.CurrentBilled), Decimal(500));
  EXPECT_EQ(Decimal(p2.CurrentRetainage), Decimal(7));  // a line without a percentage keeps its own
}

// A change order is added once: the first call marks it InDraw, so the second call finds none and
// reports 0. The new line follows J1's two phases as number 3.
TEST_F(DrawWork, ChangeOrdersBecomeLinesAtTheEndOfTheirOwnJobOnly) {
  co.addJob("J2", "Other job");
  // The other job's line sits at SortID 3, the very position the new J1 line takes, so a
  // renumbering that forgot to filter by job would show up as a changed SortID here.
  TestCompany::add(JCPHASE, [] {
    JCP.JobID = "J2";
    JCP.PhaseNumber = 1;
    JCP.SortID = 3;
  });
  int added = 0;
  ASSERT_TRUE(addChangeOrders(co.job(), added));
  EXPECT_EQ(added, 1);
  const JCPHASE_Rec line = co.phase(3);
  EXPECT_EQ(line.SortID, 3);
  EXPECT_EQ(line.ChangeOrderID.clip(), "CO-1");
  EXPECT_EQ(Decimal(line.ContractAmount), Decimal(500));
  EXPECT_EQ(line.Description.clip(), "Extra drainage along the north");
  EXPECT_EQ(line.AIARetainage, 5);
  EXPECT_EQ(co.phase(1, "J2").SortID, 3);  // another job's line is not moved
  EXPECT_EQ(co.count("JCCOH", "\"InDraw\" = 1"), 1);
  ASSERT_TRUE(addChangeOrders(co.job(), added));
  EXPECT_EQ(added, 0);
}

// Preparing a release writes the negative of the retainage held into CurrentRetainage: phase 2
// holds 100, so it gets -100. Phase 1 holds none and stays at 0. PriorRetainage is not consumed
// until a billing is kept, which is why the undo only has to bring the current figure back to 0.
TEST_F(DrawWork, ARetentionReleaseIsPreparedAndUndone) {
  ASSERT_TRUE(prepareRetentionRelease("J1"));
  EXPECT_EQ(Decimal(co.phase(2).CurrentRetainage), Decimal(-100));
  EXPECT_EQ(Decimal(co.phase(1).CurrentRetainage), Decimal(0));
  RetainageState s;
  ASSERT_FALSE(retainageState("J1", s).failed());
  EXPECT_EQ(s.releasing, 1);
  ASSERT_TRUE(undoRetentionRelease("J1"));
  EXPECT_EQ(Decimal(co.phase(2).CurrentRetainage), Decimal(0));
}

// Numbers below 1000 are padded to three digits. The two longer results are both ten characters:
// 1234 gets a blank before it, and 123456 leaves room for only four characters of the prefix, so
// the dash goes.
TEST_F(DrawWork, DrawInvoiceNumbersAndDueDates) {
  EXPECT_EQ(drawInvoiceNumber("Draw-", 7), "Draw-007");
  EXPECT_EQ(drawInvoiceNumber("Draw-", 1234), "Draw- 1234");
  EXPECT_EQ(drawInvoiceNumber("Draw-", 123456), "Draw123456");
  // With "N" the number is a count of days, so March 15 plus 30 is April 14. With "D" it is a day
  // of the month after the billing date, so January 15 with 10 gives February 10.
  EXPECT_EQ(dueDate(DATE(3, 15, 2026), "N", 30), DATE(4, 14, 2026));
  EXPECT_EQ(dueDate(DATE(1, 15, 2026), "D", 10), DATE(2, 10, 2026));
  // Day 31 of a 30-day month rolls on to the first of the next.
  EXPECT_EQ(dueDate(DATE(3, 15, 2026), "D", 31), DATE(5, 1, 2026));
}

// The return value and kept answer different questions: a posting the user declines still returns
// true, with kept false. The declined run must restore the caller's job record as well as the
// tables, because the same record is passed in again.
TEST_F(DrawWork, PostingWithoutBillingUndoneLeavesTheJobAsItWas) {
  ASSERT_TRUE(markComplete("J1"));
  JCHEADER_Rec job = co.job();
  Long billing = 0;
  ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Post, billing));
  ASSERT_NE(billing, 0);
  // Starts as the opposite of the expected answer, so the check proves that the call set it.
  bool kept = true;
  // The first callback of the pair chooses stored material and may be null when there is nothing
  // to choose; the second decides whether the posting is kept.
  ASSERT_TRUE(postWithoutBilling(job, TODAY(), billing, {nullptr, [] { return false; }}, kept));
  EXPECT_FALSE(kept);
  EXPECT_EQ(job.AppNo.clip(), "2");
  EXPECT_EQ(co.job().AppNo.clip(), "2");
  EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(1000));
  EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1"), 0);

  // The same billing id serves again, since the declined run left its history row unposted. This
  // time the 1000 billed and its 50 of retainage move to the prior figures and AppNo goes to 3.
  ASSERT_TRUE(postWithoutBilling(job, TODAY(), billing, {nullptr, [] { return true; }}, kept));
  EXPECT_TRUE(kept);
  EXPECT_EQ(co.job().AppNo.clip(), "3");
  EXPECT_EQ(co.job().LastAppDate, TODAY());
  EXPECT_EQ(Decimal(co.phase(1).PriorBilled), Decimal(1000));
  EXPECT_EQ(Decimal(co.phase(1).PriorRetainage), Decimal(50));
  EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1"), 1);
}

// Without a billing, stored material moves only by the amount picked. Of 300 stored, 120 is
// picked: 180 stays current, and 120 is added to both the prior stored and the prior billed
// figures.
TEST_F(DrawWork, StoredMaterialMovesOnlyAsFarAsWasStored) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentStoredMaterial = 300; });
  JCHEADER_Rec job = co.job();
  bool kept = false;
  // The callback acts as the selection window would, writing the chosen amount into the shared
  // queue, whose first entry here is phase 1's material.
  const auto pick = [] {
    StoredMaterialsQueue.entry(1).SMQSelected = 120;
  };
  ASSERT_TRUE(postWithoutBilling(job, TODAY(), 0, {pick, [] { return true; }}, kept));
  JCPHASE_Rec p = co.phase(1);
  EXPECT_EQ(Decimal(p.CurrentStoredMaterial), Decimal(180));
  EXPECT_EQ(Decimal(p.PriorStoredMaterial), Decimal(120));
  EXPECT_EQ(Decimal(p.PriorBilled), Decimal(120));
  // More than is stored moves nothing.
  const auto tooMuch = [] { StoredMaterialsQueue.entry(1).SMQSelected = 500; };
  ASSERT_TRUE(postWithoutBilling(job, TODAY(), 0, {tooMuch, [] { return true; }}, kept));
  EXPECT_EQ(Decimal(co.phase(1).CurrentStoredMaterial), Decimal(180));
}

// The use passed to buildDrawFigures decides whether history is written. Print fills the PRINT
// totals from the current phase figures but hands back id 0 and adds no rows; Post writes a header
// and its details.
TEST_F(DrawWork, APrintOfAPostedApplicationLeavesItsHistoryAlone) {
  JCHEADER_Rec job = co.job();
  Long billing = 0;
  ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Post, billing));
  // Puts the header in the state a finished billing leaves, posted and tied to an invoice, without
  // running one.
  co.exec("UPDATE \"JCBILLHD\" SET \"Posted\" = 1, \"InvoiceID\" = 77");
  const auto before = co.count("JCBILLDET");
  // Changing the phase after the history was built makes the two distinguishable: 400 must reach
  // the print total and must not appear in any detail row.
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 400; });
  Long again = 0;
  ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Print, again));
  EXPECT_EQ(again, 0);
  EXPECT_EQ(co.count("JCBILLHD"), 1);
  EXPECT_EQ(co.count("JCBILLDET"), before);
  EXPECT_EQ(co.count("JCBILLDET", "CAST(\"CurrentBilled\" AS REAL) = 400"), 0);
  EXPECT_EQ(PRINT.TotalThisApply, Decimal(400));
  // A re-post gets a row of its own.
  ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Post, again));
  EXPECT_NE(again, billing);
  EXPECT_EQ(co.count("JCBILLHD", "\"InvoiceID\" = 77 AND \"Posted\" = 1"), 1);
}

// With nothing but a release to bill, the run writes one invoice of type 3 and no detail lines.
// The amount is drawn from retention on invoices already posted, and an ARRETRECB row records the
// share: AppliedInvoiceID is the invoice that held the retention, InvoiceID the new one. Phase 2's
// prior retainage ends at 100 - 100 = 0.
TEST_F(DrawWork, APureReleaseTakesTheRetentionFromThePostedInvoices) {
  const Long posted = co.addPostedRetention(100);
  ASSERT_TRUE(prepareRetentionRelease("J1"));
  JCHEADER_Rec job = co.job();
  Long billing = 0;
  ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Post, billing));
  BillingRequest req;
  req.customerID = 1;
  req.batchID = 1;
  req.billingDate = TODAY();
  req.applicationDate = TODAY();
  req.drawNumber = 2;
  req.retentionReleaseFound = true;
  req.billingID = billing;
  const BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_EQ(r.stop, BillingResult::Stop::None) << r.failure;
  ASSERT_TRUE(r.kept);
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("ARDETB"), 0);
  ARINVB_Rec rel;
  ASSERT_TRUE(db::find(rel, &ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = r.invoiceID; }));
  EXPECT_EQ(rel.Type, 3);
  EXPECT_EQ(rel.InvoiceNo.clip(), "Draw-Ret");
  EXPECT_EQ(Decimal(rel.Amount), Decimal(100));
  ARRETRECB_Rec share;
  // The empty key setter and the condition that accepts any row make this the first record in
  // RecordID order.
  ASSERT_TRUE(db::first(share, &ARRETRECB_Rec::KEYRECORDID, [](ARRETRECB_Rec&) {}, [](const ARRETRECB_Rec&) { return true; }));
  EXPECT_EQ(Decimal(share.Amount), Decimal(100));
  EXPECT_EQ(share.AppliedInvoiceID, posted);
  EXPECT_EQ(share.InvoiceID, r.invoiceID);
  EXPECT_EQ(co.count("JCBILLHD", "\"InvoiceID\" = " + std::to_string(r.invoiceID)), 1);
  EXPECT_EQ(Decimal(co.phase(2).PriorRetainage), Decimal(0));
}

// The phases ask for 100 while the posted invoice holds only 40, so the run stops before writing
// and reports both amounts. The prepared -100 stays on the phase, and the job remains at
// application 2.
TEST_F(DrawWork, AReleaseLargerThanTheRetentionHeldStopsWithNothingWritten) {
  co.addPostedRetention(40);
  ASSERT_TRUE(prepareRetentionRelease("J1"));
  JCHEADER_Rec job = co.job();
  BillingRequest req;
  req.batchID = 1;
  req.billingDate = TODAY();
  req.applicationDate = TODAY();
  req.retentionReleaseFound = true;
  const BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  EXPECT_EQ(r.stop, BillingResult::Stop::NotEnoughRetention);
  EXPECT_EQ(r.requested, Decimal(100));
  EXPECT_EQ(r.available, Decimal(40));
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(job.AppNo.clip(), "2");
  EXPECT_EQ(Decimal(co.phase(2).CurrentRetainage), Decimal(-100));
}

// One run does not mix the two: with 200 of stored material to bill, the invoice is for 200 alone,
// even though the request says a release was found. Phase 2 keeps its prepared -100 and its 100 of
// prior retainage.
TEST_F(DrawWork, ReleasedRetainageStaysOnThePhaseWhenTheRunBillsStoredMaterial) {
  co.addPostedRetention(100);
  ASSERT_TRUE(prepareRetentionRelease("J1"));
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentStoredMaterial = 200; });
  JCHEADER_Rec job = co.job();
  BillingRequest req;
  req.batchID = 1;
  req.billingDate = TODAY();
  req.applicationDate = TODAY();
  req.retentionReleaseFound = true;
  const BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_TRUE(r.kept) << r.failure;
  EXPECT_EQ(r.amount, Decimal(200));
  EXPECT_EQ(Decimal(co.phase(2).CurrentRetainage), Decimal(-100));
  EXPECT_EQ(Decimal(co.phase(2).PriorRetainage), Decimal(100));
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::draws;

class DrawBillingRules : public ::testing::Test {
 protected:
  drawtest::Company co;
  // A request for an ordinary billing in batch 1, whose draw number matches the job's current
  // application. Tests change only the fields their rule depends on.
  BillingRequest request() {
    BillingRequest req;
    req.batchID = 1;
    req.billingDate = TODAY();
    req.applicationDate = TODAY();
    req.drawNumber = 2;
    return req;
  }
};

// The search for an existing draw billing goes by job, not by customer. The planted invoice
// carries customer 0 while the job belongs to customer 1, so a scan that began at the job's
// customer would pass it by. The result names the batch holding it, and the phase and job keep
// their figures.
TEST_F(DrawBillingRules, AnUnpostedDrawBillingOfTheJobStopsASecondWhateverItsCustomer) {
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "7";
    ARIB.CustomerID = 0;  // before the job's customer in customer order
    ARIB.JobID = "J1";
    ARIB.AIADraw = 1;
  });
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 100; });
  JCHEADER_Rec job = co.job();
  const BillingResult r = generateBilling(job, request(), [](const Decimal&, const std::string&) { return true; });
  EXPECT_EQ(r.stop, BillingResult::Stop::Exists);
  EXPECT_EQ(r.existingBatch, "7");
  EXPECT_EQ(co.job().AppNo.clip(), "2");
  EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(100));
}

TEST_F(DrawBillingRules, TheActivityLineIsWrittenOnlyForABillingKept) {
  // Activity logging is a global setting, so it is turned off again at the end to keep it out of
  // later tests.
  GLO.LOGUSERACTIVITY = 2;
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 100; });
  JCHEADER_Rec job = co.job();
  BillingResult r = generateBilling(job, request(), [](const Decimal&, const std::string&) { return false; });
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(co.count("USERLOG"), 0);
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(job.AppNo.clip(), "2");
  r = generateBilling(job, request(), [](const Decimal&, const std::string&) { return true; });
  EXPECT_TRUE(r.kept);
  // The closing percent sign is a LIKE wildcard, leaving room for text after the amount.
  EXPECT_EQ(co.count("USERLOG", "\"Activity\" LIKE 'Created draw #2 for job J1, customer (1) Harbor Developments for $100.00%'"), 1);
  GLO.LOGUSERACTIVITY = 0;
}

// Line item billing, billType 1, normally writes detail lines, but a release has no phase work to
// list: the invoice stands alone.
TEST_F(DrawBillingRules, ALineItemReleaseLeavesNoLinesBehind) {
  co.addPostedRetention(100);
  ASSERT_TRUE(prepareRetentionRelease("J1"));
  JCHEADER_Rec job = co.job();
  BillingRequest req = request();
  req.billType = 1;
  req.retentionReleaseFound = true;
  const BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_TRUE(r.kept) << r.failure;
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("ARDETB"), 0);
}

// Only phase 1 has current figures, so there is one line although the job has two phases. It takes
// its income account from the phase.
TEST_F(DrawBillingRules, ALineItemBillingHasALinePerPhaseWithFigures) {
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 400;
    p.CurrentRetainage = 20;
    p.IncomeAccount = "4100";
  });
  JCHEADER_Rec job = co.job();
  BillingRequest req = request();
  req.billType = 1;
  const BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_TRUE(r.kept) << r.failure;
  EXPECT_EQ(co.count("ARDETB"), 1);
  EXPECT_EQ(co.count("ARDETB", "\"ItemID\" = 'Phase 1' AND \"IncomeAccount\" = '4100'"), 1);
  EXPECT_EQ(co.count("ARINVB", "\"Type\" = 1"), 1);
}

// The window's road: the billing tried, the user answering no (nothing stays), then yes. The
// line bills the work with the stored material, and each phase's figures move forward once.
TEST_F(DrawBillingRules, AnAskedLineItemBillingMovesEachPhasesFiguresOnce) {
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 400;
    p.CurrentRetainage = 20;
    p.CurrentStoredMaterial = 100;
    p.CurrentQuantity = 2;
  });
  // Joins thirteen figures of a phase into one string, so a single comparison covers them all and
  // a failure shows the whole set. The expected strings below depend on this order.
  const auto figures = [](const JCPHASE_Rec& p) {
    std::string out;
    for (const Decimal& d : {Decimal(p.PriorBilled), Decimal(p.PriorStoredMaterial), Decimal(p.PriorRetainage),
                             Decimal(p.PriorAmountDue), Decimal(p.PriorQuantity), Decimal(p.CurrentBilled),
                             Decimal(p.CurrentStoredMaterial), Decimal(p.CurrentRetainage), Decimal(p.CurrentQuantity),
                             Decimal(p.LastBilled), Decimal(p.LastStoredTransfer), Decimal(p.LastRetainage),
                             Decimal(p.LastAmountDue)})
      out += d.toString(2) + " ";
    return out;
  };
  const std::string untouched = figures(co.phase(1));
  JCHEADER_Rec job = co.job();
  BillingRequest req = request();
  req.billType = 1;
  BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return false; });
  EXPECT_FALSE(r.kept);
  // The amount is reported even when the user declines: 400 of work plus 100 of stored material.
  EXPECT_EQ(r.amount, Decimal(500));
  EXPECT_EQ(figures(co.phase(1)), untouched);
  EXPECT_EQ(co.count("ARDETB"), 0);
  // Running again on the same job and request would expose anything the declined run left behind,
  // as doubled prior figures. Prior billed is 400 + 100 = 500, and the amount due is 500 - 20 =
  // 480.
  r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_TRUE(r.kept) << r.failure;
  EXPECT_EQ(co.count("ARDETB"), 1);
  ARDETB_Rec line;
  ASSERT_TRUE(db::first(line, &ARDETB_Rec::KEYDETAILID, [](ARDETB_Rec&) {}, [](const ARDETB_Rec&) { return true; }));
  EXPECT_EQ(line.InvoiceID, r.invoiceID);
  EXPECT_EQ(line.ItemID.clip(), "Phase 1");
  EXPECT_EQ(line.SequenceNo, 1);
  EXPECT_EQ(Decimal(line.Amount), Decimal(500));
  // Prior billed, stored, retainage, due, quantity; current the same; last billed, stored, retainage, due.
  EXPECT_EQ(figures(co.phase(1)),
            "500.00 100.00 20.00 480.00 2.00 0.00 0.00 0.00 0.00 500.00 100.00 20.00 480.00 ");
  // Phase 2 had nothing current, so its prior figures stand unchanged and its last figures are
  // zero.
  EXPECT_EQ(figures(co.phase(2)),
            "2000.00 0.00 100.00 1900.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 ");
}

// Labor priced at the employee's rate from the ledger rows the cost code's key finds; a
// company whose cost-code length cannot read the job's codes is refused with the reason and
// the line keeps its figure, instead of being priced at nothing.
TEST_F(DrawBillingRules, LedgerPricedLinesReadTheKeyTheCostCodeLengthBuildsOrAreRefused) {
  const Long phase = co.phase(1).RecordID;
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.LaborFlag = 5;
    p.MaterialFlag = 5;
  });
  // The returned key is what the ledger row must carry as SubsidiaryCode to be found. The material
  // code gets no ledger row and so adds nothing to the price.
  const std::string labor = co.addCostCode(phase, "100", 'L');
  (void)co.addCostCode(phase, "100", 'M');
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 7;
    PRE.RegularRate = 40;
  });
  TestCompany::add(GLTRANS, [&] {
    GLT.SubsidiaryCode = labor;
    GLT.Quantity = 10;
    GLT.DebitCredit = "D";
    GLT.EmployeeID = 7;
    GLT.Description = "Framing";
  });
  struct Case {
    Byte length;
    const char* refusal;  // nullptr: priced
  };
  // The cost type letter must come right after the configured number of characters. In "100L" it
  // follows three, so length 3 reads it, while length 4 takes the letter into the code itself. A
  // length of 0 is treated as 10, as the expected message shows.
  const Case cases[] = {
      {3, nullptr},
      {0, "The cost code \"100L\" of job J1 does not fit the cost code length of 10 characters"},
      {4, "The cost code \"100L\" of job J1 does not fit the cost code length of 4 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.length));
    COSTCODELEN = c.length;
    // The 7 is a marker: a priced run replaces it with 10 hours at 40, which is 400, and a refused
    // run must leave it.
    co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 7; });
    const Outcome o = calculateDraw(co.job(), CalculationMethod::Markup, 0, true);
    if (!c.refusal) {
      ASSERT_TRUE(o) << o.failure;
      EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(400));
      continue;
    }
    EXPECT_FALSE(o);
    EXPECT_EQ(o.caption, "Cost Code Length");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the reason.
    EXPECT_EQ(o.failure.rfind(c.refusal, 0), 0u) << o.failure;
    EXPECT_NE(o.failure.find("||No amounts have been calculated."), std::string::npos) << o.failure;
    EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(7)) << "nothing calculated";
  }
  // Cost to date reads no ledger: the length does not matter to it.
  COSTCODELEN = 4;
  // The length is still one the codes do not fit, so success here shows that this method never
  // asks for the key.
  EXPECT_TRUE(calculateDraw(co.job(), CalculationMethod::Actual, 0, true));
  COSTCODELEN = 3;
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::draws;

// The billing run on the server: its transaction over the invoice and draw tables holds or
// goes back whole there too.
TEST(DrawBillingPostgres, BillsUndoesAndRefusesOnTheServer) {
  const char* base = std::getenv("CRV_PG_URL");
  ASSERT_TRUE(base && *base) << "CRV_PG_URL is not set: run through ctest, which starts the server";
  // The process id gives each run its own schema, so test processes running side by side on one
  // server do not share tables.
  const std::string schema = "draws_" + std::to_string(::getpid());
  db::Error err;
  auto admin = db::Connection::open(base, &err);
  ASSERT_TRUE(admin) << err.text;
  ASSERT_TRUE(admin->exec("CREATE SCHEMA " + admin->dialect().quote(schema)));
  const std::string b = base;
  {
    // The search path travels in the connection URL, so the company's unqualified table names
    // resolve to the new schema. The URL may already have parameters, hence the choice of
    // separator; %3D is an encoded equals sign. The enclosing block ends the company's life before
    // the schema is dropped.
    drawtest::Company co(b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema);
    ASSERT_TRUE(markComplete("J1"));
    co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentStoredMaterial = 0; });
    JCHEADER_Rec job = co.job();
    Long billing = 0;
    ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Post, billing));
    BillingRequest req;
    req.batchID = 1;
    req.billingDate = TODAY();
    req.applicationDate = TODAY();
    req.drawNumber = 2;
    req.billingID = billing;
    BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return false; });
    EXPECT_FALSE(r.kept);
    EXPECT_EQ(co.count("ARINVB"), 0);
    EXPECT_EQ(co.job().AppNo.clip(), "2");
    EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(1000));
    r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
    ASSERT_TRUE(r.kept) << r.failure;
    EXPECT_EQ(r.amount, Decimal(1000));
    EXPECT_EQ(co.job().AppNo.clip(), "3");
    EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1 AND \"InvoiceID\" = " + std::to_string(r.invoiceID)), 1);
    r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
    EXPECT_EQ(r.stop, BillingResult::Stop::Exists);
  }
  admin->exec("DROP SCHEMA " + admin->dialect().quote(schema) + " CASCADE");
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::draws;

// With draw numbering off, the invoice takes the company's own counter. A declined run leaves it
// at 5001, so the accepted run uses 5001 and moves it to 5002, also recording the batch used.
TEST_F(DrawBillingRules, TheCompanysNextInvoiceNumberIsTakenAndAnUndoGivesItBack) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 100; });
  JCHEADER_Rec job = co.job();
  BillingRequest req = request();
  req.drawNumbering = false;
  BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return false; });
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 5001"), 1);
  r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_TRUE(r.kept) << r.failure;
  EXPECT_EQ(co.count("ARINVB", "\"InvoiceNo\" = '5001'"), 1);
  EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 5002 AND \"DrawBatchID\" = 1"), 1);
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::draws;

// The id in the request is not relied on to choose the history row. Handed J2's row, the billing
// still marks J1's own application as posted and leaves the other job's unposted.
TEST_F(DrawBillingRules, TheBillingMarksItsOwnJobsApplicationWhateverIdItIsHanded) {
  co.addJob("J2", "Other job");
  JCHEADER_Rec other = co.job("J2");
  Long otherRow = 0;
  ASSERT_TRUE(buildDrawFigures(other, TODAY(), HistoryUse::Post, otherRow));
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 100; });
  JCHEADER_Rec job = co.job();
  Long row = 0;
  ASSERT_TRUE(buildDrawFigures(job, TODAY(), HistoryUse::Post, row));
  BillingRequest req = request();
  req.billingID = otherRow;  // left over from another job's draw
  const BillingResult r = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  ASSERT_TRUE(r.kept) << r.failure;
  EXPECT_EQ(co.count("JCBILLHD", "\"BillingID\" = " + std::to_string(row) + " AND \"Posted\" = 1"), 1);
  EXPECT_EQ(co.count("JCBILLHD", "\"BillingID\" = " + std::to_string(otherRow) + " AND \"Posted\" = 0"), 1);
}

}  // namespace
