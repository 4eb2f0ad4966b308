/*
 * Checks the run-time expression language: Value holds a number, a text or nothing and sets the
 * rules for truth, comparison and arithmetic, parseExpression turns a text into a tree, and
 * evaluate, evaluateFilter or EVALUATE gives its result. Names in a text are looked up among
 * variables and procedures bound with BIND in nested scopes, then through the field resolver. They
 * are held by reference, so one parse sees later changes. Failures come back as an empty result
 * plus an ERRORCODE. Scope, resolver, clock and error are state shared by successive calls, so the
 * Expr fixture sets and clears them around each test that uses it.
 */
#include "platform/runtime/expr.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/runtime/value.h"

namespace crv {
namespace {

using namespace crv::literals;

// An expression and the text EVALUATE must return for it; numbers and truth values are compared as
// texts too, with 1 for true and 0 for false.
struct Case {
  const char* expr;
  const char* want;
};

// Every test runs in a scope of its own so bindings never leak from one test to the next.
class Expr : public ::testing::Test {
 protected:
  // PUSHBIND(true) also hides names bound in outer scopes. The clock is pinned to 15 June 2025,
  // 10:30, which the tests of TODAY, CLOCK and the date filters rely on for their expected
  // answers.
  void SetUp() override {
    PUSHBIND(true);
    setClockOverride(dateFromYmd(2025, 6, 15), TIME(10, 30));
  }
  // Undoes SetUp and also clears what a test may have set itself. GoogleTest calls it after a
  // failed ASSERT too, so the POPBIND here still pairs with the PUSHBIND above.
  void TearDown() override {
    POPBIND();
    setFieldResolver(nullptr);
    clearClockOverride();
    clearError();
  }

