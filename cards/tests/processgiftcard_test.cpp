#include "cards/processgiftcard.h"

#include <gtest/gtest.h>

#include <string>

#include "cards/tests/card_company.h"
#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cardtest {
namespace {

using namespace crv;
using namespace crv::ui;
using crv::ar::CARDMOD;

class GiftCardWindowTest : public ::testing::Test {
 protected:
  GiftCardWindowTest() {
    TestCompany::add(CSBATCH, [] {
      CSB.BatchID = 7;
      CSB.Description = "Front";
      CSB.CardSequence = 41;
    });
    TestCompany::add(CSHEADB, [] {
      CSHB.BatchID = 7;
      CSHB.InvoiceNo = "CS-000123";
    });
    // A keyed GET looks up by the values in the record buffer, so BatchID is set first. Afterwards
    // CSB holds register 7 with sequence 41, the state from which the window starts.
    OPEN(CSBATCH);
    CSB.BatchID = 7;
    GET(CSBATCH, CSB.KEYBATCHID);
    CLOSE(CSBATCH);
  }

  std::int64_t sequenceIs(int n) const {
    // Counts in the stored table rather than looking at the CSB buffer, so a sequence advanced
    // only in memory would not pass. The result is 1 when register 7 stands at n and 0 otherwise.
    return card.company.count("CSBATCH", "\"BatchID\" = 7 AND \"CardSequence\" = " + std::to_string(n));
  }

  static void run(Script& s, const char* code) {
    CARDMOD.CardTranCode = code;
    runWithScript(s, [] { ar::ProcessGiftCard(); });
  }

  CardCompany card;
  abc::StandInProcedure processor{abc::makeExport("ProcessCardTransaction", &standInProcessor)};
};

TEST_F(GiftCardWindowTest, ABalanceBySwipeIsSentAtOnce) {
  Script s;
  s.expectWindow("Checking Gift Card Balance").expect(PROP::Height, 40).type("?MOD:CardNumber", ";6050110000001234=4912?");
  run(s, "Balance");
  const ProcessorLog& log = processorLog();
  ASSERT_EQ(log.calls, 1);
  EXPECT_EQ(log.kind, "Gift Card");
  EXPECT_EQ(log.code, "Balance");
  EXPECT_EQ(log.number, "6050110000001234");
  EXPECT_EQ(log.swipe, ";6050110000001234=4912?");
  // The stored sequence is 41, so the next is 42; register 7 follows as 07, which gives 4207.
  EXPECT_EQ(log.invoiceNo, "4207") << "the register's next sequence, then the register";
  EXPECT_EQ(log.refIn, "CS-000123");
  EXPECT_EQ(DECIMALVARIABLE, Decimal(0));
  EXPECT_EQ(GLO.CARDNUMBER.clip(), "6050110000001234") << "the caller keeps the card on its line";
  EXPECT_EQ(sequenceIs(42), 1);
  EXPECT_TRUE(CARDMOD.CardNumber.blank());
  EXPECT_TRUE(CARDMOD.CardSwipe.blank());
}

TEST_F(GiftCardWindowTest, AnIssueTakesItsAmountOnTheKeypadAndAKeyedNumberGoesAsTheAccount) {
  Script s;
  // Keypad digits enter from the right as cents: 2, 5, 0, 0 shows 0.02, 0.25, 2.50 and then 25.00.
  s.expectWindow("Issuing a Gift Card")
      .expect(PROP::Height, 205)
      .type("?MOD:CardNumber", "6050110000001234")
      .press("?BUTTON2")
      .press("?BUTTON5")
      .press("?BUTTON0")
      .press("?BUTTON0")
      .expectText("?DECIMALVARIABLE", "25.00")
      .press("?OK");
  run(s, "Issue");
  const ProcessorLog& log = processorLog();
  ASSERT_EQ(log.calls, 1);
  EXPECT_EQ(log.code, "Issue");
  EXPECT_EQ(log.amount, Decimal(25));
  EXPECT_EQ(log.number, "6050110000001234");
  EXPECT_EQ(log.swipe, "") << "a keyed number is never sent as a track";
  EXPECT_EQ(DECIMALVARIABLE, Decimal(25));
  EXPECT_EQ(sequenceIs(42), 1);
}

// Both halves share one company, so the order matters. Cancel leaves the sequence at 41, and the
// declined sale then moves it to 42; had the cancel used a number, the second check would find 43.
TEST_F(GiftCardWindowTest, CancelSendsNothingAndADeclineStillUsesTheSequence) {
  {
    Script s;
    s.expectWindow("Reloading a Gift Card").type("?MOD:CardNumber", "6050110000001234").press("?Cancel");
    run(s, "Reload");
    EXPECT_EQ(processorLog().calls, 0);
    EXPECT_EQ(sequenceIs(41), 1);
  }
  processorLog().approve = false;
  {
    Script s;
    s.expectWindow("Reduce Gift Card Balance").type("?MOD:CardNumber", "6050110000001234").press("?BUTTON5").press("?OK");
    run(s, "Sale");
    EXPECT_EQ(processorLog().calls, 1);
    EXPECT_TRUE(GLO.REFNO.blank());
    EXPECT_EQ(sequenceIs(42), 1);
  }
}

TEST_F(GiftCardWindowTest, AnUnknownCodeKeepsTheSmallWindow) {
  Script s;
  s.expectWindow("Gift Card").expect(PROP::Height, 40).press("?Cancel");
  run(s, "Refund");
}

// Any way out other than accepting has to return zero, not the starting amount, so a caller cannot
// take the old figure for an accepted one.
TEST(CardAmountWindow, TheAmountComesBackOnlyWhenAccepted) {
  struct Case {
    const char* name;
    int startCents;
    std::function<void(Script&)> user;
    int cents;
  };
  const Case cases[] = {
      {"cancel", 1000, [](Script& s) { s.press("?Cancel"); }, 0},
      {"accepted at once", 1000, [](Script& s) { s.press("?OK"); }, 1000},
      {"F10", 1000, [](Script& s) { s.key(KEY::F10); }, 1000},
      {"F9", 1000, [](Script& s) { s.key(KEY::F9); }, 0},
      {"drops every digit then 5", 1000,
       [](Script& s) {
         // From 10.00 each delete drops the last digit: 1.00, 0.10, 0.01, 0.00. The 5 then gives
         // 0.05, the 5 cents expected.
         s.press("?BUTTONDELETE").press("?BUTTONDELETE").press("?BUTTONDELETE").press("?BUTTONDELETE");
         s.expectText("?DECIMALVARIABLE", "0.00").press("?BUTTON5").press("?OK");
       },
       5},
      {"a start is extended", 2500, [](Script& s) { s.press("?BUTTON1").expectText("?DECIMALVARIABLE", "250.01").press("?OK"); },
       25001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CARDMOD.CardTranCode = "Issue";
    DECIMALVARIABLE = Decimal::fromScaled(c.startCents, 2);
    // A leftover code is planted so that the blank check below proves the window clears it, even
    // on cancel.
    GLO.AUTHCODE = "OLD";
    Script s;
    s.expectWindow("Issuing a Gift Card");
    c.user(s);
    runWithScript(s, [] { ar::GetCardAmount(); });
    EXPECT_EQ(DECIMALVARIABLE, Decimal::fromScaled(c.cents, 2));
    EXPECT_TRUE(GLO.AUTHCODE.blank());
  }
  // This test has no fixture, so it puts the globals back itself for whatever runs next in the
  // process.
  CARDMOD.CardTranCode = "";
  DECIMALVARIABLE = 0;
}

}  // namespace
}  // namespace cardtest
