#pragma once
// The runtime's string functions. Positions and lengths count characters (code points), are
// 1-based, and a text's trailing blanks are not significant where the runtime ignores them.
// Overloads taking a Str<N> see the field as the runtime does: N characters, blank-padded.
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/str.h"

namespace crv {

// Decodes the character at byte i and moves i past it. A byte that does not begin a
// well-formed sequence comes back as its own value with *ok false, and i moves one byte.
char32_t utf8Next(std::string_view s, std::size_t& i, bool* ok = nullptr);
// Appends cp as UTF-8 (a surrogate or a value above U+10FFFF appends U+FFFD).
void utf8Append(std::string& out, char32_t cp);

std::string CLIP(std::string_view s);

// Left-justify: leading blanks dropped, then blank-padded or cut to len characters
// (len defaults to the text's own length).
std::string LEFT(std::string_view s);
std::string LEFT(std::string_view s, std::size_t len);
// Right-justify: trailing blanks dropped, then blank-padded on the left to len characters;
// a longer text keeps its last len characters.
std::string RIGHT(std::string_view s);
std::string RIGHT(std::string_view s, std::size_t len);
// Centre: blanks at both ends dropped, then padded on both sides (the odd blank goes right);
// a longer text keeps its first len characters.
std::string CENTER(std::string_view s);
std::string CENTER(std::string_view s, std::size_t len);

// Characters start .. start+length-1 (1-based); a negative start counts from the end
// (-1 is the last character). Positions outside the text contribute nothing, so a window that
// overlaps the text only in part gives the overlapping part.
std::string SUB(std::string_view s, long start, long length);

// Looks for sub in s at positions start, start+step, ... (backwards for a negative step, from
// start or from the last possible position when start lies beyond it). With a step of 1 or -1
// the answer is the character position; with a larger step it is the step number counted from
// the beginning of s ((position-1)/|step|+1), which turns a list of fixed-width codes into an
// index. 0 when not found, when sub is empty or when step is 0.
long INSTRING(std::string_view sub, std::string_view s, long step = 1, long start = 1);

// ASCII letters and the letters of Latin-1/Windows-1252 (À..Þ, Š, Œ, Ž, Ÿ and their small
// forms); everything else unchanged.
std::string UPPER(std::string_view s);
std::string LOWER(std::string_view s);

long LEN(std::string_view s);

// True for an optionally signed decimal number with at most one point and at least one digit,
// blanks allowed around it. A blank text is not numeric.
bool NUMERIC(std::string_view s);

// 1-based position of s among list (compared with trailing blanks ignored), 0 when absent.
long INLIST(std::string_view s, std::initializer_list<std::string_view> list);

// s repeated to len characters (empty when s is empty).
std::string ALL(std::string_view s, std::size_t len);

// First letter of each word upper-case, the rest as typed. A word is a run of letters, digits
// and apostrophes, so "o'neil-smith 3rd st" becomes "O'neil-Smith 3rd St".
std::string capitalizeWords(std::string_view s);

// Classic American Soundex: first letter and three digits ("R163" for Robert and Rupert),
// "" for a text without letters. Accented Latin-1 letters count as their base letter.
std::string soundex(std::string_view s);

namespace Match {
inline constexpr int Wild = 0;     // * any run of characters, ? one character; whole text
inline constexpr int Regular = 1;  // {} groups, | . [] [^] ^ $ * + ?, \ escapes; found anywhere
inline constexpr int Soundex = 2;  // same Soundex code
inline constexpr int Simple = 3;   // equal texts
inline constexpr int NoCase = 0x10;
}  // namespace Match

// The value's trailing blanks never count; in Wild and Simple mode neither do the pattern's.
// A pattern that does not parse matches nothing. Matching runs in time linear in the value for
// every pattern (no backtracking), so a pattern from outside cannot stall the caller.
bool MATCH(std::string_view value, std::string_view pattern, int mode = Match::Wild);

// ---- Str<N> views: the field as the runtime sees it, N characters blank-padded. ----

template <std::size_t N>
long LEN(const Str<N>&) {
  return static_cast<long>(N);
}
template <std::size_t N>
std::string LEFT(const Str<N>& s) {
  return LEFT(s.view(), N);
}
template <std::size_t N>
std::string RIGHT(const Str<N>& s) {
  return RIGHT(s.view(), N);
}
template <std::size_t N>
std::string CENTER(const Str<N>& s) {
  return CENTER(s.view(), N);
}
template <std::size_t N>
std::string SUB(const Str<N>& s, long start, long length) {
  return SUB(s.padded(), start, length);
}
template <std::size_t N>
long INSTRING(std::string_view sub, const Str<N>& s, long step = 1, long start = 1) {
  return INSTRING(sub, s.padded(), step, start);
}

// ---- CHOOSE ----
// CHOOSE(index, v1, ..., vn): the index-th value (1-based), the last one when the index is out
// of range. CHOOSE(condition, a, b): a when the condition holds, else b.

namespace detail {
template <class T, class... R>
const T& chooseRef(long i, long at, const T& first, const R&... rest) {
  if constexpr (sizeof...(rest) == 0) {
    (void)i;
    (void)at;
    return first;
  } else {
    if (i == at) return first;
    return chooseRef(i, at + 1, rest...);
  }
}
template <class... A>
inline constexpr bool allText = (std::is_convertible_v<const A&, std::string_view> && ...);
template <class I>
long chooseIndex(I i) {
  if constexpr (std::is_same_v<I, bool>) {
    return i ? 1 : 2;
  } else {
    return static_cast<long>(i);
  }
}
}  // namespace detail

template <std::integral I, class T, class... R>
  requires(std::is_same_v<T, R> && ...) && (!std::is_same_v<I, bool> || sizeof...(R) == 1)
const T& CHOOSE(I i, const T& first, const R&... rest) {
  return detail::chooseRef(detail::chooseIndex(i), 1, first, rest...);
}

// Texts of different types (a field, a literal, a std::string) choose into a std::string.
template <std::integral I, class T, class... R>
  requires(!(std::is_same_v<T, R> && ...)) && detail::allText<T, R...> &&
          (!std::is_same_v<I, bool> || sizeof...(R) == 1)
std::string CHOOSE(I i, const T& first, const R&... rest) {
  return std::string(detail::chooseRef<std::string_view>(detail::chooseIndex(i), 1, std::string_view(first),
                                                         std::string_view(rest)...));
}

// Numbers of different types choose into their common type.
template <std::integral I, class T, class... R>
  requires(!(std::is_same_v<T, R> && ...)) && (!detail::allText<T, R...>) &&
          requires { typename std::common_type_t<T, R...>; } && (!std::is_same_v<I, bool> || sizeof...(R) == 1)
std::common_type_t<T, R...> CHOOSE(I i, const T& first, const R&... rest) {
  using C = std::common_type_t<T, R...>;
  long at = detail::chooseIndex(i);
  C values[] = {C(first), C(rest)...};
  long count = static_cast<long>(sizeof...(R)) + 1;
  return (at >= 1 && at <= count) ? values[at - 1] : values[count - 1];
}

}  // namespace crv
