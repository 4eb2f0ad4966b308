#include "platform/runtime/picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/runtime/str.h"

namespace crv {

struct FormatBufferAccess {
  // Room for n characters: the buffer's own for a short text, the heap beyond it.
  static char* room(FormatBuffer& b, std::size_t n) {
    if (n <= FormatBuffer::Room) return b.room_;
    b.spill_.resize(n);
    return b.spill_.data();
  }
  static std::string_view keep(FormatBuffer& b, std::string&& s) {
    b.spill_ = std::move(s);
    return b.spill_;
  }
  // The text as a string of its own, moved out of the heap part when it is there.
  static std::string take(FormatBuffer& b, std::string_view v) {
    if (v.data() == b.spill_.data() && v.size() == b.spill_.size()) return std::move(b.spill_);
    return std::string(v);
  }
};

namespace {

using Out = FormatBufferAccess;

// ---------------------------------------------------------------------------------------
// Small text helpers (ASCII only: pictures and the numbers, dates and times they read are
// ASCII; only @s text and currency texts may hold other characters).

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (prefix.empty() || s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

void appendInt(std::string& out, long long v, int minDigits, char pad) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  const int len = static_cast<int>(end - buf);
  if (len < minDigits) out.append(static_cast<std::size_t>(minDigits - len), pad);
  out.append(buf, end);
}

// A date or time being laid out: a few dozen characters at most, built on the stack and
// turned into a string once.
class ShortText {
 public:
  explicit ShortText(char* room) : buf_(room) {}  // room for FormatBuffer::Room characters

  ShortText& operator+=(char c) {
    buf_[n_++] = c;
    return *this;
  }
  ShortText& operator+=(std::string_view s) {
    std::memcpy(buf_ + n_, s.data(), s.size());
    n_ += s.size();
    return *this;
  }
  std::string_view view() const { return {buf_, n_}; }

 private:
  char* buf_;
  std::size_t n_ = 0;
};

void appendInt(ShortText& out, long long v, int minDigits, char pad) {
  if (minDigits == 2 && v >= 0 && v < 100) {  // the usual day, month, hour or minute
    out += v < 10 ? pad : static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
    return;
  }
  if (v >= 0 && v < 10000) {  // years
    char d[4];
    int len = 0;
    do {
      d[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int k = len; k < minDigits; ++k) out += pad;
    while (len > 0) out += d[--len];
    return;
  }
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  for (int len = static_cast<int>(end - buf); len < minDigits; ++len) out += pad;
  out += std::string_view(buf, static_cast<std::size_t>(end - buf));
}

// A day, a month or a two-digit year (0..99) in two characters, the first `pad` while it
// is zero; small enough to be written in place on every date of every report line.
void appendTwo(ShortText& out, int v, char pad) {
  out += v < 10 ? pad : static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}
// A calendar year: always four digits (1800..9999).
void appendYear(ShortText& out, int year) {
  appendTwo(out, year / 100, '0');
  appendTwo(out, year % 100, '0');
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }
std::string hashes(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), '#'); }
std::string_view repeated(FormatBuffer& into, int n, char c) {
  const auto size = static_cast<std::size_t>(n > 0 ? n : 0);
  char* o = Out::room(into, size);
  std::memset(o, c, size);
  return {o, size};
}

// ---------------------------------------------------------------------------------------
// Numbers as decimal digits. Every numeric source (Decimal, integer, double, text) becomes
// a Digits, and every numeric picture works from it, so rounding and layout are exact and
// the same for all of them.

struct Digits {
  static constexpr int Capacity = 72;
  bool negative = false;
  bool overflow = false;  // more integer digits than anything can show
  int count = 0;          // digits held in d, most significant first
  int scale = 0;          // value = d × 10^-scale (may exceed count, may be negative)
  char d[Capacity];

  // Integer digits: leading zeros are not kept.
  void pushInteger(char c) {
    if (count == 0 && c == '0') return;
    if (count == Capacity) {
      overflow = true;
      return;
    }
    d[count++] = c;
  }
  // Places: digits beyond the capacity are far below any picture's places and are dropped.
  void pushPlace(char c) {
    if (count == Capacity) return;
    if (count == 0 && c == '0') {
      ++scale;  // 0.05: the zero counts as a place but need not be held
      return;
    }
    d[count++] = c;
    ++scale;
  }
};

// The decimal digits of magnitude into tmp (at least 40 bytes), least significant first;
// returns their count ("0" for zero).
int reversedDigits(unsigned __int128 magnitude, char* tmp) {
  int n = 0;
  while (magnitude > UINT64_MAX) {
    tmp[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  }
  auto small = static_cast<std::uint64_t>(magnitude);  // the usual case: 64-bit division
  do {
    tmp[n++] = static_cast<char>('0' + static_cast<int>(small % 10));
    small /= 10;
  } while (small != 0);
  return n;
}

Digits digitsOf(bool negative, unsigned __int128 magnitude, int scale) {
  char tmp[48];
  const int n = reversedDigits(magnitude, tmp);
  Digits x;
  x.negative = negative;
  for (int i = n - 1; i >= 0; --i) x.d[x.count++] = tmp[i];
  x.scale = scale;
  return x;
}

// A double is read through its 15 significant digits, as Decimal::fromDouble reads it, so
// 1.005 shows as 1.01 and a sum of tenths shows what was meant.
Digits digitsOf(double v) {
  Digits x;
  if (!std::isfinite(v)) {
    x.overflow = true;
    return x;
  }
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  if (ec != std::errc()) {
    x.overflow = true;
    return x;
  }
  const char* p = buf;
  if (*p == '-') {
    x.negative = true;
    ++p;
  }
  int mantissaDigits = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (!isDigit(*p)) continue;
    x.d[x.count++] = *p;
    ++mantissaDigits;
  }
  int exponent = 0;
  if (p < end && *p == 'e') {
    ++p;
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, exponent);
  }
  x.scale = (mantissaDigits - 1) - exponent;
  if (mantissaDigits - x.scale > Digits::Capacity) x.overflow = true;
  return x;
}

// [blanks][+|-]digits[.digits][blanks] (".5" and "5." too); nullopt for anything else.
std::optional<Digits> parsePlain(std::string_view text) {
  std::string_view s = trim(text);
  Digits x;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) x.negative = s[i++] == '-';
  bool any = false;
  for (; i < s.size() && isDigit(s[i]); ++i, any = true) x.pushInteger(s[i]);
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i, any = true) x.pushPlace(s[i]);
  }
  if (!any || i != s.size()) return std::nullopt;
  return x;
}

// The runtime's coercion of text to a number: its leading number, 0 when there is none.
Digits leadingNumber(std::string_view text) {
  std::string_view s = trim(text);
  Digits x;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) x.negative = s[i++] == '-';
  for (; i < s.size() && isDigit(s[i]); ++i) x.pushInteger(s[i]);
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isDigit(s[i]); ++i) x.pushPlace(s[i]);
  return x;
}

// A number rounded (half away from zero) to a fixed count of places.
struct Fixed {
  bool negative = false;
  bool zero = true;
  bool overflow = false;
  int intLen = 0;   // integer digits in buf (at least 1)
  int places = 0;   // place digits in buf after them
  char buf[Digits::Capacity + 48];

  std::string_view integer() const { return {buf, static_cast<std::size_t>(intLen)}; }
  std::string_view fraction() const { return {buf + intLen, static_cast<std::size_t>(places)}; }
};

