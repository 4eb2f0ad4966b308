// The road of an invoice paid by card, over the card folder's own payment form and the
// first processor (its simulator in the company's folder): charged on the invoice form,
// saved, posted; the authorisation goes with the invoice to the posted rows. And a void
// sent to the processor. Only the receipt print is a stand-in here.
#include <gtest/gtest.h>

#include <string>

#include "frame/cardrequest.h"
#include "invoices/browsearbatch.h"
#include "invoices/tests/entry_company.h"
#include "invoices/tests/line_standin.h"
#include "platform/abc/exports.h"
#include "platform/components/crypto/keys.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

int gReceipts = 0;
void receiptPrinted() { ++gReceipts; }

class CardRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EntryCompany::addBatch(4, "Weekly", "ABC");
    // Both options are switched off because the script has no steps for a further invoice after
    // saving or for a warning about prepaid invoices.
    company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = 0, \"WarnPrepaid\" = 0");
    company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 1, \"MERCHANTNO\" = '88430001'");
    PUTINI("Quillon Corvane", "Merchant User Name", "CLERK1", company.file("TempValues.tps"));
    // The remembered key is dropped so that this company's own key file, made on the next line, is
    // the one used; TearDown drops it again for the next test.
    forgetCardKey();
    crypto::createKeyFile(company.file("Company.key"));
    GLO.SERIAL = "SER01";
    // Card fields are process-wide, so those of an earlier test are replaced with an empty group.
    ar::CARDMOD = ar::CardModGroup{};
    gReceipts = 0;
    // The line is not taxable, so the charge, the invoice total and the refund all come to exactly
    // 200.00.
    LineStandIns::queue() = {{"", "Repairs", 200, false}};
  }
  void TearDown() override {
    GLO.SERIAL = "";
    forgetCardKey();
  }
  // The batch list, a new pre-paid invoice of 200 for customer 1, its card payment taken.
  Script& chargedInvoice(Script& s) {
    // Returns the same script so that a test can add its own steps. The invoice id is noted just
    // before the card button is pressed, but only when the script is played, so it is still 0
    // until runList has run. The button's text turning to Void and the check number turning to
    // Card show that the payment was taken.
    return s.expectWindow("Accounts Receivable Invoices")
        .pickRow("?Browse:1", "Weekly")
        .press("?Insert")
        .expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
        .type("?EnteredCustomer", "1")
        .press("?LineInsert")
        .check("?ARIB:Prepaid")
        .run([this] { invoice = ARIB.InvoiceID; })
        .press("?Card")
        .expectWindow("Adding a Payment")
        .type("?MOD:CardNumber", "4111111111111111")
        .type("?MOD:ExpirationMonth", "12")
        .type("?MOD:ExpirationYear", "29")
        .press("?OK")
        .expectWindow("Credit Card Approval")
        .press("?OK")
        .expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
        .expectText("?Card", "&Void")
        .expectText("?ARIB:CheckNo", "Card");
  }
  static void runList(Script& s) {
    runWithScript(s, [] {
      // Cleared so that the browse does not start with a request left over from earlier work.
      GLOBALREQUEST = 0;
      ar::BrowseARBatch();
    });
  }

  EntryCompany company;
  LineStandIns lines;
  abc::StandInProcedure receipt{abc::makeExport("PrintCreditCardReceipt", &receiptPrinted)};
  Long invoice = 0;
};

TEST_F(CardRoadTest, AnInvoicePaidByCardIsPostedWithItsAuthorisation) {
  Script s;
  chargedInvoice(s)
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:2", 1)
      .expectText("?PayDescription", "* Prepaid by Credit Card XXXX1111")
      .press("?Post")
      .expectMessage("One invoice totalling 200.00 was posted from batch 4.", "Posting Complete")
      .answer(BUTTON::OK)
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runList(s);
  // One charge prints one receipt; saving and posting the invoice must not print another.
  EXPECT_EQ(gReceipts, 1);
  EXPECT_EQ(company.count("ARINV", "\"InvoiceID\" = " + std::to_string(invoice) + " AND \"CheckNo\" = 'Card'"), 1);
  // The authorisation has to leave the batch table and turn up in CSAUTH under the same invoice
  // id. Its reference is that id followed by -1, so invoice 7 would have 7-1.
  EXPECT_EQ(company.count("CSAUTHB"), 0);
  EXPECT_EQ(company.count("CSAUTH", "\"InvoiceID\" = " + std::to_string(invoice) + " AND \"TranCode\" = 'Sale' AND "
                                    "\"InvoiceNo\" = '" + std::to_string(invoice) + "-1'"),
            1);
  // The clear card number must not remain in the shared field once the work is finished.
  EXPECT_TRUE(GLO.CARDNUMBER.blank());
}

// Presses the same card button a second time, which now offers the void. Once it is approved, the
// button and the empty check number show that the invoice could be charged again.
TEST_F(CardRoadTest, AVoidIsSentToTheProcessorAndTheInvoiceIsFreeAgain) {
  Script s;
  chargedInvoice(s)
      .press("?Card")
      .expectMessage("A card transaction has already been authorized|for this invoice. Are you sure you want to "
                     "void|this credit card transaction?",
                     "Confirm Void", ICON::Question)
      .answer("&Yes")
      .expectMessage("COMPLETED||$200.00 was returned to Credit Card.||Credit Card Number:  ****1111",
                     "Completed Status")
      .answer(BUTTON::OK)
      .expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .expectText("?Card", "Ca&rd")
      .expectText("?ARIB:CheckNo", "")
      .press("?Cancel")
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close");
  runList(s);
  // The count is taken after the form was cancelled, so it covers both the approved void and the
  // abandoned invoice.
  EXPECT_EQ(company.count("CSAUTHB"), 0) << "the processor approved the void";
  EXPECT_EQ(company.count("CSHEADB"), 0) << "nothing waits for a retry";
  // The invoice was never saved, so cancelling must leave no row behind, although it already had
  // an id when the card was charged.
  EXPECT_EQ(company.count("ARINVB"), 0);
}

}  // namespace
}  // namespace entrytest
