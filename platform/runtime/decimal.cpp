/*
 * Does exact decimal arithmetic on a signed 128-bit mantissa and a count of decimal places, the
 * value being mantissa * 10^-scale with at most 31 digits. Operators take a 128-bit path where the
 * numbers fit and otherwise go through 256-bit limbs. Results that may be too long end in make,
 * which rounds surplus places half away from zero and throws when the integer part needs more than
 * 31 digits; division rounds by the same rule itself. Text enters through scanNumber and leaves
 * through format, and doubles enter by their 15 significant digits. The power tables are
 * compile-time constants, so nothing mutable is shared.
 */
#include "platform/runtime/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace crv {

// The one door to Decimal's trusted constructor for the arithmetic below.
class DecimalOps {
 public:
  // Nothing is rounded on this path: callers must already have |m| below kLimit and a scale of 0
  // or more.
  static constexpr Decimal raw(__int128 m, int s) { return Decimal(m, s, Decimal::Raw{}); }
};

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

constexpr int kMaxDigits = Decimal::MaxDigits;
constexpr int kMaxScale = Decimal::MaxScale;
constexpr int kMaxQuotientPlaces = 30;

// The last multiplication passes 10^38 and wraps, but that product is never stored.
constexpr std::array<u128, 39> kPow10 = [] {
  std::array<u128, 39> t{};
  u128 v = 1;
  for (auto& x : t) {
    x = v;
    v *= 10;
  }
  return t;
}();
constexpr u128 kLimit = kPow10[kMaxDigits];  // mantissas stay below this

[[noreturn]] void overflow(const char* what) { throw std::overflow_error(what); }

// Negating in unsigned arithmetic also works for the lowest i128, whose positive counterpart does
// not exist in i128.
constexpr u128 uabs(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }
constexpr i128 withSign(bool neg, u128 mag) { return neg ? -i128(mag) : i128(mag); }

int bitWidth(u128 v) {
  // __builtin_clzll is undefined for 0, so each half is tested before it is counted.
  u64 hi = u64(v >> 64), lo = u64(v);
  if (hi) return 128 - __builtin_clzll(hi);
  return lo ? 64 - __builtin_clzll(lo) : 0;
}

// Decimal digits of v; 0 has none.
int digits(u128 v) {
  // 1233 / 4096 approximates log10(2), which gives a digit count that is exact or one short; the
  // table settles it. Both 999 and 1000 have 10 bits, so t = 3, and only 1000 reaches kPow10[3]
  // and gets 4.
  int t = (bitWidth(v) * 1233) >> 12;
  return t + (v >= kPow10[t] ? 1 : 0);
}

// Divides by 10^k (0 <= k), half away from zero: the first digit dropped decides,
// since anything after it can only add to a half that is already reached or not.
u128 dropPlaces(u128 v, int k, bool round = true) {
  if (k <= 0) return v;
  if (k > 38) return 0;  // v < 2^128 < 5 * 10^38
  // Dividing by one power less keeps the deciding digit: 1250 with k = 2 gives 125, first = 5, q =
  // 12, and the result is 13.
  u128 q = v / kPow10[k - 1];
  int first = int(q % 10);
  q /= 10;
  return q + ((round && first >= 5) ? 1 : 0);
}

// ---- 256-bit unsigned intermediates, four 64-bit limbs, least significant first ----

struct U256 {
  u64 w[4] = {0, 0, 0, 0};
};

constexpr U256 wide(u128 v) {
  U256 r;
  r.w[0] = u64(v);
  r.w[1] = u64(v >> 64);
  return r;
}
constexpr bool fits128(const U256& v) { return v.w[2] == 0 && v.w[3] == 0; }
constexpr u128 low128(const U256& v) { return (u128(v.w[1]) << 64) | v.w[0]; }

