// A posted draw taken back and printed again, on invoices the draw window itself made: the
// amount due follows every command, deleting a billing (a retention release and a run of new
// work with a release waiting included) gives back everything the posting moved, and the history
// reprints the application as it recorded it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "draws/drawwork.h"
#include "draws/tests/draw_company.h"
#include "draws/tests/draw_texts.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::draws;
using drawtest::kBillingDone;
using drawtest::kCreateInvoice;

constexpr const char* kBothAtOnce =
    "Corvane has found that you are attempting to release|retention and generate a new billing at the same time.|"
    "Corvane is not able to process both at the same time.|If you proceed, Corvane will generate the new billing|at "
    "this time.  After that billing has been processed |through Accounts Receivable Posting, return to this |screen "
    "and select the 'Generate Progress Billing' |button once again to create a retention payment billing.";
constexpr const char* kDeleteDraw =
    "This will delete the highlighted Draw Billing |record.  It will also restore the draw figures |to their "
    "settings prior to generating this billing.||Are you sure you want to delete the highlighted|record?";

std::string money(const Decimal& d) { return d.toString(2); }

class DrawUndo : public ::testing::Test {
 protected:
  drawtest::Company co;

  static void openForm(Script& s) {
    s.expectWindow("Contractor Draw Job Selection").pickRow("?Browse:1", "J1").press("?Change");
    s.expectWindow("Contractor Draw Request  (Harbor Office)");
  }
  static void closeForm(Script& s) { s.press("?OK").expectWindow("Contractor Draw Job Selection").press("?Close"); }

  // The draw posted into a billing of batch 1 from the draw form, finished.
  static void bill(Script& s, const char* amount, bool bothAtOnce = false) {
    s.press("?ProgressBilling").expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question).answer(1);
    if (bothAtOnce) s.expectMessage(kBothAtOnce, "Continue With Generation of Billing?").answer(1);
    s.expectWindow("Create an A/R Invoice from a Draw Request")
        .press("?Proceed")
        .expectMessage(std::string("A billing for ") + amount +
                           " has been created in|AR Invoice Batch number 1.|Do you wish to finish or undo this "
                           "process?",
                       "Confirm Invoice Creation", ICON::Question)
        .answer(1)
        .expectMessage(kBillingDone, "Process Complete", ICON::Tick)
        .answer(BUTTON::OK);
  }

  // The billing deleted from its batch in the invoice batch list, as a clerk deletes it.
  static void deleteFromTheBatch(const std::string& invoiceNo) {
    Script s;
    s.expectWindow("Accounts Receivable Invoices")
        .pickRow("?Browse:2", invoiceNo)
        .press("?Delete")
        .expectMessage(kDeleteDraw, "Confirm Draw Billing Delete")
        .answer("&Yes")
        .press("?Close");
    runWithScript(s, [] { abc::openProcedure("BrowseARBatch"); });
  }

  std::string phaseFigures(Long number) const {
    const JCPHASE_Rec p = co.phase(number);
    return money(p.PriorBilled) + " " + money(p.PriorRetainage) + " " + money(p.PriorAmountDue) + " | " +
           money(p.CurrentBilled) + " " + money(p.CurrentRetainage) + " " + money(p.CurrentAmountDue) + " | " +
           money(p.LastRetainage);
  }
};

