/*
 * Tests the reconciling of a posted receipt to invoices, first through PostedReceiptApplication
 * and then through the scripted form. In both, record writes pending amounts on the invoice and a
 * link row in ARINVREC; backOut or Cancel takes them away, and postReconciliation turns them into
 * reconciled amounts. The tests then read the tables to see what was left behind. The record
 * buffers ARR, ARI and ARIR are globals shared by helpers, tests and form, so a helper that reads
 * a row also changes what later code finds in the buffer.
 */
#include "receipts/reconcilearrecpt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt_fields.h"
#include "receipts/postedapplication.h"
#include "receipts/reconcile.h"
#include "receipts/reconcilebrowse.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crvtest::invoiceRow;

// gtest builds a new fixture for each test and with it a new company, so invoice numbers start at
// 1001 again and rows of one test don't reach the next. The helpers write straight to the tables,
// which lets a test begin from a state such as a partly reconciled invoice without running the
// form first.
class PostedReceiptTest : public ::testing::Test {
 protected:
  // Adds a posted receipt of customer 1. The number is not set here; it is read from ARR once the
  // row has been added. The account matters to the form, which refuses to reconcile an invoice on
  // another account, such as 1250. Retention is a part of the amount and not on top of it:
  // 1,000.00 with 100.00 of retention leaves 900.00 of other money.
  Long receipt(Decimal amount, Byte jobBilling = 0, const std::string& job = "", Decimal retention = 0) {
    TestCompany::add(ARRCPT, [&] {
      ARR.CustomerID = 1;
      ARR.ReceiptDate = DATE(4, 2, 2026);
      ARR.Amount = amount;
      ARR.RetentionPaid = retention;
      ARR.ProgressBillingReceipt = jobBilling;
      ARR.JobID = job;
      ARR.Posted = 1;
      ARR.FPPosted = 4;
      ARR.ARAccount = "1200";
      ARR.CheckNumber = "7001";
    });
    return ARR.ReceiptNumber;
  }
  // Returns a copy of the row, but the row also stays in the global ARR, and runForm reads the
  // retention from there. A missing receipt fails the test without stopping it, so the values
  // returned in that case mean nothing.
  ARRCPT_Rec receiptRow(Long number) {
    db::File f(ARRCPT);
    if (!db::isOpen(f)) OPEN(f);
    CLEAR(ARR);
    ARR.ReceiptNumber = number;
    EXPECT_TRUE(GET(ARRCPT, ARR.KEYRECEIPTNUMBER));
    return ARR;
  }
  // The link of the invoice and the receipt: amount, discount, retention; "none" when there is none.
  std::string link(Long invoice, Long number) {
    db::File f(ARINVREC);
    if (!db::isOpen(f)) OPEN(f);
    // The buffer is cleared before the two key fields are set, so that no value from a row read
    // earlier is left in it when the lookup runs.
    CLEAR(ARIR);
    ARIR.InvoiceID = invoice;
    ARIR.ReceiptNumber = number;
    if (!GET(ARINVREC, ARIR.KEYINVOICEID)) return "none";
    // For a job billing receipt the first figure includes the third: 900.00 received with 100.00
    // of retention reads 1000.00/0.00/100.00. A discount is not included in it: 980.00 received
    // with a 20.00 discount reads 980.00/20.00/0.00.
    return Decimal(ARIR.AmountReceived).toString(2) + "/" + Decimal(ARIR.DiscountTaken).toString(2) + "/" +
           Decimal(ARIR.RetentionReceived).toString(2);
  }
  // Changes a posted invoice as another part of the program would.
  template <class Fn>
  void edit(Long id, Fn fn) {
    // Called for its side effect: it loads the invoice into ARI, which fn then changes in place
    // and PUT writes back. The return value is not needed. A failed PUT ends this helper, but the
    // test that called it goes on.
    invoiceRow(id);
    fn(ARI);
    ASSERT_TRUE(PUT(ARINV));
  }
  // Runs the form for the receipt as the reconciliation list opens it, on its open amounts.
  void runForm(Script& s, Long number, Decimal open) {
    // The globals carry the list's row to the form, so they are set inside the callback, just
    // before the form starts. receiptRow has to come first, because the retention is taken from
    // the ARR it fills. The open amount may be smaller than the receipt's own, as with 1,200.00
    // open on a receipt of 1,500.00.
    runWithScript(s, [&] {
      receiptRow(number);
      PostedReceiptMode = 1;
      ReconcileRowAmount = open;
      ReconcileRowRetention = Decimal(ARR.RetentionPaid);
      ReconcileRowDiscount = 0;
      GLOBALREQUEST = ChangeRecord;
      ReconcileARRecpt();
    });
  }
  crvtest::ReceiptCompany co;
};

