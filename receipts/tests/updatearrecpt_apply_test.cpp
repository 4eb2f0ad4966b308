/*
 * Checks how a receipt's money is applied to a customer's open invoices and how that is taken
 * back. The receipt is stored first because links and holds carry its number; then
 * ReceiptApplication is built on the ARRB buffer, and setCustomer fills the global
 * OpenInvoiceQueue before any row can be reconciled, edited or distributed. Each step has to agree
 * in three places: the queue row, the pending amounts on the invoice in ARINV and the link in
 * ARINVREB. Cancelling must bring those tables back without touching what other receipts hold.
 */
#include "receipts/updatearrecpt_apply.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ar;

// A copy of what an invoice has pending, with the number of the receipt that holds it; a holder of
// 0 means the invoice is free. Being a copy, it stays valid when the ARI buffer is loaded with
// another invoice.
struct Held {
  Decimal pendingPayments, pendingDiscounts, pendingRetention, writeOff;
  Long holder = 0;
};
// Reads the invoice from the table, not from the queue, and overwrites the shared ARI buffer in
// doing so. An id that is not found fails the test but still returns a value.
Held held(Long id) {
  db::File f(ARINV);
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(ARI);
  ARI.InvoiceID = id;
  EXPECT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  return {ARI.PendingPayments, ARI.PendingDiscounts, ARI.PendingRetention, ARI.WriteOffThisReceipt, ARI.CurrentReceipt};
}
// The receipt's link to the invoice: {Amount, Discount, Retention}, or nothing.
bool linkOf(Long receipt, Long invoice, std::vector<Decimal>& out) {
  db::File f(ARINVREB);
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(ARIRB);
  ARIRB.InvoiceID = invoice;
  ARIRB.ReceiptNumber = receipt;
  // The key takes both fields, so they are set before the read. When there is no link, out keeps
  // its former content and must not be used.
  if (!GET(ARINVREB, ARIRB.KEYINVOICERECEIPT)) return false;
  out = {ARIRB.Amount, ARIRB.Discount, ARIRB.Retention};
  return true;
}
// Rows count from 1, as the queue's GET does, and 0 means the invoice is not listed. The tests
// look a row up by its invoice so that they need not assume an order.
int rowOf(Long invoice) {
  int n = 0;
  for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
    ++n;
    if (q.TQInvoiceID == invoice) return n;
  }
  return 0;
}
// Makes row n the current one of the shared queue and returns a copy, so later changes to the
// queue do not show in a row taken earlier.
OpenInvoiceRow row(int n) {
  OpenInvoiceQueue.GET(n);
  return OpenInvoiceQueue.buffer();
}

class ReceiptApplicationTest : public ::testing::Test {
 protected:
  // A new receipt whose number is reserved, as the form takes it.
  void startReceipt(Decimal amount, bool jobBilling = false) {
    co.newReceipt(amount);
    // The fields are set in the buffer between newReceipt and ADD, so they are part of the stored
    // record.
    ARRB.ProgressBillingReceipt = jobBilling ? 1 : 0;
    ARRB.EnteredBy = "ABC";
    db::File f(ARRCPTB);
    if (!db::isOpen(f)) OPEN(f);
    ASSERT_TRUE(ADD(ARRCPTB)) << ERROR();
    // Available only after the ADD; links and holders are compared with this number later on.
    number = ARRB.ReceiptNumber;
  }
  void TearDown() override { FREE(OpenInvoiceQueue); }
  crvtest::ReceiptCompany co;
  Long number = 0;
};

