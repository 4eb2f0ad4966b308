#include "receipts/updatearmiscrecpt.h"

#include <gtest/gtest.h>

#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::receipts;
using crvtest::invoiceRow;
using crvtest::runHub;

class MiscReceiptTest : public ::testing::Test {
 protected:
  crvtest::ReceiptCompany co;
};

TEST_F(MiscReceiptTest, AReceiptFromACustomerWithOpenInvoicesWarnsAndSavesToALedgerAccount) {
  co.invoice(Decimal(80), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "10");
  co.invoice(Decimal(40), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "9");
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?EnteredCustomer", "1")
      .expectWindow("Warning: Open Invoices Found")
      .expectRows("?List", 2)
      .expectRow("?List", 1, {"10"})  // invoice numbers sort as text
      .press("?OK")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?ARRB:Amount", "75.00")
      .type("?ARRB:CreditAccount", "4000")
      .press("?OK")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")  // a fresh receipt
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 1);
  EXPECT_EQ(co.company.count("ARRCPTB", "\"MiscReceipt\" = 1 AND \"CreditAccount\" = '4000' AND \"EnteredBy\" = ''"), 1);
}

TEST_F(MiscReceiptTest, TheSameDepositReferenceToAnotherCheckingAccountIsRefused) {
  crv::TestCompany::add(ARRCPTB, [] {
    ARRB.BatchID = 5;
    ARRB.MiscReceipt = 1;
    ARRB.MiscSource = "Earlier";
    ARRB.Amount = 5;
    ARRB.DepositRef = "DEP-7";
    ARRB.GLAccount = "1250";
  });
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .choose("?ReceiptSource", 2)
      .type("?ARRB:MiscSource", "Scrap dealer")
      .type("?ARRB:Amount", "20.00")
      .type("?ARRB:DepositRef", " dep-7")
      .type("?ARRB:CreditAccount", "4000")
      .press("?OK")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage("Deposit Reference ' dep-7' has already |been used for a deposit to checking account 1250.|The "
                     "same deposit reference number cannot be used for |deposits to two different accounts.",
                     "Invalid Deposit Reference", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 1);
}

}  // namespace
