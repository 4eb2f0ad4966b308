// Sales that never finish, as a cashier leaves them: cancelled on the sale window, or left
// open when the page closed (the session's worker ends with the sale on the screen). The next
// sale must start empty; what was charged or loaded on a card for the abandoned sale goes back
// through the reversal queue; a suspended sale survives. Also the voice authorisation taken
// through the real windows, and the second processor's card tenders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/components/cards/dsiclientx.h"
#include "platform/components/cards/easyintegrator.h"
#include "platform/components/crypto/cardcipher.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "platform/ui/unattended.h"
#include "pos/pointofsale.h"
#include "pos/tests/pos_company.h"

namespace postest {
namespace {

using namespace crv;
using namespace crv::ui;

constexpr const char* kGift = "6050110000001234";
constexpr const char* kNotReversed = "A card transaction was not successful and|will be processed automatically at a later time.";

class AbandonRoad : public ::testing::Test {
 protected:
  AbandonRoad() { crypto::loadCardKey(co.company.file("Company.key")); }
  static void run(Script& s) { runWithScript(s, [] { pos::PointOfSale(); }); }
  std::vector<cards::sim::JournalEntry> journal() const { return cards::journal(co.company.dir()); }
  std::int64_t giftCents() const { return cards::giftBalance(co.company.dir(), kGift); }

  // The script `steps` runs in a session of its own (a forked worker), which ends where
  // `steps` stops: the page is closed with the windows still open.
  void sessionClosedAt(const std::function<void(Script&)>& steps) {
    db::closeConnection();  // the session opens its own
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t worker = ::fork();
    ASSERT_GE(worker, 0);
    if (worker == 0) {
      ::close(ready[0]);
      Script s;
      steps(s);
      s.run([&] {
        const char at = 'X';
        (void)!::write(ready[1], &at, 1);
        ::_exit(0);
      });
      run(s);
      ::_exit(3);
    }
    ::close(ready[1]);
    char at = 0;
    const bool reached = ::read(ready[0], &at, 1) == 1;
    ::close(ready[0]);
    int status = 0;
    ::waitpid(worker, &status, 0);
    ASSERT_TRUE(reached) << "the session never reached the point where its page closes";
  }

  // Exit on the sale window with lines, confirmed.
  static Script& cancelSale(Script& s) {
    return s.press("?EXIT")
        .expectMessage("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel")
        .answer(1);
  }
  // Cancel on tender with one card payment taken, confirmed.
  static Script& cancelTender(Script& s) {
    return s.key(KEY::F9)
        .expectMessage("A card transaction has already been authorized|for this sale. If you cancel this window, the |transaction "
                       "will be reversed.||Are you sure you want to cancel at this time?",
                       "Confirm Cancel")
        .answer(1);
  }

  // A new sale on the register shows nothing of any sale before it.
  static Script& nextSaleIsEmpty(Script& s) {
    return s.expectWindow("Select a Cash Register")
        .press("?SELECT")
        .expectWindow("Adding a Cash Register Sale")
        .expectRows("?LIST", 0)
        .expectText("?CSHB:TOTAL", "0.00")
        .press("?EXIT")
        .expectWindow("Select a Cash Register")
        .press("?CLOSE");
  }

