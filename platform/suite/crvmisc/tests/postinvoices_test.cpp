/*
 * Posts invoice batches with postInvoiceBatches and reads the tables back to see what moved.
 * InvoiceCompany supplies a small company; a test adds a batch, then invoices, adjusts the last
 * invoice in the ARIB buffer and saves it with putInvoice before posting. A run that succeeds
 * carries invoices, lines and attached rows over to the posted tables and updates customers, jobs,
 * stock and the ledger. A run that is refused or fails must leave no trace. Each table has one
 * global record buffer that the next read overwrites, so values are checked or copied right after
 * they are read.
 */
#include "platform/suite/crvmisc/postinvoices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/db/engine.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/suite/crvmisc/tests/invoice_fixture.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using crvtest::InvoiceCompany;
using crvtest::LineSpec;

// Leaves the row in ARI for the caller to inspect. The buffer is cleared first, so that old field
// values can't pass for ones just read. Returns false when no posted invoice has the id.
bool readPosted(Long id) {
  CLEAR(ARI);
  ARI.InvoiceID = id;
  return GET(ARINV, ARI.KEYINVOICEID);
}

bool readCustomer(Long id) {
  CLEAR(ARC);
  ARC.CustomerID = id;
  return GET(ARCUST, ARC.KEYCUSTOMERID);
}

// Puts the reasons into one text, which can be searched in a single step and printed whole when a
// check fails.
std::string joined(const std::vector<std::string>& reasons) {
  std::string s;
  for (const std::string& r : reasons) s += r + "\n";
  return s;
}

class InvoicePosting : public ::testing::Test {
 protected:
  void TearDown() override {
    // The registry and the hand-off globals outlive the test, so both are put back to empty.
    registerPostingRun(PostRun::InvoiceBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
    DECIMALVARIABLE = 0;
  }
  InvoiceCompany co;
};

TEST_F(InvoicePosting, ATradeInvoicePostsUnderItsOwnIdsWithEverythingThatHangsOffIt) {
  co.addBatch(3);
  const Long id = co.addInvoice(3);
  // The line ids are fetched before posting, because the batch lines are gone afterwards and the
  // posted lines must be found under the same ids.
  const Long line0 = co.lineOf(id, 0);
  const Long line1 = co.lineOf(id, 1);
  CLEAR(ARIC);
  ARIC.InvoiceID = id;
  ARIC.EmployeeID = 7;
  ARIC.CommissionAmount = 5;
  ASSERT_TRUE(ADD(ARINVC));
  CLEAR(NOTE);
  // Notes and images point to their invoice by a table name and an id. Posting changes the name
  // from ARInvB to ARInv and keeps the id, so a row that is missed would lose its invoice.
  NOTE.FileName = "ARInvB";
  NOTE.EntityID = std::to_string(id);
  NOTE.Note = "Call before delivery";
  ASSERT_TRUE(ADD(NOTES));
  CLEAR(IMG);
  IMG.Type = "ARInvB";
  IMG.NumericID = id;
  IMG.FileName = "plan.pdf";
  ASSERT_TRUE(ADD(IMAGES));

  // Through the posting control, as the batch list hands it over.
  registerInvoiceBatchPosting();
  co.tag({3});
  DECIMALVARIABLE = 0;
  POSTTYPE = PostRun::InvoiceBatches;
  POSTINGCONTROL();
  ASSERT_EQ(POSTTYPE, PostRun::Posted);
  // The tags must still be there after posting, because the caller goes on using its queue.
  ASSERT_EQ(RECORDS(TAGQUE), 1);

  ASSERT_TRUE(readPosted(id));
  EXPECT_EQ(ARI.Posted, 1);
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "O");
  EXPECT_EQ(ARI.FPPosted, 3);
  EXPECT_EQ(ARI.FPPostedLabel.clip(), "P3");
  // The fixture numbers its invoices 1000 + id, and posting must not change the number.
  EXPECT_EQ(ARI.InvoiceNo.clip(), std::to_string(1000 + id));
  EXPECT_EQ(Decimal(ARI.Amount), Decimal(110));
  EXPECT_EQ(ARI.ARAccount.clip(), "1200");
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARDETB"), 0);
  EXPECT_EQ(co.count("ARDETAIL"), 2);
  CLEAR(ARD);
  ARD.DetailID = line1;
  ASSERT_TRUE(GET(ARDETAIL, ARD.KEYDETAILID));
  EXPECT_EQ(ARD.InvoiceID, id);
  EXPECT_EQ(Decimal(ARD.Amount), Decimal(40));
  // Only the key field is replaced before this second read, since GET goes by DETAILID alone.
  ARD.DetailID = line0;
  EXPECT_TRUE(GET(ARDETAIL, ARD.KEYDETAILID));

