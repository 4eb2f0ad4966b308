/*
 * Posts receipt batches in a small test company and checks what the run leaves in the receivables,
 * ledger, customer, job and notes tables. The company starts with a posted invoice; a test then
 * enters receipts in batch 5, applies them to that invoice where they are meant to pay it, and
 * runs the posting directly or through the posting control with a tagged batch. Records travel
 * through global buffers such as ARRB and ARI, so whatever fills a buffer last decides what the
 * next PUT writes. Refused runs are checked by their reason and by tables left unchanged.
 */
#include "platform/suite/crvmisc/postreceipts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/engine.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/suite/crvmisc/tests/invoice_fixture.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace {

using namespace crv;
using crvtest::InvoiceCompany;

// Each reason ends in a newline, the last one too, so a comparison with the whole text must end in
// one as well.
std::string joined(const std::vector<std::string>& reasons) {
  std::string s;
  for (const std::string& r : reasons) s += r + "\n";
  return s;
}

// The record stays in the global ARI buffer for the caller to check, or to change and write back
// with PUT. A second call replaces it, so figures needed later must be copied first.
bool readInvoice(Long id) {
  CLEAR(ARI);
  ARI.InvoiceID = id;
  return GET(ARINV, ARI.KEYINVOICEID);
}

// A company with one posted invoice of 110.00 (customer 1) and a receipt batch.
class ReceiptCompany : public InvoiceCompany {
 public:
  // On the database `url` ("" = a SQLite file of its own).
  explicit ReceiptCompany(const std::string& url = {}) : InvoiceCompany(url) {
    for (const db::File& f : {db::File(ARBATCHR), db::File(ARRCPTB), db::File(ARINVREB), db::File(ARRCPT), db::File(ARINVREC),
                              db::File(CSAUTH), db::File(GLBATCH), db::File(GLTRANSGROUP), db::File(GLTRANSB)})
      EXPECT_TRUE(OPEN(f)) << ERROR();
    // The refund account is put in the ledger's chart before the system record names it, so that a
    // refund has an account to post to.
    CLEAR(GLM);
    GLM.Account = "2300";  // refunds payable
    EXPECT_TRUE(ADD(GLMASTER));
    // Reads the first system record in key order; the PUT below rewrites that same record with the
    // two accounts changed and its other fields as they were.
    SET(SYS.KEYRECORDID);
    EXPECT_TRUE(NEXT(SYSTEMS));
    SYS.RefundsPayable = "2300";
    SYS.MiscIncomeAccount = "4100";
    EXPECT_TRUE(PUT(SYSTEMS));
    // The invoice has to be posted before any receipt is entered, because receipts are applied to
    // the posted record in ARINV.
    addBatch(1);
    invoice = addInvoice(1);
    const InvoicePostingResult r = postInvoiceBatches({1});
    EXPECT_TRUE(r.posted) << joined(r.reasons);
    // CLEAR leaves InUseBy blank, so the batch is free to post. One refusal case fills that field
    // to block the run.
    CLEAR(ARBR);
    ARBR.BatchID = 5;
    ARBR.Description = "Deposits";
    ARBR.UserID = "ABC";
    EXPECT_TRUE(ADD(ARBATCHR));
  }