  PosCompany co;
};

TEST_F(AbandonRoad, ASaleCancelledWithALineLeavesTheNextSaleEmpty) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .expectRows("?LIST", 1);
  cancelSale(s);
  nextSaleIsEmpty(s);
  run(s);
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(co.count("CSDETB"), 0);
  EXPECT_EQ(co.committed("BOLT"), Decimal(0));
}

// The page closes while tender shows an approved card payment; the session before it had
// suspended a sale. The next start of the register reverses the payment through the queue,
// keeps the suspended sale, and the next sale is empty.
TEST_F(AbandonRoad, ACardPaymentOfASaleLeftByAClosedPageIsReversedAtTheNextStart) {
  sessionClosedAt([](Script& s) {
    s.expectWindow("Select a Cash Register")
        .press("?SELECT")
        .expectWindow("Adding a Cash Register Sale")
        .type("?ENTEREDCODE", "2*BOLT", KEY::Enter)
        .key(KEY::F3)
        .expectMessage("Are you sure you want to suspend this sale?", "Confirm Suspend Sale")
        .answer(2);
    keyVisa(toTender(s))
        .press("?OK")
        .expectWindow("Credit Card Approval")
        .press("?OK")
        .expectWindow("Sale Total")
        .expectText("?Remaining", "0.00");
  });
  ASSERT_EQ(journal().size(), 1u);
  ASSERT_EQ(co.count("CSAUTHB"), 1) << "the approval is kept under the stored sale";
  Script s;
  nextSaleIsEmpty(s);
  run(s);
  const auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[1].tranCode, "VoidSale");
  EXPECT_EQ(j[1].cents, 1080);
  EXPECT_TRUE(j[0].voided);
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  EXPECT_EQ(co.count("CSHEADB"), 1) << "only the suspended sale is left";
  EXPECT_EQ(co.count("CSHEADB", "\"Suspended\" = 1 AND \"EnteredBy\" = ''"), 1);
  EXPECT_EQ(co.count("CSDETB"), 1) << "the suspended sale keeps its line";
  EXPECT_EQ(co.committed("BOLT"), Decimal(2)) << "only the suspended sale's stock stays committed";
}

// The page closed in the middle of a sale with a card payment taken: the windows close
// without asking (nobody is there to answer), the sale is given up and the card payment is
// in the reversal queue at once, not only when the worker is killed or the register starts.
TEST_F(AbandonRoad, APageGoneInTheMiddleOfASaleQueuesItsCardReversalAtOnce) {
  Script s;
  payByKeyedCard(toTender(s))
      .expectText("?Remaining", "0.00")
      .run([] { ui::setUnattended(true); })
      .closeWindow()
      .expectWindow("Adding a Cash Register Sale")
      .closeWindow()
      .expectWindow("Select a Cash Register")
      .closeWindow();
  run(s);
  ui::setUnattended(false);
  EXPECT_EQ(co.count("CSAUTHB", "\"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" WHERE \"BatchID\" = 100)"), 1)
      << "the card payment waits in the reversal queue";
  EXPECT_EQ(co.count("CSHEADB"), 1) << "only the queue's header: the sale is given up";
  EXPECT_EQ(co.count("CSDETB"), 0);
  EXPECT_EQ(co.committed("BOLT"), Decimal(0));
  Script next;
  nextSaleIsEmpty(next);
  run(next);
  const auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[1].tranCode, "VoidSale");
  EXPECT_EQ(co.count("CSAUTHB"), 0);
}

// A gift card issued on a sale that is then cancelled, its void declined: the window closes,
// the line waits in the reversal queue, and the next start of the register sends it.
TEST_F(AbandonRoad, CancellingASaleWhoseGiftCardVoidIsDeclinedClosesAndQueuesTheLine) {
  Script s;
  issueFiveDollarGiftCard(s, kGift)
      .expectRows("?LIST", 1)
      .run([this] { cards::sim::queueOutcome(cards::DSIClientX::state(co.company.dir()), cards::sim::Outcome::Declined); });
  cancelSale(s)
      .expectMessage(kNotReversed)
      .answer(BUTTON::OK)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(giftCents(), 500) << "the void was declined";
  EXPECT_EQ(co.count("CSHEADB"), 1);
  EXPECT_EQ(co.count("CSHEADB", "\"BatchID\" = 100"), 1) << "only the queue's header is left";
  EXPECT_EQ(co.count("CSDETB", "\"ItemID\" = '**GCIssue**' AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" WHERE "
                               "\"BatchID\" = 100)"),
            1);
  Script next;
  nextSaleIsEmpty(next);
  run(next);
  EXPECT_EQ(journal().back().tranCode, "VoidIssue");
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(co.count("CSDETB"), 0);
}

