/*
 * Runs the invoice type choice, the commission form, the tax breakdown, the batch date change and
 * the finance charge billing under scripted input, then checks what they left behind. The windows
 * take their input from shared globals rather than arguments, so a test first fills buffers such
 * as INVMOD, ARIB or TAGQUE, or adds rows to the company. It then builds a Script and passes it to
 * runWithScript with a lambda that opens the window. Results are read from the same globals or
 * counted in the tables. Since the globals outlive a test, each test must set the ones it relies
 * on.
 */
#include "invoices/billingwindows.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "reports/testing/books.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

Decimal d(const char* text) { return Decimal::fromText(text); }

class BillingWindowsTest : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so no test shares this object with another.
  // The record buffers and TAGQUE are not part of it.
  Company company;
};

TEST_F(BillingWindowsTest, TheTypeChoiceStartsOnTheBatchDefaultAndEscCancels) {
  struct Case {
    const char* defaultType;
    const char* focus;
    const char* press;
    Byte type;
  };
  // The default only decides where the focus starts; the pressed button decides the type. With "P"
  // the window opens on Progress, yet pressing Retention stores 3. A blank default starts on
  // Trade.
  for (const Case& c : {Case{"P", "?Progress", "?Retention", 3}, Case{"T", "?Trade", "?Trade", 0},
                        Case{"", "?Trade", "?Progress", 2}}) {
    INVMOD.BatchDefaultType = c.defaultType;
    INVMOD.InvoiceTypeCancelled = 0;
    // 9 is none of the expected types, so a match below proves that the window itself wrote the
    // value.
    INVMOD.InvoiceType = 9;
    Script s;
    s.expectWindow("Invoice Type").expectFocus(c.focus).press(c.press);
    runWithScript(s, [] { SelectInvBill(); });
    EXPECT_EQ(INVMOD.InvoiceType, c.type);
    EXPECT_EQ(INVMOD.InvoiceTypeCancelled, 0);
  }
  // Esc must leave this 2 alone and raise only the cancelled flag. A caller therefore has to test
  // the flag, because the type still looks like a valid choice.
  INVMOD.InvoiceType = 2;
  Script s;
  s.expectWindow("Invoice Type").key(KEY::Esc);
  runWithScript(s, [] { SelectInvBill(); });
  EXPECT_EQ(INVMOD.InvoiceTypeCancelled, 1);
  EXPECT_EQ(INVMOD.InvoiceType, 2);
}

