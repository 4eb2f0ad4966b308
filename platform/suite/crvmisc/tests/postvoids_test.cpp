/*
 * Voids posted invoices and receipts in a test company and checks that each void is made by
 * reversing entries, with the original amounts left as posted. An invoice void adds a negative
 * invoice and a receipt of zero that settles the two against each other; a receipt void adds a
 * negative receipt and reopens the invoice. The company posts its invoice, and where needed its
 * receipts, through the real posting runs before a void is tried. Results are read through global
 * record buffers, so each helper call replaces what the buffer held before.
 */
#include "platform/suite/crvmisc/postvoids.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "platform/db/engine.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/suite/crvmisc/tests/invoice_fixture.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"

namespace {

using namespace crv;
using crvtest::InvoiceCompany;

std::string joined(const std::vector<std::string>& reasons) {
  std::string s;
  for (const std::string& r : reasons) s += r + "\n";
  return s;
}

// Leaves the invoice in ARI. Tests that compare two invoices read one, check it, and then read the
// other, or copy a value out first.
bool readInvoice(Long id) {
  CLEAR(ARI);
  ARI.InvoiceID = id;
  return GET(ARINV, ARI.KEYINVOICEID);
}
bool readReceipt(Long n) {
  CLEAR(ARR);
  ARR.ReceiptNumber = n;
  return GET(ARRCPT, ARR.KEYRECEIPTNUMBER);
}
// Returns the amount by value, so it stays good after ARC is used again. A customer not on file
// fails the test but still returns a figure.
Decimal balanceOf(Long customer) {
  CLEAR(ARC);
  ARC.CustomerID = customer;
  EXPECT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  return ARC.CurrentBalance;
}
// The links of a document: receipt number or invoice id.
std::vector<ARINVREC_Rec> linksWhere(const std::function<bool()>& match) {
  std::vector<ARINVREC_Rec> out;
  // Walks the whole table. `match` takes no argument: it looks at ARIR, which holds the row just
  // read, and the rows it accepts are copied out so that they survive the next read.
  SET(ARINVREC);
  while (NEXT(ARINVREC)) {
    if (match()) out.push_back(ARIR);
  }
  // The loop ends when NEXT runs out of rows, which leaves an error set. It is cleared so that a
  // later check does not take the normal end for a failure.
  clearError();
  return out;
}

// May, while the invoice is of March and the receipts are of March and April. A reversal dated by
// the original document instead of the void would show at once, in the date and in the period.
const Date kVoidDay = DATE(5, 10, 2026);

// A posted invoice of 110.00 (customer 1, batch 1 kept for copies) and a receipt batch 5.
class VoidCompany : public InvoiceCompany {
 public:
  explicit VoidCompany(const std::string& url = {}) : InvoiceCompany(url) {
    for (const db::File& f : {db::File(ARBATCHR), db::File(ARRCPTB), db::File(ARINVREB), db::File(ARRCPT),
                              db::File(ARINVREC), db::File(CSAUTH), db::File(GLBATCH), db::File(GLTRANSGROUP)})
      EXPECT_TRUE(OPEN(f)) << ERROR();
    // Batch 1 serves twice: the invoice is posted from it, and the invoice void later puts its
    // copy back into it.
    addBatch(1);
    invoice = addInvoice(1);
    const InvoicePostingResult r = postInvoiceBatches({1});
    EXPECT_TRUE(r.posted) << joined(r.reasons);
    CLEAR(ARBR);
    ARBR.BatchID = 5;
    ARBR.Description = "Deposits";
    EXPECT_TRUE(ADD(ARBATCHR));
  }

