/*
 * Checks pictures in both directions: FORMAT lays numbers, dates, times and text out under a
 * picture, and DEFORMAT and the stricter deformat functions read such text back. One table of
 * number cases drives the format test, the round trip and the width check, and lends its pictures
 * to the comparison tests, so a new row is tested in all of them. The comparison tests format a
 * value as a number and again as its text and demand the same characters. Tests that depend on
 * today's date use a fixture with a fixed clock. Two further tests repeat and mix pictures, one of
 * them from eight threads, to show that lookups by picture text do not disturb each other.
 */
#include "platform/runtime/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/str.h"

namespace crv {
namespace {

// The text must not be longer than width, because the unsigned subtraction would wrap to a huge
// count. Length is counted in bytes, which equals characters for the ASCII texts used here: pad(5,
// "abc") gives two blanks and abc.
std::string pad(int width, std::string_view text) {
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}
std::string blanks(int width) { return std::string(static_cast<std::size_t>(width), ' '); }

// A fatal assertion cannot be used in a function that returns a value, so bad text is recorded as
// a failure and zero is returned to let the caller's expression finish.
Decimal dec(std::string_view text) {
  auto v = Decimal::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Decimal{});
}

// Two-digit years and "no year" depend on today; pin it.
class PictureToday : public ::testing::Test {
 protected:
  void SetUp() override { setClockOverride(dateFromYmd(2026, 3, 15), 0); }
  // Without this the fixed date would still apply to tests that run later in the same process.
  void TearDown() override { clearClockOverride(); }
};

// ---------------------------------------------------------------------------------------
// Numbers

struct NumberCase {
  // The value is kept as text so that amounts such as 0.005 reach Decimal exactly, without passing
  // through a binary real.
  const char* value;
  const char* picture;
  std::string expected;
};

// The table is built on the first call and lives until the program ends, so callers may hold the
// reference. Every row is also read back and measured by other tests, so an expected text must
// fill its picture's width exactly.
const std::vector<NumberCase>& numberCases() {
  // The size covers digits, separators, point and sign; currency text comes on top. So n$-19.2
  // takes 19 + 1 = 20 characters, and n-12.2~ DM~ takes 12 + 3 = 15. A value that does not fit
  // turns the whole width into # signs: 1000000000 in @n14.2 would need the 16 characters of
  // 1,000,000,000.00. Rounding comes before the blank-when-zero test and before the sign is
  // chosen, which is why 0.004 shows blank with b and -0.004 shows 0.00.
  static const std::vector<NumberCase> cases = {
      // amounts: leading minus, commas, two places, right-justified in the width
      {"1234.5", "@n-21.2", pad(21, "1,234.50")},
      {"-1234.5", "@n-21.2", pad(21, "-1,234.50")},
      {"0", "@n-21.2", pad(21, "0.00")},
      {"0.5", "@n10.2", "      0.50"},
      {"-1234.5", "n-19.2b", pad(19, "-1,234.50")},
      {"0", "n-19.2b", blanks(19)},
      {"0.004", "n-19.2b", blanks(19)},  // zero once rounded is blank too
      {"1234.5", "@N-15.2B", pad(15, "1,234.50")},
      // rounding half away from zero, and no negative zero
      {"0.005", "@n-15.2", pad(15, "0.01")},
      {"-0.005", "@n-15.2", pad(15, "-0.01")},
      {"-0.004", "@n-15.2", pad(15, "0.00")},
      {"2.675", "@n14.2", pad(14, "2.68")},
      {"3.14159", "@n-20.3", pad(20, "3.142")},
      {"1234.5678", "@n-20.4", pad(20, "1,234.5678")},
      {"-0.000000000000001", "@n-38.15", pad(38, "-0.000000000000001")},
      {"9.995", "@n-7.2", "  10.00"},
      // exactly fitting, and one digit too many
      {"999999999.99", "@n14.2", "999,999,999.99"},
      {"1000000000", "@n14.2", "##############"},
      {"1234567", "@n13", pad(13, "1,234,567")},
      {"255", "@n3", "255"},
      {"7", "@n3", "  7"},
      {"1000", "@n3", "###"},
      {"-12.34", "@N-7.2", " -12.34"},
      {"-123.45", "@n-7.2", "-123.45"},
      {"-1234.5", "@n-7.2", "#######"},
      {"5", "@n-2.0", " 5"},
      {"-2", "@n-2.0", "-2"},
      // fills: leading blanks or zeros or asterisks, and no grouping unless asked for
      {"12345", "@n_5", "12345"},
      {"42", "@N_5", "   42"},
      {"100", "n_6b", "   100"},
      {"0", "n_6b", blanks(6)},
      {"125.5", "n010.2", "0000125.50"},
      {"7", "n03", "007"},
      {"1234", "n03", "###"},
      {"1234.5", "n*10.2", "***1234.50"},
      // a negative value in a picture without a sign still shows its minus
      {"-42", "@n_5", "  -42"},
      {"-125.5", "n010.2", "-000125.50"},
      {"-1234.5", "@n14.2", pad(14, "-1,234.50")},
      // other group separators and decimal points
      {"-1234.5", "n-15_.2", pad(15, "-1 234.50")},
      {"1234567.5", "n-19_.2", pad(19, "1 234 567.50")},
      {"4550000", "@n9_", "4 550 000"},
      {"4550000", "@n9.", "4.550.000"},
      {"1234567.5", "@n12.`2", "1.234.567,50"},
      {"-1234.5", "@n_10`2", pad(10, "-1234,50")},
      {"12.34", "@n_6v2", "  1234"},
      // trailing and bracketed signs keep the digits in line with positive values
      {"-1234.5", "@n10.2-", " 1,234.50-"},
      {"1234.5", "@n10.2-", " 1,234.50 "},
      {"-1234.5", "n(15_.2)", pad(15, "(1 234.50)")},
      {"1234.5", "n(15_.2)", pad(15, "1 234.50 ")},
      // currency before or after, added to the size
      {"-1234.5", "n$-19.2", pad(20, "$-1,234.50")},
      {"-1234.5", "n$-18.2", pad(19, "$-1,234.50")},
      {"1234.5", "n$15.2", pad(16, "$1,234.50")},
      {"-1234.5", "n-$10.2", " -$1,234.50"},
      {"1234.5", "n$*10.2", "$***1234.50"},
      {"18", "n6.2~%~", " 18.00%"},
      {"12.5", "n4~%~", "  13%"},
      {"8.125", "n8.3~%~b", "   8.125%"},
      {"0", "n8.3~%~b", blanks(9)},
      {"-12", "n-8_~%~b", pad(9, "-12%")},
      {"0", "n-8_~%~", pad(9, "0%")},
      {"-1234.5", "n-12.2~ DM~", pad(15, "-1,234.50 DM")},
  };
  return cases;
}

TEST(PictureNumber, FormatsEveryPictureTheProceduresUse) {
  for (const auto& c : numberCases()) {
    EXPECT_EQ(FORMAT(dec(c.value), c.picture), c.expected) << c.value << " in " << c.picture;
  }
}

TEST(PictureNumber, ShownNumbersReadBackToTheRoundedValue) {
  for (const auto& c : numberCases()) {
    const std::string shown = FORMAT(dec(c.value), c.picture);
    // An overflowed value shows no digits, so there is nothing to read back.
    if (shown.find('#') != std::string::npos) continue;
    const Picture p = parsePicture(c.picture);
    // Digits beyond the picture's places are gone once shown, so the rounded value is the most
    // that can return: 3.14159 in @n-20.3 comes back as 3.142.
    const Decimal expected = dec(c.value).rounded(p.places);
    EXPECT_EQ(dec(DEFORMAT(shown, c.picture)), expected) << "[" << shown << "] " << c.picture;
    // FORMAT shows a minus even where the picture has no sign, and DEFORMAT above accepts it, but
    // the strict reader refuses it. The order matters: the lenient check must run before this
    // skip.
    if (expected.sign() < 0 && p.sign == Picture::Sign::None) continue;  // no sign to type
    const auto strict = deformatNumber(shown, c.picture);
    ASSERT_TRUE(strict.has_value()) << "[" << shown << "] " << c.picture;
    EXPECT_EQ(*strict, expected) << "[" << shown << "] " << c.picture;
  }
}

TEST(PictureNumber, EveryNumericTypeFormatsAlike) {
  EXPECT_EQ(FORMAT(1234567, "@n13"), pad(13, "1,234,567"));
  EXPECT_EQ(FORMAT(1234567L, "@n13"), pad(13, "1,234,567"));
  EXPECT_EQ(FORMAT(1234567LL, "@n13"), pad(13, "1,234,567"));
  EXPECT_EQ(FORMAT(1234567u, "@n13"), pad(13, "1,234,567"));
  EXPECT_EQ(FORMAT(static_cast<short>(-12), "@n-5"), "  -12");
  // These are the two extremes: the first value exceeds the signed 64-bit range, and the second
  // has no positive counterpart in its own type, so its digits cannot be had by simply negating
  // it.
  EXPECT_EQ(FORMAT(std::numeric_limits<unsigned long long>::max(), "@n-30"), pad(30, "18,446,744,073,709,551,615"));
  EXPECT_EQ(FORMAT(std::numeric_limits<long long>::min(), "@n-30"), pad(30, "-9,223,372,036,854,775,808"));
  const Dec<15, 2> amount = dec("-1234.5");
  EXPECT_EQ(FORMAT(amount, "@n-15.2"), pad(15, "-1,234.50"));

  // A real is read through its 15 significant digits, as everywhere else.
  EXPECT_EQ(FORMAT(1.005, "@n-10.2"), "      1.01");
  // The sum is stored slightly above 0.3, and 1.005 in the line before slightly below its decimal
  // value. Rounding the stored 1.005 directly would give 1.00; taken to 15 significant digits
  // first, it is 1.005 again and rounds up to 1.01.
  EXPECT_EQ(FORMAT(0.1 + 0.2, "@n-10.2"), "      0.30");
  EXPECT_EQ(FORMAT(-2.5, "@n-5"), "   -3");
  EXPECT_EQ(FORMAT(1e20, "@n-30"), pad(30, "100,000,000,000,000,000,000"));
  // A real too large for the width and a value that is not a number both fill the width with #
  // signs. Minus zero, below, loses its sign.
  EXPECT_EQ(FORMAT(1e300, "@n-20.2"), std::string(20, '#'));
  EXPECT_EQ(FORMAT(std::nan(""), "@n5"), "#####");
  EXPECT_EQ(FORMAT(-0.0, "@n5.1"), "  0.0");

  // A picture parsed once can be passed in place of its text, and integers, reals and decimals
  // must each resolve to a matching overload without ambiguity.
  const Picture p = parsePicture("@n-10.2");
  EXPECT_EQ(FORMAT(7, p), "      7.00");
  EXPECT_EQ(FORMAT(7u, p), "      7.00");
  EXPECT_EQ(FORMAT(7.0, p), "      7.00");
  EXPECT_EQ(FORMAT(amount, p), " -1,234.50");
}

TEST(PictureNumber, TextIsReadAsTheNumberItHolds) {
  EXPECT_EQ(FORMAT("1234.5", "@n14.2"), pad(14, "1,234.50"));
  EXPECT_EQ(FORMAT(std::string(" -1234.5 "), "@n14.2"), pad(14, "-1,234.50"));
  EXPECT_EQ(FORMAT("1,234.50", "@n14.2"), pad(14, "1,234.50"));  // already shown once
  EXPECT_EQ(FORMAT("$-1,234.50", "n$-19.2"), pad(20, "$-1,234.50"));
  // Reading stops at the first character that cannot belong to the number, and text without a
  // leading number counts as zero. The strict reader refuses the same kind of input, as the next
  // test shows with 12a.
  EXPECT_EQ(FORMAT("12abc", "@n5"), "   12");
  EXPECT_EQ(FORMAT("abc", "@n5"), "    0");
  EXPECT_EQ(FORMAT("", "@n5b"), "     ");
}

TEST(PictureNumber, StrictReadingFollowsThePicture) {
  struct Case {
    const char* text;
    const char* picture;
    const char* expected;  // nullptr: refused
  };
  // Accepted text may leave out grouping and currency, may put the currency before or after the
  // minus, and is rounded to the picture's places: -1.235 becomes -1.24. With v2 the point is
  // implied, so the last two digits of 1234 are the decimals and the result is 12.34. Empty or
  // blank text is zero and not a refusal. Brackets must come as a pair, and a currency sign
  // without digits is no number.
  const Case cases[] = {
      {"1,234.50", "@n-15.2", "1234.5"},
      {"1234.5", "@n-15.2", "1234.5"},
      {"  -1,234.50 ", "@n-15.2", "-1234.5"},
      {"1.239", "@n-10.2", "1.24"},
      {"-1.235", "@n-10.2", "-1.24"},
      {".5", "@n-10.2", "0.5"},
      {"1,234.50-", "@n10.2-", "-1234.5"},
      {"(1 234.50)", "n(15_.2)", "-1234.5"},
      {"$-1,234.50", "n$-19.2", "-1234.5"},
      {"-$1,234.50", "n$-19.2", "-1234.5"},
      {"18.00%", "n6.2~%~", "18"},
      {"18", "n6.2~%~", "18"},
      {"1 234,50 dm", "n12_`2~ DM~", "1234.5"},
      {"1.234,50", "@n12.`2", "1234.5"},
      {"1234", "@n_6v2", "12.34"},
      {"****12.50", "n*10.2", "12.5"},
      {"", "@n-10.2", "0"},
      {"   ", "n_6b", "0"},
      {"1.5e3", "@e12.3", "1500"},
      {"-5", "@n6b", nullptr},       // no place for a sign
      {"1000", "@n3", nullptr},      // wider than the picture
      {"12a", "@n5", nullptr},
      {"1.2.3", "@n10.2", nullptr},
      {"(5", "n(15_.2)", nullptr},
      {"5)", "n-15.2", nullptr},
      {"--5", "@n-5", nullptr},
      {"$", "n$-19.2", nullptr},
      {"#####", "@n5", nullptr},
      {"1 234", "@n-10", nullptr},   // blanks group digits only where the picture says so
      {"12345678901234567890123456789012", "@n-60", nullptr},  // beyond 31 digits
  };
  for (const auto& c : cases) {
    const auto got = deformatNumber(c.text, c.picture);
    // A null expectation means that the reader has to return nothing; the fallback value in the
    // message merely keeps the output printable.
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << "[" << c.text << "] " << c.picture << " gave " << got.value_or(Decimal{});
    } else {
      ASSERT_TRUE(got.has_value()) << "[" << c.text << "] " << c.picture;
      EXPECT_EQ(*got, dec(c.expected)) << "[" << c.text << "] " << c.picture;
    }
  }
}