TEST_F(ReceiptApplicationTest, ReconcileTakesALiveDiscountAndUnreconcileReleases) {
  // Both invoices offer a discount of 2, one for 3 more days and one that ended a day ago. The
  // receipt of 198 is exactly 98 for the first and 100 for the second.
  const Long live = co.invoice(Decimal(100), Decimal(2), 3);
  const Long expired = co.invoice(Decimal(100), Decimal(2), -1);
  startReceipt(Decimal(198));
  ReceiptApplication app(ARRB);
  app.setCustomer();
  ASSERT_EQ(RECORDS(OpenInvoiceQueue), 2);
  EXPECT_EQ(row(rowOf(live)).TQDiscountExpires.clip(), "3 Days");
  EXPECT_EQ(row(rowOf(expired)).TQDiscountExpires.clip(), "Expired");

  // The live discount is taken without being asked for: 100 less 2 gives 98 received. The row, the
  // link and the invoice must all show 98 and 2, and the invoice now names this receipt as holder.
  ASSERT_TRUE(app.reconcile(rowOf(live)));
  OpenInvoiceRow q = row(rowOf(live));
  EXPECT_EQ(Decimal(q.TQReceivedAmt), Decimal(98));
  EXPECT_EQ(Decimal(q.TQDiscRetReceived), Decimal(2));
  EXPECT_EQ(q.TQStatus, 3);
  std::vector<Decimal> l;
  ASSERT_TRUE(linkOf(number, live, l));
  EXPECT_EQ(l, (std::vector<Decimal>{Decimal(98), Decimal(2), Decimal(0)}));
  Held h = held(live);
  EXPECT_EQ(h.pendingPayments, Decimal(98));
  EXPECT_EQ(h.pendingDiscounts, Decimal(2));
  EXPECT_EQ(h.holder, number);

  // An expired discount is not taken, so the full 100 is applied. With the 98 before it, the 198
  // is used up and 0 is left to reconcile.
  ASSERT_TRUE(app.reconcile(rowOf(expired)));
  EXPECT_EQ(Decimal(row(rowOf(expired)).TQReceivedAmt), Decimal(100));
  EXPECT_EQ(Decimal(row(rowOf(expired)).TQDiscRetReceived), Decimal(0));
  EXPECT_EQ(app.figures().amountNotYetReconciled, Decimal(0));
  EXPECT_FALSE(app.figures().jobBillingBoxEnabled);

  // The reverse has to clear all three places: the link is deleted, the invoice loses its pending
  // amounts and its holder, and the row is back at status 1 with 100 open.
  ASSERT_TRUE(app.unreconcile(rowOf(live)));
  EXPECT_FALSE(linkOf(number, live, l));
  h = held(live);
  EXPECT_EQ(h.pendingPayments, Decimal(0));
  EXPECT_EQ(h.pendingDiscounts, Decimal(0));
  EXPECT_EQ(h.holder, 0);
  EXPECT_EQ(row(rowOf(live)).TQStatus, 1);
  EXPECT_EQ(Decimal(row(rowOf(live)).TQRemainingAmount), Decimal(100));
}

