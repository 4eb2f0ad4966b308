// A billing clerk's road through automatic job billing, in the windows: the job tagged, the run
// settings chosen, the job's time and materials billed by each pricing method into an invoice
// of the batch, the batch opened — and the invoice posted by the invoice posting run.
#include <gtest/gtest.h>

#include <string>


#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/tests/billing_company.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crv::billing::BrowseAutoJob;

ARINVB_Rec onlyInvoice() {
  ARINVB_Rec inv;
  CLEAR(inv);
  EXPECT_TRUE(db::first(inv, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));
  return inv;
}

class AutoBillingRoad : public ::testing::Test {
 protected:
  billtest::Company co;

  // The list, the job tagged, the run window open with its first-use settings.
  // The first opening of the run window in a company offers the first batch; a later one
  // starts without a batch, and the clerk names it.
  static Script& toRunWindow(Script& s, bool first = true) {
    s.expectWindow("Auto Billing Job Selection")
        .expectRows("?Browse:1", 1)
        .pickRow("?Browse:1", "J100")
        .press("?Tag")
        .press("?Proceed")
        .expectWindow("Create Automatic Job Billings");
    return first ? s.expectText("?Batch", "1") : s.expectText("?Batch", "").type("?Batch", "1");
  }
  // Proceed's billing of `amount` acknowledged, and the invoice batch and the job list closed.
  static void billedAndClosed(Script& s, const std::string& amount) {
    s.expectMessage("A billing for $" + amount + " was created for Job (J100) Harbor Office.", "Billing Created")
        .answer(BUTTON::OK)
        .expectWindow("Accounts Receivable Invoices")
        .press("?Close")
        .expectWindow("Auto Billing Job Selection")
        .press("?Close");
    runWithScript(s, [] { BrowseAutoJob(); });
  }
};

TEST_F(AutoBillingRoad, TimeAndMaterialsOfAJobAreBilledByEachMethodAndThePostingRunPostsTheInvoice) {
  Script s;
  toRunWindow(s)
      // An ampersand in a text is shown as it stands.
      .expectText("?Text1", "     Corvane will now generate an A/R Time & Materials Billing for each tagged job.")
      .press("?Numbering:Radio2")
      .press("?Proceed");
  billedAndClosed(s, "2,485.00");

  const ARINVB_Rec inv = onlyInvoice();
  EXPECT_EQ(inv.Type, 1);
  EXPECT_EQ(inv.BatchNo.clip(), "1");
  EXPECT_EQ(inv.JobID.clip(), "J100");
  EXPECT_EQ(inv.InvoiceNo.clip(), "7001");
  EXPECT_EQ(Decimal(inv.Amount), Decimal(2485));
  EXPECT_EQ(Decimal(inv.PreTaxAmount), Decimal(2485));
  EXPECT_EQ(inv.DueDate, DATE(4, 14, 2026));
  EXPECT_NE(inv.AutoBillPosition, 0);
  // One line a billing phase, in the phase's income account or the job's.
  EXPECT_EQ(co.count("ARDETB"), 2);
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"Description\" = 'Labor and equipment' AND \"IncomeAccount\" = '4000'"), Decimal(2210));
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"Description\" = 'Materials' AND \"IncomeAccount\" = '4100'"), Decimal(275));
  // Every transaction billed is marked by the invoice; the next number moved on once.
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 2 AND \"BillingInvoiceID\" = " + std::to_string(inv.InvoiceID)), 7);
  EXPECT_EQ(co.sum("GLTRANS", "BillingAmount"), Decimal(2485));
  EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 7002"), 1);
  EXPECT_EQ(co.sum("JCCOST", "BilledToDate", "\"JobID\" = 'J100'"), Decimal(2485));

  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARINV", "\"JobID\" = 'J100' AND \"Type\" = 1"), 1);
  EXPECT_EQ(co.sum("ARDETAIL", "Amount"), Decimal(2485));
}