TEST(PictureNumber, DeformatGivesThePlainNumberWithThePicturesPlaces) {
  // The result has no grouping, currency or padding, and its decimals are filled up to the
  // picture's places: (1 234.5) gives -1234.50. Blank text gives 0.00, and -0.001 rounds to a zero
  // without a minus.
  EXPECT_EQ(DEFORMAT("  $-1,234.50", "n$-19.2"), "-1234.50");
  EXPECT_EQ(DEFORMAT("(1 234.5)", "n(15_.2)"), "-1234.50");
  EXPECT_EQ(DEFORMAT(" 1,234.50-", "@n10.2-"), "-1234.50");
  EXPECT_EQ(DEFORMAT("1.234.567,50", "@n12.`2"), "1234567.50");
  EXPECT_EQ(DEFORMAT("12-345-678", "@n12-"), "-12345678");  // no places indicator: a trailing sign
  EXPECT_EQ(DEFORMAT("12-345-678", "@n12-.0"), "12345678");  // hyphens grouping
  EXPECT_EQ(DEFORMAT(blanks(19), "n-19.2b"), "0.00");
  EXPECT_EQ(DEFORMAT("0000125.50", "n010.2"), "125.50");
  EXPECT_EQ(DEFORMAT("  1234", "@n_6v2"), "12.34");
  EXPECT_EQ(DEFORMAT("-0.001", "@n-10.2"), "0.00");
  EXPECT_EQ(DEFORMAT(" 12.50%", "n6.2~%~"), "12.50");
}

