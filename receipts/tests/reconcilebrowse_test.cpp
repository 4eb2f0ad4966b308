/*
 * Scripts the list of posted receipts that still have money open and checks what its buttons write
 * to the tables. A receipt can be marked for a refund through a ledger batch, or taken into the
 * receipt form and applied to invoices. Post makes either one lasting, while Close withdraws an
 * application that was not posted. A refund mark lives in the list until Post, so some tests
 * change the data between marking and posting, or stop the posting midway, and then count the
 * receipt and ledger rows.
 */
#include "receipts/reconcilebrowse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "receipts/tests/receipt_company.h"
#include "reports/testing/books.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crvtest::invoiceRow;

// The posting of the receipt itself is not run here, so both of its traces are inserted directly:
// a receipt row flagged as posted and a ledger entry that credits account 1200. The receipt's
// number is kept in a local because the entry needs it and the tests search by it.
Long postedReceipt(Decimal amount) {
  TestCompany::add(ARRCPT, [&] {
    ARR.CustomerID = 1;
    ARR.ReceiptDate = DATE(4, 2, 2026);
    ARR.Amount = amount;
    ARR.Posted = 1;
    ARR.FPPosted = 4;
    ARR.CheckNumber = "5511";
    ARR.ARAccount = "1200";
  });
  const Long number = ARR.ReceiptNumber;
  // Filed as the posting files it: the cash off the customer's receivable.
  TestCompany::add(GLTRANS, [&] {
    // JournalNo ties the entry to the receipt, and SubsidiaryCode to customer 1. Account, date and
    // amount repeat those of the receipt above, so a change to one of them belongs in both places.
    GLT.JournalID = "CR";
    GLT.JournalNo = number;
    GLT.TransDate = DATE(4, 2, 2026);
    GLT.Account = "1200";
    GLT.SubsidiaryID = "C";
    GLT.SubsidiaryCode = "1";
    GLT.DebitCredit = "C";
    GLT.Amount = amount;
  });
  return number;
}

void run(Script& s) {
  runWithScript(s, [] { ReconcileBrowse(); });
}

class ReconcileListTest : public ::testing::Test {
 protected:
  // co is a member and so is built before this body runs, which means the tables are there to be
  // written. Refunds depend on both steps: without RefundsPayable the posting refuses them, and
  // batch 7 is the one the batch window offers when a receipt is marked.
  ReconcileListTest() {
    co.company.exec("UPDATE \"SYSTEMS\" SET \"RefundsPayable\" = '2300', \"BankAccount\" = '1000'");
    TestCompany::add(GLBATCH, [] {
      GLB.BatchID = 7;
      GLB.Description = "Checks";
    });
  }
  // Adds a user row and does not change an existing one, so a test calls it once, before its
  // script runs. With 0 the list refuses to mark a refund.
  void rights(Byte receipts) {
    TestCompany::add(USERFILE, [&] {
      USR.UserID = "ABC";
      USR.PostARReceipts = receipts;
    });
  }
  crvtest::ReceiptCompany co;
};

TEST_F(ReconcileListTest, ARefundMarkIsPostedWithItsCheckAndNeverStoredBefore) {
  rights(1);
  const Long r = postedReceipt(120);
  Script s;
  // Marking tags the row on the screen, and the table still shows no RefundBatch after the batch
  // is chosen. While the tag is there Reconcile is refused, so the same money is not set aside for
  // a refund and applied to an invoice as well. Posting refunds the whole 120.00, which takes the
  // receipt off the list.
  s.expectWindow("Reconcile Posted Receipts")
      .expectRows("?BROWSE:1", 1)
      .press("?SENDTO")  // the list's contents go on from here too
      .expectWindow("Send List Contents To")
      .press("?Cancel")
      .expectWindow("Reconcile Posted Receipts")
      .press("?REFUND:2")
      .expectWindow("Select a General Ledger Transaction Batch")
      .expectText("?GLBATCHID", "7")
      .press("?PROCEED")
      .expectWindow("Reconcile Posted Receipts")
      .run([&] { EXPECT_EQ(co.company.count("ARRCPT", "\"RefundBatch\" <> 0"), 0); })
      .press("?RECONCILE")
      .expectMessage("Please clear the existing refund tag before proceeding.", "Clear Tag First", ICON::Information)
      .answer(BUTTON::OK)
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage("The selected receipts have now been permanently |reconciled to the selected invoices and/or "
                     "refunded|using GL Instant Checks.",
                     "Reconciliation Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundBatch\" = 7 AND \"ReceiptNumber\" = " + std::to_string(r)), 1);
  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 1);
  EXPECT_EQ(co.company.count("GLTRANSB"), 2);
  EXPECT_TRUE(crvtest::booksAgree());
}