  // SET with a table alone starts at its first row. The single NEXT is enough because the test
  // added just one row to each of these tables.
  SET(ARINVC);
  ASSERT_TRUE(NEXT(ARINVC));
  EXPECT_EQ(ARIC.InvoicePosted, 1);
  SET(NOTES);
  ASSERT_TRUE(NEXT(NOTES));
  EXPECT_EQ(NOTE.FileName.clip(), "ARInv");
  SET(IMAGES);
  ASSERT_TRUE(NEXT(IMAGES));
  EXPECT_EQ(IMG.Type.clip(), "ARInv");
  EXPECT_EQ(IMG.NumericID, id);

  ASSERT_TRUE(readCustomer(1));
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(110));
  CLEAR(ARB);
  ARB.BatchID = 3;
  ASSERT_TRUE(GET(ARBATCH, ARB.KEYBATCHID));
  EXPECT_EQ(ARB.DateLastPosting, TODAY());

  // A/R 110 debit; income 60 + 40 (its own account) + 2 freight, tax 8 credit.
  EXPECT_EQ(co.debits(), co.credits());
  EXPECT_EQ(co.ledger("1200"), Decimal(110));
  // Credits show as negative balances: 60 of income and 2 of freight make -62. With -40 and -8 on
  // the next two accounts they offset the receivable of 110.
  EXPECT_EQ(co.ledger("4000"), Decimal(-62));
  EXPECT_EQ(co.ledger("4100"), Decimal(-40));
  EXPECT_EQ(co.ledger("2200"), Decimal(-8));
}