Fixed toFixed(const Digits& x, int places) {
  Fixed f;
  if (places < 0) places = 0;
  if (places > 40) places = 40;
  const int intLen = x.count - x.scale;  // digits before the point
  if (x.overflow || intLen > Digits::Capacity) {
    f.overflow = true;
    return f;
  }
  auto digitAt = [&](int i) { return (i >= 0 && i < x.count) ? x.d[i] - '0' : 0; };
  char tmp[Digits::Capacity + 48];
  int n = 0;
  tmp[n++] = 0;  // room for a carry
  if (intLen <= 0) {
    tmp[n++] = 0;
  } else {
    for (int i = 0; i < intLen; ++i) tmp[n++] = static_cast<char>(digitAt(i));
  }
  for (int k = 0; k < places; ++k) tmp[n++] = static_cast<char>(digitAt(intLen + k));
  if (digitAt(intLen + places) >= 5) {
    for (int i = n - 1; i >= 0; --i) {
      if (tmp[i] < 9) {
        ++tmp[i];
        break;
      }
      tmp[i] = 0;
    }
  }
  int start = 0;
  const int intEnd = n - places;
  while (start < intEnd - 1 && tmp[start] == 0) ++start;
  f.intLen = intEnd - start;
  f.places = places;
  int o = 0;
  bool zero = true;
  for (int i = start; i < n; ++i) {
    if (tmp[i] != 0) zero = false;
    f.buf[o++] = static_cast<char>('0' + tmp[i]);
  }
  f.zero = zero;
  f.negative = x.negative && !zero;  // -0.001 at two places is 0.00, never -0.00
  return f;
}

// The same rounding done in binary for a value held as magnitude × 10^-scale, which is
// how amounts, counts and dates arrive: a report formats millions of them, and this skips
// spelling every one out as digits first. Values beyond what 128 bits hold after the shift
// take the digit route.
constexpr std::array<std::uint64_t, 20> kPow10 = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t v = 1;
  for (auto& e : t) {
    e = v;
    v *= 10;
  }
  return t;
}();

Fixed toFixed(bool negative, unsigned __int128 magnitude, int scale, int places) {
  if (places < 0) places = 0;
  if (places > 40) places = 40;
  const int shift = places - scale;
  if (magnitude > UINT64_MAX || shift >= static_cast<int>(kPow10.size()) || -shift >= static_cast<int>(kPow10.size()))
    return toFixed(digitsOf(negative, magnitude, scale), places);
  const auto m = static_cast<std::uint64_t>(magnitude);
  unsigned __int128 rounded;
  if (shift >= 0) {
    rounded = static_cast<unsigned __int128>(m) * kPow10[static_cast<std::size_t>(shift)];
  } else {
    const std::uint64_t unit = kPow10[static_cast<std::size_t>(-shift)];
    rounded = m / unit + (m % unit >= unit / 2 ? 1 : 0);  // half away from zero
  }
  Fixed f;
  int n;
  if (rounded <= UINT64_MAX) {
    n = static_cast<int>(std::to_chars(f.buf, f.buf + sizeof f.buf, static_cast<std::uint64_t>(rounded)).ptr - f.buf);
  } else {
    char tmp[48];
    n = reversedDigits(rounded, tmp);
    for (int i = 0; i < n; ++i) f.buf[i] = tmp[n - 1 - i];
  }
  if (n < places + 1) {  // 0.05: zeros in front up to the units digit
    const int zeros = places + 1 - n;
    std::memmove(f.buf + zeros, f.buf, static_cast<std::size_t>(n));
    std::memset(f.buf, '0', static_cast<std::size_t>(zeros));
    n = places + 1;
  }
  f.intLen = n - places;
  f.places = places;
  f.zero = rounded == 0;
  f.negative = negative && !f.zero;
  return f;
}

// Plain text of a number: "-1234.5", "0.25", "12"; trailing zero places dropped.
std::string plainText(const Digits& x) {
  if (x.overflow) return "#";
  int places = x.scale > 0 ? x.scale : 0;
  const Fixed f = toFixed(x, places);
  std::string_view frac = f.fraction();
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  std::string out;
  if (f.negative) out += '-';
  out.append(f.integer());
  if (!frac.empty()) {
    out += '.';
    out.append(frac);
  }
  return out;
}

// Plain text with exactly the picture's places: what DEFORMAT gives back.
std::string plainText(const Fixed& f) {
  std::string out;
  if (f.overflow) return "0";
  if (f.negative) out += '-';
  out.append(f.integer());
  if (f.places > 0) {
    out += '.';
    out.append(f.fraction());
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Picture parsing

constexpr int kDateWidths[19] = {0, 8, 10, 11, 18, 8, 10, 9, 11, 8, 10, 6, 8, 5, 7, 5, 7, 10, 29};
constexpr int kTimeWidths[9] = {0, 5, 4, 7, 8, 6, 10, 8, 11};

// Reads "~text~" at s[i]; i moves past the closing tilde.
bool readTildeText(std::string_view s, std::size_t& i, std::string& out) {
  const std::size_t close = s.find('~', i + 1);
  if (close == std::string_view::npos) return false;
  out.assign(s.substr(i + 1, close - i - 1));
  i = close + 1;
  return true;
}

Picture parseNumberPicture(std::string_view s) {
  Picture p;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < s.size() ? s[k] : '\0'; };
  bool sawCurrency = false, sawSign = false;
  for (;;) {
    const char c = at(i);
    if (!sawCurrency && c == '$') {
      p.currency = '$';
      sawCurrency = true;
      ++i;
    } else if (!sawCurrency && c == '~') {
      if (!readTildeText(s, i, p.currency)) return {};
      sawCurrency = true;
    } else if (!sawSign && (c == '-' || c == '(')) {
      p.sign = c == '-' ? Picture::Sign::Leading : Picture::Sign::Parens;
      p.signBeforeCurrency = !sawCurrency;
      sawSign = true;
      ++i;
    } else {
      break;
    }
  }
  bool fillGiven = false;
  if ((at(i) == '0' || at(i) == '_' || at(i) == '*') && isDigit(at(i + 1))) {
    p.fill = at(i) == '_' ? ' ' : at(i);
    fillGiven = true;
    ++i;
  }
  if (!isDigit(at(i))) return {};
  int size = 0;
  for (; isDigit(at(i)); ++i) size = std::min(size * 10 + (at(i) - '0'), 255);
  p.size = size;

  // Grouping: a separator right of the size. '.' and '-' are a grouping only when a places
  // indicator follows (or, for '.', nothing does: "@n9." groups with periods).
  char grouping = 0;
  bool groupingGiven = false;
  {
    const char c = at(i), next = lower(at(i + 1));
    const bool placesNext = next == '.' || next == '`' || next == 'v';
    if (c == '_' || c == ',') {
      grouping = c == '_' ? ' ' : ',';
      groupingGiven = true;
      ++i;
    } else if (c == '.' && !isDigit(at(i + 1)) && (placesNext || next == '\0' || next == '-' || next == 'b' ||
                                                  next == '~' || next == '$' || next == ')')) {
      grouping = '.';
      groupingGiven = true;
      ++i;
    } else if (c == '-' && placesNext) {
      grouping = '-';
      groupingGiven = true;
      ++i;
    }
  }
  {
    const char c = lower(at(i));
    if (c == '.' || c == '`' || c == 'v') {
      p.decimalPoint = c == '.' ? '.' : (c == '`' ? ',' : '\0');
      int places = 0;
      for (++i; isDigit(at(i)); ++i) places = std::min(places * 10 + (at(i) - '0'), 40);
      p.places = std::min(places, 31);
    }
  }
  if (at(i) == '-' && !sawSign) {
    p.sign = Picture::Sign::Trailing;
    sawSign = true;
    ++i;
  } else if (at(i) == ')' && p.sign == Picture::Sign::Parens) {
    ++i;
  }
  if (!sawCurrency && at(i) == '$') {
    p.currency = "$";
    p.currencyAfter = true;
    ++i;
  } else if (!sawCurrency && at(i) == '~') {
    if (!readTildeText(s, i, p.currency)) return {};
    p.currencyAfter = true;
  }
  if (lower(at(i)) == 'b') p.blankWhenZero = true;
  // Anything after this is not ours (list formats run on with "@46R(2)|…").

  if (groupingGiven)
    p.grouping = grouping;
  else if (!fillGiven)
    p.grouping = p.decimalPoint == ',' ? '.' : ',';
  // "@n9." groups with periods and has no places; with places the point wins.
  if (p.places > 0 && p.grouping != 0 && p.grouping == p.decimalPoint) p.grouping = 0;
  p.currencyWidth = static_cast<int>(utf8Length(p.currency));
  p.width = p.size + p.currencyWidth;
  p.kind = 'n';
  return p;
}

Picture parseSciPicture(std::string_view s) {
  Picture p;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < s.size() ? s[k] : '\0'; };
  if (at(i) == '-') {
    p.sign = Picture::Sign::Leading;
    ++i;
  }
  if (!isDigit(at(i))) return {};
  int size = 0;
  for (; isDigit(at(i)); ++i) size = std::min(size * 10 + (at(i) - '0'), 255);
  if (at(i) == '.' || at(i) == '`') {
    p.decimalPoint = at(i) == '.' ? '.' : ',';
    int places = 0;
    for (++i; isDigit(at(i)); ++i) places = std::min(places * 10 + (at(i) - '0'), 31);
    p.places = places;
  }
  if (lower(at(i)) == 'b') p.blankWhenZero = true;
  p.size = size;
  p.width = size;
  p.grouping = 0;
  p.kind = 'e';
  return p;
}

