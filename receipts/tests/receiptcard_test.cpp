#include "receipts/receiptcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/components/cards/dsiclientx.h"
#include "platform/components/cards/cardsim.h"
#include "platform/components/crypto/keys.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postreceipts.h"
#include "platform/runtime/ini.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using ar::CARDMOD;
using crvtest::openNewInvoiceReceipt;
using crvtest::runHub;

// What a card procedure was asked, one entry per call.
struct CardCall {
  // The meaning of these fields depends on who fills them: process stores what their names say,
  // while form uses refNo, authCode and quiet for other values.
  std::string tranCode, kind, invoice, cardNumber, refNo, authCode, expMonth, expYear;
  Decimal amount;
  int quiet = 0;
};

// The card procedures of the card folder, replaced for a test's length: the payment form
// records a payment of `charge` (or declines), the processor approves while `approve` holds.
struct CardStandIns {
  static inline CardStandIns* self = nullptr;
  std::vector<CardCall> sent;
  std::vector<CardCall> forms;
  int receiptsPrinted = 0;
  // This flag rules only the processor, so a test can refuse a void while the payment form, which
  // has its own flag, still takes the payment.
  bool approve = true;
  bool formApproves = true;
  // The form charges this whatever the receipt asks for: typed amounts of 250.00 and 20.00 both
  // come back as 240.00, which lets a test see that the charged amount replaces the typed one.
  Decimal charge = Decimal(240);

  static void process() {
    CardCall c{CARDMOD.CardTranCode.clip(), CLIP(ReportFilter.str()), CARDMOD.CardInvoiceNo.clip(), GLO.CARDNUMBER.clip(),
               GLO.REFNO.clip(), GLO.AUTHCODE.clip(), CARDMOD.CardExpMonth.clip(), CARDMOD.CardExpYear.clip(),
               Decimal(DECIMALVARIABLE), CARDMOD.CardQuietMode};
    self->sent.push_back(c);
    // The answer is given through the reference number: filled means approved, blank means
    // refused. The request was recorded above, before this line overwrites the reference that was
    // sent.
    GLO.REFNO = self->approve ? "APPROVED1" : "";
    ReportFilter = "";
  }
  static void form() {
    CardCall c{CARDMOD.CardTranCode.clip(), CLIP(ReportFilter.str()), CARDMOD.CardInvoiceNo.clip(), "", "", "", "", "",
               Decimal(DECIMALVARIABLE), TEST};
    // Two unused fields carry extra values: authCode holds the receipt number the payment is for,
    // and refNo holds the charge limit as text, so a limit of 250 is recorded as "250.00". TEST
    // went into quiet above, before it is reset below.
    c.authCode = std::to_string(CSAB.ReceiptID);
    c.refNo = CLIP(LEFT(FORMAT(Decimal(CARDMOD.CardAmountLimit), "@n-15.2")));
    self->forms.push_back(c);
    TEST = 0;
    GLOBALREQUEST = 0;
    if (!self->formApproves) {
      GLOBALRESPONSE = RequestCancelled;
      return;
    }
    // The receipt and invoice numbers arrive in the CSAB buffer, which is also the buffer the new
    // row is filled in. They are copied out first so that the row does not depend on what happens
    // to the buffer in between.
    const Long receipt = CSAB.ReceiptID;
    const std::string invoice = CSAB.InvoiceNo.clip();
    const Decimal amount = self->charge;
    TestCompany::add(CSAUTHB, [&] {
      CSAB.ReceiptID = receipt;
      CSAB.InvoiceNo = invoice;
      CSAB.TranType = "Credit";
      CSAB.CardType = "VISA";
      CSAB.TranCode = "Sale";
      CSAB.Amount = amount;
      CSAB.RefNo = "SALE1";
      CSAB.AuthCode = "A1";
      CSAB.Date = TODAY();
      CSAB.Time = CLOCK();
      // The number is enciphered with the row's own date and time, so both must be set before this
      // line and must not change afterwards, or the stored number could not be read back.
      CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, "4111111111111111");
    });
    // The charged amount is left in the same global that brought the requested amount in, so 250
    // on entry becomes 240 on return.
    DECIMALVARIABLE = amount;
    GLOBALRESPONSE = RequestCompleted;
  }
  static void print() {
    ++self->receiptsPrinted;
    EXPECT_EQ(CLIP(ReportFilter.str()), "Receipt");
  }

  CardStandIns() { self = this; }
  ~CardStandIns() { self = nullptr; }
  const abc::StandInProcedure processor{CRV_PROCEDURE_AS(process, "ProcessCardTransaction")};
  const abc::StandInProcedure payment{CRV_PROCEDURE_AS(form, "UpdateCSAuthB")};
  const abc::StandInProcedure printer{CRV_PROCEDURE_AS(print, "PrintCreditCardReceipt")};
};