// Mark 100 % on 1,000.00 at 5 %, posted: the next application has no new work and nothing due.
TEST_F(DrawUndo, TheAmountDueFollowsMarkCompleteSoTheNextApplicationOwesNothing) {
  Script s;
  openForm(s);
  s.press("?Mark100")
      .expectMessage("This will mark all Scheduled Values fully complete.|Do you wish to continue?",
                     "Mark Fully Complete?")
      .answer(1)
      .run([&] { EXPECT_EQ(Decimal(co.phase(1).CurrentAmountDue), Decimal(950)); });
  bill(s, "$1,000.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(Decimal(co.phase(1).PriorAmountDue), Decimal(950));

  // Application 3 printed: nothing new, nothing due.
  Long billing = 0;
  ASSERT_TRUE(buildDrawFigures(co.job(), TODAY(), HistoryUse::Print, billing));
  EXPECT_EQ(PRINT.CurrentPayment, Decimal(0));
  EXPECT_EQ(PRINT.TotAmountDue, Decimal(0));
  EXPECT_EQ(PRINT.PreviousCertificates, Decimal(2850));
}

// Each command that changes the figures leaves every line due what its figures say.
TEST_F(DrawUndo, EveryCommandLeavesEachLineDueAsItsFiguresSay) {
  co.addPostedRetention(100);
  const auto due = [&](Long number) {
    const JCPHASE_Rec p = co.phase(number);
    return std::make_pair(Decimal(p.CurrentAmountDue), amountDue(p));
  };
  struct Step {
    const char* name;
    std::function<Outcome()> run;
  };
  int added = 0;
  const Step steps[] = {
      {"Bill Retainage", [] { return prepareRetentionRelease("J1"); }},
      {"undo of Bill Retainage", [] { return undoRetentionRelease("J1"); }},
      {"Mark 100%", [] { return markComplete("J1"); }},
      {"Add Change Orders", [&] { return addChangeOrders(co.job(), added); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Stale on purpose: what the form left before the command.
    co.exec("UPDATE \"JCPHASE\" SET \"CurrentAmountDue\" = 7");
    ASSERT_TRUE(step.run());
    for (Long n : {1, 2}) {
      const auto [stored, worked] = due(n);
      EXPECT_EQ(stored, worked) << "phase " << n;
    }
  }
}

// The retention release the draw window made, deleted from its batch: the application number,
// the history row, the prior amount due and the retention taken from the posted invoice all go
// back.
TEST_F(DrawUndo, DeletingARetentionReleaseGivesBackTheWholeApplication) {
  const Long posted = co.addPostedRetention(100);
  Script s;
  openForm(s);
  s.press("?BillRetainage")
      .expectMessage("This program will set all retainage percentages to zero.  |This will allow you to generate a "
                     "final retention billing |by clicking on the 'Post Application/Generate Progress|Billing' button."
                     "||Are you sure you wish to continue?",
                     "Final Retention Billing")
      .answer(1)
      .expectMessage("Process Complete")
      .answer(BUTTON::OK);
  bill(s, "$100.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  ASSERT_EQ(co.count("ARINVB", "\"InvoiceNo\" = 'Draw-Ret' AND \"Type\" = 3"), 1);
  ASSERT_EQ(co.job().AppNo.clip(), "3");
  ASSERT_EQ(co.count("JCBILLHD", "\"AppNo\" = 2 AND \"Posted\" = 1 AND \"InvoiceID\" <> 0"), 1);
  EXPECT_EQ(phaseFigures(2), "2000.00 0.00 2000.00 | 0.00 0.00 0.00 | -100.00");

  deleteFromTheBatch("Draw-Ret");
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARRETRECB"), 0);
  EXPECT_EQ(co.count("ARINV", "\"InvoiceID\" = " + std::to_string(posted) + " AND \"RetentionToBePosted\" = 0"), 1);
  EXPECT_EQ(co.job().AppNo.clip(), "2");
  EXPECT_EQ(co.count("JCBILLHD", "\"AppNo\" = 2 AND \"Posted\" = 0 AND \"InvoiceID\" = 0"), 1);
  // The release waits again, due what it was.
  EXPECT_EQ(phaseFigures(2), "2000.00 100.00 1900.00 | 0.00 -100.00 100.00 | 0.00");
}

// New work billed while a release waits: the release stays on its phase, and deleting that
// billing gives back the new work without touching the waiting release or the retainage an
// earlier application held.
TEST_F(DrawUndo, DeletingARunOfNewWorkLeavesTheWaitingReleaseAlone) {
  co.addPostedRetention(100);
  ASSERT_TRUE(prepareRetentionRelease("J1"));
  // What an earlier application left as its last retainage.
  co.setPhase(2, [](JCPHASE_Rec& p) { p.LastRetainage = 100; });
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 400;
    p.CurrentRetainage = 20;
  });
  Script s;
  openForm(s);
  bill(s, "$400.00", true);
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  ARINVB_Rec billing;
  ASSERT_TRUE(db::first(billing, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));
  EXPECT_EQ(billing.InvoiceNo.clip(), "Draw-002");
  EXPECT_EQ(Decimal(billing.Amount), Decimal(400));
  EXPECT_EQ(Decimal(billing.Retention), Decimal(20));
  EXPECT_EQ(phaseFigures(2), "2000.00 100.00 1900.00 | 0.00 -100.00 0.00 | 0.00") << "the release waits";
  EXPECT_EQ(phaseFigures(1), "400.00 20.00 380.00 | 0.00 0.00 0.00 | 20.00");

  deleteFromTheBatch("Draw-002");
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.job().AppNo.clip(), "2");
  EXPECT_EQ(phaseFigures(2), "2000.00 100.00 1900.00 | 0.00 -100.00 0.00 | 0.00");
  EXPECT_EQ(phaseFigures(1), "0.00 0.00 0.00 | 400.00 20.00 380.00 | 0.00");
}

// The history reprints what the application recorded: previous billings and the amount due of
// each line from its recorded figures, the cover's totals from the header, whatever the phases
// say today.
TEST_F(DrawUndo, TheHistoryReprintsTheApplicationAsRecorded) {
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 400;
    p.CurrentRetainage = 20;
  });
  Script s;
  openForm(s);
  bill(s, "$400.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  // Today the phases say something else.
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.PriorAmountDue = 12345;
    p.CurrentAmountDue = 678;
    p.PriorRetainage = 999;
  });
  JCBILLHD_Rec head;
  ASSERT_TRUE(db::first(head, &JCBILLHD_Rec::KEYJOBID, [](JCBILLHD_Rec& k) { k.JobID = "J1"; },
                        [](const JCBILLHD_Rec& h) { return h.JobID.clip() == "J1"; }));
  ASSERT_EQ(head.Posted, 1);
  reprintFigures(head);
  ASSERT_EQ(RECORDS(PhaseQueue), 2);
  const PhaseLine& site = PhaseQueue.entry(1);
  EXPECT_EQ(Decimal(site.PreviousBillings), Decimal(380)) << "completed to date less retainage, as recorded";
  EXPECT_EQ(Decimal(site.AmountDue), Decimal(400)) << "this period, as recorded";
  EXPECT_EQ(PRINT.TotRetainage, Decimal(head.TotalRetAmt));
  EXPECT_EQ(PRINT.TotCompStoreToDate, Decimal(head.TotalCompletedAndStoredToDate));
  EXPECT_EQ(PRINT.TotCompStoreToDate, Decimal(2400));
  EXPECT_EQ(PRINT.TotRetainage, Decimal(120));
  EXPECT_EQ(PRINT.CurrentPayment, Decimal(head.CurrentPaymentDue));
}

}  // namespace