constexpr int compare(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

constexpr U256 add(const U256& a, const U256& b) {
  U256 r;
  u64 carry = 0;
  for (int i = 0; i < 4; ++i) {
    u128 s = u128(a.w[i]) + b.w[i] + carry;
    r.w[i] = u64(s);
    carry = u64(s >> 64);
  }
  return r;
}

// a - b for a >= b.
constexpr U256 sub(const U256& a, const U256& b) {
  U256 r;
  u64 borrow = 0;
  for (int i = 0; i < 4; ++i) {
    u64 d = a.w[i] - b.w[i];
    u64 b1 = a.w[i] < b.w[i];
    r.w[i] = d - borrow;
    // At most one of b1 and b2 is set: a wrapped d is at least 1, so taking the borrow off cannot
    // wrap it again.
    u64 b2 = d < borrow;
    borrow = b1 + b2;
  }
  return r;
}

// a * b, keeping the low 256 bits; callers only multiply what fits.
constexpr U256 mul(const U256& a, const U256& b) {
  U256 r;
  for (int i = 0; i < 4; ++i) {
    if (a.w[i] == 0) continue;
    u64 carry = 0;
    for (int j = 0; i + j < 4; ++j) {
      // Cannot overflow: (2^64 - 1)^2 plus two further values of 2^64 - 1 is exactly 2^128 - 1.
      u128 t = u128(a.w[i]) * b.w[j] + r.w[i + j] + carry;
      r.w[i + j] = u64(t);
      carry = u64(t >> 64);
    }
  }
  return r;
}

// 10^77 is the largest power of ten below 2^256, hence 78 entries; the product after it wraps and
// is dropped.
constexpr std::array<U256, 78> kPow10Wide = [] {
  std::array<U256, 78> t{};
  U256 v = wide(1);
  for (auto& x : t) {
    x = v;
    v = mul(v, wide(10));
  }
  return t;
}();

int digits(const U256& v) {
  if (fits128(v)) return digits(low128(v));
  int bits = v.w[3] ? 256 - __builtin_clzll(v.w[3]) : 192 - __builtin_clzll(v.w[2]);
  int t = (bits * 1233) >> 12;
  return t + (compare(v, kPow10Wide[t]) >= 0 ? 1 : 0);
}

// e must lie in 0..77 and the product must stay below 2^256, because mul silently drops higher
// bits.
U256 mulPow10(const U256& v, int e) { return e == 0 ? v : mul(v, kPow10Wide[e]); }

// q = n / d and r = n % d for d != 0 (Knuth's algorithm D on 64-bit limbs).
void divmod(const U256& n, const U256& d, U256& q, U256& r) {
  // The outputs are cleared before n and d are read, so they must not be the same objects as the
  // inputs.
  q = U256{};
  r = U256{};
  int m = 4;
  while (m > 0 && n.w[m - 1] == 0) --m;
  // m and k count the limbs in use. The loop for k stops only at a nonzero limb, which is why d
  // must not be 0.
  int k = 4;
  while (d.w[k - 1] == 0) --k;
  // Past this test n >= d, so m >= k and the digit loop below starts at j >= 0.
  if (compare(n, d) < 0) {
    r = n;
    return;
  }
  // The general method looks at the two top divisor limbs, so a single limb gets plain long
  // division. rem stays below dv, so each partial quotient fits 64 bits.
  if (k == 1) {
    u64 dv = d.w[0];
    u128 rem = 0;
    for (int i = m - 1; i >= 0; --i) {
      u128 cur = (rem << 64) | n.w[i];
      q.w[i] = u64(cur / dv);
      rem = cur % dv;
    }
    r.w[0] = u64(rem);
    return;
  }
  // Shifting both numbers until the divisor's top bit is set keeps the quotient estimates close;
  // the quotient is unchanged and the remainder is shifted back at the end. A shift by 64 is
  // undefined, hence the checks for s == 0.
  int s = __builtin_clzll(d.w[k - 1]);
  u64 dn[4] = {0, 0, 0, 0};
  u64 un[5] = {0, 0, 0, 0, 0};
  for (int i = k - 1; i > 0; --i) dn[i] = (d.w[i] << s) | (s ? d.w[i - 1] >> (64 - s) : 0);
  dn[0] = d.w[0] << s;
  un[m] = s ? n.w[m - 1] >> (64 - s) : 0;
  for (int i = m - 1; i > 0; --i) un[i] = (n.w[i] << s) | (s ? n.w[i - 1] >> (64 - s) : 0);
  un[0] = n.w[0] << s;

  for (int j = m - k; j >= 0; --j) {
    u128 num = (u128(un[j + k]) << 64) | un[j + k - 1];
    // Estimates one quotient limb from the two top limbs of the running remainder. The loop then
    // corrects it with the next limb, leaving it right or one too large. Once rhat exceeds 64 bits
    // the test could not succeed any more, and rhat << 64 would lose bits.
    u128 qhat = num / dn[k - 1];
    u128 rhat = num % dn[k - 1];
    while ((qhat >> 64) != 0 || qhat * dn[k - 2] > ((rhat << 64) | un[j + k - 2])) {
      --qhat;
      rhat += dn[k - 1];
      if ((rhat >> 64) != 0) break;
    }
    // Subtracts qhat * divisor in place at position j; a borrow left after the top limb means the
    // result went negative.
    u64 borrow = 0, carry = 0;
    for (int i = 0; i < k; ++i) {
      u128 p = u128(u64(qhat)) * dn[i] + carry;
      carry = u64(p >> 64);
      u64 lo = u64(p);
      u64 t = un[i + j] - lo;
      u64 b1 = un[i + j] < lo;
      u64 b2 = t < borrow;
      un[i + j] = t - borrow;
      borrow = b1 + b2;
    }
    u64 t = un[j + k] - carry;
    u64 b1 = un[j + k] < carry;
    u64 b2 = t < borrow;
    un[j + k] = t - borrow;
    q.w[j] = u64(qhat);
    if (b1 + b2) {  // qhat was one too many: add the divisor back
      --q.w[j];
      u64 c = 0;
      for (int i = 0; i < k; ++i) {
        u128 sum = u128(un[i + j]) + dn[i] + c;
        un[i + j] = u64(sum);
        c = u64(sum >> 64);
      }
      // This carry cancels the wrap left by the subtraction.
      un[j + k] += c;
    }
  }
  for (int i = 0; i < k; ++i) r.w[i] = (un[i] >> s) | (s ? un[i + 1] << (64 - s) : 0);
}

U256 divPow10(const U256& v, int k) {
  if (k <= 0) return v;
  if (k >= 78) return U256{};
  U256 q, r;
  divmod(v, kPow10Wide[k], q, r);
  return q;
}

U256 dropPlaces(const U256& v, int k) {
  if (k <= 0) return v;
  if (fits128(v)) return wide(dropPlaces(low128(v), k));
  if (k > 78) return U256{};
  // Stops one place early so that the next division by 10 yields the deciding digit as its
  // remainder.
  U256 q = divPow10(v, k - 1);
  U256 q10, r;
  divmod(q, wide(10), q10, r);
  return r.w[0] >= 5 ? add(q10, wide(1)) : q10;
}

// mag * 10^-scale as a Decimal: places beyond 31 digits or MaxScale are rounded off half
// away from zero; an integer part that cannot fit throws.
Decimal make(bool neg, U256 mag, int scale) {
  if (scale < 0) {
    // A negative scale stands for trailing zeros: 15 at scale -2 becomes 1500 at scale 0. The
    // digits are counted before multiplying, so the product cannot leave 256 bits.
    if (compare(mag, U256{}) != 0) {
      if (digits(mag) - scale > kMaxDigits) overflow("decimal overflow: more than 31 integer digits");
      mag = mulPow10(mag, -scale);
    }
    scale = 0;
  }
  int drop = std::max(scale - kMaxScale, digits(mag) - kMaxDigits);
  if (drop > 0) {
    // Only decimal places may be dropped; needing more than there are means the integer part is
    // too long.
    if (drop > scale) overflow("decimal overflow: more than 31 integer digits");
    U256 r = dropPlaces(mag, drop);
    if (compare(r, wide(kLimit)) >= 0) {  // rounding carried into a 32nd digit
      ++drop;
      if (drop > scale) overflow("decimal overflow: more than 31 integer digits");
      // Rounds again from the untouched mag, not from r, so no digit is rounded twice. 32 nines at
      // scale 31 first give 10^31, then 10^30 at scale 29, which is 10.
      r = dropPlaces(mag, drop);
    }
    mag = r;
    scale -= drop;
  }
  return DecimalOps::raw(withSign(neg, low128(mag)), scale);
}

Decimal make(bool neg, u128 mag, int scale) {
  if (mag < kLimit && scale >= 0 && scale <= kMaxScale) return DecimalOps::raw(withSign(neg, mag), scale);
  return make(neg, wide(mag), scale);
}

// Text of m * 10^-s into buf (at least 72 bytes); returns its length.
int format(char* buf, i128 m, int s) {
  char tmp[48];
  int n = 0;
  u128 mag = uabs(m);
  do {
    tmp[n++] = char('0' + int(mag % 10));
    mag /= 10;
  } while (mag != 0);
  while (n < s + 1) tmp[n++] = '0';
  int len = 0;
  if (m < 0) buf[len++] = '-';
  // tmp holds the digits lowest first, filled with zeros to s + 1 of them so that one stands
  // before the point: m = 5, s = 2 gives 0.05.
  for (int i = n - 1; i >= 0; --i) {
    buf[len++] = tmp[i];
    if (i == s && s > 0) buf[len++] = '.';
  }
  return len;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class Scan { Ok, NoNumber, Overflow };

// Reads [blanks][+-]digits[.digits] from the start of t; end is where the number stopped.
Scan scanNumber(std::string_view t, Decimal& out, size_t& end) {
  size_t n = t.size(), i = 0;
  while (i < n && isBlank(t[i])) ++i;
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  size_t intBegin = i;
  while (i < n && isDigit(t[i])) ++i;
  size_t intEnd = i, fracBegin = i, fracEnd = i;
  if (i < n && t[i] == '.') {
    fracBegin = ++i;
    while (i < n && isDigit(t[i])) ++i;
    fracEnd = i;
  }
  // One side of the point is enough, so "5." and ".5" are numbers while "." and a lone sign are
  // not.
  if (intEnd == intBegin && fracEnd == fracBegin) return Scan::NoNumber;
  end = i;
  while (intBegin < intEnd && t[intBegin] == '0') ++intBegin;
  // Leading zeros were skipped above, so they do not use up the 31 digits.
  int k = int(intEnd - intBegin);
  if (k > kMaxDigits) return Scan::Overflow;
  int f = int(fracEnd - fracBegin);
  int places = std::min(f, kMaxDigits - k);
  u128 m = 0;
  for (size_t j = intBegin; j < intEnd; ++j) m = m * 10 + u128(t[j] - '0');
  for (int j = 0; j < places; ++j) m = m * 10 + u128(t[fracBegin + j] - '0');
  // Rounding may carry into a 32nd digit; giving up one decimal place makes room, and without a
  // place to give up the number overflows.
  if (places < f && t[fracBegin + places] >= '5') {
    ++m;
    if (m == kLimit) {
      if (places == 0) return Scan::Overflow;
      m /= 10;
      --places;
    }
  }
  out = DecimalOps::raw(withSign(neg, m), places);
  return Scan::Ok;
}

// A finite double as its 15 significant digits: digits * 10^exp10, digits < 10^15.
void doubleDigits(double v, u64& digitsOut, int& exp10, bool& neg) {
  if (!std::isfinite(v)) overflow("decimal overflow: not a finite number");
  char buf[40];
  // Precision 14 prints one digit before the point and 14 after. 0.1 becomes 1.00000000000000e-01,
  // so digits = 10^14 and exp10 = -15.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  const char* p = buf;
  neg = *p == '-';
  if (neg) ++p;
  u64 d = 0;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (isDigit(*p)) d = d * 10 + u64(*p - '0');
  int e = 0;
  // from_chars takes a minus sign but no plus sign, so a plus is stepped over.
  if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
  digitsOut = d;
  exp10 = e - 14;
}

// Shared by rounded() and truncated().
Decimal reshape(const Decimal& v, int places, bool round) {
  i128 m = v.mantissa();
  int s = v.scale();
  bool neg = m < 0;
  u128 mag = uabs(m);
  if (places >= s) {
    // Adding places never changes the value, so it stops quietly at MaxScale or at 31 digits, and
    // the result may have fewer places than asked for.
    int up = std::min(std::min(places, kMaxScale) - s, kMaxDigits - digits(mag));
    if (up <= 0) return v;
    return DecimalOps::raw(m * i128(kPow10[up]), s + up);
  }
  u128 q = dropPlaces(mag, s - places, round);
  if (places >= 0) return DecimalOps::raw(withSign(neg, q), places);
  return make(neg, wide(q), places);  // back up to units: hundreds stay hundreds
}

// |a| and |b| brought to the larger scale, exactly.
struct Aligned {
  U256 a, b;
  int scale;
};
Aligned align(const Decimal& a, const Decimal& b) {
  int s = std::max(a.scale(), b.scale());
  // A 31-digit mantissa scaled by the difference of two scales stays within 256 bits.
  return {mulPow10(wide(uabs(a.mantissa())), s - a.scale()), mulPow10(wide(uabs(b.mantissa())), s - b.scale()), s};
}

}  // namespace

// ---- construction and conversion ----

Decimal Decimal::fromScaled(__int128 mantissa, int scale) { return make(mantissa < 0, uabs(mantissa), scale); }

Decimal Decimal::fromDouble(double v, int places) {
  places = std::clamp(places, 0, kMaxScale);
  u64 d;
  int exp10;
  bool neg;
  doubleDigits(v, d, exp10, neg);
  if (d == 0) return Decimal(0, places, Raw{});
  if (exp10 + 15 > kMaxDigits) overflow("decimal overflow: more than 31 integer digits");
  // Rounding starts from the 15 digits, not the binary value: 1.005 is stored slightly below 1.005
  // but still gives 1.01 at two places.
  if (-exp10 > places) return Decimal(withSign(neg, dropPlaces(u128(d), -exp10 - places)), places, Raw{});
  // make may shed places again when the integer part leaves no room for all of them.
  return make(neg, mulPow10(wide(d), places + exp10), places);
}

Decimal Decimal::fromDouble(double v) {
  u64 d;
  int exp10;
  bool neg;
  doubleDigits(v, d, exp10, neg);
  if (d == 0) return Decimal();
  // Trailing zeros go so that 0.1 gets scale 1; d is nonzero here, so the loop ends.
  while (d % 10 == 0) {
    d /= 10;
    ++exp10;
  }
  if (exp10 + digits(u128(d)) > kMaxDigits) overflow("decimal overflow: more than 31 integer digits");
  return make(neg, u128(d), -exp10);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  Decimal v;
  size_t end = 0;
  // Too many integer digits also give nullopt here, whereas fromText throws for them.
  if (scanNumber(text, v, end) != Scan::Ok) return std::nullopt;
  while (end < text.size() && isBlank(text[end])) ++end;
  if (end != text.size()) return std::nullopt;
  return v;
}

Decimal Decimal::fromText(std::string_view text) {
  Decimal v;
  size_t end = 0;
  switch (scanNumber(text, v, end)) {
    case Scan::Ok: return v;
    // Text without a number counts as 0, and anything after a number is ignored.
    case Scan::NoNumber: return Decimal();
    case Scan::Overflow: break;
  }
  overflow("decimal overflow: more than 31 integer digits");
}

std::string Decimal::toString() const {
  char buf[80];
  return std::string(buf, size_t(format(buf, m_, s_)));
}

std::string Decimal::toString(int places) const {
  Decimal r = rounded(places);
  std::string s = r.toString();
  int want = std::max(places, 0);
  // rounded may stop short of the places asked for, so the missing zeros are added to the text.
  if (r.s_ < want) {
    if (r.s_ == 0) s += '.';
    s.append(size_t(want - r.s_), '0');
  }
  return s;
}

double Decimal::toDouble() const {
  constexpr i128 exact = i128(1) << 53;
  if (m_ > -exact && m_ < exact && s_ <= 22) {
    static constexpr double p10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return double(m_) / p10[s_];  // both exact, so one correctly rounded division
  }
  // from_chars rounds the exact decimal text once, to the nearest double.
  char buf[80];
  int len = format(buf, m_, s_);
  double d = 0;
  std::from_chars(buf, buf + len, d);
  return d;
}

long long Decimal::toInt64() const {
  // Integer division cuts towards zero, so -2.9 gives -2.
  i128 whole = m_ / i128(kPow10[s_]);
  if (whole > LLONG_MAX || whole < LLONG_MIN) overflow("decimal overflow: beyond a 64-bit integer");
  return static_cast<long long>(whole);
}

Decimal Decimal::rounded(int places) const { return reshape(*this, places, true); }
Decimal Decimal::truncated(int places) const { return reshape(*this, places, false); }

__int128 Decimal::fitMantissa(const Decimal& v, int precision, int places) {
  u128 mag = uabs(v.m_);
  if (v.s_ > places) {
    mag = dropPlaces(mag, v.s_ - places);
  } else if (v.s_ < places) {
    int up = places - v.s_;
    // A value too large for the precision is set to the limit instead of being multiplied, which
    // could wrap 128 bits; the test below then rejects it. For DECIMAL(7,2), 123456.7 has mantissa
    // 1234567, not below 10^6, so it throws.
    mag = mag >= kPow10[precision - up] ? kPow10[precision] : mag * kPow10[up];
  }
  if (mag >= kPow10[precision]) {
    std::string msg = "decimal overflow: " + v.toString() + " does not fit DECIMAL(" + std::to_string(precision) +
                      "," + std::to_string(places) + ")";
    throw std::overflow_error(msg);
  }
  return withSign(v.m_ < 0, mag);
}

// ---- arithmetic ----

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.scale() == b.scale()) {  // running totals of amounts: same places, no rescaling
    const i128 sum = a.mantissa() + b.mantissa();  // two mantissas below 10^31 cannot overflow
    // A sum of 32 digits falls through to make, which gives up a place or throws.
    if (uabs(sum) < kLimit) return DecimalOps::raw(sum, a.scale());
  }
  const Decimal& hi = a.scale() >= b.scale() ? a : b;  // the one with more places
  const Decimal& lo = a.scale() >= b.scale() ? b : a;
  int d = hi.scale() - lo.scale();
  u128 loMag = uabs(lo.mantissa());
  if (loMag < kPow10[kMaxDigits - d]) {  // lo brought to hi's scale stays below 10^31
    i128 sum = lo.mantissa() * i128(kPow10[d]) + hi.mantissa();
    return make(sum < 0, uabs(sum), hi.scale());
  }
  U256 x = mulPow10(wide(loMag), d), y = wide(uabs(hi.mantissa()));
  bool xn = lo.mantissa() < 0, yn = hi.mantissa() < 0;
  // With unlike signs the smaller magnitude is taken from the larger, as sub requires, and the
  // larger one's sign stays.
  if (xn == yn) return make(xn, add(x, y), hi.scale());
  if (compare(x, y) >= 0) return make(xn, sub(x, y), hi.scale());
  return make(yn, sub(y, x), hi.scale());
}