// Percent and amount each recalculate the other from the base of 1,000.00. The employee's rate of
// 4 gives 40.00, typing 5 percent gives 50.00, and typing an amount of 75 gives 75 / 1000 =
// 7.5000%.
TEST_F(BillingWindowsTest, CommissionLinesWorkOutAmountPercentAndBase) {
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 5;
    PRE.FullName = "Rita Sales";
    PRE.Commission = 1;
    PRE.CommissionRate = 4;
  });
  // Only the buffer is filled and no ARINVB row is added. The form takes the base and the job from
  // here, which is how 'J1' reaches the saved line although ARIC never gets a job below.
  CLEAR(ARIB);
  ARIB.InvoiceID = 41;
  ARIB.CommissionableAmount = d("1000");
  ARIB.JobID = "J1";
  DECIMALVARIABLE = 0;
  Script s;
  s.expectWindow("Adding a Commission")
      .expectText("?ARIC:Commissionable", "1,000.00")
      .choose("?Employee", "Rita Sales")
      .expectText("?ARIC:CommissionAmount", "40.00")
      .type("?ARIC:CommissionPercent", "5")
      .expectText("?ARIC:CommissionAmount", "50.00")
      .type("?ARIC:CommissionAmount", "75")
      .expectText("?ARIC:CommissionPercent", "7.5000%")
      .press("?OK");
  runWithScript(s, [] {
    CLEAR(ARIC);
    ARIC.InvoiceID = 41;
    GLOBALREQUEST = InsertRecord;
    UpdateARInvC();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(company.count("ARINVC", "\"InvoiceID\" = 41 AND \"EmployeeID\" = 5 AND \"InvoicePosted\" = 0 AND "
                                    "\"JobID\" = 'J1'"),
            1);
}

// Tax1 goes with the state and Tax2 to Tax4 with Local1 to Local3. Tax3 stays zero after the
// CLEAR, so four possible taxes give three rows and MTA, the third local, moves up to row 3.
TEST_F(BillingWindowsTest, TheTaxBreakdownNamesTheStateAndLeavesOutZeroTaxes) {
  TestCompany::add(ARTCODE, [] {
    ART.TaxCode = "TXC";
    ART.StateID = "TX";
    ART.Local1 = "CITY";
    ART.Local3 = "MTA";
  });
  TestCompany::add(ARTITEM, [] {
    ARTI.LocalID = "CITY";
    ARTI.Description = "Austin City";
  });
  TestCompany::add(ARTITEM, [] {
    ARTI.LocalID = "MTA";
    ARTI.Description = "Transit";
  });
  CLEAR(ARIB);
  ARIB.TaxCode = "TXC";
  ARIB.TaxRate1 = 6.25;
  ARIB.Tax1 = d("62.50");
  ARIB.TaxRate2 = 1;
  ARIB.Tax2 = d("10");
  // An amount without a rate still earns its row; the rate column is then blank rather than 0.00%.
  ARIB.Tax4 = d("5");
  Script s;
  s.expectWindow("Tax Breakdown")
      .expectRows("?List", 3)
      .expectRow("?List", 1, {"Texas", "6.25%", "62.50"})
      .expectRow("?List", 2, {"Austin City", "1.00%", "10.00"})
      .expectRow("?List", 3, {"Transit", "", "5.00"})
      .press("?OK");
  runWithScript(s, [] { TaxBreakout(); });
  // A code that is not found comes back unchanged, so the breakdown always has something to show.
  // The lookup ignores case and knows Canadian provinces too.
  EXPECT_EQ(stateName("ZZ"), "ZZ");
  EXPECT_EQ(stateName("on"), "Ontario");
  // No tax at all: no window.
  CLEAR(ARIB);
  Script none;
  runWithScript(none, [] { TaxBreakout(); });
}

TEST_F(BillingWindowsTest, DateChangeMovesTheTaggedBatchesAndRefusesAMissingDate) {
  // The second date is 30 days after June 1, which is July 1. Adding two months gives August 1 and
  // September 1, while the third date, which is not set, must stay 0 instead of becoming a date
  // two months after zero.
  const Date day = DATE(6, 1, 2026);
  const Long moved = company.addBatchInvoice(1, 12, day, day + 30);
  const Long untouched = company.addBatchInvoice(2, 12, day, day + 30);
  company.addBatch(1, "One");
  company.addBatch(2, "Two");
  // The window works on the batches tagged in this global queue. Emptying it first keeps leftover
  // tags out, so batch 1 is the only one changed and batch 2 serves as the control.
  TAGQUE.FREE();
  TAGQUE.buffer().ID = 1;
  TAGQUE.ADD();
  {
    Script s;
    s.expectWindow("Invoice Date Change")
        .choose("?ChangeType", "Change to a specific date")
        .expect("?NewDate", PROP::Visible, 1)
        .expect("?Days", PROP::Visible, 0)
        .type("?NewDate", "")  // the window keeps the choices of its last opening
        .press("?OK")
        .expectMessage("Please enter the date the invoice dates are to be changed to.", "Invoice Date Change",
                       ICON::Exclamation)
        .answer(BUTTON::OK)
        .choose("?ChangeType", "Add a number of months to each invoice date")
        .expectText("?Days:Prompt", "Number of Months to Add")
        .type("?Days", "2")
        .press("?OK")
        .expectMessage("The invoice dates in the tagged batches |have been modified.", "Process Complete", ICON::Tick)
        .answer(BUTTON::OK);
    runWithScript(s, [] { DateChangeLimits(); });
  }
  EXPECT_EQ(company.invoiceDates(moved), (std::vector<Long>{DATE(8, 1, 2026), DATE(9, 1, 2026), 0}));
  EXPECT_EQ(company.invoiceDates(untouched)[0], day);
  // The choices outlive the window.
  Script again;
  again.expectWindow("Invoice Date Change").expectText("?Days:Prompt", "Number of Months to Add").press("?Cancel");
  runWithScript(again, [] { DateChangeLimits(); });
  // The tag would otherwise stay in the global queue for whichever test runs next.
  TAGQUE.FREE();
}

TEST_F(BillingWindowsTest, FinanceChargesCountOnlyWhatWasWrittenAndAskBeforeBillingTheMonthAgain) {
  company.addBatch(7, "Finance");
  const Long c = company.addCustomer("Late Payer", d("18"), d("1000"));
  company.addPosted(c, d("1000"), TODAY() - 10);
  {
    Script s;
    s.expectWindow("Finance Charge Billing")
        .expectText("?Batch", "7")
        .expectText("?ARB:Description", "Finance")
        .press("?Proceed")
        .expectMessage("One finance charge billing invoice was created in batch 7.", "Process Complete")
        .answer(BUTTON::OK);
    runWithScript(s, [] { FinanceChargeBill(); });
    // The response is RequestCancelled even though an invoice was created, so it cannot tell a
    // caller whether anything was billed. The row count below does that.
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  }
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '7'"), 1);
  {
    // This round depends on the invoice written by the first one, which makes the customer count
    // as already billed this month. Answering No must leave the count at 1.
    Script s;
    s.expectWindow("Finance Charge Billing")
        .press("?Proceed")
        .expectMessage("One customer has already been billed a finance charge this month.|Do you wish to bill the "
                       "same overdue amounts again?",
                       "Finance Charges Already Billed", ICON::Question)
        .answer("&No")
        .expectMessage("No finance charge billing invoices were created.", "No Billings Created")
        .answer(BUTTON::OK);
    runWithScript(s, [] { FinanceChargeBill(); });
  }
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '7'"), 1);
}

// A batch numbered past three digits, typed as a person types it: the entry takes it whole
// and shows it, and the message names it, without a thousands comma.
TEST_F(BillingWindowsTest, TheFinanceChargeBatchIsTakenShownAndNamedWhole) {
  company.addBatch(7, "Finance");
  // With two batches present the window still starts on 7, so reaching 1201 depends on the typed
  // keys replacing that entry completely.
  company.addBatch(1201, "December charges");
  const Long c = company.addCustomer("Late Payer", d("18"), d("1000"));
  company.addPosted(c, d("1000"), TODAY() - 10);
  // Taken after the seeding and before the window opens, so that the comparison at the end covers
  // the billing alone.
  const crvtest::Books before = crvtest::readBooks();
  Script s;
  s.expectWindow("Finance Charge Billing")
      .expectText("?Batch", "7")
      .typeKeys("?Batch", "1201")
      .expectText("?Batch", "1201")
      .expectText("?ARB:Description", "December charges")
      .press("?Proceed")
      .expectMessage("One finance charge billing invoice was created in batch 1201.", "Process Complete")
      .answer(BUTTON::OK);
  runWithScript(s, [] { FinanceChargeBill(); });
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1201'"), 1);
  // Counting without a batch filter shows that nothing was also written to batch 7, the entry's
  // starting value.
  EXPECT_EQ(company.count("ARINVB"), 1);
  EXPECT_TRUE(crvtest::booksAgree(&before));
}

}  // namespace
}  // namespace invtest