  // A receipt of `amount` (and `discount`) applied to the invoice and posted.
  Long postedReceipt(Decimal amount, Decimal discount = 0, Date date = DATE(4, 2, 2026)) {
    // Carries a receipt all the way from entry to posting. The amount is applied in full to the
    // one invoice, so repeated calls add up against its 110.00. The run takes batch 5 as a whole,
    // including anything else that waits in it.
    CLEAR(ARRB);
    ARRB.BatchID = 5;
    ARRB.CustomerID = 1;
    ARRB.ReceiptDate = date;
    ARRB.Amount = amount;
    ARRB.DiscountTaken = discount;
    ARRB.CheckNumber = "1234";
    ARRB.GLAccount = "1000";
    ARRB.ARAccount = "1200";
    EXPECT_TRUE(ADD(ARRCPTB)) << ERROR();
    // Taken before applyReceipt and the posting run, which may use ARRB themselves.
    const Long r = ARRB.ReceiptNumber;
    applyReceipt(r, invoice, amount, discount);
    const ReceiptPostingResult p = postReceiptBatches({5});
    EXPECT_TRUE(p.posted) << joined(p.reasons);
    return r;
  }

  Long invoice = 0;
};

class VoidPosting : public ::testing::Test {
 protected:
  // Besides the runs and the tags, the reason text and the copy batch number are global inputs of
  // the void runs. Left set, they would reach the next test.
  void TearDown() override {
    registerPostingRun(PostRun::InvoiceVoids, "", {});
    registerPostingRun(PostRun::ReceiptVoids, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
    DECIMALVARIABLE = 0;
    GLTRANSDESC = "";
  }
  VoidCompany co;
};

TEST_F(VoidPosting, AnInvoiceVoidReversesItAndSettlesBothByLinks) {
  // At this point the ledger holds the invoice's rows alone, so the void should exactly double the
  // count.
  const std::int64_t ledgerRows = co.count("GLTRANS");
  // The arguments are the invoices, the reason, the batch for the copies and the day of the void.
  // A batch of 0, as in other tests, asks for no copy.
  const VoidPostingResult r = postInvoiceVoids({co.invoice}, "Billed twice", 1, kVoidDay);
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  ASSERT_EQ(r.reversing.size(), 1u);
  const Long reversing = r.reversing[0];

  ASSERT_TRUE(readInvoice(co.invoice));
  // Kept as text before ARI is used for the reversing invoice, whose number is built from it with
  // "-V" added.
  const std::string number = ARI.InvoiceNo.clip();
  EXPECT_EQ(ARI.Voided, 1);
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
  // The original counts as paid because a link settles it in full, not because its amount was
  // changed.
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(110));
  EXPECT_EQ(ARI.InvoiceDate, DATE(3, 15, 2026));  // the original stays as posted

  ASSERT_TRUE(readInvoice(reversing));
  EXPECT_EQ(ARI.InvoiceNo.clip(), number + "-V");
  EXPECT_EQ(Decimal(ARI.Amount), Decimal(-110));
  // The sign is turned on each figure: -100 before tax and -10 tax make -110.
  EXPECT_EQ(Decimal(ARI.PreTaxAmount), Decimal(-100));
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(-110));
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
  EXPECT_EQ(ARI.Voided, 1);
  EXPECT_EQ(ARI.InvoiceDate, kVoidDay);
  EXPECT_EQ(ARI.FPPosted, 5);
  EXPECT_EQ(ARI.Memo.clip(), "Billed twice");
  Decimal lines;
  Long lineCount = 0;
  SET(ARDETAIL);
  while (NEXT(ARDETAIL)) {
    // Both the sum and the count belong to the condition, joined by the comma. The lines add up to
    // the amount before tax, -100, not to -110.
    if (ARD.InvoiceID == reversing) lines += Decimal(ARD.Amount), ++lineCount;
  }
  EXPECT_EQ(lineCount, 2);
  EXPECT_EQ(lines, Decimal(-100));

