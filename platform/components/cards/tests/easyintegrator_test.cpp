// The second processor's control and the payment gateway, simulated, with their state in a
// real folder.
#include "platform/components/cards/easyintegrator.h"
#include "platform/components/cards/paymentportal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace crv::cards {
namespace {

namespace fs = std::filesystem;

// LoadSetup accepts this text as long as the simulated processor is online; the tests below that
// need a working setup share it.
const char* kSetup =
    "<Document><Params MachineNameIP=\"cip.example\" Port=\"9010\" ScreenNumber=\"1\" ServerID=\"43871\" "
    "DisplayResultScreen=\"True\"/></Document>";

// Each test gets a folder of its own, named from the process id and the test name, so runs side by
// side do not see each other's journals or balances.
class SecondProcessorTest : public ::testing::Test {
 protected:
  SecondProcessorTest() {
    dir = fs::temp_directory_path() / ("cipsim-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would bring its old state into this
    // test.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~SecondProcessorTest() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SecondProcessorTest, SetupMustNameALiveServer) {
  EasyIntegrator c(dir);
  EXPECT_EQ(c.LoadSetup("not xml"), 10022);
  EXPECT_EQ(c.LoadSetup("<Document><Params MachineNameIP=\"cip.offline\"/></Document>"), 10061);
  c.TransFields.AmountTotal = "5.00";
  EXPECT_NE(c.CreditSale(), EasyIntegrator::Success) << "nothing goes before a setup that worked";
  EXPECT_EQ(c.LoadSetup(kSetup), EasyIntegrator::Success);
  sim::setOffline(EasyIntegrator::state(dir), true);
  // The text accepted just before is now refused, so the result depends on the state in the folder
  // as well as on the XML.
  EXPECT_EQ(c.LoadSetup(kSetup), 10061);
}

TEST_F(SecondProcessorTest, CreditSaleAndItsReversal) {
  EasyIntegrator c(dir);
  ASSERT_EQ(c.LoadSetup(kSetup), EasyIntegrator::Success);
  c.TransFields.AmountTotal = "    25.00";
  EasyIntegrator::PresentCard("411111111111");
  ASSERT_EQ(c.CreditSale(), EasyIntegrator::Success);
  // The card has twelve digits: eight are masked and the last four stay.
  EXPECT_EQ(c.ResultsFields.MaskedAccount, "XXXXXXXX1111");
  EXPECT_EQ(c.ResultsFields.UniqueTransId.size(), 20U);
  const std::string id = c.ResultsFields.UniqueTransId;

  c.TransFields.UniqueTransRef = id;
  ASSERT_EQ(c.GenericVoid(), EasyIntegrator::Success);
  EXPECT_NE(c.ResultsFields.UniqueTransId, id);
  // UniqueTransRef still names the sale, which the first void has already reversed.
  EXPECT_NE(c.GenericVoid(), EasyIntegrator::Success) << "voided once";
  const auto j = sim::journal(EasyIntegrator::state(dir));
  // One entry is the sale and one its void, so the refused second void adds none.
  ASSERT_EQ(j.size(), 2U);
  EXPECT_TRUE(j[0].voided);

  EasyIntegrator::PresentCard("4000000000000002");
  EXPECT_EQ(c.CreditSale(), 2);
}

TEST_F(SecondProcessorTest, GiftCardsIssueReloadRedeemAndBalance) {
  EasyIntegrator c(dir);
  ASSERT_EQ(c.LoadSetup(kSetup), EasyIntegrator::Success);
  c.TransFields.AmountTotal = "10.00";
  EXPECT_EQ(c.GiftRedeem(), 2) << "a card not issued";
  // The first call issues the card with 10.00 and the second adds 10.00, hence the 20.00 below.
  ASSERT_EQ(c.GiftAddValue(), EasyIntegrator::Success);
  ASSERT_EQ(c.GiftAddValue(), EasyIntegrator::Success);
  EXPECT_EQ(c.ResultsFields.ResultMessage, "APPROVED Balance 20.00");
  c.TransFields.AmountTotal = "25.00";
  // 25.00 exceeds the 20.00 held. The refusal must leave the balance whole, since redeeming 15.00
  // next has to leave exactly 5.00.
  EXPECT_EQ(c.GiftRedeem(), 2);
  c.TransFields.AmountTotal = "15.00";
  ASSERT_EQ(c.GiftRedeem(), EasyIntegrator::Success);
  // Kept before the balance call, because that call may put other values into ResultsFields.
  const std::string redeem = c.ResultsFields.UniqueTransId;
  EXPECT_EQ(c.GiftBalance(), EasyIntegrator::Success);
  EXPECT_EQ(c.ResultsFields.ResultMessage, "APPROVED Balance 5.00");
  c.TransFields.UniqueTransRef = redeem;
  ASSERT_EQ(c.GenericVoid(), EasyIntegrator::Success);
  // Voiding the redemption gives its 15.00 back to the remaining 5.00.
  EXPECT_EQ(c.ResultsFields.ResultMessage, "APPROVED Balance 20.00");
}

TEST_F(SecondProcessorTest, GatewayNeedsItsAccountAndAnswersTheTotal) {
  PaymentPortal p(dir);
  p.set("total", "12.34");
  p.set("order_id", "S100-0042");
  p.DoCCPayment();
  EXPECT_NE(p.get("get_auth_response").find("Invalid gateway credentials"), std::string::npos);
  p.set("set_transcenter_id", "1234");
  p.set("set_gateway_id", "an-id");
  p.DoCCPayment();
  const std::string r = p.get("get_auth_response");
  EXPECT_NE(r.find("<FIELD KEY=\"status\">1</FIELD>"), std::string::npos) << r;
  EXPECT_NE(r.find("<FIELD KEY=\"total\">12.34</FIELD>"), std::string::npos) << r;
  // Entry 0 already belongs to the second call, so the payment refused for lack of credentials is
  // not journalled ahead of it.
  EXPECT_EQ(sim::journal(PaymentPortal::state(dir)).at(0).invoiceNo, "S100-0042");
}

}  // namespace
}  // namespace crv::cards