// Each case spoils a good batch one way; the run must refuse it, name why, and write nothing.
TEST(InvoicePostingRefusals, RefusesWhatCannotPostAndWritesNothing) {
  // setUp builds the spoiled batch and returns the batch ids to post. The reason is only a part of
  // the expected text, because the full message also names the invoice.
  struct Case {
    const char* name;
    std::function<std::vector<Long>(InvoiceCompany&)> setUp;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing tagged", [](InvoiceCompany& c) { c.addBatch(1); c.addInvoice(1); return std::vector<Long>{}; },
       "No invoice batch is tagged"},
      {"claimed by another user",
       [](InvoiceCompany& c) { c.addBatch(1, false, "XYZ"); c.addInvoice(1); return std::vector<Long>{1}; },
       "is in use by user XYZ"},
      {"no customer", [](InvoiceCompany& c) { c.addBatch(1); c.addInvoice(1, 0); return std::vector<Long>{1}; },
       "has no customer"},
      {"no lines",
       [](InvoiceCompany& c) { c.addBatch(1); c.addInvoiceWith(1, {}); return std::vector<Long>{1}; },
       "has no lines"},
      {"bad A/R account",
       [](InvoiceCompany& c) {
         c.addBatch(1);
         c.addInvoice(1);
         // After addInvoice the ARIB buffer still holds the new invoice. A field changed here
         // reaches the table only through putInvoice.
         ARIB.ARAccount = "9999";
         c.putInvoice();
         return std::vector<Long>{1};
       },
       "the A/R account 9999 is not in the ledger"},
      // What the customer owes is a receivable: an A/R account of another kind (its type
      // changed after the invoice was saved) is refused as a wrong sales tax account is.
      {"A/R account not a receivable one",
       [](InvoiceCompany& c) {
         c.addBatch(1);
         c.addInvoice(1);
         ARIB.ARAccount = "4000";
         c.putInvoice();
         return std::vector<Long>{1};
       },
       "the A/R account 4000 is not a receivable account (its type is blank)"},
      {"pre-paid without a cash account",
       [](InvoiceCompany& c) {
         // SET and NEXT load the first SYSTEMS row into SYS, and PUT writes the changed row back.
         // Clearing the cash account there leaves the pre-paid invoice without one.
         SET(SYSTEMS);
         NEXT(SYSTEMS);
         SYS.CashAccount = "";
         PUT(SYSTEMS);
         c.addBatch(1);
         c.addInvoice(1);
         ARIB.Prepaid = 1;
         c.putInvoice();
         return std::vector<Long>{1};
       },
       "is pre-paid but has no cash account"},
      {"out of balance",
       [](InvoiceCompany& c) {
         c.addBatch(1);
         c.addInvoice(1);
         // Lines, freight and tax come to 110, so a total of 111 is out by one.
         ARIB.Amount = 111;
         c.putInvoice();
         return std::vector<Long>{1};
       },
       "is out of balance"},
      // Sales tax owed goes to its own account or the invoice does not post: never into income.
      {"taxed without a sales tax account",
       [](InvoiceCompany& c) {
         SET(SYSTEMS);
         NEXT(SYSTEMS);
         SYS.SalesTaxAccount = "";
         PUT(SYSTEMS);
         c.addBatch(1);
         c.addInvoice(1);
         return std::vector<Long>{1};
       },
       "has no sales tax account."},
      {"taxed with a sales tax account the ledger does not hold",
       [](InvoiceCompany& c) {
         SET(SYSTEMS);
         NEXT(SYSTEMS);
         SYS.SalesTaxAccount = "2299";
         PUT(SYSTEMS);
         c.addBatch(1);
         c.addInvoice(1);
         return std::vector<Long>{1};
       },
       "the sales tax account 2299 is not in the ledger"},
      {"taxed into an income account",
       [](InvoiceCompany& c) {
         SET(SYSTEMS);
         NEXT(SYSTEMS);
         // 4000 is in the ledger but is an income account, so finding the account is not enough:
         // its kind is checked as well.
         SYS.SalesTaxAccount = "4000";
         PUT(SYSTEMS);
         c.addBatch(1);
         c.addInvoice(1);
         return std::vector<Long>{1};
       },
       "the sales tax account 4000 is not a liability account"},
      {"locked period",
       [](InvoiceCompany& c) {
         c.addBatch(1);
         c.addInvoice(1);
         // 10 June 2026 lies in period P6, which the fixture's company has locked.
         ARIB.InvoiceDate = DATE(6, 10, 2026);
         c.putInvoice();
         return std::vector<Long>{1};
       },
       "falls in the locked period P6"},
      {"serial units missing",
       [](InvoiceCompany& c) {
         c.addBatch(1);
         const Long id = c.addInvoiceWith(1, {{"PUMP", 2, Decimal(500), "", true}});
         // Serial units are tied to an invoice line by its id, so the line has to exist first. One
         // unit against a quantity of two is what the refusal is about.
         c.addSerialUnits("PUMP", 1, c.lineOf(id, 0));
         return std::vector<Long>{1};
       },
       "needs 2 serial units and holds 1"},
      {"card without authorisation",
       [](InvoiceCompany& c) {
         c.addBatch(1);
         c.addInvoice(1);
         ARIB.Prepaid = 1;
         // A check number of "Card" marks the payment as made by card, and such an invoice needs
         // an authorisation row, which is left out here.
         ARIB.CheckNo = "Card";
         c.putInvoice();
         return std::vector<Long>{1};
       },
       "is paid by card but has no card authorisation"},
      {"retention billing in a repeating batch",
       [](InvoiceCompany& c) { c.addBatch(1, true); c.addInvoice(1, 1, 3); return std::vector<Long>{1}; },
       "a final retention billing cannot post from a repeating batch"},
      {"serialised line in a repeating batch",
       [](InvoiceCompany& c) {
         c.addBatch(1, true);
         const Long id = c.addInvoiceWith(1, {{"PUMP", 1, Decimal(500), "", true}});
         // The unit is supplied so that the repeating batch is the only thing wrong.
         c.addSerialUnits("PUMP", 1, c.lineOf(id, 0));
         return std::vector<Long>{1};
       },
       "serialised item PUMP cannot post from a repeating batch"},
      {"card-paid in a repeating batch",
       [](InvoiceCompany& c) {
         c.addBatch(1, true);
         const Long id = c.addInvoice(1);
         ARIB.Prepaid = 1;
         // Written in capitals here and as "Card" in the earlier case: both spellings must count
         // as a card payment.
         ARIB.CheckNo = "CARD";
         c.putInvoice();
         // With the authorisation in place, the refusal can only come from the repeating batch.
         c.addCardAuthorisation(id);
         return std::vector<Long>{1};
       },
       "an invoice paid by card cannot post from a repeating batch"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a company of its own, so the account and system changes of one case don't
    // reach the next.
    InvoiceCompany c;
    const std::vector<Long> batches = k.setUp(c);
    // A good batch beside the bad one: nothing of it posts either.
    c.addBatch(50);
    c.addInvoice(50, 2);
    std::vector<Long> all = batches;
    // An empty list must stay empty, or the case with nothing tagged would be posting batch 50.
    if (!all.empty()) all.push_back(50);
    const InvoicePostingResult r = postInvoiceBatches(all);
    EXPECT_FALSE(r.posted);
    EXPECT_NE(joined(r.reasons).find(k.reason), std::string::npos) << joined(r.reasons);
    EXPECT_EQ(c.count("ARINV"), 0);
    EXPECT_EQ(c.count("ARDETAIL"), 0);
    EXPECT_EQ(c.count("GLTRANS"), 0);
    // The spoiled invoice and the good one beside it must both still be waiting in their batches.
    EXPECT_GE(c.count("ARINVB"), 2);
    EXPECT_FALSE(db::inTransaction());
  }
}

