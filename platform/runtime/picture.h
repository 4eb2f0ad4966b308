#pragma once
// Display pictures: the one formatter and parser behind entry fields, list columns, report
// controls and export lines, so a value reads the same wherever it shows.
//
//   @n[currency][sign][fill]size[grouping][places][sign][currency][b]   numbers
//   @s<n>                                                            text in n characters
//   @d<n>[sep][b], @d0<n>…  dates (1..18),  @t<n>[sep][b], @t0<n>…  times (1..8)
//   @p…p[b]   patterns: '#' a digit, '<' a digit blank while a leading zero, else literal
//   @e[-]size[.places][b]   scientific
//
// Numbers are right-justified in the picture's width: the size holds digits, separators
// and sign, a currency text comes on top of it ("n6.2~%~" is 7 wide: " 18.00%"). Without a
// fill the sign and currency sit next to the digits; with '0' or '*' they lead the field.
// Dates and times keep a fixed width by padding their first number with a blank
// (" 1/05/26" for @d1, "01/05/26" for @d01); @d4, @d17, @d18, @t7 and @t8 are not padded.
//
// Pictures are read without regard to case and the leading '@' is optional ("n-19.2b" and
// "@N-19.2B" are the same picture). A picture that cannot be read formats the value as its
// plain text and deformats text unchanged, so a bad layout never loses data.
//
// Parsed pictures are cached (process-wide, never evicted, with a per-thread front), so
// formatting a column of a million rows parses its picture once. Callers that keep a
// Picture may pass it instead of the text and skip even the look-up.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"

namespace crv {

struct Picture {
  enum class Sign : std::uint8_t { None, Leading, Trailing, Parens };

  // 'n', 's', 'd', 't', 'p', 'e'; 0 when the text is not a picture we know (key-in
  // pictures included).
  char kind = 0;
  // Characters the picture produces (the widest form for d4/d17/d18/t7/t8, which are not
  // padded); 0 for "@s" without a size, which leaves text as it is.
  int width = 0;
  // The picture's size (number of characters of @n/@e, of text for @s) or the form number
  // of @d/@t.
  int size = 0;
  int places = 0;
  bool blankWhenZero = false;

  // Numbers.
  Sign sign = Sign::None;
  char fill = ' ';            // ' ' blanks (floating sign and currency), '0' or '*'
  char grouping = 0;          // thousands separator, 0 for none
  char decimalPoint = '.';    // '.', ',' or 0 for an implied point ('v')
  std::string currency;       // "$", "%", " DM" …
  int currencyWidth = 0;      // its characters
  bool currencyAfter = false;
  bool signBeforeCurrency = false;

  // Dates and times.
  bool leadingZero = false;   // "@d01": zero-padded month/day/hour
  char separator = 0;         // replaces '/' or ':' when not 0

