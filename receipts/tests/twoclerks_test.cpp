// Two clerks paying one invoice at once, each in a session of their own: both lists show it
// open, both apply it and save; the one whose hold was taken is refused at posting and told to
// open the receipt and apply it again, and doing exactly that works once the invoice is free,
// never showing more than it owes; the invoice is paid once and the books agree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"
#include "reports/testing/books.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crvtest::invoiceRow;
using crvtest::runHub;

class TwoClerks : public ::testing::Test {
 protected:
  void SetUp() override {
    registerReceiptBatchPosting();
    crv::TestCompany::add(ARBATCHR, [] {
      ARBR.BatchID = 6;
      ARBR.Description = "Counter";
      ARBR.UserID = "KL";
    });
  }
  void TearDown() override {
    registerPostingRun(PostRun::ReceiptBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
  }

  // An invoice of 304.71 billed and posted as the invoice batches post: its id.
  Long postedInvoice() {
    crv::TestCompany::add(ARBATCH, [] {
      ARB.BatchID = 1;
      ARB.Description = "March";
    });
    crv::TestCompany::add(ARINVB, [] {
      ARIB.BatchNo = "1";
      ARIB.CustomerID = 1;
      ARIB.InvoiceNo = "5001";
      ARIB.InvoiceDate = DATE(3, 1, 2026);
      ARIB.DueDate = DATE(4, 1, 2026);
      ARIB.Amount = Decimal::fromText("304.71");
      ARIB.PreTaxAmount = Decimal::fromText("304.71");
    });
    const Long batchInvoice = ARIB.InvoiceID;
    crv::TestCompany::add(ARDETB, [batchInvoice] {
      ARDB.InvoiceID = batchInvoice;
      ARDB.Quantity = 1;
      ARDB.Amount = Decimal::fromText("304.71");
      ARDB.Description = "Gutter repair";
    });
    const InvoicePostingResult posted = postInvoiceBatches({1});
    EXPECT_TRUE(posted.posted) << (posted.reasons.empty() ? "" : posted.reasons.front());
    Long id = 0;
    EXPECT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                   if (i.InvoiceNo.clip() == "5001") id = i.InvoiceID;
                   return true;
                 }).failed());
    return id;
  }

  crvtest::ReceiptCompany co;
};

