// The card payment form over the first processor itself (the simulated processor of the
// company's folder): what an approval and a decline leave behind.
#include <gtest/gtest.h>

#include <string>

#include "cards/tests/card_company.h"
#include "cards/updatecsauthb.h"
#include "frame/cardrequest.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cardtest {
namespace {

using namespace crv;
using namespace crv::ui;
using crv::ar::CARDMOD;

class CardPaymentRoadTest : public ::testing::Test {
 protected:
  CardPaymentRoadTest() {
    TestCompany::add(SYSTEMS, [] {
      SYS.MERCHANTNO = "88430001";
      SYS.CreditCardSystem = 1;
    });
    PUTINI("Quillon Corvane", "Merchant User Name", "CLERK1", card.company.file("TempValues.tps"));
    ReportFilter = "Credit Card";
    DECIMALVARIABLE = Decimal(42);
    CARDMOD.CardTranCode = "Sale";
    CARDMOD.CardInvoiceNo = "INV-2001";
    TEST = 99999;
    // CLEAR comes before the link is set, since it would blank InvoiceID again.
    CLEAR(CSAB);
    CSAB.InvoiceID = 77;
  }

  static void run(Script& s) {
    runWithScript(s, [] {
      GLOBALREQUEST = InsertRecord;
      ar::UpdateCSAuthB();
    });
  }

  CardCompany card;
};

TEST_F(CardPaymentRoadTest, AnApprovedKeyedCardIsKeptEncipheredWithTheProcessorsAnswer) {
  Script s;
  // There are two OK presses: the first submits the form, the second belongs to the approval
  // window, which must already show the 42.00 carried over in DECIMALVARIABLE.
  s.type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .expectText("?DECIMALVARIABLE", "42.00")
      .press("?OK");
  run(s);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  const std::string ref = GLO.REFNO.clip();
  ASSERT_FALSE(ref.empty());
  ASSERT_EQ(card.authRows(), 1);
  // The row is read back by its record number, so the checks below look at what was stored.
  ASSERT_TRUE(CardCompany::readAuth(CSAB.RecordID));
  EXPECT_EQ(CSAB.InvoiceID, 77);
  EXPECT_EQ(CSAB.RefNo.clip(), ref);
  EXPECT_EQ(CSAB.AuthCode, GLO.AUTHCODE);
  EXPECT_FALSE(CSAB.AuthCode.blank());
  EXPECT_EQ(CSAB.AVSResult.clip(), "Y");
  EXPECT_FALSE(CSAB.AcqRefData.blank());
  EXPECT_EQ(CSAB.TranCode.clip(), "Sale");
  EXPECT_EQ(CSAB.Amount, Decimal(42));
  EXPECT_EQ(CSAB.InvoiceNo.clip(), "INV-2001");
  EXPECT_NE(CSAB.CardNumber.clip(), "4111111111111111");
  // Deciphering takes the row's own Date and Time, so the number can be read back only while those
  // columns keep the values used at saving.
  EXPECT_EQ(decipherCardNumber(CSAB.Date, CSAB.Time, CSAB.CardNumber.clip()), "4111111111111111");
  const CardExpiry e = decipherCardExpiry(CSAB.Date, CSAB.Time, CSAB.ExpDate.clip());
  // Year comes first: "29" joined to "12" gives "2912".
  EXPECT_EQ(e.year + e.month, "2912");
  EXPECT_TRUE(GLO.CARDNUMBER.blank()) << "the clear number is wiped once the form closes";
}

// The decline returns control to the payment form with the amount still 42.00, so the clerk may
// try another card. Only the cancel closes it, with no reference number and no row left behind.
TEST_F(CardPaymentRoadTest, ADeclinedCardLeavesNoRowAndTheFormStays) {
  Script s;
  s.type("?MOD:CardNumber", "4000000000000002")
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK")
      .expectWindow("Adding a Payment")
      .expectText("?DECIMALVARIABLE", "42.00")
      .press("?CANCEL");
  run(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_TRUE(GLO.REFNO.blank());
  EXPECT_EQ(card.authRows(), 0);
}

}  // namespace
}  // namespace cardtest
