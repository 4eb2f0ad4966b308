#include "invoices/browsetmbilling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/module.h"
#include "invoices/browsearbatch.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "platform/abc/exports.h"
#include "platform/abc/relationupkeep.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/invoicerelations.h"
#include "platform/suite/crvmisc/sessionmarks.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

Decimal d(const char* text) { return Decimal::fromText(text); }

std::string seenJob, seenBatch;
Decimal seenAmount;
// Runs in place of the invoice form and copies the handed-over values at the moment of the call,
// since the list blanks the job again afterwards. Answering RequestCancelled makes the list go on
// as if the clerk had given up the form.
void invoiceStandIn() {
  seenJob = INVMOD.TMBillingJobID.clip();
  seenAmount = INVMOD.TMBillingAmount;
  seenBatch = ARIB.BatchNo.clip();
  GLOBALRESPONSE = RequestCancelled;
}

void addJob(const char* id, const char* name, const char* type, const char* contract, const char* billed,
            Byte active = 1, Byte closed = 0) {
  TestCompany::add(JCHEADER, [&] {
    JCH.JobID = id;
    JCH.JobName = name;
    JCH.BillingType = type;
    JCH.CurrentContract = d(contract);
    JCH.Billed = d(billed);
    JCH.Active = active;
    JCH.Closed = closed;
  });
}

class TMBillingTest : public ::testing::Test {
 protected:
  // The jobs differ so that each filter has something to hide. 20 and 100 are open and unbilled,
  // 300 is partly billed, 500 is closed, and 400 has billing type F and never shows up, whichever
  // boxes are ticked.
  void SetUp() override {
    addJob("20", "zeta works", "T", "3000", "0");
    addJob("100", "Alpha Plaza", "T", "0", "0");
    addJob("300", "Billed Job", "T", "3000", "1000");
    addJob("400", "Fixed Price", "F", "5000", "0");
    addJob("500", "Old Job", "T", "1000", "0", 1, 1);
    // Two cost codes of one job: the list must add them, 120.50 + 79.50, to show 200.00 for job
    // 20.
    TestCompany::add(JCCOST, [] {
      JCC.RecordID = "a";
      JCC.JobID = "20";
      JCC.CostCode = "100";
      JCC.CostToDate = d("120.50");
    });
    TestCompany::add(JCCOST, [] {
      JCC.RecordID = "b";
      JCC.JobID = "20";
      JCC.CostCode = "200";
      JCC.CostToDate = d("79.50");
    });
  }
  // Job 24-101 of Marlow Street Lofts, time and material, 173,875.99 left to bill (income
  // 4000), and batch 4 for its invoices; answers the customer.
  Long addLoftsJob() {
    const Long customer = company.addCustomer("Marlow Street Lofts");
    // 186,500.00 less 12,624.01 already billed leaves the 173,875.99 that the form is expected to
    // bill.
    company.addJob("24-101", "Marlow Street Lofts", customer, d("186500"), d("12624.01"));
    // The addJob call above passes no billing type, and without 'T' the job would not appear in
    // the list.
    company.exec("UPDATE \"JCHEADER\" SET \"BillingType\" = 'T' WHERE \"JobID\" = '24-101'");
    company.addAccount("1200", "R", "Accounts Receivable");
    company.addAccount("4000", "I", "Contract Income");
    company.addBatch(4, "Time and Material", "1200");
    return customer;
  }
  Company company;
};

// Jobs sort as text at first, so "100" comes before "20". Clicking the first header reverses that,
// and clicking the second sorts by name, which puts zeta works in row 3. Showing closed jobs slips
// Old Job in ahead of it, and the selection follows the record to row 4. Job 300 shows 1,000 /
// 3,000 as 33%, while job 100 with a zero contract shows 0%.
TEST_F(TMBillingTest, FiltersSortingAndTheLocator) {
  Script s;
  s.expectWindow("Time & Material Job Billings")
      .expectRows("?Jobs", 2)
      .expectRow("?Jobs", 1, {"100", "Alpha Plaza", "", "0.00", "0.00", "0.00", "0%"})
      .expectRow("?Jobs", 2, {"20", "zeta works", "", "200.00", "3,000.00", "0.00", "0%"})
      .check("?UnbilledOnly", false)
      .expectRows("?Jobs", 3)
      .expectRow("?Jobs", 3, {"300", "Billed Job", "", "0.00", "3,000.00", "1,000.00", "33%"})
      .clickHeader("?Jobs", 1)
      .expectRow("?Jobs", 1, {"300", "Billed Job", "", "0.00", "3,000.00", "1,000.00", "33%"})
      .clickHeader("?Jobs", 2)
      .expectRow("?Jobs", 1, {"100", "Alpha Plaza", "", "0.00", "0.00", "0.00", "0%"})
      .type("?Locator", "zeta")
      .expectSelected("?Jobs", 3)
      .check("?ShowClosed")
      .expectRows("?Jobs", 4)
      .expectSelected("?Jobs", 4)
      .press("?Close");
  runWithScript(s, [] { BrowseTMBilling(); });
}