TEST_F(InvoicePosting, AWriteThatFailsHalfWayUndoesTheWholeRun) {
  co.addBatch(1);
  co.addBatch(2);
  const Long first = co.addInvoice(1);
  // The clash is set up in batch 2 and batch 1 is in order, so whatever the run wrote for batch 1
  // has to be undone as well.
  const Long second = co.addInvoice(2, 2);
  CLEAR(NOTE);
  NOTE.FileName = "ARInvB";
  NOTE.EntityID = std::to_string(first);
  ASSERT_TRUE(ADD(NOTES));
  // Someone left a posted row under the second invoice's id: its insert fails.
  CLEAR(ARI);
  ARI.InvoiceID = second;
  ARI.CustomerID = 2;
  ASSERT_TRUE(ADD(ARINV));

  const InvoicePostingResult r = postInvoiceBatches({1, 2});
  EXPECT_FALSE(r.posted);
  EXPECT_NE(joined(r.reasons).find("could not be written"), std::string::npos) << joined(r.reasons);
  // The one posted row is the row the test put there itself.
  EXPECT_EQ(co.count("ARINV"), 1);
  EXPECT_EQ(co.count("ARINVB"), 2);
  // Two invoices with two lines each, all still in the batch table.
  EXPECT_EQ(co.count("ARDETB"), 4);
  EXPECT_EQ(co.count("GLTRANS"), 0);
  SET(NOTES);
  ASSERT_TRUE(NEXT(NOTES));
  // The note is back under its batch name, so the rollback covers attached rows and not just the
  // invoices.
  EXPECT_EQ(NOTE.FileName.clip(), "ARInvB");
  ASSERT_TRUE(readCustomer(1));
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(0));
  EXPECT_FALSE(db::inTransaction());
}

