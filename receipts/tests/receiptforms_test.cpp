// The receipt forms' entry aids: the customer-name list, the job typed by name, the date
// calendar, the user's capitalisation of a field, the row menu of the open-invoice list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/module.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crvtest::invoiceRow;
using crvtest::openNewInvoiceReceipt;
using crvtest::runHub;

// The customer-name list is a module global and outlasts a test. Emptying it before and after
// keeps a test from finding the customers of an earlier company. `co` is built before the
// constructor's body runs and destroyed after the destructor's, so the company is there for both.
class ReceiptFormAidsTest : public ::testing::Test {
 protected:
  ReceiptFormAidsTest() {
    (*ar::MOD.CustomerNames).FREE();
    // A second name beginning with "Acme", beside customer 1, Acme Builders: typing "acme" is now
    // ambiguous, while "brick" still settles on customer 2.
    TestCompany::add(ARCUST, [] {
      ARC.CustomerID = 3;
      ARC.CustomerName = "Acme Roofing";
      ARC.Active = 1;
    });
  }
  ~ReceiptFormAidsTest() override { (*ar::MOD.CustomerNames).FREE(); }
  crvtest::ReceiptCompany co;
};

TEST_F(ReceiptFormAidsTest, AnInvoiceReceiptFindsCustomersByNameAndActsOnTheRowMenu) {
  // The invoice belongs to customer 3, so the row count tells whose invoices are listed: 0 while
  // the name is in doubt and customer 1 is shown, 1 once Acme Roofing is chosen.
  co.invoice(Decimal(80), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 3, "7001");
  const std::string today = FORMAT(static_cast<long>(TODAY()), "@d1");
  Script s;
  // Popup answers count from 1: 3 picks ALL CAPS, so "dep-9" becomes "DEP-9". A fixed date is
  // typed first so that the Today button has something to replace. The amount applies 80.00 to the
  // one invoice; unreconciling brings the total to 0.00, and answer 2, reconcile, brings it back.
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "acme")  // two names start so: the first shown, nothing taken
      .expectFocus("?LocalCustomer")
      .expectText("?EnteredCustomer", "1")
      .expectRows("?InvoiceList", 0)
      .choose("?LocalCustomer", "Acme Roofing")
      .expectText("?EnteredCustomer", "3")
      .expectRows("?InvoiceList", 1)
      .key("?ARRB:DepositRef", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("• small text|   Capitalized Text|   ALL CAPS")
      .answer(3)
      .type("?ARRB:DepositRef", "dep-9")
      .expectText("?ARRB:DepositRef", "DEP-9")
      .type("?ARRB:ReceiptDate", "3/15/2026")
      .press("?Calendar")
      .expectWindow("Select a Date")
      .press("?Today")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .expectText("?ARRB:ReceiptDate", today)
      .type("?ARRB:Amount", "80.00")
      .pickRow("?InvoiceList", 1)
      .key("?InvoiceList", KEY::MouseRight)
      .expectPopup("&View Details of Highlighted Invoice|&Reconcile Highlighted Invoice|&Unreconcile Highlighted "
                   "Invoice|&Change Payment Data for Highlighted Invoice")
      .answer(3)  // unreconcile what the distribution applied
      .expectText("?ReceivedTotal", "0.00")
      .key("?InvoiceList", KEY::MouseRight)
      .expectPopup()
      .answer(2)
      .expectText("?ReceivedTotal", "80.00")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  // The saved row must carry both the customer chosen from the list and the reference in capitals,
  // so the change of case has to reach the file, not just the screen.
  EXPECT_EQ(co.company.count("ARRCPTB", "\"CustomerID\" = 3 AND \"DepositRef\" = 'DEP-9'"), 1);
  EXPECT_GE((*ar::MOD.CustomerNames).RECORDS(), 3) << "the hub filled the name list";
}

TEST_F(ReceiptFormAidsTest, AJobBillingReceiptTakesAJobTypedByNameAndItsCustomer) {
  co.invoice(Decimal(500), Decimal(0), crvtest::kNoExpiry, "J100", Decimal(50), "1200", 1, "7100");
  Script s;
  // One entry does it all: the typed text turns into the job's number, the customer is filled in,
  // the invoice is listed and the focus moves on to the amount.
  openNewInvoiceReceipt(s)
      .check("?ARRB:ProgressBillingReceipt", true)
      .type("?ARRB:JobID", "main s")
      .expectText("?ARRB:JobID", "J100")
      .expectText("?EnteredCustomer", "1")
      .expectRows("?InvoiceList", 1)
      .expectFocus("?ARRB:Amount")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
}

TEST_F(ReceiptFormAidsTest, AMiscReceiptFindsCustomersByNameAndKeepsTheSourcesCase) {
  Script s;
  // With KEY::None no key closes the entry, so the press on the list is what has the name looked
  // up. "brick" fits one customer and is taken at once, unlike "acme". Popup answer 2 is
  // Capitalized Text.
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?EnteredCustomer", "brick", KEY::None)
      .press("?LocalCustomer")  // the name list reads what was typed first
      .expectText("?LocalCustomer", "Brick & Co")
      .expectText("?EnteredCustomer", "2")
      .choose("?ReceiptSource", 2)
      .key("?ARRB:MiscSource", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup()
      .answer(2)
      .type("?ARRB:MiscSource", "scrap dealer")
      .expectText("?ARRB:MiscSource", "Scrap Dealer")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

// Text that starts no customer's name opens the customer list, never a made-up number: a
// customer whose number that could have been is not taken behind the clerk's back.
TEST_F(ReceiptFormAidsTest, ANameThatStartsNoCustomersNameOpensTheCustomerList) {
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 65532;
    ARC.CustomerName = "Zulu Rentals";
    ARC.Active = 1;
  });
  TestCompany::add(USERFILE, [] { USR.UserID = "ABC"; });  // the customer list reads the user
  Script s;
  // Closing the list without a choice puts the focus back on the entry field with no customer name
  // shown, so the clerk can type again.
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "qqq")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .expectFocus("?EnteredCustomer")
      .expectText("?LocalCustomer", "")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
}

}  // namespace