// A refund that cannot post is the run's only outcome: no word of a completed process.
TEST_F(ReconcileListTest, ARefundThatCannotPostIsToldAloneAndTheRowStays) {
  rights(1);
  const Long r = postedReceipt(120);
  Script s;
  // The account is blanked after the marking, so the mark succeeds and it is the posting that has
  // to find the account missing. The row must still be listed at the end, as none of the 120.00
  // was refunded.
  s.expectWindow("Reconcile Posted Receipts")
      .press("?REFUND:2")
      .expectWindow("Select a General Ledger Transaction Batch")
      .press("?PROCEED")
      .expectWindow("Reconcile Posted Receipts")
      // Meanwhile the refunds account is taken out of the settings at another station.
      .run([&] { co.company.exec("UPDATE \"SYSTEMS\" SET \"RefundsPayable\" = ''"); })
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage("No receipts were posted:|Receipt " + std::to_string(r) + ": No Refunds Payable account is set up.",
                     "Reconciliation", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 0);
}

// The refund is written from what is open when it posts, not from the list: another user
// applies 100.00 of the receipt to an invoice after the list was loaded; the refund of 120.00
// is refused and the row shows the 20.00 left, which a second Post refunds.
TEST_F(ReconcileListTest, ARefundReadsTheReceiptsApplicationsAgainWhenItPosts) {
  rights(1);
  const Long r = postedReceipt(120);
  const Long invoice = co.invoice(300);
  // The other user is a thread of its own, which closes its database connection before it ends.
  // join makes the script wait for it, so the new link is stored before Post is pressed; without
  // it the outcome would depend on timing.
  const auto anotherUserApplies = [&] {
    std::thread other([&] {
      TestCompany::add(ARINVREC, [&] {
        ARIR.ReceiptNumber = r;
        ARIR.InvoiceID = invoice;
        ARIR.CustomerID = 1;
        ARIR.AmountReceived = 100;
        ARIR.FiscalPeriod = 4;
      });
      db::closeConnection();
    });
    other.join();
  };
  Script s;
  // The receipt is marked with 120.00 open, then 100.00 is applied elsewhere. The first Post
  // refuses and leaves the mark in place: the script presses Post again without choosing Refund a
  // second time, and that run refunds the 20.00 and empties the list.
  s.expectWindow("Reconcile Posted Receipts")
      .expectRows("?BROWSE:1", 1)
      .press("?REFUND:2")
      .expectWindow("Select a General Ledger Transaction Batch")
      .press("?PROCEED")
      .expectWindow("Reconcile Posted Receipts")
      .run(anotherUserApplies)
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage("No receipts were posted:|Receipt " + std::to_string(r) +
                         ": another user changed it since the list was loaded; 20.00 is open now and nothing was "
                         "refunded. Post it again to refund what is open.",
                     "Reconciliation", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectRows("?BROWSE:1", 1)
      .run([&] { EXPECT_EQ(co.company.count("GLTRANSGROUP"), 0) << "no check of the stale amount"; })
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage("The selected receipts have now been permanently |reconciled to the selected invoices and/or "
                     "refunded|using GL Instant Checks.",
                     "Reconciliation Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  run(s);
  // The stored amounts are compared in cents, so 2000 stands for 20.00, what is left of 120.00
  // after the other user's 100.00.
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundAmount\" = 2000 AND \"ReceiptNumber\" = " + std::to_string(r)), 1);
  ASSERT_EQ(co.company.count("GLTRANSGROUP"), 1);
  EXPECT_EQ(co.company.count("GLTRANSGROUP", "\"CheckAmount\" = 2000"), 1) << "the check is what was open (in cents)";
}