// ---- the recording of one row ------------------------------------------------------------------

TEST_F(PostedReceiptTest, RecordingKeepsPendingAmountsEqualToTheRowAndLinksByOneConvention) {
  // The same row is recorded twice because the second call has to replace the first, not add to
  // it. d1 and d2 are the discount on an ordinary receipt and the retention on a job billing one.
  struct Case {
    const char* name;
    Byte jobBilling;
    Decimal r1, d1;  // first recording
    Decimal r2, d2;  // second recording of the same row
    std::string pending;  // payments/discounts/retention after both
    std::string linkAfter;
    Long holder;  // 1: the receipt
  };
  // In the first case 600.00 and then 450.00 leave 450.00 pending, not 1,050.00, and the second
  // call reports -150.00. Repeating the same figures reports 0.00. In the job billing case the
  // link shows 1,000.00, which is the 900.00 and the 100.00 of retention together. Recording zero
  // for both amounts removes the link and frees the invoice.
  const Case cases[] = {
      {"ordinary, changed down", 0, 600, 0, 450, 0, "450.00/0.00/0.00", "450.00/0.00/0.00", 1},
      {"ordinary with discount", 0, 100, 2, 100, 2, "100.00/2.00/0.00", "100.00/2.00/0.00", 1},
      {"job billing", 1, 900, 100, 900, 100, "900.00/0.00/100.00", "1000.00/0.00/100.00", 1},
      {"withdrawn", 0, 300, 0, 0, 0, "0.00/0.00/0.00", "none", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new invoice and a new receipt for each case keep the cases apart. The invoice has a job
    // and 100.00 of retention just when the case is job billing, to match the kind of receipt that
    // is applied to it.
    const Long inv = co.invoice(1000, 0, crvtest::kNoExpiry, c.jobBilling ? "J100" : "", c.jobBilling ? Decimal(100) : Decimal(0));
    const Long n = receipt(1000, c.jobBilling);
    PostedReceiptApplication app(receiptRow(n));
    const auto first = app.record(inv, c.r1, c.d1);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.received, c.r1);
    const auto second = app.record(inv, c.r2, c.d2);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.received, c.r2 - c.r1) << "the change since the last recording";
    const ARINV_Rec i = invoiceRow(inv);
    EXPECT_EQ(Decimal(i.PendingPayments).toString(2) + "/" + Decimal(i.PendingDiscounts).toString(2) + "/" +
                  Decimal(i.PendingRetention).toString(2),
              c.pending);
    EXPECT_EQ(link(inv, n), c.linkAfter);
    EXPECT_EQ(i.CurrentReceipt, c.holder ? n : 0);
  }
}