TEST_F(TMBillingTest, TheInsertHandsTheJobToTheInvoiceFormAndKeepsTheBatch) {
  {
    Script s;
    s.expectWindow("Time & Material Job Billings")
        .press("?InsertTM")
        .expectMessage("Please first select an accounts receivable invoice batch.", "No AR Invoice Batch Identifited",
                       ICON::Information)
        .answer(BUTTON::OK)
        .press("?Close");
    runWithScript(s, [] { BrowseTMBilling(); });
  }
  // The script never chooses a batch. Once this one exists, Insert takes it by itself and stores
  // its number in SYSTEMS.
  company.addBatch(4, "Time and Material");
  // The replacement is tied to this object, so it has to be alive while the script runs.
  const abc::StandInProcedure form(CRV_PROCEDURE_AS(invoiceStandIn, "UpdateARInv"));
  Script s;
  s.expectWindow("Time & Material Job Billings").pickRow("?Jobs", "zeta works").press("?InsertTM").press("?Close");
  runWithScript(s, [] { BrowseTMBilling(); });
  EXPECT_EQ(seenJob, "20");
  EXPECT_EQ(seenAmount, d("3000"));
  EXPECT_EQ(seenBatch, "4");
  // A job left here would still be waiting when an invoice form is next opened for some other
  // purpose.
  EXPECT_TRUE(INVMOD.TMBillingJobID.blank());
  EXPECT_EQ(company.count("SYSTEMS", "\"TMBillingBatchID\" = 4"), 1);
}

// The billing through the trade invoice form itself: the job's customer, income account and
// one line for what is left to bill; a repeating batch's next invoice closes the form and the
// clerk is told where the invoice went; a cancelled billing leaves nothing behind.
TEST_F(TMBillingTest, TheInvoiceFormBillsWhatIsLeftOfTheContract) {
  registerInvoiceRelations();  // as the program starts: an invoice given up takes its lines
  const Long customer = addLoftsJob();
  struct Case {
    Byte repeating;
    const char* button;
    bool reminded;
    int invoices;
  };
  for (const Case c : {Case{1, "?OK", true, 1}, Case{0, "?OK", false, 1}, Case{1, "?Cancel", false, 0}}) {
    SCOPED_TRACE(std::string(c.button) + (c.repeating ? " repeating" : " single"));
    // Rows from the previous case would spoil the exact counts below, so both tables are emptied
    // before each round.
    company.exec("DELETE FROM \"ARDETB\"");
    company.exec("DELETE FROM \"ARINVB\"");
    company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = " + std::to_string(c.repeating));
    Script s;
    // The job already has 12,624.01 billed, so the unbilled-only filter, on by default, would hide
    // it.
    s.expectWindow("Time & Material Job Billings")
        .check("?UnbilledOnly", false)
        .pickRow("?Jobs", "24-101")
        .press("?InsertTM")
        .expectWindow("Adding a Trade Invoice in Batch (4) Time and Material")
        .expectText("?LOCALCUSTOMERNAME", "Marlow Street Lofts")
        .expectText("?ARIB:JobID", "24-101")
        .expectText("?ARIB:IncomeAccount", "4000")
        .expectRows("?Browse:1", 1)
        .expectRow("?Browse:1", 1, {"BILL", "T&M Billing", "1.00", "173,875.9900", "173,875.99", "T"})
        .expectText("?ARIB:PreTaxAmount", "173,875.99")
        .expectText("?NETINVOICEAMOUNT", "173,875.99")
        .press(c.button);
    // Only OK in a repeating batch brings the reminder. There the form would otherwise go on to a
    // next invoice, whereas a single invoice or a cancel returns straight to the list.
    if (c.reminded) {
      s.expectMessage("The invoice you just entered has been placed in |Accounts Receivable Invoice Batch number 4 "
                      "(Time and Material).||You may now go to the Accounts Receivable Invoices |menu option to "
                      "edit, proof list, and post this batch |of invoices.",
                      "Invoice Processing Reminder", ICON::Information)
          .answer(BUTTON::OK);
    }
    s.expectWindow("Time & Material Job Billings").press("?Close");
    runWithScript(s, [] { BrowseTMBilling(); });
    // The stage ends at 0 after the reminder and at 1 otherwise, but the close flag must be down
    // in every case before the next round opens the form.
    EXPECT_EQ(INVMOD.TMBillingStage, c.reminded ? 0 : 1);
    EXPECT_EQ(INVMOD.TMBillingCloseForm, 0);
    std::vector<ARINVB_Rec> invoices;
    std::vector<ARDETB_Rec> lines;
    // The result has to be checked, because a failed read would leave the vector empty and look
    // just like the cancelled case, which expects no rows.
    ASSERT_FALSE(db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) { invoices.push_back(i); }).failed());
    ASSERT_FALSE(db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) { lines.push_back(l); }).failed());
    ASSERT_EQ(invoices.size(), static_cast<std::size_t>(c.invoices));
    // Being fatal, this also protects lines.front() below, which must not be called on an empty
    // vector.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.invoices)) << "the line goes with its invoice";
    for (const ARINVB_Rec& i : invoices) {
      EXPECT_EQ(i.BatchNo.clip(), "4");
      EXPECT_EQ(i.JobID.clip(), "24-101");
      EXPECT_EQ(i.IncomeAccount.clip(), "4000");
      EXPECT_EQ(i.CustomerID, customer);
      EXPECT_EQ(Decimal(i.Amount), d("173875.99"));
      const ARDETB_Rec& l = lines.front();
      EXPECT_EQ(l.InvoiceID, i.InvoiceID);
      EXPECT_EQ(l.ItemID.clip(), "BILL");
      EXPECT_EQ(l.Description.clip(), "T&M Billing");
      EXPECT_EQ(Decimal(l.Quantity), d("1"));
      EXPECT_EQ(Decimal(l.UnitPrice), d("173875.99"));
      EXPECT_EQ(Decimal(l.Amount), d("173875.99"));
      EXPECT_EQ(l.Taxable, 1);
      EXPECT_EQ(l.GLAccount.clip(), "4000");
      EXPECT_EQ(l.IncomeAccount.clip(), "4000");
    }
  }
}

