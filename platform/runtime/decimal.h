#pragma once
// Exact decimal numbers: money, quantities, rates. A value is a 128-bit mantissa times
// 10^-scale with at most 31 significant digits; nothing here ever passes through a double
// unless the caller asks for one. Arithmetic never allocates.
#include <compare>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace crv {

template <int P, int S>
class Dec;

class Decimal {
 public:
  static constexpr int MaxDigits = 31;
  // The most places a value keeps; a quotient keeps at most 30 (see operator/).
  static constexpr int MaxScale = 31;

  constexpr Decimal() = default;
  constexpr Decimal(int v) : m_(v) {}
  constexpr Decimal(long v) : m_(v) {}
  constexpr Decimal(long long v) : m_(v) {}
  constexpr Decimal(unsigned v) : m_(v) {}
  constexpr Decimal(unsigned long v) : m_(v) {}
  constexpr Decimal(unsigned long long v) : m_(v) {}
  // A double never turns into money by accident: say fromDouble(v, places).
  Decimal(double) = delete;
  Decimal(long double) = delete;

  // Rounded half away from zero to places. The double is read as its 15 significant
  // digits first, so 1.005 is 1.01 at two places and 0.1 + 0.2 is 0.30.
  static Decimal fromDouble(double v, int places);
  // The double's 15 significant digits, trailing zero places dropped.
  static Decimal fromDouble(double v);
  // Strict: [blanks][+-]digits[.digits][blanks], or ".5", "5."; blanks are spaces and tabs.
  // Places beyond what 31 digits hold are rounded off; an integer part over 31 digits,
  // or anything else in the text, gives nullopt.
  static std::optional<Decimal> parse(std::string_view text);
  // The runtime's text-to-number coercion: the leading number of the text (after blanks),
  // 0 when there is none. Throws std::overflow_error for an integer part over 31 digits.
  static Decimal fromText(std::string_view text);
  // mantissa * 10^-scale, fitted to 31 digits (places rounded off first).
  static Decimal fromScaled(__int128 mantissa, int scale);

  // Plain text that keeps the scale: "12.50", "-0.01", "0".
  std::string toString() const;
  // Rounded half away from zero, with exactly that many places (none when places <= 0).
  std::string toString(int places) const;
  double toDouble() const;
  // Truncates toward zero; throws std::overflow_error outside the 64-bit range.
  long long toInt64() const;

  constexpr __int128 mantissa() const { return m_; }
  constexpr int scale() const { return s_; }

  // Half away from zero to places (negative places round to tens, hundreds, ...). The
  // result carries exactly max(places, 0) places when 31 digits allow it.
  Decimal rounded(int places) const;
  // Toward zero, otherwise as rounded().
  Decimal truncated(int places) const;

  constexpr int sign() const { return m_ < 0 ? -1 : (m_ > 0 ? 1 : 0); }
  constexpr bool isZero() const { return m_ == 0; }
  constexpr Decimal abs() const { return m_ < 0 ? Decimal(-m_, s_, Raw{}) : *this; }
  constexpr explicit operator bool() const { return m_ != 0; }

  Decimal& operator+=(const Decimal& o);
  Decimal& operator-=(const Decimal& o);
  Decimal& operator*=(const Decimal& o);
  Decimal& operator/=(const Decimal& o);
  Decimal& operator%=(const Decimal& o);

  // The value held to places and checked against precision digits, as a DECIMAL(P,S)
  // field stores it: rounded half away from zero; std::overflow_error when it does not fit.
  static __int128 fitMantissa(const Decimal& v, int precision, int places);

 private:
  struct Raw {};
  constexpr Decimal(__int128 m, int s, Raw) : m_(m), s_(s) {}
  template <int P, int S>
  friend class Dec;
  friend class DecimalOps;
  template <char... C>
  friend constexpr Decimal literalDecimal();

  __int128 m_ = 0;
  int s_ = 0;
};

// Sums and differences are exact; a product is exact when it fits in 31 digits, else its
// places are rounded off to fit. A quotient carries as many places as 31 digits hold (at
// most 30, at least the larger operand scale when they fit), the last rounded half away
// from zero, then trailing zero places are trimmed down to the larger operand scale.
// Dividing by zero answers 0, as the runtime does; so does % by zero. % takes the sign of
// the dividend (a - b * INT(a / b)). An integer part beyond 31 digits throws
// std::overflow_error.
Decimal operator+(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a, const Decimal& b);
Decimal operator*(const Decimal& a, const Decimal& b);
Decimal operator/(const Decimal& a, const Decimal& b);
Decimal operator%(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a);
inline Decimal operator+(const Decimal& a) { return a; }

// Compared by value across scales: 12.5 == 12.50.
bool operator==(const Decimal& a, const Decimal& b);
std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