  static void expectTable(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(EVALUATE(c.expr), c.want) << c.expr;
      // An empty result alone could be a genuine blank text or an error, so the code is checked
      // for every row. The parse in the message is run only when the check fails.
      EXPECT_EQ(ERRORCODE(), 0) << c.expr << ": " << parseExpression(c.expr).error().message;
    }
  }
};

// ---------------------------------------------------------------- Value

TEST(ValueRules, TruthOfNumbersAndTexts) {
  // An empty Value is false, like zero of each number kind; a negative number is true.
  EXPECT_FALSE(Value().toBool());
  EXPECT_FALSE(Value(0).toBool());
  EXPECT_TRUE(Value(-1).toBool());
  EXPECT_FALSE(Value(Decimal()).toBool());
  EXPECT_TRUE(Value(0.01_dec).toBool());
  EXPECT_FALSE(Value(0.0).toBool());
  EXPECT_FALSE(Value("").toBool());
  EXPECT_FALSE(Value("   ").toBool());
  EXPECT_TRUE(Value("0").toBool());  // a text is true when not blank, whatever it says
  EXPECT_TRUE(Value(" x").toBool());
}

TEST(ValueRules, ComparisonAcrossKinds) {
  struct Cmp {
    Value a, b;
    int want;  // -1, 0, 1
  };
  // Two texts compare as texts, so "10" comes before "9". Against a number, a text that reads as a
  // number in full is compared by value, so "10" comes after 9; any other text makes both sides
  // texts. An empty Value equals both 0 and "".
  const Cmp cases[] = {
      {Value(2), Value(10), -1},
      {Value(12.5_dec), Value(12.50_dec), 0},
      {Value(3), Value(2.5), 1},
      {Value(0.1), Value(0.1_dec), 0},            // a real is read through its 15 digits
      {Value("abc"), Value("abc   "), 0},         // trailing blanks never count
      {Value("abc"), Value("ABC"), 1},            // case counts
      {Value("ab"), Value("abc"), -1},
      {Value("10"), Value("9"), -1},              // two texts compare as texts
      {Value("10"), Value(9), 1},                 // a numeric text against a number: numerically
      {Value(" 12.50 "), Value(12.5_dec), 0},
      {Value("12x"), Value(12), 1},               // not a number: as texts, "12x" after "12"
      {Value("abc"), Value(9), 1},                // 'a' after '9'
      {Value(), Value(0), 0},
      {Value(), Value(""), 0},
      {Value(), Value("a"), -1},
      {Value::borrow("ab", 10), Value("ab"), 0},  // a field's implied blanks
  };
  for (const Cmp& c : cases) {
    auto order = compare(c.a, c.b);
    int got = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(got, c.want) << c.a.toString() << " vs " << c.b.toString();
    // The swapped comparison must give the opposite answer, which shows that the rule for mixed
    // kinds does not depend on the side the text is on.
    auto back = compare(c.b, c.a);
    EXPECT_EQ(back < 0 ? -1 : back > 0 ? 1 : 0, -c.want) << "reversed";
  }
}

TEST(ValueRules, ArithmeticIsExact) {
  // Both reals are read through their 15 digits before adding, so the sum is a decimal 0.3 and not
  // 0.30000000000000004.
  EXPECT_EQ((Value(0.1) + Value(0.2)).toString(), "0.3");
  EXPECT_EQ(Value(0.1) + Value(0.2), Value(0.3_dec));
  EXPECT_EQ((Value(0.1_dec) * Value(3)).toString(), "0.3");
  // 1 / 3 is rounded to 30 places first, so multiplying by 3 gives thirty nines and not 1.
  EXPECT_EQ((Value(1) / Value(3) * Value(3)).toString(), "0.999999999999999999999999999999");
  EXPECT_EQ((Value(7) / Value(2)).toString(), "3.5");
  // A division that comes out even stays an Integer, while 7 / 2 above moves on to 3.5.
  EXPECT_EQ((Value(6) / Value(3)).kind(), Value::Kind::Integer);
  EXPECT_EQ((Value(5) / Value(0)).toString(), "0");
  EXPECT_EQ((Value(5) % Value(0)).toString(), "0");
  EXPECT_EQ((Value(-7) % Value(3)).toString(), "-1");
  // Integers that outgrow 64 bits carry on in Decimal instead of wrapping.
  Value big(std::numeric_limits<long long>::max());
  EXPECT_EQ((big + Value(1)).toString(), "9223372036854775808");
  EXPECT_EQ((big * Value(10)).toString(), "92233720368547758070");
  // The smallest long long has no positive counterpart in 64 bits, so the negation too has to move
  // to Decimal.
  EXPECT_EQ((-Value(std::numeric_limits<long long>::min())).toString(), "9223372036854775808");
  EXPECT_EQ(Value(std::numeric_limits<unsigned long long>::max()).toString(), "18446744073709551615");
  EXPECT_EQ((Value("12.5abc") + Value(1)).toString(), "13.5");  // the text's leading number
  EXPECT_EQ(power(Value(1.1_dec), Value(2)).toString(), "1.21");
  EXPECT_EQ(power(Value(2), Value(-2)).toString(), "0.25");
  // A whole power of a whole number stays an Integer; the negative and the fractional exponent
  // next to it still give 0.25 and 2.
  EXPECT_EQ(power(Value(2), Value(10)).kind(), Value::Kind::Integer);
  EXPECT_EQ(power(Value(4), Value(0.5)).toString(), "2");
  // Value itself lets the overflow out as an exception; EVALUATE is what turns it into an error
  // code, as ErrorsSetTheErrorCode shows.
  EXPECT_THROW(Value(Decimal::fromText("9999999999999999999999999999999")) * Value(100), std::overflow_error);
}

TEST(ValueRules, TextForms) {
  // Differs from Decimal::toString, which keeps 12.50 as written, so text built from a Value does
  // not show how many places its source had.
  EXPECT_EQ(Value(12.50_dec).toString(), "12.5");  // plain form: no trailing zero places
  EXPECT_EQ(Value(100_dec).toString(), "100");
  EXPECT_EQ(Value(-0.250_dec).toString(), "-0.25");
  EXPECT_EQ(Value(0.5).toString(), "0.5");
  EXPECT_EQ(Value(1e40).toString(), "1e+40");
  EXPECT_EQ(concat(Value("a"), Value(1.50_dec)).toString(), "a1.5");
  EXPECT_EQ(concat(Value::borrow("ab", 4), Value("|")).toString(), "ab  |");  // a field pads
  // The second argument of borrow is the field's width: toString fills up to it with blanks, while
  // text() returns only the characters given.
  EXPECT_EQ(Value::borrow("ab", 4).toString(), "ab  ");
  EXPECT_EQ(Value::borrow("ab", 4).text(), "ab");
  EXPECT_EQ(Value("12.9").toInt(), 12);
  EXPECT_EQ(Value(-12.9).toInt(), -12);
  EXPECT_EQ(Value(" 3.25").toDecimal(), 3.25_dec);
  // own() must run before s changes. Both texts have the same length, so the assignment can reuse
  // the string's storage, and a value still borrowing it could read "gone".
  std::string s = "temp";
  Value v = Value::borrow(s);
  v.own();
  s = "gone";
  EXPECT_EQ(v.toString(), "temp");
  // The expected side formats the plain number, so this checks that wrapping it in a Value changes
  // nothing; the look of the picture itself is not tested here.
  EXPECT_EQ(FORMAT(Value(1234.5_dec), "@n10.2"), FORMAT(1234.5_dec, "@n10.2"));
  EXPECT_EQ(FORMAT(Value(72687), "@d2"), FORMAT(72687LL, "@d2"));
}

// One buffer formats value after value, each text the same as FORMAT gives as a string:
// amounts, counts and dates in the buffer's own room, anything longer or of another kind
// through its heap part, a short text after a long one and the other way round.
TEST(ValueFormat, IntoABufferShowsWhatTheStringShows) {
  // Mixes kinds, signs and lengths, including the largest 64-bit integer, a padded field and an
  // empty value, so that each picture also meets values it was not made for.
  const std::vector<Value> values = {
      Value(1234.5_dec), Value(-0.005_dec), Value(0.004_dec), Value(0), Value(-42), Value(72687),
      Value(9223372036854775807LL), Value(2.675), Value("1234.5"), Value::borrow("ab", 6), Value(),
      Value(Decimal::fromScaled(-123456789012345678LL, 2)), Value("Jan 5, 2026")};
  const char* pictures[] = {"@n-19.2B", "@n-15.2", "@n4.2",  "@n$-19.2", "@n-80.2", "@n-66",  "@n_6v2",
                            "@d1",      "@d18",    "@t8",    "@s3",      "@s70",    "@e12.3", "@P###-##P",
                            "",         "n(19.2)", "@n12.`2"};
  FormatBuffer buffer;
  // The second round runs the first pictures again on a buffer that has already been through all
  // the others, so leftovers of an earlier text would show.
  for (int round = 0; round < 2; ++round) {
    for (const char* picture : pictures) {
      for (const Value& v : values) {
        // The string form is the reference; the buffer is then filled twice, once from the
        // picture's text and once from the parsed picture, and both must match it.
        const std::string expected = FORMAT(v, picture);
        EXPECT_EQ(FORMAT(v, picture, buffer), expected) << v.toString() << " in " << picture;
        EXPECT_EQ(FORMAT(v, parsePicture(picture), buffer), expected) << v.toString() << " in " << picture;
      }
    }
  }
}

// ---------------------------------------------------------------- the language

TEST_F(Expr, PrecedenceAndOperators) {
  // Where an order of work matters, the row is chosen so that another order would mostly give
  // another answer: 10-4-3 is (10-4)-3 = 3, where grouping from the right would give 9; 2^3^2 is
  // 8^2 = 64 and not 2^9 = 512; 1 XOR 1 OR 1 is 1 XOR 1 = 0, where working from left to right
  // would give 1. Dividing keeps the fraction, and 1/0 is 0 without an error.
  expectTable({
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"10-4-3", "3"},
      {"2*3^2", "18"},
      {"2^3^2", "64"},  // left to right
      {"-2^2", "4"},    // the sign binds tighter than ^
      {"2^-1", "0.5"},
      {"- -3", "3"},
      {"10 - -3", "13"},
      {"7/2", "3.5"},
      {"6/3", "2"},
      {"7%3", "1"},
      {"1/0", "0"},
      {"'a' & 1+2", "a3"},          // + before &
      {"'ab' & 'c' = 'abc'", "1"},  // & before =
      {"1 < 2 = 1", "1"},
      {"1 = 1 AND 2 = 3", "0"},
      {"1 OR 0 AND 0", "1"},        // AND before OR
      {"1 XOR 1 OR 1", "0"},        // OR before XOR
      {"0 OR 1 XOR 1", "0"},
      {"NOT 3 = 1", "0"},           // (NOT 3) = 1: NOT binds to its operand
      {"NOT (3 = 1)", "1"},
      {"~0", "1"},
      {"~'x'", "0"},
      {"~' '", "1"},
      {"1 and 0", "0"},             // keywords in any case
      {"1 Or 0", "1"},
      {"+'5'", "5"},
  });
}