TEST_F(InvoicePosting, ARefusalReachesTheUserAndPostTypeStaysBelow99) {
  registerInvoiceBatchPosting();
  co.addBatch(1);
  // Customer 0 means none. The invoice gets id 1 and so the number 1001 that the message shows.
  co.addInvoice(1, 0);
  co.tag({1});
  POSTTYPE = PostRun::InvoiceBatches;
  ui::Script s;
  s.expectMessage("The tagged invoice batches were not posted:||Invoice " + std::to_string(1001) +
                      " (batch 1) has no customer.",
                  "Posting", ui::ICON::Exclamation)
      .answer(ui::BUTTON::OK);
  ui::runWithScript(s, [] { POSTINGCONTROL(); });
  // The caller tells a refusal from a success by this number alone, so it must not become
  // PostRun::Posted.
  EXPECT_EQ(POSTTYPE, PostRun::InvoiceBatches);
  EXPECT_EQ(co.count("ARINV"), 0);
}

TEST_F(InvoicePosting, ARepeatingBatchKeepsItsRowsAndPostsCopiesUnderFreshIds) {
  co.addBatch(4, true);
  const Long id = co.addInvoice(4);
  CLEAR(ARIC);
  ARIC.InvoiceID = id;
  ASSERT_TRUE(ADD(ARINVC));

  // The same batch is posted twice, as a repeating batch is meant to be; the second round shows
  // that the first left it fit to post again.
  for (int round = 0; round < 2; ++round) {
    const InvoicePostingResult r = postInvoiceBatches({4});
    ASSERT_TRUE(r.posted) << joined(r.reasons);
  }
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("ARDETB"), 2);
  EXPECT_EQ(co.count("ARINV"), 2);
  EXPECT_EQ(co.count("ARDETAIL"), 4);
  // One commission row stays with the batch invoice and each of the two rounds adds a copy, which
  // makes three.
  EXPECT_EQ(co.count("ARINVC"), 3);
  // The id stays with the batch row, so no posted invoice may use it.
  EXPECT_FALSE(readPosted(id));
  SET(ARINV);
  std::vector<Long> ids;
  while (NEXT(ARINV)) ids.push_back(ARI.InvoiceID);
  ASSERT_EQ(ids.size(), 2u);
  // Batch and posted invoices must not share an id, so the copies are numbered above the batch
  // invoice, each higher than the one before.
  EXPECT_GT(ids[0], id);
  EXPECT_GT(ids[1], ids[0]);
  // The next batch invoice never takes a number a posted copy holds.
  EXPECT_GT(co.addInvoice(4), ids[1]);
  ASSERT_TRUE(readCustomer(1));
  // Two postings of 110 each. Debits and credits in the ledger double in the same way.
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(220));
  EXPECT_EQ(co.debits(), Decimal(220));
  EXPECT_EQ(co.credits(), Decimal(220));
}

