/*
 * Checks how posted receipts are applied to invoices, taken off them again and refunded by check,
 * against a company database built anew for each test. The helpers lay down the starting state: a
 * posted receipt, its link to an invoice, then the amounts pending on that invoice. The calls
 * under test move that state from pending to reconciled or back, and the tests read the rows
 * again. Records pass through global buffers such as ARR, ARI and ARIR, so a value must be taken
 * before the next read or add replaces it. A link's amount includes retention; an invoice's
 * pending payments leave it out.
 */
#include "receipts/reconcile.h"

#include <gtest/gtest.h>

#include <vector>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/globals.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ar;
using crvtest::invoiceRow;

// `more` runs after the defaults, so a caller can override one, as the May refund does with
// FPPosted. The receipt number is not set here but read back from the global buffer after the add,
// so nothing that reuses ARR may come between the two.
Long postedReceipt(Decimal amount, Decimal retention = 0, const std::function<void()>& more = {}) {
  TestCompany::add(ARRCPT, [&] {
    ARR.CustomerID = 1;
    ARR.ReceiptDate = DATE(4, 2, 2026);
    ARR.Amount = amount;
    ARR.RetentionPaid = retention;
    ARR.Posted = 1;
    ARR.FPPosted = 4;
    ARR.CheckNumber = "CHK-000123456789";
    if (more) more();
  });
  return ARR.ReceiptNumber;
}
// Leaves FiscalPeriod unset, which posting is expected to fill, and does not touch the invoice. A
// link without a matching hold() therefore stands for an amount that is no longer pending.
void link(Long receipt, Long invoice, Decimal amount, Decimal discount = 0, Decimal retention = 0) {
  TestCompany::add(ARINVREC, [&] {
    ARIR.ReceiptNumber = receipt;
    ARIR.InvoiceID = invoice;
    ARIR.CustomerID = 1;
    ARIR.AmountReceived = amount;
    ARIR.DiscountTaken = discount;
    ARIR.RetentionReceived = retention;
  });
}
// The invoice held by the receipt with these pending amounts (the link holds them too).
void hold(Long invoice, Long receipt, Decimal payments, Decimal discounts = 0, Decimal retention = 0) {
  ARI = invoiceRow(invoice);
  ARI.CurrentReceipt = receipt;
  ARI.PendingPayments = payments;
  ARI.PendingDiscounts = discounts;
  ARI.PendingRetention = retention;
  ARI.ReceivedThisReceipt = payments;
  // One field serves two figures: it takes the retention if there is any, otherwise the discount.
  // hold(a, r, 60, 2) stores 2 and hold(b, r, 100, 0, 20) stores 20.
  ARI.DiscRetThisReceipt = retention.isZero() ? discounts : retention;
  ASSERT_TRUE(PUT(ARINV));
}
// Both parts of the key must be set before the GET. The result is a copy, so a row kept from one
// call survives the next; it counts only when `found` is true.
ARINVREC_Rec linkRow(Long receipt, Long invoice, bool& found) {
  db::File f(ARINVREC);
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(ARIR);
  ARIR.ReceiptNumber = receipt;
  ARIR.InvoiceID = invoice;
  found = GET(ARINVREC, ARIR.KEYRECEIPTNUMBER);
  return ARIR;
}

class Reconcile : public ::testing::Test {
 protected:
  crvtest::ReceiptCompany co;
};