class ReceiptCardTest : public ::testing::Test {
 protected:
  ReceiptCardTest() {
    // The key file must be in the company's folder before the first card number is enciphered.
    // forgetCardKey runs here and again in the destructor so that one test's key is not carried
    // into another test's company.
    crypto::createKeyFile(co.company.file("Company.key"));
    forgetCardKey();
    // This is an update, so it relies on the SYSTEMS row that the company's constructor has
    // already added.
    co.company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 1");
  }
  ~ReceiptCardTest() override { forgetCardKey(); }

  // A stored card authorisation; its record id.
  static Long storedCard(Long receipt, const std::string& type, Decimal amount, const std::string& tranCode = "Sale",
                         Long header = 0) {
    TestCompany::add(CSAUTHB, [&] {
      CSAB.ReceiptID = receipt;
      CSAB.HeaderID = header;
      CSAB.TranType = type;
      CSAB.CardType = "M/C";
      CSAB.TranCode = tranCode;
      CSAB.Amount = amount;
      // The reference and the invoice number are built from the receipt number: receipt 201 gives
      // REF201 and INV201. Queued rows are stored with receipt 0 and so share REF0, which is why
      // the queue tests tell them apart by amount.
      CSAB.RefNo = "REF" + std::to_string(receipt);
      CSAB.AuthCode = "AUTH";
      CSAB.InvoiceNo = "INV" + std::to_string(receipt);
      CSAB.Date = DATE(4, 2, 2026);
      CSAB.Time = TIME(9, 30, 15);
      CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, "5454545454545454");
      // The expiry goes in as year, then month. The reversal test reads it back as month "07" and
      // year "28", so swapping the two would show there.
      CSAB.ExpDate = encipherCardExpiry(CSAB.Date, CSAB.Time, "28", "07");
    });
    return CSAB.RecordID;
  }
  // A holder row that stored card rows point to by HeaderID; returns its record id. An empty
  // `claimedBy` means that nobody is sending it. The date is set to today, so a test that needs an
  // older claim must change the date afterwards.
  static Long header(UShort batch, const std::string& claimedBy = "", Time at = Time(0)) {
    TestCompany::add(CSHEADB, [&] {
      CSHB.BatchID = batch;
      CSHB.TransitUserID = claimedBy;
      CSHB.Date = TODAY();
      CSHB.Time = at;
    });
    return CSHB.RecordID;
  }
  // A receipt of customer 1 already saved in batch 5; returns its number. It is marked "Card" but
  // has no card row of its own, so a test pairs it with storedCard under the same number.
  static Long savedReceipt(Decimal amount, Byte misc = 0) {
    TestCompany::add(ARRCPTB, [&] {
      ARRB.BatchID = 5;
      ARRB.CustomerID = 1;
      ARRB.MiscReceipt = misc;
      ARRB.Amount = amount;
      ARRB.CheckNumber = "Card";
      ARRB.ReceiptDate = DATE(4, 2, 2026);
      ARRB.GLAccount = "1000";
      ARRB.ARAccount = "1200";
      ARRB.CreditAccount = "4000";
    });
    return ARRB.ReceiptNumber;
  }

  crvtest::ReceiptCompany co;
  CardStandIns cards;
};

