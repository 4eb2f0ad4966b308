/*
 * Converts, compares, computes and formats the runtime's variant value. Conversions switch on the
 * index of the held alternative, and texts become numbers through Decimal::fromText. Addition,
 * subtraction and multiplication try long long first, then double when a real lies outside
 * Decimal's range, and Decimal for the rest. Comparison chooses by the two kinds and ends in
 * compareNumbers or compareText. A number's text comes from std::to_string or plainText, so
 * concatenation and comparison as text see the same characters.
 */
#include "platform/runtime/value.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"

namespace crv {
namespace {

// These positions must match the order of the alternatives in Value::Data: std::get and the
// switches below rely on them, as do the literal index tests in the header.
enum Index : std::size_t { kEmpty = 0, kInteger, kDecimal, kReal, kOwned, kBorrowed };

constexpr double kDecimalRealLimit = 1e30;

// A text read as a number for comparison: only when the whole text is one.
std::optional<Decimal> numericText(std::string_view s) { return Decimal::parse(s); }

// Width counts the characters utf8Length finds, not bytes, so accented text pads correctly. "abc"
// at width 5 gains two blanks; a text already longer than its width is kept whole.
void padTo(std::string& out, std::string_view text, std::uint32_t width) {
  out.append(text);
  if (width == 0) return;
  std::size_t chars = utf8Length(text);
  if (chars < width) out.append(width - chars, ' ');
}

// Doubles have only a partial order in C++; here a NaN, neither less nor greater, falls through to
// equal, so callers get a strong ordering.
std::strong_ordering orderOf(double a, double b) {
  if (a < b) return std::strong_ordering::less;
  if (a > b) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

std::strong_ordering compareNumbers(const Value& a, const Value& b) {
  if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) return a.integer() <=> b.integer();
  // Two reals are compared at full precision. Only against an Integer or Decimal is a real read
  // through its 15 digits: 0.1 + 0.2 in double differs from the real 0.3 but equals the Decimal
  // 0.3.
  if (a.kind() == Value::Kind::Real && b.kind() == Value::Kind::Real) return orderOf(a.real(), b.real());
  // A real beyond Decimal's range is compared as a double.
  if ((a.kind() == Value::Kind::Real && !realFitsDecimal(a.real())) ||
      (b.kind() == Value::Kind::Real && !realFitsDecimal(b.real())))
    return orderOf(a.toDouble(), b.toDouble());
  return a.toDecimal() <=> b.toDecimal();
}

// One real outside Decimal's range moves the whole operation to double, whatever the other operand
// is. The limit is exclusive, so 1e30 itself already counts as outside.
bool useDouble(const Value& a, const Value& b) {
  return (a.kind() == Value::Kind::Real && !realFitsDecimal(a.real())) ||
         (b.kind() == Value::Kind::Real && !realFitsDecimal(b.real()));
}

// An infinite or NaN result becomes the Integer 0: the real 1e308 times 10 overflows double and
// gives 0.
Value fromDoubleResult(double d) { return std::isfinite(d) ? Value(d) : Value(0); }

}  // namespace

bool realFitsDecimal(double d) { return std::isfinite(d) && std::fabs(d) < kDecimalRealLimit; }

Value& Value::own() & {
  if (data_.index() == kBorrowed) {
    // The view is copied out first because emplace destroys the alternative that holds it; the
    // characters themselves live elsewhere. width_ is left alone, so the text pads as before.
    std::string_view s = std::get<kBorrowed>(data_);
    data_.emplace<std::string>(s);
  }
  return *this;
}

Value::Kind Value::kind() const {
  switch (data_.index()) {
    case kInteger: return Kind::Integer;
    case kDecimal: return Kind::Decimal;
    case kReal: return Kind::Real;
    case kOwned:
    case kBorrowed: return Kind::Text;
    default: return Kind::Empty;
  }
}

long long Value::integer() const { return data_.index() == kInteger ? std::get<kInteger>(data_) : 0; }
Decimal Value::decimal() const { return data_.index() == kDecimal ? std::get<kDecimal>(data_) : Decimal(); }
double Value::real() const { return data_.index() == kReal ? std::get<kReal>(data_) : 0.0; }

Decimal Value::toDecimal() const {
  switch (data_.index()) {
    case kInteger: return Decimal(std::get<kInteger>(data_));
    case kDecimal: return std::get<kDecimal>(data_);
    case kReal: {
      double d = std::get<kReal>(data_);
      // Only NaN and infinity are caught here. Arithmetic asks useDouble beforehand, so finite
      // reals too large for Decimal do not reach this line from the operators.
      return std::isfinite(d) ? Decimal::fromDouble(d) : Decimal();
    }
    case kOwned:
    case kBorrowed: return Decimal::fromText(text());
    default: return Decimal();
  }
}

std::string Value::toString() const {
  switch (data_.index()) {
    case kInteger: return std::to_string(std::get<kInteger>(data_));
    case kDecimal: return plainText(std::get<kDecimal>(data_));
    case kReal: return plainText(std::get<kReal>(data_));
    case kOwned:
      // An owned text without a width needs no padding and is copied directly; one with a width
      // joins the borrowed case.
      if (width_ == 0) return std::get<kOwned>(data_);
      [[fallthrough]];
    case kBorrowed: {
      std::string out;
      padTo(out, text(), width_);
      return out;
    }
    default: return {};
  }
}

long long Value::toInt() const {
  switch (data_.index()) {
    case kInteger: return std::get<kInteger>(data_);
    case kDecimal: return std::get<kDecimal>(data_).toInt64();
    case kReal: {
      double d = std::trunc(std::get<kReal>(data_));
      if (!(d == d)) return 0;
      // The literal is 2^63, one above the largest long long, which a double cannot represent
      // exactly. Casting a value outside the range is undefined, so both ends are clamped, after
      // NaN has been turned to 0 above.
      if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
      if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
      return static_cast<long long>(d);
    }
    case kOwned:
    case kBorrowed: return Decimal::fromText(text()).toInt64();
    default: return 0;
  }
}

double Value::toDouble() const {
  switch (data_.index()) {
    case kInteger: return static_cast<double>(std::get<kInteger>(data_));
    case kDecimal: return std::get<kDecimal>(data_).toDouble();
    case kReal: return std::get<kReal>(data_);
    case kOwned:
    case kBorrowed: return Decimal::fromText(text()).toDouble();
    default: return 0.0;
  }
}

bool Value::toBool() const {
  switch (data_.index()) {
    case kInteger: return std::get<kInteger>(data_) != 0;
    case kDecimal: return !std::get<kDecimal>(data_).isZero();
    case kReal: return std::get<kReal>(data_) != 0.0;
    case kOwned:
    // The characters decide, not the number they spell: the text "0" is true, while the Integer 0
    // is false.
    case kBorrowed: return !clipView(text()).empty();
    default: return false;
  }
}

std::string plainText(const Decimal& d) {
  std::string s = d.toString();
  // Zeros are stripped only behind a decimal point, so "100" keeps its own. "12.50" becomes
  // "12.5", and "3.00" becomes "3." and then "3".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A negative zero such as "-0.00" has been cut down to "-0" by now and loses its sign here.
  if (s == "-0") s = "0";
  return s;
}

std::string plainText(double d) {
  if (!std::isfinite(d)) return "0";
  if (realFitsDecimal(d)) return plainText(Decimal::fromDouble(d));
  char buf[40];
  // Reals too large for Decimal get up to 15 significant digits, in exponent form: 1e30 prints as
  // "1e+30".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

std::strong_ordering compare(const Value& a, const Value& b) {
  using K = Value::Kind;
  K ka = a.kind(), kb = b.kind();
  if (ka == K::Empty && kb == K::Empty) return std::strong_ordering::equal;
  if (ka == K::Text && kb == K::Text) return compareText(a.text(), b.text());
  if (ka == K::Empty) return kb == K::Text ? compareText({}, b.text()) : compareNumbers(Value(0), b);
  if (kb == K::Empty) return ka == K::Text ? compareText(a.text(), {}) : compareNumbers(a, Value(0));
  if (ka != K::Text && kb != K::Text) return compareNumbers(a, b);
  // A number against a text: numerically when the text is a number, else as texts.
  const Value& text = ka == K::Text ? a : b;
  const Value& number = ka == K::Text ? b : a;
  std::strong_ordering order = std::strong_ordering::equal;
  // "10" against 9 parses and compares as 10 with 9; "abc" against 9 does not, so it is compared
  // with the text "9".
  if (auto n = numericText(text.text())) {
    order = compareNumbers(Value(*n), number);
  } else {
    order = compareText(text.text(), number.toString());
  }
  if (ka == K::Text) return order;
  // order was worked out as text against number. When the number stood on the left it must be
  // reversed: for 9 against "10" it is greater, and less is returned.
  return 0 <=> order;
}

Value operator+(const Value& a, const Value& b) {
  if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) {
    long long r;
    // The builtin reports overflow instead of wrapping. On overflow control falls through to
    // Decimal, so LLONG_MAX + 1 comes out exact as 9223372036854775808. Empty and Text operands
    // skip this branch and are coerced below.
    if (!__builtin_add_overflow(a.integer(), b.integer(), &r)) return Value(r);
  }
  if (useDouble(a, b)) return fromDoubleResult(a.toDouble() + b.toDouble());
  return Value(a.toDecimal() + b.toDecimal());
}

Value operator-(const Value& a, const Value& b) {
  if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) {
    long long r;
    // A difference that leaves the long long range, such as LLONG_MIN - 1, goes on to Decimal like
    // an overflowing sum.
    if (!__builtin_sub_overflow(a.integer(), b.integer(), &r)) return Value(r);
  }
  if (useDouble(a, b)) return fromDoubleResult(a.toDouble() - b.toDouble());
  return Value(a.toDecimal() - b.toDecimal());
}