Picture parseDateTimePicture(char kind, std::string_view s) {
  Picture p;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < s.size() ? s[k] : '\0'; };
  if (at(i) == '0' && isDigit(at(i + 1))) {
    p.leadingZero = true;
    ++i;
  }
  if (!isDigit(at(i))) return {};
  int form = 0;
  for (; isDigit(at(i)) && form < 100; ++i) form = form * 10 + (at(i) - '0');
  const int last = kind == 'd' ? 18 : 8;
  if (form < 1 || form > last) return {};
  switch (at(i)) {
    case '.': p.separator = '.'; ++i; break;
    case '-': p.separator = '-'; ++i; break;
    case '_': p.separator = ' '; ++i; break;
    case '`': p.separator = ','; ++i; break;
    default: break;
  }
  // A two-digit-year direction and range ("<10", ">60") changes nothing we show.
  if (at(i) == '<' || at(i) == '>') {
    for (++i; isDigit(at(i)); ++i) {
    }
  }
  if (lower(at(i)) == 'b') p.blankWhenZero = true;
  p.size = form;
  p.width = kind == 'd' ? kDateWidths[form] : kTimeWidths[form];
  p.kind = kind;
  return p;
}

Picture parsePatternPicture(std::string_view body) {
  Picture p;
  if (body.size() >= 2 && lower(body.back()) == 'b' && lower(body[body.size() - 2]) == 'p') {
    p.blankWhenZero = true;
    body.remove_suffix(2);
  } else if (!body.empty() && lower(body.back()) == 'p') {
    body.remove_suffix(1);
  }
  p.pattern.assign(body);
  for (char c : body)
    if (c == '#' || c == '<') ++p.digitPositions;
  p.width = static_cast<int>(utf8Length(body));
  p.size = p.width;
  p.kind = 'p';
  return p;
}

// ---------------------------------------------------------------------------------------
// The cache: process-wide and never evicted (pictures come from layouts, a small set),
// fronted per thread so the usual call takes no lock.

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct PictureCache {
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<const Picture>, TextHash, std::equal_to<>> map;
};

constexpr std::size_t kCacheLimit = 8192;

PictureCache& pictureCache() {
  // Leaked on purpose: threads still formatting while the process exits keep valid pointers.
  static PictureCache* cache = new PictureCache;
  return *cache;
}

struct FrontSlot {
  std::string key;
  const Picture* picture = nullptr;
};

// Picks the front slot: a picture text is short, so its length and its first and last
// eight bytes tell the few pictures of a layout apart without hashing every character on
// every call (a slot shared by two texts only costs a look-up in the shared map).
std::size_t frontSlotOf(std::string_view text) {
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ULL;
  std::uint64_t h = (text.size() + 1) * k;
  if (text.size() >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
    h = (h ^ head) * k;
    h = (h ^ tail) * k;
  } else {
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * k;
  }
  return static_cast<std::size_t>(h >> 32);
}

// Picture texts are short: a few word loads tell whether two are the same without a call
// to memcmp.
bool sameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  auto same = [&](std::size_t at, auto word) {
    decltype(word) x, y;
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    return x == y;
  };
  if (n >= 8 && n <= 16) return same(0, std::uint64_t{}) && same(n - 8, std::uint64_t{});
  if (n >= 4 && n < 8) return same(0, std::uint32_t{}) && same(n - 4, std::uint32_t{});
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return a == b;
}

// A picture missing from this thread's front: from the shared map (parsed once), then kept
// in the front slot. Kept out of line so the usual hit stays a few instructions.
[[gnu::noinline]] const Picture* sharedPicture(std::string_view text, FrontSlot& slot) {
  PictureCache& cache = pictureCache();
  const Picture* found = nullptr;
  {
    std::shared_lock lock(cache.mutex);
    auto it = cache.map.find(text);
    if (it != cache.map.end()) found = it->second.get();
  }
  if (found == nullptr) {
    auto parsed = std::make_unique<const Picture>(parsePicture(text));
    std::unique_lock lock(cache.mutex);
    auto it = cache.map.find(text);
    if (it != cache.map.end()) {
      found = it->second.get();
    } else if (cache.map.size() < kCacheLimit) {
      found = cache.map.emplace(std::string(text), std::move(parsed)).first->second.get();
    } else {
      return nullptr;  // a flood of one-off pictures: parse them per call
    }
  }
  slot.key.assign(text);
  slot.picture = found;
  return found;
}

const Picture* cachedPicture(std::string_view text) {
  thread_local std::array<FrontSlot, 32> front;
  FrontSlot& slot = front[frontSlotOf(text) % front.size()];
  if (slot.picture != nullptr && sameText(slot.key, text)) return slot.picture;
  return sharedPicture(text, slot);
}

template <class F>
auto withPicture(std::string_view text, F&& f) {
  if (const Picture* p = cachedPicture(text)) return f(*p);
  const Picture p = parsePicture(text);
  return f(p);
}

// ---------------------------------------------------------------------------------------
// Numbers: @n

// Places the characters of a number (digits, separators, point: `core`) into the picture
// with its sign, currency and fill; "" when they do not fit (a fitting number is never empty).
std::string_view placeNumber(const Picture& p, const char* core, int n, bool neg, FormatBuffer& into) {
  char lead = 0;
  char trail = 0;
  switch (p.sign) {
    case Picture::Sign::None:
    case Picture::Sign::Leading:
      if (neg) lead = '-';
      break;
    case Picture::Sign::Parens:
      if (neg) lead = '(';
      trail = neg ? ')' : ' ';
      break;
    case Picture::Sign::Trailing:
      trail = neg ? '-' : ' ';
      break;
  }
  const std::size_t currencySize = p.currency.size();
  const bool currencyBefore = currencySize != 0 && !p.currencyAfter;
  const bool currencyAfter = currencySize != 0 && p.currencyAfter;
  const int used = n + (lead ? 1 : 0) + (trail ? 1 : 0) + p.currencyWidth;
  const int pad = p.width - used;
  if (pad < 0) return {};

  // With no sign in the picture a negative value's '-' goes in front of the currency.
  const bool signFirst = p.sign == Picture::Sign::None || p.signBeforeCurrency;
  auto compose = [&](char* o) {
    auto put = [&](const char* s, std::size_t len) {
      std::memcpy(o, s, len);
      o += len;
    };
    if (p.fill == ' ') o = std::fill_n(o, pad, ' ');
    if (signFirst && lead) *o++ = lead;
    if (currencyBefore) put(p.currency.data(), currencySize);
    if (!signFirst && lead) *o++ = lead;
    if (p.fill != ' ') o = std::fill_n(o, pad, p.fill);
    put(core, static_cast<std::size_t>(n));
    if (trail) *o++ = trail;
    if (currencyAfter) put(p.currency.data(), currencySize);
  };
  const auto size = static_cast<std::size_t>(p.width - p.currencyWidth) + currencySize;
  char* const start = Out::room(into, size);
  compose(start);
  return {start, size};
}

