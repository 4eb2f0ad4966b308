// The card batch summary and close against the simulated processor of the company.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/tests/processor_company.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace processortest {
namespace {

using namespace crv;
using namespace crv::ui;

// Runs card sales into an open batch, then opens the ProcessCardBatch window under a script and
// checks both the figures shown and the messages sent. The sales must come before runBatch,
// because the window's first figures come from the batch as it stands when the window opens. sent
// collects what goes to the processor from the moment runBatch starts, so the messages of earlier
// sales are not in it.
class ProcessCardBatchTest : public ::testing::Test {
 protected:
  // Twenty characters, longer than the ten a card transaction keeps of an operator id, so the
  // batch messages can be seen to carry it whole.
  CardCompany co{"NIGHT-SHIFT-OPERATOR"};
  std::vector<std::string> sent;

  void sale(const char* amount, const std::string& invoice) {
    keyedCredit("Sale", amount, kVisa, invoice);
    Script s;
    s.expectWindow("Credit Card Approval").press("?OK");
    runCard(s);
    // The fatal assertion returns from this helper only, which is why the helper has to return
    // void; the test itself goes on, marked as failed.
    ASSERT_FALSE(GLO.REFNO.blank());
  }
  void runBatch(Script& s) {
    // The observer is handed a view, so the text is copied into sent to be compared after the run.
    cards::MessageObserver watch([this](std::string_view m) { sent.emplace_back(m); });
    runWithScript(s, [] { abc::openProcedure("ProcessCardBatch"); });
  }
};

TEST_F(ProcessCardBatchTest, AnEmptyBatchNeverOffersClose) {
  Script s;
  s.expectWindow("Credit Card Batch Summary")
      .expect("?CloseBatch", PROP::Disable, true)
      .expectText("?BATCHITEMCOUNT", "0")
      .press("?Close");
  runBatch(s);
}

TEST_F(ProcessCardBatchTest, SummaryAndCloseSendTheFiguresBack) {
  sale("25.00", "1");
  sale("100.50", "2");
  // The return does not go through sale(), since it ends in a completed message and not in the
  // approval window.
  keyedCredit("Return", "10.00", kVisa, "3");
  {
    Script s;
    s.expectMessage("COMPLETED||Returned " + cur("10.00") + " to Credit Card.||Credit Card Number:  ****1111").answer(BUTTON::OK);
    runCard(s);
  }
  Script s;
  // Purchases are 25.00 + 100.50 = 125.50, less the return of 10.00 gives 115.50 net over three
  // items. After the close the same window drops to zero and disables its button without being
  // reopened.
  s.expectWindow("Credit Card Batch Summary")
      .expect("?CloseBatch", PROP::Disable, false)
      .expectText("?CREDITPURCHASECOUNT", "2")
      .expectText("?CREDITPURCHASEAMOUNT", "125.50")
      .expectText("?CREDITRETURNCOUNT", "1")
      .expectText("?CREDITRETURNAMOUNT", "10.00")
      .expectText("?BATCHITEMCOUNT", "3")
      .expectText("?NETBATCHTOTAL", "115.50")
      .press("?CloseBatch")
      .expectMessage("This batch of card transactions has been successfully closed,|Mercury Payment Systems will now process "
                     "the payments.",
                     "Batch is Closed")
      .answer(BUTTON::OK)
      .expect("?CloseBatch", PROP::Disable, true)
      .expectText("?NETBATCHTOTAL", "0.00")
      .expectText("?CREDITPURCHASECOUNT", "0")
      .expectText("?CREDITRETURNAMOUNT", "0.00")
      .press("?Close");
  runBatch(s);
  EXPECT_EQ(cards::openBatch(co.company.dir()), 2);
  // The summary request comes first and the close second. The zeros shown after the close cost no
  // third message.
  ASSERT_EQ(sent.size(), 2U);
  for (const std::string& m : sent)
    EXPECT_NE(m.find("\t\t<OperatorID>NIGHT-SHIFT-OPERATOR</OperatorID>\r\n"), std::string::npos) << "sent whole";
  // Tabs, line ends and field order are part of the comparison. The close names batch 1, the one
  // it closes, while the open batch has already moved on to 2.
  EXPECT_NE(sent[1].find("\t\t<TranCode>BatchClose</TranCode>\r\n\t\t<BatchNo>1</BatchNo>\r\n\t\t<BatchItemCount>3</BatchItemCount>\r\n"
                         "\t\t<NetBatchTotal>115.50</NetBatchTotal>\r\n"),
            std::string::npos);
  EXPECT_TRUE(sent[1].ends_with("<DebitReturnAmount>0.00</DebitReturnAmount>\r\n\t</Admin>\r\n</TStream>"));
}

TEST_F(ProcessCardBatchTest, TheCloseRepeatsTheAmountsAsTheSummaryWroteThem) {
  // With padding on, the summary writes 25.00 as +000025.00. The window shows the plain amount,
  // but the close has to return the text as it was received.
  cards::setPaddedSummaryAmounts(co.company.dir(), true);
  sale("25.00", "1");
  Script s;
  s.expectWindow("Credit Card Batch Summary")
      .expectText("?NETBATCHTOTAL", "25.00")
      .press("?CloseBatch")
      .expectMessage("This batch of card transactions has been successfully closed,|Mercury Payment Systems will now process "
                     "the payments.")
      .answer(BUTTON::OK)
      .press("?Close");
  runBatch(s);
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_NE(sent[1].find("<NetBatchTotal>+000025.00</NetBatchTotal>"), std::string::npos) << sent[1];
  EXPECT_NE(sent[1].find("<DebitReturnAmount>+000000.00</DebitReturnAmount>"), std::string::npos);
  EXPECT_EQ(cards::openBatch(co.company.dir()), 2);
}

TEST_F(ProcessCardBatchTest, ARefusedCloseKeepsTheSummary) {
  sale("25.00", "1");
  Script s;
  // The window read one item of 25.00. The second sale raises the processor's batch to two items,
  // so the close sends outdated totals and is refused; the window keeps its old figures and the
  // button stays enabled.
  s.expectWindow("Credit Card Batch Summary")
      .expectText("?BATCHITEMCOUNT", "1")
      .run([this] { sale("5.00", "2"); })  // another sale while the window is open
      .press("?CloseBatch")
      .expectMessage("Problem Encountered - Batch has not been Closed.", "Batch Totals Mismatch")
      .answer(BUTTON::OK)
      .expectText("?BATCHITEMCOUNT", "1")
      .expect("?CloseBatch", PROP::Disable, false)
      .press("?Close");
  runBatch(s);
  // A refused close leaves batch 1 open.
  EXPECT_EQ(cards::openBatch(co.company.dir()), 1);
}

TEST_F(ProcessCardBatchTest, NoServerOffersNothing) {
  cards::sim::setOffline(co.processor(), true);
  Script s;
  // The message comes before the window, which still opens but with its close button disabled.
  s.expectMessage(
       "|No Processing Servers found.|||1. Check your Internet Connection.||2. Make sure DSIClientX has been installed on "
       "this computer.||3. Check your firewall, port 9000 may be blocked.",
       "Server Not Found")
      .answer(BUTTON::OK)
      .expectWindow("Credit Card Batch Summary")
      .expect("?CloseBatch", PROP::Disable, true)
      .press("?Close");
  runBatch(s);
}

}  // namespace
}  // namespace processortest