Value operator*(const Value& a, const Value& b) {
  if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) {
    long long r;
    if (!__builtin_mul_overflow(a.integer(), b.integer(), &r)) return Value(r);
  }
  if (useDouble(a, b)) return fromDoubleResult(a.toDouble() * b.toDouble());
  return Value(a.toDecimal() * b.toDecimal());
}

Value operator/(const Value& a, const Value& b) {
  if (useDouble(a, b)) {
    double d = b.toDouble();
    return d == 0.0 ? Value(0) : fromDoubleResult(a.toDouble() / d);
  }
  Decimal q = a.toDecimal() / b.toDecimal();
  // A whole quotient of two integers stays an integer (6 / 3 is 2, 7 / 2 is 3.5).
  if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer && q.scale() == 0) {
    // With scale 0 the mantissa is the whole value. LLONG_MIN / -1 gives 2^63, one past the range,
    // and so stays a Decimal.
    if (q.mantissa() >= std::numeric_limits<long long>::min() && q.mantissa() <= std::numeric_limits<long long>::max())
      return Value(static_cast<long long>(q.mantissa()));
  }
  return Value(q);
}

Value operator%(const Value& a, const Value& b) {
  if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) {
    long long d = b.integer();
    if (d == 0) return Value(0);
    if (d == -1) return Value(0);  // also keeps LLONG_MIN % -1 defined
    // The remainder takes the sign of the dividend, as in C++: -7 % 3 is -1. std::fmod in the real
    // branch follows the same rule.
    return Value(a.integer() % d);
  }
  if (useDouble(a, b)) {
    double d = b.toDouble();
    return d == 0.0 ? Value(0) : fromDoubleResult(std::fmod(a.toDouble(), d));
  }
  return Value(a.toDecimal() % b.toDecimal());
}

