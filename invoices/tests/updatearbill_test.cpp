/*
 * Plays scripted entry sessions against the billing form and checks what they leave in the
 * company's files, the invoice counter and the global buffers. Each test queues its keystrokes and
 * expected windows in a Script, and run sets the invoice type and request before calling the form.
 * The outcome comes back through GLOBALRESPONSE and ARIB; readBilling then replaces ARIB with the
 * stored row, so the later checks see what was saved and not what was on screen. Progress billings
 * are covered first, with their customer lookup and invoice numbers, then retention billings,
 * whose fixture adds three invoices with retention to the same job.
 */
#include "invoices/updatearbill.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

// Builds amounts from text, so the expected values are exact decimals and not rounded binary
// fractions.
Decimal d(const char* text) { return Decimal::fromText(text); }

// Fixture for a billing entered into batch 1 for Acme Builders and job J1, with 1005 as the next
// automatic invoice number.
class BillingFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company.addAccount("1200", "R", "Receivables");
    company.setAccounts("4900", "4100", "1200");
    company.setNumbering(1005, true);
    customer = company.addCustomer("Acme Builders");
    // The figures expected below rest on these: a contract of 10,000.00, of which 2,500.00 or 25%
    // is billed, with 10% held back as retention.
    company.addJob("J1", "Main Street", customer, d("10000"), d("2500"), 10);
    company.addBatch(1, "Billing");
    // ARB and INVMOD are globals shared by all the tests of the program, so they are filled afresh
    // here. The batch number and description show up in the window titles the scripts expect.
    CLEAR(ARB);
    ARB.BatchID = 1;
    ARB.Description = "Billing";
    INVMOD = InvoiceModGroup{};
  }

  // Type 2 opens a progress billing and type 3 a retention billing. ARIB is cleared only for an
  // insert; with another request the form would get whatever record the buffer holds, so the
  // caller would have to load it first.
  void run(Script& s, Byte type, Long request = InsertRecord) {
    runWithScript(s, [type, request] {
      INVMOD.InvoiceType = type;
      GLOBALREQUEST = request;
      if (request == InsertRecord) CLEAR(ARIB);
      UpdateARBill();
    });
  }

  // The billing read back by its id.
  bool readBilling(Long id) {
    // Reads into the same ARIB the form used, overwriting what it left there. The id is a copy, so
    // a caller may pass ARIB.InvoiceID itself. The result is false when no such row is stored.
    OPEN(ARINVB);
    ARIB.InvoiceID = id;
    const bool found = GET(ARINVB, ARIB.KEYINVOICEID);
    CLOSE(ARINVB);
    return found;
  }

  Company company;
  Long customer = 0;
};

// 40% of 10,000.00 is 4,000.00 in total; less the 2,500.00 billed before, this billing is
// 1,500.00. Retention at 10% is 150.00, which leaves 1,350.00 net.
TEST_F(BillingFormTest, AProgressBillingFollowsThePercentCompleteAndTakesTheNextNumber) {
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expectText("?ARIB:InvoiceNo", "1005")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .expectText("?ARIB:SalesRep", "Sam Seller")
      .expectText("?CurrentContract", "10,000.00")
      .expectText("?PercentBilled", "25.00%")
      .type("?ARIB:PercentBilled", "40")
      .expectText("?TotalBilling", "4,000.00")
      .expectText("?ARIB:Amount", "1,500.00")
      .expectText("?ARIB:Retention", "150.00")
      .expectText("?NetInvoiceAmount", "1,350.00")
      .press("?OK");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(INVMOD.InvoiceAdded, 1);
  // Taken before the read, while ARIB still holds the record the form saved.
  const Long id = ARIB.InvoiceID;
  ASSERT_TRUE(readBilling(id));
  EXPECT_EQ(ARIB.Type, 2);
  EXPECT_EQ(ARIB.InvoiceNo.clip(), "1005");
  EXPECT_EQ(Decimal(ARIB.Amount), d("1500"));
  EXPECT_EQ(Decimal(ARIB.Retention), d("150"));
  EXPECT_EQ(ARIB.GLAccount.clip(), "4000");
  EXPECT_EQ(ARIB.BatchNo.clip(), "1");
  // The billing was saved under the proposed 1005, so the counter moves on by one.
  EXPECT_EQ(company.nextInvoice(), 1006u);
}

