/*
 * Plays scripted sessions of the receipts hub against a test company and checks the tables and
 * globals they leave. A test seeds rows, builds a Script of expected windows, keys and answers,
 * and hands it to runHub; the steps take effect during that call, so state midway is checked in
 * run() callbacks. The company comes with receipt batch 5, named Deposits, and customer 1, which
 * the helpers rely on. Record buffers such as ARI and ARRB are globals shared by the helpers and
 * the hub.
 */
#include "receipts/browsearrecpt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/postingguard.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/strings.h"

#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/layoutcheck.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crvtest::invoiceRow;
using crvtest::runHub;

// The first batch's receipt list: Move All from its menu, then Paste on the second batch.
Script& moveAllToSecondBatch(Script& s) {
  // Menu answers count from 1, so 4 is the entry after Copy Highlighted, Move Highlighted and Copy
  // All. The steps are appended to the caller's script, which is returned so that the caller can
  // chain what the paste should bring up.
  return s.pickRow("?LIST", 1)
      .key("?BROWSE:1", KEY::MouseRight)
      .expectPopup()
      .answer(4)  // Move All
      .pickRow("?LIST", 2)
      .key("?LIST", KEY::MouseRight)
      .expectPopup("Paste")
      .answer("Paste");
}

// An invoice held by receipt `receipt` with 60.00 pending and a 5.00 write-off.
void hold(Long invoice, Long receipt) {
  db::File f(ARINV);
  // Seeding may happen before a window has opened the invoice file, so it is opened here if need
  // be.
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(ARI);
  ARI.InvoiceID = invoice;
  // Loads the whole row, so the PUT below changes just the hold fields. A failed ASSERT leaves
  // this helper but not the calling test, which goes on.
  ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  ARI.CurrentReceipt = receipt;
  ARI.PendingPayments = 60;
  ARI.ReceivedThisReceipt = 60;
  ARI.ReceivedThisReceiptOld = 60;
  ARI.WriteOffThisReceipt = 5;
  ASSERT_TRUE(PUT(ARINV));
}

// Adds an invoice receipt to batch 5 and returns the number left in the ARRB buffer by the add. A
// non-blank enteredBy marks a receipt whose form is still open.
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
  // The test framework builds a new fixture for each test, so rows seeded in one test are not seen
  // by the next.
  crvtest::ReceiptCompany co;
};

// Both invoices start with 60.00 pending and a 5.00 write-off. No receipt row has the number
// 424242, so the first must come back zeroed; the second's receipt exists, though with an amount
// of 0, so its hold must survive.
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

// One delete has to reach four tables: the receipt, its application to the invoice, its note, and
// the hold fields on the invoice itself. The invoice row stays and is merely released.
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
    // A note is tied to its receipt by the file's name and the receipt number written as text, not
    // by a numeric key.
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

// With activity logged, deleting a batch with its receipts says so: one line for the
// receipt, one for the batch.
TEST_F(ReceiptsHubTest, DeletingABatchLogsTheBatchItDeleted) {
  // Turns on the activity log that the USERLOG check at the end depends on.
  GLO.LOGUSERACTIVITY = 2;
  addReceipt(Decimal(60));
  Script s;
  s.expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .press("?DELETE")
      .expectMessage("This will delete any unposted receipts in the highlighted Receipt|Batch.  If you desire, it can "
                     "also delete the batch itself.||Do you wish to delete just the receipts, or both the receipts |and "
                     "the batch?",
                     "Confirm Receipt Batch Delete", ICON::Question)
      .answer("&Batch")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question)
      .answer("&Yes")
      .press("?CLOSE");
  runHub(s);
  // GLO outlives the test, so logging is switched off again for the tests that follow.
  GLO.LOGUSERACTIVITY = 0;
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 5"), 0);
  // The logged line carries both the number and the description of the batch, so both must be
  // picked up before the row is deleted.
  EXPECT_EQ(co.company.count("USERLOG", "\"Activity\" = 'Deleted receipt batch (5) Deposits'"), 1);
}