Value operator-(const Value& a) {
  switch (a.kind()) {
    case Value::Kind::Integer:
      // LLONG_MIN has no positive counterpart in long long, so negating it directly would
      // overflow; the next line does it in Decimal.
      if (a.integer() != std::numeric_limits<long long>::min()) return Value(-a.integer());
      return Value(-a.toDecimal());
    case Value::Kind::Real: return Value(-a.real());
    case Value::Kind::Empty: return Value(0);
    // Decimal and Text end here; a text is coerced first, so negating "5" gives the Decimal -5.
    default: return Value(-a.toDecimal());
  }
}

Value power(const Value& a, const Value& b) {
  // A whole exponent of modest size is computed exactly: 1.1 ^ 2 is 1.21, not 1.2100000000000002.
  std::optional<long long> whole;
  if (b.kind() == Value::Kind::Integer) {
    whole = b.integer();
  } else if (b.kind() != Value::Kind::Real || realFitsDecimal(b.real())) {
    Decimal e = b.toDecimal();
    // A Decimal 2.0 or the text "2" counts as a whole exponent too. The size test comes before
    // toInt64, so only small values are converted.
    if (e == INT(e) && e.abs() <= Decimal(64)) whole = e.toInt64();
  }
  if (whole && *whole >= -64 && *whole <= 64 && !(a.kind() == Value::Kind::Real && !realFitsDecimal(a.real()))) {
    long long n = *whole < 0 ? -*whole : *whole;
    Decimal base = a.toDecimal(), result(1);
    // Squares and multiplies by the bits of n. For 3 ^ 5, n = 5 makes result 3 and base 9, n = 2
    // makes base 81, and n = 1 makes result 3 * 81 = 243.
    while (n > 0) {
      if (n & 1) result *= base;
      n >>= 1;
      // No squaring follows the last bit: that product would go unused and could pass 31 digits
      // and throw although the result fits.
      if (n > 0) base *= base;
    }
    // A negative exponent is the reciprocal of the positive power: 2 ^ -2 is 1 / 4 = 0.25.
    if (*whole < 0) result = Decimal(1) / result;
    // Only an Integer base with a non-negative exponent returns to Integer, and only while it
    // fits: 2 ^ 62 is an Integer, 2 ^ 63 a Decimal.
    if (a.kind() == Value::Kind::Integer && *whole >= 0 && result.scale() == 0 &&
        result.mantissa() <= std::numeric_limits<long long>::max() &&
        result.mantissa() >= std::numeric_limits<long long>::min())
      return Value(static_cast<long long>(result.mantissa()));
    return Value(result);
  }
  // Fractional exponents, exponents beyond 64 and out-of-range reals arrive here. A root of a
  // negative number, such as -4 ^ 0.5 with base -4, is NaN and gives 0.
  return fromDoubleResult(std::pow(a.toDouble(), b.toDouble()));
}

