// The second processor's card transaction and the gateway's test sale, against the
// simulated processor and gateway of the company's folder.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cards/tests/processor_company.h"
#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/components/cards/easyintegrator.h"
#include "platform/components/cards/paymentportal.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace processortest {
namespace {

using namespace crv;
using namespace crv::ui;

// Drives ProcessCardTransaction2 through globals: the transaction kind goes in ReportFilter, the
// amount in DECIMALVARIABLE, and the results come back in GLO. The card is presented to the
// simulated EasyIntegrator beforehand, not passed with the call. The two gateway tests at the end
// open ProcessCardTransaction3 instead and read the PaymentPortal journal.
class SecondProcessorCallTest : public ::testing::Test {
 protected:
  CardCompany co;

  // Kind and amount are set anew on each call because the procedure changes them: it blanks
  // ReportFilter, and a declined transaction leaves the amount at 0.00. The default script is
  // empty, for calls that should show the user nothing.
  void call(const char* kind, const char* amount, Script s = Script()) {
    ReportFilter = kind;
    DECIMALVARIABLE = Decimal::fromText(amount);
    runWithScript(s, [] { abc::openProcedure("ProcessCardTransaction2"); });
  }
  std::vector<cards::sim::JournalEntry> journal() const {
    return cards::sim::journal(cards::EasyIntegrator::state(co.company.dir()));
  }
};

TEST_F(SecondProcessorCallTest, ApprovedSaleAndItsReversal) {
  USERID = "ABC";
  // Of these twelve digits the first eight are masked and the last four kept; four question marks
  // in front bring the result to sixteen characters.
  cards::EasyIntegrator::PresentCard("411111111111");
  call("Credit Card", "25.00");
  const auto j = journal();
  ASSERT_EQ(j.size(), 1U);
  EXPECT_EQ(GLO.AcqRefData.clip(), j[0].refNo);
  EXPECT_EQ(GLO.REFNO.clip(), j[0].refNo) << "the whole reference, not its first 16 characters";
  EXPECT_GT(j[0].refNo.size(), 16U);
  EXPECT_EQ(GLO.AUTHCODE.clip(), j[0].authCode);
  EXPECT_EQ(GLO.CARDNUMBER.clip(), "????XXXXXXXX1111") << "a 12-character account is filled to 16";
  EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal::fromText("25.00"));
  EXPECT_TRUE(ReportFilter.blank());

  // Copied now, since the reversal overwrites the same global with its own id.
  const std::string sale = GLO.AcqRefData.clip();
  // Only the kind and the amount are set for the reversal; the reference globals are still as the
  // sale left them.
  call("GenericVoid", "25.00");
  EXPECT_FALSE(GLO.REFNO.blank());
  EXPECT_NE(GLO.AcqRefData.clip(), sale) << "the reversal's own id replaces the sale's";
  EXPECT_EQ(GLO.REFNO.clip(), GLO.AcqRefData.clip());
  EXPECT_TRUE(journal().at(0).voided);

  cards::EasyIntegrator::PresentCard("41111111111111111111");
  call("Credit Card", "3.00");
  EXPECT_EQ(GLO.CARDNUMBER.clip(), "XXXXXXXXXXXX1111") << "a 20-character account gives its last 16";
}

// Two sorts of failure differ in the amount they leave. A transaction that was sent and refused
// sets it to 0.00, while one that was never sent leaves the caller's 25.00 alone. The reference,
// authorisation code and kind end up blank in both.
TEST_F(SecondProcessorCallTest, NothingApprovedLeavesNoReference) {
  struct Case {
    const char* name;
    const char* kind;
    const char* card;
    bool offline;
    const char* amountAfter;
  } cases[] = {
      {"declined", "Credit Card", "4000000000000002", false, "0.00"},
      {"gift card not issued", "Gift Card", "6050110000009999", false, "0.00"},
      {"debit card: nothing sent", "Debit Card", "4111111111111111", false, "25.00"},
      {"no server: nothing sent", "Credit Card", "4111111111111111", true, "25.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on each pass, online as well as offline, so that no case depends on the one before it.
    cards::sim::setOffline(cards::EasyIntegrator::state(co.company.dir()), c.offline);
    cards::EasyIntegrator::PresentCard(c.card);
    // Old values in both fields show that the procedure clears them itself and does not merely
    // leave them blank.
    GLO.REFNO = "STALE";
    GLO.AUTHCODE = "STALE";
    Script s;
    // Only the offline case tells the user anything; the other three run against an empty script.
    if (c.offline)
      s.expectMessage("Communication was not successful. The network|may be down so try again later. (Error:10061)")
          .answer(BUTTON::OK);
    call(c.kind, "25.00", s);
    EXPECT_TRUE(GLO.REFNO.blank());
    EXPECT_TRUE(GLO.AUTHCODE.blank());
    EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal::fromText(c.amountAfter));
    EXPECT_TRUE(ReportFilter.blank());
    cards::EasyIntegrator::PresentCard("");
  }
  // Refused transactions are not journaled either, although two of these cases did reach the
  // processor.
  EXPECT_TRUE(journal().empty());
}

