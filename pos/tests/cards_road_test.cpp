// Cards at the register, through the simulated first processor: a gift card issued from the
// sale window's gift-card menu, a gift card that holds less than the sale paying what it holds,
// and the void of a completed sale paid by card or by gift card, whose reversal reaches the
// processor. Also a return rung up with a negative quantity, through to the posted stock, and
// cards swiped through a reader that types into the tender window.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/components/cards/dsiclientx.h"
#include "platform/components/crypto/cardcipher.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvmisc/postregisters.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "pos/pointofsale.h"
#include "pos/tests/pos_company.h"

namespace postest {
namespace {

using namespace crv;
using namespace crv::ui;

constexpr const char* kGift = "6050110000001234";

// The keystrokes a card reader types for a stripe on a US keyboard: a shifted character with
// Shift held, or (`ownShift`) after a Shift pressed on its own, as some readers send it.
Script& swipe(Script& s, std::string_view stripe, bool ownShift = false) {
  constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
  for (const char c : stripe) {
    int key = 0;
    bool shift = false;
    if (c >= 'A' && c <= 'Z') {
      key = c;
      shift = true;
    } else if (c >= '0' && c <= '9') {
      key = c;
    } else if (const std::size_t at = kShiftedDigits.find(c); at != std::string_view::npos) {
      key = '0' + static_cast<int>(at);
      shift = true;
    } else {
      switch (c) {
        case ' ': key = KEY::Space; break;
        case ';': key = 0xBA; break;
        case '=': key = 0xBB; break;
        case '/': key = 0xBF; break;
        case '?':
          key = 0xBF;
          shift = true;
          break;
        default: ADD_FAILURE() << "no key for " << c;
      }
    }
    if (shift && ownShift) s.key(KEY::Shift);
    s.key(shift && !ownShift ? KEY::Shift | key : key);
  }
  return s.key(KEY::Enter);
}

class CardsRoad : public ::testing::Test {
 protected:
  static void run(Script& s) { runWithScript(s, [] { pos::PointOfSale(); }); }
  // The simulated processor knows a gift card by a digest keyed from the company's card key,
  // so the key is read before the first card goes through.
  CardsRoad() { crypto::loadCardKey(co.company.file("Company.key")); }
  std::int64_t giftCents() const { return cards::giftBalance(co.company.dir(), kGift); }
  std::vector<cards::sim::JournalEntry> journal() const { return cards::journal(co.company.dir()); }

  // A gift card issued for $5.00 from the gift-card menu of a sale paid in cash.
  void issueFiveDollarCard() {
    Script s;
    issueFiveDollarGiftCard(s, kGift)
        .expectRows("?LIST", 1)
        .expectText("?CSHB:TOTAL", "5.00")
        .key(KEY::F9)
        .key(KEY::F6)
        .expectWindow("Sale Total");
    payCashAndClose(s);
    run(s);
  }