TEST_F(Expr, ComparisonSigns) {
  // A ~ or NOT before a sign turns it round: 2 ~< 3 means 2 >= 3 and is false, and 2 ~<> 2 means 2
  // = 2. Blanks between NOT and the sign do not matter, and =< and => are other spellings of <=
  // and >=.
  expectTable({
      {"3 = 3", "1"},    {"3 <> 4", "1"},   {"3 ~= 4", "1"},   {"3 ~= 3", "0"},
      {"3 NOT= 3", "0"}, {"3 NOT = 4", "1"}, {"3 not= 4", "1"}, {"2 < 3", "1"},
      {"3 > 2", "1"},    {"2 <= 2", "1"},   {"2 =< 2", "1"},   {"2 >= 3", "0"},
      {"2 => 3", "0"},   {"2 ~< 3", "0"},   {"3 ~< 3", "1"},   {"3 ~> 2", "0"},
      {"2 NOT< 1", "1"}, {"2 NOT> 1", "0"}, {"2 ~<> 2", "1"},  {"2 ~<= 1", "1"},
  });
  // The table layer reads the normalised signs.
  int x = 1;
  // A bound variable is needed here: an expression made of literals alone is folded to one value
  // while it is read, and no operator would be left at the root.
  BIND("X", x);
  EXPECT_EQ(parseExpression("X ~< 2").root().op, Op::Ge);
  EXPECT_EQ(parseExpression("X NOT> 2").root().op, Op::Le);
  EXPECT_EQ(parseExpression("X =< 2").root().op, Op::Le);
  EXPECT_EQ(parseExpression("X NOT= 2").root().op, Op::Ne);
  EXPECT_EQ(parseExpression("X ~<> 2").root().op, Op::Eq);
}

TEST_F(Expr, TextComparisonsAndLiterals) {
  // Inside a literal, '' stands for one quote and << for one <, and codes in angle brackets become
  // characters, while a < that starts no code list stays as it is: '<x' is just two characters. A
  // blank literal is still a text, so '' = 0 is false, although an empty Value equals 0. The last
  // row needs Decimal, since 12345678901234567890 is beyond a signed 64-bit integer.
  expectTable({
      {"'abc' = 'abc   '", "1"},
      {"'abc' = 'ABC'", "0"},
      {"UPPER('abc') = 'ABC'", "1"},
      {"'ab' < 'abc'", "1"},
      {"'B' < 'a'", "1"},
      {"'10' < '9'", "1"},      // two texts: as texts
      {"'10' > 9", "1"},        // a numeric text and a number: numerically
      {"' 12 ' = 12", "1"},
      {"'12x' = 12", "0"},
      {"'abc' > 9", "1"},
      {"'' = 0", "0"},
      {"'it''s'", "it's"},
      {"''''", "'"},
      {"'<65,66>C'", "ABC"},
      {"'a<<b'", "a<b"},
      {"'<x'", "<x"},
      {"'a<13,10>b' = 'a' & CHR(13) & CHR(10) & 'b'", "1"},
      {"'<233>'", "\xC3\xA9"},            // é through the Windows code page
      {"'<128>'", "\xE2\x82\xAC"},        // €
      {"0FFh", "255"},
      {"101b", "5"},
      {"17o", "15"},
      {".5 + 1", "1.5"},
      {"1.50", "1.5"},
      {"0.1 + 0.2", "0.3"},
      {"0.1 + 0.2 = 0.3", "1"},
      {"1.1 ^ 2", "1.21"},
      {"12345678901234567890 + 1", "12345678901234567891"},
  });
}

// Positions count from 1, and a negative start in SUB counts from the end: SUB('abcdef', -2, 2) is
// "ef". INSTRING takes a step and a start as its last two arguments, so searching 'abcabc' for 'c'
// from 4 finds the one at 6. Positions found are in the whole text, not relative to the start, and
// 0 means not found.
TEST_F(Expr, Functions) {
  // DATE carries parts that are out of range: month 13 of 2024 is January 2025, and day 0 of March
  // 2024 is 29 February. CHOOSE with a number picks by position and falls back to the last choice
  // when the number is too high; with a comparison, true takes the first choice and false the
  // second. VAL and CHR work with code page numbers while texts are UTF-8, so the three bytes of
  // the euro sign give one code, 128.
  expectTable({
      {"CLIP('ab  ') & '|'", "ab|"},
      {"LEFT('  ab', 4) & '|'", "ab  |"},
      {"RIGHT('ab', 4)", "  ab"},
      {"CENTER('ab', 6) & '|'", "  ab  |"},
      // Lengths are capped before anything is made: no filter can ask for gigabytes.
      {"LEN(LEFT('a', 900000000))", "65535"},
      {"LEN(RIGHT('a', 2000000000))", "65535"},
      {"LEN(CENTER('a', 99999999999))", "65535"},
      {"LEN(ALL('ab', 900000000))", "65535"},
      {"SUB('abcdef', 2, 3)", "bcd"},
      {"SUB('abcdef', 3)", "cdef"},
      {"SUB('abcdef', -2, 2)", "ef"},
      {"INSTRING('c', 'abcabc', 1, 4)", "6"},
      {"INSTRING('bc', 'abcabc')", "2"},
      {"INSTRING('z', 'abc', 1, 1)", "0"},
      {"LEN('abc')", "3"},
      {"LEN(1234)", "4"},
      {"INLIST('b', 'a', 'b', 'c')", "2"},
      {"INLIST('z', 'a')", "0"},
      {"INLIST(2, '1', '2')", "2"},
      {"INLIST('b  ', 'a', 'b')", "2"},
      {"NUMERIC('12.5')", "1"},
      {"NUMERIC('12a')", "0"},
      {"ABS(-2.5)", "2.5"},
      {"INT(-2.7)", "-2"},
      {"ROUND(2.345, .01)", "2.35"},
      {"ROUND(-2.5, 1)", "-3"},
      {"ROUND(1250, 100)", "1300"},
      {"SQRT(16)", "4"},
      {"INRANGE(5, 1, 10)", "1"},
      {"INRANGE('b', 'c', 'd')", "0"},
      {"DATE(1, 1, 2000)", "72687"},
      {"DATE(13, 1, 2024) = DATE(1, 1, 2025)", "1"},
      {"MONTH(72687)", "1"},
      {"YEAR(DATE(2, 29, 2024))", "2024"},
      {"DAY(DATE(3, 0, 2024))", "29"},
      {"Today() = DATE(6, 15, 2025)", "1"},
      {"TODAY() - 1 < today()", "1"},
      {"CLOCK() > 0", "1"},
      {"DEFORMAT('$1,234.50')", "1234.50"},
      {"DEFORMAT('(12.00)')", "-12.00"},
      {"CHOOSE(2, 'a', 'b', 'c')", "b"},
      {"CHOOSE(9, 'a', 'b')", "b"},
      {"CHOOSE(1 = 2, 'yes', 'no')", "no"},
      {"CHOOSE(2 > 1, 'yes', 'no')", "yes"},
      {"CHOOSE(3 > 2)", "1"},
      {"MATCH('abc', 'a*')", "1"},
      {"MATCH('ABC', 'a*')", "0"},
      {"CHR(65)", "A"},
      {"VAL('A')", "65"},
      {"VAL('\xE2\x82\xAC')", "128"},
      {"ALL('ab', 5)", "ababa"},
      {"LEN(ALL('-'))", "255"},
      {"UPPER('\xC3\xA9t\xC3\xA9')", "\xC3\x89T\xC3\x89"},
      {"lower('ABC')", "abc"},
  });
  // The expected side calls the same runtime function directly, so these lines check that names,
  // arguments and results pass through the expression unchanged.
  EXPECT_EQ(EVALUATE("FORMAT(1234.5, '@n10.2')"), FORMAT(1234.5_dec, "@n10.2"));
  EXPECT_EQ(EVALUATE("FORMAT(DATE(1,1,2000), '@d2')"), FORMAT(72687LL, "@d2"));
  EXPECT_EQ(EVALUATE("DEFORMAT('1/5/2026', '@d2')"), DEFORMAT("1/5/2026", "@d2"));
}