// The other clerk's session: a process of its own, stepping in turn with this one through two
// pipes (a byte each way at each meeting point).
class OtherSession {
 public:
  explicit OtherSession(const std::function<void(const std::function<void()>& meet)>& work) {
    if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) ADD_FAILURE() << "no pipes";
    db::closeConnection();  // each session opens its own
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild_[1]);
      ::close(toParent_[0]);
      work([this] { meet(toParent_[1], toChild_[0]); });
      ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(toChild_[0]);
    ::close(toParent_[1]);
  }
  // This session's meeting point: tells the other it got here, then waits for the other's.
  void meet() { meet(toChild_[1], toParent_[0]); }
  // Waits for the other session to end; true when it ended without a failure.
  bool finished() {
    ::close(toChild_[1]);
    ::close(toParent_[0]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static void meet(int out, int in) {
    const char c = 'm';
    (void)!::write(out, &c, 1);
    char got = 0;
    (void)!::read(in, &got, 1);
  }
  int toChild_[2] = {-1, -1};
  int toParent_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// The row of invoice 5001 as the receipt form's list shows it: remaining and received.
std::vector<std::string> row5001(const char* remaining, const char* received) {
  return {"5001", "", "4/01/26", "304.71", remaining, "0.00", "n/a", received, "0.00"};
}

// A new invoice receipt of customer 1 in the hub's batch `batch`: the form `caption` with its list.
Script& newReceiptOfCustomer1(Script& s, std::string_view batch, std::string_view caption) {
  return s.expectWindow("Receipts Entry")
      .pickRow("?LIST", batch)
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow(caption)
      .type("?EnteredCustomer", "1");
}

TEST_F(TwoClerks, TheReceiptThatLostTheInvoiceIsAppliedAgainAsAdvisedAndTheInvoiceIsPaidOnce) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);

  // The clerk (KL), in her own batch, meets the administrator at each numbered point.
  OtherSession clerk([](const std::function<void()>& meet) {
    USERID = "KL";
    Script k;
    k.run(meet);  // 1: the administrator's list shows the invoice
    newReceiptOfCustomer1(k, "Counter", "Adding a Receipt in Batch (6) Counter")
        .expectRows("?InvoiceList", 1)
        .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
        .run(meet)  // 2: both lists show it open; the administrator applies it and saves
        .run(meet)  // 3
        .pickRow("?InvoiceList", 1)
        .press("?Reconcile")
        .expectRow("?InvoiceList", 1, row5001("0.00", "304.71"))
        .type("?ARRB:Amount", "304.71")
        .press("?OK")
        .expectWindow("Receipts Entry")
        .run(meet)  // 4: both saved; the administrator's posting is refused
        .run(meet)  // 5: the clerk takes her copy back
        .pickRow("?BROWSE:1", 1)
        .press("?DELETE:2")
        .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question)
        .answer("&Yes")
        .expectRows("?BROWSE:1", 0)
        .press("?CLOSE");
    runHub(k);
  });

  Script s;
  newReceiptOfCustomer1(s, "Deposits", "Adding a Receipt in Batch (5) Deposits")
      .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
      .run([&] { clerk.meet(); })  // 1
      .run([&] { clerk.meet(); })  // 2
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .expectRow("?InvoiceList", 1, row5001("0.00", "304.71"))
      .type("?ARRB:Amount", "304.71")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .run([&] { clerk.meet(); })  // 3: the clerk applies it with her list as it was, and saves
      .run([&] {
        clerk.meet();  // 4
        // The last to apply it holds it: one hold, one pending payment.
        const ARINV_Rec i = invoiceRow(invoice);
        EXPECT_EQ(static_cast<Long>(i.CurrentReceipt), 2);
        EXPECT_EQ(Decimal(i.PendingPayments), Decimal::fromText("304.71"));
      })
      .press("?POSTBUTTON")
      .expectMessage("The tagged receipt batches were not posted:||Receipt 1 (batch 5): invoice 5001 is held by "
                     "Receipt 2 (batch 6); take it off that receipt, then open this one and apply it again.",
                     "Posting", ICON::Exclamation)
      .answer(BUTTON::OK)
      .run([&] {
        clerk.meet();  // 5
        EXPECT_TRUE(clerk.finished()) << "the clerk's session failed (its output is above)";
        const ARINV_Rec i = invoiceRow(invoice);
        EXPECT_EQ(static_cast<Long>(i.CurrentReceipt), 0);  // her delete gave it back
      })
      // The advice, exactly: open the receipt, Reconcile, OK.
      .pickRow("?BROWSE:1", 1)
      .press("?CHANGE:2")
      .expectWindow("Changing a Receipt in Batch (5) Deposits")
      .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
      .expectText("?AmountNotYetReconciled", "304.71")
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .expectRow("?InvoiceList", 1, row5001("0.00", "304.71"))
      // Taken off and put back, it never shows more than it owes.
      .press("?Unreconcile")
      .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
      .press("?Reconcile")
      .expectRow("?InvoiceList", 1, row5001("0.00", "304.71"))
      .expectText("?AmountNotYetReconciled", "0.00")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?POSTBUTTON")
      .expectMessage("One receipt totalling 304.71 was posted from batch 5.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);

  const ARINV_Rec paid = invoiceRow(invoice);
  EXPECT_EQ(Decimal(paid.AmountReconciled), Decimal::fromText("304.71"));
  EXPECT_EQ(paid.PayStatusFlag.clip(), "P");
  EXPECT_EQ(static_cast<Long>(paid.CurrentReceipt), 0);
  EXPECT_EQ(co.company.count("ARRCPT"), 1);
  EXPECT_EQ(co.company.count("ARINVREC"), 1);
  EXPECT_EQ(co.company.count("ARINVREB"), 0);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
  EXPECT_TRUE(crvtest::booksAgree());
}

// The clerk applies the invoice over the administrator's application with her list as it was
// when both showed it open, and saves: her receipt (2) holds it.
void clerkTakesItOver(const std::function<void()>& meet) {
  USERID = "KL";
  Script k;
  k.run(meet);  // 1: the administrator's list shows the invoice
  newReceiptOfCustomer1(k, "Counter", "Adding a Receipt in Batch (6) Counter")
      .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
      .run(meet)  // 2: both lists show it; the administrator applies it
      .run(meet)  // 3
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .type("?ARRB:Amount", "304.71")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(k);
}

