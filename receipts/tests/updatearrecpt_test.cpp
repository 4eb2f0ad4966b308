#include "receipts/updatearrecpt.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/layoutcheck.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/tests/receipt_company.h"
#include "receipts/updatearrecpt_apply.h"
#include "reports/testing/books.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crvtest::invoiceRow;
using crvtest::openNewInvoiceReceipt;
using crvtest::runHub;

class ReceiptFormTest : public ::testing::Test {
 protected:
  void TearDown() override {
    registerPostingRun(PostRun::ReceiptBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
  }
  crvtest::ReceiptCompany co;
};

// The road: an invoice is posted, a receipt is entered and applied to it, the receipt batch
// is posted, and the invoice is paid and no longer offered to a receipt.
TEST_F(ReceiptFormTest, AnInvoicePostedThenPaidByAReceiptThatIsPosted) {
  crv::TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 1;
    ARB.Description = "March";
  });
  crv::TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 1;
    ARIB.InvoiceNo = "5001";
    ARIB.InvoiceDate = DATE(3, 1, 2026);
    ARIB.Amount = 100;
    ARIB.PreTaxAmount = 100;
  });
  const Long id = ARIB.InvoiceID;
  crv::TestCompany::add(ARDETB, [id] {
    ARDB.InvoiceID = id;
    ARDB.Quantity = 1;
    ARDB.Amount = 100;
    ARDB.Description = "Roof repair";
  });
  const InvoicePostingResult posted = postInvoiceBatches({1});
  ASSERT_TRUE(posted.posted) << (posted.reasons.empty() ? "" : posted.reasons.front());
  registerReceiptBatchPosting();

  Script s;
  s.expectWindow("Receipts Entry")
      .expectRows("?LIST", 1)
      .pickRow("?LIST", 1)
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?EnteredCustomer", "1")
      .expectText("?LocalCustomer", "Acme Builders")
      .expectRows("?InvoiceList", 1)
      .run([] {
        // Nothing the clerk reads is drawn over anything else ("Not Yet Reconciled:" over its amount).
        std::string crossed;
        for (const std::string& c : overlappingControls(topWindow())) crossed += " " + c + ";";
        EXPECT_TRUE(crossed.empty()) << crossed;
      })
      .type("?ARRB:CheckNumber", "1234")
      .type("?ARRB:Amount", "100.00")
      .run([id] {
        // Distributed by itself: the exact match takes it all.
        EXPECT_EQ(Decimal(invoiceRow(id).PendingPayments), Decimal(100));
      })
      .press("?OK")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .press("?POSTBUTTON")
      .expectMessage("One receipt totalling 100.00 was posted from batch 5.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);

  const ARINV_Rec paid = invoiceRow(id);
  EXPECT_EQ(paid.PayStatusFlag.clip(), "P");
  EXPECT_EQ(Decimal(paid.AmountReconciled), Decimal(100));
  EXPECT_EQ(paid.CheckNo.clip(), "1234");
  EXPECT_EQ(paid.CurrentReceipt, 0);
  EXPECT_EQ(co.company.count("ARRCPT"), 1);
  EXPECT_EQ(co.company.count("ARINVREC"), 1);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);

  // A new receipt of the customer no longer lists it.
  co.newReceipt(Decimal(10));
  ReceiptApplication next(ARRB);
  next.setCustomer();
  EXPECT_EQ(RECORDS(OpenInvoiceQueue), 0);
  FREE(OpenInvoiceQueue);
  EXPECT_TRUE(crvtest::booksAgree());
}

TEST_F(ReceiptFormTest, CancelGivesTheInvoiceBackAndLeavesNoReceipt) {
  const Long inv = co.invoice(Decimal(250));
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .run([inv] {
        EXPECT_NE(invoiceRow(inv).CurrentReceipt, 0);
        // The reserved row is there while the receipt is entered, and the repair leaves
        // the invoice it holds alone.
        EXPECT_EQ(freeOrphanedInvoices(), 0);
        EXPECT_NE(invoiceRow(inv).CurrentReceipt, 0);
      })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);
  const ARINV_Rec free = invoiceRow(inv);
  EXPECT_EQ(free.CurrentReceipt, 0);
  EXPECT_EQ(Decimal(free.PendingPayments), Decimal(0));
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
  EXPECT_EQ(co.company.count("ARINVREB"), 0);
}