// ---------------------------------------------------------------- binding

TEST_F(Expr, BoundVariablesAreReadWhenEvaluated) {
  // One variable of each kind that BIND accepts here. The bindings refer to the variables
  // themselves, so each one has to stay alive for as long as an expression may name it.
  Str<10> name("Smith");
  std::string memo = "note";
  Dec<9, 2> amount = 12.5_dec;
  Decimal rate = 0.075_dec;
  long id = 42;
  unsigned char active = 1;
  Date due = DATE(1, 31, 2025);
  Time at = TIME(8, 0);
  double factor = 0.1;
  Value any("text");

  BIND("CUS:Name", name);
  BIND("Memo", memo);
  BIND("Amount", amount);
  BIND("Rate", rate);
  BIND("CUS:ID", id);
  BIND("Active", active);
  BIND("Due", due);
  BIND("At", at);
  BIND("Factor", factor);
  BIND("Any", any);

  // Str<10> takes part at full width: INSTRING finds 'h ' at 5 only because a blank follows the
  // last letter, and the last three characters are blanks. The text made by std::to_string is a
  // temporary that lives until this call ends, so it has to stay inside the call.
  expectTable({
      {"CUS:Name", "Smith     "},  // a field reads as its full width
      {"cus:name = 'Smith'", "1"},  // names in any case, blanks ignored
      {"LEN(CUS:Name)", "10"},
      {"LEN(CLIP(CUS:Name))", "5"},
      {"CUS:Name & '|'", "Smith     |"},
      {"CLIP(CUS:Name) & '|'", "Smith|"},
      {"RIGHT(CUS:Name)", "     Smith"},
      {"SUB(CUS:Name, -3, 3) & '|'", "   |"},
      {"INSTRING('h ', CUS:Name)", "5"},
      {"UPPER(CUS:Name) = 'SMITH'", "1"},
      {"Memo & '!'", "note!"},
      {"Amount * 2", "25"},
      {"Amount * Rate", "0.9375"},
      {"CUS:ID + 1", "43"},
      {"Active", "1"},
      {"Due = DATE(1, 31, 2025)", "1"},
      {"MONTH(Due)", "1"},
      {"At", std::to_string(TIME(8, 0).value).c_str()},
      {"Factor * 3", "0.3"},
      {"Any & '!'", "text!"},
  });
  // A bound Value may change its kind as well: the same name held a text a moment ago and now
  // multiplies as a number.
  any = 12.5_dec;
  EXPECT_EQ(EVALUATE("Any * 2"), "25");
  lookupName("Any")->write(Value("again"));
  EXPECT_EQ(any.toString(), "again");

  // By reference: the same text and the same parse see every change.
  Expression parsed = parseExpression("CUS:Name = 'Jones' AND Amount > 100");
  ASSERT_TRUE(parsed.ok());
  // False at this point because the name is still Smith; the later assignments make it true
  // without a new parse.
  EXPECT_FALSE(evaluateFilter(parsed));
  name = "Jones";
  amount = 150;
  EXPECT_TRUE(evaluateFilter(parsed));
  // The amount joins as "150" and not "150.00", since a number turned into text drops trailing
  // zero places.
  EXPECT_EQ(EVALUATE("CLIP(CUS:Name) & Amount"), "Jones150");
  // The longer text needs new storage inside the string, so the binding must follow the
  // std::string and not the characters it once held.
  memo = "a much longer note than before";
  EXPECT_EQ(EVALUATE("Memo"), "a much longer note than before");
  // 31 January plus one day is 1 February, so DAY gives 1.
  due = due + 1;
  EXPECT_EQ(EVALUATE("DAY(Due)"), "1");
}

TEST_F(Expr, WritingThroughABoundReference) {
  Str<5> code;
  Dec<5, 2> price;
  short qty = 0;
  Date when;
  BIND("Code", code);
  BIND("Price", price);
  BIND("Qty", qty);
  BIND("When", when);

  // A write converts the Value to the variable's own type and keeps that type's rules: a text is
  // cut, a decimal is rounded, an integer loses its fraction.
  lookupName("code")->write(Value("ABCDEFGH"));
  EXPECT_EQ(code.str(), "ABCDE");  // cut to the field
  lookupName("Price")->write(Value(1.005));
  EXPECT_EQ(price.value(), 1.01_dec);  // rounded half away from zero
  lookupName("Price")->write(Value("2.5"));
  EXPECT_EQ(price.value(), 2.5_dec);
  // 123456 with two places needs eight digits where the field allows five. The exception reaches
  // the caller, as no evaluation stands in between to turn it into an error code.
  EXPECT_THROW(lookupName("Price")->write(Value(123456)), std::overflow_error);
  lookupName("Qty")->write(Value(7.9_dec));
  EXPECT_EQ(qty, 7);
  lookupName("When")->write(Value("72687"));
  EXPECT_EQ(when.value, 72687);
  // The address is that of the variable itself, which lets a caller work out which field a name
  // stands for.
  EXPECT_EQ(lookupName("Code")->address(), &code);
  EXPECT_FALSE(lookupName("Nothing").has_value());
}