  // The settlement: a receipt of 0.00 whose links pay one invoice with the other.
  const auto original = linksWhere([&] { return ARIR.InvoiceID == co.invoice; });
  // The reversing invoice must have one link of its own. With +110 on one and -110 on the other,
  // the shared receipt comes to 0.00.
  const auto reversed = linksWhere([&] { return ARIR.InvoiceID == reversing; });
  ASSERT_EQ(original.size(), 1u);
  ASSERT_EQ(reversed.size(), 1u);
  EXPECT_EQ(original[0].ReceiptNumber, reversed[0].ReceiptNumber);
  EXPECT_EQ(Decimal(original[0].AmountReceived), Decimal(110));
  EXPECT_EQ(Decimal(reversed[0].AmountReceived), Decimal(-110));
  EXPECT_EQ(original[0].FiscalPeriod, 5);
  ASSERT_TRUE(readReceipt(original[0].ReceiptNumber));
  EXPECT_EQ(Decimal(ARR.Amount), Decimal(0));
  EXPECT_EQ(ARR.ReceiptDate, kVoidDay);
  EXPECT_NE(ARR.VoidID, 0);  // never offered for voiding or reconciling

  // The ledger: the invoice's entry reversed on the void day.
  EXPECT_EQ(co.count("GLTRANS"), ledgerRows * 2);
  EXPECT_EQ(co.debits(), co.credits());
  EXPECT_EQ(co.ledger("1200"), Decimal(0));
  SET(GLTRANS);
  Long reasonRows = 0;
  while (NEXT(GLTRANS)) {
    // The reversing rows carry the new invoice's id as their journal number. Counting them against
    // `ledgerRows` shows that each original row got its reversal, with the void day and the reason
    // on it.
    if (GLT.JournalNo == reversing) {
      EXPECT_EQ(GLT.TransDate, kVoidDay);
      EXPECT_EQ(GLT.Description.clip(), "Billed twice");
      ++reasonRows;
    }
  }
  EXPECT_EQ(reasonRows, ledgerRows);
  EXPECT_EQ(balanceOf(1), Decimal(0));

  // The copy, unposted in batch 1 with its lines.
  ASSERT_EQ(r.copies.size(), 1u);
  // The copy goes to the unposted table ARINVB and keeps the original invoice number, which is
  // free of the "-V" ending.
  CLEAR(ARIB);
  ARIB.InvoiceID = r.copies[0];
  ASSERT_TRUE(GET(ARINVB, ARIB.KEYINVOICEID));
  EXPECT_EQ(ARIB.BatchNo.clip(), "1");
  EXPECT_EQ(Decimal(ARIB.Amount), Decimal(110));
  EXPECT_EQ(ARIB.InvoiceNo.clip(), number);
  EXPECT_EQ(co.count("ARDETB"), 2);
}

TEST_F(VoidPosting, InvoiceVoidsThatCannotPostWriteNothing) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    // `ids` is what the run is asked to void, so a case can name an invoice that does not exist or
    // none at all.
    std::vector<Long> ids;
    Long batch;
    Date day;
    const char* reason;
  };
  const Long id = co.invoice;
  // Wraps a change to ARI between a read and a write. `id` and `f` are captured by value because
  // the returned function runs later, when the arguments of this call are gone.
  const auto touch = [id](const std::function<void()>& f) {
    return [id, f] {
      ASSERT_TRUE(readInvoice(id));
      f();
      ASSERT_TRUE(PUT(ARINV));
    };
  };
  // The first three cases spoil the invoice itself; the others leave it good and spoil the
  // request: its id, copy batch, day or list. A discount of 1 is enough to refuse a void, even
  // with nothing received.
  const Case cases[] = {
      {"a discount alone", touch([] { ARI.DiscountReconciled = 1; }), {id}, 0, kVoidDay, "paid or discounted"},
      {"pending retention", touch([] { ARI.PendingRetention = 5; }), {id}, 0, kVoidDay, "being reconciled"},
      {"voided already", touch([] { ARI.Voided = 1; }), {id}, 0, kVoidDay, "voided already"},
      {"no such invoice", [] {}, {id + 77}, 0, kVoidDay, "is not on file"},
      {"a copy batch that does not exist", [] {}, {id}, 99, kVoidDay, "Invoice batch 99"},
      {"a locked period", [] {}, {id}, 0, DATE(6, 5, 2026), "locked period"},
      {"nothing tagged", [] {}, {}, 0, kVoidDay, "No invoice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(readInvoice(id));
    // All the cases share one company, so the invoice is kept here and put back after each of
    // them.
    const ARINV_Rec saved = ARI;
    c.prepare();
    // Counted after `prepare`, so the comparison sees the void run alone.
    const std::int64_t invoices = co.count("ARINV"), ledger = co.count("GLTRANS"), receipts = co.count("ARRCPT");
    const VoidPostingResult r = postInvoiceVoids(c.ids, "x", c.batch, c.day);
    EXPECT_FALSE(r.posted);
    EXPECT_NE(joined(r.reasons).find(c.reason), std::string::npos) << joined(r.reasons);
    EXPECT_EQ(co.count("ARINV"), invoices);
    EXPECT_EQ(co.count("GLTRANS"), ledger);
    EXPECT_EQ(co.count("ARRCPT"), receipts);
    EXPECT_EQ(co.count("ARINVB"), 0);
    EXPECT_FALSE(db::inTransaction());
    // The invoice is read again before the saved values go over it, so that PUT rewrites this
    // record and not whatever the run read last.
    ASSERT_TRUE(readInvoice(id));
    ARI = saved;
    ASSERT_TRUE(PUT(ARINV));
  }
}