TEST_F(AutoBillingRoad, OneLineATransactionWithMarkupOnItsOwnLineAndTheTransactionsBilledOnlyOnce) {
  Script s;
  toRunWindow(s)
      .press("?Layout:Radio2")
      .expect("?Quantities", PROP::Disable, Value(1))
      .check("?SeparateMarkup")
      .type("?InvoiceNumber", "T&M-1")
      .press("?Proceed")
      .expectMessage("A billing for $2,485.00 was created for Job (J100) Harbor Office.", "Billing Created")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close")
      // A second run, the job still tagged, finds nothing left to bill.
      .expectWindow("Auto Billing Job Selection")
      .press("?Proceed")
      .expectWindow("Create Automatic Job Billings")
      .expectText("?Batch", "")
      .type("?Batch", "1")
      .press("?Proceed")
      .expectMessage("No billings were created.", "No Billings")
      .answer(BUTTON::OK)
      .expectWindow("Auto Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseAutoJob(); });

  EXPECT_EQ(co.count("ARINVB"), 1);
  const ARINVB_Rec inv = onlyInvoice();
  EXPECT_EQ(inv.InvoiceNo.clip(), "T&M-1");
  EXPECT_EQ(Decimal(inv.Amount), Decimal(2485));
  // The subcontract, cleanup and burden at cost with their 100.00, 50.00 and 10.00 on the markup
  // line; labor, equipment and the price list keep their whole amounts.
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"ItemID\" = 'MARKUP' AND \"Description\" = 'Billing Markup (excludes Labor and "
                                      "Equipment billed at set Charge Rates)'"),
            Decimal(160));
  EXPECT_EQ(co.count("ARDETB", "\"Description\" = '03/05/26; M. Lopez; Framing labor; Regular Time' AND \"Amount\" = 48000"), 1);
  EXPECT_EQ(co.count("ARDETB", "\"TextFlag\" = 1"), 2);  // a subtotal line a phase
  EXPECT_EQ(co.sum("ARDETB", "Amount"), Decimal(2485));
  EXPECT_EQ(co.count("SYSTEMS", "\"NextARInvoice\" = 7001"), 1);
}

TEST_F(AutoBillingRoad, TheLimitsKeepLaterCostsForALaterBilling) {
  const Long late = billtest::Company::addTransaction("J100", "0500", 'G', "G/J", 2, 20, "Later cleanup");
  co.exec("UPDATE \"GLTRANS\" SET \"TransDate\" = " + std::to_string(DATE(3, 20, 2026)) + " WHERE \"RecordID\" = " +
          std::to_string(late));
  Script s;
  s.expectWindow("Auto Billing Job Selection")
      .check("?ByDate")
      .type("?FromDate", "03/01/26")
      .type("?ToDate", "03/10/26")
      .pickRow("?Browse:1", "J100")
      .press("?Tag")
      .press("?Proceed")
      .expectWindow("Create Automatic Job Billings")
      .press("?Proceed");
  billedAndClosed(s, "2,485.00");
  EXPECT_EQ(co.count("ARDETB", "\"TextFlag\" = 1 AND \"Description\" = 'Billing for costs incurred through 03/10/26'"), 1);
  EXPECT_EQ(co.transaction(late).Billed, 0);
}

TEST_F(AutoBillingRoad, AJobWithoutPhasesOrNotSetUpForAutoBillingIsRefused) {
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J900";
    JCH.JobName = "Warehouse";
    JCH.BillingType = "B";
    JCH.CustomerID = 1;
  });
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J950";
    JCH.JobName = "Garage";
    JCH.BillingType = "A";
    JCH.CustomerID = 1;
  });
  Script s;
  s.expectWindow("Auto Billing Job Selection")
      .press("?Proceed")
      .expectBeep()
      .expectMessage("No jobs have been tagged for Automatic Job Billing.", "No Tagged Jobs!")
      .answer(BUTTON::OK)
      .pickRow("?Browse:1", "J900")
      .press("?Tag")
      .press("?Proceed")
      .expectBeep()
      .expectMessage("The following tagged job does not have any billing |phases set:||J900 - Warehouse||In order to use "
                     "this feature you must first add phases |in the 'Billing Phases' tab in the Job Setup program.",
                     "No Phases Set!")
      .answer(BUTTON::OK)
      .press("?UntagAll")
      .check("?AutoOnly", false)
      .expectRows("?Browse:1", 4)
      .pickRow("?Browse:1", "J950")
      .press("?Tag")
      .press("?Proceed")
      .expectBeep()
      .expectMessage("The following tagged job is not currently set up |to generate Automatic Job Billings:||J950 - "
                     "Garage||In order to use this feature you must first edit the |'Billing Phases' tab in the Job "
                     "Setup program and |specify this job uses Auto Job Billing.",
                     "Non-Auto Billing Job Tagged!")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(s, [] { BrowseAutoJob(); });
  EXPECT_EQ(co.count("ARINVB"), 0);
}