TEST_F(ReceiptsHubTest, AnotherUsersProtectedBatchCannotBeTaggedAndShowsItsOwner) {
  // The batch belongs to XYZ, who is not the user running the script. It sorts after batch 5 and
  // so stands on row 2 of the batch list.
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
        // Reads the first queue entry into TAG. With the count already known to be 1, this proves
        // that the one tag is the company's own batch 5.
        GET(TAGQUE, 1);
        EXPECT_EQ(TAG.ID, 5);
      })
      .press("?CLOSE");
  runHub(s);
}

// Enter on a row opens it as the list's Change does, in both lists; so does a double-click.
TEST_F(ReceiptsHubTest, EnterOrADoubleClickOnARowOpensIt) {
  // Gives the receipt list a row to open. A row of ?LIST opens P333$QUICKWINDOW and a row of
  // ?BROWSE:1 opens P197$QUICKWINDOW, so the window names tell which list answered the key.
  addReceipt(Decimal(60));
  Script s;
  s.expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .key("?LIST", KEY::Enter)
      .expectWindow("P333$QUICKWINDOW")
      .closeWindow()
      .expectWindow("Receipts Entry")
      .doubleClick("?LIST", 1)
      .expectWindow("P333$QUICKWINDOW")
      .closeWindow()
      .expectWindow("Receipts Entry")
      .pickRow("?BROWSE:1", 1)
      .key("?BROWSE:1", KEY::Enter)
      .expectWindow("P197$QUICKWINDOW")
      .closeWindow()
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

TEST_F(ReceiptsHubTest, PostingAnEmptyBatchIsRefused) {
  // Batch 5 starts without receipts, so the post button can be pressed straight away. The beep is
  // expected before the message.
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?POSTBUTTON")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage("No receipts have been entered for Posting.", "No Receipts", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runHub(s);
}

// Settings the database cannot give are said, twice (the opening's read and the upkeep's), and
// the hub opens all the same; a company without a settings row yet opens without a word.
TEST_F(ReceiptsHubTest, SettingsThatCannotBeReadAreSaidAndTheHubStillOpens) {
  // Without its table a read of the settings fails outright, which is a different case from
  // finding no row.
  co.company.exec("DROP TABLE \"SYSTEMS\"");
  SYSTEMS_Rec sys;
  // The test makes the same kind of failing read itself, to learn the database's own error code
  // and text. The expected messages are built from these, so they do not depend on the database's
  // wording.
  const db::Read failing =
      db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  ASSERT_TRUE(failing.failed());
  const std::string error = CLIP(failing.error);
  Script s;
  s.expectMessage(error + " Accessing Systems")
      .answer(BUTTON::OK)
      .expectMessage("Systems Read Error" + std::to_string(failing.code) + "||" + error)
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

TEST_F(ReceiptsHubTest, ACompanyWithoutSettingsOpensWithoutAWord) {
  // The table stays and just its rows go, so the read succeeds and finds nothing. The script
  // expects no message before the hub's window, so one appearing would fail the test.
  co.company.exec("DELETE FROM \"SYSTEMS\"");
  Script s;
  s.expectWindow("Receipts Entry").press("?CLOSE");
  runHub(s);
}

// Batch 5 starts with one invoice receipt and one miscellaneous receipt that has a note, and batch
// 6 starts empty. The first half copies both to batch 6, the second half moves both there.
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
      .expectPopup("Copy Highlighted\tDrag+Ctrl+Drop|Move Highlighted\tDrag+Drop|Copy All\tDrag+Ctrl+Shift+Drop|"
                   "Move All\tDrag+Shift+Drop|-|SendTo")
      .answer(3)  // Copy All
      .pickRow("?LIST", 2)
      .key("?LIST", KEY::MouseRight)
      .expectPopup("Paste")
      .answer("Paste")
      .expectMessage("Receipts applied to invoices cannot be copied from|one batch to another because the system does "
                     "not|allow a second receipt to be applied to an invoice |until the first receipt has been posted.",
                     "Cannot Duplicate Receipt", ICON::Information)
      .answer(BUTTON::OK)
      .run([this] {
        // The miscellaneous receipt alone was copied, and its note with it, which makes two notes
        // out of one.
        EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 6"), 1);
        EXPECT_EQ(co.company.count("NOTES"), 2);
      });
  // Follows the copy in the same session, so the one receipt already in batch 6 is counted again
  // below.
  moveAllToSecondBatch(s)
      .press("?CLOSE");
  runHub(s);
  // One copy from the first half and the two moved receipts make 3, and batch 5 is left empty.
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 6"), 3);
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 5"), 0);
}

}  // namespace