// The reversal a stored payment sends: the kind by its card type, the code by the amount's
// sign, the expiry only for credit cards; approved, the row goes.
TEST_F(ReceiptCardTest, AReversalSendsWhatTheStoredPaymentWasAndRemovesItWhenApproved) {
  struct Case {
    const char* type;
    int amount;
    const char* kind;
    const char* code;
    const char* month;
    const char* year;
  } cases[] = {
      {"Credit", 20, "Credit Card", "VoidSale", "07", "28"},
      {"Credit", -20, "Credit Card", "VoidReturn", "07", "28"},
      {"Debit", 35, "Debit Card", "VoidSale", "", ""},
      {"PrePaid", 10, "Gift Card", "VoidSale", "", ""},
  };
  Long receipt = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.amount));
    cards.sent.clear();
    // Each case gets its own receipt number, 101 to 104, so the row count at the end of the loop
    // looks at this case's payment alone. No receipt with that number is saved: the reversal works
    // from the card row.
    storedCard(++receipt, c.type, Decimal(c.amount));
    Script s;
    // The script is empty because an approved reversal asks and tells the user nothing.
    runWithScript(s, [&] { reverseReceiptCard(receipt); });
    ASSERT_EQ(cards.sent.size(), 1u);
    const CardCall& sent = cards.sent.front();
    EXPECT_EQ(sent.kind, c.kind);
    EXPECT_EQ(sent.tranCode, c.code);
    EXPECT_EQ(sent.expMonth, c.month);
    EXPECT_EQ(sent.expYear, c.year);
    EXPECT_EQ(sent.cardNumber, "5454545454545454");
    EXPECT_EQ(sent.refNo, "REF" + std::to_string(receipt));
    EXPECT_EQ(sent.invoice, "INV" + std::to_string(receipt));
    // The amount keeps its sign: the -20 row is sent as -20 with "VoidReturn", not turned into a
    // positive amount.
    EXPECT_EQ(sent.amount, Decimal(c.amount));
    EXPECT_EQ(sent.quiet, 0);
    EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = " + std::to_string(receipt)), 0);
  }
  EXPECT_TRUE(GLO.CARDNUMBER.blank()) << "clear card data does not outlive the call";
}

// Refused reversals are queued under one batch-100 holder, made once; a stored voice
// authorisation was never sent, so nothing is sent and only its row goes.
TEST_F(ReceiptCardTest, RefusedReversalsShareOneQueueHolderAndAVoiceAuthorisationIsNotSent) {
  cards.approve = false;
  const Long first = storedCard(201, "Credit", Decimal(20));
  const Long second = storedCard(202, "Debit", Decimal(30));
  storedCard(203, "Credit", Decimal(40), "<VoiceAuth>");
  Script s;
  // Three reversals are run but two messages are expected: the voice authorisation of receipt 203
  // passes without one.
  s.expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
      .answer(BUTTON::OK)
      .expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
      .answer(BUTTON::OK);
  runWithScript(s, [] {
    reverseReceiptCard(201);
    EXPECT_EQ(CARDMOD.FailedReversals, 1);
    reverseReceiptCard(202);
    reverseReceiptCard(203);
  });
  EXPECT_EQ(cards.sent.size(), 2u);
  EXPECT_EQ(co.company.count("CSHEADB", "\"BatchID\" = 100"), 1);
  // Queueing keeps the rows and moves them: the same two record ids are still there, but with
  // receipt 0 and the holder's id instead of their receipt numbers.
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = 0 AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" WHERE "
                                        "\"BatchID\" = 100) AND \"RecordID\" IN (" +
                                            std::to_string(first) + "," + std::to_string(second) + ")"),
            2);
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = 203"), 0);
}