TEST_F(AutoBillingRoad, OldLinksToBillingsThatAreNotTheirsAreClearedOnceADataFolder) {
  const Long stale = billtest::Company::addTransaction("J100", "0500", 'G', "G/J", 1, 10, "Linked long ago");
  co.exec("UPDATE \"GLTRANS\" SET \"Billed\" = 1, \"BillingInvoiceID\" = 999 WHERE \"RecordID\" = " + std::to_string(stale));
  const auto open = [] {
    Script s;
    s.expectWindow("Auto Billing Job Selection").press("?Close");
    runWithScript(s, [] { BrowseAutoJob(); });
  };
  open();
  EXPECT_EQ(co.transaction(stale).BillingInvoiceID, 0);
  EXPECT_EQ(co.transaction(stale).Billed, 1);
  // Repaired once: a link made afterwards is left for the runs to deal with.
  co.exec("UPDATE \"GLTRANS\" SET \"BillingInvoiceID\" = 999 WHERE \"RecordID\" = " + std::to_string(stale));
  open();
  EXPECT_EQ(co.transaction(stale).BillingInvoiceID, 999);
}

TEST_F(AutoBillingRoad, AJobWithoutACustomerIsBilledToTheOneChosenOrEndsTheRun) {
  co.exec("UPDATE \"JCHEADER\" SET \"CustomerID\" = 0 WHERE \"JobID\" = 'J100'");
  Script s;
  toRunWindow(s)
      .press("?Proceed")
      .expectWindow("Select a Customer")
      .expectText("?JobID", "J100")
      .press("?Proceed")  // no customer chosen yet: nothing happens
      .expectWindow("Select a Customer")
      .press("?Skip")
      .expectMessage("No billings were created.", "No Billings")
      .answer(BUTTON::OK)
      .expectWindow("Auto Billing Job Selection")
      .press("?Proceed")
      .expectWindow("Create Automatic Job Billings")
      .type("?Batch", "1")
      .press("?Proceed")
      .expectWindow("Select a Customer")
      .choose("?Customer", "00002  Lakeside Homes")
      .expectText("?CustomerName", "Lakeside Homes")
      .press("?Proceed");
  billedAndClosed(s, "2,485.00");
  EXPECT_EQ(co.count("ARINVB", "\"CustomerID\" = 2 AND \"JobID\" = 'J100'"), 1);
}

TEST_F(AutoBillingRoad, TransactionsMarkedBilledByHandAreLeftOutOfTheRun) {
  Script s;
  s.expectWindow("Auto Billing Job Selection")
      .pickRow("?Browse:1", "J100")
      .press("?ShowTransactions")
      .expectWindow("Billable Transactions for Job J100")
      .expectRows("?List", 7)
      .pickRow("?List", 1)
      .press("?Mark")
      .expectSelected("?List", 2)
      .press("?Cancel")
      .expectMessage("All changes made will be lost. Are you sure|you want to cancel?", "Cancel Changes")
      .answer(2)
      .press("?OK")
      .expectMessage("This will make any changes made on this window|permanent. Are you sure you want to save and exit?",
                     "Save Changes")
      .answer(1)
      .expectWindow("Auto Billing Job Selection")
      .press("?Tag")
      .press("?Proceed")
      .expectWindow("Create Automatic Job Billings")
      .press("?Proceed");
  // The 8 hours of regular framing (480.00) were marked billed.
  billedAndClosed(s, "2,005.00");
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 1"), 1);
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" = 2"), 6);
}

