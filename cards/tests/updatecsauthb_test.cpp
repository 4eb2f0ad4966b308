#include "cards/updatecsauthb.h"

#include <gtest/gtest.h>

#include <string>

#include "cards/tests/card_company.h"
#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cardtest {
namespace {

using namespace crv;
using namespace crv::ui;
using crv::ar::CARDMOD;

// The card form as invoice entry opens it: a credit card "Sale" of `amount` on invoice 501.
void prepareInvoicePayment(const char* kind, Decimal amount) {
  ReportFilter = kind;
  DECIMALVARIABLE = amount;
  CARDMOD.CardTranCode = "Sale";
  CARDMOD.CardInvoiceNo = "INV-1001";
  // With no separate limit, the starting amount is the ceiling that the form holds the clerk to.
  CARDMOD.CardAmountLimit = 0;
  // With 99999 the amount and its keypad are locked, as the first form test checks. Tests that
  // change the amount set TEST to 0 after this call, because the call would overwrite it.
  TEST = 99999;
  // The whole buffer is reset first, so HeaderID and other fields of an earlier payment cannot
  // reach the new row; the link is set afterwards.
  CSAB = CSAUTHB_Rec{};
  CSAB.InvoiceID = 501;
}

// Runs the form as an insert. The view test sets its own GLOBALREQUEST and so does not use this
// helper.
void runForm(Script& s) {
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    ar::UpdateCSAuthB();
  });
}

class CardPaymentFormTest : public ::testing::Test {
 protected:
  CardCompany card;
  abc::StandInProcedure processor{abc::makeExport("ProcessCardTransaction", &standInProcessor)};
};

TEST_F(CardPaymentFormTest, AnApprovedKeyedCardLeavesItsRowWithTheCardEnciphered) {
  prepareInvoicePayment("Credit Card", Decimal(125));
  Script s;
  s.expectWindow("Adding a Payment")
      .expect("?BUTTON1", PROP::Disable, 1)
      .expect("?DECIMALVARIABLE", PROP::Disable, 1)
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:FirstName", "Jane")
      // The expiry is typed in one run: month and year each move on after two characters
      // (the browser does it; the web tests type it).
      .expect("?MOD:ExpirationMonth", PROP::AutoTab, 1)
      .expect("?MOD:ExpirationYear", PROP::AutoTab, 1)
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "27")
      .type("?MOD:SecurityCode", "123")
      .press("?OK");
  runForm(s);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  const ProcessorLog& log = processorLog();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.kind, "Credit Card");
  EXPECT_EQ(log.code, "Sale");
  EXPECT_EQ(log.number, "4111111111111111");
  EXPECT_EQ(log.expMonth, "05");
  EXPECT_EQ(log.expYear, "27");
  EXPECT_EQ(log.refIn, "INV-1001") << "a new charge sends the invoice number as its reference";
  EXPECT_EQ(log.swipe, "");
  EXPECT_EQ(log.amount, Decimal(125));

  ASSERT_EQ(card.authRows(), 1);
  // The record number is kept before the row is read back into the same buffer.
  const Long id = CSAB.RecordID;
  ASSERT_TRUE(CardCompany::readAuth(id));
  EXPECT_EQ(CSAB.InvoiceID, 501) << "the caller's link is kept";
  EXPECT_EQ(CSAB.TranType.clip(), "Credit");
  EXPECT_EQ(CSAB.TranCode.clip(), "Sale");
  // A swiped card does get a brand; see the swipe test, where the same number is stored as VISA.
  EXPECT_EQ(CSAB.CardType.clip(), "") << "a keyed card has no brand";
  EXPECT_EQ(CSAB.Amount, Decimal(125));
  EXPECT_EQ(CSAB.RefNo.clip(), "REF0001");
  EXPECT_EQ(CSAB.AuthCode.clip(), "AUTH42");
  EXPECT_EQ(CSAB.AVSResult.clip(), "Y");
  EXPECT_EQ(CSAB.CVVResult.clip(), "M");
  EXPECT_EQ(CSAB.Memo.clip(), "APPROVED");
  EXPECT_EQ(CSAB.AcqRefData.clip(), "ACQ-77");
  EXPECT_EQ(CSAB.InvoiceNo.clip(), "INV-1001");
  EXPECT_EQ(CSAB.Date, TODAY());
  EXPECT_NE(CSAB.CardNumber.clip(), "4111111111111111") << "never stored in the clear";
  // The stored text must differ from the number and yet turn back into it with the row's Date and
  // Time. Checking only the first would also pass for a damaged number.
  EXPECT_EQ(decipherCardNumber(CSAB.Date, CSAB.Time, CSAB.CardNumber.clip()), "4111111111111111");
  EXPECT_NE(CSAB.ExpDate.clip(), "27....05");
  const CardExpiry e = decipherCardExpiry(CSAB.Date, CSAB.Time, CSAB.ExpDate.clip());
  EXPECT_EQ(e.year, "27");
  EXPECT_EQ(e.month, "05");

  EXPECT_EQ(ReportFilter.clip(), "Credit Card");
  // The mode went in as 99999 and must be back at 0, or the next form to open would inherit the
  // locked amount.
  EXPECT_EQ(TEST, 0);
  // Nothing of the card stays behind in the clear.
  EXPECT_TRUE(GLO.CARDNUMBER.blank());
  EXPECT_TRUE(CARDMOD.CardNumber.blank());
  EXPECT_TRUE(CARDMOD.SecurityCode.blank());
  EXPECT_TRUE(CARDMOD.FirstName.blank());
  EXPECT_TRUE(CARDMOD.CardExpMonth.blank());
  EXPECT_TRUE(CARDMOD.CardSwipe.blank());
  // The security code and the names are neither stored nor sent: no column holds them.
  EXPECT_EQ(card.company.count("CSAUTHB", "\"Memo\" LIKE '%123%' OR \"RefNo\" LIKE '%Jane%'"), 0);
}