// 2,500.00 billed before plus 7,600.00 makes 10,100.00, which is over the contract, so the save
// asks first. No returns to the form with nothing lost. At 100% the amount becomes 10,000.00 less
// 2,500.00, or 7,500.00; the total then equals the contract and the second OK brings no question.
TEST_F(BillingFormTest, OverBillingAsksAndAHundredPercentDoesNot) {
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .type("?ARIB:Amount", "7600")
      .press("?OK")
      .expectBeep()
      .expectMessage("The 'Total Billings' amount of $10100.00 |for this job exceeds the Current Contract amount of "
                     "|$10000.00.||Do you wish to save the billing anyway?",
                     "Confirm OverBilling", ICON::Question)
      .answer("&No")
      .type("?ARIB:PercentBilled", "100")
      .expectText("?ARIB:Amount", "7,500.00")
      .press("?OK");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  ASSERT_TRUE(readBilling(ARIB.InvoiceID));
  EXPECT_EQ(Decimal(ARIB.Amount), d("7500"));
}

// An unknown name opens the customer list. Closing it without a choice puts the focus back on the
// entry, and cancelling leaves no billing and the counter where it was.
TEST_F(BillingFormTest, ANameThatMatchesNobodyNeverPicksACustomer) {
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", "ZZZ")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expectFocus("?EnteredCustomer")
      .press("?Cancel");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(company.count("ARINVB"), 0);
  EXPECT_EQ(company.nextInvoice(), 1005u);
}

// The clerk types part of a name no active customer has; the customer list that opens is
// closed, and the clerk goes on into the name list. Reaching the list reads the typed text once
// more, this time over every customer, inactive ones too.
TEST_F(BillingFormTest, TheNameListReadsTheTypedTextWhenTheFocusReachesIt) {
  const Long oldTown = company.addCustomer("Old Town Glass");
  // Made inactive so that the first lookup, over active customers, fails and only the wider one
  // from the name list can find it.
  company.exec("UPDATE \"ARCUST\" SET \"Active\" = 0 WHERE \"CustomerID\" = " + std::to_string(oldTown));
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", "old t")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expectFocus("?EnteredCustomer")
      .expectText("?EnteredCustomer", "OLD T")
      .press("?LocalCustomerName")
      .expectMessage("Old Town Glass has been marked inactive!", "Inactive Customer Selected", ICON::Information)
      .answer(BUTTON::OK)
      .expectText("?EnteredCustomer", std::to_string(oldTown))
      .expectText("?LocalCustomerName", "Old Town Glass")
      .run([oldTown] { EXPECT_EQ(ARIB.CustomerID, oldTown); })
      // The text is taken now: leaving the list and coming back reads nothing again.
      .press("?ARIB:JobID")
      .press("?LocalCustomerName")
      .press("?Cancel");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  // The customer taken stays in the drop list's names although inactive.
  bool listed = false;
  // Queue entries are numbered from 1, so the loop runs up to and including RECORDS().
  for (int i = 1; i <= MOD.CustomerNames->RECORDS(); ++i) listed |= MOD.CustomerNames->entry(i).CustomerID == oldTown;
  EXPECT_TRUE(listed);
}

// Text that names nobody at all, read as the focus reaches the name list, never takes a
// customer: not even one whose number a made-up "nobody" number could be.
TEST_F(BillingFormTest, TextNamingNobodyOnTheNameListOpensTheCustomerListAndTakesNoOne) {
  // Added directly and not through addCustomer, because this test needs to choose the customer's
  // number itself.
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 65532;
    ARC.CustomerName = "Zulu Rentals";
    ARC.Active = 1;
  });
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", "qqq")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .press("?LocalCustomerName")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expectFocus("?EnteredCustomer")
      .expectText("?LocalCustomerName", "")
      .run([] { EXPECT_EQ(ARIB.CustomerID, 0); })
      // An emptied entry names nobody either: nothing is taken and nothing opens.
      .type("?EnteredCustomer", "")
      .expectText("?LocalCustomerName", "")
      .run([] { EXPECT_EQ(ARIB.CustomerID, 0); })
      .press("?Cancel");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(company.count("ARINVB"), 0);
}

