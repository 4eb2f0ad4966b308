/*
 * Runs the Unreconcile window from a script against a company holding one paid invoice, then reads
 * the outcome from the tables. Each test first stores the invoice, its receipt and the link
 * between them, then the user record that decides the right to post. The script queues window
 * events in the order they must occur, and nothing happens until runWithScript opens the window.
 * The tag queue TAGQUE is global state shared with other windows, so what is left in it afterwards
 * is part of the result.
 */
#include "receipts/unreconcile.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crvtest::invoiceRow;

class UnreconcileWindowTest : public ::testing::Test {
 protected:
  // TAGQUE outlives the fixture, so tags left here would still be counted in the next test.
  void TearDown() override { FREE(TAGQUE); }
  // An invoice of 100.00 paid by a posted receipt.
  Long paidInvoice() {
    const Long inv = co.invoice(100);
    TestCompany::add(ARRCPT, [] {
      ARR.CustomerID = 1;
      ARR.Amount = 100;
      ARR.Posted = 1;
      ARR.ReceiptDate = DATE(4, 2, 2026);
    });
    // The number is taken from the record buffer after the add and copied to a local, because the
    // link record has to carry it.
    const Long r = ARR.ReceiptNumber;
    TestCompany::add(ARINVREC, [&] {
      ARIR.ReceiptNumber = r;
      ARIR.InvoiceID = inv;
      ARIR.AmountReceived = 100;
    });
    // PUT writes the whole ARI buffer, so the stored row is loaded first and only the payment
    // fields change. 100 reconciled of 100.00 leaves nothing open, which fits status P.
    ARI = invoiceRow(inv);
    ARI.AmountReconciled = 100;
    ARI.PayStatusFlag = "P";
    ARI.PaidDate = DATE(4, 2, 2026);
    EXPECT_TRUE(PUT(ARINV));
    return inv;
  }
  crvtest::ReceiptCompany co;
};

TEST_F(UnreconcileWindowTest, KeepsItsOwnTagsAndNeedsTheRightToPostReceipts) {
  const Long inv = paidInvoice();
  // The receipt hub's tagged batch, which this window must leave alone.
  FREE(TAGQUE);
  TAG.ID = 5;
  ADD(TAGQUE);
  // The right is withheld, yet the first press still reports that nothing is tagged: the tag check
  // comes before the check of the user's right.
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.PostARReceipts = 0;
  });
  Script s;
  s.expectWindow("Unreconcile Posted Receipts from Posted Invoices")
      .press("?UNRECONCILE")
      .expectMessage("No invoices have been tagged for processing.", "No Invoices Tagged")
      .answer(BUTTON::OK)
      .pickRow("?BROWSE:1", 1)  // a click in the tag column tags on the first click
      .expectRow("?BROWSE:1", 1, {"*", "1", "Acme Builders", "1001", "03/01/26", "100.00", "", std::to_string(inv)})
      .press("?UNRECONCILE")
      .expectMessage("This user is not allowed to post Accounts Receivable Receipts.", "Access Denied", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runWithScript(s, [] { Unreconcile(); });
  // Asserted rather than expected, because the next line reads the first entry and an empty queue
  // has none. The row tagged in the window must not show up here as a second entry.
  ASSERT_EQ(RECORDS(TAGQUE), 1);
  EXPECT_EQ(TAGQUE.entries()[0].ID, 5);
  EXPECT_EQ(invoiceRow(inv).PayStatusFlag.clip(), "P");
}

TEST_F(UnreconcileWindowTest, ConfirmedUnreconcileOfTaggedInvoices) {
  const Long inv = paidInvoice();
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.PostARReceipts = 1;
  });
  // Kept in one string because the script meets the same question twice, first declined and then
  // accepted.
  const std::string question =
      "This will PERMANENTLY unreconcile the tagged invoices.  |If you continue with this process, you will be need to "
      "|use the 'Reconcile Posted Receipts' button to apply |posted receipts to posted invoices for the invoices |in "
      "question.||Are you certain you wish to continue?";
  Script s;
  // The mark on the row goes from tagged to blank and back: the click sets it, the button clears
  // it, Space sets it again. Answering No must keep the tag, since the second press relies on it
  // to reach the question again.
  s.expectWindow("Unreconcile Posted Receipts from Posted Invoices")
      .expect("?PERCENTCOMPLETE", PROP::Hide, true)
      .press("?SENDTO")  // the invoice list's contents go on
      .expectWindow("Send List Contents To")
      .press("?Cancel")
      .expectWindow("Unreconcile Posted Receipts from Posted Invoices")
      .pickRow("?BROWSE:1", 1)
      .press("?DASTAG")  // untags the highlighted row
      .expectRow("?BROWSE:1", 1, {"", "1", "Acme Builders", "1001", "03/01/26", "100.00", "", std::to_string(inv)})
      .key("?BROWSE:1", KEY::Space)  // tags it again
      .press("?UNRECONCILE")
      .expectMessage(question, "Confirm Unreconcile Process", ICON::Exclamation)
      .answer("&No")
      .expectRow("?BROWSE:1", 1, {"*", "1", "Acme Builders", "1001", "03/01/26", "100.00", "", std::to_string(inv)})
      .press("?UNRECONCILE")
      .expectMessage(question, "Confirm Unreconcile Process", ICON::Exclamation)
      .answer("&Yes")
      .expectMessage("Tagged invoices have been disconnected from|posted receipts.", "Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expect("?PERCENTCOMPLETE", PROP::Hide, true)
      .press("?CLOSE");
  runWithScript(s, [] { Unreconcile(); });
  // A confirmed run undoes what paidInvoice set up: the status goes from P to O, the reconciled
  // amount from 100 to 0, and the link row is gone.
  const ARINV_Rec i = invoiceRow(inv);
  EXPECT_EQ(i.PayStatusFlag.clip(), "O");
  EXPECT_EQ(Decimal(i.AmountReconciled), Decimal(0));
  EXPECT_EQ(co.company.count("ARINVREC"), 0);
}

}  // namespace