Decimal operator-(const Decimal& a) { return DecimalOps::raw(-a.mantissa(), a.scale()); }

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  int s = a.scale() + b.scale();
  i128 p;
  if (!__builtin_mul_overflow(a.mantissa(), b.mantissa(), &p)) return make(p < 0, uabs(p), s);
  bool neg = (a.mantissa() < 0) != (b.mantissa() < 0);
  return make(neg, mul(wide(uabs(a.mantissa())), wide(uabs(b.mantissa()))), s);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  // Dividing by zero gives 0 instead of throwing, and % does the same.
  if (b.isZero()) return Decimal();
  int sa = a.scale(), sb = b.scale(), smax = std::max(sa, sb);
  if (a.isZero()) return DecimalOps::raw(0, smax);
  u128 x = uabs(a.mantissa()), y = uabs(b.mantissa());
  bool neg = (a.mantissa() < 0) != (b.mantissa() < 0);
  // |a / b| lies between 10^(L-1) and 10^(L+1), so its integer part has L or L+1 digits.
  int L = (digits(x) - sa) - (digits(y) - sb);
  if (L > kMaxDigits) overflow("decimal overflow: more than 31 integer digits");
  // Asks for 30 places, or more if an operand has more, but no more than 31 digits leave room for.
  // This also keeps the scaled numerator within 63 digits.
  int q = std::min(std::max(kMaxQuotientPlaces, smax), kMaxDigits - L);
  // One digit beyond q places, truncated; every rounding below starts from these exact digits.
  int e = q + 1 + sb - sa;
  U256 num = wide(x), den = wide(y);
  if (e >= 0)
    num = mulPow10(num, e);
  else
    den = mulPow10(den, -e);
  U256 extra, rem;
  divmod(num, den, extra, rem);
  // If the quotient has L + 1 integer digits the first pass can reach 32 digits, so one place less
  // is tried, rounding afresh from extra.
  for (int p = q; p >= 0; --p) {
    U256 r = dropPlaces(extra, q + 1 - p);
    if (compare(r, wide(kLimit)) < 0) {
      u128 m = low128(r);
      // Zeros are stripped only down to the operands' own places: 10 / 4 gives 2.5, but 10.00 / 4
      // gives 2.50.
      while (p > smax && m % 10 == 0) {
        m /= 10;
        --p;
      }
      return DecimalOps::raw(withSign(neg, m), p);
    }
  }
  overflow("decimal overflow: more than 31 integer digits");
}