TEST_F(BillingFormTest, ADuplicateNumberIsAQuestionAndTheMemoComesFromStoredTexts) {
  // With the third argument true, the script expects a number already issued to be questioned at
  // the save.
  company.setNumbering(1005, true, true);
  const Long posted = company.addPosted(customer, d("10"), DATE(3, 5, 2026));
  // Gives the posted invoice the very number the form will propose. The date is written as the
  // plain number behind the date value, and the message shows it as 3/05/26.
  company.exec("UPDATE \"ARINV\" SET \"InvoiceNo\" = '1005', \"InvoiceDate\" = " + std::to_string(DATE(3, 5, 2026).value) +
               " WHERE \"InvoiceID\" = " + std::to_string(posted));
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .type("?ARIB:Amount", "100")
      .press("?OK")
      .expectBeep()
      .expectMessage("Invoice Number 1005 has already been issued|to Customer (" + std::to_string(customer) +
                         ") Acme Builders.|The invoice was dated 3/05/26.||Would you like to keep this invoice "
                         "number?",
                     "Duplicate Invoice Warning", ICON::Information)
      .answer("&No")
      .expectFocus("?ARIB:InvoiceNo")
      .type("?ARIB:InvoiceNo", "A-77")
      .press("?OK");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  ASSERT_TRUE(readBilling(ARIB.InvoiceID));
  EXPECT_EQ(ARIB.InvoiceNo.clip(), "A-77");
  // The No took no number, and the typed one leaves the counter: no number is lost.
  EXPECT_EQ(company.nextInvoice(), 1005u);
}

// Another user takes the proposed number while the billing is entered: the save gives the
// billing the counter's number, says so, and asks about that number; a No takes none.
TEST_F(BillingFormTest, ANumberTakenMeanwhileIsCheckedAndANoLeavesNoGap) {
  company.setNumbering(1005, true, true);
  const Long posted = company.addPosted(customer, d("10"), DATE(3, 5, 2026));
  // The posted invoice has 1006, not the 1005 first proposed. The duplicate therefore appears only
  // after the save has moved the billing to the counter's new number, which shows that the check
  // is made on the final number.
  company.exec("UPDATE \"ARINV\" SET \"InvoiceNo\" = '1006', \"InvoiceDate\" = " + std::to_string(DATE(3, 5, 2026).value) +
               " WHERE \"InvoiceID\" = " + std::to_string(posted));
  Script s;
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .expectText("?ARIB:InvoiceNo", "1005")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .type("?ARIB:Amount", "100")
      .run([this] { company.setNumbering(1006, true, true); })
      .press("?OK")
      .expectMessage("The automatically assigned Invoice Number will be changed |from 1005 to 1006.",
                     "Invoice Number Change", ICON::Information)
      .answer(BUTTON::OK)
      .expectBeep()
      .expectMessage("Invoice Number 1006 has already been issued|to Customer (" + std::to_string(customer) +
                         ") Acme Builders.|The invoice was dated 3/05/26.||Would you like to keep this invoice "
                         "number?",
                     "Duplicate Invoice Warning", ICON::Information)
      .answer("&No")
      .expectFocus("?ARIB:InvoiceNo")
      .expectText("?ARIB:InvoiceNo", "1006")
      .run([this] {
        // Looks at the files while the form is still open, right after the No: the refused save
        // has neither used up 1006 nor left a row behind.
        EXPECT_EQ(company.nextInvoice(), 1006u);
        EXPECT_EQ(company.count("ARINVB"), 0);
      })
      .press("?OK")
      .expectBeep()
      .expectMessage("Invoice Number 1006 has already been issued|to Customer (" + std::to_string(customer) +
                         ") Acme Builders.|The invoice was dated 3/05/26.||Would you like to keep this invoice "
                         "number?",
                     "Duplicate Invoice Warning", ICON::Information)
      .answer("&Yes");
  run(s, 2);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  ASSERT_TRUE(readBilling(ARIB.InvoiceID));
  EXPECT_EQ(ARIB.InvoiceNo.clip(), "1006");
  // On the second OK the field already shows 1006, so no change of number is announced and only
  // the duplicate is asked about. Yes keeps the number, and only then does the counter move.
  EXPECT_EQ(company.nextInvoice(), 1007u);
}