// Lays a rounded number into the picture; "" when it does not fit.
std::string_view layoutNumber(const Picture& p, const Fixed& f, FormatBuffer& into) {
  char core[Digits::Capacity * 2 + 64];
  int n = 0;
  const std::string_view integer = f.integer();
  const std::string_view fraction = f.fraction();
  if (p.decimalPoint == '\0') {
    // Implied point: the digits of value × 10^places, without leading zeros.
    std::size_t k = 0;
    const std::string_view all(f.buf, static_cast<std::size_t>(f.intLen + f.places));
    while (k + 1 < all.size() && all[k] == '0') ++k;
    for (; k < all.size(); ++k) core[n++] = all[k];
  } else {
    const int len = static_cast<int>(integer.size());
    if (p.grouping == 0) {
      std::memcpy(core, integer.data(), integer.size());
      n = len;
    } else {
      int untilSeparator = len % 3 == 0 ? 3 : len % 3;  // digits of the first group
      for (const char c : integer) {
        if (untilSeparator == 0) {
          core[n++] = p.grouping;
          untilSeparator = 3;
        }
        core[n++] = c;
        --untilSeparator;
      }
    }
    if (f.places > 0) {
      core[n++] = p.decimalPoint;
      std::memcpy(core + n, fraction.data(), fraction.size());
      n += static_cast<int>(fraction.size());
    }
  }
  return placeNumber(p, core, n, f.negative, into);
}

std::string_view formatNumber(const Fixed& f, const Picture& p, FormatBuffer& into) {
  if (f.overflow) return repeated(into, p.width, '#');
  if (f.zero && p.blankWhenZero) return repeated(into, p.width, ' ');
  const std::string_view out = layoutNumber(p, f, into);
  if (out.empty()) return repeated(into, p.width, '#');
  return out;
}

std::string formatNumber(const Fixed& f, const Picture& p) {
  FormatBuffer into;
  return Out::take(into, formatNumber(f, p, into));
}

// "000" … "999": the digits of a number laid out three (or two: the last two of an entry)
// at a time.
constexpr std::array<char, 3000> kThreeDigits = [] {
  std::array<char, 3000> t{};
  for (int v = 0; v < 1000; ++v) {
    t[static_cast<std::size_t>(3 * v)] = static_cast<char>('0' + v / 100);
    t[static_cast<std::size_t>(3 * v + 1)] = static_cast<char>('0' + v / 10 % 10);
    t[static_cast<std::size_t>(3 * v + 2)] = static_cast<char>('0' + v % 10);
  }
  return t;
}();

// The usual amount or count: a picture with a point (or no places) and a value that fits
// 64 bits at the picture's places. Rounded in binary and laid out right to left straight
// from the binary value, with the same characters as toFixed and layoutNumber give; nullopt
// leaves anything else to them.
std::optional<std::string_view> quickNumber(bool negative, unsigned __int128 magnitude, int scale, const Picture& p,
                                            FormatBuffer& into) {
  const int places = p.places;
  if (p.decimalPoint == '\0' || places < 0 || places >= static_cast<int>(kPow10.size()) || magnitude > UINT64_MAX)
    return std::nullopt;
  const auto m = static_cast<std::uint64_t>(magnitude);
  const int shift = places - scale;
  std::uint64_t r;
  if (shift >= 0) {
    if (shift >= static_cast<int>(kPow10.size()) || __builtin_mul_overflow(m, kPow10[static_cast<std::size_t>(shift)], &r))
      return std::nullopt;
  } else {
    if (-shift >= static_cast<int>(kPow10.size())) return std::nullopt;
    const std::uint64_t unit = kPow10[static_cast<std::size_t>(-shift)];
    r = m / unit + (m % unit >= unit / 2 ? 1 : 0);  // half away from zero
  }
  const bool zero = r == 0;  // -0.001 at two places is 0.00, never -0.00
  if (zero && p.blankWhenZero) return repeated(into, p.width, ' ');

  // 20 digits, 6 group separators and a point at most.
  char core[32];
  char* const end = core + sizeof core;
  char* b = end;
  auto put = [&](std::uint64_t v, int count) {  // v < 10^count, count <= 3, zero-padded
    b -= count;
    std::memcpy(b, kThreeDigits.data() + 3 * v + static_cast<std::size_t>(3 - count), static_cast<std::size_t>(count));
  };
  int left = places;
  for (; left >= 3; left -= 3) {
    put(r % 1000, 3);
    r /= 1000;
  }
  if (left == 2) {
    put(r % 100, 2);
    r /= 100;
  } else if (left == 1) {
    put(r % 10, 1);
    r /= 10;
  }
  if (places > 0) *--b = p.decimalPoint;
  // The integer part a group at a time, the leading group without its leading zeros.
  for (; r >= 1000; r /= 1000) {
    put(r % 1000, 3);
    if (p.grouping != 0) *--b = p.grouping;
  }
  put(r, r >= 100 ? 3 : (r >= 10 ? 2 : 1));
  const std::string_view out = placeNumber(p, b, static_cast<int>(end - b), negative && !zero, into);
  if (out.empty()) return repeated(into, p.width, '#');
  return out;
}