Decimal operator%(const Decimal& a, const Decimal& b) {
  if (b.isZero()) return Decimal();
  Aligned al = align(a, b);
  U256 q, r;
  divmod(al.a, al.b, q, r);
  // The remainder takes the dividend's sign: -7 % 3 is -1. It never exceeds the operand that was
  // not scaled up, so it is below 10^31 and stays exact.
  return make(a.mantissa() < 0, r, al.scale);
}

Decimal& Decimal::operator+=(const Decimal& o) { return *this = *this + o; }
Decimal& Decimal::operator-=(const Decimal& o) { return *this = *this - o; }
Decimal& Decimal::operator*=(const Decimal& o) { return *this = *this * o; }
Decimal& Decimal::operator/=(const Decimal& o) { return *this = *this / o; }
Decimal& Decimal::operator%=(const Decimal& o) { return *this = *this % o; }

// ---- comparison ----

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  int sa = a.sign(), sb = b.sign();
  if (sa != sb || sa == 0) return sa <=> sb;
  if (a.scale() == b.scale()) return a.mantissa() <=> b.mantissa();
  int d = a.scale() - b.scale();
  int c;
  if (d > -8 && d < 8) {  // 10^31 * 10^7 still fits in 128 bits
    u128 x = uabs(a.mantissa()) * (d < 0 ? kPow10[-d] : 1);
    u128 y = uabs(b.mantissa()) * (d > 0 ? kPow10[d] : 1);
    c = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    Aligned al = align(a, b);
    c = compare(al.a, al.b);
  }
  // Only magnitudes were compared, and for two negatives the larger magnitude is the smaller
  // number.
  if (sa < 0) c = -c;
  return c <=> 0;
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

std::ostream& operator<<(std::ostream& os, const Decimal& v) {
  char buf[80];
  return os.write(buf, format(buf, v.mantissa(), v.scale()));
}

// ---- the runtime's functions ----

Decimal ROUND(const Decimal& value, const Decimal& step) {
  if (step.isZero()) return value;
  Aligned al = align(value, step);
  U256 n, r;
  divmod(al.a, al.b, n, r);
  // n counts whole steps, and a remainder of half a step or more adds one. 12.35 by 0.1 aligns to
  // 1235 and 10: n = 123, r = 5, so n becomes 124 and the result is 12.4.
  if (compare(add(r, r), al.b) >= 0) n = add(n, wide(1));
  return make(value.sign() < 0, mul(n, wide(uabs(step.mantissa()))), step.scale());
}

// Going through fromDouble turns a step written as 0.1 into exactly 0.1.
Decimal ROUND(const Decimal& value, double step) { return ROUND(value, Decimal::fromDouble(step)); }

Decimal INT(const Decimal& value) { return value.truncated(0); }

Decimal ABS(const Decimal& value) { return value.abs(); }

}  // namespace crv