// The hub sends the queue again, quietly, when it opens: approved rows and their holder go,
// a refused one stays; a holder another program is sending right now is left to it, and one
// whose claim is long past is taken over. Register gift-card lines are reversed too.
TEST_F(ReceiptCardTest, TheHubSendsQueuedReversalsOnceEachRespectingLiveClaims) {
  // Three holders are set up, told apart by amount: `mine` is unclaimed, with a card row of 20 and
  // a gift-card line of 15; `busy` was claimed just now and has 30; `stale` was claimed yesterday
  // and has 40.
  const Long mine = header(100);
  storedCard(0, "Credit", Decimal(20), "Sale", mine);
  TestCompany::add(CSDETB, [&] {
    CSDB.HeaderID = mine;
    CSDB.ItemID = "**GCReload**";
    CSDB.Amount = 15;
    // The line's text is laid out by position: the stamp, then reference, authorisation and
    // invoice padded with blanks to equal width, then the enciphered card. The same stamp stands
    // in the text and enciphers the card, so the two must agree. Shortening the padding would
    // shift the fields behind it.
    const std::string stamp = giftLineStamp(DATE(4, 2, 2026), TIME(9, 30, 15));
    CSDB.Text = stamp + std::string("GREF            ") + "GAUTH           " + "GINV            " +
                encipherGiftLineCard(stamp, "6006491234567890");
  });
  const Long busy = header(100, "XYZ", CLOCK());
  storedCard(0, "Credit", Decimal(30), "Sale", busy);
  const Long stale = header(100, "XYZ", Time(1));
  // header() dates its row today, so the claim is moved back a day by SQL. The early time alone
  // would make its age depend on the hour at which the test runs.
  co.company.exec("UPDATE \"CSHEADB\" SET \"Date\" = " + std::to_string(static_cast<long>(TODAY()) - 1) +
                  " WHERE \"RecordID\" = " + std::to_string(stale));
  storedCard(0, "Debit", Decimal(40), "Sale", stale);

  Script s;
  s.expectWindow("Receipts Entry").press("?CLOSE");
  runHub(s);

  // Three requests are expected, in this order: the gift-card line of `mine`, its card row of 20,
  // then the 40 of `stale`. The 30 of `busy` must not appear.
  ASSERT_EQ(cards.sent.size(), 3u) << "the holder being sent elsewhere is left alone";
  EXPECT_EQ(cards.sent[0].tranCode, "VoidReload");
  EXPECT_EQ(cards.sent[0].kind, "Gift Card");
  EXPECT_EQ(cards.sent[0].cardNumber, "6006491234567890");
  EXPECT_EQ(cards.sent[0].refNo, "GREF");
  EXPECT_EQ(cards.sent[0].invoice, "GINV");
  EXPECT_EQ(cards.sent[1].amount, Decimal(20));
  EXPECT_EQ(cards.sent[2].amount, Decimal(40));
  for (const CardCall& c : cards.sent) EXPECT_EQ(c.quiet, 1);
  EXPECT_EQ(co.company.count("CSHEADB", "\"RecordID\" IN (" + std::to_string(mine) + "," + std::to_string(stale) + ")"), 0);
  EXPECT_EQ(co.company.count("CSHEADB", "\"RecordID\" = " + std::to_string(busy) + " AND \"TransitUserID\" = 'XYZ'"), 1);
  // The one row left is the 30 under `busy`.
  EXPECT_EQ(co.company.count("CSAUTHB"), 1);
  EXPECT_EQ(co.company.count("CSDETB"), 0);

  // Refused this time: everything stays for the next opening, unclaimed.
  cards.approve = false;
  cards.sent.clear();
  // The claim is cleared by hand so that this opening takes up the holder it passed over before.
  // The script expects no message although the processor refuses, because queued reversals are
  // sent quietly.
  co.company.exec("UPDATE \"CSHEADB\" SET \"TransitUserID\" = ''");
  Script again;
  again.expectWindow("Receipts Entry").press("?CLOSE");
  runHub(again);
  EXPECT_EQ(cards.sent.size(), 1u);
  EXPECT_EQ(co.company.count("CSHEADB", "\"RecordID\" = " + std::to_string(busy) + " AND \"TransitUserID\" = ''"), 1);
  EXPECT_EQ(co.company.count("CSAUTHB"), 1);
}

// Stored voice authorisations are sent (not quietly); once none is left their register sale
// goes back to its register's batch.
TEST_F(ReceiptCardTest, StoredVoiceAuthorisationsAreSentAndTheSaleReturnsToItsRegister) {
  // The sale waits in batch 103 and is expected back in batch 3 once its only voice authorisation
  // has been sent.
  const Long sale = header(103);
  const Long row = storedCard(0, "Credit", Decimal(60), "<VoiceAuth>", sale);
  Script s;
  s.expectWindow("Receipts Entry").press("?CLOSE");
  runHub(s);
  ASSERT_EQ(cards.sent.size(), 1u);
  EXPECT_EQ(cards.sent[0].tranCode, "VoiceAuth");
  EXPECT_EQ(cards.sent[0].expMonth, "07");
  EXPECT_EQ(cards.sent[0].quiet, 0);
  // Unlike a reversal, an approved voice authorisation keeps its row: the code loses its angle
  // brackets and the new reference replaces REF0.
  EXPECT_EQ(co.company.count("CSAUTHB", "\"RecordID\" = " + std::to_string(row) +
                                            " AND \"TranCode\" = 'VoiceAuth' AND \"RefNo\" = 'APPROVED1'"),
            1);
  EXPECT_EQ(co.company.count("CSHEADB", "\"RecordID\" = " + std::to_string(sale) + " AND \"BatchID\" = 3"), 1);
}

