// A project manager's road through a draw, in the windows: the job's draw request, a phase
// completed, a change order brought in, stored material entered, the draw posted into a
// progress billing, a second billing refused, and the billing posted by the invoice posting
// run — with the job's billed and retained figures checked at each step.
#include <gtest/gtest.h>

#include "draws/drawprocedures.h"
#include "draws/tests/draw_company.h"
#include "draws/tests/draw_texts.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crv::draws::BrowseAIA;
using drawtest::kAddChangeOrders;
using drawtest::kCreateInvoice;

constexpr const char* kBillingDone =
    "The billing has been completed successfully and the draw figures|have been moved from the Current column to the "
    "Prior column.";
constexpr const char* kAlreadyExists =
    "You are attempting to generate a Progress Billing for|the amount of this draw.  An unposted Draw Progress "
    "Billing|already exists for this job in Invoice Batch no. 1.||In order to generate this billing you must first "
    "either post|or delete the above mentioned billing from batch 1.";

class DrawRoad : public ::testing::Test {
 protected:
  drawtest::Company co;

  void expectJobFigures(const Decimal& billed, const Decimal& retained) {
    const JCHEADER_Rec j = co.job();
    EXPECT_EQ(Decimal(j.Billed), billed);
    EXPECT_EQ(Decimal(j.Retained), retained);
  }
  ARINVB_Rec onlyBilling() {
    ARINVB_Rec inv;
    CLEAR(inv);
    EXPECT_TRUE(db::first(inv, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));
    return inv;
  }
};

TEST_F(DrawRoad, ADrawBecomesAProgressBillingThatTheInvoicePostingRunPosts) {
  expectJobFigures(2000, 100);
  Script s;
  s.expectWindow("Contractor Draw Job Selection")
      .expectRows("?Browse:1", 1)
      .pickRow("?Browse:1", "J1")
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Harbor Office)")
      .expectRows("?List", 2)
      // The approved change order becomes the third line.
      .press("?ChangeOrders")
      .expectMessage(kAddChangeOrders, "Add Change Orders to Current Draw?", ICON::Question)
      .answer(1)
      .expectRows("?List", 3)
      // The first phase completed in full: 1,000.00 this period at 5 % gives 50.00 retainage.
      .pickRow("?List", "Site work")
      .press("?Change")
      .expectWindow("Changing a Billing Phase  (Site work)")
      .type("?CompletedPercent", "100")
      .expectText("?JCP:CurrentBilled", "1,000.00")
      .expectText("?JCP:CurrentRetainage", "50.00")
      .press("?OK")
      // OK walks on to the next line; Cancel ends the walk.
      .expectWindow("Changing a Billing Phase  (Foundations)")
      .press("?Cancel")
      // Material stored for the change order.
      .pickRow("?List", "Extra drainage along the north")
      .press("?Change")
      .expectWindow("Changing a Billing Phase  (Extra drainage along the north)")
      .type("?JCP:CurrentStoredMaterial", "200")
      .expectText("?JCP:CurrentRetainage", "10.00")
      .press("?OK")
      .expectText("?TotalCurrentBilled", "1,000.00")
      .expectText("?TotalStoredMaterial", "200.00")
      .expectText("?TotalRetainage", "160.00")
      .run([&] {
        const JCPHASE_Rec p1 = co.phase(1);
        EXPECT_EQ(Decimal(p1.CurrentBilled), Decimal(1000));
        EXPECT_EQ(Decimal(p1.CurrentRetainage), Decimal(50));
        EXPECT_EQ(Decimal(p1.CurrentAmountDue), Decimal(950));
        EXPECT_EQ(Decimal(co.phase(3).CurrentStoredMaterial), Decimal(200));
      })
      // Posted into a progress billing of batch 1.
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(1)
      .expectWindow("Create an A/R Invoice from a Draw Request")
      .expectText("?BatchID", "1")
      .press("?Proceed")
      .expectMessage("A billing for $1,200.00 has been created in|AR Invoice Batch number 1.|Do you wish to finish or "
                     "undo this process?",
                     "Confirm Invoice Creation", ICON::Question)
      .answer(1)
      .expectMessage(kBillingDone, "Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expectText("?JCH:AppNo", "3")
      .expectText("?TotalCurrentBilled", "0.00")
      .run([&] {
        const ARINVB_Rec inv = onlyBilling();
        EXPECT_EQ(inv.AIADraw, 1);
        EXPECT_EQ(inv.Type, 2);
        EXPECT_EQ(inv.BatchNo.clip(), "1");
        EXPECT_EQ(inv.JobID.clip(), "J1");
        EXPECT_EQ(inv.InvoiceNo.clip(), "Draw-002");
        EXPECT_EQ(Decimal(inv.Amount), Decimal(1200));
        EXPECT_EQ(Decimal(inv.Retention), Decimal(60));
        EXPECT_EQ(inv.DueDate, DATE(4, 14, 2026));
        EXPECT_EQ(inv.Description.clip(), "Work completed thru 03/31/2026");
        EXPECT_EQ(inv.Terms.clip(), "Net 30");
        EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1 AND \"InvoiceID\" = " + std::to_string(inv.InvoiceID)), 1);
        const JCPHASE_Rec co3 = co.phase(3);
        EXPECT_EQ(Decimal(co3.PriorBilled), Decimal(200));
        EXPECT_EQ(Decimal(co3.PriorStoredMaterial), Decimal(200));
        EXPECT_EQ(Decimal(co3.CurrentStoredMaterial), Decimal(0));
        EXPECT_EQ(Decimal(co.phase(1).PriorRetainage), Decimal(50));
        // Not posted yet: the job's figures are as they were.
        expectJobFigures(2000, 100);
      })
      // A second draw billing of the job waits for the first to be posted or deleted.
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(1)
      .expectWindow("Create an A/R Invoice from a Draw Request")
      .press("?Proceed")
      .expectBeep()
      .expectMessage(kAlreadyExists, "Draw Progress Billing Already Exists", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?OK")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseAIA(); });

  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.job().AppNo.clip(), "3");
  expectJobFigures(2000, 100);

  // The invoice posting run posts the billing onto the job.
  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARINV", "\"JobID\" = 'J1'"), 1);
  expectJobFigures(3200, 160);
}

}  // namespace
