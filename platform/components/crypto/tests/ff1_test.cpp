/*
 * Tests the FF1 format-preserving cipher on strings of numerals, each a number below the radix.
 * Known answers fix the results, round trips cover odd lengths and extreme radixes, and refusals
 * cover bad keys, radixes and numerals. Below FF1's minimum length the AnyLength calls take over,
 * and there whole domains are small enough to enumerate. Both directions work in place, so the
 * tests keep the plain numerals apart to compare with.
 */
#include "platform/components/crypto/ff1.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace crv::crypto {
namespace {

// Two characters make a byte and a lone last one is dropped; an empty text gives the empty tweak.
std::vector<unsigned char> hex(const std::string& h) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoul(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Numerals written with 0-9 then a-z (radix up to 36).
std::vector<std::uint32_t> numerals(const std::string& s) {
  std::vector<std::uint32_t> out;
  // Digits come before letters in ASCII, so one comparison decides: '7' gives 7 and 'a' gives 10.
  for (char c : s) out.push_back(c <= '9' ? static_cast<std::uint32_t>(c - '0') : static_cast<std::uint32_t>(c - 'a' + 10));
  return out;
}

std::string text(const std::vector<std::uint32_t>& x) {
  std::string out;
  for (std::uint32_t d : x) out += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
  return out;
}

// Each longer key extends the shorter one: 32, 48 and 64 hex digits are 16, 24 and 32 bytes.
// kSamples copies them when it is built, so they must be defined before it.
const std::string kKey128 = "2B7E151628AED2A6ABF7158809CF4F3C";
const std::string kKey192 = kKey128 + "EF4359D8D580AA4F";
const std::string kKey256 = kKey192 + "7F036D6F04FC6A94";

struct Sample {
  int number;
  std::string key;
  unsigned radix;
  std::string tweak;
  std::string plain;
  std::string cipher;
};

// The FF1 samples of NIST's SP 800-38G examples; 7 to 9 are AES-256, the one the card
// cipher uses.
const Sample kSamples[] = {
    {1, kKey128, 10, "", "0123456789", "2433477484"},
    {2, kKey128, 10, "39383736353433323130", "0123456789", "6124200773"},
    {3, kKey128, 36, "3737373770717273373737", "0123456789abcdefghi", "a9tv40mll9kdu509eum"},
    {4, kKey192, 10, "", "0123456789", "2830668132"},
    {5, kKey192, 10, "39383736353433323130", "0123456789", "2496655549"},
    {6, kKey192, 36, "3737373770717273373737", "0123456789abcdefghi", "xbj3kv35jrawxv32ysr"},
    {7, kKey256, 10, "", "0123456789", "6657667009"},
    {8, kKey256, 10, "39383736353433323130", "0123456789", "1001623463"},
    {9, kKey256, 36, "3737373770717273373737", "0123456789abcdefghi", "xs8a0azh2avyalyzuwd"},
};

TEST(Ff1, NistSamples) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE("sample " + std::to_string(s.number));
    Ff1 ff1(hex(s.key), s.radix);
    auto x = numerals(s.plain);
    ff1.encrypt(hex(s.tweak), x);
    EXPECT_EQ(text(x), s.cipher);
    ff1.decrypt(hex(s.tweak), x);
    EXPECT_EQ(text(x), s.plain);
    // Long enough for FF1 proper, so the any-length entry point is FF1 itself.
    ff1.encryptAnyLength(hex(s.tweak), x);
    EXPECT_EQ(text(x), s.cipher);
  }
}

TEST(Ff1, RoundTripsOddAndLongLengthsAndRadixes) {
  const auto key = hex(kKey256);
  // A fixed seed gives the same numerals on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (unsigned radix : {2u, 10u, 26u, 52u, 255u, 65536u}) {
    Ff1 ff1(key, radix);
    // Odd lengths split into halves of unequal size, 33 into 16 and 17.
    for (std::size_t n : {ff1.minLength(), ff1.minLength() + 1, std::size_t{33}, std::size_t{201}}) {
      SCOPED_TRACE("radix " + std::to_string(radix) + " length " + std::to_string(n));
      std::vector<std::uint32_t> x(n);
      for (auto& d : x) d = rng() % radix;
      const auto plain = x;
      const std::vector<unsigned char> tweak = {1, 2, 3};
      ff1.encrypt(tweak, x);
      EXPECT_NE(x, plain);
      for (auto d : x) ASSERT_LT(d, radix);
      ff1.decrypt(tweak, x);
      EXPECT_EQ(x, plain);
    }
  }
}