TEST_F(Reconcile, TheListHoldsWhatIsOpenOrPending) {
  const Long inv = co.invoice(100);
  const Long job = co.invoice(200, 0, crvtest::kNoExpiry, "J100", 20);
  // Linked for its full 100 with nothing pending, so 0 is open and it stays off the list.
  const Long applied = postedReceipt(100);
  link(applied, inv, 100);
  // These three have cash that no link uses, yet a void, a miscellaneous receipt and a refund each
  // keep a receipt off the list.
  postedReceipt(50, 0, [] { ARR.VoidID = 9; });
  postedReceipt(50, 0, [] { ARR.MiscReceipt = 1; });
  postedReceipt(50, 0, [] { ARR.RefundAmount = 5; });
  const Long retentionOnly = postedReceipt(0, 20);
  // 300 less the linked 140 would leave 160, but all 140 are still pending, so the row shows the
  // full 300 and the full retention of 20.
  const Long held = postedReceipt(300, 20);
  link(held, job, 120 + 20, 0, 20);  // a job billing application of 120 and 20 retention, pending
  hold(job, held, 120, 0, 20);
  // A check written for the receipt counts against it even though its RefundAmount is not set: 80
  // - 30 = 50.
  const Long refundedCheck = postedReceipt(80);
  TestCompany::add(GLTRANSGROUP, [&] {
    GLTG.ReceiptNumber = refundedCheck;
    GLTG.CheckAmount = 30;
  });

  const std::vector<ReconcileRow> rows = loadReconcileRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].receiptNumber, retentionOnly);
  EXPECT_EQ(rows[0].amount, Decimal(0));
  EXPECT_EQ(rows[0].retention, Decimal(20));
  EXPECT_EQ(rows[1].receiptNumber, held);
  EXPECT_EQ(rows[1].tag, 1);
  EXPECT_EQ(rows[1].amount, Decimal(300));  // the pending application counts as open
  EXPECT_EQ(rows[1].retention, Decimal(20));
  EXPECT_EQ(rows[1].name, "Acme Builders");
  EXPECT_EQ(rows[2].receiptNumber, refundedCheck);
  EXPECT_EQ(rows[2].amount, Decimal(50));
}

TEST_F(Reconcile, BackOutTakesOffWhatTheApplicationAdded) {
  const Long a = co.invoice(100);
  const Long b = co.invoice(200, 0, crvtest::kNoExpiry, "J100", 20);
  const Long c = co.invoice(300);
  const Long r = postedReceipt(500, 20);
  link(r, a, 60, 2);           // all of it pending: the link goes
  hold(a, r, 60, 2);
  link(r, b, 40 + 100 + 20, 0, 20);  // 40 reconciled before; 100 and 20 retention pending
  hold(b, r, 100, 0, 20);
  link(r, c, 30);  // an invoice the receipt does not hold: untouched
  ASSERT_TRUE(holdsPending(r));
  // For a, 60 linked less 60 pending leaves nothing, so the link is deleted. For b, 160 less 100
  // and 20 leaves 40, and the retention goes from 20 to 0. For c nothing is pending, so its 30
  // stays.
  ASSERT_TRUE(backOutPending(r));
  bool found = false;
  linkRow(r, a, found);
  EXPECT_FALSE(found);
  const ARINVREC_Rec kept = linkRow(r, b, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(Decimal(kept.AmountReceived), Decimal(40));
  EXPECT_EQ(Decimal(kept.RetentionReceived), Decimal(0));
  EXPECT_EQ(Decimal(linkRow(r, c, found).AmountReceived), Decimal(30));
  // Besides the links, the invoices must let go of the receipt: CurrentReceipt and the pending
  // figures return to 0, and after that holdsPending finds nothing.
  for (Long id : {a, b}) {
    const ARINV_Rec i = invoiceRow(id);
    EXPECT_EQ(i.CurrentReceipt, 0);
    EXPECT_EQ(Decimal(i.PendingPayments), Decimal(0));
    EXPECT_EQ(Decimal(i.PendingRetention), Decimal(0));
    EXPECT_EQ(Decimal(i.ReceivedThisReceipt), Decimal(0));
  }
  EXPECT_FALSE(holdsPending(r));
}

TEST_F(Reconcile, PostingMakesPendingReconciledByTheSettledRule) {
  struct Case {
    const char* name;
    Decimal amount, retention;       // of the invoice
    Decimal payments, discounts, pendingRetention;
    const char* status;
  };
  // The status turns to "P" when payments, discount and retention together reach the invoice's
  // amount: 98 + 2 makes 100, but 180 + 10 falls short of 200 and 40 falls short of 100.
  const Case cases[] = {
      {"paid in full", 100, 0, 100, 0, 0, "P"},
      {"paid with a discount", 100, 0, 98, 2, 0, "P"},
      {"amount covered, retention short", 200, 20, 180, 0, 10, "O"},
      {"part payment", 100, 0, 40, 0, 0, "O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Long inv = co.invoice(c.amount, 0, crvtest::kNoExpiry, c.retention.isZero() ? "" : "J100", c.retention);
    const Long other = co.invoice(10);
    // The receipt brings in 5 more than it applies, so 5 stays open in each case and the posting
    // is not settled. In the third case 180 + 10 + 5 = 195 is received and 190 linked.
    const Long r = postedReceipt(c.payments + c.pendingRetention + 5, c.pendingRetention);
    link(r, inv, c.payments + c.pendingRetention, c.discounts, c.pendingRetention);
    hold(inv, r, c.payments, c.discounts, c.pendingRetention);
    link(r, other, 0, 0, 0);
    const ReconcilePosting p = postReconciliation(r);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.openAmount, Decimal(5));
    EXPECT_FALSE(p.settled());
    const ARINV_Rec i = invoiceRow(inv);
    EXPECT_EQ(i.PayStatusFlag.clip(), c.status);
    EXPECT_EQ(Decimal(i.AmountReconciled), c.payments + c.pendingRetention);
    EXPECT_EQ(Decimal(i.DiscountReconciled), c.discounts);
    EXPECT_EQ(Decimal(i.RetentionReconciled), c.pendingRetention);
    EXPECT_EQ(i.CurrentReceipt, 0);
    EXPECT_EQ(i.PaidDate, DATE(4, 2, 2026));
    // The receipt's check number has 16 characters; the invoice keeps the first ten.
    EXPECT_EQ(i.CheckNo.clip(), "CHK-000123");
    bool found = false;
    EXPECT_EQ(linkRow(r, inv, found).FiscalPeriod, 4);
    EXPECT_EQ(linkRow(r, other, found).FiscalPeriod, 4);  // not held, still stamped
  }
}

// The customer's stored balance, which the credit questions and finance charges read.
Decimal storedBalance(Long customer) {
  ARCUST_Rec c;
  EXPECT_TRUE(db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; }));
  return c.CurrentBalance;
}