TEST_F(InvoicePosting, APrePaidInvoiceComesOutPaidWithItsReceiptAndCard) {
  co.addBatch(1);
  const Long id = co.addInvoice(1);
  // The payment details must be saved before posting, because the run reads them from the batch
  // invoice to make the receipt.
  ARIB.Prepaid = 1;
  ARIB.CheckNo = "Card";
  ARIB.PaidDate = DATE(3, 16, 2026);
  co.putInvoice();
  co.addCardAuthorisation(id);

  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  ASSERT_TRUE(readPosted(id));
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "P");
  EXPECT_EQ(ARI.PaidDate, DATE(3, 16, 2026));
  EXPECT_EQ(ARI.CheckNo.clip(), "Card");
  EXPECT_TRUE(invoicePaid(ARI));
  ASSERT_TRUE(OPEN(ARRCPT) && OPEN(ARINVREC) && OPEN(CSAUTH));
  SET(ARRCPT);
  ASSERT_TRUE(NEXT(ARRCPT));
  EXPECT_EQ(Decimal(ARR.Amount), Decimal(110));
  EXPECT_EQ(ARR.Posted, 1);
  // Kept in a local because the payment line and the card row read next must both carry this
  // receipt number.
  const Long receipt = ARR.ReceiptNumber;
  SET(ARINVREC);
  ASSERT_TRUE(NEXT(ARINVREC));
  EXPECT_EQ(ARIR.ReceiptNumber, receipt);
  EXPECT_EQ(ARIR.InvoiceID, id);
  EXPECT_EQ(Decimal(ARIR.AmountReceived), Decimal(110));
  // The authorisation moves from the batch table to CSAUTH, where it is tied to the invoice and
  // the receipt. Its code stays the same.
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  SET(CSAUTH);
  ASSERT_TRUE(NEXT(CSAUTH));
  EXPECT_EQ(CSA.InvoiceID, id);
  EXPECT_EQ(CSA.PostedReceiptID, receipt);
  EXPECT_EQ(CSA.AuthCode.clip(), "OK1");
  ASSERT_TRUE(readCustomer(1));
  // The invoice adds 110 to the balance and the receipt takes 110 off. In the ledger the amount
  // likewise ends up in cash, account 1000, and the receivable returns to zero.
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(0));
  EXPECT_EQ(co.ledger("1000"), Decimal(110));
  EXPECT_EQ(co.ledger("1200"), Decimal(0));
  EXPECT_EQ(co.debits(), co.credits());
}

TEST_F(InvoicePosting, JobFiguresAndFinalRetentionBillings) {
  // A progress billing of 1000 holding 100 retention on job J100.
  co.addBatch(1);
  // The last argument is the kind of invoice: 1 is a trade invoice, 2 a progress billing and 3 a
  // final retention billing.
  const Long progress = co.addInvoiceWith(1, {{"", 1, Decimal(1000), ""}}, 0, 1, 2);
  ARIB.JobID = "J100";
  ARIB.Retention = 100;
  co.putInvoice();
  ASSERT_TRUE(postInvoiceBatches({1}).posted);
  CLEAR(JCH);
  JCH.JobID = "J100";
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  EXPECT_EQ(Decimal(JCH.Billed), Decimal(1000));
  EXPECT_EQ(Decimal(JCH.Retained), Decimal(100));

  // Its retention billed on a final retention billing: one amount, as the billing form
  // writes it, with no lines.
  const Decimal receivableBefore = co.ledger("1200");
  const Decimal incomeBefore = co.ledger("4000");
  co.addBatch(2);
  const Long billing = co.addInvoiceWith(2, {}, 0, 1, 3);
  ARIB.JobID = "J100";
  ARIB.Amount = 100;
  ARIB.IncomeAccount = "4000";
  co.putInvoice();
  ASSERT_TRUE(OPEN(ARRETRECB) && OPEN(ARRETREC));
  // This row ties the retention billing to the progress invoice that held the money back. It moves
  // to ARRETREC on posting, and its 100 is marked as applied on the progress invoice.
  CLEAR(ARRRB);
  ARRRB.InvoiceID = billing;
  ARRRB.AppliedInvoiceID = progress;
  ARRRB.Amount = 100;
  ASSERT_TRUE(ADD(ARRETRECB));
  const InvoicePostingResult r = postInvoiceBatches({2});
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  EXPECT_EQ(co.count("ARRETRECB"), 0);
  SET(ARRETREC);
  ASSERT_TRUE(NEXT(ARRETREC));
  EXPECT_EQ(ARRR.InvoiceID, billing);
  EXPECT_EQ(ARRR.AppliedInvoiceID, progress);
  ASSERT_TRUE(readPosted(progress));
  EXPECT_EQ(Decimal(ARI.RetentionBillingsApplied), Decimal(100));
  // Nothing may stay pending once the retention is posted, or it would still look as if a billing
  // were under way.
  EXPECT_EQ(Decimal(ARI.RetentionToBePosted), Decimal(0));
  CLEAR(JCH);
  JCH.JobID = "J100";
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  EXPECT_EQ(Decimal(JCH.RetentionReconciled), Decimal(100));
  // The customer owes the progress billing less its retention, plus the retention billing;
  // the ledger agrees: the retention moved between receivables and is no income again.
  ASSERT_TRUE(readCustomer(1));
  // 1000 billed, less 100 retained, plus the 100 now billed, is 1000 again.
  EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(1000));
  ASSERT_TRUE(readPosted(billing));
  EXPECT_EQ(Decimal(ARI.PreTaxAmount), Decimal(100));
  EXPECT_EQ(co.ledger("1200"), receivableBefore);
  EXPECT_EQ(co.ledger("4000"), incomeBefore);
  EXPECT_EQ(co.debits(), co.credits());

  // A trade invoice on the job counts its tax only when the job says so.
  co.addBatch(3);
  // 200 of goods and 16 of tax for customer 1, as a trade invoice.
  co.addInvoiceWith(3, {{"", 1, Decimal(200), ""}}, Decimal(16), 1, 1);
  ARIB.JobID = "J100";
  co.putInvoice();
  ASSERT_TRUE(postInvoiceBatches({3}).posted);
  CLEAR(JCH);
  JCH.JobID = "J100";
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  // 1000 from the progress billing and 200 from this invoice. Neither the tax of 16 nor the
  // retention billing of 100 counts as billed.
  EXPECT_EQ(Decimal(JCH.Billed), Decimal(1200));
}