// The link row holds the earlier and the pending amount as one sum, so a recording may replace no
// more than its own part. On top of the earlier 300.00, recording 200.00 gives 500.00, recording
// zero gives 300.00 again and recording 700.00 gives 1,000.00.
TEST_F(PostedReceiptTest, AnEarlierReconciliationInTheLinkSurvivesRecordingWithdrawalAndPosting) {
  const Long inv = co.invoice(1000);
  const Long n = receipt(1000);
  // 300.00 of the receipt was reconciled to the invoice before.
  TestCompany::add(ARINVREC, [&] {
    ARIR.ReceiptNumber = n;
    ARIR.InvoiceID = inv;
    ARIR.CustomerID = 1;
    ARIR.AmountReceived = 300;
  });
  // The invoice has to agree with the link added above. The total expected after posting is built
  // from this 300.00 and the 700.00 recorded last.
  edit(inv, [](ARINV_Rec& i) { i.AmountReconciled = 300; });
  {
    PostedReceiptApplication app(receiptRow(n));
    ASSERT_TRUE(app.record(inv, 200, 0).ok);
    EXPECT_EQ(link(inv, n), "500.00/0.00/0.00");
    ASSERT_TRUE(app.record(inv, 0, 0).ok);
    EXPECT_EQ(link(inv, n), "300.00/0.00/0.00") << "withdrawing leaves the earlier amount";
    EXPECT_EQ(invoiceRow(inv).CurrentReceipt, 0);
    ASSERT_TRUE(app.record(inv, 700, 0).ok);
  }
  // The application object is gone by now and the posting gets nothing but the receipt number, so
  // it depends on what record stored. It adds the pending 700.00 to the 300.00 already reconciled;
  // that equals the invoice amount, which is why the status becomes P.
  const ReconcilePosting p = postReconciliation(n);
  ASSERT_TRUE(p.ok);
  const ARINV_Rec i = invoiceRow(inv);
  EXPECT_EQ(Decimal(i.AmountReconciled), Decimal(1000));
  EXPECT_EQ(i.PayStatusFlag.clip(), "P");
  EXPECT_EQ(link(inv, n), "1000.00/0.00/0.00");
}

// The three invoices stand for three starting points: no link yet, 100.00 linked from an earlier
// reconciliation, and an invoice the application does not record at all. backOut has to return the
// first two to where they started and leave the third alone.
TEST_F(PostedReceiptTest, BackOutRestoresExactlyWhatWasTouchedAndNothingElse) {
  const Long fresh = co.invoice(500);
  const Long earlier = co.invoice(800);
  const Long untouched = co.invoice(400);
  const Long n = receipt(2000);
  TestCompany::add(ARINVREC, [&] {
    ARIR.ReceiptNumber = n;
    ARIR.InvoiceID = earlier;
    ARIR.CustomerID = 1;
    ARIR.AmountReceived = 100;
  });
  edit(earlier, [](ARINV_Rec& i) { i.AmountReconciled = 100; });
  edit(fresh, [](ARINV_Rec& i) { i.WriteOffThisReceipt = 5; });
  // Taken after the write-off of 5 is set and before the first recording, so this is the state
  // that backOut has to bring back.
  const ARINV_Rec freshBefore = invoiceRow(fresh);
  PostedReceiptApplication app(receiptRow(n));
  // Recording one invoice several times shows that backOut returns to the state before the first
  // call, not before the last one. The link of the earlier invoice goes from 100.00 to 800.00,
  // back to 100.00, then to 750.00, and must end at 100.00.
  ASSERT_TRUE(app.record(fresh, 500, 0, true).ok);
  ASSERT_TRUE(app.record(earlier, 0, 0).ok);   // nothing pending: nothing changes
  ASSERT_TRUE(app.record(earlier, 700, 0).ok);
  ASSERT_TRUE(app.record(earlier, 0, 0).ok);  // the earlier 100.00 stays, the link with it
  ASSERT_TRUE(app.record(earlier, 650, 0).ok);
  // Another user changes an invoice the form never touched.
  edit(untouched, [](ARINV_Rec& i) {
    i.CurrentReceipt = 9999;
    i.PendingPayments = 40;
  });
  ASSERT_TRUE(app.backOut());
  const ARINV_Rec f = invoiceRow(fresh);
  EXPECT_EQ(f.CurrentReceipt, freshBefore.CurrentReceipt);
  EXPECT_EQ(Decimal(f.PendingPayments), Decimal(0));
  EXPECT_EQ(Decimal(f.ReceivedThisReceipt), Decimal(0));
  EXPECT_EQ(Decimal(f.WriteOffThisReceipt), Decimal(5)) << "the write-off comes back too";
  EXPECT_EQ(link(fresh, n), "none");
  EXPECT_EQ(link(earlier, n), "100.00/0.00/0.00");
  EXPECT_EQ(invoiceRow(earlier).CurrentReceipt, 0);
  const ARINV_Rec u = invoiceRow(untouched);
  EXPECT_EQ(u.CurrentReceipt, 9999) << "another user's change is left alone";
  EXPECT_EQ(Decimal(u.PendingPayments), Decimal(40));
}