// Each step that changes what an invoice has received writes the customer's balance afresh,
// in the step's own transaction: applying the rest of a receipt, and unreconciling it.
TEST_F(Reconcile, TheCustomersBalanceFollowsEachStep) {
  const Long inv = co.invoice(100);
  const Long other = co.invoice(250);
  // 350 is the two invoices' 100 + 250, set as a known start. Applying 60 gives 290, not 250: the
  // other 40 of the receipt is on no invoice and does not lower the balance. The receipt of 250
  // takes 350 to 100. Unreconciling by receipt and by invoice must both lead back to 350.
  co.company.exec("UPDATE \"ARCUST\" SET \"CurrentBalance\" = 350 WHERE \"CustomerID\" = 1");
  const Long r = postedReceipt(100);
  link(r, inv, 60);
  hold(inv, r, 60);
  ASSERT_TRUE(postReconciliation(r).ok);
  EXPECT_EQ(storedBalance(1), Decimal(290));
  ASSERT_TRUE(unreconcileReceipts({r}));
  EXPECT_EQ(storedBalance(1), Decimal(350));
  const Long paid = postedReceipt(250);
  link(paid, other, 250);
  hold(other, paid, 250);
  ASSERT_TRUE(postReconciliation(paid).ok);
  EXPECT_EQ(storedBalance(1), Decimal(100));
  ASSERT_TRUE(unreconcileInvoices({other}));
  EXPECT_EQ(storedBalance(1), Decimal(350));
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ar;

class Refund : public ::testing::Test {
 protected:
  crvtest::ReceiptCompany co;
};

TEST_F(Refund, TheReceiptAndItsCheckAreWrittenTogether) {
  TestCompany::add(GLBATCH, [] {
    GLB.BatchID = 7;
    GLB.Description = "Checks";
  });
  std::string error;
  const Long r = postedReceipt(120);
  EXPECT_FALSE(postRefund(r, 20, 7, error));  // no refunds payable account yet
  EXPECT_NE(error.find("Refunds Payable"), std::string::npos);
  co.company.exec("UPDATE \"SYSTEMS\" SET \"RefundsPayable\" = '2300', \"BankAccount\" = '1000'");
  EXPECT_FALSE(postRefund(r, 20, 8, error));  // no such batch
  EXPECT_FALSE(postRefund(r, 0, 7, error));   // nothing open
  EXPECT_FALSE(postRefund(r + 1000, 20, 7, error));  // no such receipt
  EXPECT_NE(error.find("is no longer on file"), std::string::npos) << error;
  // The four refusals above must have written neither a check nor a refund mark on a receipt.
  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 0);
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundAmount\" <> 0"), 0);

  ASSERT_TRUE(postRefund(r, 20, 7, error)) << error;
  db::File rf(ARRCPT);
  if (!db::isOpen(rf)) OPEN(rf);
  // The buffer may still hold what came before, so it is cleared and read again by key; the checks
  // below then see what was stored.
  CLEAR(ARR);
  ARR.ReceiptNumber = r;
  ASSERT_TRUE(GET(ARRCPT, ARR.KEYRECEIPTNUMBER));
  EXPECT_EQ(Decimal(ARR.RefundAmount), Decimal(20));
  EXPECT_EQ(ARR.RefundBatch, 7);
  db::File gf(GLTRANSGROUP);
  if (!db::isOpen(gf)) OPEN(gf);
  SET(GLTRANSGROUP);
  ASSERT_TRUE(NEXT(GLTRANSGROUP));
  EXPECT_EQ(GLTG.BatchID.clip(), "7");
  EXPECT_EQ(Decimal(GLTG.CheckAmount), Decimal(20));
  EXPECT_EQ(GLTG.PayeeName.clip(), "Acme Builders");
  EXPECT_EQ(GLTG.ReceiptNumber, r);
  db::File bf(GLTRANSB);
  if (!db::isOpen(bf)) OPEN(bf);
  SET(GLTRANSB);
  std::string lines;
  while (NEXT(GLTRANSB)) lines += GLTB.Account.clip() + ":" + static_cast<char>(GLTB.Kind) + ":" + Decimal(GLTB.Amount).toString() + " ";
  // A credit to the bank account and a debit to refunds payable for the same 20.00, so the check's
  // two lines balance.
  EXPECT_EQ(lines, "1000:C:20.00 2300:D:20.00 ");
  // Refunded once: never again, and no longer listed for reconciling.
  EXPECT_FALSE(postRefund(r, 20, 7, error));
  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 1);
  for (const ReconcileRow& row : loadReconcileRows()) EXPECT_NE(row.receiptNumber, r);
}