// A refund killed inside its transaction, as it is about to commit, writes nothing: the
// receipt is still open and unrefunded, no check; posted again it is refunded once and the
// list then offers it no more.
TEST_F(ReconcileListTest, ARefundKilledInsideItsTransactionLeavesNothingAndRefundsOnceAfter) {
  rights(1);
  const Long r = postedReceipt(120);
  // Stops at the press that starts the posting, because the two runs differ from there on. The
  // return type is spelled out since plain deduction would return a copy of the script, and steps
  // chained to the result would then be missing from the one that is run.
  const auto markAndPost = [](Script& s) -> Script& {
    return s.expectWindow("Reconcile Posted Receipts")
        .expectRows("?BROWSE:1", 1)
        .press("?REFUND:2")
        .expectWindow("Select a General Ledger Transaction Batch")
        .press("?PROCEED")
        .expectWindow("Reconcile Posted Receipts")
        .press("?POST")
        .expectWindow("Posting Control")
        .press("?PROCEED");
  };
  // stop is hung on the posting's hook and ends the run from inside the transaction. The script
  // therefore expects no message after the last press.
  ASSERT_TRUE(killedInside([&](const std::function<void()>& stop) {
    posting::runWrittenHook = stop;
    Script s;
    markAndPost(s);
    run(s);
  }));
  // A finished refund leaves its mark in these three tables, so they are checked together; a row
  // left in one of them would mean that part of the work was kept.
  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 0);
  EXPECT_EQ(co.company.count("GLTRANSB"), 0);
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundBatch\" <> 0 OR \"RefundAmount\" <> 0"), 0);

  // The receipt has to be marked again, because the earlier mark was in the list of the stopped
  // run and not in the table.
  Script s;
  markAndPost(s)
      .expectMessage("The selected receipts have now been permanently |reconciled to the selected invoices and/or "
                     "refunded|using GL Instant Checks.",
                     "Reconciliation Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  run(s);
  // Opening the list once more loads it from the tables, which shows that the receipt is gone from
  // the stored data too and not just from the rows on the screen.
  Script again;
  again.expectWindow("Reconcile Posted Receipts").expectRows("?BROWSE:1", 0).press("?CLOSE");
  run(again);
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundAmount\" = 12000 AND \"ReceiptNumber\" = " + std::to_string(r)), 1);
  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 1) << "refunded once";
  EXPECT_EQ(co.company.count("GLTRANSB"), 2);
  EXPECT_TRUE(crvtest::booksAgree());
}