// A sale paid by a card authorised by telephone, after a completed cash sale: both sales are
// kept as rung up; the voice-authorised one waits in the register's hold batch.
TEST_F(AbandonRoad, AVoiceAuthorisedSaleAfterACompletedOneLeavesBothIntact) {
  Script s;
  toTender(s).press("?CASH").key(KEY::F10);
  keyVisa(toTender(s, "2*BOLT"))
      .press("?VOICE")
      .expectWindow("Voice Authorization")
      .type("?GLO:AuthCode", "PHONE9")
      .press("?OK")
      .expectWindow("Sale Total")
      .expectText("?Remaining", "0.00");
  finishAndClose(s);
  run(s);
  EXPECT_TRUE(journal().empty()) << "a voice authorisation is sent later";
  std::vector<CSHEADB_Rec> sales;
  db::collect(sales, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; });
  ASSERT_EQ(sales.size(), 2u);
  // The completed sale as it was saved.
  EXPECT_EQ(sales[0].BatchID, 3u);
  EXPECT_EQ(sales[0].InvoiceNo.clip(), "1001");
  EXPECT_EQ(Decimal(sales[0].Total), Decimal::fromText("10.80"));
  EXPECT_EQ(Decimal(sales[0].CashTendered), Decimal::fromText("10.80"));
  EXPECT_TRUE(sales[0].EnteredBy.blank());
  // The voice-authorised sale waits in the register's hold batch.
  EXPECT_EQ(sales[1].BatchID, 103u);
  EXPECT_EQ(sales[1].InvoiceNo.clip(), "1002");
  EXPECT_EQ(Decimal(sales[1].Total), Decimal::fromText("21.60"));
  EXPECT_EQ(Decimal(sales[1].CreditCardAmount), Decimal::fromText("21.60"));
  EXPECT_TRUE(sales[1].EnteredBy.blank());
  EXPECT_EQ(co.count("CSAUTHB", "\"TranCode\" = '<VoiceAuth>' AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" WHERE "
                                "\"BatchID\" = 103)"),
            1);
  EXPECT_EQ(co.count("CSDETB"), 2);
  EXPECT_EQ(co.committed("BOLT"), Decimal(3));
}

// A return paid back to the card it was bought with: the card buttons take the money due back
// as a refund.
TEST_F(AbandonRoad, AReturnIsRefundedToACard) {
  Script s;
  toTender(s, "-1*BOLT")
      .key(KEY::F5)
      .expectWindow("Adding a Payment")
      .expectText("?DECIMALVARIABLE", "-10.80")
      .type("?MOD:CardNumber", kVisa)
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectMessage("COMPLETED||Returned $10.80 to Credit Card.||Credit Card Number:  ****1111", "Completed Status")
      .answer(BUTTON::OK)
      .expectWindow("Sale Total")
      .expectText("?CSHB:CREDITCARDAMOUNT:Copy", "-10.80")
      .expectText("?Remaining", "0.00");
  finishAndClose(s);
  run(s);
  const auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].tranCode, "Return");
  CSAUTHB_Rec a;
  ASSERT_TRUE(static_cast<bool>(db::first(a, &CSAUTHB_Rec::KEYRECORDID, [](CSAUTHB_Rec&) {}, [](const CSAUTHB_Rec&) { return true; })));
  EXPECT_EQ(Decimal(a.Amount), Decimal::fromText("-10.80"));
  EXPECT_EQ(a.TranType.clip(), "Credit");
  CSHEADB_Rec h;
  ASSERT_TRUE(static_cast<bool>(db::first(h, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; })));
  EXPECT_EQ(a.HeaderID, h.RecordID);
  EXPECT_EQ(Decimal(h.CreditCardAmount), Decimal::fromText("-10.80"));
  EXPECT_EQ(h.InvoiceNo.clip(), "1001");
  EXPECT_EQ(co.count("CSHEADB"), 1);
}

