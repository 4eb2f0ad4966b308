/*
 * Checks the texts that card data is enciphered under and the card helpers built on them. The
 * date, time and serial are first turned into fixed-width key texts, then a number and an expiry
 * are enciphered and read back under the same stamp. The serial comes from the global GLO.SERIAL,
 * and the key from a file made anew for each test.
 */
#include "platform/suite/crvmisc/cardkeys.h"

#include <gtest/gtest.h>

#include "platform/components/crypto/keys.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/suite/crvmisc/tests/company.h"

namespace {

using namespace crv;

class CardKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key is forgotten before and after a test, so that none works with a key loaded from
    // another test's folder.
    forgetCardKey();
    crypto::createKeyFile(company.file("Company.key"));
    GLO.SERIAL = "SER01";
  }
  void TearDown() override {
    forgetCardKey();
    GLO.SERIAL = "";
  }
  crvtest::TempCompany company;
};

TEST_F(CardKeys, KeyTextsAreTheRowStampAndTheSerialFilledOut) {
  const Date d = DATE(5, 7, 2027);
  EXPECT_EQ(cardKeyDate(d), "05/07/27");
  // Time counts hundredths of a second and midnight is 1, hence the added 1 after 9 hours, 5
  // minutes and 3 seconds.
  EXPECT_EQ(cardKeyTime(Time(9 * 360000 + 5 * 6000 + 3 * 100 + 1)), "09:05:03");
  // The serial text has eight characters: SER01 gets three dots, and a longer serial is cut.
  EXPECT_EQ(cardKeySerial(), "SER01...");
  GLO.SERIAL = "LONGSERIAL123";
  EXPECT_EQ(cardKeySerial(), "LONGSERI");
}

TEST_F(CardKeys, ExpiryTextIsYearDotsMonthZeroFilled) {
  struct Case {
    const char *year, *month, *text;
  };
  for (const Case& c : {Case{"27", "05", "27....05"}, Case{"27", "5", "27....05"}, Case{"9", "12", "09....12"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cardExpiryText(c.year, c.month), c.text);
  }
}

TEST_F(CardKeys, NumberAndExpiryComeBackWithTheSameStampOnly) {
  const Date d = DATE(5, 7, 2027);
  const Time t = Time(17 * 360000 + 1);
  const std::string number = encipherCardNumber(d, t, "4111111111111111");
  EXPECT_EQ(number.size(), 16u);
  EXPECT_NE(number, "4111111111111111");
  EXPECT_EQ(decipherCardNumber(d, t, number), "4111111111111111");
  // 100 hundredths later is the next second, which changes the time text and with it the key.
  EXPECT_NE(decipherCardNumber(d, t + 100, number), "4111111111111111");
  // A long entry (a voice authorisation's 200-character field) keeps its first 16.
  EXPECT_EQ(decipherCardNumber(d, t, encipherCardNumber(d, t, "5454545454545454999  ")), "5454545454545454");

  const std::string expiry = encipherCardExpiry(d, t, "27", "05");
  EXPECT_EQ(expiry.size(), 8u);
  EXPECT_NE(expiry, "27....05");
  const CardExpiry e = decipherCardExpiry(d, t, expiry);
  EXPECT_EQ(e.year, "27");
  EXPECT_EQ(e.month, "05");
  EXPECT_TRUE(cardKeyUsable());
  EXPECT_EQ(maskedCardNumber("4111111111111234"), "  XXXX1234");
}

TEST_F(CardKeys, RegisterReferenceIsTheNextSequenceThenTheRegister) {
  // 41 + 1 gives 42, the register follows as two digits, 07, and the result is right-aligned in
  // twelve characters.
  EXPECT_EQ(registerCardReference(41, 7), "        4207");
  EXPECT_EQ(registerCardReference(0, 12), "         112");
}

}  // namespace