TEST_F(ReconcileListTest, RefundsNeedTheRightToPostReceipts) {
  rights(0);
  postedReceipt(120);
  // The refusal comes in place of the batch window and leaves no mark behind. The second step
  // proves that: Post finds no marked receipt to work on.
  Script s;
  s.expectWindow("Reconcile Posted Receipts")
      .press("?REFUND:2")
      .expectMessage("This user is not allowed to post Accounts Receivable Receipts.", "Access Denied", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?POST")
      .expectMessage("No receipts have been marked.", "Unable to Post, No Records Selected", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  run(s);
}

TEST_F(ReconcileListTest, ReconcilingThenPostingOrClosing) {
  const Long inv = co.invoice(100);
  const Long other = co.invoice(100);
  postedReceipt(150);
  // Closing without posting withdraws the application.
  Script s;
  // OK in the form stores the application at once, so the invoice is held by receipt 1, the first
  // number in a new company, while the list is still open. Close then has to remove both the hold
  // and the link.
  s.expectWindow("Reconcile Posted Receipts")
      .press("?RECONCILE")
      .expectWindow("Changing a Receipt")
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .press("?OK")
      .expectWindow("Reconcile Posted Receipts")
      .run([&] { EXPECT_EQ(invoiceRow(inv).CurrentReceipt, 1); })
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(invoiceRow(inv).CurrentReceipt, 0);
  EXPECT_EQ(co.company.count("ARINVREC"), 0);

  // Posting keeps it: the invoice is paid and the receipt stays listed with 50.00 open.
  Script p;
  // Before the posting the row is tagged 1 and still shows the full 150.00. Afterwards the tag is
  // 0 and the amount is 50.00, the receipt less the 100.00 applied.
  p.expectWindow("Reconcile Posted Receipts")
      .press("?RECONCILE")
      .expectWindow("Changing a Receipt")
      .pickRow("?InvoiceList", 2)
      .press("?Reconcile")
      .expectText("?AMOUNTNOTYETRECONCILED", "50.00")
      .press("?OK")
      .expectWindow("Reconcile Posted Receipts")
      .expectRow("?BROWSE:1", 1, {"1", "1", "1", "Acme Builders", "", "04/02/26", "150.00"})
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage("The selected receipts have now been permanently |reconciled to the selected invoices and/or "
                     "refunded|using GL Instant Checks.")
      .answer(BUTTON::OK)
      .expectRow("?BROWSE:1", 1, {"0", "1", "1", "Acme Builders", "", "04/02/26", "50.00"})
      .press("?CLOSE");
  run(p);
  // The paid invoice takes over the receipt's check number 5511, and the link gets period 4, the
  // same value as the receipt's FPPosted.
  const ARINV_Rec paid = invoiceRow(other);
  EXPECT_EQ(paid.PayStatusFlag.clip(), "P");
  EXPECT_EQ(Decimal(paid.AmountReconciled), Decimal(100));
  EXPECT_EQ(paid.CheckNo.clip(), "5511");
  EXPECT_EQ(co.company.count("ARINVREC", "\"FiscalPeriod\" = 4"), 1);
  EXPECT_TRUE(crvtest::booksAgree());
}

TEST_F(ReconcileListTest, HeadersSortTheRowsAndRowsStayShaded) {
  // With 300, 100 and 200 the rows come in three different orders by number, by rising amount and
  // by falling amount, so a sort that did nothing would be noticed.
  const Long first = postedReceipt(300);
  const Long second = postedReceipt(100);
  const Long third = postedReceipt(200);
  // Reads the receipt numbers from the window on top, so it has to be called from a script step
  // while the list is open.
  auto numbers = [] {
    std::vector<std::string> out;
    Control& list = topWindow()["?BROWSE:1"];
    for (int i = 1; i <= list.rowCount(); ++i) out.push_back(list.cellText(i, 2));
    return out;
  };
  auto n = [](Long v) { return std::to_string(v); };
  Script s;
  // Clicks on Amount alternate between rising and falling order. The click on the tag column must
  // leave the Amount[+] title as it is. Shift removes the sort although it is used on column 3
  // while the sort is on column 7, and the rows return to number order.
  s.expectWindow("Reconcile Posted Receipts")
      .clickHeader("?BROWSE:1", 7)
      .run([&] {
        EXPECT_EQ(topWindow()["?BROWSE:1"].column(7).header, "Amount[+]");
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(numbers(), (std::vector<std::string>{n(second), n(third), n(first)}));
      })
      .clickHeader("?BROWSE:1", 7)
      .run([&] {
        EXPECT_EQ(topWindow()["?BROWSE:1"].column(7).header, "Amount[-]");
        EXPECT_EQ(numbers(), (std::vector<std::string>{n(first), n(third), n(second)}));
        Control& list = topWindow()["?BROWSE:1"];
        EXPECT_EQ(list.row(1).cells[3].colors.bg, COLOR::None);
        EXPECT_EQ(list.row(2).cells[3].colors.bg, COLOR::BtnFace);
      })
      .expectSelected("?BROWSE:1", 1)
      .clickHeader("?BROWSE:1", 7)
      .run([] { EXPECT_EQ(topWindow()["?BROWSE:1"].column(7).header, "Amount[+]"); })
      .clickHeader("?BROWSE:1", 1)  // the tag column does not sort
      .run([] { EXPECT_EQ(topWindow()["?BROWSE:1"].column(7).header, "Amount[+]"); })
      .clickHeader("?BROWSE:1", 3, KEY::Shift)
      .run([&] {
        EXPECT_EQ(topWindow()["?BROWSE:1"].column(7).header, "Amount");
        EXPECT_EQ(numbers(), (std::vector<std::string>{n(first), n(second), n(third)}));
      })
      .press("?CLOSE");
  run(s);
}

}  // namespace