// ---- the second processor ----------------------------------------------------------------------

class SecondProcessorRoad : public AbandonRoad {
 protected:
  SecondProcessorRoad() { processor(2); }
  static void processor(Byte system) {
    db::updateEach(
        &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
        [system](SYSTEMS_Rec& r) {
          r.CreditCardSystem = system;
          return true;
        });
  }
  std::vector<cards::sim::JournalEntry> journal2() const {
    return cards::sim::journal(cards::EasyIntegrator::state(co.company.dir()));
  }
  cards::sim::StateFile state2() const { return cards::EasyIntegrator::state(co.company.dir()); }
};

// A card paid through the second processor keeps the processor's whole reference with the
// payment and prints it whole on the register receipt: cut to 16 characters, the references
// of one day read alike.
TEST_F(SecondProcessorRoad, ACardPaymentKeepsAndPrintsTheProcessorsWholeReference) {
  Script s;
  toTender(s)
      .key(KEY::F5)
      .expectWindow("P443$WINDOW")
      .press("?OK")
      .expectWindow("Sale Total")
      .expectText("?Remaining", "0.00");
  finishAndClose(s);
  run(s);
  const auto j = journal2();
  ASSERT_EQ(j.size(), 1u);
  const std::string reference = j[0].refNo;
  ASSERT_GT(reference.size(), 16u);
  EXPECT_EQ(co.count("CSAUTHB", "\"RefNo\" = '" + reference + "'"), 1);
  EXPECT_TRUE(co.printed.has("Reference #:")) << co.printed.text();
  EXPECT_TRUE(co.printed.has(reference)) << co.printed.text();
}

// A debit card is not counted as paid when the processor takes no debit transaction.
TEST_F(SecondProcessorRoad, ADebitTenderIsRefusedNotCountedAsPaid) {
  Script s;
  toTender(s)
      .press("?DEBITCARD")
      .expectMessage("This card processor does not take debit cards.|Take the card as a credit card instead.", "Debit Card")
      .answer(BUTTON::OK)
      .expectText("?Remaining", "10.80")
      .expectText("?CSHB:DEBITCARDAMOUNT:Copy", "0.00")
      .key(KEY::F9)
      .expectWindow("Adding a Cash Register Sale");
  cancelSale(s).expectWindow("Select a Cash Register").press("?CLOSE");
  run(s);
  EXPECT_TRUE(journal2().empty());
  EXPECT_EQ(co.count("CSHEADB"), 0);
}

// A gift card paying through the second processor is recorded, and a cancelled tender voids
// it by the processor's own reference.
TEST_F(SecondProcessorRoad, AGiftCardTenderIsReversedWhenTheTenderIsCancelled) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F11)
      .key(KEY::F3)
      .expectWindow("P443$WINDOW")
      .type("?DECIMALVARIABLE", "20.00")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .expectRows("?LIST", 1)
      .key(KEY::F9)
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .press("?CASH")
      .key(KEY::F10);
  toTender(s)
      .press("?GIFTCARD")
      .expectWindow("P443$WINDOW")
      .expectText("?DECIMALVARIABLE", "10.80")
      .press("?OK")
      .expectWindow("Sale Total")
      .expectText("?CSHB:GIFTCARDAMOUNT:Copy", "10.80")
      .expectText("?Remaining", "0.00")
      .run([this] { EXPECT_EQ(co.count("CSAUTHB", "\"TranType\" = 'PrePaid' AND \"AcqRefData\" <> ''"), 1); });
  cancelTender(s).expectWindow("Adding a Cash Register Sale");
  cancelSale(s).expectWindow("Select a Cash Register").press("?CLOSE");
  run(s);
  const auto j = journal2();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_TRUE(j[1].voided) << "the redemption is voided";
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  EXPECT_EQ(co.count("CSHEADB"), 1) << "only the sale that issued the card";
}