TEST_F(PostedReceiptTest, ClosedInvoicesLoseStaleFiguresOnlyWhenNoReceiptHoldsThem) {
  const Long stale = co.invoice(300);
  const Long held = co.invoice(300);
  const Long n = receipt(600);
  for (Long id : {stale, held}) {
    edit(id, [&](ARINV_Rec& i) {
      i.AmountReconciled = 300;
      i.ReceivedThisReceipt = 50;
      if (id == held) i.CurrentReceipt = 4242;
      else i.ARAccount = "";
    });
  }
  PostedReceiptApplication app(receiptRow(n));
  app.fillBlankAccounts();
  app.clearClosedInvoices();
  EXPECT_EQ(Decimal(invoiceRow(stale).ReceivedThisReceipt), Decimal(0));
  EXPECT_EQ(invoiceRow(stale).ARAccount.clip(), "1200");
  EXPECT_EQ(Decimal(invoiceRow(held).ReceivedThisReceipt), Decimal(50));
}

// ---- the form ----------------------------------------------------------------------------------

TEST_F(PostedReceiptTest, ReconcileTakesTheDiscountByTheSettledRuleAndOKKeepsTheReceiptAsItWas) {
  const Long inv = co.invoice(1000, 20, 5);
  co.invoice(200);
  const Long n = receipt(1500);
  Script s;
  // The form starts from the 1,200.00 open on the row, not from the receipt's 1,500.00. Reconcile
  // takes the 980.00 that is due after the discount, which leaves 220.00. The discount remainder
  // falls from 0.00 to -20.00 because the row brought no discount of its own, and for this
  // ordinary receipt that negative figure does not keep OK from closing the form.
  s.expectWindow("Changing a Receipt")
      .expectRows("?InvoiceList", 2)
      .expectText("?LOC:FILTERDESCRIPTION", "List box includes only non-job invoices.")
      .expectText("?ARR:Amount", "1,200.00")
      .expect("?ARR:ProgressBillingReceipt", PROP::Disable, 0)
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .expectRow("?InvoiceList", 1, {"", "1001", "", "4/01/26", "1,000.00", "0.00", "20.00", "5 Days", "980.00", "20.00"})
      .expectText("?AMOUNTNOTYETRECONCILED", "220.00")
      .expectText("?DISCOUNTNOTYETRECONCILED", "-20.00")
      .expect("?ARR:ProgressBillingReceipt", PROP::Disable, 1)
      .press("?Reconcile")  // a row already applied is left as it is
      .expectText("?AMOUNTNOTYETRECONCILED", "220.00")
      .press("?OK");
  runForm(s, n, 1200);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(Decimal(receiptRow(n).Amount), Decimal(1500)) << "the receipt keeps its own amount";
  const ARINV_Rec i = invoiceRow(inv);
  EXPECT_EQ(i.CurrentReceipt, n);
  EXPECT_EQ(Decimal(i.PendingPayments), Decimal(980));
  EXPECT_EQ(Decimal(i.PendingDiscounts), Decimal(20));
  EXPECT_EQ(link(inv, n), "980.00/20.00/0.00");
  // OK leaves the amounts pending on the invoice; it takes the posting to mark it as paid.
  ASSERT_TRUE(postReconciliation(n).ok);
  EXPECT_EQ(invoiceRow(inv).PayStatusFlag.clip(), "P") << "980.00 and a 20.00 discount pay 1,000.00";
}