namespace {

std::vector<int> printedWithPreview;
void cashReceiptStandIn() { printedWithPreview.push_back(GLO.PRINTPREVIEW); }
// Takes the place of the step that prepares the report's data; the test looks at the print call
// alone, so it does nothing.
void printWorkStandIn() {}

// A print button's right-click menu prints once straight to the printer (preview is back on
// afterwards); Send To hands the receipt list to the send-to window.
TEST_F(ReceiptsHubTest, APrintButtonsMenuPrintsDirectlyOnceAndSendToTakesTheList) {
  const abc::StandInProcedure builder(CRV_PROCEDURE_AS(printWorkStandIn, "CreateARInvPrtRec"));
  const abc::StandInProcedure report(CRV_PROCEDURE_AS(cashReceiptStandIn, "PrintCashReceipt"));
  printedWithPreview.clear();
  // Preview has to start on, or the test could not tell a setting switched off for one print from
  // one that was off all along.
  GLO.PRINTPREVIEW = 1;
  addReceipt(Decimal(25));
  Script s;
  s.expectWindow("Receipts Entry")
      .key("?PRINT", KEY::MouseRight)
      .expectPopup("[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default "
                   "Printer|[~cross.ico]Cancel")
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
  // One entry means one print, and the 0 in it means preview was off during that print. The second
  // menu is answered with Cancel and must add nothing.
  EXPECT_EQ(printedWithPreview, std::vector<int>({0}));
}

// The batch's total stands under the list's Amount column: right-aligned, ending where the
// column ends, and showing the receipts' sum.
TEST_F(ReceiptsHubTest, TheBatchTotalStandsUnderTheAmountColumn) {
  // 1,234.56 and 10.00 add up to the 1,244.56 expected below; the sum passes a thousand, so the
  // separator is checked too.
  addReceipt(Decimal::fromText("1234.56"));
  addReceipt(Decimal::fromText("10.00"));
  Script s;
  s.expectWindow("Receipts Entry")
      .expectText("?TOTALAMOUNT", "1,244.56")
      .run([] {
        Control& list = topWindow()["?BROWSE:1"];
        Control& total = topWindow()["?TOTALAMOUNT"];
        // The right edge of the last column is the list's left edge plus the widths of its
        // columns, which are numbered from 1.
        int right = list.x();
        for (int c = 1; c <= list.columnCount(); ++c) right += list.column(c).width;
        // The sum above ends at the last column, so the comparison means something only while
        // Amount is that column.
        ASSERT_EQ(list.column(list.columnCount()).header, "Amount");
        EXPECT_EQ(total.x() + total.width(), right);
        EXPECT_EQ(total.prop(PROP::Right), Value(1));
        EXPECT_TRUE(overlappingControls(topWindow()).empty());
      })
      .press("?CLOSE");
  runHub(s);
}

}  // namespace