// A reversal the second processor declined waits in the queue with its reference; a later
// session with nothing left in its globals sends exactly that reference.
TEST_F(SecondProcessorRoad, AQueuedReversalSendsTheReferenceStoredWithIt) {
  Script s;
  toTender(s)
      .key(KEY::F5)
      .expectWindow("P443$WINDOW")
      .press("?OK")
      .expectWindow("Sale Total")
      .expectText("?Remaining", "0.00")
      .run([this] { cards::sim::queueOutcome(state2(), cards::sim::Outcome::Declined); });
  cancelTender(s).expectMessage(kNotReversed).answer(BUTTON::OK).expectWindow("Adding a Cash Register Sale");
  cancelSale(s).expectWindow("Select a Cash Register").press("?CLOSE");
  run(s);
  ASSERT_EQ(co.count("CSAUTHB", "\"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" WHERE \"BatchID\" = 100)"), 1);
  const std::string sale = journal2().at(0).refNo;
  GLO.AcqRefData = "SOMETHING-ELSE";
  GLO.REFNO = "";
  Script next;
  nextSaleIsEmpty(next);
  run(next);
  const auto j = journal2();
  EXPECT_TRUE(j.at(0).voided) << "the sale the queued row names is voided";
  EXPECT_EQ(j.at(0).refNo, sale);
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  EXPECT_EQ(co.count("CSHEADB"), 0);
}

// A gift card refund is taken through the first processor's gift-card window, whatever the
// company's processor. Its reversal goes back there: declined as the sale is cancelled, it
// waits in the queue, and the next start of the register sends it (through the company's
// second processor it could never be sent, and stayed queued without a word).
TEST_F(SecondProcessorRoad, AQueuedGiftCardRefundIsSentToTheProcessorThatTookIt) {
  processor(1);
  Script issue;
  issueFiveDollarGiftCard(issue, kGift)
      .key(KEY::F9)
      .key(KEY::F6)
      .expectWindow("Sale Total");
  payCashAndClose(issue);
  run(issue);
  ASSERT_EQ(giftCents(), 500);
  processor(2);

  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F11)
      .key(KEY::F6)
      .expectWindow("Reduce Gift Card Balance")
      .type("?MOD:CardNumber", kGift)
      .press("?BUTTON5")
      .press("?BUTTON0")
      .press("?BUTTON0")
      .press("?OK")
      .expectMessage("COMPLETED||Refund Enabled: $5.00 was removed from Gift Card.||Gift Card - 1234|Current Card Balance: $0.00")
      .answer(BUTTON::OK)
      .expectWindow("Adding a Cash Register Sale")
      .expectRows("?LIST", 1)
      .run([this] { cards::sim::queueOutcome(cards::DSIClientX::state(co.company.dir()), cards::sim::Outcome::Declined); });
  cancelSale(s).expectMessage(kNotReversed).answer(BUTTON::OK).expectWindow("Select a Cash Register").press("?CLOSE");
  run(s);
  EXPECT_EQ(giftCents(), 0) << "the refund's void was declined";
  ASSERT_EQ(co.count("CSDETB", "\"ItemID\" = '**GCRefund**' AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" WHERE "
                               "\"BatchID\" = 100)"),
            1);
  Script next;
  nextSaleIsEmpty(next);
  run(next);
  EXPECT_EQ(giftCents(), 500) << "the refund is reversed on the card it was paid from";
  EXPECT_EQ(journal().back().tranCode, "VoidSale");
  EXPECT_TRUE(journal2().empty()) << "nothing of it goes to the second processor";
  EXPECT_EQ(co.count("CSDETB", "\"ItemID\" = '**GCRefund**'"), 0) << "the queued refund is sent and gone";
  EXPECT_EQ(co.count("CSHEADB", "\"BatchID\" = 100"), 0);
}

}  // namespace
}  // namespace postest