// The administrator's receipt (1) applied to the invoice while the clerk's list shows it open
// too; the script goes on once the clerk has taken it over and saved.
Script& administratorLosesIt(Script& s, OtherSession& clerk) {
  return newReceiptOfCustomer1(s, "Deposits", "Adding a Receipt in Batch (5) Deposits")
      .run([&] { clerk.meet(); })  // 1
      .run([&] { clerk.meet(); })  // 2
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .type("?ARRB:Amount", "304.71")
      .expectRow("?InvoiceList", 1, row5001("0.00", "304.71"))
      .run([&] { clerk.meet(); })  // 3
      .run([&] { EXPECT_TRUE(clerk.finished()) << "the clerk's session failed (its output is above)"; });
}

// The clerk's receipt holds the invoice whole, with its link: her batch posts it once.
void clerkHoldsItWhole(Long invoice) {
  const ARINV_Rec i = invoiceRow(invoice);
  EXPECT_EQ(static_cast<Long>(i.CurrentReceipt), 2);
  EXPECT_EQ(Decimal(i.PendingPayments), Decimal::fromText("304.71"));
  EXPECT_EQ(Decimal(i.ReceivedThisReceipt), Decimal::fromText("304.71"));
}

Script& clerksBatchPosts(Script& s) {
  return s.pickRow("?LIST", "Counter")
      .press("?POSTBUTTON")
      .expectMessage("One receipt totalling 304.71 was posted from batch 6.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .press("?CLOSE");
}

// Taking the invoice off a list left on the screen gives back only this receipt's link: the
// invoice stays the clerk's, whose receipt then posts.
TEST_F(TwoClerks, UnreconcilingOnAListLeftOnTheScreenLeavesTheInvoiceToTheReceiptThatTookIt) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);
  OtherSession clerk(clerkTakesItOver);
  Script s;
  administratorLosesIt(s, clerk)
      .press("?Unreconcile")
      .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
      .run([&] {
        clerkHoldsItWhole(invoice);
        EXPECT_EQ(co.company.count("ARINVREB", "\"ReceiptNumber\" = 2"), 1);
        EXPECT_EQ(co.company.count("ARINVREB", "\"ReceiptNumber\" = 1"), 0);
      })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .run([&] { clerkHoldsItWhole(invoice); });
  clerksBatchPosts(s);
  runHub(s);
  EXPECT_EQ(Decimal(invoiceRow(invoice).AmountReconciled), Decimal::fromText("304.71"));
  EXPECT_EQ(co.company.count("ARINVREC"), 1);
  EXPECT_TRUE(crvtest::booksAgree());
}

// Saving a receipt whose list shows an invoice applied that another receipt has taken since is
// stopped with a word, and the list read again shows what is left of the check.
TEST_F(TwoClerks, SavingAReceiptWhoseInvoiceWasTakenMeanwhileReadsTheListAgain) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);
  OtherSession clerk(clerkTakesItOver);
  Script s;
  administratorLosesIt(s, clerk)
      .press("?OK")
      .expectMessage("Invoice 5001 has been applied by Receipt 2 (batch 6)|while this receipt was entered. The list of open "
                     "invoices|has been read again.",
                     "Invoice Applied Elsewhere", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectRows("?InvoiceList", 0)
      .expectText("?AmountNotYetReconciled", "304.71")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .run([&] {
        clerkHoldsItWhole(invoice);
        EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 5"), 0);
      });
  clerksBatchPosts(s);
  runHub(s);
  EXPECT_EQ(Decimal(invoiceRow(invoice).AmountReconciled), Decimal::fromText("304.71"));
  EXPECT_EQ(co.company.count("ARINVREC"), 1);
  EXPECT_TRUE(crvtest::booksAgree());
}

}  // namespace