namespace {

// Adds a 15.00 miscellaneous receipt, which names a source in place of a customer and so may be
// copied between batches. As in addReceipt, a non-blank enteredBy marks a form still open, and the
// new number is returned.
Long addMiscReceipt(UShort batch, const std::string& source, const std::string& enteredBy = "",
                    const std::string& checkNumber = "") {
  crv::TestCompany::add(ARRCPTB, [&] {
    ARRB.BatchID = batch;
    ARRB.CheckNumber = checkNumber;
    ARRB.MiscReceipt = 1;
    ARRB.MiscSource = source;
    ARRB.Amount = 15;
    ARRB.EnteredBy = enteredBy;
  });
  return ARRB.ReceiptNumber;
}

// The batch belongs to ABC, the user the scripts run as, so it is open to the session. A non-blank
// inUseBy flags it as held by that user.
void addBatch(UShort id, const std::string& inUseBy = "") {
  crv::TestCompany::add(ARBATCHR, [&] {
    ARBR.BatchID = id;
    ARBR.Description = "Batch " + std::to_string(id);
    ARBR.UserID = "ABC";
    ARBR.InUseBy = inUseBy;
  });
}

// Receipts dragged from the receipt list onto a batch row: the highlighted one moved, with
// Ctrl copied, with Shift all of them; the highlighted batch's own row takes nothing. A move
// keeps the receipt's number (its links stay with it).
TEST_F(ReceiptsHubTest, ReceiptsDraggedOntoABatchMoveOrCopy) {
  // Receipts in batches 5 and 6 through the test: 2 and 0 at the start; 2 and 1 after the Ctrl
  // copy of row 2; 1 and 2 after row 1 is moved; 2 and 2 after the copy back, which refuses the
  // applied receipt; 4 and 0 after the Shift move.
  addBatch(6);
  const Long applied = addReceipt(Decimal(60));
  const Long paidByCard = addMiscReceipt(5, "Scrap dealer", "", "Card");
  // Counts in the database at each call, so the same lambda gives the state at whichever step runs
  // it.
  auto in = [&](int batch) { return co.company.count("ARRCPTB", "\"BatchID\" = " + std::to_string(batch)); };
  Script s;
  s.expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .drag("?BROWSE:1", 2, "?LIST", 1)
      .run([&] { EXPECT_EQ(in(5), 2) << "dropped on its own batch: nothing"; })
      .drag("?BROWSE:1", 2, "?LIST", 2, KEY::Ctrl)
      .run([&] {
        EXPECT_EQ(in(5), 2);
        EXPECT_EQ(in(6), 1) << "a copy of the miscellaneous receipt";
        // A copy that kept the check number Card would show one card payment on two receipts. The
        // next check makes sure that the row still carrying it is the original, not the copy.
        EXPECT_EQ(co.company.count("ARRCPTB", "\"CheckNumber\" = 'Card'"), 1) << "the card payment stays with its receipt";
        EXPECT_EQ(co.company.count("ARRCPTB", "\"CheckNumber\" = 'Card' AND \"ReceiptNumber\" = " + std::to_string(paidByCard)), 1);
      })
      .pickRow("?LIST", 1)
      .drag("?BROWSE:1", 1, "?LIST", 2)
      .run([&] {
        EXPECT_EQ(in(5), 1);
        EXPECT_EQ(co.company.count("ARRCPTB", "\"ReceiptNumber\" = " + std::to_string(applied) + " AND \"BatchID\" = 6"), 1)
            << "a move keeps the receipt's number";
      })
      .pickRow("?LIST", 2)
      .expectRows("?BROWSE:1", 2)
      .drag("?BROWSE:1", 1, "?LIST", 1, KEY::Ctrl | KEY::Shift)
      .expectMessage("Receipts applied to invoices cannot be copied from|one batch to another because the system does "
                     "not|allow a second receipt to be applied to an invoice |until the first receipt has been posted.",
                     "Cannot Duplicate Receipt", ICON::Information)
      .answer(BUTTON::OK)
      .run([&] {
        // Batch 6 still has its two receipts, since a copy takes nothing from the batch it came
        // from.
        EXPECT_EQ(in(6), 2);
        EXPECT_EQ(in(5), 2) << "the miscellaneous receipt copied back, the applied one refused";
      })
      .pickRow("?LIST", 2)
      .drag("?BROWSE:1", 1, "?LIST", 1, KEY::Shift)
      .run([&] {
        EXPECT_EQ(in(6), 0);
        EXPECT_EQ(in(5), 4) << "every receipt moved";
      })
      .press("?CLOSE");
  runHub(s);
}

// A batch another signed-on user has in use is taken over only when the user says so (the
// target as much as the source); a receipt whose form is still open stays where it is.
TEST_F(ReceiptsHubTest, CopyAndMoveRespectABatchInUseAndAReceiptBeingEntered) {
  addBatch(6, "ZED");
  // ZED has to be signed on as well, because the warning is about a batch held by another user who
  // is signed on.
  ASSERT_TRUE(ar::signOn("ZED", COMPANYID.clip()));
  const Long done = addMiscReceipt(5, "Scrap dealer");
  const Long open = addMiscReceipt(5, "Half entered", "ZED");
  // Answers 5 for whatever is not in batch 6, even for a receipt that has vanished. That is why
  // the total number of receipts is checked beside it.
  auto batchOf = [&](Long receipt) {
    return co.company.count("ARRCPTB", "\"ReceiptNumber\" = " + std::to_string(receipt) + " AND \"BatchID\" = 6") ? 6 : 5;
  };
  // Kept in one place because the drag and the menu paste must both bring up the same warning
  // about the target batch.
  const std::string inUse = "This receipt batch is flagged as being in use |by user ZED.  If you suspect that user ZED|is "
                            "not currently using the batch, please check.|If you are certain there are no other users "
                            "entering |or posting in this batch, you may select Proceed.";
  Script s;
  s.expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .drag("?BROWSE:1", 1, "?LIST", 2, KEY::Shift)
      .expectMessage(inUse, "Batch In Use", ICON::Exclamation)
      .answer("&Cancel")
      .run([&] {
        EXPECT_EQ(batchOf(done), 5) << "cancelled: nothing moved";
        EXPECT_EQ(co.company.count("ARRCPTB"), 2);
      });
  // The same move again, this time by the menu and with Proceed. ZED's unfinished receipt must
  // stay behind even so, and the user is told.
  moveAllToSecondBatch(s)
      .expectMessage(inUse, "Batch In Use", ICON::Exclamation)
      .answer("&Proceed")
      .expectMessage("A receipt that is still being entered stayed in its batch.", "Receipts Moved", ICON::Information)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(batchOf(done), 6);
  EXPECT_EQ(batchOf(open), 5);
  EXPECT_EQ(co.company.count("ARRCPTB"), 2) << "nothing lost, nothing doubled";
}

// Deleting a batch takes its receipts with it: a batch another signed-on user holds (posting
// it, say) goes only when the user says so; Cancel leaves the batch and its receipts.
TEST_F(ReceiptsHubTest, ABatchAnotherUserHoldsIsDeletedOnlyWhenTheUserSaysSo) {
  addReceipt(Decimal(60));
  // Batch 5 comes with the company, so it is flagged by an update rather than added with addBatch.
  co.company.exec("UPDATE \"ARBATCHR\" SET \"InUseBy\" = 'ZED' WHERE \"BatchID\" = 5");
  ASSERT_TRUE(ar::signOn("ZED", COMPANYID.clip()));
  Script s;
  s.expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .press("?DELETE")
      .expectMessage("This receipt batch is flagged as being in use |by user ZED.  If you suspect that user ZED|is not "
                     "currently using the batch, please check.|If you are certain there are no other users entering |or "
                     "posting in this batch, you may select Proceed.",
                     "Batch In Use", ICON::Exclamation)
      .answer("&Cancel")
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  runHub(s);
  // Cancel must stop the delete before its first write, so both the batch and its receipt are
  // still there.
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 5"), 1);
  EXPECT_EQ(co.company.count("ARRCPTB"), 1);
}

}  // namespace