// @e: d.ddde+XXX
std::string formatScientific(const Digits& x, const Picture& p) {
  if (x.overflow) return hashes(p.width);
  int first = 0;
  while (first < x.count && x.d[first] == '0') ++first;
  const bool zero = first == x.count;
  if (zero && p.blankWhenZero) return blanks(p.width);
  const int significant = p.places + 1;
  char mant[40];
  int exponent = 0;
  if (zero) {
    std::memset(mant, '0', static_cast<std::size_t>(significant));
  } else {
    exponent = (x.count - 1 - first) - x.scale;
    int carry = 0;
    const int roundAt = first + significant;
    if (roundAt < x.count && x.d[roundAt] >= '5') carry = 1;
    for (int k = significant - 1; k >= 0; --k) {
      const int i = first + k;
      int dgt = (i < x.count ? x.d[i] - '0' : 0) + carry;
      carry = dgt / 10;
      mant[k] = static_cast<char>('0' + dgt % 10);
    }
    if (carry) {  // 9.99 rounded up to 10.0: one more power of ten
      for (int k = significant - 1; k > 0; --k) mant[k] = mant[k - 1];
      mant[0] = '1';
      ++exponent;
    }
  }
  std::string out;
  if (x.negative && !zero) out += '-';
  out += mant[0];
  if (p.places > 0) {
    out += p.decimalPoint == ',' ? ',' : '.';
    out.append(mant + 1, static_cast<std::size_t>(p.places));
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  appendInt(out, exponent < 0 ? -exponent : exponent, 3, '0');
  const int len = static_cast<int>(out.size());
  if (len > p.width) return hashes(p.width);
  return blanks(p.width - len) + out;
}

// ---------------------------------------------------------------------------------------
// Dates and times

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kMonthAbbrev[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string_view formatDate(long long value, const Picture& p, FormatBuffer& into) {
  // 0 is no date; numbers outside the calendar have nothing to show either.
  if (value < kFirstDate || value > kLastDate) return repeated(into, p.width, ' ');
  const Date d{static_cast<std::int32_t>(value)};
  const Ymd x = ymdOf(d);
  const char sep = p.separator ? p.separator : '/';
  ShortText out(Out::room(into, FormatBuffer::Room));
  // The first number of a form is padded with a blank unless the picture asks for zeros;
  // the ones after it always take two digits, so columns of dates line up.
  const char firstPad = p.leadingZero ? '0' : ' ';
  auto first2 = [&](int v) { appendTwo(out, v, firstPad); };
  auto two = [&](int v) { appendTwo(out, v, '0'); };
  auto yy = [&]() { two(x.year % 100); };
  auto yyyy = [&]() { appendYear(out, x.year); };
  switch (p.size) {
    case 1: first2(x.month); out += sep; two(x.day); out += sep; yy(); break;
    case 2: first2(x.month); out += sep; two(x.day); out += sep; yyyy(); break;
    case 3: out += kMonthAbbrev[x.month - 1]; out += ' '; two(x.day); out += ','; yyyy(); break;
    case 4:
      out += kMonthNames[x.month - 1];
      out += ' ';
      appendInt(out, x.day, p.leadingZero ? 2 : 1, '0');
      out += ", ";
      yyyy();
      break;
    case 5: first2(x.day); out += sep; two(x.month); out += sep; yy(); break;
    case 6: first2(x.day); out += sep; two(x.month); out += sep; yyyy(); break;
    case 7: first2(x.day); out += ' '; out += kMonthAbbrev[x.month - 1]; out += ' '; yy(); break;
    case 8: first2(x.day); out += ' '; out += kMonthAbbrev[x.month - 1]; out += ' '; yyyy(); break;
    case 9: yy(); out += sep; two(x.month); out += sep; two(x.day); break;
    case 10: yyyy(); out += sep; two(x.month); out += sep; two(x.day); break;
    case 11: yy(); two(x.month); two(x.day); break;
    case 12: yyyy(); two(x.month); two(x.day); break;
    case 13: first2(x.month); out += sep; yy(); break;
    case 14: first2(x.month); out += sep; yyyy(); break;
    case 15: yy(); out += sep; two(x.month); break;
    case 16: yyyy(); out += sep; two(x.month); break;
    case 17:  // the short date of a US desktop: m/d/yyyy
      appendInt(out, x.month, p.leadingZero ? 2 : 1, '0');
      out += sep;
      appendInt(out, x.day, p.leadingZero ? 2 : 1, '0');
      out += sep;
      yyyy();
      break;
    case 18:  // the long date of a US desktop: Weekday, Month d, yyyy
      out += kDayNames[dayOfWeek(d)];
      out += ", ";
      out += kMonthNames[x.month - 1];
      out += ' ';
      appendInt(out, x.day, p.leadingZero ? 2 : 1, '0');
      out += ", ";
      yyyy();
      break;
    default: return repeated(into, p.width, ' ');
  }
  return out.view();
}

std::string_view formatTime(long long value, const Picture& p, FormatBuffer& into) {
  // 0 is no time. A number past one day (a duration kept in a time) shows its hours.
  if (value <= 0 || value > 100LL * kTicksPerDay) return repeated(into, p.width, ' ');
  const long long v = value - 1;
  const int h = static_cast<int>(v / 360000);
  const int m = static_cast<int>(v / 6000 % 60);
  const int s = static_cast<int>(v / 100 % 60);
  const char sep = p.separator ? p.separator : ':';
  const int h12 = (h % 12 == 0) ? 12 : h % 12;
  const char* meridiem = (h % 24) < 12 ? "AM" : "PM";
  ShortText out(Out::room(into, FormatBuffer::Room));
  const char pad = p.leadingZero ? '0' : ' ';
  auto two = [&](int n) { appendInt(out, n, 2, '0'); };
  switch (p.size) {
    case 1: appendInt(out, h, 2, pad); out += sep; two(m); break;
    case 2: two(h); two(m); break;
    case 3: appendInt(out, h12, 2, pad); out += sep; two(m); out += meridiem; break;
    case 4: appendInt(out, h, 2, pad); out += sep; two(m); out += sep; two(s); break;
    case 5: two(h); two(m); two(s); break;
    case 6: appendInt(out, h12, 2, pad); out += sep; two(m); out += sep; two(s); out += meridiem; break;
    case 7:  // the short time of a US desktop: h:mm AM
      appendInt(out, h12, p.leadingZero ? 2 : 1, '0');
      out += sep;
      two(m);
      out += ' ';
      out += meridiem;
      break;
    case 8:  // the long time of a US desktop: h:mm:ss AM
      appendInt(out, h12, p.leadingZero ? 2 : 1, '0');
      out += sep;
      two(m);
      out += sep;
      two(s);
      out += ' ';
      out += meridiem;
      break;
    default: return repeated(into, p.width, ' ');
  }
  return out.view();
}

std::string formatDate(long long value, const Picture& p) {
  FormatBuffer into;
  return std::string(formatDate(value, p, into));
}
std::string formatTime(long long value, const Picture& p) {
  FormatBuffer into;
  return std::string(formatTime(value, p, into));
}

// The whole number a date, time or pattern picture shows of a numeric value.
std::optional<long long> wholeNumber(const Fixed& f) {
  if (f.overflow || f.intLen > 18) return std::nullopt;
  long long v = 0;
  for (char c : f.integer()) v = v * 10 + (c - '0');
  return f.negative ? -v : v;
}

enum class Order { MDY, DMY, YMD, MY, YM };

Order orderOf(int form) {
  switch (form) {
    case 5: case 6: case 7: case 8: return Order::DMY;
    case 9: case 10: case 11: case 12: return Order::YMD;
    case 13: case 14: return Order::MY;
    case 15: case 16: return Order::YM;
    default: return Order::MDY;
  }
}

struct Token {
  int value = 0;
  int length = 0;  // digits typed
};

// Month 1..12 for a name or its abbreviation (at least three letters), 0 otherwise.
int monthFromWord(std::string_view w) {
  if (w.size() < 3) return 0;
  for (int i = 0; i < 12; ++i) {
    const std::string_view name = kMonthNames[i];
    if (w.size() <= name.size() && startsWithNoCase(name, w)) return i + 1;
  }
  return 0;
}

bool isDayWord(std::string_view w) {
  if (w.size() < 3) return false;
  for (const char* day : kDayNames) {
    const std::string_view name = day;
    if (w.size() <= name.size() && startsWithNoCase(name, w)) return true;
  }
  return false;
}

int fullYear(const Token& t) {
  if (t.length <= 2) return centuryYear(t.value);
  if (t.length == 4) return t.value;
  return -1;
}

std::optional<Date> parseDate(std::string_view text, const Picture& p) {
  const std::string_view s = trim(text);
  Token nums[4];
  int numCount = 0;
  int month = 0;
  bool sawSeparator = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (isDigit(c)) {
      Token t;
      for (; i < s.size() && isDigit(s[i]); ++i) {
        if (t.length >= 8) return std::nullopt;
        t.value = t.value * 10 + (s[i] - '0');
        ++t.length;
      }
      if (numCount == 4) return std::nullopt;
      nums[numCount++] = t;
    } else if (isAlpha(c)) {
      const std::size_t start = i;
      while (i < s.size() && isAlpha(s[i])) ++i;
      const std::string_view w = s.substr(start, i - start);
      if (const int mo = monthFromWord(w); mo != 0 && month == 0) {
        month = mo;
      } else if (!isDayWord(w)) {
        return std::nullopt;
      }
    } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == '\'' || isBlank(c) || c == p.separator) {
      sawSeparator = true;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (numCount == 0 && month == 0) {
    // Only separators (an emptied entry "  /  /  ") or nothing at all: no date.
    return Date{};
  }

  const Order order = orderOf(p.size);
  int y = -1, m = 0, d = 1;
  bool haveYear = false;
  auto setYear = [&](const Token& t) {
    y = fullYear(t);
    haveYear = true;
  };
  if (month != 0) {
    m = month;
    if (order == Order::MY || order == Order::YM) {
      if (numCount != 1) return std::nullopt;
      setYear(nums[0]);
    } else if (numCount == 1) {
      d = nums[0].value;
    } else if (numCount == 2) {
      d = nums[0].value;
      setYear(nums[1]);
    } else {
      return std::nullopt;
    }
  } else if (numCount == 1 && !sawSeparator && nums[0].length >= 4) {
    // Digits typed without separators, read by the positions of the form.
    const Token t = nums[0];
    auto part = [&](int from, int len) {
      int v = 0;
      for (int k = 0; k < len; ++k) {
        int div = 1;
        for (int q = 0; q < t.length - from - k - 1; ++q) div *= 10;
        v = v * 10 + (t.value / div) % 10;
      }
      return Token{v, len};
    };
    switch (order) {
      case Order::MDY:
      case Order::DMY: {
        if (t.length != 4 && t.length != 6 && t.length != 8) return std::nullopt;
        const int a = part(0, 2).value, b = part(2, 2).value;
        m = order == Order::MDY ? a : b;
        d = order == Order::MDY ? b : a;
        if (t.length > 4) setYear(part(4, t.length - 4));
        break;
      }
      case Order::YMD:
        if (t.length != 6 && t.length != 8) return std::nullopt;
        setYear(part(0, t.length - 4));
        m = part(t.length - 4, 2).value;
        d = part(t.length - 2, 2).value;
        break;
      case Order::MY:
        if (t.length != 4 && t.length != 6) return std::nullopt;
        m = part(0, 2).value;
        setYear(part(2, t.length - 2));
        break;
      case Order::YM:
        if (t.length != 4 && t.length != 6) return std::nullopt;
        setYear(part(0, t.length - 2));
        m = part(t.length - 2, 2).value;
        break;
    }
  } else if (numCount == 3) {
    if (order == Order::MY || order == Order::YM) return std::nullopt;
    if (nums[0].length == 4 || order == Order::YMD) {  // 2026-01-05 reads as written
      setYear(nums[0]);
      m = nums[1].value;
      d = nums[2].value;
    } else if (order == Order::DMY) {
      d = nums[0].value;
      m = nums[1].value;
      setYear(nums[2]);
    } else {
      m = nums[0].value;
      d = nums[1].value;
      setYear(nums[2]);
    }
  } else if (numCount == 2) {
    switch (order) {
      case Order::MY:
        m = nums[0].value;
        setYear(nums[1]);
        break;
      case Order::YM:
        setYear(nums[0]);
        m = nums[1].value;
        break;
      case Order::DMY:
        d = nums[0].value;
        m = nums[1].value;
        break;
      default:
        m = nums[0].value;
        d = nums[1].value;
        break;
    }
  } else {
    return std::nullopt;
  }
  if (!haveYear) y = YEAR(TODAY());
  if (y < 0) return std::nullopt;
  const Date result = dateFromYmd(y, m, d);
  if (result == 0) return std::nullopt;
  return result;
}

std::optional<Time> parseTime(std::string_view text, const Picture&) {
  std::string_view s = trim(text);
  if (s.empty()) return Time{};
  // AM/PM: letters at the end ("pm", "p", "P.M."), blanks and dots among them ignored.
  int meridiem = 0;  // 1 am, 2 pm
  std::size_t letters = s.size();
  while (letters > 0 && (isAlpha(s[letters - 1]) || s[letters - 1] == '.' || isBlank(s[letters - 1]))) --letters;
  if (letters < s.size()) {
    std::string word;
    for (char c : s.substr(letters))
      if (isAlpha(c)) word += lower(c);
    if (word == "am" || word == "a") {
      meridiem = 1;
    } else if (word == "pm" || word == "p") {
      meridiem = 2;
    } else if (!word.empty()) {
      return std::nullopt;
    } else {
      letters = s.size();  // only a trailing dot or blank: part of the numbers below
    }
    s = trim(s.substr(0, letters));
  }
  Token nums[4];
  int count = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (isDigit(s[i])) {
      Token t;
      for (; i < s.size() && isDigit(s[i]); ++i) {
        if (t.length >= 6) return std::nullopt;
        t.value = t.value * 10 + (s[i] - '0');
        ++t.length;
      }
      if (count == 4) return std::nullopt;
      nums[count++] = t;
    } else if (s[i] == ':' || s[i] == '.' || s[i] == ',' || s[i] == '-' || isBlank(s[i])) {
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0) return meridiem ? std::nullopt : std::optional<Time>(Time{});
  int h = 0, m = 0, sec = 0, hs = 0;
  if (count == 1) {
    const Token t = nums[0];
    if (t.length <= 2) {
      h = t.value;
    } else if (t.length <= 4) {
      h = t.value / 100;
      m = t.value % 100;
    } else {
      h = t.value / 10000;
      m = t.value / 100 % 100;
      sec = t.value % 100;
    }
  } else {
    for (int k = 0; k < count; ++k)
      if (nums[k].length > 2) return std::nullopt;
    h = nums[0].value;
    m = nums[1].value;
    if (count > 2) sec = nums[2].value;
    if (count > 3) hs = nums[3].length == 1 ? nums[3].value * 10 : nums[3].value;
  }
  if (meridiem != 0) {
    if (h > 12) return std::nullopt;
    if (h == 12) h = 0;  // 12 AM is midnight, 12 PM noon
    if (meridiem == 2) h += 12;
  }
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  return Time{h * 360000 + m * 6000 + sec * 100 + hs + 1};
}

// ---------------------------------------------------------------------------------------
// Reading numbers back

// The character that starts the places when reading: the picture's point ('.' for an
// implied one), none when it is also the picture's group separator ("@n9.").
char pointOf(const Picture& p) {
  const char point = p.decimalPoint ? p.decimalPoint : '.';
  return point == p.grouping ? '\0' : point;
}

// Strict: the text as the picture would show a number (or plain); nullopt otherwise.
std::optional<Digits> readNumber(std::string_view text, const Picture& p) {
  const std::string_view s = trim(text);
  Digits x;
  if (s.empty()) return x;
  const std::string_view currency = trim(p.currency);
  const char point = pointOf(p);
  std::size_t i = 0;
  bool sawCurrency = false, sawSign = false, paren = false;
  auto skipBlanks = [&] {
    while (i < s.size() && isBlank(s[i])) ++i;
  };
  // Sign and currency in front, in either order.
  for (;;) {
    skipBlanks();
    if (i >= s.size()) break;
    if (!sawCurrency && startsWithNoCase(s.substr(i), currency)) {
      i += currency.size();
      sawCurrency = true;
    } else if (!sawSign && (s[i] == '-' || s[i] == '+' || s[i] == '(')) {
      x.negative = s[i] != '+';
      paren = s[i] == '(';
      sawSign = true;
      ++i;
    } else {
      break;
    }
  }
  if (p.fill == '*')
    while (i < s.size() && s[i] == '*') ++i;
  bool any = false;
  auto isGroup = [&](char c) {
    if (point != '\0' && c == point) return false;
    return c == p.grouping || (c == ',' && point != ',');
  };
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (isDigit(c)) {
      x.pushInteger(c);
      any = true;
    } else if (any && isGroup(c) && i + 1 < s.size() && isDigit(s[i + 1]) && isDigit(s[i - 1])) {
      continue;
    } else {
      break;
    }
  }
  if (i < s.size() && point != '\0' && s[i] == point) {
    for (++i; i < s.size() && isDigit(s[i]); ++i) {
      x.pushPlace(s[i]);
      any = true;
    }
  } else if (p.decimalPoint == '\0') {
    x.scale += p.places;  // implied point: the last digits are the places
  }
  if (!any) return std::nullopt;
  if (p.kind == 'e' && i < s.size() && lower(s[i]) == 'e') {
    ++i;
    bool expNeg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
    int e = 0;
    bool expDigits = false;
    for (; i < s.size() && isDigit(s[i]); ++i, expDigits = true) e = std::min(e * 10 + (s[i] - '0'), 400);
    if (!expDigits) return std::nullopt;
    x.scale += expNeg ? e : -e;
  }
  // Sign and currency behind.
  for (;;) {
    skipBlanks();
    if (i >= s.size()) break;
    if (!sawSign && s[i] == '-') {
      x.negative = true;
      sawSign = true;
      ++i;
    } else if (paren && s[i] == ')') {
      paren = false;
      ++i;
    } else if (!sawCurrency && startsWithNoCase(s.substr(i), currency)) {
      i += currency.size();
      sawCurrency = true;
    } else {
      return std::nullopt;
    }
  }
  if (paren) return std::nullopt;
  return x;
}

// Lenient: every digit counts, the picture's point splits them, a '-' or '(' makes the
// number negative; everything else is ignored.
Digits readNumberLoosely(std::string_view text, const Picture& p) {
  const char point = pointOf(p);
  Digits x;
  bool inPlaces = false, sawPoint = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      if (inPlaces)
        x.pushPlace(c);
      else
        x.pushInteger(c);
    } else if (point != '\0' && c == point && !sawPoint) {
      inPlaces = sawPoint = true;
    } else if (c == '(') {
      x.negative = true;
    } else if (c == '-') {
      const bool grouping = p.grouping == '-' && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) &&
                            isDigit(text[i + 1]);
      if (!grouping) x.negative = true;
    } else if (p.kind == 'e' && lower(c) == 'e') {
      int e = 0;
      bool expNeg = false;
      std::size_t k = i + 1;
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) expNeg = text[k++] == '-';
      for (; k < text.size() && isDigit(text[k]); ++k) e = std::min(e * 10 + (text[k] - '0'), 400);
      x.scale += expNeg ? e : -e;
      break;
    }
  }
  if (!sawPoint && p.decimalPoint == '\0' && p.kind == 'n') x.scale += p.places;
  return x;
}