TEST_F(ReceiptApplicationTest, AJobBillingReceiptTakesTheNetAmountAndRetentionByHand) {
  const Long bill = co.invoice(Decimal(1000), Decimal(0), crvtest::kNoExpiry, "J100", Decimal(100));
  co.invoice(Decimal(50));  // not a job invoice: not listed for a job billing receipt
  startReceipt(Decimal(1000), true);
  ReceiptApplication app(ARRB);
  app.setCustomer();
  ASSERT_EQ(RECORDS(OpenInvoiceQueue), 1);
  // In a job billing receipt the discount columns carry the retention. The bill of 1000 with 100
  // retained is therefore listed as 900 with 100 beside it, and reconciling takes the 900 only.
  const int r = rowOf(bill);
  EXPECT_EQ(Decimal(row(r).TQOriginalAmt), Decimal(900));
  EXPECT_EQ(Decimal(row(r).TQDiscountAmt), Decimal(100));
  ASSERT_TRUE(app.reconcile(r));
  EXPECT_EQ(Decimal(row(r).TQReceivedAmt), Decimal(900));
  EXPECT_EQ(Decimal(row(r).TQDiscRetReceived), Decimal(0));

  // The row editor: 100 retention received.
  OpenInvoiceQueue.GET(r);
  // The edit works on the queue's buffer. The queue's PUT then writes it back to the row, and
  // storeEdited carries the row on to the invoice and the link, so these steps must keep their
  // order.
  ASSERT_TRUE(applyItemEdit(OpenInvoiceQueue.buffer(), {Decimal(900), Decimal(100), false}, true));
  OpenInvoiceQueue.PUT();
  app.storeEdited(r);
  std::vector<Decimal> l;
  ASSERT_TRUE(linkOf(number, bill, l));
  // The link's amount includes the retention, 900 + 100 = 1000, and states the 100 again on its
  // own. The invoice keeps the two apart, with 900 as payments and 100 as retention.
  EXPECT_EQ(l, (std::vector<Decimal>{Decimal(1000), Decimal(0), Decimal(100)}));
  EXPECT_EQ(held(bill).pendingRetention, Decimal(100));
  EXPECT_EQ(held(bill).pendingPayments, Decimal(900));
  EXPECT_EQ(Decimal(row(r).TQDiscountAmt), Decimal(0));

  // Refresh: Amount Received 1,000.00 and Retention Payment 100.00; nothing left over.
  ARRB.Amount = 0;
  // The amount was set to 0 first, so the 1000 below can only come from adding up the applied
  // rows.
  app.refreshAmounts();
  EXPECT_EQ(Decimal(ARRB.Amount), Decimal(1000));
  EXPECT_EQ(Decimal(ARRB.RetentionPaid), Decimal(100));
  EXPECT_EQ(app.figures().amountNotYetReconciled, Decimal(0));
  EXPECT_EQ(app.figures().discountNotYetReconciled, Decimal(0));

  // Opened again as a saved receipt: P and S come back from the link.
  FREE(OpenInvoiceQueue);
  ReceiptApplication again(ARRB);
  // openSaved comes before setCustomer, so that the list is filled for a receipt that already has
  // links. The 900 is the link's 1000 less its retention of 100.
  again.openSaved();
  again.setCustomer();
  EXPECT_EQ(Decimal(row(rowOf(bill)).TQReceivedAmt), Decimal(900));
  EXPECT_EQ(Decimal(row(rowOf(bill)).TQDiscRetReceived), Decimal(100));
}

TEST(ReceiptDistribution, TheAmountReceivedIsDistributedExactMatchFirstThenInOrder) {
  struct Case {
    Decimal amount;
    std::vector<Decimal> applied;
    Decimal left;
  };
  // The open amounts add up to 650. 350 equals the second invoice and goes there alone; 400
  // matches none, so it fills 100 and puts 300 on the second; 700 pays all three and leaves 50.
  const std::vector<Decimal> open{Decimal(100), Decimal(350), Decimal(200)};
  const Case cases[] = {
      {Decimal(350), {Decimal(0), Decimal(350), Decimal(0)}, Decimal(0)},
      {Decimal(400), {Decimal(100), Decimal(300), Decimal(0)}, Decimal(0)},
      {Decimal(700), {Decimal(100), Decimal(350), Decimal(200)}, Decimal(50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount.toString());
    // A new company for each case, so that the invoices and receipts of the case before are not
    // listed again.
    crvtest::ReceiptCompany fresh;
    std::vector<Long> ids;
    for (const Decimal& a : open) ids.push_back(fresh.invoice(a));
    fresh.newReceipt(c.amount);
    ARRB.EnteredBy = "ABC";
    db::File f(ARRCPTB);
    if (!db::isOpen(f)) OPEN(f);
    ASSERT_TRUE(ADD(ARRCPTB));
    ReceiptApplication app(ARRB);
    app.setCustomer();
    ASSERT_TRUE(app.distributeAmount());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Decimal(row(rowOf(ids[i])).TQReceivedAmt), c.applied[i]);
    EXPECT_EQ(app.figures().amountNotYetReconciled, c.left);
    // Once anything is applied, a new amount is not distributed again.
    ARRB.Amount = 1;
    EXPECT_FALSE(app.distributeAmount());
    // There is no fixture here to empty the global queue, so each case does it itself.
    FREE(OpenInvoiceQueue);
  }
}