TEST_F(InvoicePosting, ADrawProgressBillingOfOneAmountPostsWithoutLines) {
  co.addBatch(1);
  co.addInvoiceWith(1, {}, 0, 1, 2);
  ARIB.JobID = "J100";
  // This mark, on a progress billing, goes with a single amount in place of lines; the trade
  // invoice further down has neither and is refused.
  ARIB.AIADraw = 1;
  ARIB.Amount = 1200;
  ARIB.PreTaxAmount = 1200;
  ARIB.Retention = 60;
  ARIB.IncomeAccount = "4000";
  co.putInvoice();
  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  // The whole 1200 is income even though 60 of it is retained; the retention shows up on the job
  // instead.
  EXPECT_EQ(co.ledger("4000"), Decimal(-1200));
  CLEAR(JCH);
  JCH.JobID = "J100";
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  EXPECT_EQ(Decimal(JCH.Billed), Decimal(1200));
  EXPECT_EQ(Decimal(JCH.Retained), Decimal(60));

  // A trade invoice still needs its lines.
  co.addBatch(2);
  co.addInvoiceWith(2, {}, 0, 1, 1);
  ARIB.JobID = "J100";
  ARIB.Amount = 100;
  ARIB.PreTaxAmount = 100;
  co.putInvoice();
  const InvoicePostingResult refused = postInvoiceBatches({2});
  EXPECT_FALSE(refused.posted);
  // The amounts are filled in here too, so it is the absence of lines that stops the invoice.
  EXPECT_NE(joined(refused.reasons).find("has no lines"), std::string::npos) << joined(refused.reasons);
}