TEST_F(PostedReceiptTest, CancelAndSpaceAndUnreconcile) {
  const Long a = co.invoice(300);
  const Long b = co.invoice(200);
  const Long n = receipt(1000);
  Script s;
  // Space applies the selected invoice and moves the selection on, so two presses from row 2 apply
  // 200.00 and 300.00 and leave 500.00 of the 1,000.00. Row 1 is then picked again, and
  // Unreconcile gives its 300.00 back, which makes 800.00. The 200.00 is still applied when Cancel
  // is pressed, so the checks after the form cover one invoice that was withdrawn by hand and one
  // that Cancel has to release.
  s.expectWindow("Changing a Receipt")
      .pickRow("?InvoiceList", 2)
      .key("?InvoiceList", KEY::Space)
      .expectSelected("?InvoiceList", 1)  // after the last row, the first
      .key("?InvoiceList", KEY::Space)
      .expectText("?AMOUNTNOTYETRECONCILED", "500.00")
      .expectText("?RECEIVEDTOTAL", "500.00")
      .pickRow("?InvoiceList", 1)
      .press("?Unreconcile")
      .expectRow("?InvoiceList", 1, {"", "1001", "", "4/01/26", "300.00", "300.00", "0.00", "n/a", "0.00", "0.00"})
      .expectText("?AMOUNTNOTYETRECONCILED", "800.00")
      .press("?Cancel");
  runForm(s, n, 1000);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  for (Long id : {a, b}) {
    EXPECT_EQ(invoiceRow(id).CurrentReceipt, 0);
    EXPECT_EQ(Decimal(invoiceRow(id).PendingPayments), Decimal(0));
    EXPECT_EQ(link(id, n), "none");
  }
}