  // A receipt of `amount` in batch 5, as the receipt form leaves it once saved.
  Long receipt(Decimal amount, Decimal discount = 0, bool misc = false) {
    // After the ADD the new receipt is still in ARRB. Tests rely on this: they set further fields,
    // such as the refund or the entering user, and PUT straight after the call. The receipt pays
    // nothing until applyReceipt links it to an invoice.
    CLEAR(ARRB);
    ARRB.BatchID = 5;
    ARRB.CustomerID = 1;
    ARRB.MiscReceipt = misc ? 1 : 0;
    ARRB.ReceiptDate = DATE(4, 2, 2026);
    ARRB.Amount = amount;
    ARRB.DiscountTaken = discount;
    // Sixteen characters on purpose, longer than the invoice's check number field, so the posting
    // has to cut it down.
    ARRB.CheckNumber = "CHK-000123456789";
    ARRB.DepositRef = "D1";
    ARRB.GLAccount = "1000";
    ARRB.ARAccount = "1200";
    EXPECT_TRUE(ADD(ARRCPTB)) << ERROR();
    return ARRB.ReceiptNumber;
  }
  // Emptying the queue first leaves batch 5 as its single entry. The tags matter just for runs
  // through POSTINGCONTROL; postReceiptBatches takes its batch numbers as an argument.
  void tagReceipts() {
    FREE(TAGQUE);
    TAG.ID = 5;
    ADD(TAGQUE);
  }
  Long invoice = 0;
};

class ReceiptPosting : public ::testing::Test {
 protected:
  // The registered run, the tag queue and POSTTYPE are global and outlive the fixture. Registering
  // an empty function under the same run code and clearing the rest keeps one test's run from
  // reaching the next.
  void TearDown() override {
    registerPostingRun(PostRun::ReceiptBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
  }
  // GoogleTest builds a new fixture object for each test, so each one starts with its own company
  // and an unpaid invoice.
  ReceiptCompany co;
};

TEST_F(ReceiptPosting, AnAppliedReceiptPaysTheInvoiceAndLeavesItsBatch) {
  // 108.00 received and 2.00 discount settle the invoice exactly: 108 + 2 = 110.
  const Long r = co.receipt(108, 2);
  co.applyReceipt(r, co.invoice, 108, 2);
  // The note is tied to the unposted receipt by table name and by the receipt number as text.
  // Posting must move that tie to the posted table's name, which is checked further down.
  CLEAR(NOTE);
  NOTE.FileName = "ARRcptB";
  NOTE.EntityID = std::to_string(r);
  NOTE.Note = "Paid at the counter";
  ASSERT_TRUE(ADD(NOTES));
  CLEAR(CSAB);
  CSAB.ReceiptID = r;
  CSAB.Amount = 108;
  CSAB.CardType = "Credit";
  ASSERT_TRUE(ADD(CSAUTHB));

  // The control picks the run by POSTTYPE, so the run must be registered and the batch tagged
  // before the call. The outcome comes back in POSTTYPE too, which is why it is compared with
  // Posted afterwards.
  registerReceiptBatchPosting();
  co.tagReceipts();
  POSTTYPE = PostRun::ReceiptBatches;
  POSTINGCONTROL();
  ASSERT_EQ(POSTTYPE, PostRun::Posted);

  // The receipt keeps its number when it moves to ARRCPT, so the number from entry finds it there.
  CLEAR(ARR);
  ARR.ReceiptNumber = r;
  ASSERT_TRUE(GET(ARRCPT, ARR.KEYRECEIPTNUMBER));
  EXPECT_EQ(ARR.Posted, 1);
  // The period follows the receipt date, April 2.
  EXPECT_EQ(ARR.FPPosted, 4);
  EXPECT_EQ(ARR.VoidID, 0);
  EXPECT_EQ(Decimal(ARR.Amount), Decimal(108));
  EXPECT_EQ(ARR.DepositRef.clip(), "D1");

  // This key takes the receipt number and the invoice together, so both are set before the GET.
  CLEAR(ARIR);
  ARIR.ReceiptNumber = r;
  ARIR.InvoiceID = co.invoice;
  ASSERT_TRUE(GET(ARINVREC, ARIR.KEYRECEIPTNUMBER));
  EXPECT_EQ(Decimal(ARIR.AmountReceived), Decimal(108));
  EXPECT_EQ(Decimal(ARIR.DiscountTaken), Decimal(2));
  EXPECT_EQ(Decimal(ARIR.OrigAmountReceived), Decimal(108));
  EXPECT_EQ(ARIR.FiscalPeriod, 4);

  ASSERT_TRUE(readInvoice(co.invoice));
  // Paid, because received and discount together reach the amount billed: 108 + 2 = 110.
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(108));
  EXPECT_EQ(Decimal(ARI.DiscountReconciled), Decimal(2));
  // What was pending while the receipt waited has become reconciled. A figure left here would
  // count the same 108.00 twice, and a CurrentReceipt left behind would hold the invoice against
  // the next receipt.
  EXPECT_EQ(Decimal(ARI.PendingPayments), Decimal(0));
  EXPECT_EQ(Decimal(ARI.PendingDiscounts), Decimal(0));
  EXPECT_EQ(ARI.CurrentReceipt, 0);
  EXPECT_EQ(ARI.PaidDate, DATE(4, 2, 2026));
  EXPECT_EQ(ARI.CheckNo.clip(), "CHK-000123");  // the invoice keeps ten characters