TEST_F(ReceiptApplicationTest, ACreditInTheSecondPassFreesMoreForTheRowsAfterIt) {
  const Long a = co.invoice(Decimal(100));
  const Long credit = co.invoice(Decimal(-50));
  const Long b = co.invoice(Decimal(200));
  startReceipt(Decimal(230));
  ReceiptApplication app(ARRB);
  app.setCustomer();
  // 230 matches no invoice, so the rows are filled in order: 100 leaves 130, the credit of -50
  // raises that to 180, and the last invoice takes all 180 of its 200.
  ASSERT_TRUE(app.distributeAmount());
  EXPECT_EQ(Decimal(row(rowOf(a)).TQReceivedAmt), Decimal(100));
  EXPECT_EQ(Decimal(row(rowOf(credit)).TQReceivedAmt), Decimal(-50));
  EXPECT_EQ(Decimal(row(rowOf(b)).TQReceivedAmt), Decimal(180));
}

TEST_F(ReceiptApplicationTest, TheDiscountTakenGoesToTheOldestInvoicesFirst) {
  const Long older = co.invoice(Decimal(100), Decimal(2), 10);
  const Long newer = co.invoice(Decimal(100), Decimal(5), 10);
  startReceipt(Decimal(0));
  ARRB.DiscountTaken = 3;
  ReceiptApplication app(ARRB);
  app.setCustomer();
  // The 3 taken covers the older invoice's full discount of 2 and leaves 1 of the 5 on the newer
  // one. The receipt amount is 0, so a discount alone is enough to make the receipt the holder.
  app.distributeDiscount();
  EXPECT_EQ(Decimal(row(rowOf(older)).TQDiscRetReceived), Decimal(2));
  EXPECT_EQ(Decimal(row(rowOf(newer)).TQDiscRetReceived), Decimal(1));
  EXPECT_EQ(held(newer).pendingDiscounts, Decimal(1));
  EXPECT_EQ(held(newer).holder, number);
}

// The row editor's close: the write-off is what stays open after both entries.
TEST(ItemEdit, TheWriteOffCountsAChangedDiscount) {
  OpenInvoiceRow q;
  q.TQOriginalAmt = 100;
  q.TQRemainingAmount = 100;
  q.TQDiscountAmt = 10;
  // The edit holds the payment, the discount and whether to write off the rest; the last argument
  // says whether it is a job billing receipt. Here 100 - 90 - 5 leaves 5, and that is written off.
  ASSERT_TRUE(applyItemEdit(q, {Decimal(90), Decimal(5), true}, false));
  EXPECT_EQ(Decimal(q.TQRemainingAmount), Decimal(5));
  EXPECT_EQ(Decimal(q.TQWriteOff), Decimal(5));

  OpenInvoiceRow j;
  j.TQOriginalAmt = 100;
  j.TQRemainingAmount = 100;
  j.TQDiscountAmt = 20;
  // For job billing the second figure is retention and does not reduce the open amount: 100 - 90
  // leaves 10, and the retention still open is 20 - 5 = 15. Nothing is written off because it was
  // not asked for.
  ASSERT_TRUE(applyItemEdit(j, {Decimal(90), Decimal(5), false}, true));
  EXPECT_EQ(Decimal(j.TQRemainingAmount), Decimal(10));
  EXPECT_EQ(Decimal(j.TQDiscountAmt), Decimal(15));
  EXPECT_EQ(Decimal(j.TQWriteOff), Decimal(0));

  OpenInvoiceRow same = j;
  // Entering the figures the row already has returns false, meaning nothing changed.
  EXPECT_FALSE(applyItemEdit(same, {Decimal(90), Decimal(5), false}, true));
}

