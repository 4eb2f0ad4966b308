// Receipts entered one after another in one opening of the form (the batch's "Repetitive
// Insert" for invoice receipts, always for miscellaneous ones): each belongs to the batch the
// caption names, the hub lists them all and posts them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"
#include "reports/testing/books.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crvtest::runHub;

// Plays scripted clerk sessions against the receipts hub and then checks the tables behind it.
// Each test builds a Script of steps and expectations, hands it to runHub, and only afterwards
// counts rows. One test enters invoice receipts and posts them, the other enters miscellaneous
// receipts and leaves them unposted. Both share the posting registration, TAGQUE and POSTTYPE,
// which outlive a test and so are reset after each one.
class RepeatedReceipts : public ::testing::Test {
 protected:
  void SetUp() override { registerReceiptBatchPosting(); }
  void TearDown() override {
    // An empty handler replaces the one SetUp registered, so a later test starts without it.
    registerPostingRun(PostRun::ReceiptBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
  }
  crvtest::ReceiptCompany co;
};

struct Paid {
  const char* customer;
  const char* check;
  const char* amount;
};

TEST_F(RepeatedReceipts, InvoiceReceiptsEnteredOneAfterAnotherArePostedFromTheirBatch) {
  // No WHERE clause: the setting changes for every batch, including batch 5, which the captions
  // name.
  co.company.exec("UPDATE \"ARBATCHR\" SET \"ReInsert\" = 1");
  // The last argument pairs each invoice with a customer in `paid`: 300 for customer 1, then 120
  // and 80 for customer 2.
  co.invoice(Decimal(300), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1);
  co.invoice(Decimal(120), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 2);
  co.invoice(Decimal(80), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 2);
  const std::vector<Paid> paid = {{"1", "501", "300.00"}, {"2", "502", "120.00"}, {"2", "503", "80.00"}};
  const std::string form = "Adding a Receipt in Batch (5) Deposits";
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow(form);
  // The empty customer field proves that each pass starts on a fresh receipt, not on the one just
  // saved.
  for (const Paid& p : paid) {
    s.expectText("?EnteredCustomer", "")
        .type("?EnteredCustomer", p.customer)
        .type("?ARRB:CheckNumber", p.check)
        .type("?ARRB:Amount", p.amount)
        .press("?OK")
        .expectWindow(form);  // open again, on the next receipt of the batch
  }
  // The third OK opened a fourth, blank form. Cancelling it must add no row, so the list holds 3
  // receipts and 300 + 120 + 80 = 500.00.
  s.press("?Cancel")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 3)
      .expectText("?TOTALAMOUNT", "500.00")
      .press("?POSTBUTTON")
      .expectMessage("3 receipts totalling 500.00 were posted from batch 5.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0) << "nothing is left behind unposted";
  EXPECT_EQ(co.company.count("ARRCPT"), 3);
  // The script never presses Reconcile, so all three invoices being paid also shows that the typed
  // amounts were applied without it.
  EXPECT_EQ(co.company.count("ARINV", "\"PayStatusFlag\" = 'P'"), 3);
  EXPECT_TRUE(crvtest::booksAgree());
}

TEST_F(RepeatedReceipts, MiscellaneousReceiptsEnteredOneAfterAnotherStayInTheirBatch) {
  const std::string form = "Adding a Receipt in Batch (5) Deposits";
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow(form);
  // ReInsert is not set here, yet the form must still reopen after each OK.
  for (const char* amount : {"20.00", "35.00"}) {
    s.choose("?ReceiptSource", 2)
        .type("?ARRB:MiscSource", "Scrap dealer")
        .type("?ARRB:Amount", amount)
        .type("?ARRB:CreditAccount", "4000")
        .press("?OK")
        .expectWindow(form);
  }
  s.press("?Cancel")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 2)
      .expectText("?TOTALAMOUNT", "55.00")
      .press("?CLOSE");
  runHub(s);
  // Read with the next count: two rows in batch 5 and two in all means none strayed to another
  // batch.
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 5 AND \"EnteredBy\" = ''"), 2);
  EXPECT_EQ(co.company.count("ARRCPTB"), 2);
}

}  // namespace