// The number a text stands for when a numeric picture formats it: plain text first, then
// text as the picture shows numbers, then the runtime's leading-number coercion.
Digits coerceText(std::string_view text, const Picture& p) {
  if (auto x = parsePlain(text)) return *x;
  if (p.kind == 'n' || p.kind == 'e') {
    if (auto x = readNumber(text, p)) return *x;
  }
  return leadingNumber(text);
}

// ---------------------------------------------------------------------------------------
// Patterns: @p

// True when text is laid out as the pattern shows (same length, literals in place).
bool matchesPattern(std::string_view text, const Picture& p) {
  const std::string_view pat = p.pattern;
  if (text.size() != pat.size()) return false;
  for (std::size_t i = 0; i < pat.size(); ++i) {
    if (pat[i] == '#' || pat[i] == '<') continue;
    if (text[i] != pat[i]) return false;
  }
  return true;
}

std::string layoutPattern(std::string_view digits, const Picture& p) {
  // digits: exactly digitPositions characters
  std::string out;
  out.reserve(p.pattern.size());
  std::size_t k = 0;
  bool leading = true;
  for (char c : p.pattern) {
    if (c == '#' || c == '<') {
      const char dgt = digits[k++];
      if (dgt != '0') leading = false;
      out += (c == '<' && leading && dgt == '0') ? ' ' : dgt;
      if (c == '#') leading = false;
    } else {
      out += c;
    }
  }
  return out;
}