namespace {

// Puts a small file at the company's path for that name and returns the path, ready to be dropped
// on a form. The content is not checked, so plain text under a .pdf name will do.
std::string makeFile(const crv::TestCompany& company, const std::string& name) {
  const std::string path = company.file(name);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f) {
    std::fputs("scan", f);
    std::fclose(f);
  }
  return path;
}

// A new receipt's notes and attachments belong to its reserved number; OK keeps them (the
// tabs marked), abandoning a new receipt takes them away with it.
TEST_F(ReceiptFormAidsTest, NotesAndAttachmentsOfANewReceiptStayWithItOnlyWhenItIsSaved) {
  const std::string scan = makeFile(co.company, "deposit slip.pdf");
  // Both passes share one company and the cancelled one goes first, so the later count of exactly
  // 1 also shows that nothing of the abandoned receipt stayed. In the other order the saved rows
  // would still be there when the cancelled pass expects 0.
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "cancelled");
    Script s;
    s.expectWindow("Receipts Entry")
        .press("?INSERT:2")
        .expectWindow("Receipt Type")
        .press("?MiscReceipt")
        .expectWindow("Adding a Receipt in Batch (5) Deposits")
        .choose("?ReceiptSource", 2)
        .type("?ARRB:MiscSource", "Scrap dealer")
        .type("?ARRB:Amount", "20.00")
        .type("?ARRB:CreditAccount", "4000")
        .press("?AttachmentsTab")
        .dropFiles("", {scan})
        .expectMessage("Would you like to attach this file|to this receipt?", "Attach?", ICON::Question)
        .answer(1)
        .expectRows("?AttachList", 1)
        .expect("?AttachmentsTab", PROP::FontStyle, FONT::Bold)
        .press("?NotesTab")
        .press("?InsertNote")
        .expectWindow("UPDATENOTES")
        .type("?NOTE:Heading", "Cash")
        .type("?NOTE:Note", "Paid in coins")
        .press("?OK")
        .expectWindow("Adding a Receipt in Batch (5) Deposits")
        .expectRows("?NoteList", 1)
        .expect("?NotesTab", PROP::FontStyle, FONT::Bold);
    if (save) {
      // Saving brings the form up again for another receipt, so a Cancel is needed to get out.
      // That abandons a second new receipt and must leave the saved one's note and file alone.
      s.press("?OK").expectWindow("Adding a Receipt in Batch (5) Deposits").press("?Cancel");
    } else {
      s.press("?Cancel");
    }
    s.expectWindow("Receipts Entry").press("?CLOSE");
    runHub(s);
    // A saved receipt's image must point at a number on file. After a cancel the same subquery
    // would find nothing even if an image had been left behind, so there the filter takes in
    // images under whatever number other than 0.
    const std::string owned = save ? "IN (SELECT \"ReceiptNumber\" FROM \"ARRCPTB\")" : "<> 0";
    EXPECT_EQ(co.company.count("IMAGES", "\"Type\" = 'ARRcptB' AND \"NumericID\" " + owned), save ? 1 : 0);
    EXPECT_EQ(co.company.count("NOTES", "\"FileName\" = 'ARRcptB'"), save ? 1 : 0);
  }
}

}  // namespace

namespace {

// "More..." lays the customer's address out with the fax label spaced by whether a second
// address line is there.
TEST_F(ReceiptFormAidsTest, MoreShowsTheCustomersAddressAndNumbers) {
  // The trailing blank in 'Springfield ' has to be trimmed before the comma goes on, as the
  // expected message shows.
  co.company.exec("UPDATE \"ARCUST\" SET \"Address\" = '1 Main St', \"City\" = 'Springfield ', \"State\" = 'IL', "
                  "\"Zip\" = '62701', \"Phone\" = '555-0100', \"Fax\" = '555-0101' WHERE \"CustomerID\" = 1");
  co.company.exec("UPDATE \"ARCUST\" SET \"Address\" = '9 Kiln Rd', \"Address2\" = 'Unit 4', \"City\" = 'Joliet', "
                  "\"State\" = 'IL', \"Zip\" = '60431', \"Phone\" = '555-0200', \"Fax\" = '' WHERE \"CustomerID\" = 2");
  Script s;
  // Without a second address line six blanks follow "Fax:"; with "Unit 4" there are three, and the
  // label stays although the number is empty. The doubled bar leaves a blank line between address
  // and numbers.
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .press("?More")
      .expectMessage("Acme Builders|1 Main St|Springfield, IL  62701||Phone: 555-0100|Fax:      555-0101",
                     "Additional Customer Info")
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?EnteredCustomer", "2")
      .press("?More")
      .expectMessage("Brick & Co|9 Kiln Rd|Unit 4|Joliet, IL  60431||Phone: 555-0200|Fax:   ")
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

}  // namespace