// ---------------------------------------------------------------------------------------
// Scientific

TEST(PictureScientific, ShowsMantissaAndThreeDigitExponent) {
  // The number after the point counts decimals of the mantissa, not of the value. 1234.5 is 1.2345
  // times 1000 and rounds to 1.235, which with its exponent takes 10 characters, leaving two
  // blanks in a width of 12.
  EXPECT_EQ(FORMAT(dec("1234.5"), "@e12.3"), "  1.235e+003");
  EXPECT_EQ(FORMAT(dec("-1234.5"), "@e12.3"), " -1.235e+003");
  EXPECT_EQ(FORMAT(dec("0.005"), "@e12.3"), "  5.000e-003");
  // The mantissa rounds up to 10.000, so it has to be shifted back to 1.000 and the exponent
  // raised from 0 to 1.
  EXPECT_EQ(FORMAT(dec("9.9996"), "@e10.3"), "1.000e+001");
  EXPECT_EQ(FORMAT(dec("0"), "@e10.2"), " 0.00e+000");
  EXPECT_EQ(FORMAT(dec("0"), "@e10.2b"), blanks(10));
  EXPECT_EQ(FORMAT(dec("-1234.5"), "@e8.3"), "########");
  // What was rounded away stays lost: the shown text reads as 1235, not as 1234.5.
  EXPECT_EQ(DEFORMAT("  1.235e+003", "@e12.3"), "1235");
}

// ---------------------------------------------------------------------------------------
// Dates

struct DateCase {
  int y, m, d;
  const char* picture;
  const char* expected;
};

