// The card number of a gift-card line's transaction record, with the company's key file.
#include "platform/suite/crvmisc/giftlinekeys.h"

#include <gtest/gtest.h>

#include "platform/components/crypto/keys.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/suite/testing/company.h"

namespace crv {
namespace {

class GiftLineKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetCardKey();
    GLO.SERIAL = "QY123";
  }
  void TearDown() override {
    forgetCardKey();
    GLO.SERIAL = "";
  }
  TestCompany company{"giftlinekeys"};
};

TEST_F(GiftLineKeysTest, TheNumberReadsBackUnderItsOwnStampOnly) {
  crypto::createKeyFile(company.file("Company.key"));
  const std::string stamp = giftLineStamp(DATE(12, 1, 2026), Time(15 * 360000 + 1));
  ASSERT_EQ(stamp, "12/01/2615:00:00");
  const std::string enciphered = encipherGiftLineCard(stamp, "6050110000001234");
  ASSERT_EQ(enciphered.size(), 16U);
  EXPECT_NE(enciphered, "6050110000001234");

  // date+time, reference, authorisation, invoice number, card number, acquirer data
  std::string record = stamp + std::string(48, ' ') + enciphered + "ACQ-DATA";
  record.replace(16, 6, "REF123");
  EXPECT_EQ(giftLineCardNumber(record), "6050110000001234");

  record[15] = '1';  // another second: another key
  EXPECT_NE(giftLineCardNumber(record), "6050110000001234");
}

TEST_F(GiftLineKeysTest, WithoutAKeyNothingIsKeptInTheClear) {
  const std::string enciphered = encipherGiftLineCard(giftLineStamp(DATE(12, 1, 2026), Time(1)), "6050110000001234");
  EXPECT_EQ(enciphered, std::string(16, ' '));
}

}  // namespace
}  // namespace crv