std::string formatPatternDigits(std::string_view digits, const Picture& p) {
  const auto positions = static_cast<std::size_t>(p.digitPositions);
  if (digits.size() > positions) return hashes(p.width);
  std::string padded(positions - digits.size(), '0');
  padded.append(digits);
  return layoutPattern(padded, p);
}

std::string formatPattern(const Digits& x, const Picture& p) {
  const Fixed f = toFixed(x, 0);
  if (f.overflow) return hashes(p.width);
  if (f.zero && p.blankWhenZero) return blanks(p.width);
  std::string_view digits = f.integer();
  if (f.zero) digits = {};
  return formatPatternDigits(digits, p);
}

std::string formatPatternText(std::string_view text, const Picture& p) {
  if (trim(text).empty()) return blanks(p.width);  // an empty text field shows nothing
  if (matchesPattern(text, p)) return std::string(text);
  std::string digits;
  for (char c : text)
    if (isDigit(c)) digits += c;
  if (p.blankWhenZero && digits.find_first_not_of('0') == std::string::npos) return blanks(p.width);
  return formatPatternDigits(digits, p);
}

// ---------------------------------------------------------------------------------------
// Text: @s

std::string formatText(std::string_view text, const Picture& p) {
  if (p.size <= 0) return std::string(text);
  const auto n = static_cast<std::size_t>(p.size);
  std::string out(utf8Prefix(text, n));
  const std::size_t chars = utf8Length(out);
  if (chars < n) out.append(n - chars, ' ');
  return out;
}

// ---------------------------------------------------------------------------------------

std::string formatDigits(const Digits& x, const Picture& p) {
  switch (p.kind) {
    case 'n': return formatNumber(toFixed(x, p.places), p);
    case 'e': return formatScientific(x, p);
    case 'd': {
      const auto v = wholeNumber(toFixed(x, 0));
      return formatDate(v ? *v : 0, p);
    }
    case 't': {
      const auto v = wholeNumber(toFixed(x, 0));
      return formatTime(v ? *v : 0, p);
    }
    case 'p': return formatPattern(x, p);
    case 's': return formatText(plainText(x), p);
    default: return plainText(x);
  }
}

// An exact number (magnitude × 10^-scale) through a picture: the same text as
// formatDigits(digitsOf(...)), rounded in binary where the picture only needs the value at
// fixed places.
std::string_view formatExact(bool negative, unsigned __int128 magnitude, int scale, const Picture& p,
                             FormatBuffer& into) {
  switch (p.kind) {
    case 'n': {
      if (auto quick = quickNumber(negative, magnitude, scale, p, into)) return *quick;
      return formatNumber(toFixed(negative, magnitude, scale, p.places), p, into);
    }
    case 'd': {
      const auto v = wholeNumber(toFixed(negative, magnitude, scale, 0));
      return formatDate(v ? *v : 0, p, into);
    }
    case 't': {
      const auto v = wholeNumber(toFixed(negative, magnitude, scale, 0));
      return formatTime(v ? *v : 0, p, into);
    }
    default: return Out::keep(into, formatDigits(digitsOf(negative, magnitude, scale), p));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

Picture parsePicture(std::string_view picture) {
  std::string_view s = trim(picture);
  if (!s.empty() && s.front() == '@') s.remove_prefix(1);
  if (s.empty()) return {};
  const std::string_view rest = s.substr(1);
  switch (lower(s.front())) {
    case 'n': return parseNumberPicture(rest);
    case 'e': return parseSciPicture(rest);
    case 'd': return parseDateTimePicture('d', rest);
    case 't': return parseDateTimePicture('t', rest);
    case 'p': return parsePatternPicture(rest);
    case 's': {
      Picture p;
      int size = 0;
      for (std::size_t i = 0; i < rest.size() && isDigit(rest[i]); ++i) size = std::min(size * 10 + (rest[i] - '0'), 1 << 20);
      p.kind = 's';
      p.size = size;
      p.width = size;
      return p;
    }
    default: return {};  // key-in pictures and anything else: no picture
  }
}

int pictureWidth(std::string_view picture) {
  return withPicture(picture, [](const Picture& p) { return p.width; });
}

std::string_view FORMAT(const Decimal& v, const Picture& picture, FormatBuffer& into) {
  const __int128 m = v.mantissa();
  const bool neg = m < 0;
  const unsigned __int128 mag = neg ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(m)
                                    : static_cast<unsigned __int128>(m);
  return formatExact(neg, mag, v.scale(), picture, into);
}
std::string_view FORMAT(long long v, const Picture& picture, FormatBuffer& into) {
  // A whole number is its own day or time number (one past the calendar shows blank).
  if (picture.kind == 'd') return formatDate(v, picture, into);
  if (picture.kind == 't') return formatTime(v, picture, into);
  const bool neg = v < 0;
  const unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  return formatExact(neg, mag, 0, picture, into);
}
std::string_view FORMAT(unsigned long long v, const Picture& picture, FormatBuffer& into) {
  return formatExact(false, static_cast<unsigned __int128>(v), 0, picture, into);
}
std::string_view FORMAT(double v, const Picture& picture, FormatBuffer& into) {
  return Out::keep(into, FORMAT(v, picture));
}
std::string_view FORMAT(std::string_view text, const Picture& picture, FormatBuffer& into) {
  return Out::keep(into, FORMAT(text, picture));
}
std::string_view FORMAT(const Decimal& v, std::string_view picture, FormatBuffer& into) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p, into); });
}
std::string_view FORMAT(long long v, std::string_view picture, FormatBuffer& into) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p, into); });
}
std::string_view FORMAT(double v, std::string_view picture, FormatBuffer& into) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p, into); });
}
std::string_view FORMAT(std::string_view text, std::string_view picture, FormatBuffer& into) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(text, p, into); });
}