// A decline is not the end of the form. The window, the amount and the card kind must all survive
// it, because the next submit reads them again. One call and no rows show that cancelling neither
// sends again nor saves.
TEST_F(CardPaymentFormTest, ADeclineKeepsTheFormOpenWithTheSameAmountAndCancelWritesNothing) {
  prepareInvoicePayment("Credit Card", Decimal(60));
  processorLog().approve = false;
  Script s;
  s.expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", "4000000000000002")
      .type("?MOD:ExpirationMonth", "01")
      .type("?MOD:ExpirationYear", "28")
      .press("?OK")
      .expectWindow("Adding a Payment")
      .expectText("?DECIMALVARIABLE", "60.00")
      .run([] { EXPECT_EQ(ReportFilter.clip(), "Credit Card") << "the kind is set back after a decline"; })
      .press("?CANCEL");
  runForm(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(processorLog().calls, 1);
  EXPECT_EQ(card.authRows(), 0);
  EXPECT_TRUE(GLO.REFNO.blank());
  EXPECT_TRUE(GLO.CARDNUMBER.blank());
}

TEST_F(CardPaymentFormTest, ASecondTryAfterADeclineCanBeApproved) {
  prepareInvoicePayment("Credit Card", Decimal(60));
  processorLog().approve = false;
  Script s;
  s.type("?MOD:CardNumber", "4000000000000002")
      .type("?MOD:ExpirationMonth", "01")
      .type("?MOD:ExpirationYear", "28")
      .press("?OK")
      .run([] { processorLog().approve = true; })
      .press("?OK");
  runForm(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(processorLog().calls, 2);
  EXPECT_EQ(card.authRows(), 1);
}

// Each row of the table leaves one field empty, so the message, its caption and the field that
// takes the focus can be tied to that field alone.
TEST_F(CardPaymentFormTest, MissingCardDataIsAskedForBeforeAnythingIsSent) {
  struct Case {
    const char *kind, *number, *month, *year, *text, *caption, *focus;
  };
  const Case cases[] = {
      {"Credit Card", "", "05", "27", "Swipe Card or enter the account number.", "Card Number is Empty", "?MOD:CardNumber"},
      {"Credit Card", "4111111111111111", "", "27", "Enter the card's expiration month.", "Month Field is Empty",
       "?MOD:ExpirationMonth"},
      {"Credit Card", "4111111111111111", "05", "", "Enter the card's expiration year.", "Year Field is Empty",
       "?MOD:ExpirationYear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    prepareInvoicePayment(c.kind, Decimal(10));
    Script s;
    s.type("?MOD:CardNumber", c.number)
        .type("?MOD:ExpirationMonth", c.month)
        .type("?MOD:ExpirationYear", c.year)
        .press("?OK")
        .expectMessage(c.text, c.caption)
        .answer(BUTTON::OK)
        .expectFocus(c.focus)
        .press("?CANCEL");
    runForm(s);
    // The log is not reset inside the loop, so a request sent in an earlier case would still be
    // counted here.
    EXPECT_EQ(processorLog().calls, 0);
  }
  // A gift card needs no expiry.
  prepareInvoicePayment("Gift Card", Decimal(10));
  Script s;
  // The expiry fields are hidden for a gift card, and the submit must go through without them.
  s.expect("?MOD:ExpirationMonth", PROP::Visible, 0).type("?MOD:CardNumber", "6035710000001234").press("?OK");
  runForm(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(processorLog().kind, "Gift Card");
}

// The sign of the starting amount picks the rules. From -50.00 the form is a refund: -60.00 goes
// past it, -50.00 and -10.00 are sent, and 0.00 or 10.00 have the wrong sign. From 80.00 it is a
// payment: 80.01 is too much, 80.00 is sent, and 0.00 or -1.00 is refused.
TEST_F(CardPaymentFormTest, TheAmountStaysWithinThePaymentOrTheRefund) {
  struct Case {
    // Both are in cents, so -5000 stands for -50.00.
    int limitCents, amountCents;
    const char* refused;  // nullptr: sent
  };
  const Case cases[] = {
      {-5000, -6000, "Card transaction must not exceed refund amount."},
      {-5000, -5000, nullptr},
      {-5000, -1000, nullptr},
      {-5000, 0, "Card refund amount must be negetive."},
      {-5000, 1000, "Card refund amount must be negetive."},
      {8000, 8001, "Card transaction must not exceed payment amount."},
      {8000, 8000, nullptr},
      {8000, 0, "Card amount must be greater than zero."},
      {8000, -100, "Card amount must be greater than zero."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amountCents);
    const Decimal limit = Decimal::fromScaled(c.limitCents, 2), amount = Decimal::fromScaled(c.amountCents, 2);
    prepareInvoicePayment("Credit Card", limit);
    TEST = 0;  // the register's form: the amount may be changed
    // The log starts afresh for each case, so the call count below belongs to this case alone.
    processorLog() = ProcessorLog{};
    Script s;
    s.type("?DECIMALVARIABLE", amount.toString(2))
        .type("?MOD:CardNumber", "4111111111111111")
        .type("?MOD:ExpirationMonth", "05")
        .type("?MOD:ExpirationYear", "27")
        .press("?OK");
    if (c.refused) {
      // After a refusal the field goes back to the limit instead of keeping the refused figure,
      // and the focus returns to it.
      s.expectMessage(c.refused, "Invalid Amount")
          .answer(BUTTON::OK)
          .expectFocus("?DECIMALVARIABLE")
          .expectText("?DECIMALVARIABLE", limit.toString(2))
          .press("?CANCEL");
    }
    runForm(s);
    EXPECT_EQ(processorLog().calls, c.refused ? 0 : 1);
    if (!c.refused) {
      EXPECT_EQ(processorLog().amount, amount);
      EXPECT_EQ(CSAB.Amount, amount);
    }
  }
}

TEST_F(CardPaymentFormTest, TheKeypadTypesCentsFromTheRight) {
  prepareInvoicePayment("Credit Card", Decimal(0));
  TEST = 0;
  CARDMOD.CardAmountLimit = 99999999;
  Script s;
  // TEST is 0, so the keypad must be enabled. 1, 2, 3, 4 gives 0.01, 0.12, 1.23, 12.34; a delete
  // drops the 4 and leaves 1.23, and 0 makes it 12.30. Four deletes then pass through 1.23, 0.12
  // and 0.01 to 0.00, from where 5 starts again at 0.05.
  s.expect("?BUTTON1", PROP::Disable, 0)
      .press("?BUTTON1")
      .press("?BUTTON2")
      .press("?BUTTON3")
      .press("?BUTTON4")
      .expectText("?DECIMALVARIABLE", "12.34")
      .press("?BUTTONDELETE")
      .expectText("?DECIMALVARIABLE", "1.23")
      .press("?BUTTON0")
      .expectText("?DECIMALVARIABLE", "12.30")
      .press("?BUTTONDELETE")
      .press("?BUTTONDELETE")
      .press("?BUTTONDELETE")
      .press("?BUTTONDELETE")
      .expectText("?DECIMALVARIABLE", "0.00")
      .press("?BUTTON5")
      .expectText("?DECIMALVARIABLE", "0.05")
      .press("?CANCEL");
  runForm(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

// The track is split at its carets. The name SMITH/ JOHN divides at the slash, and the blank after
// it is dropped. The expiry stands year first, so 2712 becomes year 27 and month 12. Once read,
// the number field is locked and the swipe prompt hidden, so the number cannot drift from the
// track that is sent with it.
TEST_F(CardPaymentFormTest, ASwipedBankCardFillsTheNameExpiryAndBrand) {
  prepareInvoicePayment("Credit Card", Decimal(40));
  Script s;
  s.type("?MOD:CardNumber", "%B4111111111111111^SMITH/ JOHN^2712101000000?")
      .expectText("?MOD:CardNumber", "4111111111111111")
      .expectText("?MOD:LastName", "SMITH")
      .expectText("?MOD:FirstName", "JOHN")
      .expectText("?MOD:ExpirationYear", "27")
      .expectText("?MOD:ExpirationMonth", "12")
      .expect("?MOD:CardNumber", PROP::Disable, 1)
      .expect("?SWIPEPROMPT", PROP::Visible, 0)
      .press("?OK");
  runForm(s);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  // The processor receives the track exactly as swiped, along with the number taken from it.
  EXPECT_EQ(processorLog().swipe, "%B4111111111111111^SMITH/ JOHN^2712101000000?") << "the track goes to the processor";
  EXPECT_EQ(processorLog().number, "4111111111111111");
  ASSERT_TRUE(CardCompany::readAuth(CSAB.RecordID));
  EXPECT_EQ(CSAB.CardType.clip(), "VISA");
  EXPECT_EQ(decipherCardExpiry(CSAB.Date, CSAB.Time, CSAB.ExpDate.clip()).month, "12");
  EXPECT_TRUE(CARDMOD.CardSwipe.blank()) << "the track is wiped once the form closes";
}

// Each case pairs a form kind with a swipe of the other kind. The field must end up empty with the
// focus still on it, ready for another swipe, and nothing may be sent.
TEST_F(CardPaymentFormTest, TheWrongKindOfSwipeIsRefusedAndCleared) {
  struct Case {
    const char *kind, *swipe, *message;
  };
  const Case cases[] = {
      {"Credit Card", ";6035710000001234=4912?", "The swiped card is NOT a Credit Card!"},
      {"Gift Card", "%B4111111111111111^SMITH/JOHN^2712?", "This swiped card is NOT a Gift Card!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    prepareInvoicePayment(c.kind, Decimal(10));
    Script s;
    s.type("?MOD:CardNumber", c.swipe)
        .expectMessage(c.message)
        .answer(BUTTON::OK)
        .expectText("?MOD:CardNumber", "")
        .expectFocus("?MOD:CardNumber")
        .press("?CANCEL");
    runForm(s);
    EXPECT_EQ(processorLog().calls, 0);
  }
}

// The caller leaves the raw swipe in CARDMOD.CardNumber with CardSwipeKind set to 2, and the form
// must take it apart on opening, before anything is typed. The kind goes back to 0 afterwards, so
// the swipe is not read a second time.
TEST_F(CardPaymentFormTest, AGiftCardSwipeWaitingFromTheRegisterIsReadAtOnce) {
  prepareInvoicePayment("Gift Card", Decimal(30));
  TEST = 0;
  CARDMOD.CardTranCode = "NoNSFSale";
  CARDMOD.CardNumber = ";6035710000001234=4912?";
  CARDMOD.CardSwipeKind = 2;
  processorLog().partialAmount = Decimal(20);
  Script s;
  s.expectText("?MOD:CardNumber", "6035710000001234").press("?OK");
  runForm(s);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(CARDMOD.CardSwipeKind, 0);
  ASSERT_TRUE(CardCompany::readAuth(CSAB.RecordID));
  EXPECT_EQ(CSAB.TranType.clip(), "PrePaid");
  EXPECT_EQ(CSAB.CardType.clip(), "PrePaid");
  EXPECT_EQ(CSAB.Amount, Decimal(20)) << "a partly approved gift card records only what it paid";
  EXPECT_EQ(DECIMALVARIABLE, Decimal(20));
}

// Stands in for GetVoiceAuth, which hands its code back in GLO.AUTHCODE. A blank code, as in the
// next function, means that none was given.
void voiceAuthCode() { GLO.AUTHCODE = "PHONE9"; }
void voiceAuthCancelled() { GLO.AUTHCODE = ""; }

TEST_F(CardPaymentFormTest, AVoiceAuthorisationHoldsTheSaleOnceAndAdvancesTheRegister) {
  TestCompany::add(CSBATCH, [] {
    CSB.BatchID = 7;
    CSB.Description = "Front";
    CSB.CardSequence = 41;
  });
  // Register 7 holds its sales in batch 107, which is 7 + 100. The first round starts at 7 and
  // must move to 107; the second starts there and must stay, since adding 100 again would give
  // 207.
  for (ULong startBatch : {7u, 107u}) {
    SCOPED_TRACE(startBatch);
    // As the sale window holds a sale in tender: its row stored when the window opened (open,
    // unnumbered), the sale as rung up in the buffer, not written until the sale is saved.
    TestCompany::add(CSHEADB, [] {
      CSHB.BatchID = 7;
      CSHB.EnteredBy = "ABC#00000000000000a1";
    });
    const Long sale = CSHB.RecordID;
    // The buffer is refilled with values that differ from the stored row, such as InvoiceNo "CS-1"
    // against a blank one. This lets the checks below tell a change in the buffer from a write to
    // the table.
    CLEAR(CSHB);
    CSHB.RecordID = sale;
    CSHB.BatchID = startBatch;
    CSHB.InvoiceNo = "CS-1";
    CSHB.Total = 75;
    CSHB.EnteredBy = "ABC#00000000000000a1";
    OPEN(CSBATCH);
    CSB.BatchID = 7;
    ASSERT_TRUE(GET(CSBATCH, CSB.KEYBATCHID));
    CLOSE(CSBATCH);
    // Taken from the stored batch in each round: 41 the first time, 42 the second, because the
    // first authorisation used a number.
    const ULong sequence = CSB.CardSequence;
    prepareInvoicePayment("Credit Card", Decimal(75));
    TEST = 0;
    // The payment belongs to a register sale, so it is linked through HeaderID and carries no
    // invoice.
    CSAB.InvoiceID = 0;
    CSAB.HeaderID = sale;
    CARDMOD.RegisterCardRef = registerCardReference(sequence, 7);
    // Lives for one round only, so each round installs its own.
    abc::StandInProcedure voice{abc::makeExport("GetVoiceAuth", &voiceAuthCode)};
    Script s;
    s.type("?MOD:CardNumber", "4111111111111111")
        .type("?MOD:ExpirationMonth", "05")
        .type("?MOD:ExpirationYear", "27")
        .press("?VOICE");
    runForm(s);
    ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
    EXPECT_EQ(processorLog().calls, 0) << "a voice authorisation is sent later";
    ASSERT_TRUE(CardCompany::readAuth(CSAB.RecordID));
    EXPECT_EQ(CSAB.TranCode.clip(), "<VoiceAuth>");
    EXPECT_EQ(CSAB.TranType.clip(), "Credit");
    EXPECT_EQ(CSAB.AuthCode.clip(), "PHONE9");
    EXPECT_EQ(CSAB.RefNo, registerCardReference(sequence, 7));
    EXPECT_EQ(CSAB.InvoiceNo, CSAB.RefNo);
    EXPECT_TRUE(CSAB.AVSResult.blank());
    EXPECT_TRUE(CSAB.AcqRefData.blank());
    EXPECT_EQ(CSAB.HeaderID, sale);
    EXPECT_EQ(decipherCardNumber(CSAB.Date, CSAB.Time, CSAB.CardNumber.clip()), "4111111111111111");
    // The move to the hold batch shows in the buffer, while the stored row checked below must
    // still say batch 7. Writing it here would save a sale that is still being rung up.
    EXPECT_EQ(CSHB.BatchID, 107u) << "the sale goes to the register's hold batch once, as the window will save it";
    EXPECT_EQ(CSHB.RecordID, sale);
    EXPECT_EQ(CSHB.InvoiceNo.clip(), "CS-1");
    EXPECT_EQ(card.company.count("CSHEADB", "\"RecordID\" = " + std::to_string(sale) + " AND \"BatchID\" = 7 AND \"InvoiceNo\" = ''"), 1)
        << "the stored row is the sale window's to write";
    EXPECT_EQ(card.company.count("CSBATCH", "\"CardSequence\" = " + std::to_string(sequence + 1)), 1);
  }
}

// A register sale happens to be in CSHB, but the payment is linked to invoice 501 and has no
// HeaderID. The stored sale must therefore stay in batch 7 and not move to the hold batch 107.
TEST_F(CardPaymentFormTest, AVoiceAuthorisationFromInvoiceEntryLeavesARegisterSaleInTheBufferAlone) {
  TestCompany::add(CSHEADB, [] {
    CSHB.BatchID = 7;
    CSHB.InvoiceNo = "CS-2";
  });
  const Long sale = CSHB.RecordID;
  prepareInvoicePayment("Credit Card", Decimal(75));
  abc::StandInProcedure voice{abc::makeExport("GetVoiceAuth", &voiceAuthCode)};
  Script s;
  s.type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "27")
      .press("?VOICE");
  runForm(s);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(CSAB.InvoiceID, 501);
  EXPECT_EQ(card.company.count("CSHEADB", "\"RecordID\" = " + std::to_string(sale) + " AND \"BatchID\" = 7"), 1)
      << "the register sale stays in its register";
}

// A blank code means the authorisation did not happen, so the form stays open with nothing stored,
// and the clerk can still choose another way to pay.
TEST_F(CardPaymentFormTest, AVoiceAuthorisationWithoutACodeStaysInTheForm) {
  prepareInvoicePayment("Credit Card", Decimal(75));
  abc::StandInProcedure voice{abc::makeExport("GetVoiceAuth", &voiceAuthCancelled)};
  Script s;
  s.type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "27")
      .press("?VOICE")
      .expectWindow("Adding a Payment")
      .press("?CANCEL");
  runForm(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(card.authRows(), 0);
}

}  // namespace
}  // namespace cardtest

namespace cardtest {
namespace {

// The OK button still works in view mode and runs the empty card number check, which stops it
// before any request is sent. The single row added here must still be the only one at the end.
TEST_F(CardPaymentFormTest, ViewingAPaymentChangesAndSendsNothing) {
  TestCompany::add(CSAUTHB, [] {
    CSAB.InvoiceID = 501;
    CSAB.TranType = "Credit";
    CSAB.Amount = Decimal(30);
  });
  // Kept before the read, which needs the record number to find the row again.
  const Long id = CSAB.RecordID;
  ASSERT_TRUE(CardCompany::readAuth(id));
  ReportFilter = "Credit Card";
  DECIMALVARIABLE = Decimal(30);
  Script s;
  s.expectWindow("View Record")
      .expect("?DECIMALVARIABLE", PROP::ReadOnly, 1)
      .expect("?MOD:CardNumber", PROP::ReadOnly, 1)
      .expect("?BUTTON1", PROP::Disable, 1)
      .expect("?VOICE", PROP::Disable, 1)
      .press("?OK")
      .expectMessage("Swipe Card or enter the account number.", "Card Number is Empty")
      .answer(BUTTON::OK)
      .press("?CANCEL");
  runWithScript(s, [] {
    GLOBALREQUEST = ViewRecord;
    ar::UpdateCSAuthB();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(processorLog().calls, 0);
  EXPECT_EQ(card.authRows(), 1);
}

}  // namespace
}  // namespace cardtest

namespace cardtest {
namespace {

// The processor has already taken the money when the insert fails, so the form must remember the
// approval. The table is renamed away right after the answer, the first OK ends in the error
// message, and the table is renamed back before the second OK. That press must write the row
// without another request: one call and one row.
TEST_F(CardPaymentFormTest, AnApprovedPaymentWhoseRowCouldNotBeWrittenIsNeverChargedTwice) {
  prepareInvoicePayment("Credit Card", Decimal(90));
  // The approval comes back, and the payment table is gone when the row is written.
  processorLog().afterAnswer = [this] { card.company.exec("ALTER TABLE \"CSAUTHB\" RENAME TO \"CSAUTHB_AWAY\""); };
  Script s;
  s.type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "27")
      .press("?OK")
      .expectMessage(
          "Error: (no such table: CSAUTHB (90)) attempting to add a record to the CSAuthB file.||UpdateCSAuthB, message 4")
      .answer(BUTTON::OK)
      .run([&] { card.company.exec("ALTER TABLE \"CSAUTHB_AWAY\" RENAME TO \"CSAUTHB\""); })
      .press("?OK");
  runForm(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(processorLog().calls, 1) << "the second Submit only saves";
  EXPECT_EQ(card.authRows(), 1);
}

}  // namespace
}  // namespace cardtest
