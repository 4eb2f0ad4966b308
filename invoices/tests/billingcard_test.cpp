// Card payment on a progress billing: the refusal without an amount, the frozen state, the
// references that never repeat, and the reversal when a new billing is cancelled.
#include <gtest/gtest.h>

#include <string>

#include "invoices/invoicecard.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/card_standin.h"
#include "invoices/tests/invoice_company.h"
#include "invoices/updatearbill.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;
using cardtest::CardStandIns;

Decimal d(const char* text) { return Decimal::fromText(text); }

class BillingCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company.addAccount("1200", "R", "Receivables");
    company.addAccount("1000", "A", "Cash");
    company.setAccounts("4900", "4100", "1200");
    company.setNumbering(1005, true);
    // The card setting and a default cash account go straight into SYSTEMS, before the window is
    // opened, because the helper calls around this one cover accounts, numbering, customers, jobs
    // and batches but not these two columns.
    company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 1, \"DefaultCashAccount\" = '1000'");
    customer = company.addCustomer("Acme Builders");
    company.addJob("J1", "Main Street", customer, d("10000"), d("2500"), 10);
    company.addBatch(1, "Billing");
    // The batch buffer is filled by hand because run() opens the window without reading the batch
    // first. Number and description must agree with the batch added above and with the title the
    // script expects, "Batch (1) Billing".
    CLEAR(ARB);
    ARB.BatchID = 1;
    ARB.Description = "Billing";
    INVMOD = InvoiceModGroup{};
  }
  // Opens the window for a new billing of type 2. The request and the type are globals, so they
  // are set inside the callback, right before the call, and the billing buffer is cleared so that
  // nothing from an earlier entry shows.
  void run(Script& s) {
    runWithScript(s, [] {
      INVMOD.InvoiceType = 2;
      GLOBALREQUEST = InsertRecord;
      CLEAR(ARIB);
      UpdateARBill();
    });
  }
  Company company;
  CardStandIns cards;
  Long customer = 0;
};

TEST_F(BillingCardTest, ACardSaleFreezesTheBillingAndCancellingReversesIt) {
  // Filled by the script while the billing is still on screen, since cancelling leaves no ARINVB
  // row to read the number from afterwards.
  Long id = 0;
  Script s;
  // The sale is for the net, not the gross: 40 percent of 10,000 is 4,000, less 2,500 billed
  // before gives 1,500, and 150 retention leaves 1,350. The first press on the card button comes
  // before any amount exists and must end in the message alone.
  s.expectWindow("Adding a Progress Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .check("?ARIB:Prepaid")
      .expectText("?Card", "Card")
      .press("?Card")
      .expectMessage("Please enter a billing amount first before processing credit card.",
                     "Unable to Process Credit Card", ICON::Information)
      .answer(BUTTON::OK)
      .type("?ARIB:PercentBilled", "40")
      .expectText("?NetInvoiceAmount", "1,350.00")
      .run([&] { id = ARIB.InvoiceID; })
      .press("?Card")
      .expectText("?Card", "&Void")
      .expectText("?ARIB:CheckNo", "Card")
      .expect("?ARIB:Amount", PROP::Disable, 1)
      .expect("?ARIB:PercentBilled", PROP::Disable, 1)
      .expect("?ARIB:Prepaid", PROP::Disable, 1)
      .expect("?EnteredCustomer", PROP::Disable, 1)
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this invoice. If you cancel this window, "
                     "the |transaction will be reversed.||Are you sure you want to cancel at this time?",
                     "Confirm Cancel", ICON::Question)
      .answer("&Yes");
  run(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  // Exactly three calls also proves that the refused first press reached no card procedure. The
  // assertion is fatal because the lines below index the list.
  ASSERT_EQ(CardStandIns::calls().size(), 3u);
  EXPECT_EQ(CardStandIns::calls()[0].procedure, "UpdateCSAuthB");
  EXPECT_EQ(CardStandIns::calls()[0].amount, d("1350"));
  EXPECT_EQ(CardStandIns::calls()[0].invoice, id);
  EXPECT_EQ(CardStandIns::calls()[1].procedure, "PrintCreditCardReceipt");
  EXPECT_EQ(CardStandIns::calls()[2].procedure, "ProcessCardTransaction");
  EXPECT_EQ(CardStandIns::calls()[2].code, "VoidSale");
  // Neither the authorisation nor the billing may outlive the cancelled window.
  EXPECT_EQ(company.count("CSAUTHB"), 0);
  EXPECT_EQ(company.count("ARINVB"), 0);
}

// Two sales of one invoice, or of invoices charged at the same moment, never share the
// reference sent to the processor; a reference already stored (unposted or posted) is
// stepped over.
TEST_F(BillingCardTest, CardReferencesNeverRepeat) {
  // Both files are opened here because newCardReference is called directly, without the window
  // around it.
  OPEN(CSAUTHB);
  OPEN(CSAUTH);
  EXPECT_EQ(newCardReference(41), "41-1");
  cardtest::addAuthorisation(41, "Credit", "Sale", d("10"));  // carries "41-1"
  EXPECT_EQ(newCardReference(41), "41-2");
  // This reference is put in the posted file alone, so reaching "41-3" shows that both files are
  // searched.
  TestCompany::add(CSAUTH, [] {
    CSA.InvoiceID = 41;
    CSA.InvoiceNo = "41-2";
  });
  EXPECT_EQ(newCardReference(41), "41-3") << "a posted authorisation keeps its reference too";
  // Invoice 4 starts at 1 although 41 already has references: a match on leading digits would mix
  // the two.
  EXPECT_EQ(newCardReference(4), "4-1") << "another invoice's references are its own";
  EXPECT_NE(newCardReference(4), newCardReference(41));
  CLOSE(CSAUTH);
  CLOSE(CSAUTHB);
}

}  // namespace
}  // namespace invtest