// Invoices are numbered in the order they are created, here 1001 to 1008. The list leaves out
// 1002, 1003 and 1004 and shows the other five. An invoice added in between would shift the
// numbers and rows that the script expects.
TEST_F(PostedReceiptTest, TheListOffersOnlyWhatTheReceiptMayReconcile) {
  co.invoice(100);                                    // listed
  const Long other = co.invoice(400);                 // held by another receipt
  const Long small = co.invoice(100);                 // 0.75 left open
  co.invoice(500, 0, crvtest::kNoExpiry, "J100");     // a job invoice without discount
  co.invoice(600, 10, 0, "J100");                     // a job invoice with a discount expiring today
  co.invoice(700, 10, -1);                            // expired yesterday
  co.invoice(800, 10, 1);                             // tomorrow
  co.invoice(900, 0, 0, "", 0, "1250");               // another AR account
  co.company.exec("UPDATE \"ARINV\" SET \"CurrentReceipt\" = 4242 WHERE \"InvoiceID\" = " + std::to_string(other));
  edit(small, [](ARINV_Rec& i) { i.AmountReconciled = Decimal::fromText("99.25"); });
  const Long n = receipt(5000);
  Script s;
  // The expiry column counts days from today: 0 reads Today, 1 reads 1 Day and -1 reads Expired,
  // while an invoice without a discount reads n/a even with day 0. Invoice 1008 is listed although
  // its account differs from the receipt's, because the account is checked when Reconcile is
  // pressed; the refusal leaves the full 5,000.00 open.
  s.expectWindow("Changing a Receipt")
      .expectRows("?InvoiceList", 5)
      .expectRow("?InvoiceList", 1, {"", "1001", "", "4/01/26", "100.00", "100.00", "0.00", "n/a", "0.00", "0.00"})
      .expectRow("?InvoiceList", 2, {"", "1005", "J100", "4/01/26", "600.00", "600.00", "10.00", "Today", "0.00", "0.00"})
      .expectRow("?InvoiceList", 3, {"", "1006", "", "4/01/26", "700.00", "700.00", "10.00", "Expired", "0.00", "0.00"})
      .expectRow("?InvoiceList", 4, {"", "1007", "", "4/01/26", "800.00", "800.00", "10.00", "1 Day", "0.00", "0.00"})
      .pickRow("?InvoiceList", 5)
      .press("?Reconcile")
      .expectMessage("This invoice was posted to a different AR Account|than the current receipt. It can only be "
                     "reconciled|with a receipt posted to account 1250.",
                     "AR Account Mismatch", ICON::Information)
      .answer(BUTTON::OK)
      .expectText("?AMOUNTNOTYETRECONCILED", "5,000.00")
      // Sorting: the invoice number ascending, descending, ascending; Shift gives the plain titles back.
      .clickHeader("?InvoiceList", 2)
      .run([] { EXPECT_EQ(topWindow()["?InvoiceList"].column(2).header, "Invoice #[+]"); })
      .clickHeader("?InvoiceList", 2)
      .run([] { EXPECT_EQ(topWindow()["?InvoiceList"].column(2).header, "Invoice #[-]"); })
      .expectRow("?InvoiceList", 1, {"", "1008", "", "4/01/26", "900.00", "900.00", "0.00", "n/a", "0.00", "0.00"})
      .run([] {
        // Rows are shaded by their position after every sort.
        EXPECT_EQ(topWindow()["?InvoiceList"].row(2).cells[1].colors.bg, COLOR::BtnFace);
        EXPECT_EQ(topWindow()["?InvoiceList"].row(1).cells[1].colors.bg, COLOR::None);
      })
      .clickHeader("?InvoiceList", 3)
      .run([] {
        // One column carries the sort mark at a time, so sorting by job takes the mark off the
        // invoice column.
        EXPECT_EQ(topWindow()["?InvoiceList"].column(2).header, "Invoice #");
        EXPECT_EQ(topWindow()["?InvoiceList"].column(3).header, "Job ID[+]");
      })
      .clickHeader("?InvoiceList", 3, KEY::Shift)
      .run([] {
        // Shift drops the sort by job and puts the list back in ascending invoice order. The
        // locator step that follows rests on this order: with 1001, 1005 and 1006 ahead of it,
        // 1007 is in row 4.
        EXPECT_EQ(topWindow()["?InvoiceList"].column(2).header, "Invoice #[+]");
        EXPECT_EQ(topWindow()["?InvoiceList"].column(3).header, "Job ID");
      })
      .type("?INVOICELOCATOR", "xy")
      .expectMessage("Invoice number xy not found.", "Invoice Not Found", ICON::Information)
      .answer(BUTTON::OK)
      .type("?INVOICELOCATOR", "1007")
      .expectSelected("?InvoiceList", 4)
      .press("?Cancel");
  runForm(s, n, 5000);
}

TEST_F(PostedReceiptTest, AJobBillingReceiptAppliesRetentionThroughTheItemDialog) {
  const Long inv = co.invoice(1000, 0, crvtest::kNoExpiry, "J100", 100);
  co.invoice(300);  // not a job invoice: not listed
  const Long n = receipt(1000, 1, "J100", 100);
  Script s;
  // The receipt's 1,000.00 is reckoned as 900.00 of money and 100.00 of retention, and the two are
  // counted down separately. Typing 900 and 100 therefore brings both remainders to 0.00. The
  // invoice keeps the two pending amounts apart as well, while the link's first figure joins them.
  s.expectWindow("Changing a Receipt")
      .expectText("?LOC:FILTERDESCRIPTION", "List box includes only Job J100 invoices.")
      .expectRows("?InvoiceList", 1)
      .expectRow("?InvoiceList", 1, {"", "1001", "J100", "4/01/26", "900.00", "900.00", "100.00", "", "0.00", "0.00"})
      .press("?ChangePayment")
      .expectWindow("Reconcile Invoice")
      .expect("?WriteOffRemainder", PROP::Hide, 1)  // no write-off for a posted receipt
      .type("?TQReceivedAmt", "900")
      .type("?TQDiscRetReceived", "100")
      .press("?Finished")
      .expectWindow("Changing a Receipt")
      .expectText("?AMOUNTNOTYETRECONCILED", "0.00")
      .expectText("?DISCOUNTNOTYETRECONCILED", "0.00")
      .press("?OK");
  runForm(s, n, 1000);
  const ARINV_Rec i = invoiceRow(inv);
  EXPECT_EQ(Decimal(i.PendingPayments), Decimal(900));
  EXPECT_EQ(Decimal(i.PendingRetention), Decimal(100));
  EXPECT_EQ(link(inv, n), "1000.00/0.00/100.00");
}