  // Posting moves the rows: the entry tables end empty, and the card authorisation turns up once
  // in CSAUTH.
  EXPECT_EQ(co.count("ARRCPTB"), 0);
  EXPECT_EQ(co.count("ARINVREB"), 0);
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  EXPECT_EQ(co.count("CSAUTH"), 1);
  SET(NOTES);
  ASSERT_TRUE(NEXT(NOTES));
  EXPECT_EQ(NOTE.FileName.clip(), "ARRcpt");

  CLEAR(ARC);
  ARC.CustomerID = 1;
  ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(0));
  CLEAR(ARBR);
  ARBR.BatchID = 5;
  ASSERT_TRUE(GET(ARBATCHR, ARBR.KEYBATCHID));
  EXPECT_EQ(ARBR.DateLastPosting, TODAY());

  // Invoice: A/R 110 debit. Receipt: cash 108 debit, discount 2 off income, A/R 110 credit.
  EXPECT_EQ(co.debits(), co.credits());
  // In `ledger` debits are positive and credits negative. Account 1200 returns to zero: 110 billed
  // less 110 credited, the discount included.
  EXPECT_EQ(co.ledger("1000"), Decimal(108));
  EXPECT_EQ(co.ledger("1200"), Decimal(0));
}

// 50.00 of 110.00 leaves 60.00 owed. The paid date is set by a part payment as well, so it does
// not by itself mean that the invoice is settled; the status flag does.
TEST_F(ReceiptPosting, APartPaymentLeavesTheInvoiceOpen) {
  const Long r = co.receipt(50);
  co.applyReceipt(r, co.invoice, 50);
  const ReceiptPostingResult res = postReceiptBatches({5});
  ASSERT_TRUE(res.posted) << joined(res.reasons);
  ASSERT_TRUE(readInvoice(co.invoice));
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "O");
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(50));
  EXPECT_EQ(ARI.PaidDate, DATE(4, 2, 2026));
  CLEAR(ARC);
  ARC.CustomerID = 1;
  ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(60));
}

