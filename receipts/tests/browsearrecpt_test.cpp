#include "receipts/browsearrecpt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/abc/exports.h"

#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::receipts;
using crvtest::invoiceRow;
using crvtest::runHub;

// An invoice held by receipt `receipt` with 60.00 pending and a 5.00 write-off.
void hold(Long invoice, Long receipt) {
  db::File f(ARINV);
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(ARI);
  ARI.InvoiceID = invoice;
  ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  ARI.CurrentReceipt = receipt;
  ARI.PendingPayments = 60;
  ARI.ReceivedThisReceipt = 60;
  ARI.ReceivedThisReceiptOld = 60;
  ARI.WriteOffThisReceipt = 5;
  ASSERT_TRUE(PUT(ARINV));
}

Long addReceipt(Decimal amount, const std::string& enteredBy = "") {
  crv::TestCompany::add(ARRCPTB, [&] {
    ARRB.BatchID = 5;
    ARRB.CustomerID = 1;
    ARRB.Amount = amount;
    ARRB.ReceiptDate = DATE(4, 2, 2026);
    ARRB.GLAccount = "1000";
    ARRB.ARAccount = "1200";
    ARRB.EnteredBy = enteredBy;
  });
  return ARRB.ReceiptNumber;
}

class ReceiptsHubTest : public ::testing::Test {
 protected:
  crvtest::ReceiptCompany co;
};

TEST_F(ReceiptsHubTest, OpeningFreesOnlyInvoicesWhoseReceiptIsGone) {
  const Long orphan = co.invoice(Decimal(100));
  const Long entering = co.invoice(Decimal(100));
  hold(orphan, 424242);
  const Long reserved = addReceipt(Decimal(0), "XYZ");  // still being entered elsewhere
  hold(entering, reserved);
  Script s;
  s.expectWindow("Receipts Entry").press("?CLOSE");
  runHub(s);
  const ARINV_Rec freed = invoiceRow(orphan);
  EXPECT_EQ(freed.CurrentReceipt, 0);
  EXPECT_EQ(Decimal(freed.PendingPayments), Decimal(0));
  EXPECT_EQ(Decimal(freed.WriteOffThisReceipt), Decimal(0));
  const ARINV_Rec kept = invoiceRow(entering);
  EXPECT_EQ(kept.CurrentReceipt, reserved);
  EXPECT_EQ(Decimal(kept.WriteOffThisReceipt), Decimal(5));
}

TEST_F(ReceiptsHubTest, DeletingAReceiptReleasesItsInvoicesAndRemovesItsNotes) {
  const Long inv = co.invoice(Decimal(100));
  const Long r = addReceipt(Decimal(60));
  hold(inv, r);
  crv::TestCompany::add(ARINVREB, [&] {
    ARIRB.ReceiptNumber = r;
    ARIRB.InvoiceID = inv;
    ARIRB.CustomerID = 1;
    ARIRB.Amount = 60;
  });
  crv::TestCompany::add(NOTES, [&] {
    NOTE.FileName = "ARRcptB";
    NOTE.EntityID = std::to_string(r);
    NOTE.Note = "Dropped off by the site manager";
  });
  Script s;
  s.expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .expectRow("?BROWSE:1", 1, {std::to_string(r), "1", "Acme Builders", "1001"})
      .press("?DELETE:2")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question)
      .answer("&Yes")
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
  EXPECT_EQ(co.company.count("ARINVREB"), 0);
  EXPECT_EQ(co.company.count("NOTES"), 0);
  const ARINV_Rec freed = invoiceRow(inv);
  EXPECT_EQ(freed.CurrentReceipt, 0);
  EXPECT_EQ(Decimal(freed.WriteOffThisReceipt), Decimal(0));
}

TEST_F(ReceiptsHubTest, AnotherUsersProtectedBatchCannotBeTaggedAndShowsItsOwner) {
  crv::TestCompany::add(ARBATCHR, [] {
    ARBR.BatchID = 9;
    ARBR.Description = "Private";
    ARBR.UserID = "XYZ";
    ARBR.Secure = 2;
  });
  Script s;
  s.expectWindow("Receipts Entry")
      .expectRows("?LIST", 2)
      .pickRow("?LIST", 2)
      .expectText("?RECEIPTGROUP", "Unposted Receipts in Highlighted Batch can only be viewed by user XYZ")
      .press("?DASTAG")
      .expectMessage("This batch can only be tagged by user XYZ.", "Unable to Tag Batch", ICON::Information)
      .answer(BUTTON::OK)
      .run([] { EXPECT_EQ(RECORDS(TAGQUE), 0); })
      .press("?DASTAGALL")
      .run([] {
        ASSERT_EQ(RECORDS(TAGQUE), 1);  // every batch but the protected one
        GET(TAGQUE, 1);
        EXPECT_EQ(TAG.ID, 5);
      })
      .press("?CLOSE");
  runHub(s);
}