// The road of a card payment on an invoice receipt: the amount charged replaces the amount,
// the card receipt prints once, OK saves the receipt with its card row; the payment is tied
// to the receipt number.
TEST_F(ReceiptCardTest, ACardPaymentOnAnInvoiceReceiptIsSavedWithTheReceipt) {
  // The invoice is 240 and the typed receipt 250, so the difference shows which amount wins. The
  // first press of the card button comes before a customer is entered and stops at the message,
  // which is why only one form call is expected later.
  co.invoice(Decimal(240));
  Script s;
  openNewInvoiceReceipt(s)
      .press("?CreditCard")
      .expectMessage("Please specify a customer before running a credit card.", "No Customer Entered", ICON::Information)
      .answer(BUTTON::OK)
      .type("?EnteredCustomer", "1")
      .type("?ARRB:Amount", "250.00")
      .press("?CreditCard")
      .expectText("?ARRB:CheckNumber", "Card")
      .expect("?CreditCard", PROP::Text, "Voi&d")
      .expect("?ARRB:Amount", PROP::Disable, 1)
      .expectText("?AmountNotYetReconciled", "0.00")  // the 240 applied is what was charged
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  ASSERT_EQ(cards.forms.size(), 1u);
  EXPECT_EQ(cards.forms[0].amount, Decimal(250));
  EXPECT_EQ(cards.forms[0].refNo, "250.00") << "the most the card form may charge";
  EXPECT_EQ(cards.forms[0].quiet, 99999) << "TEST: a payment taken from receipt entry";
  EXPECT_EQ(cards.forms[0].tranCode, "Sale");
  EXPECT_EQ(cards.forms[0].kind, "Credit Card");
  EXPECT_EQ(cards.receiptsPrinted, 1);
  // An empty EnteredBy marks a receipt that was saved, as against one still being entered.
  ASSERT_EQ(co.company.count("ARRCPTB", "\"CheckNumber\" = 'Card' AND \"EnteredBy\" = ''"), 1);
  db::File f(ARRCPTB);
  if (!db::isOpen(f)) OPEN(f);
  // The table holds a single receipt, so the first record read from the start is the one to check.
  SET(f);
  ASSERT_TRUE(NEXT(f));
  EXPECT_EQ(Decimal(ARRB.Amount), Decimal(240));
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" IN (SELECT \"ReceiptNumber\" FROM \"ARRCPTB\")"), 1);
  // The limit of 250 set for the form must be back at zero, so that it does not bind a later
  // payment.
  EXPECT_EQ(CARDMOD.CardAmountLimit, Decimal(0));
}

// Abandoning a new receipt with a card payment: "No" keeps the form open, "Yes" reverses the
// payment and the receipt goes.
TEST_F(ReceiptCardTest, CancellingANewReceiptReversesItsCardPaymentOnceTheUserAgrees) {
  co.invoice(Decimal(300));
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .type("?ARRB:Amount", "240.00")
      .press("?CreditCard")
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this receipt. If you cancel this window, the "
                     "|transaction will be reversed.||Are you sure you want to cancel at this time?",
                     "Confirm Cancel", ICON::Question)
      .answer("&No")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this receipt. If you cancel this window, the "
                     "|transaction will be reversed.||Are you sure you want to cancel at this time?")
      .answer("&Yes")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);
  // The user cancels twice but one reversal is sent, so the first answer, "No", sent nothing.
  ASSERT_EQ(cards.sent.size(), 1u);
  EXPECT_EQ(cards.sent[0].tranCode, "VoidSale");
  EXPECT_EQ(cards.sent[0].amount, Decimal(240));
  EXPECT_EQ(co.company.count("CSAUTHB"), 0);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
}

// A saved receipt whose payment was taken in an earlier opening: closing it saves it (the
// OK checks run) rather than dropping the payment.
TEST_F(ReceiptCardTest, ClosingAChangedMiscReceiptWithAnEarlierPaymentSavesIt) {
  // The second argument makes this a miscellaneous receipt. Its payment is stored directly,
  // without the form, so to the session it is one taken earlier.
  const Long receipt = savedReceipt(Decimal(75), 1);
  storedCard(receipt, "Credit", Decimal(75));
  Script s;
  s.expectWindow("Receipts Entry")
      .pickRow("?BROWSE:1", 1)
      .press("?CHANGE:2")
      .expectWindow("Changing a Receipt in Batch (5) Deposits")
      .expect("?CreditCard", PROP::Text, "Voi&d")
      .expect("?ARRB:Amount", PROP::Disable, 1)
      .expect("?ReceiptSource", PROP::Disable, 1)
      .type("?ARRB:Description", "Deposit on parts")
      .closeWindow()
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  // The processor would approve here, so a reversal would show both as a sent request and as a
  // missing card row. Neither may happen when the window is closed.
  EXPECT_TRUE(cards.sent.empty());
  EXPECT_EQ(co.company.count("ARRCPTB", "\"Description\" = 'Deposit on parts'"), 1);
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = " + std::to_string(receipt)), 1);
}