// What a customer paid last is the latest receipt posted: money received on account counts, a
// miscellaneous receipt does not, and an earlier-dated receipt posted later leaves it. The
// balance is the open invoices': cash not yet applied is not netted into it.
void lastPaymentFollowsThePostings(const std::string& url) {
  // An empty url gives a SQLite file, the other caller passes a PostgreSQL schema, and the same
  // expectations must hold on both.
  ReceiptCompany co(url);
  // Redates the receipt while it is still in ARRB, so nothing may read another receipt between the
  // two steps. A miscellaneous receipt also gets the account it credits, as it has no invoice to
  // take one from.
  const auto dated = [&](Decimal amount, Date date, bool misc = false) {
    const Long r = co.receipt(amount, 0, misc);
    ARRB.ReceiptDate = date;
    if (misc) ARRB.CreditAccount = "4100";
    EXPECT_TRUE(PUT(ARRCPTB)) << ERROR();
    return r;
  };
  // Returns a copy of the buffer, so the figures compared later do not change when the next run
  // reads customers into ARC.
  const auto customer = [] {
    CLEAR(ARC);
    ARC.CustomerID = 1;
    EXPECT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
    return ARC;
  };
  const Long applied = dated(50, DATE(4, 2, 2026));
  co.applyReceipt(applied, co.invoice, 50);
  dated(30, DATE(4, 5, 2026));                // on account, not applied
  dated(500, DATE(4, 9, 2026), /*misc=*/true);  // the customer's, but not a payment on account
  // Of April 2 (50), April 5 (30) and April 9 (500, miscellaneous), the run must choose April 5.
  // The balance is 110 - 50 = 60; netting the unapplied 30 as well would give 30.
  ReceiptPostingResult res = postReceiptBatches({5});
  ASSERT_TRUE(res.posted) << joined(res.reasons);
  ARCUST_Rec c = customer();
  EXPECT_EQ(c.DateLastPayment, DATE(4, 5, 2026));
  EXPECT_EQ(Decimal(c.AmountLastPayment), Decimal(30));
  EXPECT_EQ(Decimal(c.CurrentBalance), Decimal(60));

  // A later run: an earlier date leaves the last payment; another of the same day replaces it.
  dated(20, DATE(4, 1, 2026));
  // Same day as the last payment on file, so the comparison must let an equal date win: 30 gives
  // way to 25. The balance stays at 60, since neither receipt of this run is applied.
  dated(25, DATE(4, 5, 2026));
  res = postReceiptBatches({5});
  ASSERT_TRUE(res.posted) << joined(res.reasons);
  c = customer();
  EXPECT_EQ(c.DateLastPayment, DATE(4, 5, 2026));
  EXPECT_EQ(Decimal(c.AmountLastPayment), Decimal(25));
  EXPECT_EQ(Decimal(c.CurrentBalance), Decimal(60));
}

TEST(ReceiptPostingLastPayment, IsTheLatestReceiptPosted) { lastPaymentFollowsThePostings({}); }

TEST(ReceiptPostingPostgres, KeepsTheLastPaymentOnTheServer) {
  // The schema object is created before the company and outlives it. Without a server the url is
  // empty and the test fails with the reason; it is not skipped.
  crvtest::PgSchema server("lastpay");
  ASSERT_FALSE(server.url().empty()) << server.why();
  lastPaymentFollowsThePostings(server.url());
}

