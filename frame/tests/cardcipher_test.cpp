// Card data enciphered in card rows and gift-card lines, with the company's key file.
#include "frame/cardcipher.h"

#include <gtest/gtest.h>

#include "platform/components/crypto/keys.h"
#include "platform/suite/crvdata/cs.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/suite/testing/company.h"

namespace crv::ar {
namespace {

class CardCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A key held over from another test would break WithoutAKeyNothingIsKeptInTheClear, so it is
    // dropped before and after each test. The company is a member and already exists when SetUp
    // runs.
    forgetCardKey();
    GLO.SERIAL = "QY123";
  }
  void TearDown() override {
    forgetCardKey();
    GLO.SERIAL = "";
  }
  TestCompany company{"cardcipher"};
};

TEST_F(CardCipherTest, KeyTexts) {
  EXPECT_EQ(cardDateKey(DATE(5, 7, 2027)), "05/07/27");
  // Times count hundredths of a second with midnight as 1: 360000 to the hour, 6000 to the minute,
  // 100 to the second.
  EXPECT_EQ(cardTimeKey(Time(9 * 360000 + 5 * 6000 + 3 * 100 + 1)), "09:05:03");
  // Always eight characters: a shorter serial is filled up with #, a longer one is cut.
  EXPECT_EQ(installationKey(), "QY123###");
  GLO.SERIAL = "LONGSERIAL01";
  EXPECT_EQ(installationKey(), "LONGSERI");
}

TEST_F(CardCipherTest, AuthorisationRowsReadBackOnlyWithTheirOwnDateAndTime) {
  crypto::createKeyFile(company.file("Company.key"));
  CLEAR(CSAB);
  // Date and time go into the key, so both are set before the card is enciphered.
  CSAB.Date = DATE(3, 14, 2026);
  CSAB.Time = Time(10 * 360000 + 1);
  encipherAuthCard("4111111111111111", "5", "27");
  EXPECT_NE(CSAB.CardNumber.clip(), "4111111111111111");
  EXPECT_EQ(CSAB.CardNumber.clip().size(), 16U);
  EXPECT_EQ(authCardNumber(), "4111111111111111");
  std::string month, year;
  authExpiry(month, year);
  EXPECT_EQ(month, "05");
  EXPECT_EQ(year, "27");
  // Deciphers the stored field directly to show its layout: year, four dots, month, with the month
  // "5" padded to "05".
  EXPECT_EQ(DES_ENCRYPTION(installationKey(), cardDateKey(CSAB.Date), cardTimeKey(CSAB.Time), 0, CSAB.ExpDate.str()),
            "27....05");

  CSAB.Time = Time(10 * 360000 + 101);  // one second later: another key
  EXPECT_NE(authCardNumber(), "4111111111111111");
}

TEST_F(CardCipherTest, GiftLineCardNumberSitsInItsRecord) {
  crypto::createKeyFile(company.file("Company.key"));
  const std::string stamp = giftLineStamp(DATE(12, 1, 2026), Time(15 * 360000 + 1));
  ASSERT_EQ(stamp, "12/01/2615:00:00");
  const std::string enciphered = encipherGiftLineCard(stamp, "6050110000001234");
  ASSERT_EQ(enciphered.size(), 16U);
  EXPECT_NE(enciphered, "6050110000001234");
  // The stamp and three blank fields of 16 make 64 characters, so the enciphered number starts at
  // offset 64. Replacing four blanks with "1001" keeps that length, and the stamp needed for
  // reading back is taken from the record itself.
  std::string record = stamp + std::string(16, ' ') + std::string(16, ' ') + std::string(16, ' ');
  record.replace(16, 4, "1001");
  record += enciphered + "ACQ-DATA";
  EXPECT_EQ(giftLineCardNumber(record), "6050110000001234");
}

TEST_F(CardCipherTest, WithoutAKeyNothingIsKeptInTheClear) {
  CLEAR(CSAB);
  CSAB.Date = DATE(3, 14, 2026);
  CSAB.Time = Time(1);
  encipherAuthCard("4111111111111111", "05", "27");
  EXPECT_TRUE(CSAB.CardNumber.blank());
  EXPECT_TRUE(CSAB.ExpDate.blank());
}

}  // namespace
}  // namespace crv::ar