// The checks already written for a receipt come off what is open when its refund posts; the
// checks of other receipts, and the ledger's own, do not.
TEST_F(Refund, TheReceiptsEarlierChecksComeOffWhatIsOpen) {
  TestCompany::add(GLBATCH, [] {
    GLB.BatchID = 7;
    GLB.Description = "Checks";
  });
  co.company.exec("UPDATE \"SYSTEMS\" SET \"RefundsPayable\" = '2300', \"BankAccount\" = '1000'");
  const Long r = postedReceipt(120);
  const Long other = postedReceipt(500);
  // Only the 90 is the receipt's own, so 120 - 90 = 30 is open. The 400 belongs to another receipt
  // and the 1000, with receipt number 0, to none; taking either off would leave nothing to refund.
  for (const auto& [receipt, amount] : {std::pair<Long, int>{other, 400}, {r, 90}, {0, 1000}})
    TestCompany::add(GLTRANSGROUP, [&] {
      GLTG.ReceiptNumber = receipt;
      GLTG.CheckAmount = amount;
    });
  std::string error;
  Decimal open;
  RefundRun run;
  // 40 is more than the 30 open, so it is refused, but the open amount is still handed back. The
  // next call asks for exactly that 30 and goes through.
  EXPECT_FALSE(run.post(r, 40, 7, error, &open));
  EXPECT_EQ(open, Decimal(30));
  EXPECT_TRUE(run.post(r, 30, 7, error)) << error;
  EXPECT_EQ(co.company.count("GLTRANSGROUP", "\"ReceiptNumber\" = " + std::to_string(r)), 2);
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundAmount\" = 3000"), 1) << "30.00, in cents";
}

