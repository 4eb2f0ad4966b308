// The first processor's card transaction, driven as its callers drive it: the card request
// filled, the procedure opened by name, the user's answers scripted, the results read
// back; the processor is the simulated one of the company's folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/cardprocessor.h"
#include "cards/tests/processor_company.h"
#include "frame/cardrequest.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace processortest {
namespace {

using namespace crv;
using namespace crv::ui;
using ar::CARDMOD;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test fills the card request with keyedCredit or giftCard, adjusts single globals, and then
// runs the procedure under a script with runCard. The order matters, since the adjustments have to
// be what the procedure finds when it starts. Results are read from GLO, CARDMOD, CSAB and the
// processor's journal. Calls that only prepare the ground are run without sent, so that its count
// covers just the call under test.
class ProcessCardTransactionTest : public ::testing::Test {
 protected:
  CardCompany co;
  std::vector<std::string> sent;
};

TEST_F(ProcessCardTransactionTest, ApprovedCreditSaleShowsTheNoticeAndFillsTheResults) {
  keyedCredit("Sale", "25.00");
  Script s;
  s.expectWindow("Credit Card Approval").expectText("?DECIMALVARIABLE", "25.00").press("?OK");
  runCard(s, &sent);

  ASSERT_FALSE(GLO.REFNO.blank());
  const auto j = cards::journal(co.company.dir());
  // One entry, and the globals must match it, which shows that the reference and the authorisation
  // code are the processor's own.
  ASSERT_EQ(j.size(), 1U);
  EXPECT_EQ(GLO.REFNO.clip(), j[0].refNo);
  EXPECT_EQ(GLO.AUTHCODE.clip(), j[0].authCode);
  EXPECT_EQ(GLO.AVSRESULT.clip(), "Y");
  EXPECT_FALSE(GLO.AcqRefData.blank());
  EXPECT_TRUE(ReportFilter.blank());
  EXPECT_EQ(CARDMOD.CardTranCode.clip(), "Sale");
  EXPECT_EQ(GLO.CARDNUMBER.clip(), kVisa) << "the caller still needs the number";
  EXPECT_EQ(CARDMOD.CardNoticeKind, 1);

  ASSERT_EQ(sent.size(), 1U);
  const std::string& m = sent[0];
  // The port stays empty for a credit card, while a gift card sends 9100.
  EXPECT_TRUE(has(m, "\t\t<IpPort></IpPort>\r\n\t\t<MerchantID>88430001</MerchantID>\r\n\t\t<OperatorID>CLERK1</OperatorID>"));
  EXPECT_TRUE(has(m, "\t\t<TranType>Credit</TranType>\r\n\t\t<CardType></CardType>\r\n\t\t<TranCode>Sale</TranCode>"));
  EXPECT_TRUE(has(m, "\t\t<Account>\r\n\t\t\t<AcctNo>4111111111111111</AcctNo>\r\n\t\t\t<ExpDate>1229</ExpDate>\r\n\t\t</Account>"));
  EXPECT_TRUE(has(m, "\t\t\t<Purchase>25.00</Purchase>\r\n\t\t\t<Authorize></Authorize>"));
  EXPECT_TRUE(has(m, "\t\t\t<AuthCode></AuthCode>")) << "no authorisation code goes with a sale";
  // Start and end are checked apart from the fields so that the whole frame is fixed, with no line
  // end after the closing tag.
  EXPECT_TRUE(m.starts_with("<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n\t\t<IpPort>"));
  EXPECT_TRUE(m.ends_with("\t\t</TransInfo>\r\n\t</Transaction>\r\n</TStream>"));
}

// Every way a call can end without an approval leaves no reference and no other result,
// whatever the fields held before the call.
TEST_F(ProcessCardTransactionTest, EveryFailureLeavesNoReference) {
  // The card number chooses the processor's answer, user scripts the notice expected for it, and
  // arrange, where given, prepares the processor first.
  struct Case {
    const char* name;
    std::string card;
    std::function<void(Script&)> user;
    std::function<void()> arrange;
  } cases[] = {
      {"declined", kDeclined,
       [](Script& s) {
         s.expectWindow("Credit Card Approval")
             .expectText("?DECLINEMESSAGE", "This transaction in the amount of " + cur("25.00") + " was declined by the server.")
             .press("?OK");
       },
       nullptr},
      {"time-out", kTimeout,
       [](Script& s) {
         s.expectMessage("Processing Unsuccessful. Check your Internet Connection.", "Authorization Status", ICON::Information)
             .answer(BUTTON::OK);
       },
       nullptr},
      {"error", kError,
       [](Script& s) { s.expectMessage("Invalid Field - Acct", "Error: 004017", ICON::Information).answer(BUTTON::OK); }, nullptr},
      {"unknown account", "12345",
       [](Script& s) { s.expectMessage("UNKNOWN ACCOUNT", "Error: 000100").answer(BUTTON::OK); }, nullptr},
      {"no server", kVisa,
       [](Script& s) {
         s.expectMessage(
              "|No Processing Servers found.|||1. Check your Internet Connection.||2. Make sure DSIClientX has been "
              "installed on this computer.||3. Check your firewall, port 9000 may be blocked.",
              "Server Not Found", ICON::Information)
             .answer(BUTTON::OK);
       },
       [this] { cards::sim::setOffline(co.processor(), true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back online before arrange runs, so an offline case cannot affect the one after it.
    cards::sim::setOffline(co.processor(), false);
    if (c.arrange) c.arrange();
    keyedCredit("Sale", "25.00", c.card);
    // Written after the request is filled, so these are the values the procedure meets and has to
    // clear. A caller tells approval by a reference being there, and an old one left behind would
    // pass for an approval.
    GLO.REFNO = "OLDREF";
    GLO.AUTHCODE = "OLDAUTH";
    GLO.AcqRefData = "OLDACQ";
    Script s;
    c.user(s);
    runCard(s);
    EXPECT_TRUE(GLO.REFNO.blank());
    EXPECT_TRUE(GLO.AUTHCODE.blank());
    EXPECT_TRUE(GLO.AcqRefData.blank());
    EXPECT_TRUE(ReportFilter.blank());
  }
  // The journal holds approved transactions, so after five failures it is still empty.
  EXPECT_TRUE(cards::journal(co.company.dir()).empty());
}

TEST_F(ProcessCardTransactionTest, AProcessorThatCannotKeepItsStateIsNoServer) {
  const std::string data = DATAPATH.clip();
  // With the data folder missing, the processor has nowhere to keep its state, and the user gets
  // the same notice as when no server answers. The old path is put back right after the run
  // because the global is shared.
  DATAPATH = co.company.file("no-such-folder");
  keyedCredit("Sale", "25.00");
  GLO.REFNO = "OLDREF";
  Script s;
  s.expectMessage(
       "|No Processing Servers found.|||1. Check your Internet Connection.||2. Make sure DSIClientX has been installed on "
       "this computer.||3. Check your firewall, port 9000 may be blocked.",
       "Server Not Found")
      .answer(BUTTON::OK);
  runCard(s);
  DATAPATH = data;
  EXPECT_TRUE(GLO.REFNO.blank());
  EXPECT_TRUE(ReportFilter.blank());
}

// The sign decides the direction: -25.00 under Sale goes out as Return with a Purchase of 25.00.
// The transaction code in the request is changed to match, but the amount is not.
TEST_F(ProcessCardTransactionTest, NegativeSaleIsSentAsAReturn) {
  keyedCredit("Sale", "-25.00");
  Script s;
  s.expectMessage("COMPLETED||Returned " + cur("25.00") + " to Credit Card.||Credit Card Number:  ****1111", "Completed Status")
      .answer(BUTTON::OK);
  runCard(s, &sent);
  EXPECT_EQ(CARDMOD.CardTranCode.clip(), "Return");
  EXPECT_FALSE(GLO.REFNO.blank());
  EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal::fromText("-25.00")) << "the amount stays as the caller set it";
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(has(sent[0], "<TranCode>Return</TranCode>"));
  EXPECT_TRUE(has(sent[0], "<Purchase>25.00</Purchase>"));
  EXPECT_EQ(cards::journal(co.company.dir()).at(0).tranCode, "Return");
}

TEST_F(ProcessCardTransactionTest, DebitCardAsksForTheCardType) {
  giftCard("Issue", "20.00");
  // Replaces the kind that giftCard has just set, so it must follow that call. Debit Card makes
  // the procedure ask for the type, and the answer Gift turns the message into a PrePaid one.
  ReportFilter = "Debit Card";
  Script s;
  s.expectMessage("Select Card Type", "Card Swipe", ICON::Question)
      .withButtons("&Credit|&Gift")
      .answer("&Gift")
      .expectMessage("COMPLETED||" + cur("20.00") + " was added to the Gift Card.||Gift Card - 1234|New Card Balance: " +
                         cur("20.00"),
                     "Completed Status")
      .answer(BUTTON::OK);
  runCard(s, &sent);
  // The question is settled before anything is sent, so there is a single message.
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(has(sent[0], "<IpPort>9100</IpPort>"));
  EXPECT_TRUE(has(sent[0], "<TranType>PrePaid</TranType>\r\n\t\t<CardType>OTHER</CardType>"));
  EXPECT_FALSE(GLO.REFNO.blank());
  EXPECT_TRUE(ReportFilter.blank());
}

TEST_F(ProcessCardTransactionTest, ABalanceInquiryLeavesTheReferenceAsItWas) {
  {
    giftCard("Issue", "40.00");
    Script s;
    s.expectMessage("COMPLETED||" + cur("40.00") + " was added to the Gift Card.||Gift Card - 1234|New Card Balance: " +
                    cur("40.00"))
        .answer(BUTTON::OK);
    runCard(s);
  }
  giftCard("Balance", "0");
  // An inquiry approves nothing, so it must neither clear nor replace a reference the caller
  // already holds.
  GLO.REFNO = "KEEPME";
  // Quiet mode does not hide the balance, since showing it is the whole point of the inquiry.
  CARDMOD.CardQuietMode = 1;
  Script s;
  s.expectMessage("Gift Card - 1234|Card Balance: " + cur("40.00"), "Gift Card Status").answer(BUTTON::OK);
  runCard(s, &sent);
  EXPECT_EQ(GLO.REFNO.clip(), "KEEPME");
  EXPECT_TRUE(ReportFilter.blank());
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(has(sent[0], "<Purchase></Purchase>")) << "no amount goes with a balance inquiry";
}

TEST_F(ProcessCardTransactionTest, QuietModeSilencesReversalsButNotReturns) {
  keyedCredit("Sale", "30.00");
  {
    Script s;
    s.expectWindow("Credit Card Approval").press("?OK");
    runCard(s);
  }
  // Saved here because the reversals below overwrite both globals.
  const std::string saleRef = GLO.REFNO.clip();
  const std::string saleAuth = GLO.AUTHCODE.clip();

  // A declined reversal: nothing shown, no reference.
  keyedCredit("VoidSale", "30.00");
  // GLO.REFNO works both ways: on entry it names the sale to reverse, on return it holds the
  // result. This number belongs to no sale, so the reversal is declined and the field comes back
  // blank.
  GLO.REFNO = "999999";
  GLO.AUTHCODE = saleAuth;
  // Set once; the two later steps do not set it again.
  CARDMOD.CardQuietMode = 1;
  {
    // An empty script: the decline must not bring up a notice.
    Script s;
    runCard(s);
  }
  EXPECT_TRUE(GLO.REFNO.blank());
  EXPECT_TRUE(ReportFilter.blank());

  // An approved reversal: nothing shown, the results read.
  keyedCredit("VoidSale", "30.00");
  // The right reference this time. The approved reversal returns a reference of its own and marks
  // the first journal entry, the sale, as voided.
  GLO.REFNO = saleRef;
  GLO.AUTHCODE = saleAuth;
  {
    Script s;
    runCard(s, &sent);
  }
  EXPECT_FALSE(GLO.REFNO.blank());
  EXPECT_NE(GLO.REFNO.clip(), saleRef);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(has(sent[0], "<RefNo>" + saleRef + "</RefNo>"));
  EXPECT_TRUE(has(sent[0], "<AuthCode>" + saleAuth + "</AuthCode>")) << "a reversal names the authorisation";
  EXPECT_TRUE(cards::journal(co.company.dir()).at(0).voided);

  // A return still tells the user, even in quiet mode.
  keyedCredit("Return", "5.00");
  {
    Script s;
    s.expectMessage("COMPLETED||Returned " + cur("5.00") + " to Credit Card.||Credit Card Number:  ****1111").answer(BUTTON::OK);
    runCard(s);
  }
  EXPECT_FALSE(GLO.REFNO.blank());
}

TEST_F(ProcessCardTransactionTest, GiftCardPartialApprovalLeavesTheApprovedAmount) {
  {
    giftCard("Issue", "30.00");
    Script s;
    s.expectMessage("COMPLETED||" + cur("30.00") + " was added to the Gift Card.||Gift Card - 1234|New Card Balance: " +
                    cur("30.00"))
        .answer(BUTTON::OK);
    runCard(s);
  }
  // The card holds 30.00 and 50.00 is asked, so 30.00 is approved, 20.00 stays due and the card is
  // left at zero.
  giftCard("NoNSFSale", "50.00");
  Script s;
  s.expectMessage("APPROVED for Partial Payment||Authorization for " + cur("30.00") +
                      "|transaction was approved.||Gift Card - 1234|Card Balance:  0|Outstanding Amount Due: " + cur("20.00"),
                  "Approved Status")
      .answer(BUTTON::OK);
  runCard(s);
  EXPECT_FALSE(GLO.REFNO.blank());
  // The approved amount is found in CSAB only. A caller that reads DECIMALVARIABLE gets the 50.00
  // asked for, not the 30.00 taken.
  EXPECT_EQ(Decimal(CSAB.Amount), Decimal::fromText("30.00"));
  EXPECT_EQ(CSAB.CardType.clip(), "PrePaid");
  EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal::fromText("50.00")) << "the amount asked stays";
  EXPECT_EQ(cards::giftBalance(co.company.dir(), kGift), 0);
}

TEST_F(ProcessCardTransactionTest, DuplicateAllowedIsSentAgainWithTheOverride) {
  // The same request is filled three times in this test. The first is approved, which makes the
  // next two duplicates.
  keyedCredit("Sale", "12.00");
  {
    Script s;
    s.expectWindow("Credit Card Approval").press("?OK");
    runCard(s);
  }
  const std::string dupe = "Duplicate Transaction!||Authorization for " + cur("12.00") + "|transaction was denied.";

  // Cancel: no reference.
  keyedCredit("Sale", "12.00");
  {
    Script s;
    s.expectMessage(dupe, "Declined Status", ICON::Question).withButtons("&Cancel|&Allow").answer("&Cancel");
    runCard(s);
  }
  EXPECT_TRUE(GLO.REFNO.blank());

  // Allow: the same message once more, with the override after the card kind.
  keyedCredit("Sale", "12.00");
  {
    Script s;
    s.expectMessage(dupe, "Declined Status").answer("&Allow").expectWindow("Credit Card Approval").press("?OK");
    // Only this run is recorded: the first message is refused as a duplicate, and the second is
    // the one sent after Allow.
    runCard(s, &sent);
  }
  EXPECT_FALSE(GLO.REFNO.blank());
  EXPECT_TRUE(ReportFilter.blank());
  ASSERT_EQ(sent.size(), 2U);
  const std::string overrideLine = "\t\t<Duplicate>Override</Duplicate>\r\n";
  EXPECT_TRUE(has(sent[1], "<TranType>Credit</TranType>\r\n" + overrideLine + "\t\t<CardType>"));
  // Taking the override line out of the second message must give back the first exactly, so
  // nothing else may change on the way to the second attempt.
  std::string second = sent[1];
  second.erase(second.find(overrideLine), overrideLine.size());
  EXPECT_EQ(second, sent[0]) << "the override line is the only difference";
}

TEST_F(ProcessCardTransactionTest, ADuplicateRefusedTwiceLeavesNoReference) {
  // One queued outcome answers each message, so the first attempt and the override are both
  // refused without any earlier sale.
  cards::sim::queueOutcome(co.processor(), cards::sim::Outcome::Duplicate);
  cards::sim::queueOutcome(co.processor(), cards::sim::Outcome::Duplicate);
  keyedCredit("Sale", "12.00");
  GLO.REFNO = "1001";  // the form hands the invoice number in the reference
  Script s;
  // The second Allow sends nothing more; the procedure gives up after one override.
  s.expectMessage("Duplicate Transaction!||Authorization for " + cur("12.00") + "|transaction was denied.")
      .answer("&Allow")
      .expectMessage("Duplicate Transaction!||Authorization for " + cur("12.00") + "|transaction was denied.")
      .answer("&Allow");
  runCard(s, &sent);
  EXPECT_EQ(sent.size(), 2U) << "no third run";
  // The invoice number handed in must be cleared as well, or the caller would take 1001 for an
  // approval.
  EXPECT_TRUE(GLO.REFNO.blank());
  EXPECT_TRUE(ReportFilter.blank());
}

// Escaping belongs to the message alone: the markup goes out as entities, and the journal holds
// the invoice number as it was typed.
TEST_F(ProcessCardTransactionTest, MarkupInValuesIsEscaped) {
  keyedCredit("Sale", "7.50", kVisa, "A&B<1>");
  Script s;
  s.expectWindow("Credit Card Approval").press("?OK");
  runCard(s, &sent);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(has(sent[0], "<InvoiceNo>A&amp;B&lt;1&gt;</InvoiceNo>"));
  EXPECT_FALSE(GLO.REFNO.blank());
  EXPECT_EQ(cards::journal(co.company.dir()).at(0).invoiceNo, "A&B<1>");
}

TEST_F(ProcessCardTransactionTest, OperatorIdIsCutToTenCharacters) {
  // Eighteen characters in the setting; the first ten, OPERATOR-L, are sent. It must be written
  // before the run that reads it.
  PUTINI("Quillon Corvane", "Merchant User Name", "OPERATOR-LONG-NAME", co.company.file("TempValues.tps"));
  keyedCredit("Sale", "1.00");
  Script s;
  s.expectWindow("Credit Card Approval").press("?OK");
  runCard(s, &sent);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(has(sent[0], "<OperatorID>OPERATOR-L</OperatorID>"));
}

// Of a swipe, only the part between the semicolon and the next question mark is sent. In the first
// case the track before it, with the holder's name, is dropped; the other two hold track two
// alone.
TEST_F(ProcessCardTransactionTest, SwipedCardsSendTrackTwoOnly) {
  struct Case {
    const char* kind;
    std::string swipe;
    std::string track2;
  } cases[] = {
      {"Credit Card", "%B4111111111111111^DOE/JANE^2912101000000?;4111111111111111=29121010000000000000?",
       "4111111111111111=29121010000000000000"},
      {"Credit Card", ";4111111111111111=29121010000000000000?", "4111111111111111=29121010000000000000"},
      {"Gift Card", ";6050110000001234=4912?", "6050110000001234=4912"},
  };
  // Gives each pass its own invoice number, since the two credit passes otherwise repeat the same
  // card and amount.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swipe);
    // runCard adds to the list, so it is emptied to keep the count at one per pass.
    sent.clear();
    if (std::string(c.kind) == "Gift Card") {
      // The account number is left empty and the swipe is set afterwards, which makes the swipe
      // the only source of the card.
      giftCard("Issue", "10.00", "", std::to_string(++n));
      CARDMOD.CardSwipe = c.swipe;
      Script s;
      // No digits follow the hyphen here: the notice does not take the last four from the swipe.
      s.expectMessage("COMPLETED||" + cur("10.00") + " was added to the Gift Card.||Gift Card - |New Card Balance: " + cur("10.00"))
          .answer(BUTTON::OK);
      runCard(s, &sent);
    } else {
      keyedCredit("Sale", "3.00", "", std::to_string(++n));
      CARDMOD.CardSwipe = c.swipe;
      Script s;
      s.expectWindow("Credit Card Approval").press("?OK");
      runCard(s, &sent);
    }
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(has(sent[0], "\t\t<Account>\r\n\t\t\t<Track2>" + c.track2 + "</Track2>\r\n\t\t</Account>"));
    // Track two replaces the account number in the message; the two are not sent together.
    EXPECT_FALSE(has(sent[0], "<AcctNo>"));
    EXPECT_FALSE(GLO.REFNO.blank());
    EXPECT_TRUE(CARDMOD.CardSwipe.blank()) << "the swipe is wiped after the call";
  }
}

// The name must match in case, and the value lies between the first opening tag and a closing tag
// after it. A missing, self-closed or unclosed element gives an empty text, as does a closing tag
// that comes first. Entities are turned back into characters, and a value of sixty digits is cut
// to fifty.
TEST(ReplyTagTest, ReadsTheFirstElementOfItsName) {
  struct Case {
    const char* reply;
    const char* value;
  } cases[] = {
      {"<a><RefNo>123</RefNo></a>", "123"},
      {"<RefNo></RefNo>", ""},
      {"<RefNo/>", ""},
      {"<refno>1</refno>", ""},
      {"</RefNo>1<RefNo>", ""},
      {"<RefNo>1", ""},
      {"<RefNo>A&amp;B &lt;C&gt;</RefNo>", "A&B <C>"},
      {"<RefNo>1</RefNo><RefNo>2</RefNo>", "1"},
      {"<RefNo>123456789012345678901234567890123456789012345678901234567890</RefNo>",
       "12345678901234567890123456789012345678901234567890"},
  };
  for (const Case& c : cases) EXPECT_EQ(ar::replyTag(c.reply, "RefNo"), c.value) << c.reply;
}

}  // namespace
}  // namespace processortest