// The three ways an overpayment goes: a credit, an instant check, an increase of one invoice.
TEST(ReceiptPostingOverpayments, CreditRefundIncreaseOrWriteOff) {
  {
    // Each block builds its own company, so the row counts and ledger totals start afresh. Here
    // A/R gets 110 debit and 150 credit, which leaves -40: the customer's credit.
    SCOPED_TRACE("credit: the rest stays on A/R");
    ReceiptCompany c;
    const Long r = c.receipt(150);
    c.applyReceipt(r, c.invoice, 110);
    ASSERT_TRUE(postReceiptBatches({5}).posted);
    EXPECT_EQ(c.ledger("1200"), Decimal(-40));
    EXPECT_EQ(c.count("GLTRANSGROUP"), 0);
  }
  {
    SCOPED_TRACE("refund: an instant check in the chosen ledger batch");
    ReceiptCompany c;
    // The ledger batch named by the refund has to exist before the run; a refusal case further
    // down names one that does not.
    CLEAR(GLB);
    GLB.BatchID = 7;
    ASSERT_TRUE(ADD(GLBATCH));
    const Long r = c.receipt(150);
    // Set while the receipt is still in ARRB, before applyReceipt. The split is 110 to the invoice
    // and 40 to the refund, 150 in all, so nothing is left on A/R.
    ARRB.RefundAmount = 40;
    ARRB.RefundBatchID = 7;
    ASSERT_TRUE(PUT(ARRCPTB));
    c.applyReceipt(r, c.invoice, 110);
    const ReceiptPostingResult res = postReceiptBatches({5});
    ASSERT_TRUE(res.posted) << joined(res.reasons);
    // The 40.00 is still a credit on the refunds payable account after the run, while the check
    // waits in ledger batch 7 with its two lines in GLTRANSB.
    EXPECT_EQ(c.ledger("2300"), Decimal(-40));
    EXPECT_EQ(c.ledger("1200"), Decimal(0));
    SET(GLTRANSGROUP);
    ASSERT_TRUE(NEXT(GLTRANSGROUP));
    EXPECT_EQ(GLTG.BatchID.clip(), "7");
    EXPECT_EQ(Decimal(GLTG.CheckAmount), Decimal(40));
    EXPECT_EQ(GLTG.ReceiptNumber, r);
    EXPECT_EQ(GLTG.PayeeName.clip(), "Customer 1");
    EXPECT_EQ(c.count("GLTRANSB"), 2);
    CLEAR(ARR);
    ARR.ReceiptNumber = r;
    ASSERT_TRUE(GET(ARRCPT, ARR.KEYRECEIPTNUMBER));
    EXPECT_EQ(ARR.RefundBatch, 7);
    EXPECT_EQ(Decimal(ARR.RefundAmount), Decimal(40));
  }
  {
    SCOPED_TRACE("increase: the rest is received on the invoice, a write-off the other way, and it is paid");
    ReceiptCompany c;
    const Long r = c.receipt(120);
    // A negative write-off raises what is received: 110 + 10 = 120 goes on the invoice, with -10
    // as its discount. Together they come to 110, the amount billed, so the invoice counts as paid
    // without a change to its Amount.
    c.applyReceipt(r, c.invoice, 110, 0, Decimal(-10));
    ASSERT_TRUE(postReceiptBatches({5}).posted);
    ASSERT_TRUE(readInvoice(c.invoice));
    // What the invoice billed stays; the receipt's application carries the adjustment, dated
    // by its period.
    EXPECT_EQ(Decimal(ARI.Amount), Decimal(110));
    EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(120));
    EXPECT_EQ(Decimal(ARI.DiscountReconciled), Decimal(-10));
    EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
    // The write-off is a working figure of the receipt being applied; posting must clear it, or it
    // would carry over to the next receipt.
    EXPECT_EQ(Decimal(ARI.WriteOffThisReceipt), Decimal(0));
    CLEAR(ARIR);
    ARIR.InvoiceID = c.invoice;
    ARIR.ReceiptNumber = r;
    ASSERT_TRUE(GET(ARINVREC, ARIR.KEYINVOICEID));
    EXPECT_EQ(Decimal(ARIR.AmountReceived), Decimal(120));
    EXPECT_EQ(Decimal(ARIR.DiscountTaken), Decimal(-10));
    EXPECT_EQ(c.ledger("1200"), Decimal(0));
    EXPECT_EQ(c.debits(), c.credits());
  }
  {
    SCOPED_TRACE("increase refused: the invoice holds retention a retention billing would bill again");
    ReceiptCompany c;
    // Retention is set before the receipt is applied, so the invoice already holds 10.00 when the
    // run looks at it.
    ASSERT_TRUE(readInvoice(c.invoice));
    ARI.Retention = 10;
    ASSERT_TRUE(PUT(ARINV));
    const Long r = c.receipt(105);
    // 105 received: 100 against the invoice and 5 to be added to it, which is the part the run
    // refuses.
    c.applyReceipt(r, c.invoice, 100, 0, Decimal(-5));
    const ReceiptPostingResult res = postReceiptBatches({5});
    EXPECT_FALSE(res.posted);
    // Compared as a whole, not by a fragment, so any change of wording, amount format or batch
    // number shows here.
    EXPECT_EQ(joined(res.reasons),
              "Receipt " + std::to_string(r) + " (batch 5): Invoice " + ARI.InvoiceNo.clip() +
                  " holds 10.00 of retention, which a retention billing bills in full. An amount added to it would "
                  "be billed a second time. Open the receipt and treat its overpayment another way.\n");
    EXPECT_EQ(c.count("ARRCPT"), 0);
  }
  {
    SCOPED_TRACE("write-off: the rest of the invoice is taken off income");
    ReceiptCompany c;
    const Long r = c.receipt(100);
    // A positive write-off closes the gap: 100 received + 10 written off = 110 billed. It is
    // posted into the same field as a discount.
    c.applyReceipt(r, c.invoice, 100, 0, Decimal(10));
    ASSERT_TRUE(postReceiptBatches({5}).posted);
    ASSERT_TRUE(readInvoice(c.invoice));
    EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
    EXPECT_EQ(Decimal(ARI.DiscountReconciled), Decimal(10));
    EXPECT_EQ(c.ledger("1200"), Decimal(0));
    EXPECT_EQ(c.debits(), c.credits());
  }
}