TEST(PictureDate, FormatsEveryForm) {
  // In the numeric forms a leading zero before the form number pads the first part with 0 instead
  // of a blank, so d1 gives " 1/05/26" and d01 gives 01/05/26. Form 17 pads neither part unless it
  // has that zero. A character after the number replaces the slash, where _ stands for a blank and
  // the backquote for a comma. The years 1801 and 9999 are the ends of the calendar.
  const DateCase cases[] = {
      {2026, 1, 5, "@d1", " 1/05/26"},     {2026, 1, 5, "@d01", "01/05/26"},
      {2026, 1, 5, "d1b", " 1/05/26"},     {2026, 1, 5, "D01B", "01/05/26"},
      {2026, 1, 5, "@d2", " 1/05/2026"},   {2026, 1, 5, "d02", "01/05/2026"},
      {2026, 1, 5, "@d3", "JAN 05,2026"},  {2026, 1, 5, "@d4", "January 5, 2026"},
      {2026, 1, 5, "@d5", " 5/01/26"},     {2026, 1, 5, "@d6", " 5/01/2026"},
      {2026, 1, 5, "@d7", " 5 JAN 26"},    {2026, 1, 5, "@d8", " 5 JAN 2026"},
      {2026, 1, 5, "@d9", "26/01/05"},     {2026, 1, 5, "@d10", "2026/01/05"},
      {2026, 1, 5, "@d11", "260105"},      {2026, 1, 5, "@d12", "20260105"},
      {2026, 1, 5, "@d13", " 1/26"},       {2026, 1, 5, "@d14", " 1/2026"},
      {2026, 1, 5, "@d15", "26/01"},       {2026, 1, 5, "@d16", "2026/01"},
      {2026, 1, 5, "@d17", "1/5/2026"},    {2026, 1, 5, "@d017", "01/05/2026"},
      {2026, 1, 5, "@d18", "Monday, January 5, 2026"},
      {2026, 1, 5, "@d1-", " 1-05-26"},    {2026, 1, 5, "@d01.", "01.05.26"},
      {2026, 1, 5, "@d1_", " 1 05 26"},    {2026, 1, 5, "@d6`", " 5,01,2026"},
      {2026, 12, 25, "@d1", "12/25/26"},   {2000, 2, 29, "@d6", "29/02/2000"},
      {1801, 1, 1, "@d2", " 1/01/1801"},   {1801, 1, 1, "@d18", "Thursday, January 1, 1801"},
      {9999, 12, 31, "@d2", "12/31/9999"}, {9999, 12, 31, "@d1", "12/31/99"},
      {9999, 12, 31, "@d18", "Friday, December 31, 9999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FORMAT(dateFromYmd(c.y, c.m, c.d), c.picture), c.expected) << c.picture;
  }
}

// Blank output still takes the picture's full width, so columns stay aligned; @d17 gives 10 blanks
// although a short date such as 1/5/2026 takes 8 characters.
TEST(PictureDate, NoDateAndNumbersOutsideTheCalendarShowBlank) {
  EXPECT_EQ(FORMAT(Date{}, "@d1"), blanks(8));
  EXPECT_EQ(FORMAT(0, "@d1b"), blanks(8));
  EXPECT_EQ(FORMAT(0, "@d17"), blanks(10));
  EXPECT_EQ(FORMAT(-5, "@d2"), blanks(10));
  EXPECT_EQ(FORMAT(kLastDate + 1, "@d2"), blanks(10));
  // A positive number can also lie before the first date.
  EXPECT_EQ(FORMAT(3, "@d2"), blanks(10));
  EXPECT_EQ(FORMAT(dec("72687"), "@d2"), " 1/01/2000");  // a date held in a decimal
  EXPECT_EQ(FORMAT("72687", "@d2"), " 1/01/2000");       // or in text
  EXPECT_EQ(FORMAT("01/05/2026", "@d1"), " 1/05/26");    // a date already shown
  const Picture p = parsePicture("@d02");
  EXPECT_EQ(FORMAT(Date{72687}, p), "01/01/2000");
}

TEST_F(PictureToday, ReadsDatesAsUsersTypeThem) {
  struct Case {
    const char* text;
    const char* picture;
    int y, m, d;  // y 0: no date; y -1: refused
  };
  // Separators are interchangeable, and bare digits are split by the picture's order, so 010526 is
  // read as 01, 05 and 26. A leading four-digit year overrides that order, as 2026-01-05 under @d1
  // shows. Pictures without a day give the first of the month. Impossible days are refused, not
  // carried into the next month, and a year may have two or four digits but not three or five.
  const Case cases[] = {
      {"1/5/26", "@d1", 2026, 1, 5},
      {"01/05/2026", "@d1", 2026, 1, 5},
      {"1-5-2026", "@d2", 2026, 1, 5},
      {"1.5.26", "@d17", 2026, 1, 5},
      {" 1/05/26", "@d1b", 2026, 1, 5},
      {"010526", "@d1", 2026, 1, 5},
      {"01052026", "@d2", 2026, 1, 5},
      {"5/1/2026", "@d6", 2026, 1, 5},
      {"2026-01-05", "@d1", 2026, 1, 5},
      {"26/01/05", "@d9", 2026, 1, 5},
      {"20260105", "@d12", 2026, 1, 5},
      {"JAN 05,2026", "@d3", 2026, 1, 5},
      {"January 5, 2026", "@d4", 2026, 1, 5},
      {"Monday, January 5, 2026", "@d18", 2026, 1, 5},
      {"5 jan 26", "@d7", 2026, 1, 5},
      {"Sept 30 2026", "@d4", 2026, 9, 30},
      {"12/15/2026", "@d1b", 2026, 12, 15},
      {"12-15-2026", "@d1b", 2026, 12, 15},
      {"12/15/20", "@d1", 2020, 12, 15},  // two digits: the century window, not cut from 2026
      {"1/5", "@d1", 2026, 1, 5},  // no year: this year
      {"1/26", "@d13", 2026, 1, 1},
      {"2026/01", "@d16", 2026, 1, 1},
      {"12/31/45", "@d1", 2045, 12, 31},  // the window runs 1946..2045 in 2026
      {"1/1/46", "@d1", 1946, 1, 1},
      {"2/29/2000", "@d2", 2000, 2, 29},
      {"", "@d1", 0, 0, 0},
      {"  /  /  ", "@d1", 0, 0, 0},
      {"2/30/2026", "@d1", -1, 0, 0},
      {"2/29/2025", "@d2", -1, 0, 0},
      {"13/1/2026", "@d1", -1, 0, 0},
      {"0/1/2026", "@d1", -1, 0, 0},
      {"abc", "@d1", -1, 0, 0},
      {"1/5/202", "@d1", -1, 0, 0},
      {"12/15/20261", "@d1b", -1, 0, 0},
      {"12/31/1800", "@d2", -1, 0, 0},
      {"1/1/10000", "@d2", -1, 0, 0},
      {"1/2/3/4", "@d1", -1, 0, 0},
      {"5", "@d1", -1, 0, 0},
      {"1/5/26 x", "@d1", -1, 0, 0},
  };
  for (const auto& c : cases) {
    const auto got = deformatDate(c.text, c.picture);
    if (c.y < 0) {
      EXPECT_FALSE(got.has_value()) << "[" << c.text << "] " << c.picture;
      // A refused text has no value, so the checks below must be skipped before the optional is
      // dereferenced.
      continue;
    }
    ASSERT_TRUE(got.has_value()) << "[" << c.text << "] " << c.picture;
    // No date is an accepted answer and must come back as a present but empty Date, which differs
    // from a refusal.
    const Date expected = c.y == 0 ? Date{} : dateFromYmd(c.y, c.m, c.d);
    EXPECT_EQ(static_cast<int>(*got), static_cast<int>(expected)) << "[" << c.text << "] " << c.picture;
  }
  EXPECT_EQ(DEFORMAT(" 1/05/26", "@d1"), std::to_string(dateFromYmd(2026, 1, 5)));
  // DEFORMAT returns a day number as text and gives 0 both for no date and for unreadable text.
  // Code that must tell the two apart needs deformatDate.
  EXPECT_EQ(DEFORMAT("not a date", "@d1"), "0");
}

TEST_F(PictureToday, EveryDateFormReadsBackWhatItShows) {
  const Ymd wide[] = {{1801, 1, 1}, {1999, 12, 31}, {2000, 2, 29}, {2026, 1, 5}, {9999, 12, 31}};
  // Pictures with a two-digit year can return only dates inside the century window. 1801 would be
  // shown as 01 and read back as 2001, so these dates stay between 1999 and 2045.
  const Ymd near[] = {{1999, 12, 31}, {2000, 2, 29}, {2026, 1, 5}, {2045, 10, 9}};
  auto roundTrip = [](const Ymd& x, std::string picture) {
    const Date d = dateFromYmd(x.year, x.month, x.day);
    const std::string shown = FORMAT(d, picture);
    const auto back = deformatDate(shown, picture);
    // A failed assertion leaves just this lambda, so the loops below go on with the remaining
    // dates and pictures.
    ASSERT_TRUE(back.has_value()) << "[" << shown << "] " << picture;
    EXPECT_EQ(static_cast<int>(*back), static_cast<int>(d)) << "[" << shown << "] " << picture;
    EXPECT_EQ(DEFORMAT(shown, picture), std::to_string(d)) << "[" << shown << "] " << picture;
  };
  for (const char* picture : {"@d2", "@d02", "@d3", "@d4", "@d6", "@d8", "@d10", "@d12", "@d17", "@d18", "@d2-"})
    for (const auto& x : wide) roundTrip(x, picture);
  for (const char* picture : {"@d1", "@d01", "@d5", "@d7", "@d9", "@d11", "@d1."})
    for (const auto& x : near) roundTrip(x, picture);
}

// ---------------------------------------------------------------------------------------
// Times

TEST(PictureTime, FormatsEveryForm) {
  struct Case {
    Time time;
    const char* picture;
    const char* expected;
  };
  // The arguments are hour, minute, second and hundredth. The 99 hundredths in noon show that they
  // are cut off, not rounded up into the next second.
  const Time early = TIME(0, 5, 7), noon = TIME(12, 30, 59, 99), late = TIME(17, 4), last = kLastTime;
  // In the twelve-hour forms hour 0 is shown as 12 AM, while the 24-hour forms keep it as 0. A
  // default Time is no time at all and shows blank, whereas midnight is a real time.
  const Case cases[] = {
      {early, "@t1", " 0:05"},       {early, "@t01", "00:05"},       {early, "@t3", "12:05AM"},
      {early, "@t4", " 0:05:07"},    {early, "T04", "00:05:07"},     {early, "@t7", "12:05 AM"},
      {early, "@t8", "12:05:07 AM"}, {noon, "@t1", "12:30"},         {noon, "@t3", "12:30PM"},
      {noon, "@t6", "12:30:59PM"},   {noon, "@t7", "12:30 PM"},      {late, "@t2", "1704"},
      {late, "@t3", " 5:04PM"},      {late, "@t03", "05:04PM"},      {late, "@t5", "170400"},
      {late, "@t7", "5:04 PM"},      {late, "@t8", "5:04:00 PM"},    {late, "@t1.", "17.04"},
      {late, "@t1_", "17 04"},       {last, "@t4", "23:59:59"},      {last, "@t6", "11:59:59PM"},
      {Time{}, "@t1", "     "},      {Time{}, "@t3b", "       "},    {Time{}, "@t7", "        "},
  };
  for (const auto& c : cases) EXPECT_EQ(FORMAT(c.time, c.picture), c.expected) << c.picture;
}

TEST(PictureTime, ReadsTimesAsUsersTypeThem) {
  struct Case {
    const char* text;
    const char* picture;
    int h, m, s;  // h -1: refused; h -2: no time
  };
  // Without separators the last two digits are the minutes, so 930 is 9:30. With a marker, 12 AM
  // is hour 0 and 12 PM is hour 12, and an hour above 12 is refused. A slash does not separate
  // times, and a marker without digits is no time.
  const Case cases[] = {
      {"17:30", "@t1", 17, 30, 0},     {"5:30pm", "@t3", 17, 30, 0},   {"5:30 PM", "@t7", 17, 30, 0},
      {"5:30 p.m.", "@t7", 17, 30, 0}, {"5:30a", "@t3", 5, 30, 0},     {"1730", "@t2", 17, 30, 0},
      {"930", "@t1", 9, 30, 0},        {"173015", "@t5", 17, 30, 15},  {"17:30:15", "@t4", 17, 30, 15},
      {"12:00 AM", "@t7", 0, 0, 0},    {"12:00 PM", "@t7", 12, 0, 0},  {"12 am", "@t7", 0, 0, 0},
      {"12:05:07AM", "@t6", 0, 5, 7},  {"0:00", "@t1", 0, 0, 0},       {"17.30", "@t1.", 17, 30, 0},
      {"", "@t1", -2, 0, 0},           {"24:00", "@t1", -1, 0, 0},     {"13:00 PM", "@t3", -1, 0, 0},
      {"12:60", "@t1", -1, 0, 0},      {"5:30 xm", "@t3", -1, 0, 0},   {"abc", "@t1", -1, 0, 0},
      {"pm", "@t3", -1, 0, 0},         {"1:2:3:4:5", "@t4", -1, 0, 0}, {"5/30", "@t1", -1, 0, 0},
  };
  for (const auto& c : cases) {
    const auto got = deformatTime(c.text, c.picture);
    if (c.h == -1) {
      EXPECT_FALSE(got.has_value()) << "[" << c.text << "] " << c.picture;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << "[" << c.text << "] " << c.picture;
    const Time expected = c.h == -2 ? Time{} : TIME(c.h, c.m, c.s);
    EXPECT_EQ(static_cast<int>(*got), static_cast<int>(expected)) << "[" << c.text << "] " << c.picture;
  }
  // Hundredths can be typed after the seconds, and this text reaches the last representable time
  // of the day.
  EXPECT_EQ(deformatTime("23:59:59.99", "@t4").value_or(Time{}), kLastTime);
}

TEST(PictureTime, EveryTimeFormReadsBackWhatItShows) {
  const Time times[] = {TIME(0, 0), TIME(0, 5, 7), TIME(11, 59, 59), TIME(12, 0), TIME(12, 30, 45), TIME(23, 59, 59, 99)};
  for (int form = 1; form <= 8; ++form) {
    // Forms 4, 5, 6 and 8 show seconds. The others lose them, so 12:30:45 has to come back as
    // 12:30:00.
    const bool seconds = form == 4 || form == 5 || form == 6 || form == 8;
    for (const std::string& picture : {"@t" + std::to_string(form), "@t0" + std::to_string(form)}) {
      for (const Time t : times) {
        // The expected time is rebuilt from its parts to drop the hundredths, which none of the
        // forms show.
        const Time expected = TIME(hourOf(t), minuteOf(t), seconds ? secondOf(t) : 0);
        const std::string shown = FORMAT(t, picture);
        const auto back = deformatTime(shown, picture);
        ASSERT_TRUE(back.has_value()) << "[" << shown << "] " << picture;
        EXPECT_EQ(static_cast<int>(*back), static_cast<int>(expected)) << "[" << shown << "] " << picture;
        EXPECT_EQ(DEFORMAT(shown, picture), std::to_string(expected)) << "[" << shown << "] " << picture;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Patterns and text

TEST(PicturePattern, PlacesDigitsAroundTheLiterals) {
  // Digits fill the places from the right and leading places get zeros, so 1234 in #####-####
  // gives 00000-1234. A < place shows a leading zero as a blank: 10599 is laid out as 01, 05, 99
  // and appears as " 1/05/99". More digits than places fill the width with # signs, and zero is
  // blank only with a trailing b.
  EXPECT_EQ(FORMAT(5551234567LL, "@P(###)###-####P"), "(555)123-4567");
  EXPECT_EQ(FORMAT(123456789, "@P#####-####P"), "12345-6789");
  EXPECT_EQ(FORMAT(1234, "@p#####-####p"), "00000-1234");
  EXPECT_EQ(FORMAT(0, "@P#####-####P"), "00000-0000");
  EXPECT_EQ(FORMAT(0, "@P#####-####Pb"), blanks(10));
  EXPECT_EQ(FORMAT(10599, "@P<#/##/##P"), " 1/05/99");
  EXPECT_EQ(FORMAT(7, "@P<<<#P"), "   7");
  EXPECT_EQ(FORMAT(1234567890123LL, "@P###-####P"), "########");
  // Text: its digits, or itself when already laid out.
  EXPECT_EQ(FORMAT("5551234567", "@P(###)###-####P"), "(555)123-4567");
  // Literals in the text are dropped and the digits laid out afresh, so the extra blank after the
  // bracket disappears.
  EXPECT_EQ(FORMAT("(555) 123-4567", "@P(###)###-####P"), "(555)123-4567");
  EXPECT_EQ(FORMAT("(555)123-4567", "@P(###)###-####P"), "(555)123-4567");
  EXPECT_EQ(FORMAT("01234", "@P#####P"), "01234");
  EXPECT_EQ(FORMAT("", "@P(###)###-####P"), blanks(13));
}

TEST(PicturePattern, ReadsBackTheHeldCharacters) {
  // The result is the digits as text, not a number, so leading zeros are kept; the blank left by a
  // < place comes back as 0, giving 010599.
  EXPECT_EQ(DEFORMAT("(555)123-4567", "@P(###)###-####P"), "5551234567");
  EXPECT_EQ(DEFORMAT(" 1/05/99", "@P<#/##/##P"), "010599");
  EXPECT_EQ(DEFORMAT("555.123.4567", "@P(###)###-####P"), "5551234567");
  EXPECT_EQ(DEFORMAT("", "@P#####-####P"), "");
  for (long long v : {5551234567LL, 1234LL, 0LL}) {
    const std::string shown = FORMAT(v, "@P(###)###-####P");
    EXPECT_EQ(dec(DEFORMAT(shown, "@P(###)###-####P")), Decimal(v)) << shown;
    // The fallback is -1 because 0 is among the tested values, and a refusal must not pass for it.
    EXPECT_EQ(deformatNumber(shown, "@P(###)###-####P").value_or(Decimal(-1)), Decimal(v)) << shown;
  }
  EXPECT_EQ(deformatPattern("(555)123-4567", "@P(###)###-####P"), "5551234567");
  EXPECT_EQ(deformatPattern("555 123 4567", "@P(###)###-####P"), "5551234567");
  // Too few digits are filled with zeros on the left, while too many are refused. Blank text gives
  // an empty result and no zeros.
  EXPECT_EQ(deformatPattern("1234", "@P#####P"), "01234");
  EXPECT_EQ(deformatPattern("  ", "@P#####P"), "");
  EXPECT_FALSE(deformatPattern("555-123-45678", "@P(###)###-####P").has_value());  // too many digits
  EXPECT_FALSE(deformatPattern("555-CALL", "@P###-####P").has_value());
  EXPECT_FALSE(deformatPattern("12#45", "@P#####P").has_value());
  EXPECT_FALSE(deformatPattern("12345", "@s5").has_value());
}

TEST(PictureText, CutsAndPadsToTheWidthInCharacters) {
  EXPECT_EQ(FORMAT("hello", "@s3"), "hel");
  EXPECT_EQ(FORMAT("ab", "@s5"), "ab   ");
  // Width counts characters, not bytes: the four characters kept here take five bytes in UTF-8,
  // and a byte count would have cut one letter short.
  EXPECT_EQ(FORMAT("héllo wörld", "@s4"), "héll");
  EXPECT_EQ(FORMAT("wö", "@S3"), "wö ");
  EXPECT_EQ(FORMAT("abc", "@s"), "abc");
  const Str<10> field = "Corvane";
  EXPECT_EQ(FORMAT(field, "@s4"), "Corv");
  // Under a text picture a number is first turned into its plain text, without trailing zeros, and
  // then padded on the right like other text.
  EXPECT_EQ(FORMAT(dec("12.50"), "@s6"), "12.5  ");
  EXPECT_EQ(FORMAT(-3, "@s4"), "-3  ");
  EXPECT_EQ(DEFORMAT("hello  ", "@s10"), "hello  ");
}

TEST(PictureUnknown, AnUnreadablePictureShowsThePlainValue) {
  // A picture that cannot be parsed has kind 0 and FORMAT falls back to the plain value, so
  // nothing is lost or replaced by # signs. A missing size, as in @n, and form numbers beyond d18
  // or t8 count as unreadable too.
  EXPECT_EQ(FORMAT(dec("12.50"), ""), "12.5");
  EXPECT_EQ(FORMAT(dec("-0.25"), "@x9"), "-0.25");
  EXPECT_EQ(FORMAT(0.1, "@q"), "0.1");
  EXPECT_EQ(FORMAT("abc", "@k###k"), "abc");  // key-in pictures are not ours
  EXPECT_EQ(FORMAT(5, "@n"), "5");
  EXPECT_EQ(FORMAT(5, "@d19"), "5");
  EXPECT_EQ(FORMAT(5, "@t9"), "5");
  EXPECT_EQ(DEFORMAT(" x ", "@z"), " x ");
  EXPECT_EQ(parsePicture("@n").kind, 0);
  EXPECT_EQ(parsePicture("@n~$12.2").kind, 0);  // unclosed currency
}

TEST(PictureParse, ReadsThePartsOfAPicture) {
  // Letters are accepted in either case and the kind is stored in lower case. The underscore after
  // the size asks for blanks between groups, and the point starts the decimals.
  const Picture a = parsePicture("@N$-19_.2B");
  EXPECT_EQ(a.kind, 'n');
  EXPECT_EQ(a.size, 19);
  EXPECT_EQ(a.places, 2);
  EXPECT_EQ(a.sign, Picture::Sign::Leading);
  EXPECT_EQ(a.grouping, ' ');
  EXPECT_EQ(a.currency, "$");
  EXPECT_FALSE(a.currencyAfter);
  EXPECT_TRUE(a.blankWhenZero);
  // Before the size the underscore means something else: no grouping, with blanks as fill.
  const Picture b = parsePicture("n_6b");
  EXPECT_EQ(b.grouping, 0);
  EXPECT_EQ(b.fill, ' ');
  // Blanks around a picture are ignored. For dates the size holds the form number, here 1, and not
  // a width.
  const Picture c = parsePicture(" d01- ");
  EXPECT_EQ(c.kind, 'd');
  EXPECT_EQ(c.size, 1);
  EXPECT_TRUE(c.leadingZero);
  EXPECT_EQ(c.separator, '-');
  // A list format runs on after the picture; what follows is not part of it.
  EXPECT_EQ(FORMAT(42, "@n_9@46R(2)|"), "       42");
}

TEST(PictureParse, WidthIsWhatThePictureShows) {
  // Dates and times with varying length report their longest text. For @d18 that is a date like
  // Wednesday, September 30, 2026, which has 29 characters. Unreadable pictures have width 0.
  const std::pair<const char*, int> cases[] = {
      {"@n-21.2", 21}, {"@n$-19.2", 20}, {"n6.2~%~", 7}, {"n-12.2~ DM~", 15}, {"@s50", 50},
      {"@d1", 8},      {"@d2", 10},      {"@d17", 10},   {"@d18", 29},        {"@t3", 7},
      {"@t7", 8},      {"@t8", 11},      {"@P(###)###-####P", 13}, {"@e12.3", 12},
      {"", 0},         {"@k##k", 0},     {"garbage", 0},
  };
  for (const auto& [picture, width] : cases) EXPECT_EQ(pictureWidth(picture), width) << picture;
  // Every number a picture shows takes exactly its width.
  for (const auto& c : numberCases())
    EXPECT_EQ(static_cast<int>(utf8Length(c.expected)), pictureWidth(c.picture)) << c.picture;
}

// ---------------------------------------------------------------------------------------

TEST(PictureCache, ThreadsFormattingTogetherAgree) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 60; ++i) pictures.push_back("@n-" + std::to_string(8 + i % 30) + "." + std::to_string(i % 5));
  for (int i = 1; i <= 18; ++i) pictures.push_back("@d" + std::to_string(i));
  const Decimal value = dec("-12345.678");
  const Date day = dateFromYmd(2026, 1, 5);
  std::vector<std::string> expected;
  // The expected texts are made on one thread, from pictures parsed directly, before any worker
  // starts. Each picture in the list begins with @, so its second character tells dates from
  // numbers.
  for (const auto& p : pictures) expected.push_back(p[1] == 'd' ? FORMAT(day, parsePicture(p)) : FORMAT(value, parsePicture(p)));

  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed, and the totals are read after the
  // joins.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
          // Each thread starts seven pictures further on, so that at one moment different pictures
          // are asked for: thread 0 begins at index 0 and thread 2 at index 14.
          const std::size_t k = (i + static_cast<std::size_t>(t) * 7) % pictures.size();
          const std::string got = pictures[k][1] == 'd' ? FORMAT(day, pictures[k]) : FORMAT(value, pictures[k]);
          if (got != expected[k]) ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

// ---------------------------------------------------------------------------------------
// Amounts, counts and dates are rounded in binary; text takes the digit route. Both must
// show the same characters for every picture.

std::vector<std::string> numericPictures() {
  // Date, time and scientific pictures belong here as well, because a plain number can be
  // formatted under any of them. The table's pictures are added below.
  std::vector<std::string> pictures = {"@n-19.2B", "@n-15.2", "@n12.2",  "@n12.2b", "@n-15.0", "@n-15.1",
                                       "@n-15.3",  "@n-15.4", "@n-12",   "@n6.2",   "@n-4",    "@n_6v2",
                                       "@n-40.4",  "@n-45",   "@n-38.15", "@d1",    "@d01",    "@d2",
                                       "@d4",      "@d17",    "@d18",    "@d6",     "@t1",     "@t3",
                                       "@t8",      "@e12.3"};
  for (const auto& c : numberCases()) pictures.emplace_back(c.picture);
  return pictures;
}

TEST(PictureNumber, AmountsShowWhatTheirTextShows) {
  // Many values sit at a rounding half or next to one. Others surround 18446744073709551615, the
  // largest unsigned 64-bit value, as a whole number and with its point moved, so that scaling to
  // the picture's places crosses that limit.
  const char* values[] = {
      "0", "0.00", "0.0000", "1", "-1", "0.004", "0.005", "-0.005", "0.0049", "-0.0049", "0.0050",
      "1.005", "-1.005", "2.5", "-2.5", "0.5", "-0.5", "1.5", "12.345", "-12.345", "999.995", "-999.995",
      "9.995", "0.995", "1234567.891", "-1234.5", "99999999999.995", "-12345678901234.56",
      "1234567890123456.78", "0.00005", "-0.00005", "0.12345", "0.123456789012345678",
      "0.1234567890123456789012", "-0.0000000000000000000005", "0.00000000000000000000000000001",
      "18446744073709551615", "-18446744073709551615", "18446744073709551616", "18446744073709551615.5",
      "184467440737095516.15", "1844674407370955161.5", "9999999999999999999999999999999",
      "-999999999999999999999.9999999999", "72687", "72687.5", "-72687.5", "72686.49", "2994626",
      "2994626.5", "3.5", "8640000", "360001",
  };
  for (const auto& picture : numericPictures()) {
    for (const char* text : values) {
      const Decimal v = dec(text);
      // The string_view selects the text overload. Its characters come from v and not from the
      // table, so both sides start from the same decimal; the temporary string lives until the
      // comparison is done.
      EXPECT_EQ(FORMAT(v, picture), FORMAT(std::string_view(v.toString()), picture)) << text << " in " << picture;
    }
  }
}

// The binary route rounds and groups on its own: every digit count, group boundary and
// scale it meets, against the text route, in the pictures reports use and at the edges of
// what 64 bits hold at the picture's places.
TEST(PictureNumber, AmountsOfEveryScaleShowWhatTheirTextShows) {
  const std::vector<std::string> pictures = {
      "@n-19.2B", "@n-19.2",  "@n19.2b",  "@n-15.0",  "@n-12.3",  "@n-25_.4", "@n-19.2-", "n(19.2)",
      "n$-19.2",  "@n12.`2",  "@n-40.17", "@n-45.18", "@n-45.19", "@n-45.20", "@n-60.31", "@n-40",
      "@n4.2",    "@n-5.2",   "@n-3",     "@n1",      "@n-2b",    "n010.2",   "n*12.3",   "@n_8",
      "@n9.",     "@n-26",    "@n27",     "@n-19.2~ DM~b"};
  std::vector<unsigned long long> mantissas = {0, 1, 4, 5, 9, 49, 50, 51, 99, 995, 999, 1000, 1001, 123456,
                                               4999995, 999999999, 1000000000, 18446744073709551615ULL,
                                               18446744073709551614ULL, 9223372036854775807ULL};
  // Each step adds a run of nines, a power of ten and its half, for example 999, 1000 and 500.
  // These are the places where a carry, a new group or a rounding half appears.
  for (unsigned long long p = 10;; p *= 10) {  // every digit count up to 20
    mantissas.push_back(p - 1);
    mantissas.push_back(p);
    mantissas.push_back(p / 2);
    // This is the last power of ten that fits in 64 bits. The next multiplication would wrap, and
    // the loop has no other end.
    if (p == 10000000000000000000ULL) break;
  }
  const int scales[] = {0, 1, 2, 3, 4, 6, 9, 17, 18, 19, 20, 21, 25, 31};
  // The loops multiply: 28 pictures, 77 mantissas, 14 scales and two signs make 60,368
  // comparisons, so each value added to a list costs many more.
  for (const auto& picture : pictures) {
    for (const unsigned long long m : mantissas) {
      for (const int scale : scales) {
        for (const bool negative : {false, true}) {
          // The value is widened before it is negated. Negating the unsigned number would wrap,
          // and the largest mantissas do not fit a signed 64-bit type.
          const __int128 signedM = negative ? -static_cast<__int128>(m) : static_cast<__int128>(m);
          const Decimal v = Decimal::fromScaled(signedM, scale);
          EXPECT_EQ(FORMAT(v, picture), FORMAT(std::string_view(v.toString()), picture))
              << v.toString() << " in " << picture;
        }
      }
    }
  }
}

TEST(PictureNumber, CountsAndDayNumbersShowWhatTheirTextShows) {
  std::vector<long long> values = {0, 1, -1, 5, -5, 999, 1000, -1000, 123456789, -123456789,
                                   std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min(),
                                   1000000000000000000LL, -1000000000000000000LL, 999999999999999999LL,
                                   kFirstDate - 1, kFirstDate, kLastDate, kLastDate + 1, 8640001, 8640000 * 100 + 1};
  // Leap days and the days around them, century years included.
  for (int year : {1804, 1900, 2000, 2024, 2100, 9996}) {
    // Century years are leap years only when divisible by 400, so 1900 and 2100 give 28 and 2000
    // gives 29. In the years with 28 the same day is simply tested twice.
    const int feb = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 29 : 28;
    for (const Date d : {dateFromYmd(year, 2, 28), dateFromYmd(year, 2, feb), dateFromYmd(year, 3, 1),
                         dateFromYmd(year, 12, 31), dateFromYmd(year, 1, 1)})
      values.push_back(d.value);
  }
  for (const auto& picture : numericPictures()) {
    for (const long long v : values) {
      const std::string text = std::to_string(v);
      EXPECT_EQ(FORMAT(v, picture), FORMAT(std::string_view(text), picture)) << v << " in " << picture;
      // The C++ standard lets long be as narrow as 32 bits, so only values in the range of int are
      // cast to it.
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        EXPECT_EQ(FORMAT(static_cast<long>(v), picture), FORMAT(std::string_view(text), picture)) << v << " in " << picture;
      }
      // A negative value would wrap to a large unsigned one and no longer match its text.
      if (v >= 0) {
        EXPECT_EQ(FORMAT(static_cast<unsigned long long>(v), picture), FORMAT(std::string_view(text), picture))
            << v << " in " << picture;
      }
    }
  }
  EXPECT_EQ(FORMAT(static_cast<long>(dateFromYmd(2024, 2, 29).value), "@d1"), " 2/29/24");
  EXPECT_EQ(FORMAT(static_cast<long>(dateFromYmd(1900, 3, 1).value), "@d2"), " 3/01/1900");
  // 72687 is January 1, 2000, so the half rounds up to the next day.
  EXPECT_EQ(FORMAT(dec("72687.5"), "@d2"), " 1/02/2000");   // a day number rounds half up
  EXPECT_EQ(FORMAT(dec("-0.5"), "@n-5"), "   -1");           // away from zero both ways
  // Rounding carries this value to one more than 64 bits can hold, and the result must still be
  // exact.
  EXPECT_EQ(FORMAT(dec("18446744073709551615.5"), "@n-30"), pad(30, "18,446,744,073,709,551,616"));
  EXPECT_EQ(FORMAT(dec("0.0000000000000000000005"), "@n-10.2b"), blanks(10));
}

TEST(PictureCache, PicturesAlikeAtBothEndsStayApart) {
  // Same length, same first and last eight characters: they may share a front slot.
  const std::string a = "@P#######a#######P", b = "@P#######b#######P";
  // Alternating the two pictures makes each lookup follow one for its look-alike, and the later
  // rounds repeat this once both have been used. Returning the wrong one would show a in place of
  // b.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(FORMAT(12345, a), "0000000a0012345");
    EXPECT_EQ(FORMAT(12345, b), "0000000b0012345");
    EXPECT_EQ(FORMAT(dec("-1.005"), "@n-19.2B"), pad(19, "-1.01"));
    EXPECT_EQ(FORMAT(dec("-1.005"), "@n-19.2b"), pad(19, "-1.01"));
  }
}

}  // namespace
}  // namespace crv