  PosCompany co;
};

TEST_F(CardsRoad, AGiftCardIssuedFromTheSaleWindowIsALineOfTheSaleAndHoldsItsValue) {
  issueFiveDollarCard();
  EXPECT_EQ(giftCents(), 500);
  ASSERT_EQ(co.count("CSDETB"), 1);
  CSDETB_Rec d;
  db::first(d, &CSDETB_Rec::KEYDETAILID, [](CSDETB_Rec&) {}, [](const CSDETB_Rec&) { return true; });
  EXPECT_EQ(d.ItemID.clip(), "**GCIssue**");
  EXPECT_EQ(Decimal(d.Amount), Decimal(5));
  EXPECT_EQ(d.Taxable, 0);
  const RegisterPostingResult r = postRegisters({3});
  EXPECT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
}

TEST_F(CardsRoad, AGiftCardHoldingLessThanTheSalePaysWhatItHoldsAndCashPaysTheRest) {
  issueFiveDollarCard();
  Script s;
  toTender(s)
      .press("?GIFTCARD")
      .expectWindow("Adding a Payment")
      .expectText("?DECIMALVARIABLE", "10.80")
      .type("?MOD:CardNumber", kGift)
      .press("?OK")
      .expectMessage("APPROVED for Partial Payment||Authorization for $5.00|transaction was approved.||Gift Card - 1234|Card "
                     "Balance:  0|Outstanding Amount Due: $5.80",
                     "Approved Status")
      .answer(BUTTON::OK)
      .expectWindow("Sale Total")
      .expectText("?CSHB:GIFTCARDAMOUNT:Copy", "5.00")
      .expectText("?Remaining", "5.80")
      .press("?CASH")
      .expectText("?CSHB:CASHTENDERED", "5.80");
  finishAndClose(s);
  run(s);
  EXPECT_EQ(giftCents(), 0);
  ASSERT_EQ(co.count("CSAUTHB"), 1);
  CSAUTHB_Rec a;
  db::first(a, &CSAUTHB_Rec::KEYRECORDID, [](CSAUTHB_Rec&) {}, [](const CSAUTHB_Rec&) { return true; });
  EXPECT_EQ(a.TranType.clip(), "PrePaid");
  EXPECT_EQ(Decimal(a.Amount), Decimal(5));
  EXPECT_TRUE(co.printed.has("Amount Paid by Gift Card:")) << co.printed.text();
  EXPECT_TRUE(co.printed.has("Card: XXXX-XXXX-XXXX-1234\n")) << "a gift card has no expiry to print\n" << co.printed.text();
  EXPECT_FALSE(co.printed.has("00/00"));
  EXPECT_TRUE(co.printed.has("Gift Card\n5.00")) << "the gift card is named among the tenders\n" << co.printed.text();
  EXPECT_TRUE(co.printed.has("Tendered\n5.80")) << co.printed.text();
  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
  EXPECT_EQ(r.sales, 2);
  EXPECT_EQ(co.count("CSAUTH"), 1);
}

TEST_F(CardsRoad, VoidingASalePaidByCreditCardReversesThePaymentAtTheProcessor) {
  Script s;
  toTender(s)
      .key(KEY::F5)
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", kVisa)
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK")
      .expectWindow("Sale Total")
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F5)
      .expectWindow("Select a Sale to Void")
      .expectRows("?List", 1)
      .key(KEY::F10)
      .expectMessage("A card transaction has already been authorized|for this sale. If you void this sale, the |transaction "
                     "will be reversed.||Are you sure you want to void this sale?",
                     "Confirm Void")
      .answer(1)
      .expectWindow("Select a Sale to Void")
      .expectRows("?List", 0)
      .key(KEY::F9)
      .expectWindow("Adding a Cash Register Sale")
      .press("?EXIT")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  const auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].kind, "credit");
  EXPECT_EQ(j[0].tranCode, "Sale");
  EXPECT_TRUE(j[0].voided) << "the processor holds the payment voided";
  EXPECT_EQ(j[1].tranCode, "VoidSale");
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(co.count("CSDETB"), 0);
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  EXPECT_EQ(co.committed("BOLT"), Decimal(0));
}

TEST_F(CardsRoad, VoidingASalePaidByGiftCardPutsTheValueBackOnTheCard) {
  issueFiveDollarCard();
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "WIRE", KEY::Enter)
      .expectWindow("Adding a Sale")
      .type("?CSDB:UnitPrice", "4.00")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .press("?GIFTCARD")
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", kGift)
      .press("?OK")
      .expectMessage("APPROVED||Authorization for $4.00|transaction was approved.||Gift Card - 1234|Card Balance: $1.00",
                     "Approved Status")
      .answer(BUTTON::OK)
      .expectWindow("Sale Total")
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .run([this] { EXPECT_EQ(giftCents(), 100); })
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F5)
      .expectWindow("Select a Sale to Void")
      .expectRows("?List", 2)
      .pickRow("?List", 2)
      .key(KEY::F10)
      .expectMessage("A card transaction has already been authorized|for this sale. If you void this sale, the |transaction "
                     "will be reversed.||Are you sure you want to void this sale?",
                     "Confirm Void")
      .answer(1)
      .expectWindow("Select a Sale to Void")
      .expectRows("?List", 1)
      .key(KEY::F9)
      .expectWindow("Adding a Cash Register Sale")
      .press("?EXIT")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(giftCents(), 500) << "the gift card holds its value again";
  EXPECT_EQ(co.count("CSHEADB"), 1) << "the issuing sale stays";
  EXPECT_EQ(co.count("CSAUTHB"), 0);
}