TEST_F(ReceiptPosting, AMiscellaneousReceiptCreditsItsAccountAndItsJob) {
  // The receipt has no customer and no invoice; the ledger account and the job come from its own
  // fields, set here before the PUT.
  const Long r = co.receipt(75, 0, true);
  ARRB.CustomerID = 0;
  ARRB.MiscSource = "Scrap dealer";
  ARRB.JobID = "J100";
  ARRB.CreditAccount = "4100";
  ASSERT_TRUE(PUT(ARRCPTB));
  const ReceiptPostingResult res = postReceiptBatches({5});
  ASSERT_TRUE(res.posted) << joined(res.reasons);
  CLEAR(ARR);
  ARR.ReceiptNumber = r;
  ASSERT_TRUE(GET(ARRCPT, ARR.KEYRECEIPTNUMBER));
  EXPECT_EQ(ARR.MiscSource.clip(), "Scrap dealer");
  CLEAR(JCH);
  JCH.JobID = "J100";
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  EXPECT_EQ(Decimal(JCH.Received), Decimal(75));
  EXPECT_EQ(co.ledger("4100"), Decimal(-40 - 75));  // the invoice's 40 line and this receipt
}

TEST_F(ReceiptPosting, AReceiptStillBeingEnteredStaysInItsBatch) {
  const Long done = co.receipt(50);
  co.applyReceipt(done, co.invoice, 50);
  // Entered last, so ARRB holds this receipt and the user set below marks it, not the one that is
  // ready.
  const Long open = co.receipt(20);
  ARRB.EnteredBy = "XYZ";
  ASSERT_TRUE(PUT(ARRCPTB));
  const ReceiptPostingResult res = postReceiptBatches({5});
  ASSERT_TRUE(res.posted) << joined(res.reasons);
  // A receipt with a user in EnteredBy is passed over and counted in `skipped`; the rest of the
  // batch still posts. A batch in use by another user, by contrast, stops the whole run.
  EXPECT_EQ(res.receipts, 1);
  EXPECT_EQ(res.skipped, 1);
  CLEAR(ARRB);
  ARRB.ReceiptNumber = open;
  EXPECT_TRUE(GET(ARRCPTB, ARRB.KEYRECEIPTNUMBER));
}