TEST_F(VoidPosting, AReceiptVoidReopensTheInvoiceWithDistinctVoidIds) {
  // Taken before the receipt posts. The difference from the later count is the number of rows the
  // receipt wrote, which the void must write once more.
  const std::int64_t invoiceRows = co.count("GLTRANS");
  const Long receipt = co.postedReceipt(108, 2);
  ASSERT_TRUE(readInvoice(co.invoice));
  ASSERT_EQ(ARI.PayStatusFlag.clip(), "P");
  const std::int64_t ledgerRows = co.count("GLTRANS");

  const VoidPostingResult r = postReceiptVoids({receipt}, "Bounced check", 5, kVoidDay);
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  ASSERT_EQ(r.reversing.size(), 1u);
  const Long reversing = r.reversing[0];

  ASSERT_TRUE(readReceipt(receipt));
  // The two receipts name each other: the original holds the reversing number and the reversing
  // one holds the original's. Neither names itself.
  EXPECT_EQ(ARR.VoidID, reversing);
  EXPECT_EQ(Decimal(ARR.Amount), Decimal(108));
  ASSERT_TRUE(readReceipt(reversing));
  EXPECT_EQ(ARR.VoidID, receipt);
  EXPECT_NE(ARR.VoidID, reversing);
  EXPECT_EQ(Decimal(ARR.Amount), Decimal(-108));
  EXPECT_EQ(Decimal(ARR.DiscountTaken), Decimal(-2));
  EXPECT_EQ(ARR.ReceiptDate, kVoidDay);
  EXPECT_EQ(ARR.Description.clip(), "Bounced check");

  // The void adds a second link and does not alter the first. The two sum to zero, 108 - 108 and 2
  // - 2, which is why the invoice below has nothing reconciled.
  const auto links = linksWhere([&] { return ARIR.ReceiptNumber == reversing; });
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(Decimal(links[0].AmountReceived), Decimal(-108));
  EXPECT_EQ(Decimal(links[0].DiscountTaken), Decimal(-2));
  EXPECT_EQ(links[0].FiscalPeriod, 5);

  // The invoice is open again by the one rule, and what the customer owes is back.
  ASSERT_TRUE(readInvoice(co.invoice));
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(0));
  EXPECT_EQ(Decimal(ARI.DiscountReconciled), Decimal(0));
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "O");
  // With no payment left standing the paid date goes back to 0, not to the date of the void.
  EXPECT_EQ(ARI.PaidDate, 0);
  EXPECT_FALSE(invoicePaid(ARI));
  EXPECT_EQ(balanceOf(1), Decimal(110));

  EXPECT_EQ(co.count("GLTRANS"), ledgerRows + (ledgerRows - invoiceRows));  // the receipt's rows, reversed
  EXPECT_EQ(co.debits(), co.credits());
  // Cash is back at zero, 108 - 108, while A/R shows the invoice's 110 again, in step with the
  // customer's balance.
  EXPECT_EQ(co.ledger("1000"), Decimal(0));
  EXPECT_EQ(co.ledger("1200"), Decimal(110));

  ASSERT_EQ(r.copies.size(), 1u);
  CLEAR(ARRB);
  // The copy is a new unposted receipt with a number of its own, in the batch passed to the run,
  // and for the full positive amount.
  ARRB.ReceiptNumber = r.copies[0];
  ASSERT_TRUE(GET(ARRCPTB, ARRB.KEYRECEIPTNUMBER));
  EXPECT_EQ(ARRB.BatchID, 5);
  EXPECT_EQ(Decimal(ARRB.Amount), Decimal(108));

  // Voided once: a second void is refused.
  const VoidPostingResult again = postReceiptVoids({receipt}, "", 0, kVoidDay);
  // Refused because the first void already set VoidID on the receipt.
  EXPECT_FALSE(again.posted);
  EXPECT_NE(joined(again.reasons).find("voided already"), std::string::npos);
  // A receipt batch that does not exist is refused when a copy is asked for.
  const Long other = co.postedReceipt(10);
  const VoidPostingResult noBatch = postReceiptVoids({other}, "", 6, kVoidDay);
  EXPECT_FALSE(noBatch.posted);
  EXPECT_NE(joined(noBatch.reasons).find("Receipt batch 6"), std::string::npos);
}

