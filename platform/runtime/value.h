#pragma once
// Value: the runtime's ANY. A value is empty, an integer, an exact Decimal, a real (double)
// or a text, and converts between those the way the procedures expect:
//   - truth: a non-zero number, a text with anything but blanks;
//   - comparison: numbers numerically; texts byte by byte with trailing blanks ignored
//     (case counts); a number against a text numerically when the text is a number,
//     otherwise as texts (the number in its plain form);
//   - arithmetic goes through Decimal, so 0.1 + 0.2 is exactly 0.3; integers stay integers
//     while they fit; a real is read through its 15 significant digits;
//   - a number's plain text has no trailing zero places ("12.5", "3", "-0.25").
//
// A text may carry a width: a Str<N> field read into a Value has width N and behaves as the
// runtime's fixed-length field, N characters blank-padded (LEN gives N, concatenation pads),
// while the padding is never stored or copied unless a function needs it.
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "platform/runtime/decimal.h"

namespace crv {

class FormatBuffer;
struct Picture;

class Value {
 public:
  enum class Kind : std::uint8_t { Empty, Integer, Decimal, Real, Text };

  Value() = default;
  // The variant is built in place, never default-built and then replaced: g++ 12 cannot see
  // that replacing the empty alternative destroys no text, and warns at every call.
  template <std::integral T>
    requires(!(std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long)))
  Value(T v) : data_(std::in_place_type<long long>, static_cast<long long>(v)) {}
  template <std::integral T>
    requires(std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long))
  Value(T v)
      : data_(v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                  ? Data(std::in_place_type<crv::Decimal>, static_cast<unsigned long long>(v))
                  : Data(std::in_place_type<long long>, static_cast<long long>(v))) {}
  Value(const crv::Decimal& d) : data_(std::in_place_type<crv::Decimal>, d) {}
  template <int P, int S>
  Value(const Dec<P, S>& d) : data_(std::in_place_type<crv::Decimal>, d.value()) {}
  Value(double d) : data_(std::in_place_type<double>, d) {}
  Value(float d) : data_(std::in_place_type<double>, static_cast<double>(d)) {}
  Value(std::string s, std::uint32_t width = 0) : data_(std::in_place_type<std::string>, std::move(s)), width_(width) {}
  Value(std::string_view s) : data_(std::in_place_type<std::string>, s) {}
  Value(const char* s) : data_(std::in_place_type<std::string>, s ? s : "") {}

  // A text that refers to s instead of copying it; valid only while s lives unchanged.
  // The evaluator reads fields and literals this way; own() turns it into a copy.
  static Value borrow(std::string_view s, std::uint32_t width = 0) {
    Value v;
    v.data_.emplace<std::string_view>(s);
    v.width_ = width;
    return v;
  }
  // Makes a borrowed text a text of its own; anything else is left as it is.
  Value& own() &;
  Value&& own() && { return std::move(own()); }

  Kind kind() const;
  bool isEmpty() const { return data_.index() == 0; }
  bool isNumber() const { auto i = data_.index(); return i >= 1 && i <= 3; }
  bool isText() const { return data_.index() >= 4; }
  bool isBorrowed() const { return data_.index() == 5; }

  // The held number or text, without conversion (0 / empty for another kind).
  long long integer() const;
  crv::Decimal decimal() const;
  double real() const;
  // The characters held, without the blanks the width implies; "" for a non-text.
  // Inline: a report reads every printed text through it.
  std::string_view text() const {
    if (const auto* b = std::get_if<std::string_view>(&data_)) return *b;
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    return {};
  }
  // The declared width of a fixed-length text (0: as long as its characters).
  std::uint32_t width() const { return width_; }

  crv::Decimal toDecimal() const;
  // Plain text: numbers without trailing zero places, texts padded to their width.
  std::string toString() const;
  // Truncated toward zero; texts through the runtime's text-to-number coercion.
  long long toInt() const;
  double toDouble() const;
  bool toBool() const;

 private:
  using Data = std::variant<std::monostate, long long, crv::Decimal, double, std::string, std::string_view>;
  Data data_;
  std::uint32_t width_ = 0;
};

// The runtime's comparison rules (see above); an empty value is 0 against a number and ""
// against a text.
std::strong_ordering compare(const Value& a, const Value& b);
inline bool operator==(const Value& a, const Value& b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(const Value& a, const Value& b) { return compare(a, b); }

// Arithmetic through Decimal (integers stay integers while they fit). Division and % by
// zero give 0. A result beyond 31 digits throws std::overflow_error.
Value operator+(const Value& a, const Value& b);
Value operator-(const Value& a, const Value& b);
Value operator*(const Value& a, const Value& b);
Value operator/(const Value& a, const Value& b);
Value operator%(const Value& a, const Value& b);
Value operator-(const Value& a);
// a ^ b: exact for whole exponents up to 64 in size, through double otherwise.
Value power(const Value& a, const Value& b);
// The runtime's & : both sides as text, numbers in their plain form, fixed-length texts padded.
Value concat(const Value& a, const Value& b);

// Whether a real takes part in Decimal arithmetic and comparison: beyond what a Decimal holds
// (or not finite) it stays a double, rather than fail on a value never meant as money.
bool realFitsDecimal(double d);

// Plain text of a number (no trailing zero places), shared with the evaluator.
std::string plainText(const crv::Decimal& d);
std::string plainText(double d);

// The value through a display picture: numbers as numbers, texts as texts.
std::string FORMAT(const Value& v, std::string_view picture);
// The same into a caller's buffer (see FormatBuffer): no heap allocation for the usual
// amount, count or date; the view lives until the next FORMAT into `into`.
std::string_view FORMAT(const Value& v, std::string_view picture, FormatBuffer& into);
std::string_view FORMAT(const Value& v, const Picture& picture, FormatBuffer& into);

}  // namespace crv