std::string FORMAT(const Decimal& v, const Picture& picture) {
  FormatBuffer into;
  return Out::take(into, FORMAT(v, picture, into));
}
std::string FORMAT(long long v, const Picture& picture) {
  FormatBuffer into;
  return Out::take(into, FORMAT(v, picture, into));
}
std::string FORMAT(unsigned long long v, const Picture& picture) {
  FormatBuffer into;
  return Out::take(into, FORMAT(v, picture, into));
}
std::string FORMAT(Date v, const Picture& picture) { return FORMAT(static_cast<long long>(v.value), picture); }
std::string FORMAT(Time v, const Picture& picture) { return FORMAT(static_cast<long long>(v.value), picture); }
int pictureWidth(const Picture& picture) { return picture.width; }
std::string FORMAT(double v, const Picture& picture) {
  if (picture.kind == 0 || picture.kind == 's') {
    // Plain text of a real: its 15 significant digits, no trailing zeros.
    const Digits x = digitsOf(v);
    if (x.overflow) {
      char buf[40];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
      (void)ec;
      return picture.kind == 's' ? formatText(std::string_view(buf, static_cast<std::size_t>(end - buf)), picture)
                                 : std::string(buf, end);
    }
  }
  return formatDigits(digitsOf(v), picture);
}
std::string FORMAT(std::string_view text, const Picture& picture) {
  switch (picture.kind) {
    case 's': return formatText(text, picture);
    case 'p': return formatPatternText(text, picture);
    case 'd': {
      if (auto x = parsePlain(text)) return formatDigits(*x, picture);
      if (auto d = parseDate(text, picture)) return formatDate(*d, picture);
      return formatDigits(leadingNumber(text), picture);
    }
    case 't': {
      if (auto x = parsePlain(text)) return formatDigits(*x, picture);
      if (auto t = parseTime(text, picture)) return formatTime(*t, picture);
      return formatDigits(leadingNumber(text), picture);
    }
    case 'n':
    case 'e': return formatDigits(coerceText(text, picture), picture);
    default: return std::string(text);
  }
}

std::string FORMAT(const Decimal& v, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p); });
}
std::string FORMAT(long long v, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p); });
}
std::string FORMAT(int v, std::string_view picture) { return FORMAT(static_cast<long long>(v), picture); }
std::string FORMAT(long v, std::string_view picture) { return FORMAT(static_cast<long long>(v), picture); }
std::string FORMAT(unsigned v, std::string_view picture) { return FORMAT(static_cast<long long>(v), picture); }
std::string FORMAT(unsigned long v, std::string_view picture) {
  return FORMAT(static_cast<unsigned long long>(v), picture);
}
std::string FORMAT(unsigned long long v, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p); });
}
std::string FORMAT(double v, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(v, p); });
}
std::string FORMAT(std::string_view text, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return FORMAT(text, p); });
}
std::string FORMAT(const char* text, std::string_view picture) {
  return FORMAT(std::string_view(text ? text : ""), picture);
}
std::string FORMAT(const std::string& text, std::string_view picture) {
  return FORMAT(std::string_view(text), picture);
}

std::string DEFORMAT(std::string_view text, const Picture& p) {
  switch (p.kind) {
    case 'n': return plainText(toFixed(readNumberLoosely(text, p), p.places));
    case 'e': {
      const Digits x = readNumberLoosely(text, p);
      return x.overflow ? std::string("0") : plainText(x);
    }
    case 'd': {
      const auto d = parseDate(text, p);
      return std::to_string(d ? static_cast<std::int32_t>(*d) : 0);
    }
    case 't': {
      const auto t = parseTime(text, p);
      return std::to_string(t ? static_cast<std::int32_t>(*t) : 0);
    }
    case 'p': {
      if (trim(text).empty()) return {};
      if (matchesPattern(text, p)) {
        std::string out;
        for (std::size_t i = 0; i < p.pattern.size(); ++i) {
          const char c = p.pattern[i];
          if (c == '#') out += text[i];
          if (c == '<') out += text[i] == ' ' ? '0' : text[i];
        }
        return out;
      }
      std::string digits;
      for (char c : text)
        if (isDigit(c)) digits += c;
      return digits;
    }
    default: return std::string(text);
  }
}

std::string DEFORMAT(std::string_view text, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return DEFORMAT(text, p); });
}

std::optional<Decimal> deformatNumber(std::string_view text, const Picture& p) {
  std::optional<Digits> x;
  switch (p.kind) {
    case 'n':
    case 'e': {
      x = readNumber(text, p);
      if (!x) return std::nullopt;
      if (p.kind == 'n') {
        // A minus sign where the picture has no place for one is not a value of it.
        const Fixed f = toFixed(*x, p.places);
        if (f.overflow || (f.negative && p.sign == Picture::Sign::None)) return std::nullopt;
        FormatBuffer shown;
        if (!f.zero && layoutNumber(p, f, shown).empty()) return std::nullopt;  // too wide to show
        return Decimal::parse(plainText(f));
      }
      break;
    }
    case 'd': {
      const auto d = parseDate(text, p);
      if (!d) return std::nullopt;
      return Decimal(static_cast<std::int32_t>(*d));
    }
    case 't': {
      const auto t = parseTime(text, p);
      if (!t) return std::nullopt;
      return Decimal(static_cast<std::int32_t>(*t));
    }
    case 'p': {
      const auto digits = deformatPattern(text, p);
      if (!digits) return std::nullopt;
      return Decimal::parse(digits->empty() ? std::string_view("0") : std::string_view(*digits));
    }
    default: x = parsePlain(text); break;
  }
  if (!x || x->overflow) return std::nullopt;
  return Decimal::parse(plainText(*x));
}

std::optional<Date> deformatDate(std::string_view text, const Picture& p) {
  if (p.kind == 'd') return parseDate(text, p);
  // Another picture on a date entry: the text must still be a date in the usual form.
  Picture usual;
  usual.kind = 'd';
  usual.size = 1;
  return parseDate(text, usual);
}

std::optional<Time> deformatTime(std::string_view text, const Picture& p) { return parseTime(text, p); }

std::optional<std::string> deformatPattern(std::string_view text, const Picture& p) {
  if (p.kind != 'p') return std::nullopt;
  if (trim(text).empty()) return std::string();
  if (matchesPattern(text, p)) {
    std::string out;
    for (std::size_t i = 0; i < p.pattern.size(); ++i) {
      const char c = p.pattern[i];
      if (c != '#' && c != '<') continue;
      const char held = text[i];
      if (isDigit(held)) {
        out += held;
      } else if (c == '<' && held == ' ') {
        out += '0';
      } else {
        return std::nullopt;
      }
    }
    return out;
  }
  // Typed without the layout: its digits, separated only by blanks or the pattern's own
  // literal characters.
  std::string digits;
  for (char c : text) {
    if (isDigit(c)) {
      digits += c;
    } else if (!isBlank(c) && (c == '#' || c == '<' || p.pattern.find(c) == std::string::npos)) {
      return std::nullopt;
    }
  }
  if (digits.size() > static_cast<std::size_t>(p.digitPositions)) return std::nullopt;
  return std::string(static_cast<std::size_t>(p.digitPositions) - digits.size(), '0') + digits;
}

std::optional<Decimal> deformatNumber(std::string_view text, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return deformatNumber(text, p); });
}
std::optional<Date> deformatDate(std::string_view text, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return deformatDate(text, p); });
}
std::optional<Time> deformatTime(std::string_view text, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return deformatTime(text, p); });
}
std::optional<std::string> deformatPattern(std::string_view text, std::string_view picture) {
  return withPicture(picture, [&](const Picture& p) { return deformatPattern(text, p); });
}

}  // namespace crv