// The card's balance goes 20.00, then 25.00 after the reload, then 1.00 after the sale of 24.00,
// so the sale of 2.00 is refused.
TEST_F(SecondProcessorCallTest, GiftCardIssueReloadAndBalance) {
  call("Gift Card Issue", "20.00");
  EXPECT_FALSE(GLO.REFNO.blank());
  call("Gift Card Reload", "5.00");
  EXPECT_FALSE(GLO.REFNO.blank());
  call("Gift Card", "24.00");
  EXPECT_FALSE(GLO.REFNO.blank());
  call("Gift Card", "2.00");
  EXPECT_TRUE(GLO.REFNO.blank()) << "one dollar left";
  // Here a balance inquiry fills the reference that the refused sale left blank, whereas the first
  // processor's inquiry leaves the reference untouched.
  call("Gift Card Balance", "0");
  EXPECT_FALSE(GLO.REFNO.blank());
  const auto j = journal();
  // Issue, reload and the approved sale make three entries; the refused sale and the balance
  // inquiry add none.
  ASSERT_EQ(j.size(), 3U);
  EXPECT_EQ(j[0].tranCode, "GiftIssue");
  EXPECT_EQ(j[1].tranCode, "GiftAddValue");
}

TEST_F(SecondProcessorCallTest, GatewayTestSaleSendsTheSaleAmountUnderTheSaleNumber) {
  // The gateway sale takes its account from these settings in the company's folder; without them
  // it is answered with a credentials error, as the next test shows.
  PUTINI("Quillon Corvane", "Gateway Transcenter ID", "7342", co.company.file("QYSetup.ini"));
  PUTINI("Quillon Corvane", "Gateway ID", "test-gateway-id", co.company.file("QYSetup.ini"));
  struct Case {
    const char* amount;
    const char* total;
  } cases[] = {{"42.10", "42.10"}, {"0", "0.00"}};
  int n = 0;
  for (const Case& c : cases) {
    // The trailing blanks must not reach the gateway: the invoice number journaled is S100, a
    // hyphen and four digits.
    ar::CARDMOD.CardInvoiceNo = "S100  ";
    DECIMALVARIABLE = Decimal::fromText(c.amount);
    // The simulated gateway numbers its sales from 1001, and the authorisation code follows from
    // that number. The expected replies therefore hold only if the cases run in this order on a
    // fresh company: 1001, then 1002.
    const std::string ref = std::to_string(1001 + n++);
    Script s;
    s.expectMessage("Finished . . . DoCCPayment")
        .answer(BUTTON::OK)
        .expectMessage("Finished . . . get_auth_response")
        .answer(BUTTON::OK)
        .expectMessage("XMLResponse=<?xml version=\"1.0\"?><RESPONSE><FIELDS><FIELD KEY=\"status\">1</FIELD><FIELD "
                       "KEY=\"auth_code\">" +
                       cards::sim::authorisationFor(ref) + "</FIELD><FIELD KEY=\"total\">" + c.total +
                       "</FIELD><FIELD KEY=\"error\"></FIELD></FIELDS></RESPONSE>")
        .answer(BUTTON::OK)
        .expectMessage("Done . . . ")
        .answer(BUTTON::OK);
    runWithScript(s, [] { abc::openProcedure("ProcessCardTransaction3"); });
  }
  const auto j = cards::sim::journal(cards::PaymentPortal::state(co.company.dir()));
  ASSERT_EQ(j.size(), 2U);
  EXPECT_TRUE(std::regex_match(j[0].invoiceNo, std::regex("S100-[0-9]{4}"))) << j[0].invoiceNo;
  // A sale of zero is approved and journaled like the other, with its total written as 0.00.
  EXPECT_EQ(j[1].cents, 0);
}

TEST_F(SecondProcessorCallTest, GatewayWithoutTheTestAccountSaysSo) {
  DECIMALVARIABLE = Decimal::fromText("5.00");
  Script s;
  // The same four messages appear as for an approved sale. Only the reply inside the third tells
  // of the failure: status 0, no authorisation code and an error text.
  s.expectMessage("Finished . . . DoCCPayment")
      .answer(BUTTON::OK)
      .expectMessage("Finished . . . get_auth_response")
      .answer(BUTTON::OK)
      .expectMessage("XMLResponse=<?xml version=\"1.0\"?><RESPONSE><FIELDS><FIELD KEY=\"status\">0</FIELD><FIELD "
                     "KEY=\"auth_code\"></FIELD><FIELD KEY=\"total\">5.00</FIELD><FIELD KEY=\"error\">Invalid gateway "
                     "credentials</FIELD></FIELDS></RESPONSE>")
      .answer(BUTTON::OK)
      .expectMessage("Done . . . ")
      .answer(BUTTON::OK);
  runWithScript(s, [] { abc::openProcedure("ProcessCardTransaction3"); });
}

}  // namespace
}  // namespace processortest