// The overpayment question and its three answers' hand-offs.
TEST_F(ReceiptFormTest, AnUnappliedRemainderAsksHowToTreatIt) {
  co.invoice(Decimal(100));
  crv::TestCompany::add(GLBATCH, [] {
    GLB.BatchID = 3;
    GLB.Description = "Refunds";
  });
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .type("?ARRB:Amount", "150.00")
      .press("?OK")
      .expectWindow("Overpayment Handling")
      .expectText("?Question",
                  "This receipt from customer (1) Acme Builders has not been fully reconciled. How do you wish to "
                  "treat the unreconciled amount of $50.00?")
      .expectRows("?PaidList", 1)
      .choose("?Option1", 2)
      .press("?Proceed")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  runHub(s);
  db::File f(ARRCPTB);
  if (!db::isOpen(f)) OPEN(f);
  SET(ARRCPTB);
  ASSERT_TRUE(NEXT(ARRCPTB));
  EXPECT_EQ(Decimal(ARRB.RefundAmount), Decimal(50));
  EXPECT_EQ(ARRB.RefundBatchID, 3);
  EXPECT_TRUE(ARRB.EnteredBy.blank());
}

// An invoice that holds retention, or a contract billing, is not increased by the unreconciled
// amount: a retention billing would bill the retention again, and a billing of a job's contract
// would bill past the contract. The window says why and stays open; another answer saves the
// receipt, and nothing is left to add on posting.
TEST_F(ReceiptFormTest, AnIncreaseOfAnInvoiceHoldingRetentionOrOfAContractBillingIsRefused) {
  const struct {
    Byte type;
    std::string why;  // after the invoice's number
  } cases[] = {
      {1, " holds 10.00 of retention, which a retention billing bills in full. An amount added to it would be billed "
          "a second time."},
      {2, " is a progress billing of job J100: its amount is part of the job's contract, and it holds 10.00 of "
          "retention, which a retention billing bills in full. An amount added to it would bill the customer past the "
          "contract."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const Long inv = co.invoice(Decimal(100), 0, crvtest::kNoExpiry, c.type == 2 ? "J100" : "", Decimal(10));
    co.company.exec("UPDATE \"ARINV\" SET \"Type\" = " + std::to_string(c.type) + " WHERE \"InvoiceID\" = " +
                    std::to_string(inv));
    const std::string number = invoiceRow(inv).InvoiceNo.clip();
    Script s;
    openNewInvoiceReceipt(s).type("?EnteredCustomer", "1");
    if (c.type == 2) s.check("?ARRB:ProgressBillingReceipt", true).type("?ARRB:JobID", "J100");
    s.type("?ARRB:Amount", "95.00")
        .pickRow("?InvoiceList", 1)
        .press("?Reconcile")
        .expectText("?AMOUNTNOTYETRECONCILED", "5.00")
        .press("?OK")
        .expectWindow("Overpayment Handling")
        .choose("?Option1", 3)
        .press("?Proceed")
        .expectMessage("Invoice " + number + c.why + "||Credit the amount to the customer or refund it instead.",
                       "Cannot Increase the Invoice", ICON::Exclamation)
        .answer(BUTTON::OK)
        .expectWindow("Overpayment Handling")
        .choose("?Option1", 1)
        .press("?Proceed")
        .expectWindow("Receipts Entry")
        .press("?CLOSE");
    runHub(s);
    EXPECT_EQ(Decimal(invoiceRow(inv).WriteOffThisReceipt), Decimal(0)) << "nothing to add on posting";
  }
}

// The row editor from the form: a part payment with a changed discount, the rest written off.
TEST_F(ReceiptFormTest, ManualChangeWritesOffWhatStaysOpenAfterTheDiscount) {
  co.company.exec("UPDATE \"SYSTEMS\" SET \"AutoDistribute\" = 0");
  const Long inv = co.invoice(Decimal(100), Decimal(10), 5);
  // Its lines, shown under "Line Item Detail"; the text line is not.
  int seq = 0;
  for (const char* text : {"Roof repair", "", "Gutters"}) {
    crv::TestCompany::add(ARDETAIL, [&] {
      ARD.InvoiceID = inv;
      ARD.SequenceNo = ++seq;
      ARD.Description = text;
      ARD.TextFlag = *text ? 0 : 1;
      ARD.Quantity = *text ? 1 : 0;
      ARD.Amount = *text ? 50 : 0;
    });
  }
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .type("?ARRB:Amount", "90.00")
      .type("?ARRB:DiscountTaken", "5.00")
      .pickRow("?InvoiceList", 1)
      .press("?ChangePayment")
      .expectWindow("Reconcile Invoice")
      .expectRows("?DetailList", 2)
      .expectRow("?DetailList", 2, {"Gutters", "1.00", "50.00"})
      .run([] {
        std::string crossed;
        for (const std::string& c : overlappingControls(topWindow())) crossed += " " + c + ";";
        EXPECT_TRUE(crossed.empty()) << crossed;
      })
      .expectText("?TQReceivedAmt", "90.00")  // the unapplied balance proposed
      .type("?TQDiscRetReceived", "5.00")
      .check("?WriteOffRemainder", true)
      .press("?Finished")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .run([inv] {
        const ARINV_Rec i = invoiceRow(inv);
        EXPECT_EQ(Decimal(i.PendingPayments), Decimal(90));
        EXPECT_EQ(Decimal(i.PendingDiscounts), Decimal(5));
        EXPECT_EQ(Decimal(i.WriteOffThisReceipt), Decimal(5));
      })
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_NE(invoiceRow(inv).CurrentReceipt, 0);
}

// With automatic distribution, entering Discount Taken spreads it over the invoices with
// discount terms only: a discount typed by hand on an invoice without terms stays.
TEST_F(ReceiptFormTest, DiscountTakenLeavesAHandTypedDiscountOnAnInvoiceWithoutTerms) {
  const Long inv = co.invoice(Decimal(100));
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .type("?ARRB:Amount", "90.00")
      .pickRow("?InvoiceList", 1)
      .press("?ChangePayment")
      .expectWindow("Reconcile Invoice")
      .type("?TQReceivedAmt", "90.00")
      .type("?TQDiscRetReceived", "10.00")
      .press("?Finished")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?ARRB:DiscountTaken", "10.00")
      .run([inv] {
        const ARINV_Rec i = invoiceRow(inv);
        EXPECT_EQ(Decimal(i.PendingPayments), Decimal(90));
        EXPECT_EQ(Decimal(i.PendingDiscounts), Decimal(10));
        EXPECT_EQ(Decimal(i.DiscRetThisReceipt), Decimal(10));
      })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

// One check for two invoices with discount terms, the discount typed before or after the
// amount: each invoice gets its discount and the check pays what is left of it, so both are
// paid exactly and nothing of the check or the discount is left over.
TEST_F(ReceiptFormTest, OneCheckWithDiscountPaysEachInvoiceExactlyWhicheverIsTypedFirst) {
  const Long a = co.invoice(Decimal(1000), Decimal(20), 10);
  const Long b = co.invoice(Decimal(500), Decimal(10), 10);
  struct Order {
    const char* name;
    bool discountFirst;
  };
  for (const Order& order : {Order{"amount then discount", false}, Order{"discount then amount", true}}) {
    SCOPED_TRACE(order.name);
    Script s;
    openNewInvoiceReceipt(s).type("?EnteredCustomer", "1").expectRows("?InvoiceList", 2);
    if (order.discountFirst) s.type("?ARRB:DiscountTaken", "30.00").type("?ARRB:Amount", "1470.00");
    else s.type("?ARRB:Amount", "1470.00").type("?ARRB:DiscountTaken", "30.00");
    s.run([a, b] {
       for (const auto& [id, p, d] : {std::tuple{a, Decimal(980), Decimal(20)}, std::tuple{b, Decimal(490), Decimal(10)}}) {
         const ARINV_Rec i = invoiceRow(id);
         EXPECT_EQ(Decimal(i.PendingPayments), p) << i.InvoiceNo.clip();
         EXPECT_EQ(Decimal(i.PendingDiscounts), d) << i.InvoiceNo.clip();
         // Covered exactly: neither owed nor over-applied.
         EXPECT_EQ(openFiguresOf(i, true).amount, Decimal(0)) << i.InvoiceNo.clip();
       }
     })
        .expectText("?AmountNotYetReconciled", "0.00")
        .expectText("?DiscountNotYetReconciled", "0.00")
        .press("?Cancel")
        .expectWindow("Receipts Entry")
        .press("?CLOSE");
    runHub(s);
    // Cancel gave both invoices back as they were.
    EXPECT_EQ(invoiceRow(a).CurrentReceipt, 0);
    EXPECT_EQ(Decimal(invoiceRow(b).PendingPayments), Decimal(0));
  }
}

// An invoice paid in full by hand takes none of a discount typed afterwards: it goes to the
// next invoice with terms, and what no invoice can take stays not yet reconciled.
TEST_F(ReceiptFormTest, ADiscountTypedAfterAFullPaymentByHandDoesNotOverpayTheInvoice) {
  const Long a = co.invoice(Decimal(1000), Decimal(20), -5);  // its discount expired: paid in full
  const Long b = co.invoice(Decimal(500), Decimal(10), 10);
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .type("?ARRB:DiscountTaken", "30.00")
      .run([a, b] {
        EXPECT_EQ(Decimal(invoiceRow(a).PendingPayments), Decimal(1000));
        EXPECT_EQ(Decimal(invoiceRow(a).PendingDiscounts), Decimal(0));
        EXPECT_EQ(openFiguresOf(invoiceRow(a), true).amount, Decimal(0));
        EXPECT_EQ(Decimal(invoiceRow(b).PendingDiscounts), Decimal(10));
      })
      .expectText("?DiscountNotYetReconciled", "20.00")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

TEST_F(ReceiptFormTest, TheOpenInvoicesSortByTheirHeadersAndAreFoundByNumber) {
  co.invoice(Decimal(10), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "100");
  co.invoice(Decimal(20), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "99");
  co.invoice(Decimal(30), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "A7");
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .expectRows("?InvoiceList", 3)
      .clickHeader("?InvoiceList", 1)
      // By the number padded with zeros: 0000000099, 00000000A7, 0000000100.
      .expectRow("?InvoiceList", 1, {"99"})
      .expectRow("?InvoiceList", 2, {"A7"})
      .expectRow("?InvoiceList", 3, {"100"})
      .clickHeader("?InvoiceList", 1)
      .expectRow("?InvoiceList", 1, {"100"})
      .clickHeader("?InvoiceList", 1, KEY::Shift)
      .expectRow("?InvoiceList", 1, {"99"})
      .type("?InvoiceLocator", "a")
      .expectSelected("?InvoiceList", 2)
      .type("?InvoiceLocator", "55")
      .expectMessage("Invoice number 55 not found.", "Invoice Not Found", ICON::Information)
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

TEST_F(ReceiptFormTest, TheCustomersReceiptNoteShowsAndTheSpaceBarReconcilesRowByRow) {
  const Long a = co.invoice(Decimal(10));
  const Long b = co.invoice(Decimal(20));
  crv::TestCompany::add(NOTES, [] {
    NOTE.CustomerID = 1;
    NOTE.Heading = "Credit hold";
    NOTE.Note = "Call the office before taking a cheque";
    NOTE.RemindType = 2;
  });
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .expectMessage("Credit hold|Call the office before taking a cheque", "Important Customer Note")
      .answer(BUTTON::OK)
      .pickRow("?InvoiceList", 1)
      .key("?InvoiceList", KEY::Space)
      .expectSelected("?InvoiceList", 2)
      .key("?InvoiceList", KEY::Space)
      .run([a, b] {
        EXPECT_EQ(Decimal(invoiceRow(a).PendingPayments), Decimal(10));
        EXPECT_EQ(Decimal(invoiceRow(b).PendingPayments), Decimal(20));
      })
      .pickRow("?InvoiceList", 1)
      .key("?InvoiceList", KEY::Space)
      .run([a] { EXPECT_EQ(invoiceRow(a).CurrentReceipt, 0); })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(invoiceRow(b).CurrentReceipt, 0);
}

}  // namespace