TEST_F(CardsRoad, AReturnRungUpAsANegativeQuantityRefundsCashAndPutsTheStockBack) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "-2*BOLT", KEY::Enter)
      .expectText("?CSHB:TOTAL", "-21.60")
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .press("?CASH")
      .type("?CSHB:CASHTENDERED", "-21.60");
  finishAndClose(s);
  run(s);
  ASSERT_EQ(co.count("CSHEADB"), 1);
  CSHEADB_Rec h;
  db::first(h, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; });
  EXPECT_EQ(Decimal(h.Total), Decimal::fromText("-21.60"));
  EXPECT_EQ(Decimal(h.CashTendered), Decimal::fromText("-21.60"));
  EXPECT_EQ(Decimal(h.Change), Decimal(0));
  EXPECT_EQ(co.committed("BOLT"), Decimal(-2));
  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
  INMASTER_Rec m;
  db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = "BOLT"; });
  EXPECT_EQ(Decimal(m.QuantityOnHand), Decimal(52)) << "the returned bolts are back on the shelf";
  EXPECT_EQ(Decimal(m.QuantityCommitted), Decimal(0));
  EXPECT_EQ(co.count("GLTRANS", "\"Account\" = '1000' AND \"DebitCredit\" = 'C'"), 1) << "the cash refunded leaves the drawer";
}

// The ledger the posting writes: each tender to the account the company names for it, a gift
// card sold to what the company owes its holders; cash where the company names none.
TEST_F(CardsRoad, PostingPutsEachTenderAndTheGiftCardSoldOnItsOwnAccount) {
  for (const char* a : {"1100", "2300"})
    TestCompany::add(GLMASTER, [a] { GLM.Account = a; });
  co.company.exec("UPDATE \"SYSTEMS\" SET \"BankAccount\" = '1100', \"RefundsPayable\" = '2300'");
  issueFiveDollarCard();  // sold for 5.00 cash
  Script s;
  toTender(s)  // 10.80: 5.00 from the gift card, the rest by credit card
      .press("?GIFTCARD")
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", kGift)
      .press("?OK")
      .expectMessage("APPROVED for Partial Payment||Authorization for $5.00|transaction was approved.||Gift Card - 1234|Card "
                     "Balance:  0|Outstanding Amount Due: $5.80",
                     "Approved Status")
      .answer(BUTTON::OK)
      .expectWindow("Sale Total");
  payByKeyedCard(s)
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
  EXPECT_EQ(co.ledger("1000"), Decimal(5)) << "only the cash the gift card was sold for";
  EXPECT_EQ(co.ledger("1100"), Decimal::fromText("5.80")) << "the credit card to the bank";
  EXPECT_EQ(co.ledger("2300"), Decimal(0)) << "owed 5.00 for the card sold, then paid with it";
  EXPECT_EQ(co.ledger("4000"), Decimal(-10)) << "the bolt, not the gift card, is income";
  EXPECT_EQ(co.ledger("2200"), Decimal::fromText("-0.80"));
  EXPECT_EQ(co.count("GLTRANS", "\"Account\" = '2300' AND \"DebitCredit\" = 'C'"), 1) << "the card sold";
  EXPECT_EQ(co.count("GLTRANS", "\"Account\" = '2300' AND \"DebitCredit\" = 'D'"), 1) << "the card redeemed";
}