TEST_F(InvoicePosting, StockIsRelievedAndHeldSerialUnitsAreSold) {
  co.addBatch(1);
  const Long id = co.addInvoiceWith(1, {{"BOLT", 3, Decimal(30), "", true}, {"PUMP", 2, Decimal(900), "", true}});
  const Long pumpLine = co.lineOf(id, 1);
  // Only the pump is serialised. Its two units are held for the line before posting, to match the
  // quantity of two.
  co.addSerialUnits("PUMP", 2, pumpLine);
  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << joined(r.reasons);

  for (const char* item : {"BOLT", "PUMP"}) {
    SCOPED_TRACE(item);
    const Decimal q = std::string(item) == "BOLT" ? Decimal(3) : Decimal(2);
    CLEAR(INM);
    INM.ItemID = item;
    ASSERT_TRUE(GET(INMASTER, INM.KEYITEMID));
    // The fixture starts each item with 10 on hand and 3 committed. Three bolts leave 7 and 0, two
    // pumps leave 8 and 1.
    EXPECT_EQ(Decimal(INM.QuantityOnHand), Decimal(10) - q);
    EXPECT_EQ(Decimal(INM.QuantityCommitted), Decimal(3) - q);
    // Stock is also kept by item, location and bin, and that row must fall by the same quantity as
    // the item's total.
    CLEAR(INI);
    INI.ItemID = item;
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    ASSERT_TRUE(GET(INITEM, INI.KEYITEMLOCBIN));
    EXPECT_EQ(Decimal(INI.QuantityOnHand), Decimal(10) - q);
  }
  SET(INPURCH);
  int sold = 0;
  while (NEXT(INPURCH)) {
    // A held unit is turned into a sold one: the hold drops to 0, the quantity sold becomes 1 and
    // the link stays on the invoice line, whose id survives posting.
    EXPECT_EQ(Decimal(INPU.HoldQuantity), Decimal(0));
    EXPECT_EQ(Decimal(INPU.QuantitySold), Decimal(1));
    EXPECT_EQ(INPU.SaleLink, pumpLine);
    ++sold;
  }
  // Without this count the checks in the loop would pass on an empty table.
  EXPECT_EQ(sold, 2);
}

}  // namespace

namespace {

using namespace crv;
using crvtest::InvoiceCompany;

// The run on the PostgreSQL server the tests start (a schema of its own): it posts, and a
// failure half-way leaves the server's tables as they were.
TEST(InvoicePostingPostgres, PostsAndUndoesOnTheServer) {
  crvtest::PgSchema server("post");
  // A server that can't be reached makes the test fail with its reason rather than letting it pass
  // unseen.
  ASSERT_FALSE(server.url().empty()) << server.why();
  {
    // Declared after the schema and in an inner block, so the company is gone before the schema
    // object is destroyed.
    InvoiceCompany co(server.url());
    co.addBatch(1);
    co.addBatch(2);
    const Long id = co.addInvoice(1);
    const Long second = co.addInvoice(2, 2);
    InvoicePostingResult r = postInvoiceBatches({1});
    ASSERT_TRUE(r.posted) << joined(r.reasons);
    ASSERT_TRUE(readPosted(id));
    EXPECT_EQ(Decimal(ARI.Amount), Decimal(110));
    EXPECT_EQ(co.count("ARDETAIL"), 2);
    EXPECT_EQ(co.debits(), Decimal(110));
    EXPECT_EQ(co.credits(), Decimal(110));
    ASSERT_TRUE(readCustomer(1));
    EXPECT_EQ(Decimal(ARC.CurrentBalance), Decimal(110));

    CLEAR(ARI);
    // A posted row is placed under the second invoice's id, so its insert fails on the server
    // after the run has begun.
    ARI.InvoiceID = second;
    ARI.CustomerID = 2;
    ASSERT_TRUE(ADD(ARINV));
    r = postInvoiceBatches({2});
    EXPECT_FALSE(r.posted);
    // Only the second invoice is still waiting, with its two lines; the first went out with the
    // good run.
    EXPECT_EQ(co.count("ARINVB"), 1);
    EXPECT_EQ(co.count("ARDETB"), 2);
    // These four entries come from the first run: one debit to the receivable and one credit each
    // to the two income accounts and sales tax. The failed run adds none.
    EXPECT_EQ(co.count("GLTRANS"), 4);
    // The failed run must also end its transaction on the server, or later work on this connection
    // would still be inside it.
    EXPECT_FALSE(db::inTransaction());
  }
}

}  // namespace
