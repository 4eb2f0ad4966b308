// The card return of a tagged receipt end to end: the real card payment form and the real
// first processor, against the simulated processor kept in the company's folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/components/cards/dsiclientx.h"
#include "platform/components/crypto/keys.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browseinvoicevoid.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;

class VoidCardReturnRealTest : public ::testing::Test {
 protected:
  // The company is a member, so it is built before this body runs and its folder is there to hold
  // the key file. The key is forgotten here and again in the destructor, so that none carries over
  // from one test's company to the next.
  VoidCardReturnRealTest() {
    crypto::createKeyFile(co.company.file("Company.key"));
    forgetCardKey();
    co.company.exec("UPDATE \"SYSTEMS\" SET \"MERCHANTNO\" = '88430001', \"CreditCardSystem\" = 1");
    PUTINI("Quillon Corvane", "Merchant User Name", "CLERK1", co.company.file("TempValues.tps"));
    GLO.SERIAL = "SER01";
  }
  // The serial is a global that outlives the fixture and has to be emptied by hand. This body runs
  // before the company member is destroyed.
  ~VoidCardReturnRealTest() override {
    forgetCardKey();
    GLO.SERIAL = "";
  }
  crvtest::ReceiptCompany co;
};

// The same button is pressed twice on one receipt: the first press tags it and makes the return,
// the second untags it and voids that return. The count of 1 taken between the two presses gives
// the final count of 0 its meaning, since a return that was never stored would also end at 0.
TEST_F(VoidCardReturnRealTest, TheReturnGoesToTheCardAndIsVoidedThereWhenTheReceiptIsUntagged) {
  TestCompany::add(ARRCPT, [] {
    ARR.CustomerID = 1;
    ARR.ReceiptDate = DATE(4, 2, 2026);
    ARR.Amount = 80;
    ARR.Posted = 1;
    ARR.ARAccount = "1200";
  });
  // Read while the shared ARR buffer still holds the row just added. The card row below is tied to
  // the receipt by this number, and the count inside the script looks for it too.
  const Long n = ARR.ReceiptNumber;
  TestCompany::add(CSAUTH, [&] {
    CSA.ReceiptID = n;
    CSA.Amount = 80;
  });
  TEST = 0;  // the list asks for the receivables layout itself
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .choose("?SHEET", 2)
      .press("?DASTAG:2")
      .expectMessage("This receipt was paid using a credit card. Would you|like to process a credit card return for "
                     "the amount|of 80.00?")
      .answer("&Yes")
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:FirstName", "Jane")
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "27")
      .type("?MOD:SecurityCode", "123")
      .press("?OK")
      .expectMessage("COMPLETED||Returned $80.00 to Credit Card.||Credit Card Number:  ****1111", "Completed Status")
      .answer(BUTTON::OK)
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .run([&] { EXPECT_EQ(co.company.count("CSAUTHB", "\"PostedReceiptID\" = " + std::to_string(n)), 1); })
      .press("?DASTAG:2")
      .expectMessage("The credit card return will now be voided.", "Voiding Return")
      .answer(BUTTON::OK)
      .expectMessage("COMPLETED||Removed $80.00 from Credit Card.||Credit Card Number:  ****1111", "Completed Status")
      .answer(BUTTON::OK)
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?CLOSE");
  runWithScript(s, [] {
    GLOBALREQUEST = 0;
    BrowseInvoiceVoid();
  });
  EXPECT_EQ(co.company.count("CSAUTHB"), 0) << "the approved void removes the return";
  const auto j = cards::journal(co.company.dir());
  // Stops the test here unless both entries exist, because the lines below index them. The order
  // matters as well: the return first, then its void. Amounts are kept in cents, so 80.00 is 8000.
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].tranCode, "Return");
  EXPECT_EQ(j[0].cents, 8000);
  EXPECT_EQ(j[1].tranCode, "VoidReturn");
  EXPECT_EQ(j[1].lastFour, "1111") << "the stored card number was read back";
}

}  // namespace