TEST_F(Expr, ScopesHideAndRestoreBindings) {
  int outer = 1, inner = 2, other = 3;
  BIND("X", outer);
  BIND("Y", other);
  EXPECT_EQ(EVALUATE("x"), "1");

  // Without true the new scope only adds to the outer ones; names it does not bind are still found
  // further out.
  PUSHBIND();
  BIND("X", inner);
  EXPECT_EQ(EVALUATE("X"), "2");
  EXPECT_EQ(EVALUATE("Y"), "3");  // outer names stay visible
  UNBIND("Y");                     // not in this scope: nothing happens
  EXPECT_EQ(EVALUATE("Y"), "3");
  UNBIND("x");
  EXPECT_EQ(EVALUATE("X"), "1");   // the outer binding shows again
  // Bound again so that the POPBIND at the end has something to remove; otherwise X would read 1
  // there even if the scope had stayed.
  BIND("X", inner);

  // A closed scope finds neither X nor Y from outside, and the lookup ends in an error until
  // POPBIND opens the view again.
  PUSHBIND(true);
  EXPECT_EQ(EVALUATE("X"), "");
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
  POPBIND();

  EXPECT_EQ(EVALUATE("X"), "2");
  POPBIND();
  EXPECT_EQ(EVALUATE("X"), "1");

  // Binding a name again in the same scope replaces it.
  BIND("X", other);
  EXPECT_EQ(EVALUATE("X"), "3");
}

TEST_F(Expr, BindingsBelongToTheirThread) {
  int mine = 5;
  BIND("Mine", mine);
  std::string seen;
  int code = -1;
  std::thread t([&] {
    // The new thread starts with no bindings, so the name is unknown there although the main
    // thread has it bound. The error code is read in the same thread, straight after the
    // evaluation it belongs to.
    seen = EVALUATE("Mine");
    code = ERRORCODE();
  });
  // The join must come before the checks: it ends the other thread's writes to seen and code
  // before they are read here.
  t.join();
  EXPECT_EQ(seen, "");
  EXPECT_EQ(code, Err::UnknownName);
  // The failed lookup in the other thread has left this thread's binding as it was.
  EXPECT_EQ(EVALUATE("Mine"), "5");
}

TEST_F(Expr, BoundProcedures) {
  int calls = 0;
  // The arguments arrive already evaluated as a span of Values. The counter is captured by
  // reference so the test can tell whether a call took place at all, not just what came out.
  BIND("Twice", [&calls](std::span<const Value> args) -> Value {
    ++calls;
    return args.empty() ? Value(0) : args[0] * Value(2);
  });
  // The exception must not leave EVALUATE: it becomes an empty result with the code
  // BadFunctionCall.
  BIND("Fails", [](std::span<const Value>) -> Value { throw std::runtime_error("no"); });
  EXPECT_EQ(EVALUATE("Twice(21)"), "42");
  EXPECT_EQ(EVALUATE("TWICE(1.5) + 1"), "4");
  // A bound procedure named without parentheses is still called, with no arguments, and so makes
  // the third call.
  EXPECT_EQ(EVALUATE("Twice"), "0");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(EVALUATE("Fails(1)"), "");
  EXPECT_EQ(ERRORCODE(), Err::BadFunctionCall);
  // AND and OR stop at the operand that decides.
  EXPECT_EQ(EVALUATE("0 AND Twice(1)"), "0");
  EXPECT_EQ(EVALUATE("1 OR Twice(1)"), "1");
  // Still three: neither 0 AND nor 1 OR evaluated its right side.
  EXPECT_EQ(calls, 3);

  // A procedure that changes a variable the left side already read does not change that read.
  Str<10> field("before");
  BIND("Field", field);
  BIND("Touch", [&field](std::span<const Value>) -> Value {
    field = "after";
    return Value("x");
  });
  // The left side has to be kept as it was, at full width, before Touch runs; a value still
  // pointing into the field would read "after" when the two are joined.
  EXPECT_EQ(EVALUATE("Field & Touch()"), "before    x");
}

TEST_F(Expr, NamesSpelledWithBlanks) {
  long invoiceId = 42;
  long invoice = 7;
  Str<10> ud10("ten");
  Str<3> user("ABC");
  // The second name is the beginning of the first, so the parser has to prefer the longest bound
  // name: taking ARIP:Invoice first would leave ID behind as a stray word.
  BIND("ARIP:Invoice ID", invoiceId);
  BIND("ARIP:Invoice", invoice);
  BIND("JCH:UD 10", ud10);
  BIND("UserID", user);
  expectTable({
      {"ARIP:Invoice ID", "42"},
      {"ARIP:Invoice ID + 1", "43"},
      {"arip:invoice id = 42", "1"},
      {"ARIP:Invoice", "7"},
      {"ARIP:Invoice AND 1", "1"},  // a keyword never joins a name
      {"CLIP(JCH:UD 10)", "ten"},
      {"UserID = 'ABC'", "1"},
  });
  // The blank belongs to the name, and leaving it out makes a different, unknown name.
  EXPECT_EQ(EVALUATE("ARIP:InvoiceID"), "");
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
}

TEST_F(Expr, FieldResolverAfterBindings) {
  Str<40> customerName("Acme Supply");
  unsigned char active = 1;
  Str<40> shadow("bound wins");
  std::vector<std::string> asked;
  // Stands in for a layer that knows the fields of tables. It records each name it is asked for,
  // and an empty optional means that it does not know the name either.
  setFieldResolver([&](std::string_view name) -> std::optional<BoundRef> {
    asked.emplace_back(name);
    if (Value(std::string(name)) == Value("ARC:CustomerName")) return BoundRef::of(customerName);
    if (name == "ARC:Active" || name == "arc:active") return BoundRef::of(active);
    // Would answer with the customer's name, so if the resolver were asked before the bindings,
    // the check of ARC:Shadow below would read "Acme Supply".
    if (name == "ARC:Shadow") return BoundRef::of(customerName);
    return std::nullopt;
  });
  BIND("ARC:Shadow", shadow);
  EXPECT_EQ(EVALUATE("CLIP(ARC:CustomerName)"), "Acme Supply");
  EXPECT_EQ(EVALUATE("ARC:Active = 1"), "1");
  EXPECT_EQ(EVALUATE("CLIP(ARC:Shadow)"), "bound wins");
  active = 0;
  EXPECT_EQ(EVALUATE("ARC:Active = 1"), "0");  // cached parse, fresh value
  // Neither a binding nor the resolver knows this name, and only then is it an unknown one.
  EXPECT_EQ(EVALUATE("ARC:Missing"), "");
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
  // Proves the order from the other side: a bound name does not reach the resolver at all.
  for (const std::string& n : asked) EXPECT_NE(n, "ARC:Shadow");
}