TEST_F(AutoBillingRoad, AUserWithoutTheRightToCreateInvoicesBillsNothing) {
  co.exec("UPDATE \"USERFILE\" SET \"CreateARInvoices\" = 0");
  Script s;
  toRunWindow(s)
      .press("?Proceed")
      .expectBeep()
      .expectMessage("Your user access level is insufficient|to create Accounts Receivable invoices.", "Access Denied")
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Auto Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseAutoJob(); });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" <> 0"), 0);
}

// A company whose cost-code length cannot read its billing codes is told so and bills
// nothing, instead of hearing there was nothing to bill; one whose length reads them bills.
TEST_F(AutoBillingRoad, ACostCodeLengthThatCannotReadTheBillingCodesIsRefusedWithItsReason) {
  for (const Byte length : {Byte(4), Byte(6)}) {
    SCOPED_TRACE(static_cast<int>(length));
    COSTCODELEN = length;  // the fixture keeps "0100" padded to 10 before the cost type
    const std::string n = std::to_string(length);
    Script s;
    toRunWindow(s, length == 4)
        .press("?Proceed")
        .expectMessage("The cost code \"0100      L\" of job J100 does not fit the cost code length of " + n +
                           " characters set for the company: its cost type must follow the first " + n +
                           " characters. Its costs cannot be matched to its billing phases until the company's cost code "
                           "length and the job's cost codes agree.||No billing has been created.",
                       "Cost Code Length")
        .answer(BUTTON::OK)
        .press("?Cancel")
        .expectWindow("Auto Billing Job Selection")
        .press("?Close");
    runWithScript(s, [] { BrowseAutoJob(); });
    EXPECT_EQ(co.count("ARINVB"), 0);
    EXPECT_EQ(co.count("GLTRANS", "\"Billed\" <> 0"), 0);
  }
  // The length the codes were stored with reads them.
  COSTCODELEN = 10;
  Script s;
  toRunWindow(s, false)
      .press("?Proceed");
  billedAndClosed(s, "2,485.00");
  COSTCODELEN = 0;
  EXPECT_EQ(co.count("ARINVB"), 1);
}

// A reversal of time billed at a charge rate takes its billing back: 2 of Maria Lopez's 8 hours
// reversed at 60.00 leave 360.00 of the 480.00.
TEST_F(AutoBillingRoad, AReversedTimeRowAtAChargeRateTakesItsBillingBack) {
  billtest::Company::addTransaction("J100", "0100", 'L', "P/R", 2, 80, "RH Framing reversed", 7, {}, true);
  Script s;
  toRunWindow(s)
      .press("?Proceed");
  billedAndClosed(s, "2,365.00");
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"Description\" = 'Labor and equipment'"), Decimal(2090));
  EXPECT_EQ(co.sum("GLTRANS", "BillingAmount", "\"Description\" = 'RH Framing reversed'"), Decimal(-120));
}

// The billing preview: transactions dragged onto the billing list are priced by their phase's
// method and leave the upper list; nothing is written.
TEST_F(AutoBillingRoad, ThePreviewPricesTheTransactionsDroppedOnTheBillingListAndWritesNothing) {
  billing::AutoJob.jobID = "J100";
  Script s;
  s.expectWindow("Caption")
      .expectRows("?Transactions", 7)
      .expectRows("?Billing", 0)
      // The subcontract at cost plus 10 %.
      .drag("?Transactions", 4, "?Billing")
      .expectRows("?Transactions", 6)
      .expectRows("?Billing", 1)
      .pickRow("?Billing", "1,100.00")
      // The pipe by the price list at the customer's level 0, read as 1: 10 at 12.50.
      .drag("?Transactions", 4, "?Billing")
      .expectRows("?Billing", 2)
      .pickRow("?Billing", "125.00")
      .pickRow("?Billing", "45.00")
      // The site cleanup at quantity × 25.
      .drag("?Transactions", 4, "?Billing")
      .expectRows("?Transactions", 4)
      .expectRows("?Billing", 3)
      .pickRow("?Billing", "50.00")
      .press("?Close");
  runWithScript(s, [] { billing::JobBillingDetail(); });
  EXPECT_EQ(co.count("GLTRANS", "\"Billed\" <> 0 OR \"BillingInvoiceID\" <> 0"), 0);
  EXPECT_EQ(co.count("ARINVB"), 0);
}

}  // namespace