std::ostream& operator<<(std::ostream& os, const Decimal& v);

// The runtime's ROUND(x, step): the nearest multiple of step, half away from zero, with
// the step's places (ROUND(x, .01), ROUND(x, 1), ROUND(x, 100)). A zero step leaves x.
Decimal ROUND(const Decimal& value, const Decimal& step);
// A step written as a literal: read through its 15 significant digits (.01 is exactly 0.01).
Decimal ROUND(const Decimal& value, double step);
template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
Decimal ROUND(const Decimal& value, I step) {
  return ROUND(value, Decimal(step));
}
Decimal INT(const Decimal& value);  // toward zero
Decimal ABS(const Decimal& value);

// A DECIMAL(P,S) field or variable. Whatever is assigned is rounded half away from zero
// to S places; a value with more than P-S integer digits throws std::overflow_error.
// Arithmetic happens in Decimal, so Dec values of any shape mix freely with each other,
// with Decimal and with integers.
template <int P, int S>
class Dec {
  static_assert(P >= 1 && P <= Decimal::MaxDigits, "DECIMAL precision is 1 to 31 digits");
  static_assert(S >= 0 && S <= P, "DECIMAL places are 0 to its precision");

 public:
  static constexpr int precision = P, places = S;

  constexpr Dec() = default;
  Dec(const Dec&) = default;
  Dec& operator=(const Dec&) = default;

  Dec(const Decimal& v) : m_(Decimal::fitMantissa(v, P, S)) {}
  template <int P2, int S2>
  Dec(const Dec<P2, S2>& v) : Dec(v.value()) {}
  Dec(int v) : Dec(Decimal(v)) {}
  Dec(long v) : Dec(Decimal(v)) {}
  Dec(long long v) : Dec(Decimal(v)) {}
  Dec(unsigned v) : Dec(Decimal(v)) {}
  Dec(unsigned long v) : Dec(Decimal(v)) {}
  Dec(unsigned long long v) : Dec(Decimal(v)) {}
  Dec(double v) : Dec(Decimal::fromDouble(v, S)) {}

  Dec& operator=(const Decimal& v) { return set(v); }
  template <int P2, int S2>
  Dec& operator=(const Dec<P2, S2>& v) { return set(v.value()); }
  Dec& operator=(int v) { return set(Decimal(v)); }
  Dec& operator=(long v) { return set(Decimal(v)); }
  Dec& operator=(long long v) { return set(Decimal(v)); }
  Dec& operator=(unsigned v) { return set(Decimal(v)); }
  Dec& operator=(unsigned long v) { return set(Decimal(v)); }
  Dec& operator=(unsigned long long v) { return set(Decimal(v)); }
  Dec& operator=(double v) { return set(Decimal::fromDouble(v, S)); }

  operator Decimal() const { return value(); }
  constexpr Decimal value() const { return Decimal(m_, S, Decimal::Raw{}); }
  // The stored mantissa: value() * 10^S.
  constexpr __int128 mantissa() const { return m_; }
  std::string toString() const { return value().toString(); }
  constexpr explicit operator bool() const { return m_ != 0; }

  Dec& operator+=(const Decimal& v) { return set(value() + v); }
  Dec& operator-=(const Decimal& v) { return set(value() - v); }
  Dec& operator*=(const Decimal& v) { return set(value() * v); }
  Dec& operator/=(const Decimal& v) { return set(value() / v); }
  Dec& operator%=(const Decimal& v) { return set(value() % v); }

 private:
  Dec& set(const Decimal& v) {
    m_ = Decimal::fitMantissa(v, P, S);
    return *this;
  }
  __int128 m_ = 0;
};

// Exact decimal literals: 0.01_dec, 1.5_dec, 100_dec. Checked while compiling.
template <char... C>
constexpr Decimal literalDecimal() {
  constexpr char text[] = {C..., '\0'};
  __int128 m = 0;
  int scale = 0, digits = 0;
  bool point = false;
  for (int i = 0; text[i] != '\0'; ++i) {
    char c = text[i];
    if (c == '\'') continue;
    if (c == '.') {
      if (point) throw "a decimal literal has one point";
      point = true;
      continue;
    }
    if (c < '0' || c > '9') throw "a decimal literal is plain digits and a point";
    if (m != 0 || c != '0') ++digits;
    m = m * 10 + (c - '0');
    if (point) ++scale;
    if (digits > Decimal::MaxDigits || scale > Decimal::MaxScale)
      throw "a decimal literal holds at most 31 digits";
  }
  return Decimal(m, scale, Decimal::Raw{});
}

namespace literals {
template <char... C>
consteval Decimal operator""_dec() {
  return literalDecimal<C...>();
}
}  // namespace literals

}  // namespace crv