// Each case spoils a good batch one way; the run must refuse it, name why, and write nothing.
// Another user's change to the invoice between the run's read of it and its write (made here
// by a trigger on the posted applications, which the run writes first): the run stops with
// the reason and leaves every table as it was; once nothing interferes it posts.
void invoiceChangedUnderTheRun(const std::string& url) {
  ReceiptCompany co(url);
  const Long r = co.receipt(108, 2);
  co.applyReceipt(r, co.invoice, 108, 2);
  // The ledger already has the invoice's rows, so a run that writes nothing is shown by an
  // unchanged count, not by zero.
  const std::int64_t ledgerRows = co.count("GLTRANS");
  db::Connection& c = *db::connection();
  const bool pg = c.engine() == db::Engine::PostgreSQL;
  // Raising "crv_version" along with the memo makes the row look saved by someone else, so the
  // version the run read no longer matches at its write. The NEW reference reads the same in both
  // database dialects.
  const std::string bump = R"(UPDATE "ARINV" SET "Memo" = 'changed elsewhere', "crv_version" = "crv_version" + 1)"
                           R"( WHERE "InvoiceID" = NEW."InvoiceID";)";
  // PostgreSQL triggers call a function, so one is created first; SQLite takes the statement in
  // the trigger body.
  ASSERT_TRUE(c.exec(pg ? "CREATE FUNCTION bump() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + bump +
                              " RETURN NEW; END $$; CREATE TRIGGER bump AFTER INSERT ON \"ARINVREC\" FOR EACH ROW "
                              "EXECUTE FUNCTION bump();"
                        : "CREATE TRIGGER bump AFTER INSERT ON \"ARINVREC\" BEGIN " + bump + " END;"))
      << c.lastError().text;

  ReceiptPostingResult res = postReceiptBatches({5});
  EXPECT_FALSE(res.posted);
  EXPECT_NE(joined(res.reasons).find("changed or deleted by another user"), std::string::npos) << joined(res.reasons);
  // No transaction may stay open after the refusal, or later work on this connection would join
  // it.
  EXPECT_FALSE(db::inTransaction());
  EXPECT_EQ(co.count("ARRCPTB"), 1);
  EXPECT_EQ(co.count("ARINVREB"), 1);
  EXPECT_EQ(co.count("ARRCPT"), 0);
  EXPECT_EQ(co.count("ARINVREC"), 0);
  EXPECT_EQ(co.count("GLTRANS"), ledgerRows);
  ASSERT_TRUE(readInvoice(co.invoice));
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(0));
  // The receipt's claim on the invoice survives the failed run, so the user need not apply it
  // again.
  EXPECT_EQ(Decimal(ARI.PendingPayments), Decimal(108));
  EXPECT_EQ(ARI.CurrentReceipt, r);
  // The trigger's own change ran inside the posting's transaction, so the rollback takes the memo
  // away with everything else.
  EXPECT_TRUE(ARI.Memo.blank());
  CLEAR(ARBR);
  ARBR.BatchID = 5;
  ASSERT_TRUE(GET(ARBATCHR, ARBR.KEYBATCHID));
  EXPECT_EQ(ARBR.DateLastPosting, 0);

  // With the trigger gone the same batch posts as it stands, which shows that the failed run left
  // it complete.
  ASSERT_TRUE(c.exec(pg ? "DROP TRIGGER bump ON \"ARINVREC\"" : "DROP TRIGGER bump"));
  res = postReceiptBatches({5});
  ASSERT_TRUE(res.posted) << joined(res.reasons);
  ASSERT_TRUE(readInvoice(co.invoice));
  EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(108));
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
  EXPECT_EQ(co.count("ARRCPTB"), 0);
}

TEST(ReceiptPostingChangedUnderTheRun, StopsAndWritesNothing) { invoiceChangedUnderTheRun({}); }

TEST(ReceiptPostingPostgres, StopsAndWritesNothingWhenChangedUnderTheRun) {
  crvtest::PgSchema server("receipts");
  ASSERT_FALSE(server.url().empty()) << server.why();
  invoiceChangedUnderTheRun(server.url());
}