TEST_F(Expr, CachedParsesFollowTheBindings) {
  // The same text is evaluated three times while V changes its target. A parse kept from the first
  // call would still point at a, so binding again or unbinding has to make such a parse invalid.
  int a = 1, b = 2;
  BIND("V", a);
  EXPECT_EQ(EVALUATE("V * 10"), "10");
  BIND("V", b);
  EXPECT_EQ(EVALUATE("V * 10"), "20");
  UNBIND("V");
  EXPECT_EQ(EVALUATE("V * 10"), "");
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
}

// ---------------------------------------------------------------- errors

TEST_F(Expr, ErrorsSetTheErrorCode) {
  int x = 1;
  BIND("X", x);
  struct Bad {
    const char* expr;
    int code;
  };
  // Three groups by code: texts that do not parse, such as a number of 34 digits or a text in
  // double quotes; names nobody knows; and calls of unknown functions, of a plain variable, or
  // with the wrong number of arguments.
  const Bad cases[] = {
      {"", Err::BadExpression},
      {"1 +", Err::BadExpression},
      {"(1", Err::BadExpression},
      {"1)", Err::BadExpression},
      {")(", Err::BadExpression},
      {"1 2", Err::BadExpression},
      {"'abc", Err::BadExpression},
      {"\"abc\"", Err::BadExpression},
      {"X contains 'a'", Err::BadExpression},
      {"1 NOT 2", Err::BadExpression},
      {"X $ 1", Err::BadExpression},
      {"{Company Name} = 'x'", Err::BadExpression},
      {"1234567890123456789012345678901234", Err::BadExpression},
      {"Nope", Err::UnknownName},
      {"X + Nope", Err::UnknownName},
      {"NOPE(1)", Err::BadFunctionCall},
      {"X(1)", Err::BadFunctionCall},
      {"UPPER()", Err::BadFunctionCall},
      {"UPPER('a', 'b')", Err::BadFunctionCall},
      {"SUB('a')", Err::BadFunctionCall},
      {"TODAY(1)", Err::BadFunctionCall},
      {"INLIST('a')", Err::BadFunctionCall},
      {"MID('abc', 1, 1)", Err::BadFunctionCall},
  };
  for (const Bad& c : cases) {
    // A good expression goes first in each round: it shows that success sets the code back to 0,
    // so the code read afterwards belongs to the failing text and not to the row before.
    EXPECT_EQ(EVALUATE("1 + 1"), "2");
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(EVALUATE(c.expr), "") << c.expr;
    EXPECT_EQ(ERRORCODE(), c.code) << c.expr;
    EXPECT_FALSE(ERROR().empty());
  }
  // A number beyond 31 digits while evaluating.
  EXPECT_EQ(EVALUATE("9999999999999999999999999999999 * 100"), "");
  EXPECT_EQ(ERRORCODE(), Err::BadExpression);
  EXPECT_EQ(EVALUATE("X"), "1");
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(Expr, ParseErrorsSayWhereAndWhat) {
  Expression e = parseExpression("1 + * 2");
  EXPECT_FALSE(e.ok());
  EXPECT_EQ(e.error().code, Err::BadExpression);
  // Positions count from 0 and point at the part that does not fit: the * is the fifth character.
  EXPECT_EQ(e.error().position, 4u);
  EXPECT_FALSE(e.error().message.empty());

  e = parseExpression("1 = Unknown");
  EXPECT_EQ(e.error().code, Err::UnknownName);
  EXPECT_EQ(e.error().position, 4u);
  EXPECT_NE(e.error().message.find("Unknown"), std::string::npos);

  e = parseExpression("(1 = 2");
  // For a parenthesis that is never closed the position is that of the opening one, not the end of
  // the text.
  EXPECT_EQ(e.error().position, 0u);

  // Cleared first, so the code checked below can only come from evaluate being given an expression
  // that did not parse.
  clearError();
  EXPECT_EQ(evaluate(e).kind(), Value::Kind::Empty);
  EXPECT_EQ(ERRORCODE(), Err::BadExpression);
}

TEST_F(Expr, TextsThatWouldExhaustTheStackAreRefused) {
  // The parser must give up at a limit of its own and report an error; following 5000 levels by
  // recursion could use up the stack and end the process.
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_EQ(EVALUATE(deep), "");
  EXPECT_EQ(ERRORCODE(), Err::BadExpression);

  std::string nots(5000, '~');
  nots += "1";
  EXPECT_EQ(EVALUATE(nots), "");
  EXPECT_EQ(ERRORCODE(), Err::BadExpression);

  int x = 1;
  BIND("X", x);
  std::string longSum = "X";
  // There are no parentheses here, but each + puts the sum so far under a new node, so the tree
  // grows 5000 levels deep and meets the same refusal.
  for (int i = 0; i < 5000; ++i) longSum += "+X";
  EXPECT_EQ(EVALUATE(longSum), "");
  EXPECT_EQ(ERRORCODE(), Err::BadExpression);
  // Literals alone fold into one value as they are read, however many there are.
  std::string literalSum = "1";
  // Differs from the sum above only in having no names: folding leaves a single node at each step,
  // so no depth builds up.
  for (int i = 0; i < 5000; ++i) literalSum += "+1";
  EXPECT_EQ(EVALUATE(literalSum), "5001");

  // A long but ordinary filter is fine.
  std::string many = "X = 0";
  // X is 1, so the term for i = 1 makes the filter true. With 201 comparisons in a chain it shows
  // that the limit leaves room for long filters.
  for (int i = 0; i < 200; ++i) many += " OR X = " + std::to_string(i);
  EXPECT_EQ(EVALUATE(many), "1");
  EXPECT_EQ(ERRORCODE(), 0);
  // 90 levels of parentheses have to pass, which sets a lower bound on any change to the nesting
  // limit.
  std::string nested(90, '(');
  nested += "2";
  nested += std::string(90, ')');
  EXPECT_EQ(EVALUATE(nested), "2");
}

// ---------------------------------------------------------------- filters of the procedures

// One customer row and the window's check boxes, as the browse and look-up filters bind them.
struct Row {
  // The bindings point at these members, so giving a member a new value is all it takes to move
  // the filters on to another row.
  Str<50> customerName;
  unsigned char active = 1;
  Dec<11, 2> amount;
  Dec<11, 2> reconciled;
  Dec<11, 2> retention;
  Dec<11, 2> retentionApplied;
  Dec<11, 2> retentionReconciled;
  Str<1> subsidiary;
  Str<10> costCode;
  Date expires;
  unsigned char status = 0;
  Str<3> userId;
};

TEST_F(Expr, FiltersOfTheProcedures) {
  // One row and one set of check boxes serve all the filters in turn; each block below builds on
  // the values left by the one before, so the blocks cannot be reordered freely.
  Row r;
  int showActive = 1, showInactive = 0, showExpired = 0, showConverted = 0;
  Str<3> userIdLimit("All");
  BIND("ARC:CustomerName", r.customerName);
  BIND("ARC:Active", r.active);
  BIND("ARI1:Amount", r.amount);
  BIND("ARI1:AmountReconciled", r.reconciled);
  BIND("ARI1:Retention", r.retention);
  BIND("ARI1:RetentionBillingsApplied", r.retentionApplied);
  BIND("ARI1:RetentionReconciled", r.retentionReconciled);
  BIND("GLT:SubsidiaryID", r.subsidiary);
  BIND("GLT:CostCode", r.costCode);
  BIND("ORQH:QuoteExpirationDate", r.expires);
  BIND("ORQH:Status", r.status);
  BIND("CMA:UserID", r.userId);
  BIND("ShowActive", showActive);
  BIND("ShowInactive", showInactive);
  BIND("ShowExpired", showExpired);
  BIND("ShowConverted", showConverted);
  BIND("UserIDLimit", userIdLimit);

  // Parsed once and after every BIND, because unknown names are already reported by the parse. The
  // checks below then reuse these trees while the row changes.
  const Expression activeFilter =
      parseExpression("((ShowActive=1 AND ARC:Active=1) OR (ShowInactive=1 AND ARC:Active=0))");
  const Expression openInvoices = parseExpression(
      "(ARI1:Amount-ARI1:AmountReconciled NOT= 0 OR "
      "ARI1:Retention-(ARI1:RetentionBillingsApplied+ARI1:RetentionReconciled) NOT=0)");
  const Expression namedActive = parseExpression("UPPER(ARC:CustomerName) NOT= '' and ARC:Active=1");
  const Expression jobCosts =
      parseExpression("(GLT:SubsidiaryID='J' AND GLT:CostCode AND GLT:CostCode NOT='0000000000')");
  const Expression quotes = parseExpression(
      "((ShowExpired OR (~ShowExpired AND (~ORQH:QuoteExpirationDate OR ORQH:Status>=2 OR "
      "ORQH:QuoteExpirationDate>=TODAY()))) AND (ShowConverted OR (~ShowConverted AND ORQH:Status<2)))");
  const Expression byUser = parseExpression("(UserIDLimit='All' OR CMA:UserID=UserIDLimit)");
  // Stops the test at the first filter that does not parse and prints its text and message; the
  // results below would say nothing about such a filter.
  for (const Expression* e : {&activeFilter, &openInvoices, &namedActive, &jobCosts, &quotes, &byUser})
    ASSERT_TRUE(e->ok()) << e->text() << ": " << e->error().message;

  r.customerName = "Acme";
  EXPECT_TRUE(evaluateFilter(activeFilter));
  EXPECT_TRUE(evaluateFilter(namedActive));
  r.active = 0;
  EXPECT_FALSE(evaluateFilter(activeFilter));
  showInactive = 1;
  EXPECT_TRUE(evaluateFilter(activeFilter));
  EXPECT_FALSE(evaluateFilter(namedActive));
  r.active = 1;
  // A name of blanks equals '', since trailing blanks do not count, so NOT= '' is false although
  // the row is active again.
  r.customerName = "   ";
  EXPECT_FALSE(evaluateFilter(namedActive));

  r.amount = 100;
  r.reconciled = 100;
  EXPECT_FALSE(evaluateFilter(openInvoices));
  r.retention = 10;
  // The amount side is zero, so the retention side decides: 10 - (4 + 0) = 6 is open, and once 6
  // is reconciled as well, 10 - (4 + 6) = 0 closes the invoice.
  r.retentionApplied = 4;
  EXPECT_TRUE(evaluateFilter(openInvoices));
  r.retentionReconciled = 6;
  EXPECT_FALSE(evaluateFilter(openInvoices));
  // A single cent must count as open: 100 - 99.99 is exactly 0.01, with no binary remainder on
  // either side of zero.
  r.reconciled = 99.99_dec;
  EXPECT_TRUE(evaluateFilter(openInvoices));

  r.subsidiary = "J";
  r.costCode = "0100000000";
  EXPECT_TRUE(evaluateFilter(jobCosts));
  r.costCode = "0000000000";
  EXPECT_FALSE(evaluateFilter(jobCosts));  // compared as texts, not as the number 0
  r.costCode = "";
  EXPECT_FALSE(evaluateFilter(jobCosts));  // a blank text is false

  // An empty date is false, so ~ORQH:QuoteExpirationDate is true and the quote passes without a
  // comparison with today.
  r.expires = Date();  // no expiry date: shown
  EXPECT_TRUE(evaluateFilter(quotes));
  r.expires = DATE(6, 14, 2025);  // expired yesterday
  EXPECT_FALSE(evaluateFilter(quotes));
  r.expires = DATE(6, 15, 2025);
  EXPECT_TRUE(evaluateFilter(quotes));
  // A status of 2 satisfies the expiry half of the filter, but the second half wants a status
  // below 2 unless ShowConverted is set.
  r.status = 2;  // converted: hidden unless asked for
  EXPECT_FALSE(evaluateFilter(quotes));
  showConverted = 1;
  EXPECT_TRUE(evaluateFilter(quotes));

  r.userId = "JDL";
  EXPECT_TRUE(evaluateFilter(byUser));
  // With "All" the first half was enough; now the row's user has to match the limit.
  userIdLimit = "ABC";
  EXPECT_FALSE(evaluateFilter(byUser));
  userIdLimit = "JDL";
  EXPECT_TRUE(evaluateFilter(byUser));

  // A report filter that selects nothing.
  EXPECT_EQ(EVALUATE("0 = 1"), "0");
}

TEST_F(Expr, GroupFiltersAfterRewriting) {
  // Contact rows as the group evaluation binds them, and the texts its rewriting produces.
  Str<50> name;
  Str<30> city;
  Str<2> state;
  Str<10> zip;
  Date firstContact;
  unsigned long recordId = 0;
  unsigned char segment1 = 4;
  Str<12> retained("3100");
  // The filters name these variables, and the loop below copies one row after another into them,
  // much as a record buffer is filled again for each record.
  BIND("CMM:Name", name);
  BIND("CMM:City", city);
  BIND("CMM:State", state);
  BIND("CMM:Zip", zip);
  BIND("CMM:FirstContact", firstContact);
  BIND("CMM:RecordID", recordId);
  BIND("SYS:Segment1Digits", segment1);
  BIND("SYS:RetainedEarnings", retained);

  struct Member {
    const char* name;
    const char* city;
    const char* state;
    const char* zip;
    Date first;
    unsigned long id;
  };
  const Member rows[] = {
      {"Smith & Sons", "Boston", "MA", "02110", DATE(3, 1, 2024), 1},
      {"Goldsmith Ltd", "Nashua", "NH", "03060", DATE(7, 4, 2025), 2},
      {"Jones Bros", "Portland", "ME", "04101", DATE(1, 15, 2023), 3},
  };
  struct Filter {
    const char* text;
    const char* members;  // ids of the rows that pass
  };
  // Members are listed in row order. The first filter finds SMITH inside GOLDSMITH as well, hence
  // "12". Boston and Nashua have six letters, so only Portland is longer than 6. Row 2 was first
  // contacted on 4 July 2025, after the pinned 15 June, so <= Today() leaves it out.
  const Filter filters[] = {
      {"INSTRING(UPPER('smith'),UPPER(CMM:Name),1,1)", "12"},
      {"INLIST(CMM:State,'MA','NH')", "12"},
      {"LEN(CLIP(CMM:City)) > 6", "3"},
      {"SUB(CMM:Zip,1,3) = '021'", "1"},
      {"YEAR(CMM:FirstContact) = 2025", "2"},
      {"CMM:FirstContact < DATE(1,1,2024) OR CMM:RecordID = 2", "23"},
      {"CMM:FirstContact <= Today()", "13"},
      {"UPPER(LEFT(CMM:Name,5)) = 'JONES'", "3"},
      {"SYS:Segment1Digits = 4 AND CLIP(SYS:RetainedEarnings) = '3100'", "123"},
      {"NOT(CMM:State = 'MA')", "23"},
  };
  for (const Filter& f : filters) {
    std::string got;
    for (const Member& m : rows) {
      name = m.name;
      city = m.city;
      state = m.state;
      zip = m.zip;
      firstContact = m.first;
      recordId = m.id;
      // Evaluated from the text for each row, so the same text must follow the new contents of the
      // bound fields.
      std::string result = EVALUATE(f.text);
      // Checked before the rule below is applied, since a failed evaluation also gives an empty
      // result and would pass for a row that is not a member.
      ASSERT_EQ(ERRORCODE(), 0) << f.text;
      // The group's rule: "0" or an empty result is not a member.
      if (!result.empty() && result != "0") got += std::to_string(m.id);
    }
    EXPECT_EQ(got, f.members) << f.text;
  }
}

TEST_F(Expr, NotWrittenAgainstAField) {
  // The group builder puts NOT straight before the field that follows it.
  unsigned char active = 0;
  BIND("ARC:Active", active);
  // No such name is bound, so NOT is split off and the rest is looked up by itself: active is 0,
  // and NOT makes it 1.
  EXPECT_EQ(EVALUATE("NOTARC:Active"), "1");
  active = 1;
  EXPECT_EQ(EVALUATE("NOTARC:Active"), "0");
  // Begins with NOT too, but what is left is not a known name either, so the whole word is
  // reported as unknown.
  EXPECT_EQ(EVALUATE("NOTHING"), "");
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
}

// ---------------------------------------------------------------- the parsed form

TEST_F(Expr, TheTreeIsThereToWalk) {
  Str<40> customerName("ACME");
  unsigned char active = 1;
  BIND("ARC:CustomerName", customerName);
  BIND("ARC:Active", active);
  // AND binds tighter than OR, so the root is OR: its left side is the AND of the two ARC
  // comparisons and its right side is Today() > 5. The checks below walk down from there through
  // args.
  Expression e = parseExpression("ARC:Active = 1 AND UPPER(ARC:CustomerName) = 'ACME' OR Today() > 5");
  ASSERT_TRUE(e.ok());
  const Node& root = e.root();
  EXPECT_EQ(root.kind, NodeKind::Binary);
  EXPECT_EQ(root.op, Op::Or);
  const Node& conj = root.args[0];
  EXPECT_EQ(conj.op, Op::And);
  const Node& first = conj.args[0];
  EXPECT_TRUE(first.isComparison());
  EXPECT_EQ(first.args[0].kind, NodeKind::Name);
  // The node carries the reference to the variable, so code that walks the tree can tell which
  // field is meant by its address instead of by the spelling of the name.
  EXPECT_EQ(first.args[0].ref.address(), &active);
  EXPECT_EQ(first.args[1].kind, NodeKind::Literal);
  EXPECT_EQ(first.args[1].value.toString(), "1");
  const Node& call = conj.args[1].args[0];
  EXPECT_EQ(call.kind, NodeKind::Call);
  EXPECT_EQ(call.fn, Fn::Upper);
  EXPECT_EQ(functionName(call.fn), "UPPER");
  EXPECT_EQ(call.args.size(), 1u);
  EXPECT_EQ(root.args[1].args[0].fn, Fn::Today);

  std::vector<std::string> names;
  std::vector<const void*> fields;
  // Visits the names from left to right as they stand in the text; function names such as UPPER
  // are not among them.
  forEachName(e, [&](const Node& n) {
    names.push_back(n.name);
    fields.push_back(n.ref.address());
  });
  EXPECT_EQ(names, (std::vector<std::string>{"ARC:Active", "ARC:CustomerName"}));
  EXPECT_EQ(fields, (std::vector<const void*>{&active, &customerName}));

  // Operations on literals alone are done once, while parsing.
  Expression folded = parseExpression("INSTRING(UPPER('smith'), UPPER(ARC:CustomerName), 1, 1)");
  ASSERT_TRUE(folded.ok());
  // UPPER('smith') has become the literal SMITH, while the call on the bound field stays, since
  // its value can change before each evaluation.
  EXPECT_EQ(folded.root().args[0].kind, NodeKind::Literal);
  EXPECT_EQ(folded.root().args[0].value.toString(), "SMITH");
  // TODAY takes no arguments, yet it must not be folded: a kept parse would go on showing the day
  // it was made.
  EXPECT_EQ(parseExpression("TODAY() - 1").root().kind, NodeKind::Binary);  // not a constant

  // A sub-tree evaluates on its own (what the table layer could not hand to SQL).
  EXPECT_EQ(evaluate(conj.args[1]).toString(), "1");
  EXPECT_EQ(evaluate(e).toString(), "1");
  int count = 0;
  forEachNode(e.root(), [&](const Node&) { ++count; });
  // Each operator, call, name and literal is one node: OR, AND and three comparisons make 5, UPPER
  // and Today 2, the fields 2, and the literals 1, 'ACME' and 5 another 3.
  EXPECT_EQ(count, 12);
}

}  // namespace
}  // namespace crv