// The administrator receives invoice 5001 in full and posts it while the clerk's receipt form,
// opened before, still lists it open at 304.71. `stale` is what the clerk does on her list; it
// meets the administrator (point 2) when the posting may go on. Whatever she does, she is told
// the invoice was paid and her list is read again: nothing of her receipt reaches the invoice,
// which is received once, and the books agree.
void staleListAfterPosting(crvtest::ReceiptCompany& co, Long invoice,
                           const std::function<void(Script&, const std::function<void()>&)>& stale) {
  OtherSession clerk([&stale](const std::function<void()>& meet) {
    USERID = "KL";
    Script k;
    newReceiptOfCustomer1(k, "Counter", "Adding a Receipt in Batch (6) Counter")
        .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
        .run(meet);  // 1: her list shows it open; the administrator receives it and posts
    stale(k, meet);
    k.expectMessage("Invoice 5001 has been paid by another receipt|while this receipt was entered. The list of open "
                    "invoices|has been read again.",
                    "Invoice Applied Elsewhere", ICON::Exclamation)
        .answer(BUTTON::OK)
        .expectRows("?InvoiceList", 0)
        .expectText("?ReceivedTotal", "0.00")
        .press("?Cancel")
        .expectWindow("Receipts Entry")
        .press("?CLOSE");
    runHub(k);
  });

  Script s;
  s.expectWindow("Receipts Entry")
      .run([&] { clerk.meet(); });  // 1
  newReceiptOfCustomer1(s, "Deposits", "Adding a Receipt in Batch (5) Deposits")
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .type("?ARRB:Amount", "304.71")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?POSTBUTTON")
      .expectMessage("One receipt totalling 304.71 was posted from batch 5.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .run([&] {
        clerk.meet();  // 2: posted
        EXPECT_TRUE(clerk.finished()) << "the clerk's session failed (its output is above)";
      })
      .press("?CLOSE");
  runHub(s);

  const ARINV_Rec paid = invoiceRow(invoice);
  EXPECT_EQ(Decimal(paid.AmountReconciled), Decimal::fromText("304.71"));
  EXPECT_EQ(Decimal(paid.PendingPayments), Decimal(0));
  EXPECT_EQ(static_cast<Long>(paid.CurrentReceipt), 0);
  EXPECT_EQ(co.company.count("ARINVREC"), 1);
  EXPECT_EQ(co.company.count("ARINVREB"), 0);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
  EXPECT_TRUE(crvtest::booksAgree());
}

TEST_F(TwoClerks, AStaleListsManualChangeOfAPaidInvoiceIsToldNotApplied) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);
  // The check typed first, as the clerk types it, with nothing distributed by itself: the
  // window would propose all of it.
  co.company.exec("UPDATE \"SYSTEMS\" SET \"AutoDistribute\" = 0");
  staleListAfterPosting(co, invoice, [](Script& k, const std::function<void()>& meet) {
    k.run(meet)  // 2: posted; her list still shows it open
        .expectRow("?InvoiceList", 1, row5001("304.71", "0.00"))
        .type("?ARRB:Amount", "304.71")
        .doubleClick("?InvoiceList", 1);
  });
}

TEST_F(TwoClerks, AnInvoicePaidWhileItsWindowIsOpenIsNotKept) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);
  staleListAfterPosting(co, invoice, [](Script& k, const std::function<void()>& meet) {
    // Nothing of the clerk's check is applied yet; she opens the invoice and types it all.
    k.pickRow("?InvoiceList", 1)
        .press("?ChangePayment")
        .expectWindow("Reconcile Invoice")
        .type("?TQReceivedAmt", "304.71")
        .run(meet)  // 2: posted while her window is open
        .press("?Finished");
  });
}

TEST_F(TwoClerks, AStaleListsAutomaticDistributionSaysWhyItAppliesNothing) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);
  staleListAfterPosting(co, invoice, [](Script& k, const std::function<void()>& meet) {
    k.run(meet)  // 2: posted
        .type("?ARRB:Amount", "304.71");
  });
}

// The last guard, at OK: an invoice this receipt holds that was received on all the same (a
// posting between the window's last reading and its write) is let go, the clerk told, and
// nothing of this receipt stays on it.
TEST_F(TwoClerks, OKLetsGoOfAnInvoicePaidUnderTheReceiptThatHoldsIt) {
  const Long invoice = postedInvoice();
  ASSERT_NE(invoice, 0);
  Script s;
  newReceiptOfCustomer1(s, "Deposits", "Adding a Receipt in Batch (5) Deposits")
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .type("?ARRB:Amount", "304.71")
      .expectRow("?InvoiceList", 1, row5001("0.00", "304.71"))
      .run([&] {
        co.company.exec("UPDATE \"ARINV\" SET \"AmountReconciled\" = \"Amount\", \"PayStatusFlag\" = 'P' WHERE \"InvoiceID\" = " +
                        std::to_string(invoice));
      })
      .press("?OK")
      .expectMessage("Invoice 5001 has been paid by another receipt|while this receipt was entered. The list of open "
                     "invoices|has been read again.",
                     "Invoice Applied Elsewhere", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectRows("?InvoiceList", 0)
      .expectText("?AmountNotYetReconciled", "304.71")
      .run([&] {
        const ARINV_Rec i = invoiceRow(invoice);
        EXPECT_EQ(static_cast<Long>(i.CurrentReceipt), 0);
        EXPECT_EQ(Decimal(i.PendingPayments), Decimal(0));
        EXPECT_EQ(co.company.count("ARINVREB"), 0);
      })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
}