TEST(Ff1, RefusesWhatFf1DoesNotAllow) {
  const auto key = hex(kKey256);
  EXPECT_THROW(Ff1(std::vector<unsigned char>(20, 1), 10), std::invalid_argument);
  EXPECT_THROW(Ff1(key, 1), std::invalid_argument);
  EXPECT_THROW(Ff1(key, 65537), std::invalid_argument);
  Ff1 ff1(key, 10);
  // The minimum is the first length whose domain holds at least a million values. Radix 10 needs
  // 6; in radix 52, three numerals give 140608 and four give 7311616, so it needs 4.
  EXPECT_EQ(ff1.minLength(), 6u);
  EXPECT_EQ(Ff1(key, 52).minLength(), 4u);
  auto shortText = numerals("12345");
  EXPECT_THROW(ff1.encrypt({}, shortText), std::invalid_argument);
  // Six numerals are long enough, so the 10, which is no digit in radix 10, is what gets refused.
  std::vector<std::uint32_t> badNumeral = {1, 2, 3, 4, 5, 10};
  EXPECT_THROW(ff1.encrypt({}, badNumeral), std::invalid_argument);
  EXPECT_THROW(ff1.encryptAnyLength({}, badNumeral), std::invalid_argument);
}

// Below FF1's minimum the whole small domain is permuted: every value must come out once,
// and deciphering must undo it.
TEST(Ff1, ShortStringsArePermutationsOfTheirWholeDomain) {
  const auto key = hex(kKey256);
  const std::vector<unsigned char> tweak = {'t'};
  struct Case {
    unsigned radix;
    std::size_t length;
  };
  for (Case c : {Case{10, 1}, Case{10, 2}, Case{10, 3}, Case{52, 1}}) {
    SCOPED_TRACE("radix " + std::to_string(c.radix) + " length " + std::to_string(c.length));
    Ff1 ff1(key, c.radix);
    std::uint32_t domain = 1;
    for (std::size_t k = 0; k < c.length; ++k) domain *= c.radix;
    std::set<std::vector<std::uint32_t>> seen;
    std::size_t fixedPoints = 0;
    for (std::uint32_t value = 0; value < domain; ++value) {
      std::vector<std::uint32_t> x(c.length);
      // Writes value with its most significant numeral first: 42 in radix 10 and length 3 becomes
      // 0, 4, 2.
      for (std::uint32_t v = value, k = static_cast<std::uint32_t>(c.length); k-- > 0; v /= c.radix) x[k] = v % c.radix;
      const auto plain = x;
      ff1.encryptAnyLength(tweak, x);
      for (auto d : x) ASSERT_LT(d, c.radix);
      if (x == plain) ++fixedPoints;
      seen.insert(x);
      ff1.decryptAnyLength(tweak, x);
      ASSERT_EQ(x, plain);
    }
    EXPECT_EQ(seen.size(), domain);
    // A random permutation keeps about one value in place on average, so the bound is loose: a
    // domain of 10 allows at most 3, one of 1000 at most 251.
    EXPECT_LT(fixedPoints, domain / 4 + 2);  // not the identity
  }
}

TEST(Ff1, ShortStringsDependOnKeyAndTweak) {
  const auto key = hex(kKey256);
  auto other = key;
  other[0] ^= 1;
  Ff1 a(key, 10), b(other, 10);
  const std::vector<unsigned char> t1 = {'1'}, t2 = {'2'};
  // Four and five digits: an expiry's digits, the largest small domain.
  for (const std::string& plain : {std::string("2612"), std::string("07123")}) {
    std::set<std::string> outputs;
    // The second and third pairs each differ from the first in one thing, the tweak or the key, so
    // three outputs show that both count.
    for (auto [ff1, tweak] : {std::pair{&a, &t1}, {&a, &t2}, {&b, &t1}}) {
      auto x = numerals(plain);
      ff1->encryptAnyLength(*tweak, x);
      outputs.insert(text(x));
      ff1->decryptAnyLength(*tweak, x);
      EXPECT_EQ(text(x), plain);
    }
    EXPECT_EQ(outputs.size(), 3u) << plain;
  }
}

}  // namespace
}  // namespace crv::crypto