// A billing whose session is killed while its invoice form is open, or at moments of its OK,
// leaves the whole invoice or nothing once the batch list has opened: the line the open form
// showed goes with the session, and no invoice is made up for it.
TEST_F(TMBillingTest, AKilledBillingLeavesTheWholeInvoiceOrNothing) {
  registerInvoiceRelations();
  // As the program starts: new invoices' numbers are held in the session's name.
  abc::SetNumberHolders(sessionMark, [](std::string_view mark) { return sessionGone(mark); });
  addLoftsJob();
  // Stops with the form open and its line on screen, and returns the same Script so that the
  // caller can add the kill point and the closing steps.
  const auto billing = [](Script& s) -> Script& {
    return s.expectWindow("Time & Material Job Billings")
        .check("?UnbilledOnly", false)
        .pickRow("?Jobs", "24-101")
        .press("?InsertTM")
        .expectWindow("Adding a Trade Invoice in Batch (4) Time and Material")
        .expectRow("?Browse:1", 1, {"BILL", "T&M Billing", "1.00", "173,875.9900", "173,875.99", "T"});
  };
  const auto listOpened = [] {
    Script s;
    s.expectWindow("Accounts Receivable Invoices").press("?Close");
    runWithScript(s, [] {
      GLOBALREQUEST = 0;
      BrowseARBatch();
    });
  };
  // -1: with the form open; else that many microseconds after OK.
  for (const int at : {-1, 0, 300, 1000, 3000, 10000, 100000}) {
    SCOPED_TRACE("killed at " + std::to_string(at));
    // Earlier rounds may have saved an invoice that stays in the table, so each round is judged by
    // the difference. If 2 were there and 3 are now, this round saved one.
    const std::int64_t invoices = company.count("ARINVB");
    // Calling mark reports that the form is open, and the delay is counted from there. For -1 the
    // script needs no further steps because the session ends at that point.
    const auto session = [&](const std::function<void()>& mark) {
      Script s;
      billing(s).run([&] { mark(); });
      if (at >= 0) s.press("?OK").expectWindow("Time & Material Job Billings").press("?Close");
      runWithScript(s, [] { BrowseTMBilling(); });
    };
    // A session that never reached the mark would leave nothing behind and pass the checks below
    // without testing anything.
    ASSERT_TRUE(at < 0 ? killedInside(session) : killedAfter(session, at)) << "the session never got there";
    listOpened();
    const std::int64_t whole = company.count("ARINVB") - invoices;
    // A timed kill may fall before, during or after the save, so both results are allowed. Only
    // the kill with the form open has a fixed answer, checked next.
    EXPECT_TRUE(whole == 0 || whole == 1);
    if (at < 0) {
      EXPECT_EQ(whole, 0) << "a form killed open saves nothing";
    }
    EXPECT_EQ(company.count("ARDETB"), company.count("ARINVB")) << "one line to each invoice";
    // Equal totals alone could hide a stray line balanced by an invoice without one, so lines
    // without an invoice are looked for separately.
    EXPECT_EQ(company.count("ARDETB", "\"InvoiceID\" NOT IN (SELECT \"InvoiceID\" FROM \"ARINVB\")"), 0);
    EXPECT_EQ(company.count("ARINVB", "\"CustomerID\" = 0"), 0) << "no invoice made up";
  }
}

}  // namespace
}  // namespace invtest