// Bank cards swiped in the tender window: the reader's track one presses Credit Card, and the
// card form opens with the number, the holder and the expiry read from the stripe, locked as a
// swipe; the payment is recorded as swiped and the receipt says so. A reader that holds Shift
// and one that sends it as a key of its own read alike.
TEST_F(CardsRoad, ABankCardSwipedInTheTenderWindowFillsTheCardFormAndPrintsAsSwiped) {
  Script s;
  for (const bool ownShift : {false, true}) {
    toTender(s);
    swipe(s, "%B4111111111111111^DOE/JOHN Q^27121010000000000000?;4111111111111111=27121010000000000000?", ownShift)
        .expectWindow("Adding a Payment")
        .expectText("?DECIMALVARIABLE", "10.80")
        .expectText("?MOD:CardNumber", kVisa)
        .expectText("?MOD:LastName", "DOE")
        .expectText("?MOD:FirstName", "JOHN Q")
        .expectText("?MOD:ExpirationMonth", "12")
        .expectText("?MOD:ExpirationYear", "27")
        .expect("?MOD:CardNumber", PROP::Enabled, 0)
        .press("?OK")
        .expectWindow("Credit Card Approval")
        .press("?OK")
        .expectWindow("Sale Total")
        .expectText("?CSHB:CREDITCARDAMOUNT:Copy", "10.80")
        .press("?FINISH")
        .expectWindow("Select a Cash Register");
  }
  s.press("?CLOSE");
  run(s);
  ASSERT_EQ(co.count("CSAUTHB"), 2);
  EXPECT_EQ(co.count("CSAUTHB", "\"CardType\" = 'VISA' AND \"TranType\" = 'Credit'"), 2);
  const auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  for (const auto& e : j) {
    EXPECT_EQ(e.kind, "credit");
    EXPECT_EQ(e.lastFour, "1111");
    EXPECT_EQ(e.cents, 1080);
  }
  ASSERT_EQ(co.printed.runs, 2);
  EXPECT_TRUE(co.printed.has("Swiped")) << co.printed.text();
  EXPECT_FALSE(co.printed.has("Hand")) << "a swiped card is not keyed by hand";
}

// A keyed card prints as keyed; a gift card swiped (track two) presses Gift Card and pays.
TEST_F(CardsRoad, AGiftCardSwipedInTheTenderWindowPaysAndAKeyedCardPrintsAsKeyed) {
  issueFiveDollarCard();
  co.printed = {};
  Script s;
  toTender(s);
  swipe(s, std::string(";") + kGift + "=49121010000000000?", true)
      .expectWindow("Adding a Payment")
      .expectText("?MOD:CardNumber", kGift)
      .press("?OK")
      .expectMessage("APPROVED for Partial Payment||Authorization for $5.00|transaction was approved.||Gift Card - 1234|Card "
                     "Balance:  0|Outstanding Amount Due: $5.80",
                     "Approved Status")
      .answer(BUTTON::OK)
      .expectWindow("Sale Total")
      .expectText("?CSHB:GIFTCARDAMOUNT:Copy", "5.00");
  payByKeyedCard(s)
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(giftCents(), 0);
  EXPECT_EQ(co.count("CSAUTHB", "\"TranType\" = 'PrePaid' AND \"CardType\" = 'PrePaid'"), 1);
  EXPECT_EQ(co.count("CSAUTHB", "\"TranType\" = 'Credit' AND \"CardType\" = ''"), 1);
  ASSERT_EQ(co.printed.runs, 1);
  EXPECT_TRUE(co.printed.has("Swiped")) << "the gift card\n" << co.printed.text();
  EXPECT_TRUE(co.printed.has("Hand")) << "the credit card";
}

// A stray ";" that is no swipe: a key outside the stripe (F9 here) ends the reading, and the
// window's keys work again.
TEST_F(CardsRoad, AKeyOutsideAStripeEndsTheSwipeAndTheWindowsKeysWorkAgain) {
  Script s;
  toTender(s)
      .key(0xBA)
      .key('4')
      .key(KEY::F3)
      .expectFocus("?CSHB:CASHTENDERED")
      .press("?CASH")
      .expectText("?CSHB:CASHTENDERED", "10.80");
  finishAndClose(s);
  run(s);
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace postest