// Void on a miscellaneous receipt: the processor refuses, so the payment is queued for the
// hub, and the receipt gets its card button back with an empty check number; a non-customer
// receipt without a source takes no card.
TEST_F(ReceiptCardTest, AVoidTheProcessorRefusesIsQueuedAndFreesTheReceipt) {
  // The payment itself still succeeds, since the form has its own flag; only the void is refused.
  // The script presses the same button for both: with a payment present it voids, and afterwards
  // it takes cards again.
  cards.approve = false;
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .choose("?ReceiptSource", 2)
      .press("?CreditCard")
      .expectMessage("Please indicate a customer before running a credit card.", "No Customer Entered")
      .answer(BUTTON::OK)
      .type("?ARRB:MiscSource", "Scrap dealer")
      .type("?ARRB:Amount", "20.00")
      .press("?CreditCard")
      .expectText("?ARRB:Amount", "240.00")
      .press("?CreditCard")
      .expectMessage("A card transaction has already been authorized|for this receipt. Are you sure you want to "
                     "void|this credit card transaction?",
                     "Confirm Void", ICON::Question)
      .answer("&Yes")
      .expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
      .answer(BUTTON::OK)
      .expect("?CreditCard", PROP::Text, "Car&d")
      .expectText("?ARRB:CheckNumber", "")
      .expect("?ARRB:Amount", PROP::Disable, 0)
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = 0 AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" "
                                        "WHERE \"BatchID\" = 100)"),
            1);
  // The final cancel brings no question about a card, because the voided payment is no longer tied
  // to the receipt. The receipt goes while the queued payment stays.
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
}

// Deleting a receipt with a card payment from the hub: the receipt goes and the reversal is
// sent at once; refused, it stays queued and the user is told.
TEST_F(ReceiptCardTest, DeletingAReceiptWithACardPaymentReversesItAfterTheDelete) {
  // The approved pass must come first. The refused pass leaves a queued reversal behind, which the
  // hub of a following pass would send as it opens, making two requests where one is expected.
  for (bool approved : {true, false}) {
    SCOPED_TRACE(approved ? "approved" : "refused");
    cards.approve = approved;
    cards.sent.clear();
    const Long receipt = savedReceipt(Decimal(50), 1);
    storedCard(receipt, "Credit", Decimal(50));
    Script s;
    s.expectWindow("Receipts Entry")
        .pickRow("?BROWSE:1", 1)
        .press("?DELETE:2")
        .expectMessage("Are you sure you want to delete the highlighted record?")
        .answer("&Yes")
        .expectMessage("A card transaction has already been authorized|for this receipt. If you delete the receipt, "
                       "the |transaction will be reversed.||Are you sure you want to delete this receipt?")
        .answer("&Yes");
    // The steps are played in the order they are added, so the extra message must be put in here,
    // after the last answer and before the closing steps.
    if (!approved)
      s.expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
          .answer(BUTTON::OK);
    s.expectRows("?BROWSE:1", 0).press("?CLOSE");
    runHub(s);
    EXPECT_EQ(co.company.count("ARRCPTB"), 0);
    // In both passes no card row may still name a receipt. The next check then separates them: no
    // row after an approval, one queued row with receipt 0 after a refusal.
    EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" <> 0"), 0);
    EXPECT_EQ(co.company.count("CSAUTHB"), approved ? 0 : 1);
    EXPECT_EQ(cards.sent.size(), 1u);
  }
}

}  // namespace