TEST_F(ReceiptsHubTest, PostingAnEmptyBatchIsRefused) {
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?POSTBUTTON")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage("No receipts have been entered for Posting.", "No Receipts", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runHub(s);
}

TEST_F(ReceiptsHubTest, CopyTakesOnlyMiscellaneousReceiptsAndMoveTakesAll) {
  crv::TestCompany::add(ARBATCHR, [] {
    ARBR.BatchID = 6;
    ARBR.Description = "Second";
    ARBR.UserID = "ABC";
  });
  addReceipt(Decimal(60));  // an invoice receipt
  crv::TestCompany::add(ARRCPTB, [] {
    ARRB.BatchID = 5;
    ARRB.MiscReceipt = 1;
    ARRB.MiscSource = "Scrap dealer";
    ARRB.Amount = 15;
  });
  const Long misc = ARRB.ReceiptNumber;
  crv::TestCompany::add(NOTES, [&] {
    NOTE.FileName = "ARRcptB";
    NOTE.EntityID = std::to_string(misc);
    NOTE.Note = "Cash";
  });
  Script s;
  s.expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .expectRows("?BROWSE:1", 2)
      .key("?BROWSE:1", KEY::MouseRight)
      .expectPopup("Copy Highlighted|Move Highlighted|Copy All|Move All|-|SendTo")
      .answer("Copy All")
      .pickRow("?LIST", 2)
      .key("?LIST", KEY::MouseRight)
      .expectPopup("Paste")
      .answer("Paste")
      .expectMessage("Receipts applied to invoices cannot be copied from|one batch to another because the system does "
                     "not|allow a second receipt to be applied to an invoice |until the first receipt has been posted.",
                     "Cannot Duplicate Receipt", ICON::Information)
      .answer(BUTTON::OK)
      .run([this] {
        EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 6"), 1);
        EXPECT_EQ(co.company.count("NOTES"), 2);
      })
      .pickRow("?LIST", 1)
      .key("?BROWSE:1", KEY::MouseRight)
      .expectPopup("Copy Highlighted|Move Highlighted|Copy All|Move All|-|SendTo")
      .answer("Move All")
      .pickRow("?LIST", 2)
      .key("?LIST", KEY::MouseRight)
      .expectPopup("Paste")
      .answer("Paste")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 6"), 3);
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 5"), 0);
}

}  // namespace

namespace {

std::vector<int> printedWithPreview;
void cashReceiptStandIn() { printedWithPreview.push_back(GLO.PRINTPREVIEW); }
void printWorkStandIn() {}

// A print button's right-click menu prints once straight to the printer (preview is back on
// afterwards); Send To hands the receipt list to the send-to window.
TEST_F(ReceiptsHubTest, APrintButtonsMenuPrintsDirectlyOnceAndSendToTakesTheList) {
  const abc::StandInProcedure builder(CRV_PROCEDURE_AS(printWorkStandIn, "CreateARInvPrtRec"));
  const abc::StandInProcedure report(CRV_PROCEDURE_AS(cashReceiptStandIn, "PrintCashReceipt"));
  printedWithPreview.clear();
  GLO.PRINTPREVIEW = 1;
  addReceipt(Decimal(25));
  Script s;
  s.expectWindow("Receipts Entry")
      .key("?PRINT", KEY::MouseRight)
      .expectPopup("&Preview the Report to Screen|Print Report Directly to Default Printer|Cancel")
      .answer(2)
      .expectMessage("Do you want to print the Highlighted receipt or All|receipts in the highlighted batch?")
      .answer("&All")
      .run([] { EXPECT_EQ(GLO.PRINTPREVIEW, 1); })
      .key("?PRINT", KEY::MouseRight)
      .expectPopup()
      .answer(3)
      .press("?SENDTO")
      .expectWindow("Send List Contents To")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(printedWithPreview, std::vector<int>({0}));
}

}  // namespace
