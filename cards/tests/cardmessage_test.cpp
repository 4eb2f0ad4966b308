// The card notice and the voice authorisation window, as a user sees and answers them.
#include <gtest/gtest.h>

#include "cards/tests/processor_company.h"
#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace processortest {
namespace {

using namespace crv;
using namespace crv::ui;

class CardWindowsTest : public ::testing::Test {
 protected:
  CardCompany co;
};

TEST_F(CardWindowsTest, VoiceAuthorisationKeepsTheCodeOnOkAndBlanksItOnCancel) {
  struct Case {
    const char* button;
    int key;
    const char* result;
  } cases[] = {{"?OK", 0, "123456"}, {"?Cancel", 0, ""}, {"", KEY::F10, "123456"}, {"", KEY::F9, ""}};
  // The two ways to accept, OK and F10, must keep the typed code, and the two ways to leave,
  // Cancel and F9, must blank it. A key of 0 means that the case presses its button instead.
  for (const Case& c : cases) {
    // Blanked in each round, so a code kept by the round before cannot pass for this one's result.
    GLO.AUTHCODE = "";
    Script s;
    s.expectWindow("Voice Authorization").type("?GLO:AuthCode", "123456");
    if (c.key != 0) s.key(c.key);
    else s.press(c.button);
    runWithScript(s, [] { abc::openProcedure("GetVoiceAuth"); });
    EXPECT_EQ(GLO.AUTHCODE.clip(), c.result) << c.button;
  }
}

TEST_F(CardWindowsTest, ApprovalShowsTheReferenceAndDeclineOnlyTheAmount) {
  DECIMALVARIABLE = Decimal::fromText("1234.50");
  GLO.REFNO = "0000123456";
  GLO.AUTHCODE = "A1B2C3";
  // Kind 1 is the approval: the reference and the code are shown and the decline message is
  // hidden.
  ar::CARDMOD.CardNoticeKind = 1;
  {
    Script s;
    s.expectWindow("Credit Card Approval")
        .expectText("?GLO:REFNO", "0000123456")
        .expectText("?GLO:AuthCode", "A1B2C3")
        .expect("?DECLINEMESSAGE", PROP::Hide, true)
        .press("?OK");
    runWithScript(s, [] { abc::openProcedure("CardMessage"); });
  }
  // The kind is all that changes. The reference and the code are still filled in, so when they are
  // hidden below it is the notice kind that hides them and not a blank value. The amount field is
  // hidden too, as the decline texts carry the amount themselves.
  ar::CARDMOD.CardNoticeKind = 0;
  Script s;
  s.expectWindow("Credit Card Approval")
      .expectText("?DECLINEMESSAGE", "This transaction in the amount of " + cur("1234.50") + " was declined by the server.")
      .expectText("?DECLINEMESSAGE1", "Amount: " + cur("1234.50"))
      .expect("?GLO:REFNO", PROP::Hide, true)
      .expect("?GLO:AuthCode", PROP::Hide, true)
      .expect("?DECIMALVARIABLE", PROP::Hide, true)
      .press("?OK");
  runWithScript(s, [] { abc::openProcedure("CardMessage"); });
}

}  // namespace
}  // namespace processortest