// A fixed-length text joins at its full width: "ab" of width 5 with "c" gives "ab", three blanks
// and "c". The result carries no width, since the padding is now part of its characters.
Value concat(const Value& a, const Value& b) {
  std::string out;
  if (a.isText()) {
    padTo(out, a.text(), a.width());
  } else {
    out = a.toString();
  }
  if (b.isText()) {
    padTo(out, b.text(), b.width());
  } else {
    out += b.toString();
  }
  return Value(std::move(out));
}

namespace {

// FORMAT of what the value holds: a number as a number, a text as a text; the picture (and
// the buffer) are passed on as they come.
template <class... PictureAndBuffer>
auto formatHeld(const Value& v, PictureAndBuffer&&... args) {
  // auto allows a single return type, so every branch must yield the same one: a string without a
  // buffer, a view with one.
  switch (v.kind()) {
    case Value::Kind::Integer: return FORMAT(v.integer(), args...);
    case Value::Kind::Decimal: return FORMAT(v.decimal(), args...);
    case Value::Kind::Real: return FORMAT(v.real(), args...);
    case Value::Kind::Text: {
      if (v.width() == 0) return FORMAT(v.text(), args...);
      // The padded string is a temporary that lasts until this call has finished, so a returned
      // view must refer to the caller's buffer, not to this text.
      return FORMAT(std::string_view(v.toString()), args...);
    }
    default: return FORMAT(std::string_view(), args...);
  }
}

}  // namespace

std::string FORMAT(const Value& v, std::string_view picture) { return formatHeld(v, picture); }
std::string_view FORMAT(const Value& v, std::string_view picture, FormatBuffer& into) {
  return formatHeld(v, picture, into);
}
std::string_view FORMAT(const Value& v, const Picture& picture, FormatBuffer& into) {
  return formatHeld(v, picture, into);
}

}  // namespace crv