namespace {

// The road with the card folder's own payment form and the simulated first processor: an
// invoice receipt paid by card, posted, leaves the card authorisation among the posted ones.
class ReceiptCardRoadTest : public ::testing::Test {
 protected:
  ReceiptCardRoadTest() {
    crypto::createKeyFile(co.company.file("Company.key"));
    forgetCardKey();
    // The payment form here is not replaced, so the merchant number and, in the line below, the
    // merchant user name are set up before a script opens it.
    co.company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 1, \"MERCHANTNO\" = '88430001'");
    PUTINI("Quillon Corvane", "Merchant User Name", "CLERK1", co.company.file("TempValues.tps"));
    registerReceiptBatchPosting();
  }
  ~ReceiptCardRoadTest() override {
    // The posting registration, the tag queue, the post type and the card group are global, so
    // they are put back here; otherwise the next test would start with this one's values.
    registerPostingRun(PostRun::ReceiptBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
    forgetCardKey();
    ar::CARDMOD = ar::CardModGroup{};
  }
  // The card receipt asks for its printer; the road is about the payment and its posting.
  static void printed() { ++receiptsPrinted; }
  static inline int receiptsPrinted = 0;
  crvtest::ReceiptCompany co;
  const abc::StandInProcedure printer{CRV_PROCEDURE_AS(printed, "PrintCreditCardReceipt")};
};

TEST_F(ReceiptCardRoadTest, AReceiptPaidByCardIsPostedWithItsCardAuthorisation) {
  // The receipt pays exactly the invoice's 125, so the invoice should end fully paid. Its id is
  // kept to read the row again after posting.
  const Long invoice = co.invoice(Decimal(125));
  Script s;
  openNewInvoiceReceipt(s)
      .type("?EnteredCustomer", "1")
      .type("?ARRB:Amount", "125.00")
      .press("?CreditCard")
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .expectText("?ARRB:CheckNumber", "Card")
      .expect("?CreditCard", PROP::Text, "Voi&d")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?POSTBUTTON")
      .expectMessage("One receipt totalling 125.00 was posted from batch 5.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 0)
      .press("?CLOSE");
  runHub(s);
  // Posting moves the authorisation: it leaves CSAUTHB and appears once in CSAUTH, while the
  // receipt itself is found in ARRCPT.
  EXPECT_EQ(co.company.count("CSAUTHB"), 0);
  EXPECT_EQ(co.company.count("CSAUTH"), 1);
  EXPECT_EQ(co.company.count("ARRCPT", "\"CheckNumber\" = 'Card'"), 1);
  // The invoice was stored with status "O"; paid in full by the posted receipt, it reads "P".
  EXPECT_EQ(crvtest::invoiceRow(invoice).PayStatusFlag.clip(), "P");
}

}  // namespace

namespace {

// Against the simulated processor: a void it approves removes the payment; one it cannot
// take (servers off line) is queued, and the hub sends it once the processor is back.
TEST_F(ReceiptCardRoadTest, AVoidTheProcessorCannotTakeIsSentByTheHubLater) {
  co.invoice(Decimal(60));
  // The simulated processor keeps its state in the company's folder. Taking the same state from
  // here lets the test switch it off line while the session runs.
  const cards::sim::StateFile processor = cards::DSIClientX::state(co.company.dir());
  Script s;
  // The processor goes off line in a script step, after the sale is approved and before Cancel, so
  // that only the void fails. Two messages follow: the connection failure, then the notice that
  // the reversal is queued.
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?EnteredCustomer", "2")
      .type("?ARRB:Amount", "60.00")
      .type("?ARRB:CreditAccount", "4000")
      .press("?CreditCard")
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "05")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .run([&] { cards::sim::setOffline(processor, true); })
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this receipt. If you cancel this window, the "
                     "|transaction will be reversed.||Are you sure you want to cancel at this time?")
      .answer("&Yes")
      .expectMessage("|No Processing Servers found.|||1. Check your Internet Connection.||2. Make sure DSIClientX has been "
                     "installed on this computer.||3. Check your firewall, port 9000 may be blocked.")
      .answer(BUTTON::OK)
      .expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = 0"), 1);

  // The processor must be back before the hub opens again, since opening is what sends the queue.
  // This script expects no message, and the holder goes along with its last row.
  cards::sim::setOffline(processor, false);
  Script again;
  again.expectWindow("Receipts Entry").press("?CLOSE");
  runHub(again);
  EXPECT_EQ(co.company.count("CSAUTHB"), 0) << "the quiet re-send was approved";
  EXPECT_EQ(co.company.count("CSHEADB"), 0);
}

}  // namespace
