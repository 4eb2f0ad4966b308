#pragma once
// Str<N>: the runtime's fixed-length text field. It holds at most N characters (code points,
// stored as UTF-8); assignment cuts to N without ever splitting a character. Trailing blanks
// carry no meaning: comparisons ignore them, and a field that was never padded equals the same
// field padded to N. The text is kept as assigned so that copying a field costs no padding.
#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace crv {

// Characters (code points) of a UTF-8 text. A byte that does not begin a well-formed sequence
// counts as one character of its own, so every text has a length and nothing reads past it.
std::size_t utf8Length(std::string_view s);
// The first n characters of s; never ends inside a character.
std::string_view utf8Prefix(std::string_view s, std::size_t n);

// s without its trailing blanks (only ' ' is a blank, as in the runtime's fields).
std::string_view clipView(std::string_view s);
// Three-way byte comparison of two texts with trailing blanks ignored (UTF-8 byte order is
// code point order).
std::strong_ordering compareText(std::string_view a, std::string_view b);
std::ostream& writeText(std::ostream& os, std::string_view s);

template <std::size_t N>
class Str {
  static_assert(N > 0, "a text field holds at least one character");

 public:
  static constexpr std::size_t capacity = N;

  Str() = default;
  Str(std::string_view s) { assign(s); }
  Str(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
  Str(const std::string& s) { assign(s); }
  Str(std::string&& s) { assign(std::move(s)); }
  template <std::size_t M>
  Str(const Str<M>& other) {
    assign(std::string_view(other.str()));
  }

  Str& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Str& operator=(const char* s) {
    assign(s ? std::string_view(s) : std::string_view());
    return *this;
  }
  Str& operator=(const std::string& s) {
    assign(std::string_view(s));
    return *this;
  }
  Str& operator=(std::string&& s) {
    assign(std::move(s));
    return *this;
  }
  template <std::size_t M>
  Str& operator=(const Str<M>& other) {
    assign(std::string_view(other.str()));
    return *this;
  }

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  operator std::string_view() const { return text_; }

  std::string clip() const { return std::string(clipView(text_)); }
  std::string padded() const {
    std::string out = text_;
    std::size_t chars = utf8Length(text_);
    if (chars < N) out.append(N - chars, ' ');
    return out;
  }
  // Characters as stored (trailing blanks included when they were assigned).
  std::size_t length() const { return utf8Length(text_); }
  bool blank() const { return clipView(text_).empty(); }
  void clear() { text_.clear(); }

 private:
  void assign(std::string_view s) {
    // N characters take at least N bytes, so a text of at most N bytes always fits.
    if (s.size() > N) s = utf8Prefix(s, N);
    // A text taken from this field itself goes through a copy of its own. Any other is
    // copied straight into the buffer sized for it: the library's assign, inlined into the
    // many one-letter assignments, makes GCC see overlapping copies that cannot happen.
    const std::less_equal<const char*> atOrBefore;
    if (atOrBefore(text_.data(), s.data()) && atOrBefore(s.data(), text_.data() + text_.size())) {
      text_ = std::string(s);
      return;
    }
    text_.resize(s.size());
    if (!s.empty()) std::char_traits<char>::copy(text_.data(), s.data(), s.size());
  }
  void assign(std::string&& s) {
    if (s.size() > N) s.resize(utf8Prefix(s, N).size());
    text_ = std::move(s);
  }

  std::string text_;
};

template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view>;

template <std::size_t N, TextLike T>
bool operator==(const Str<N>& a, const T& b) {
  return compareText(a.view(), std::string_view(b)) == 0;
}
template <std::size_t N, TextLike T>
std::strong_ordering operator<=>(const Str<N>& a, const T& b) {
  return compareText(a.view(), std::string_view(b));
}

template <std::size_t N>
std::ostream& operator<<(std::ostream& os, const Str<N>& s) {
  return writeText(os, s.view());
}

}  // namespace crv
