/*
 * Checks the functions that tidy typed text into its display form: phone numbers, zip codes,
 * currency amounts and account numbers. Their common rule is that text which does not fit a known
 * form comes back as typed, so an unusual entry is not damaged. The account editor takes its
 * segment sizes from the stored company settings, so its last test needs a database.
 */
#include "platform/suite/crvmisc/editors.h"

#include <gtest/gtest.h>

#include "platform/db/file.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/tests/company.h"

namespace {

using namespace crv;

struct TextCase {
  const char* typed;
  const char* shown;
};

TEST(Editors, PhoneNumbersTakeTheDisplayFormOnlyWhenTheyAreWhole) {
  // Ten or seven digits are formatted once blanks and punctuation are taken out; an extension, a
  // leading plus, eleven digits or letters leave the text as typed.
  const TextCase cases[] = {
      {"5551234567", "(555) 123-4567"},   {" 555.123.4567 ", "(555) 123-4567"}, {"(555)123-4567", "(555) 123-4567"},
      {"1234567", "123-4567"},            {"555-1234 x12", "555-1234 x12"},    {"+44 20 7946 0958", "+44 20 7946 0958"},
      {"15551234567", "15551234567"},     {"555-CALL", "555-CALL"},            {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(EDITPHONENUM(c.typed), c.shown) << c.typed;
}

TEST(Editors, ZipCodes) {
  // Nine digits split five and four, and a Canadian code gets capitals and a blank after its third
  // character; other forms stay as typed.
  const TextCase cases[] = {
      {"12345", "12345"},     {"123456789", "12345-6789"}, {"12345 6789", "12345-6789"}, {" 12345-6789", "12345-6789"},
      {"k1a0b1", "K1A 0B1"},  {"K1A 0B1", "K1A 0B1"},     {"1234", "1234"},             {"SW1A 1AA", "SW1A 1AA"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(EDITZIPCODE(c.typed), c.shown) << c.typed;
}

TEST(Editors, CurrencyTextAndCurrencyPicture) {
  EXPECT_EQ(EDITCURRENCY(1234.5, "Amount", ""), "$1,234.50");
  // The amount is made from text because a binary double cannot hold 0.755 exactly, and the test
  // needs a true half cent.
  EXPECT_EQ(EDITCURRENCY(Decimal::fromText("-0.755"), "Amount", ""), "-$0.76") << "cents, half away from zero";
  EXPECT_EQ(EDITCURRENCY(Decimal::fromText("1234567890.10"), "Amount", ""), "$1,234,567,890.10");
  EXPECT_EQ(EDITCURRENCY(0, "Amount", ""), "$0.00");
  const Dec<11, 2> amount = Decimal::fromText("10.00");
  EXPECT_EQ(EDITCURRENCY(amount, "Amount", ""), "$10.00");

  // Both orders the callers use; the answer is a picture the formatter reads.
  EXPECT_EQ(EDITCURRENCY(0, "n$18.2", "Token"), "@n-$18.2");
  EXPECT_EQ(EDITCURRENCY(0, "Token", "n$15.2"), "@n-$15.2");
  EXPECT_EQ(EDITCURRENCY(0, "Token", ""), "@n-$18.2");
  const std::string picture = EDITCURRENCY(0, "n$18.2", "Token").clip();
  // The result has 19 characters: nine blanks and the ten of -$1,234.50.
  EXPECT_EQ(FORMAT(Decimal::fromText("-1234.5"), picture), "         -$1,234.50") << "the $ comes on top of 18";
}

TEST(Editors, AccountsFollowTheSegmentSizes) {
  struct Case {
    const char* typed;
    int s1, s2, s3;
    const char* shown;
  };
  // Zeros are filled in on different sides. In 1010-1 the typed segment 1 is filled on the left to
  // 01, while the undivided 10101 is cut after four digits and its remaining 1 is filled on the
  // right to 10. Sizes of zero mean no format, so only the outer blanks go.
  const Case cases[] = {
      {"1010", 4, 2, 0, "1010-00"},      {"101001", 4, 2, 0, "1010-01"},   {"1010-1", 4, 2, 0, "1010-01"},
      {"1010.01", 4, 2, 0, "1010-01"},   {"1010 1 2", 4, 2, 2, "1010-01-02"}, {"10101", 4, 2, 2, "1010-10-00"},
      {"101", 4, 2, 0, "101"},           // shorter than the first segment: as typed
      {"1010-123", 4, 2, 0, "1010-123"}, // a segment too long
      {"1010-1-1", 4, 2, 0, "1010-1-1"}, // more segments than the format has
      {"CASH", 4, 2, 0, "CASH"},         {" 1010 ", 0, 0, 0, "1010"},   {"12345678901", 6, 5, 3, "12345678901"},
      {"123456", 6, 5, 3, "123456"},     // 16 characters formatted: longer than an account holds
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatAccountNumber(c.typed, c.s1, c.s2, c.s3), c.shown) << c.typed << " " << c.s1 << c.s2 << c.s3;
}

TEST(Editors, EditAccountNumReadsTheCompanyFormat) {
  crvtest::TempCompany company;
  EXPECT_EQ(EDITACCOUNTNUM("1010"), "1010") << "no company settings: as typed";

  ASSERT_TRUE(db::OPEN(SYSTEMS));
  db::CLEAR(SYS);
  SYS.Segment1Digits = 4;
  SYS.Segment2Digits = 2;
  ASSERT_TRUE(db::ADD(SYSTEMS));
  SYS.Segment1Digits = 9;  // settings being edited in a form are not what the editor reads
  // SYS now holds 9, so the sizes 4 and 2 can only have come from the stored row.
  EXPECT_EQ(EDITACCOUNTNUM("1010-1"), "1010-01");
  EXPECT_EQ(SYS.Segment1Digits, 9) << "the caller's buffer is left alone";
}

}  // namespace
