/*
 * Pins down how Decimal, a decimal number of up to 31 digits, and its fixed-shape field form
 * Dec<P, S> parse, print, round, calculate, compare and convert. Most tests walk a table: D turns
 * a text into a number, the operation under test runs, and toString gives the text to compare, so
 * the value and its count of places are checked together. One rule runs through them: a result too
 * long for 31 digits gives up places, rounded half away from zero, and std::overflow_error is
 * thrown once the integer part itself does not fit. The tests share only constants, so their order
 * does not matter.
 */
#include "platform/runtime/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace crv {
namespace {

using namespace crv::literals;

// Goes through the strict parse, so a mistyped number in a table throws std::invalid_argument
// instead of quietly becoming 0, as it could with fromText.
Decimal D(const std::string& text) {
  auto v = Decimal::parse(text);
  if (!v) throw std::invalid_argument("bad test number: " + text);
  return *v;
}

std::string nines(int n) { return std::string(size_t(n), '9'); }
std::string zeros(int n) { return std::string(size_t(n), '0'); }

const std::string kMax = nines(31);                     // the largest 31-digit integer
const std::string kE30 = "1" + zeros(30);               // 10^30
const std::string kTiny = "0." + zeros(30) + "1";       // 10^-31

// ---- text ----

TEST(DecimalText, ParseKeepsScaleAndFormatsPlainly) {
  // An empty out means that parse has to refuse the text; otherwise out is the exact text expected
  // back, trailing zeros included.
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // A leading zero uses up none of the 31 digits, so a number below 1 can keep 31 places while
  // 1.234... keeps 30. Rounding may lengthen the integer part: -99.999... keeps 29 places at
  // first, carries to 100, and then has room for only 28. By the same carry kMax + ".5" would
  // become 10^31, which has 32 digits, and is refused.
  const std::vector<Case> cases = {
      {"12.50", "12.50"},
      {"  -0.01 ", "-0.01"},
      {"\t+5\t", "5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-.25", "-0.25"},
      {"007.10", "7.10"},
      {"0", "0"},
      {"-0", "0"},
      {"-0.000", "0.000"},
      {kMax, kMax},
      {"-" + kMax, "-" + kMax},
      {kTiny, kTiny},
      {"1234567890123456789012345678901", "1234567890123456789012345678901"},
      // places beyond 31 digits are rounded off, half away from zero
      {"0.12345678901234567890123456789012345", "0.1234567890123456789012345678901"},
      {"1.23456789012345678901234567890156", "1.234567890123456789012345678902"},
      {"-99." + nines(32), "-100." + zeros(28)},
      {"0." + zeros(31) + "5", kTiny},
      // not numbers, or an integer part beyond 31 digits
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,5", std::nullopt},
      {"12a", std::nullopt},
      {"a12", std::nullopt},
      {"- 5", std::nullopt},
      {"1 2", std::nullopt},
      {"+-1", std::nullopt},
      {"1e5", std::nullopt},
      {"0x10", std::nullopt},
      {"1" + zeros(31), std::nullopt},
      {kMax + ".5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.in + "\"");
    auto v = Decimal::parse(c.in);
    // Must be an ASSERT: the lines below dereference both optionals, which is valid only once they
    // are known to agree.
    ASSERT_EQ(v.has_value(), c.out.has_value());
    if (!v) continue;
    EXPECT_EQ(v->toString(), *c.out);
    // the text reads back to the same value and scale
    auto back = Decimal::parse(v->toString());
    ASSERT_TRUE(back.has_value());
    // Mantissa and scale are compared one by one because == looks at the value alone: 12.5 ==
    // 12.50 holds, so a lost trailing zero would slip past it.
    EXPECT_EQ(back->mantissa(), v->mantissa());
    EXPECT_EQ(back->scale(), v->scale());
  }
}

TEST(DecimalText, FromTextTakesTheLeadingNumberElseZero) {
  // Reading stops at the first character that cannot continue the number, so "1,234" gives 1 and
  // "1e5" gives 1. A sign has to touch its digits: "- 4" has no leading number and gives 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"12abc", "12"},   {"  -3.5x", "-3.5"}, {"abc", "0"},   {"", "0"},        {"1,234", "1"},
      {"-.5", "-0.5"},   {"5.x", "5"},        {"+", "0"},     {"1e5", "1"},     {"  7  ", "7"},
      {"$12", "0"},      {"1.2.3", "1.2"},    {"- 4", "0"},   {"0.10 USD", "0.10"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Decimal::fromText(in).toString(), out) << "input \"" << in << "\"";
  // Too many digits is not the same as no number: the 32-digit start throws here, while parse
  // answers the same digits with an empty optional.
  EXPECT_THROW(Decimal::fromText("1" + zeros(31) + "xyz"), std::overflow_error);
}

TEST(DecimalText, ToStringWithPlacesRoundsAndPads) {
  EXPECT_EQ(D("2.345").toString(2), "2.35");
  EXPECT_EQ(D("-2.345").toString(2), "-2.35");
  EXPECT_EQ(D("5").toString(2), "5.00");
  // A value that rounds to zero loses its minus sign but keeps the places asked for.
  EXPECT_EQ(D("-0.004").toString(2), "0.00");
  EXPECT_EQ(D("0.5").toString(0), "1");
  // Negative places round to the left of the point: -2 means hundreds, so 1234.5 becomes 1200.
  EXPECT_EQ(D("1234.5").toString(-2), "1200");
  EXPECT_EQ(D(kMax).toString(3), kMax + ".000");  // padding that 31 digits cannot hold
}

// The value is the first argument times 10^-scale: 1250 with scale 2 is 12.50, and -5 with scale
// -2 is -500. What comes back has to fit 31 digits with no negative scale left, so places are
// dropped or zeros written out as needed.
TEST(DecimalText, FromScaledFitsMantissaAndScale) {
  EXPECT_EQ(Decimal::fromScaled(1250, 2).toString(), "12.50");
  EXPECT_EQ(Decimal::fromScaled(-5, -2).toString(), "-500");
  // Built by a loop because C++ has no literal of this width; 10^35 still fits a signed 128-bit
  // integer, whose limit is near 1.7 * 10^38.
  __int128 e35 = 1;
  for (int i = 0; i < 35; ++i) e35 *= 10;
  EXPECT_EQ(Decimal::fromScaled(e35, 5).toString(), kE30);
  EXPECT_EQ(Decimal::fromScaled(500000000, 40).toString(), kTiny);  // 5 * 10^-32 rounds up
  // This is 4.99999999 * 10^-32, just under half of the last place that can be held, so it rounds
  // to zero; the 31 places stay and the sign goes.
  EXPECT_EQ(Decimal::fromScaled(-499999999, 40).toString(), "0." + zeros(31));
  // With scale 4 the value is 10^31, whose 32 integer digits cannot be shortened by dropping
  // places. With scale 5, above, it was 10^30 and fitted.
  EXPECT_THROW(Decimal::fromScaled(e35, 4), std::overflow_error);
  EXPECT_THROW(Decimal::fromScaled(1, -31), std::overflow_error);
}

TEST(DecimalText, LiteralsAreExact) {
  // The static_asserts need the literal operator and both accessors to work at compile time;
  // making any of them run-time only would stop this test from compiling.
  constexpr Decimal cent = 0.01_dec;
  static_assert(cent.mantissa() == 1 && cent.scale() == 2);
  static_assert((100_dec).mantissa() == 100 && (100_dec).scale() == 0);
  EXPECT_EQ((1.50_dec).toString(), "1.50");
  EXPECT_EQ((1'000.5_dec).toString(), "1000.5");
}

// ---- rounding ----

TEST(DecimalRounding, HalfAwayFromZeroAndTruncation) {
  // Each value is both rounded and truncated to the same places, so a row shows where the two
  // differ: -2.5 to 0 places gives -3 and -2.
  struct Case {
    std::string value;
    int places;
    std::string rounded, truncated;
  };
  // Padding counts as rounding too: 12.5 to 4 places shows 12.5000 either way. The row of 28 nines
  // carries into a 29th integer digit and with its 2 places fills exactly 31 digits. At -32 places
  // the unit is 10^32, and kMax is below half of it, so both answers are 0.
  const std::vector<Case> cases = {
      {"2.345", 2, "2.35", "2.34"},
      {"-2.345", 2, "-2.35", "-2.34"},
      {"2.3449999", 2, "2.34", "2.34"},
      {"0.5", 0, "1", "0"},
      {"-0.5", 0, "-1", "0"},
      {"2.5", 0, "3", "2"},
      {"-2.5", 0, "-3", "-2"},
      {"0.005", 2, "0.01", "0.00"},
      {"-0.0049", 2, "0.00", "0.00"},
      {"9.995", 2, "10.00", "9.99"},
      {"-9.995", 2, "-10.00", "-9.99"},
      {"123.456", -1, "120", "120"},
      {"125", -1, "130", "120"},
      {"-150", -2, "-200", "-100"},
      {"12.5", 4, "12.5000", "12.5000"},
      {nines(28) + ".995", 2, "1" + zeros(28) + ".00", nines(28) + ".99"},
      {kMax, -32, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value + " to " + std::to_string(c.places));
    EXPECT_EQ(D(c.value).rounded(c.places).toString(), c.rounded);
    EXPECT_EQ(D(c.value).truncated(c.places).toString(), c.truncated);
  }
  EXPECT_THROW(D(kMax).rounded(-1), std::overflow_error);  // rounds up to 10^31
}

TEST(DecimalRounding, FiveAtEveryPlaceOfBothSigns) {
  // Stops at 29 because half has p + 2 digits: with p = 29 it fills all 31, and one more would be
  // rounded by the parse before rounded() ever saw it.
  for (int p = 0; p <= 29; ++p) {
    SCOPED_TRACE("places " + std::to_string(p));
    const std::string half = "1." + zeros(p) + "5";                // 1 + 5 * 10^-(p+1)
    // Padded with nines to 31 digits at every p, which makes it the closest value below the half
    // that a Decimal can hold.
    const std::string under = "1." + zeros(p) + "4" + nines(29 - p);  // just below the half
    // For p = 2 the half 1.005 goes up to 1.01, hence one zero fewer before the 1. Zero places
    // print no point, so p = 0 needs its own text here and below.
    const std::string up = p == 0 ? "2" : "1." + zeros(p - 1) + "1";
    const std::string down = p == 0 ? "1" : "1." + zeros(p);
    // For p = 2 this is 0.999, which must become 1.00: the carry crosses every place and creates
    // an integer digit.
    const std::string carry = "0." + nines(p + 1);                 // rounds through every place
    const std::string carried = p == 0 ? "1" : "1." + zeros(p);
    // Putting the sign in front of the expected text works because none of these results is zero;
    // a zero would print without it.
    for (const char* sign : {"", "-"}) {
      EXPECT_EQ(D(sign + half).rounded(p).toString(), sign + up);
      EXPECT_EQ(D(sign + under).rounded(p).toString(), sign + down);
      EXPECT_EQ(D(sign + half).truncated(p).toString(), sign + down);
      EXPECT_EQ(D(sign + carry).rounded(p).toString(), sign + carried);
    }
  }
}

TEST(DecimalRounding, RoundWithSteps) {
  struct Case {
    std::string value, step, expected;
  };
  // The result is the nearest multiple of the step, shown with the step's places: 1.225 / 0.05 =
  // 24.5 goes to 25 steps, 1.25, and 1.12 / 0.25 = 4.48 goes to 4 steps, 1.00. Only the size of
  // the step counts, so -1 acts like 1, and step 0 leaves the value alone. In the last row the
  // count of steps would be 10^61, far beyond 31 digits, yet the value comes back unchanged.
  const std::vector<Case> cases = {
      {"2.345", ".01", "2.35"},  {"-2.345", ".01", "-2.35"}, {"2.3449", ".01", "2.34"},
      {"12.5", "1", "13"},       {"-12.5", "1", "-13"},      {"12.49", "1", "12"},
      {"149.99", "100", "100"},  {"150", "100", "200"},      {"-150", "100", "-200"},
      {"1.225", "0.05", "1.25"}, {"1.12", "0.25", "1.00"},   {"7.5", "-1", "8"},
      {"5.55", "0", "5.55"},     {"0.004", ".01", "0.00"},   {kE30, kTiny, kE30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("ROUND(" + c.value + ", " + c.step + ")");
    EXPECT_EQ(ROUND(D(c.value), D(c.step)).toString(), c.expected);
  }
  // steps written as literals in procedure code
  EXPECT_EQ(ROUND(D("2.345"), .01).toString(), "2.35");
  EXPECT_EQ(ROUND(D("-1234.5"), 100).toString(), "-1200");
  EXPECT_EQ(ROUND(D("0.125"), 0.01_dec).toString(), "0.13");
  Dec<15, 2> amount = D("1234.56");
  EXPECT_EQ(ROUND(amount, 1).toString(), "1235");
  // INT cuts towards zero, so -3.7 gives -3 and not -4.
  EXPECT_EQ(INT(D("-3.7")).toString(), "-3");
  EXPECT_EQ(INT(D("3.7")).toString(), "3");
  EXPECT_EQ(ABS(D("-3.70")).toString(), "3.70");
}

// ---- arithmetic ----

TEST(DecimalArithmetic, AddAndSubtractAcrossScales) {
  struct Case {
    std::string a, b, sum, difference;
  };
  // The result takes the larger count of places of the two operands, so 3 + 0.50 shows 3.50. Near
  // the limit the two columns part ways: 10^30 + 0.4 needs 32 digits and loses its place, while
  // 10^30 - 0.4 has only 30 integer digits and keeps it.
  const std::vector<Case> cases = {
      {"12.50", "0.005", "12.505", "12.495"},
      {"0.1", "-0.25", "-0.15", "0.35"},
      {"-5.25", "-5.25", "-10.50", "0.00"},
      {"3", "0.50", "3.50", "2.50"},
      // same places on both sides, signs mixed, cancelling to a zero that keeps its places
      {"0.01", "-0.01", "0.00", "0.02"},
      {"-12.34", "7.66", "-4.68", "-20.00"},
      {"-" + nines(29) + ".9", "-0.1", "-1" + zeros(29) + ".0", "-" + nines(29) + ".8"},
      {"999999999999999999999999999999.9", "0.1", kE30, "999999999999999999999999999999.8"},
      // a 32nd digit is a place given up, rounded half away from zero
      {kE30, "0.4", kE30, nines(30) + ".6"},
      {kE30, "0.5", "1" + zeros(29) + "1", nines(30) + ".5"},
      {kE30, "0.04", kE30, kE30},  // 999...9.96 carries through every digit
      {"-" + kE30, "-0.5", "-1" + zeros(29) + "1", "-" + nines(30) + ".5"},
      {"1", kTiny, "1." + zeros(30), "0." + nines(31)},
      {kE30, "-0.00000000000000000001", kE30, kE30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " and " + c.b);
    EXPECT_EQ((D(c.a) + D(c.b)).toString(), c.sum);
    EXPECT_EQ((D(c.a) - D(c.b)).toString(), c.difference);
    // Swapping the operands makes the other side the one that must be brought to the larger scale.
    // Only the sum is repeated, since a swapped difference changes sign.
    EXPECT_EQ((D(c.b) + D(c.a)).toString(), c.sum);
  }
  EXPECT_THROW(D(kMax) + 1, std::overflow_error);
  // The exact result ends in .5 with 31 digits in front of it; rounding away from zero gives
  // -10^31, one digit too many.
  EXPECT_THROW(D("-" + kMax) - D("0.5"), std::overflow_error);
  EXPECT_EQ((D(kMax) - D(kMax)).toString(), "0");
}

TEST(DecimalArithmetic, MultiplyExactlyOrGiveUpPlaces) {
  struct Case {
    std::string a, b, product;
  };
  // The places of the operands add up, so -12.50 * -0.5 is 6.250 with three. Places are given up
  // when the digits pass 31 or when the scale does: 5 * 10^-16 times 10^-16 is 5 * 10^-32, which
  // rounds up to 10^-31, while 4 * 10^-32 rounds to a zero with 31 places.
  const std::vector<Case> cases = {
      {"1.5", "1.5", "2.25"},
      {"-0.1", "0.1", "-0.01"},
      {"12.50", "3", "37.50"},
      {"-12.50", "-0.5", "6.250"},
      {"1000000000000000", "1000000000000000", kE30},
      {"1.234567890123456789012345678901", "1.1", "1.358024679135802467913580246791"},
      {kMax, "0.5", "5" + zeros(30)},
      {"-" + kMax, "0.5", "-5" + zeros(30)},
      {"0.0000000000000005", "0.0000000000000001", kTiny},
      {"0.0000000000000001", "0.0000000000000004", "0." + zeros(31)},
      {"12345678901234567890.123456", "1000.001", "12345691246913469124691.34612346"},
      {"-12345678901234567890.123456", "1000.005", "-12345740629629074062962.90661728"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " * " + c.b);
    EXPECT_EQ((D(c.a) * D(c.b)).toString(), c.product);
    EXPECT_EQ((D(c.b) * D(c.a)).toString(), c.product);
  }
  EXPECT_THROW(D("10000000000000000") * D("1000000000000000"), std::overflow_error);
  // 10^40 is beyond even a 128-bit integer, so the overflow has to be noticed in the wide product,
  // before anything is narrowed.
  EXPECT_THROW(D("100000000000000000000") * D("100000000000000000000"), std::overflow_error);
  EXPECT_THROW(D(kE30) * 10, std::overflow_error);
}

TEST(DecimalArithmetic, DivideToThirtyOneDigits) {
  struct Case {
    std::string a, b, quotient;
  };
  // A quotient that does not end gets 30 places, fewer when the integer part needs the room: 100 /
  // 7 has two integer digits and 29 places. So 1 / (2 * 10^30) = 5 * 10^-31 rounds up to 10^-30,
  // and 1 / kMax vanishes. For exact quotients the operands set the fewest places shown: 1 / 8
  // needs three for 0.125, but 1.0000 / 8 shows 0.1250.
  const std::vector<Case> cases = {
      {"1", "3", "0.333333333333333333333333333333"},
      {"2", "3", "0.666666666666666666666666666667"},
      {"-2", "3", "-0.666666666666666666666666666667"},
      {"2", "-3", "-0.666666666666666666666666666667"},
      {"10", "7", "1.428571428571428571428571428571"},
      {"-10.00", "7", "-1.428571428571428571428571428571"},
      {"100", "7", "14.28571428571428571428571428571"},
      {"99.9", "1.01", "98.91089108910891089108910891089"},
      {"0.0000000001", "3", "0.000000000033333333333333333333"},
      {"0.1234567890123456789012345678901", "7", "0.0176366841446208112716049382700"},  // keeps 31 places
      {kE30, "3", "333333333333333333333333333333.3"},
      {"1", "2" + zeros(30), "0." + zeros(29) + "1"},
      {"-1", "2" + zeros(30), "-0." + zeros(29) + "1"},
      {"1", kMax, "0"},
      // exact quotients give up their trailing zeros down to the larger operand scale
      {"6", "3", "2"},
      {"6.00", "3", "2.00"},
      {"1", "8", "0.125"},
      {"1.0000", "8", "0.1250"},
      {"10", "4", "2.5"},
      {"10.00", "0.25", "40.00"},
      {"1", "0.001", "1000.000"},
      {"0", "7.5", "0.0"},
      {"99", "1", "99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ((D(c.a) / D(c.b)).toString(), c.quotient);
  }
  // 10^30 held between two steps that each need 256 bits
  EXPECT_EQ((D("1000000000000000") * D("1000000000000000") / D("100000000000000")).toString(), "1" + zeros(16));
  // Dividend and divisor both fill all 31 digits, and the answer still has to come back as a plain
  // 1.
  EXPECT_EQ((D(kMax) / D(kMax)).toString(), "1");
  EXPECT_EQ((D(kE30) / D("0.5")).toString(), "2" + zeros(30));
  EXPECT_THROW(D(kMax) / D("0.1"), std::overflow_error);
  // The quotient would be 10^61, so this throws where a zero divisor, in the next test, does not.
  EXPECT_THROW(D(kE30) / D(kTiny), std::overflow_error);
}

TEST(DecimalArithmetic, DivisionByZeroAnswersZero) {
  // A zero divisor neither throws nor keeps places: the answer is a plain 0 for / and for %,
  // whatever the scale of the operands.
  EXPECT_EQ((D("5") / 0).toString(), "0");
  EXPECT_EQ((D("-5.25") / D("0.00")).toString(), "0");
  EXPECT_EQ((D("5") % 0).toString(), "0");
  Decimal x = D("12.5");
  x /= 0;
  EXPECT_TRUE(x.isZero());
  // The default field is zero, so this is a division by zero as well; the plain 0 then takes the
  // two places of the field it is stored in.
  Dec<15, 2> amount = 100;
  amount /= Dec<9, 4>();
  EXPECT_EQ(amount.toString(), "0.00");
}

TEST(DecimalArithmetic, RemainderTakesTheDividendsSign) {
  struct Case {
    std::string a, b, remainder;
  };
  // The remainder is what is left after taking the truncated quotient away: -7.25 / 0.5 = -14.5 is
  // cut to -14, and -7.25 + 7 leaves -0.25. In the last row the quotient has 61 digits and
  // dividing would throw, so % cannot be built on the public division.
  const std::vector<Case> cases = {
      {"10", "3", "1"},       {"-10", "3", "-1"},    {"10", "-3", "1"},  {"5.5", "2", "1.5"},
      {"1", "0.3", "0.1"},    {"-7.25", "0.5", "-0.25"}, {"6", "3", "0"},
      {kE30, "0." + zeros(30) + "3", kTiny},  // 10^61 mod 3 at 31 places
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " % " + c.b);
    EXPECT_EQ((D(c.a) % D(c.b)).toString(), c.remainder);
  }
}

TEST(DecimalArithmetic, CompareAcrossScalesAndWithIntegers) {
  struct Case {
    std::string a, b;
    int order;
  };
  // Only the value counts, never the places. Several rows cannot be brought to one scale within 31
  // digits: 10 at the 30 places of 9.999... already needs 32, and 10^30 against 10^-31 needs 62.
  const std::vector<Case> cases = {
      {"12.5", "12.50", 0},
      {"0", "-0.00", 0},
      {"0.1", "0.09", 1},
      {"-0.1", "-0.09", -1},
      {"9.999999999999999999999999999999", "10", -1},
      {kE30, kTiny, 1},
      {"-" + kE30, "-" + nines(30) + ".9", -1},
      {kMax, kMax + ".0", 0},
      {"0." + zeros(20) + "1", "0." + zeros(10) + "1", -1},
      {"-0.01", "0", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " <=> " + c.b);
    Decimal a = D(c.a), b = D(c.b);
    EXPECT_EQ(a == b, c.order == 0);
    EXPECT_EQ(a < b, c.order < 0);
    EXPECT_EQ(a > b, c.order > 0);
    // The swapped call has to agree with a > b, which catches an ordering that holds only when one
    // particular side has more places.
    EXPECT_EQ(b < a, c.order > 0);
    EXPECT_EQ(a <= b, c.order <= 0);
  }
  // Integers compare directly on either side of each operator, without being wrapped in a Decimal
  // by the caller.
  Decimal five = D("5.00");
  EXPECT_TRUE(five == 5);
  EXPECT_TRUE(5 == five);
  EXPECT_TRUE(five < 6 && 4 < five && five >= 5 && 5 <= five && five != 4);
  EXPECT_TRUE(D("-0.5") < 0);
  EXPECT_TRUE(0 > D("-0.5"));
}

// Identities that only hold when every wide step is right, over many shapes of operands.
TEST(DecimalArithmetic, IdentitiesHoldForManyOperands) {
  // A fixed seed and plain % instead of a library distribution give the same operands on every
  // run, so a failure can be repeated.
  std::mt19937_64 rng(20240521);
  // Makes a number of 1 to maxDigits digits, with either sign and a scale from 0 to its digit
  // count, so values below 1 turn up too. A mantissa of 0 is replaced by 7, since both numbers are
  // used as divisors and division by zero answers 0, which would break the identities.
  auto number = [&](int maxDigits) {
    int digits = 1 + int(rng() % unsigned(maxDigits));
    __int128 m = 0;
    for (int i = 0; i < digits; ++i) m = m * 10 + __int128(rng() % 10);
    if (m == 0) m = 7;
    if (rng() % 2) m = -m;
    return Decimal::fromScaled(m, int(rng() % unsigned(digits + 1)));
  };
  for (int i = 0; i < 3000; ++i) {
    Decimal a = number(15), b = number(15);
    SCOPED_TRACE(a.toString() + " and " + b.toString());
    Decimal product = a * b;  // at most 30 digits: exact
    ASSERT_EQ(product / b, a);
    ASSERT_EQ(product / a, b);
    // Exact for these operands: 15 integer digits, one carry and 15 places come to 31 digits at
    // most.
    ASSERT_EQ((a + b) - b, a);
    Decimal q = a / b, r = a % b;
    // a = b * INT(a / b) + a % b, with |a % b| below |b|
    ASSERT_EQ(b * INT(q) + r, a);
    ASSERT_LT(r.abs(), b.abs());
  }
}

TEST(DecimalArithmetic, DecimalStaysSmall) {
  // These hold for the type itself: it can be copied as plain bytes, and no double turns into a
  // Decimal unnoticed. Code that has a double must call fromDouble, which settles how its binary
  // digits are read.
  static_assert(sizeof(Decimal) <= 32);
  static_assert(std::is_trivially_copyable_v<Decimal>);
  static_assert(!std::is_convertible_v<double, Decimal>);
}

// ---- doubles and integers ----

TEST(DecimalConversion, FromDoubleReadsFifteenDigitsThenRounds) {
  struct Case {
    double v;
    int places;
    std::string expected;
  };
  // The double is first read as 15 significant digits and only then rounded. 1.005 is stored
  // slightly below 1.005 and would round to 1.00 directly; its 15 digits read 1.005 and give 1.01.
  // In the same way 0.1 + 0.2 shows no trailing 4 even at 17 places. The last row asks for 15
  // places, but 26 integer digits leave room for only 5.
  const std::vector<Case> cases = {
      {0.1 + 0.2, 2, "0.30"},
      {0.1 + 0.2, 17, "0.30000000000000000"},
      {1.005, 2, "1.01"},
      {-1.005, 2, "-1.01"},
      {2.675, 2, "2.68"},
      {1.15 * 100, 0, "115"},
      {0.285 * 100, 0, "29"},
      {123456789.125, 2, "123456789.13"},
      {0.005, 2, "0.01"},
      {-0.004, 2, "0.00"},
      {1e-20, 2, "0.00"},
      {5e-324, 4, "0.0000"},
      {0.0, 2, "0.00"},
      {-0.0, 0, "0"},
      {1e30, 0, kE30},
      {1e25, 15, "1" + zeros(25) + "." + zeros(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Decimal::fromDouble(c.v, c.places).toString(), c.expected);
  }
  // Without a count of places the result has just those the 15 digits need, with no padding: 100.0
  // gives 100.
  EXPECT_EQ(Decimal::fromDouble(0.1).toString(), "0.1");
  EXPECT_EQ(Decimal::fromDouble(1e-5).toString(), "0.00001");
  EXPECT_EQ(Decimal::fromDouble(-12345.678).toString(), "-12345.678");
  EXPECT_EQ(Decimal::fromDouble(100.0).toString(), "100");
  EXPECT_THROW(Decimal::fromDouble(1e31, 0), std::overflow_error);
  // NaN and infinity raise the same exception type as a number that is too large, so a caller
  // needs one handler for all three.
  EXPECT_THROW(Decimal::fromDouble(std::nan(""), 2), std::overflow_error);
  EXPECT_THROW(Decimal::fromDouble(std::numeric_limits<double>::infinity(), 2), std::overflow_error);
}

TEST(DecimalConversion, ToDoubleAndToInt64) {
  EXPECT_EQ(D("0.1").toDouble(), 0.1);
  EXPECT_EQ(D("-123456789.125").toDouble(), -123456789.125);
  EXPECT_EQ(D("1234567890123456789012345678901").toDouble(), 1234567890123456789012345678901.0);
  EXPECT_EQ(D(kTiny).toDouble(), 1e-31);
  // All 17 digits count on the way out, unlike fromDouble, which stops at 15; the comparison is
  // exact and would fail on a neighbouring double.
  EXPECT_EQ(D("0.30000000000000004").toDouble(), 0.1 + 0.2);
  EXPECT_EQ(D("12.99").toInt64(), 12);
  EXPECT_EQ(D("-12.99").toInt64(), -12);
  EXPECT_EQ(D("9223372036854775807").toInt64(), std::numeric_limits<long long>::max());
  // The fraction is cut before the range is checked, so a value slightly beyond the smallest long
  // long still converts.
  EXPECT_EQ(D("-9223372036854775808.9").toInt64(), std::numeric_limits<long long>::min());
  EXPECT_THROW(D("9223372036854775808").toInt64(), std::overflow_error);
  EXPECT_EQ(Decimal(std::numeric_limits<unsigned long long>::max()).toString(), "18446744073709551615");
  EXPECT_EQ(Decimal(std::numeric_limits<long long>::min()).toString(), "-9223372036854775808");
}

// ---- DECIMAL(P,S) fields ----

TEST(DecimalField, AssignmentRoundsToPlacesAndChecksDigits) {
  // A default field is zero and already shows its S places.
  Dec<15, 2> money;
  EXPECT_EQ(money.toString(), "0.00");
  money = D("2.345");
  EXPECT_EQ(money.toString(), "2.35");
  money = D("-2.345");
  EXPECT_EQ(money.toString(), "-2.35");
  money = 7;
  EXPECT_EQ(money.toString(), "7.00");
  EXPECT_EQ(money.mantissa(), 700);
  // A field accepts a double directly and reads it as fromDouble does, so 1.005 gives 1.01.
  money = 1.005;
  EXPECT_EQ(money.toString(), "1.01");
  money = 0.1 + 0.2;
  EXPECT_EQ(money.toString(), "0.30");

  Dec<9, 4> rate = D("0.00005");
  EXPECT_EQ(rate.toString(), "0.0001");
  rate = D("-0.00004999");
  EXPECT_EQ(rate.toString(), "0.0000");
  // Runs from right to left: rate stores 1.2346, and money then rounds what rate holds, not the
  // original text's value.
  money = rate = D("1.23456");  // between fields of different shapes
  EXPECT_EQ(rate.toString(), "1.2346");
  EXPECT_EQ(money.toString(), "1.23");
  Dec<15, 2> copy = rate;
  EXPECT_EQ(copy.toString(), "1.23");

  struct Case {
    std::string value;
    bool fits;
  };
  // The digits are counted after rounding: 999.994 becomes 999.99 and fits, while 999.995 becomes
  // 1000.00, which needs six digits where five are allowed.
  const std::vector<Case> small = {
      {"999.994", true}, {"-999.99", true}, {"999.995", false}, {"-999.995", false}, {"1000", false},
  };
  for (const auto& c : small) {
    SCOPED_TRACE(c.value);
    // Starts at 1 rather than 0 so that a store that fails after changing the field can be told
    // from one that leaves it alone.
    Dec<5, 2> field = 1;
    if (c.fits) {
      EXPECT_NO_THROW(field = D(c.value));
    } else {
      EXPECT_THROW(field = D(c.value), std::overflow_error);
      EXPECT_EQ(field.toString(), "1.00");  // a failed store leaves the field as it was
    }
  }
  // 16 integer digits and 15 places use all 31, so the widest field shape loses nothing.
  Dec<31, 15> wide = D(nines(16) + ".999999999999999");
  EXPECT_EQ(wide.toString(), nines(16) + ".999999999999999");
  EXPECT_THROW(wide = D("1" + zeros(16)), std::overflow_error);
  // This text has 32 digits, so D itself already rounds it up to 10^16; the store then throws
  // because 17 integer digits do not fit into 16.
  EXPECT_THROW(wide = D(nines(16) + ".9999999999999995"), std::overflow_error);
  // The extra parentheses keep the comma in Dec<3, 0> from splitting the macro's arguments.
  EXPECT_THROW((Dec<3, 0>(1000)), std::overflow_error);
  EXPECT_THROW((Dec<3, 0>(-1000)), std::overflow_error);
  EXPECT_THROW((Dec<5, 2>(1e3)), std::overflow_error);
  Dec<31, 0> whole = D(kMax);
  EXPECT_EQ(whole.toString(), kMax);
}

TEST(DecimalField, ArithmeticReadsNaturallyInProcedureCode) {
  Dec<15, 2> a = 100, b = D("3.33");
  Dec<9, 4> r = D("1.5");
  // Intermediate results are full Decimals; only the assignment rounds to the two places of a: 100
  // + 4.995 = 104.995 is stored as 105.00.
  a = a + b * r;  // 104.995
  EXPECT_EQ(a.toString(), "105.00");
  a += 5;
  EXPECT_EQ(a.toString(), "110.00");
  EXPECT_TRUE(a > 0);
  EXPECT_TRUE(0 < a);
  a = a / 3;
  EXPECT_EQ(a.toString(), "36.67");
  bool z = a == b;
  EXPECT_FALSE(z);
  b = a;
  EXPECT_TRUE(a == b);
  a -= b;
  EXPECT_TRUE(a == 0);
  // A field also works as a condition of its own, and zero counts as false.
  EXPECT_FALSE(a);
  // b is 36.67 here, so this is -73.34 + 1 = -72.34; the next steps work on that stored value.
  a = -b * 2 + 1;
  EXPECT_EQ(a.toString(), "-72.34");
  a *= r;
  EXPECT_EQ(a.toString(), "-108.51");
  a %= 100;
  EXPECT_EQ(a.toString(), "-8.51");
  Decimal exact = b * r;
  // Without a field to store into, the product keeps 2 + 4 places, trailing zeros included.
  EXPECT_EQ(exact.toString(), "55.005000");
  EXPECT_TRUE(b != r && r < b && b >= r);
  EXPECT_TRUE(a < Decimal() && a.value().sign() < 0);

  // reports sum many amounts: exact, whatever the count
  Dec<15, 2> total;
  Dec<15, 2> dime = D("0.10");
  for (int i = 0; i < 1000; ++i) total += dime;
  EXPECT_EQ(total.toString(), "100.00");
}

}  // namespace
}  // namespace crv