// A refund pays back cash no invoice holds: the customer's balance stays what it was and the
// customer's row is not written at all (its version, and the search's upkeep of its name and
// address, untouched). Its ledger lines follow the receipt's own entry from the receipt's day
// on: not another receipt's lines, nor another customer's, nor a line dated before the receipt.
TEST_F(Refund, ARefundFollowsTheReceiptsEntryAndLeavesAnUnchangedBalanceAlone) {
  TestCompany::add(GLBATCH, [] {
    GLB.BatchID = 7;
    GLB.Description = "Checks";
  });
  co.company.exec("UPDATE \"SYSTEMS\" SET \"RefundsPayable\" = '2300', \"BankAccount\" = '1000'");
  const Long r = postedReceipt(120);
  const Decimal balance = storedBalance(1);
  // 41 is a marker: the count near the end finds the row only if its version has not moved.
  co.company.exec("UPDATE \"ARCUST\" SET \"crv_version\" = 41 WHERE \"CustomerID\" = 1");
  struct Line {
    std::string customer;
    Date day;
    Long journalNo, lineNo;
  };
  const Date day = DATE(4, 2, 2026);
  // New lines are numbered after the highest one that belongs to the entry. Here 1, 3 and the
  // later-dated 2 belong, so the refund gets 4 and 5; going on from the latest date would give 3.
  // The 9 is dated before the receipt, the 7 has another journal number and the 8 another
  // customer, and counting one of them would start the numbers higher.
  for (const Line& l : {Line{"1", day, r, 1}, Line{"1", day, r, 3}, Line{"1", DATE(5, 9, 2026), r, 2},
                        Line{"1", DATE(3, 30, 2026), r, 9}, Line{"1", day, r + 50, 7}, Line{"2", day, r, 8}})
    TestCompany::add(GLTRANS, [&] {
      GLT.JournalID = "CR";
      GLT.JournalNo = l.journalNo;
      GLT.LineNo = l.lineNo;
      GLT.TransDate = l.day;
      GLT.SubsidiaryID = "C";
      GLT.SubsidiaryCode = l.customer;
    });
  std::string error;
  ASSERT_TRUE(postRefund(r, 20, 7, error)) << error;
  EXPECT_EQ(storedBalance(1), balance);
  EXPECT_EQ(co.company.count("ARCUST", "\"CustomerID\" = 1 AND \"crv_version\" = 41"), 1);
  std::vector<Long> numbers;
  db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& g) {
    if (g.Description.clip().find("refunded by check") != std::string::npos) numbers.push_back(g.LineNo);
  });
  EXPECT_EQ(numbers, (std::vector<Long>{4, 5}));
}