TEST_F(ReceiptApplicationTest, CancelGivesBackOnlyWhatThisReceiptHolds) {
  const Long mine = co.invoice(Decimal(100));
  const Long theirs = co.invoice(Decimal(80));
  // Another receipt holds the second invoice with a write-off.
  {
    db::File f(ARINV);
    if (!db::isOpen(f)) OPEN(f);
    CLEAR(ARI);
    ARI.InvoiceID = theirs;
    ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
    // The hold of receipt 9999 is written straight into the invoice: 70 pending and 10 written off
    // account for the whole 80.
    ARI.CurrentReceipt = 9999;
    ARI.PendingPayments = 70;
    ARI.ReceivedThisReceipt = 70;
    ARI.ReceivedThisReceiptOld = 70;
    ARI.WriteOffThisReceipt = 10;
    ASSERT_TRUE(PUT(ARINV));
  }
  startReceipt(Decimal(100));
  ReceiptApplication app(ARRB);
  app.setCustomer();
  ASSERT_EQ(RECORDS(OpenInvoiceQueue), 1);  // the other receipt's invoice is not listed
  ASSERT_TRUE(app.reconcile(rowOf(mine)));
  // Meanwhile the other receipt's user changes its application.
  {
    CLEAR(ARI);
    ARI.InvoiceID = theirs;
    ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
    // Changed from 70 to 75 after the application was set up. If cancelling wrote back figures
    // remembered from the start, the 70 would return and the check for 75 would fail.
    ARI.PendingPayments = 75;
    ARI.ReceivedThisReceipt = 75;
    ARI.ReceivedThisReceiptOld = 75;
    ASSERT_TRUE(PUT(ARINV));
  }
  // A new receipt is dropped by both calls in this order. Afterwards its own invoice must be free
  // and without a link, while the other invoice keeps its holder, its 75 and its write-off.
  app.cancelNew();
  app.restore();
  std::vector<Decimal> l;
  EXPECT_FALSE(linkOf(number, mine, l));
  EXPECT_EQ(held(mine).holder, 0);
  EXPECT_EQ(held(mine).pendingPayments, Decimal(0));
  const Held other = held(theirs);
  EXPECT_EQ(other.holder, 9999);
  EXPECT_EQ(other.pendingPayments, Decimal(75));
  EXPECT_EQ(other.writeOff, Decimal(10));
}

TEST_F(ReceiptApplicationTest, CancellingAChangeGivesBackAnUnreconciledInvoiceAndItsWriteOff) {
  const Long inv = co.invoice(Decimal(100));
  startReceipt(Decimal(90));
  {
    // The first application exists only to leave a saved state behind: 90 paid and 10 written off
    // on an invoice of 100. The queue is emptied at the end so that the second one starts from the
    // tables.
    ReceiptApplication first(ARRB);
    first.setCustomer();
    OpenInvoiceQueue.GET(1);
    ASSERT_TRUE(applyItemEdit(OpenInvoiceQueue.buffer(), {Decimal(90), Decimal(0), true}, false));
    OpenInvoiceQueue.PUT();
    first.storeEdited(1);
    FREE(OpenInvoiceQueue);
  }
  ASSERT_EQ(held(inv).writeOff, Decimal(10));
  // The saved receipt opened for change, unreconciled, then cancelled.
  ReceiptApplication app(ARRB);
  app.openSaved();
  app.setCustomer();
  // Unreconciling changes the tables at once, as the holder of 0 shows, so a later cancel has to
  // write the former state back.
  ASSERT_TRUE(app.unreconcile(rowOf(inv)));
  EXPECT_EQ(held(inv).holder, 0);
  // Brings back the holder, the 90, the write-off of 10 and the deleted link.
  app.restore();
  const Held h = held(inv);
  EXPECT_EQ(h.holder, number);
  EXPECT_EQ(h.pendingPayments, Decimal(90));
  EXPECT_EQ(h.writeOff, Decimal(10));
  std::vector<Decimal> l;
  ASSERT_TRUE(linkOf(number, inv, l));
  EXPECT_EQ(l[0], Decimal(90));
}

TEST_F(ReceiptApplicationTest, ChangingTheCustomerReleasesTheFirstCustomersInvoices) {
  const Long first = co.invoice(Decimal(100));
  co.invoice(Decimal(60), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 2);
  startReceipt(Decimal(100));
  ReceiptApplication app(ARRB);
  app.setCustomer();
  ASSERT_TRUE(app.reconcile(rowOf(first)));
  // Called while the queue still lists the first customer's rows and ARRB still names that
  // customer; setCustomer then fills the list for customer 2.
  app.releaseAll();
  ARRB.CustomerID = 2;
  app.setCustomer();
  // Only the invoice of 60 is listed now, and the first customer's invoice is free again with no
  // link left.
  EXPECT_EQ(RECORDS(OpenInvoiceQueue), 1);
  EXPECT_EQ(held(first).holder, 0);
  EXPECT_EQ(held(first).pendingPayments, Decimal(0));
  std::vector<Decimal> l;
  EXPECT_FALSE(linkOf(number, first, l));
}

}  // namespace