// A job billing receipt of 1,000.00 holding 100.00 of retention applies no more money than it
// holds, in its amount or its retention: OK refuses as receipt entry does and the form stays
// open; Cancel then gives the invoice back untouched.
TEST_F(PostedReceiptTest, AJobBillingReceiptIsNeverAppliedBeyondItsMoney) {
  struct Case {
    const char* name;
    const char* received;
    const char* retention;
    const char* notYet;  // amount, retention
  };
  // 1,000.00 less 100.00 of retention leaves 900.00 for the amount, so 950 gives -50.00 while the
  // retention stays at 100.00. In the second case 800 and 150 come to 950.00, less than the whole
  // receipt, yet the retention is 50.00 over and OK still has to refuse.
  const Case cases[] = {
      {"amount beyond the receipt", "950", "0", "-50.00/100.00"},
      {"retention beyond the receipt's", "800", "150", "100.00/-50.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The invoice holds 200.00 of retention, more than the receipt's 100.00, so the 150 of the
    // second case fits the invoice and goes beyond the receipt alone.
    const Long inv = co.invoice(1000, 0, crvtest::kNoExpiry, "J100", 200);
    const Long n = receipt(1000, 1, "J100", 100);
    const std::string notYet(c.notYet);
    Script s;
    // The expected pair is cut at its slash: -50.00/100.00 gives -50.00 for the amount and 100.00
    // for the retention.
    s.expectWindow("Changing a Receipt")
        .press("?ChangePayment")
        .expectWindow("Reconcile Invoice")
        .type("?TQReceivedAmt", c.received)
        .type("?TQDiscRetReceived", c.retention)
        .press("?Finished")
        .expectWindow("Changing a Receipt")
        .expectText("?AMOUNTNOTYETRECONCILED", notYet.substr(0, notYet.find('/')))
        .expectText("?DISCOUNTNOTYETRECONCILED", notYet.substr(notYet.find('/') + 1))
        .press("?OK")
        .expectMessage("The receipt amount must be greater than or equal to |the sum of the reconciled items",
                       "Receipt Improperly Reconciled")
        .answer(BUTTON::OK)
        .expectWindow("Changing a Receipt")
        .press("?Cancel");
    runForm(s, n, 1000);
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
    const ARINV_Rec i = invoiceRow(inv);
    EXPECT_EQ(Decimal(i.PendingPayments), Decimal(0));
    EXPECT_EQ(Decimal(i.PendingRetention), Decimal(0));
    EXPECT_EQ(link(inv, n), "none");
    // ChangePayment is pressed without picking a row first. With this invoice moved off job J100,
    // the next case finds its own invoice in the list and cannot open this one by mistake.
    edit(inv, [](ARINV_Rec& r) { r.JobID = "DONE"; });  // out of the next case's list
  }
}

TEST_F(PostedReceiptTest, FilesAttachToTheReceipt) {
  co.invoice(100);
  const Long n = receipt(100);
  const std::string path = co.company.file("scans/Check 1042.pdf");
  // The folder has to exist first, because ofstream does not create directories. The temporary
  // stream below closes at the end of its statement, so the file is complete before the form is
  // given its path.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "scan";
  Script s;
  s.expectWindow("Changing a Receipt")
      .choose("?Sheet1", 2)
      .expectRows("?Browse:2", 0)
      .dropFiles("", {path})
      .expectMessage("Would you like to attach this file|to this receipt?", "Attach?", ICON::Question)
      .answer(1)
      .expectRows("?Browse:2", 1)
      .expectRow("?Browse:2", 1, {"Check 1042.pdf", "PDF"})
      .press("?Cancel");
  runForm(s, n, 100);
  // The form was cancelled and the row is still there: an attachment is stored once the question
  // is answered and does not wait for OK. Type and NumericID together tie it to this receipt.
  EXPECT_EQ(co.company.count("IMAGES", "\"Type\" = 'ARRcpt' AND \"NumericID\" = " + std::to_string(n)), 1);
}

TEST_F(PostedReceiptTest, TheJobBillingBoxWarnsAndRebuildsAndMoreShowsTheCustomer) {
  co.invoice(400);
  co.invoice(1000, 0, crvtest::kNoExpiry, "J100", 100);
  const Long n = receipt(500);
  {
    db::File f(ARCUST);
    if (!db::isOpen(f)) OPEN(f);
    // More shows these customer fields, so they need known values. The whole row is read before
    // the change, so that PUT writes the remaining fields back as they were.
    CLEAR(ARC);
    ARC.CustomerID = 1;
    ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
    ARC.Address = "12 Oak St";
    ARC.City = "Springfield";
    ARC.State = "IL";
    ARC.Zip = "62701";
    ARC.Phone = "555-0100";
    ARC.Fax = "555-0101";
    ASSERT_TRUE(PUT(ARCUST));
  }
  Script s;
  // The list has one row before and after the box is checked, so the count alone would not show
  // the rebuild. The row's contents do: the list goes from 1001, the invoice without a job, to
  // 1002 with 900.00 net and 100.00 of retention.
  s.expectWindow("Changing a Receipt")
      .expectRows("?InvoiceList", 1)
      .check("?ARR:ProgressBillingReceipt", true)
      .expectMessage("Please be aware that changing this check box will|adversely affect the balance between the "
                     "Received |to Date amount in the Job Header and the total |amount of receipts applied to the "
                     "job.||If you wish to keep this balance after changing this|check box, you must manually adjust "
                     "the Received to |Date balance figure in the Job Setup window on the |General tab.",
                     "Changing This Box Will Upset Balance", ICON::Information)
      .answer(BUTTON::OK)
      .expectRows("?InvoiceList", 1)
      .expectRow("?InvoiceList", 1, {"", "1002", "J100", "4/01/26", "900.00", "900.00", "100.00", "", "0.00", "0.00"})
      .run([] {
        Control& list = topWindow()["?InvoiceList"];
        EXPECT_EQ(list.groupHeader(1), "Net Invoice Amount");
        EXPECT_EQ(list.groupHeader(2), "Retention");
        EXPECT_EQ(list.column(10).header, "Ret. Received");
      })
      .expect("?ARR:RetentionPaid", PROP::Hide, 0)
      .expect("?ARR:DiscountTaken", PROP::Hide, 1)
      .press("?Reconcile")
      .expect("?ARR:ProgressBillingReceipt", PROP::Disable, 1)  // nothing may change once applied
      .press("?Unreconcile")
      .expect("?ARR:ProgressBillingReceipt", PROP::Disable, 0)
      .press("?More")
      .expectMessage("Acme Builders|12 Oak St|Springfield, IL  62701||Phone: 555-0100|Fax:      555-0101",
                     "Additional Customer Info")
      .answer(BUTTON::OK)
      .press("?OK");
  runForm(s, n, 500);
  EXPECT_EQ(receiptRow(n).ProgressBillingReceipt, 1) << "the flag is saved with OK";
  EXPECT_EQ(co.company.count("ARINVREC"), 0) << "what was withdrawn leaves no link";
}

}  // namespace
