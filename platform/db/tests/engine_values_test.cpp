// The engine layer's pure conversions: placeholder numbering and exact decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/db/engine.h"

namespace crv::db {
namespace {

// One SQL text with the text and placeholder count it must yield; a `?` inside a literal, quoted
// identifier or comment stays as written and is not counted.
struct PlaceholderCase {
  const char* sql;
  const char* expected;
  int count;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct; without it a failure would dump the struct's raw bytes.
void PrintTo(const PlaceholderCase& c, std::ostream* os) { *os << c.sql; }

class NumberPlaceholders : public ::testing::TestWithParam<PlaceholderCase> {};

// The count starts at -1, so the unterminated case, which expects 0, passes only if the call
// really writes it.
TEST_P(NumberPlaceholders, NumbersOnlyRealPlaceholders) {
  int count = -1;
  EXPECT_EQ(numberPlaceholders(GetParam().sql, count), GetParam().expected);
  EXPECT_EQ(count, GetParam().count);
}

// Backslashes are doubled for C++. In `E'\' ?'` the backslash escapes the quote, so the string
// runs on past the `?`; in the plain `'a\'` it is an ordinary character and the string ends there.
// A `$$` inside `$tag$` closes nothing, the `$` in `a$b` opens nothing, block comments nest, and
// an unclosed string runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberPlaceholders,
    ::testing::Values(
        PlaceholderCase{"SELECT a FROM t WHERE b = ? AND c > ?", "SELECT a FROM t WHERE b = $1 AND c > $2", 2},
        PlaceholderCase{"SELECT '?', ?", "SELECT '?', $1", 1},
        PlaceholderCase{"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1", 1},
        PlaceholderCase{"SELECT E'\\' ?', ?", "SELECT E'\\' ?', $1", 1},
        PlaceholderCase{"SELECT 'a\\', ?", "SELECT 'a\\', $1", 1},
        PlaceholderCase{"SELECT \"col?\" FROM \"t\"\"?\" WHERE x = ?", "SELECT \"col?\" FROM \"t\"\"?\" WHERE x = $1", 1},
        PlaceholderCase{"SELECT $$ ? $$, $tag$ ? $$ ? $tag$, ?", "SELECT $$ ? $$, $tag$ ? $$ ? $tag$, $1", 1},
        PlaceholderCase{"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
        PlaceholderCase{"SELECT /* ? /* nested ? */ still ? */ ?", "SELECT /* ? /* nested ? */ still ? */ $1", 1},
        PlaceholderCase{"SELECT a$b, ?", "SELECT a$b, $1", 1},
        PlaceholderCase{"SELECT 'unterminated ?", "SELECT 'unterminated ?", 0}));

// The expected value is the number times ten to the scale, so "123.45" at scale 2 is 12345;
// nullopt means the text must be refused.
struct ParseCase {
  const char* text;
  int scale;
  std::optional<Int128> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << "\" at " << c.scale; }

class ParseDecimal : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDecimal, IsExactAndRoundsHalfAwayFromZero) {
  std::optional<Int128> got = parseDecimal(GetParam().text, GetParam().scale);
  // Stops here on a mismatch, so the dereference of the expected value below happens only when
  // both sides hold one.
  ASSERT_EQ(got.has_value(), GetParam().expected.has_value()) << GetParam().text;
  if (got) {
    // Scale 0 prints the raw scaled integer, in the same form as the table's expected values.
    EXPECT_TRUE(*got == *GetParam().expected) << GetParam().text << " -> " << formatDecimal(*got, 0);
  }
}

// Largest value with the given number of digits, and 0 for none. 38 is the limit: 39 nines exceed
// the signed 128-bit maximum of about 1.7e38.
Int128 nines(int digits) {
  Int128 v = 0;
  for (int i = 0; i < digits; ++i) v = v * 10 + 9;
  return v;
}

// Rounding looks at the whole remainder once: "0.1249" at scale 2 is 12.49 and gives 12, not 13 by
// way of 0.125. Negative ties move away from zero, so "-0.005" gives -1.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDecimal,
                         ::testing::Values(ParseCase{"123.45", 2, 12345}, ParseCase{"-123.45", 2, -12345},
                                           ParseCase{"+7", 0, 7}, ParseCase{"  7 ", 2, 700},
                                           ParseCase{"1.2", 4, 12000}, ParseCase{".5", 1, 5},
                                           ParseCase{"0.125", 2, 13}, ParseCase{"-0.125", 2, -13},
                                           ParseCase{"0.1249", 2, 12}, ParseCase{"-0.005", 2, -1},
                                           ParseCase{"0.004", 2, 0},
                                           ParseCase{"99999999999999999999999999999999999999", 0, nines(38)},
                                           ParseCase{"999999999999999999999999999999999999999", 0, std::nullopt},
                                           ParseCase{"1e5", 0, std::nullopt}, ParseCase{"", 2, std::nullopt},
                                           ParseCase{"-", 0, std::nullopt}, ParseCase{"1.2.3", 2, std::nullopt},
                                           ParseCase{"NaN", 2, std::nullopt}));

TEST(FormatDecimal, WritesEveryPlace) {
  EXPECT_EQ(formatDecimal(-12345, 2), "-123.45");
  EXPECT_EQ(formatDecimal(5, 3), "0.005");
  EXPECT_EQ(formatDecimal(-5, 3), "-0.005");
  EXPECT_EQ(formatDecimal(0, 2), "0.00");
  EXPECT_EQ(formatDecimal(7, 0), "7");
  // With 38 digits at scale 15, 23 stand before the point.
  EXPECT_EQ(formatDecimal(-nines(38), 15), "-99999999999999999999999.999999999999999");
}

TEST(RescaleDecimal, RoundsHalfAwayFromZeroAndRefusesOverflow) {
  EXPECT_TRUE(*rescaleDecimal(12355, 2, 1) == 1236);
  EXPECT_TRUE(*rescaleDecimal(-12355, 2, 1) == -1236);
  EXPECT_TRUE(*rescaleDecimal(12349, 2, 0) == 123);
  EXPECT_TRUE(*rescaleDecimal(5, 0, 2) == 500);
  // Ten to the 60th does not fit in 128 bits, yet the result must be a plain 0 and not a refusal.
  EXPECT_TRUE(*rescaleDecimal(5, 60, 0) == 0);
  // Ten to the 38th would fit in 128 bits but has 39 digits, so the limit is 38 digits rather than
  // the width of the type.
  EXPECT_FALSE(rescaleDecimal(1, 0, 38).has_value());
  EXPECT_FALSE(rescaleDecimal(nines(30), 0, 9).has_value());
}

// The SQLite form of wide decimals is text whose byte order must be numeric order.
TEST(DecimalCodec, WideSqliteTextSortsNumerically) {
  DecimalCodec codec(Engine::SQLite, 31, 15);
  ASSERT_EQ(codec.storage(), DecimalCodec::Storage::OrderedText);
  // Listed in ascending order, since the sort check below relies on it; at scale 15 the middle
  // pair is -1000.5 and 1000.5.
  std::vector<Int128> values = {-nines(31), -1000500000000000000, -1, 0, 1, 999, 1000500000000000000, nines(31)};
  std::vector<std::string> encoded;
  for (Int128 v : values) {
    std::optional<Param> p = codec.param(v, 15);
    ASSERT_TRUE(p.has_value());
    encoded.push_back(p->asBytes());
  }
  EXPECT_TRUE(std::is_sorted(encoded.begin(), encoded.end()));
  // Sortedness alone would accept equal neighbours; this also requires distinct values to get
  // distinct texts.
  EXPECT_EQ(std::adjacent_find(encoded.begin(), encoded.end()), encoded.end());
  EXPECT_FALSE(codec.param(nines(31) + 1, 15).has_value());
}

TEST(DecimalCodec, RoundsToTheColumnAndRefusesTooManyDigits) {
  DecimalCodec money(Engine::SQLite, 15, 2);
  EXPECT_EQ(money.storage(), DecimalCodec::Storage::ScaledInteger);
  // 123.4565 becomes 123.46 at the column's two places, held as the integer 12346.
  EXPECT_EQ(money.param(1234565, 4)->asInt(), 12346);
  EXPECT_EQ(money.param(-1234565, 4)->asInt(), -12346);
  EXPECT_TRUE(money.param(nines(15), 2).has_value());
  // Precision counts all digits, including those after the point, so a sixteenth is refused.
  EXPECT_FALSE(money.param(nines(15) + 1, 2).has_value());
  DecimalCodec numeric(Engine::PostgreSQL, 15, 2);
  EXPECT_EQ(numeric.typeName(), "NUMERIC(15,2)");
  // PostgreSQL gets decimal text, already rounded to the column: -0.005 is a tie and becomes
  // -0.01.
  EXPECT_EQ(numeric.param(-5, 3)->asBytes(), "-0.01");
}

}  // namespace
}  // namespace crv::db