// The customer's last payment is the latest that stands: a void of it gives back the one before
// (of one day's, the one posted last), a void of an older one leaves it, and with none left
// the customer has no last payment.
// A receipt that paid 10.00 over and added it to the invoice, voided: the invoice is owed
// as it was billed, the customer's balance with it, where the ledger's A/R is.
TEST_F(VoidPosting, AVoidedIncreaseLeavesTheInvoiceOwedAsItWasBilled) {
  // Entered by hand because postedReceipt applies the whole amount and has no write-off. Here 110
  // is applied and the other 10 goes on as a write-off of -10.
  CLEAR(ARRB);
  ARRB.BatchID = 5;
  ARRB.CustomerID = 1;
  ARRB.ReceiptDate = DATE(4, 2, 2026);
  ARRB.Amount = 120;
  ARRB.GLAccount = "1000";
  ARRB.ARAccount = "1200";
  ASSERT_TRUE(ADD(ARRCPTB)) << ERROR();
  const Long receipt = ARRB.ReceiptNumber;
  co.applyReceipt(receipt, co.invoice, 110, 0, Decimal(-10));
  const ReceiptPostingResult p = postReceiptBatches({5});
  ASSERT_TRUE(p.posted) << joined(p.reasons);

  const VoidPostingResult r = postReceiptVoids({receipt}, "Bounced", 0, kVoidDay);
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  ASSERT_TRUE(readInvoice(co.invoice));
  // Posting left 120 received and -10 discount; the void takes both back to zero, so 110 is open.
  // Had the increase stayed on the invoice, this would be 120.
  EXPECT_EQ(openFiguresOf(ARI).total(), Decimal(110));
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "O");
  EXPECT_EQ(balanceOf(1), Decimal(110));
  EXPECT_EQ(co.ledger("1200"), Decimal(110));
  EXPECT_EQ(co.debits(), co.credits());
}