TEST(ReceiptPostingRefusals, RefusesWhatCannotPostAndWritesNothing) {
  // `spoil` gets the company and the receipt number after a good receipt has been applied.
  // `reason` is a part of the expected message, not the full text.
  struct Case {
    const char* name;
    std::function<void(ReceiptCompany&, Long)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"batch open for entry by another user",
       [](ReceiptCompany&, Long) {
         CLEAR(ARBR);
         ARBR.BatchID = 5;
         GET(ARBATCHR, ARBR.KEYBATCHID);
         ARBR.InUseBy = "XYZ";
         PUT(ARBATCHR);
       },
       "is in use by user XYZ"},
      {"invoice held by another receipt",
       [](ReceiptCompany& c, Long) {
         readInvoice(c.invoice);
         // No such receipt is needed: a holder other than the receipt being posted is enough to
         // refuse it.
         ARI.CurrentReceipt = 999;
         PUT(ARINV);
       },
       "is held by Receipt 999; take it off that receipt"},
      {"invoice given back by the receipt that took it",
       [](ReceiptCompany& c, Long) {
         readInvoice(c.invoice);
         ARI.CurrentReceipt = 0;
         ARI.PendingPayments = 0;
         PUT(ARINV);
       },
       "is not held by it; open the receipt and apply it again."},
      {"invoice paid by another receipt meanwhile",
       [](ReceiptCompany& c, Long) {
         readInvoice(c.invoice);
         ARI.CurrentReceipt = 0;
         ARI.PendingPayments = 0;
         // Differs from the case above in this line: the hold is gone in both, but here the
         // invoice is also fully reconciled. The run must give the payment as the reason, not the
         // missing hold.
         ARI.AmountReconciled = ARI.Amount;
         PUT(ARINV);
       },
       "has been paid by another receipt; open this receipt and save it without it."},
      {"locked period",
       [](ReceiptCompany&, Long) {
         // June 2026 falls in the locked period P6. The cases that change ARRB rely on the loop
         // having read the receipt just before.
         ARRB.ReceiptDate = DATE(6, 10, 2026);
         PUT(ARRCPTB);
       },
       "locked period P6"},
      {"refund batch missing",
       [](ReceiptCompany&, Long) {
         ARRB.RefundAmount = 5;
         ARRB.RefundBatchID = 9;
         PUT(ARRCPTB);
       },
       "ledger batch 9"},
      {"unknown checking account",
       [](ReceiptCompany&, Long) {
         ARRB.GLAccount = "9999";
         PUT(ARRCPTB);
       },
       "checking account 9999"},
      {"A/R account not a receivable one",
       [](ReceiptCompany&, Long) {
         // The complaint here is about the kind of account, unlike the checking account case,
         // where the number is not known at all.
         ARRB.ARAccount = "4000";
         PUT(ARRCPTB);
       },
       "the A/R account 4000 is not a receivable account"},
      {"the invoice's A/R account not a receivable one",
       [](ReceiptCompany& c, Long) {
         readInvoice(c.invoice);
         // The receipt's own A/R account stays good; the run has to check the account stored on
         // each invoice as well.
         ARI.ARAccount = "4100";
         PUT(ARINV);
       },
       "the A/R account 4100 of invoice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A company for each case, so that one spoiled record cannot be the reason the next case is
    // refused.
    ReceiptCompany co;
    const Long r = co.receipt(50);
    co.applyReceipt(r, co.invoice, 50);
    // Read again after applyReceipt, so that ARRB holds the stored receipt when a case changes it
    // and calls PUT.
    CLEAR(ARRB);
    ARRB.ReceiptNumber = r;
    ASSERT_TRUE(GET(ARRCPTB, ARRB.KEYRECEIPTNUMBER));
    c.spoil(co, r);
    const auto ledgerBefore = co.count("GLTRANS");
    const ReceiptPostingResult res = postReceiptBatches({5});
    EXPECT_FALSE(res.posted);
    EXPECT_NE(joined(res.reasons).find(c.reason), std::string::npos) << joined(res.reasons);
    // The receipt and its application must still be waiting, so the user can correct the cause and
    // post again.
    EXPECT_EQ(co.count("ARRCPTB"), 1);
    EXPECT_EQ(co.count("ARINVREB"), 1);
    EXPECT_EQ(co.count("ARRCPT"), 0);
    EXPECT_EQ(co.count("GLTRANS"), ledgerBefore);
  }
}

}  // namespace