  // Patterns: the text between @p and p.
  std::string pattern;
  int digitPositions = 0;
};

// Reads a picture ("@n-19.2b", "d01", "P(###)###-####P"). Not cached: use the FORMAT
// functions with the picture text, or keep the result.
Picture parsePicture(std::string_view picture);
// Characters the picture produces; lists and reports size columns with it.
int pictureWidth(std::string_view picture);

// Numbers. A value too wide for the picture shows as a row of '#' of the picture's width;
// places round half away from zero; a negative value in a picture without a sign still
// shows its '-' (a balance must never read as its opposite).
std::string FORMAT(const Decimal& v, std::string_view picture);
std::string FORMAT(int v, std::string_view picture);
std::string FORMAT(long v, std::string_view picture);
std::string FORMAT(long long v, std::string_view picture);
std::string FORMAT(unsigned v, std::string_view picture);
std::string FORMAT(unsigned long v, std::string_view picture);
std::string FORMAT(unsigned long long v, std::string_view picture);
std::string FORMAT(double v, std::string_view picture);
// Text: @s cuts or pads it, @p places its characters; numeric, date and time pictures
// read it as a number first (plain, or as that picture shows one, or its leading number).
std::string FORMAT(std::string_view text, std::string_view picture);
// Exact matches so that a literal, a std::string or a DECIMAL field never has to choose
// between conversions (FORMAT of a Value lives beside these).
std::string FORMAT(const char* text, std::string_view picture);
std::string FORMAT(const std::string& text, std::string_view picture);
template <int P, int S>
std::string FORMAT(const Dec<P, S>& v, std::string_view picture) {
  return FORMAT(v.value(), picture);
}

// The same with a picture parsed once by the caller.
int pictureWidth(const Picture& picture);
std::string FORMAT(const Decimal& v, const Picture& picture);
std::string FORMAT(long long v, const Picture& picture);
std::string FORMAT(unsigned long long v, const Picture& picture);
std::string FORMAT(double v, const Picture& picture);
std::string FORMAT(std::string_view text, const Picture& picture);
std::string FORMAT(Date v, const Picture& picture);
std::string FORMAT(Time v, const Picture& picture);
template <std::integral T>
  requires(!std::same_as<T, long long> && !std::same_as<T, unsigned long long>)
std::string FORMAT(T v, const Picture& picture) {
  if constexpr (std::is_unsigned_v<T>)
    return FORMAT(static_cast<unsigned long long>(v), picture);
  else
    return FORMAT(static_cast<long long>(v), picture);
}
template <int P, int S>
std::string FORMAT(const Dec<P, S>& v, const Picture& picture) {
  return FORMAT(v.value(), picture);
}

// Room for one formatted value. The FORMAT overloads that take one write the text into it
// and answer a view of it, so a caller that copies or trims the text at once (a report
// line) spends no heap allocation on the usual amount, count or date. A text longer than
// the room goes to the heap. The view is valid until the next FORMAT into the same buffer.
class FormatBuffer {
 public:
  static constexpr std::size_t Room = 64;
  FormatBuffer() = default;
  FormatBuffer(const FormatBuffer&) = delete;
  FormatBuffer& operator=(const FormatBuffer&) = delete;

 private:
  friend struct FormatBufferAccess;
  char room_[Room];
  std::string spill_;
};

std::string_view FORMAT(const Decimal& v, const Picture& picture, FormatBuffer& into);
std::string_view FORMAT(long long v, const Picture& picture, FormatBuffer& into);
std::string_view FORMAT(unsigned long long v, const Picture& picture, FormatBuffer& into);
std::string_view FORMAT(double v, const Picture& picture, FormatBuffer& into);
std::string_view FORMAT(std::string_view text, const Picture& picture, FormatBuffer& into);
std::string_view FORMAT(const Decimal& v, std::string_view picture, FormatBuffer& into);
std::string_view FORMAT(long long v, std::string_view picture, FormatBuffer& into);
std::string_view FORMAT(double v, std::string_view picture, FormatBuffer& into);
std::string_view FORMAT(std::string_view text, std::string_view picture, FormatBuffer& into);

// Back from displayed text to the stored value, as text, leniently (whatever can be read
// is read): @n/@e the plain number with the picture's places ("-1234.50", "0" for blank),
// @d the day number, @t the time number ("0" when the text is no date or time), @p the
// characters its '#' and '<' positions held, @s the text itself.
std::string DEFORMAT(std::string_view text, std::string_view picture);
std::string DEFORMAT(std::string_view text, const Picture& picture);

// Strict readers for entry validation: nullopt when the text is not a value of that
// picture. Blank text is 0 (no date, no time).
//   numbers: currency, sign, grouping and decimal point as the picture shows them (plain
//   "1234.5" too); a minus sign only when the picture has a sign; more places than the
//   picture has are rounded off; a value too wide for the picture is refused.
std::optional<Decimal> deformatNumber(std::string_view text, std::string_view picture);
//   dates: what a user types for the picture: "1/5/26", "01/05/2026", "1-5-2026",
//   "010526", "Jan 5, 2026"; two-digit years through DATE's century window; no year means
//   this year.
std::optional<Date> deformatDate(std::string_view text, std::string_view picture);
//   times: "17:30", "5:30pm", "5:30 PM", "1730", "17:30:15", "12 AM".
std::optional<Time> deformatTime(std::string_view text, std::string_view picture);
//   patterns: the characters of the '#'/'<' positions when the text is laid out as the
//   picture shows, else its digits (no more than the picture holds, left-padded with 0).
std::optional<std::string> deformatPattern(std::string_view text, std::string_view picture);

std::optional<Decimal> deformatNumber(std::string_view text, const Picture& picture);
std::optional<Date> deformatDate(std::string_view text, const Picture& picture);
std::optional<Time> deformatTime(std::string_view text, const Picture& picture);
std::optional<std::string> deformatPattern(std::string_view text, const Picture& picture);

}  // namespace crv