// Adds to the billing fixture three invoices of J1 with 100, 200 and 300 of retention still to
// bill, 600.00 together.
class RetentionBillingTest : public BillingFormTest {
 protected:
  void SetUp() override {
    // Has to come first: GoogleTest calls only this override, and the invoices below need the
    // customer and job that the base sets up.
    BillingFormTest::SetUp();
    a = company.addRetained(customer, "J1", d("100"), 2);
    b = company.addRetained(customer, "J1", d("200"), 2);
    c = company.addRetained(customer, "J1", d("300"), 1);
  }
  Long a = 0, b = 0, c = 0;
};

// 300.00 is half of the 600.00 outstanding, so the form offers to bill 50% of each invoice: 50,
// 100 and 150, which add up to the 300.00 typed.
TEST_F(RetentionBillingTest, APartialBillingSplitsWithTheRemainderLastAndWritesItsLines) {
  Script s;
  s.expectWindow("Adding a Retention Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .expectText("?FinalRetentionBilled", "600.00")
      .expectRows("?RetentionList", 3)
      .type("?FinalRetentionBilled", "300")
      .expectMessage("You have selected to bill for 50.00% of the|remaining retention on this job. Would you |like to "
                     "reconcile 50.00% of the outstanding |retention on each the invoices below?",
                     "Partially Reconcile Billings?", ICON::Question)
      .answer("&Yes")
      .expectText("?TotalRetentionToBeBilled", "300.00")
      .press("?OK");
  run(s, 3);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  const Long id = ARIB.InvoiceID;
  ASSERT_TRUE(readBilling(id));
  EXPECT_EQ(Decimal(ARIB.Amount), d("300"));
  // One line is stored for each invoice that takes a share.
  EXPECT_EQ(company.count("ARRETRECB", "\"InvoiceID\" = " + std::to_string(id)), 3);
  EXPECT_EQ(company.toBePosted(a), d("50"));
  EXPECT_EQ(company.toBePosted(b), d("100"));
  EXPECT_EQ(company.toBePosted(c), d("150"));
}

// Choosing the job marks the whole retention at once, and the files already show 300 for the third
// invoice while the form is open. Typing 700 exceeds the 600 there is, so the entry is refused and
// set to 0.00, and OK with zero only returns to the field.
TEST_F(RetentionBillingTest, CancelGivesBackWhatTheBillingSet) {
  Script s;
  s.expectWindow("Adding a Retention Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .expectText("?FinalRetentionBilled", "600.00")
      .run([this] { EXPECT_EQ(company.toBePosted(c), d("300")); })
      .type("?FinalRetentionBilled", "700")
      .expectMessage("You cannot bill more retention than there is |on the contract.", "Cannot Over Bill Retention",
                     ICON::Information)
      .answer(BUTTON::OK)
      .expectText("?FinalRetentionBilled", "0.00")
      .press("?OK")
      .expectFocus("?FinalRetentionBilled")
      .press("?Cancel");
  run(s, 3);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  // After Cancel the invoices must carry no amount waiting to be posted, or that retention would
  // look taken by a billing that does not exist.
  EXPECT_EQ(company.toBePosted(a), d("0"));
  EXPECT_EQ(company.toBePosted(c), d("0"));
  EXPECT_EQ(company.count("ARRETRECB"), 0);
}

}  // namespace
}  // namespace invtest