TEST_F(VoidPosting, AReceiptVoidGivesTheCustomerBackThePaymentBeforeIt) {
  // Date and amount are returned as a pair of plain values, so one comparison covers both, and a
  // date of 0 with an amount of 0 stands for no last payment.
  const auto lastPayment = [] {
    CLEAR(ARC);
    ARC.CustomerID = 1;
    EXPECT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
    return std::pair<long, Decimal>{static_cast<long>(ARC.DateLastPayment), Decimal(ARC.AmountLastPayment)};
  };
  const Date march = DATE(3, 1, 2026), april = DATE(4, 2, 2026);
  // The three receipts total 100, below the 110 owed, so the invoice stays open and each can be
  // applied to it. Two share a day, which makes posting order decide between them.
  const Long first = co.postedReceipt(30, 0, march);
  const Long sameDay = co.postedReceipt(20, 0, march);
  const Long last = co.postedReceipt(50, 0, april);
  ASSERT_EQ(lastPayment(), (std::pair<long, Decimal>{april, Decimal(50)}));

  // The order of the rows matters, as each void starts from what the one before left. `first` is
  // already void when `last` goes, so 20 of March is what remains. The reversing receipts are
  // dated in May, later than all of these, and must not be taken for payments.
  const struct {
    Long receipt;
    std::pair<long, Decimal> after;
  } voids[] = {
      {first, {april, Decimal(50)}},     // an older payment: the last stays
      {last, {march, Decimal(20)}},      // the last: the one before it, of its day the later posted
      {sameDay, {0, Decimal(0)}},        // none left
  };
  for (const auto& v : voids) {
    const VoidPostingResult r = postReceiptVoids({v.receipt}, "Bounced", 0, kVoidDay);
    ASSERT_TRUE(r.posted) << joined(r.reasons);
    EXPECT_EQ(lastPayment(), v.after) << "after voiding receipt " << v.receipt;
  }
}

TEST_F(VoidPosting, ThePostingRunReadsTagsReasonAndCopyBatch) {
  registerVoidPosting();
  FREE(TAGQUE);
  TAG.ID = co.invoice;
  ADD(TAGQUE);
  // Through the control the void's reason comes in GLTRANSDESC and the copy batch in
  // DECIMALVARIABLE, so both are set before the call.
  GLTRANSDESC = "Wrong customer";
  DECIMALVARIABLE = 1;
  POSTTYPE = PostRun::InvoiceVoids;
  POSTINGCONTROL();
  ASSERT_EQ(POSTTYPE, PostRun::Posted);
  // The run must leave its inputs as they were: the batch number is unchanged and the tag is still
  // in the queue.
  EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal(1));
  EXPECT_EQ(RECORDS(TAGQUE), 1);
  ASSERT_TRUE(readInvoice(co.invoice));
  EXPECT_EQ(ARI.Voided, 1);
  EXPECT_EQ(co.count("ARINVB"), 1);
  // The control does not hand back the reversing invoice's id, so the table is searched for a memo
  // with the reason.
  SET(ARINV);
  bool reason = false;
  while (NEXT(ARINV)) reason = reason || ARI.Memo.clip() == "Wrong customer";
  EXPECT_TRUE(reason);
}

// Both runs on the PostgreSQL server the tests start (a schema of their own).
TEST(VoidPostingPostgres, VoidsOnTheServer) {
  crvtest::PgSchema server("voids");
  ASSERT_FALSE(server.url().empty()) << server.why();
  {
    VoidCompany co(server.url());
    // The receipt has to be voided before the invoice, as an invoice with money on it is refused.
    // Once 50 - 50 leaves nothing reconciled, the invoice void can post.
    const Long receipt = co.postedReceipt(50);
    VoidPostingResult r = postReceiptVoids({receipt}, "Bounced", 0, kVoidDay);
    ASSERT_TRUE(r.posted) << joined(r.reasons);
    ASSERT_TRUE(readInvoice(co.invoice));
    EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(0));
    r = postInvoiceVoids({co.invoice}, "Void", 1, kVoidDay);
    ASSERT_TRUE(r.posted) << joined(r.reasons);
    // After both voids the ledger and the customer agree that nothing is owed.
    EXPECT_EQ(co.debits(), co.credits());
    EXPECT_EQ(co.ledger("1200"), Decimal(0));
    EXPECT_EQ(balanceOf(1), Decimal(0));
    EXPECT_FALSE(db::inTransaction());
  }
}

}  // namespace
