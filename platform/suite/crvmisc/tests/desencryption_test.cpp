/*
 * Checks DES_ENCRYPTION together with the choice of its key file. Three key texts and a mode go in
 * with the data: mode 1 enciphers and mode 0 deciphers. The tests cover the default Company.key in
 * the data folder, another file named by the CardKeyFile setting, and no file at all, where the
 * answer is blanks and the user gets a message.
 */
#include "platform/suite/crvmisc/desencryption.h"

#include <gtest/gtest.h>

#include "platform/components/crypto/keys.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

class DesEncryption : public ::testing::Test {
 protected:
  // Forgetting the key on both sides of a test makes it look for its own company's key file.
  void SetUp() override { forgetCardKey(); }
  void TearDown() override { forgetCardKey(); }
  crvtest::TempCompany company;
};

// True for an empty text as well, since no other character is found in it.
bool digitsOnly(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

TEST_F(DesEncryption, RoundTripsCardNumbersAndExpiriesWithTheCompanyKeyFile) {
  crypto::createKeyFile(company.file("Company.key"));
  EXPECT_EQ(cardKeyFile(), company.file("Company.key"));
  struct Case {
    const char* k1;
    const char* k2;
    const char* k3;
    const char* data;
  };
  const Case cases[] = {
      {"01/05/26", "17:30:15", "SER01...", "4111111111111111"},  // card number: D, T, S
      {"SER01...", "01/05/26", "17:30:15", "26....07"},          // expiry: S, D, T
      {"01/05/26", "17:30:15", "SER01...", "5454545454545454"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string sealed = DES_ENCRYPTION(c.k1, c.k2, c.k3, 1, c.data);
    // The result is as long as the input, so it fits the same fixed-width field.
    EXPECT_EQ(sealed.size(), std::string(c.data).size());
    EXPECT_NE(sealed, c.data);
    // The expiry text contains dots, so only the card numbers are held to the digits rule.
    if (digitsOnly(c.data)) {
      EXPECT_TRUE(digitsOnly(sealed)) << "a card number stays digits: " << sealed;
    }
    EXPECT_EQ(DES_ENCRYPTION(c.k1, c.k2, c.k3, 0, sealed), c.data);
    // Only the third text differs here, which shows that it takes part in the key.
    EXPECT_NE(DES_ENCRYPTION(c.k1, c.k2, "SER02...", 0, sealed), c.data) << "other key texts read something else";
  }
  // A mode other than 0 or 1 answers blanks of the data's length, not the data itself.
  EXPECT_EQ(DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 7, "4111111111111111"), std::string(16, ' '));
}

TEST_F(DesEncryption, TheSettingNamesAnotherKeyFile) {
  crypto::createKeyFile(company.file("Company.key"));
  const std::string first = DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 1, "4111111111111111");
  crypto::createKeyFile(company.file("other.key"));
  ASSERT_TRUE(PUTINI("Quillon Corvane", "CardKeyFile", company.file("other.key"), company.file("QYSetup.ini")));
  // The key is not forgotten in between, so DES_ENCRYPTION has to notice the changed setting by
  // itself.
  const std::string second = DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 1, "4111111111111111");
  EXPECT_NE(first, second) << "enciphered under the other key";
  EXPECT_EQ(DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 0, second), "4111111111111111");
  ASSERT_TRUE(PUTINI("Quillon Corvane", "CardKeyFile", "Company.key", company.file("QYSetup.ini")));
  EXPECT_EQ(cardKeyFile(), company.file("Company.key")) << "a relative name is inside the data folder";
  // The first text was enciphered under Company.key, so reading it proves that the switch back
  // took effect too.
  EXPECT_EQ(DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 0, first), "4111111111111111");
}

TEST_F(DesEncryption, WithoutAKeyFileNothingIsHandedBackAndTheUserIsToldOnce) {
  Script s;
  // One message is expected for the two calls below: the second must fail without asking again.
  s.expectMessage("Card data cannot be enciphered or deciphered: key file " + company.file("Company.key") +
                      " cannot be opened: No such file or directory.||Ask your administrator to restore the card "
                      "data key file.",
                  "Card Data Key", ICON::Exclamation)
      .answer(BUTTON::OK);
  std::string first, second;
  runWithScript(s, [&] {
    first = DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 1, "4111111111111111");
    second = DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 0, "26....07");
  });
  EXPECT_EQ(first, std::string(16, ' ')) << "never the clear number as if enciphered";
  // The blanks follow the length of the input, here eight for an expiry text.
  EXPECT_EQ(second, std::string(8, ' '));
  // The failure is also left in ERRORCODE for a caller that wants the reason.
  EXPECT_EQ(ERRORCODE(), Err::AccessDenied);

  // Once the key file is there it is used without asking anyone to restart.
  crypto::createKeyFile(company.file("Company.key"));
  const std::string sealed = DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 1, "4111111111111111");
  EXPECT_EQ(DES_ENCRYPTION("01/05/26", "17:30:15", "SER01...", 0, sealed), "4111111111111111");
}

}  // namespace