// One press of "Post" refunding three receipts: each gets its own check in its own period,
// the lines numbered apart; one that cannot be refunded leaves the others written.
TEST_F(Refund, ARunOfRefundsWritesEachCheckInItsPeriod) {
  TestCompany::add(GLBATCH, [] {
    GLB.BatchID = 7;
    GLB.Description = "Checks";
  });
  // Both periods get a label, so the checks can be seen to take theirs from their own receipt's
  // FPPosted and not from the receipt handled before.
  for (Short p : {4, 5}) {
    TestCompany::add(GLFISCAL, [&] {
      GLF.FiscalPeriod = p;
      GLF.PeriodLabel = std::string("P").append(std::to_string(p));
    });
  }
  co.company.exec("UPDATE \"SYSTEMS\" SET \"RefundsPayable\" = '2300', \"BankAccount\" = '1000'");
  const Long april = postedReceipt(120);
  const Long refunded = postedReceipt(50, 0, [] { ARR.RefundAmount = 5; });
  const Long may = postedReceipt(90, 0, [] { ARR.FPPosted = 5; });
  // One RefundRun serves all four calls, so the two refusals in the middle must not spoil the
  // refund that follows them.
  RefundRun run;
  std::string error;
  ASSERT_TRUE(run.post(april, 20, 7, error)) << error;
  EXPECT_FALSE(run.post(refunded, 10, 7, error));
  EXPECT_NE(error.find("cannot be refunded"), std::string::npos) << error;
  EXPECT_FALSE(run.post(may, 15, 8, error));  // no such batch
  ASSERT_TRUE(run.post(may, 15, 7, error)) << error;

  EXPECT_EQ(co.company.count("GLTRANSGROUP"), 2);
  // Two refunded by the run, and the one marked as refunded beforehand.
  EXPECT_EQ(co.company.count("ARRCPT", "\"RefundAmount\" <> 0"), 3);
  std::map<Long, std::string> checks;  // by receipt: period label, amount
  db::forAll(&GLTRANSGROUP_Rec::KEYGROUPNO, [&](const GLTRANSGROUP_Rec& g) {
    checks[g.ReceiptNumber] = g.PeriodLabel.clip() + " " + Decimal(g.CheckAmount).toString() + " " + g.BatchID.clip();
  });
  EXPECT_EQ(checks[april], "P4 20.00 7");
  EXPECT_EQ(checks[may], "P5 15.00 7");
  std::string lines;
  // A set, so a record number given out twice would leave fewer than the four expected.
  std::set<Long> ids;
  db::forAll(&GLTRANSB_Rec::KEYRECORDID, [&](const GLTRANSB_Rec& t) {
    ids.insert(t.RecordID);
    lines += t.PeriodLabel.clip() + ":" + t.Account.clip() + ":" + static_cast<char>(t.Kind) + ":" +
             Decimal(t.Amount).toString() + " ";
  });
  EXPECT_EQ(lines, "P4:1000:C:20.00 P4:2300:D:20.00 P5:1000:C:15.00 P5:2300:D:15.00 ");
  EXPECT_EQ(ids.size(), 4u);
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ar;
using crvtest::invoiceRow;

class Unreconcile : public ::testing::Test {
 protected:
  // An invoice reconciled as posting leaves it: the link and the invoice's figures.
  void paid(Long receipt, Long invoice, Decimal amount) {
    link(receipt, invoice, amount);
    ARI = invoiceRow(invoice);
    ARI.AmountReconciled += amount;
    ARI.PaidDate = DATE(4, 2, 2026);
    // Amounts add up over calls, so two receipts can share an invoice: 60 of 100 leaves it "O",
    // and 40 more makes it "P". Discount and retention play no part in this comparison.
    ARI.PayStatusFlag = Decimal(ARI.AmountReconciled) == Decimal(ARI.Amount) ? "P" : "O";
    ASSERT_TRUE(PUT(ARINV));
  }
  crvtest::ReceiptCompany co;
};

TEST_F(Unreconcile, ReceiptsComeOffTheirInvoicesByTheSettledRule) {
  const Long inv = co.invoice(100);
  const Long first = postedReceipt(60);
  const Long second = postedReceipt(40);
  paid(first, inv, 60);
  paid(second, inv, 40);
  ASSERT_EQ(invoiceRow(inv).PayStatusFlag.clip(), "P");
  // 40 comes off 100 and leaves 60. The paid date stays while another receipt is still applied,
  // and goes to 0 with the last link.
  ASSERT_TRUE(unreconcileReceipts({second}));
  ARINV_Rec i = invoiceRow(inv);
  EXPECT_EQ(Decimal(i.AmountReconciled), Decimal(60));
  EXPECT_EQ(i.PayStatusFlag.clip(), "O");  // no longer covered
  EXPECT_EQ(i.PaidDate, DATE(4, 2, 2026));
  EXPECT_EQ(co.company.count("ARINVREC"), 1);
  ASSERT_TRUE(unreconcileReceipts({first}));
  i = invoiceRow(inv);
  EXPECT_EQ(Decimal(i.AmountReconciled), Decimal(0));
  EXPECT_EQ(i.PaidDate, 0);
  EXPECT_EQ(co.company.count("ARINVREC"), 0);
}

TEST_F(Unreconcile, InvoicesAreResetToTheirBilledRetention) {
  const Long inv = co.invoice(200, 0, crvtest::kNoExpiry, "J100", 20);
  ARI = invoiceRow(inv);
  // After the receipt the reconciled amount is 180, and unreconciling must leave 20, not 180 - 180
  // = 0: the figure is reset to the retention billings stored here rather than reduced by the
  // link.
  ARI.RetentionBillingsApplied = 20;
  ASSERT_TRUE(PUT(ARINV));
  const Long r = postedReceipt(180);
  paid(r, inv, 180);
  const Long other = co.invoice(50);
  const Long r2 = postedReceipt(50);
  paid(r2, other, 50);
  // The run tells how far it has come, one step an invoice.
  std::vector<std::size_t> steps;
  // The callback gets the number of invoices already done, so a single invoice reports 0 of 1 and
  // no closing call with 1 follows.
  ASSERT_TRUE(unreconcileInvoices({inv}, [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, 1u);
    steps.push_back(done);
  }));
  EXPECT_EQ(steps, std::vector<std::size_t>({0}));
  const ARINV_Rec i = invoiceRow(inv);
  EXPECT_EQ(Decimal(i.AmountReconciled), Decimal(20));
  EXPECT_EQ(i.PayStatusFlag.clip(), "O");
  EXPECT_EQ(i.PaidDate, 0);
  EXPECT_EQ(co.company.count("ARINVREC"), 1);  // the other invoice's link stays
  EXPECT_EQ(invoiceRow(other).PayStatusFlag.clip(), "P");
}

}  // namespace
