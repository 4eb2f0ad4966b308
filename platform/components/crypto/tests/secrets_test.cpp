#include "platform/components/crypto/secrets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <vector>

namespace crv::crypto {
namespace {

SecretKey testKey(unsigned char seed) {
  std::vector<unsigned char> bytes(SecretKey::size, seed);
  return SecretKey(bytes);
}

TEST(Passwords, HashedSaltedAndChecked) {
  const std::string hash = hashPassword("Tr0ub4dor&3");
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash.find("Tr0ub4dor"), std::string::npos);
  EXPECT_TRUE(verifyPassword(hash, "Tr0ub4dor&3"));
  EXPECT_TRUE(verifyPassword(hash, "Tr0ub4dor&3   "));  // blank-padded field
  EXPECT_FALSE(verifyPassword(hash, "tr0ub4dor&3"));
  EXPECT_FALSE(verifyPassword(hash, "Tr0ub4dor&"));
  EXPECT_FALSE(verifyPassword(hash, ""));
  EXPECT_FALSE(passwordNeedsRehash(hash));
  EXPECT_NE(hashPassword("Tr0ub4dor&3"), hash);  // a fresh salt each time

  const std::string empty = hashPassword("");
  EXPECT_TRUE(verifyPassword(empty, ""));
  EXPECT_FALSE(verifyPassword(empty, "x"));
}

TEST(Passwords, ForeignOrDamagedHashesNeverMatch) {
  for (std::string bad : {std::string(), std::string("Tr0ub4dor&3"), std::string("$argon2id$v=19$garbage"),
                          std::string(200, 'a'), std::string("$argon2id\0$", 11)}) {
    EXPECT_FALSE(verifyPassword(bad, "Tr0ub4dor&3")) << bad;
    EXPECT_TRUE(passwordNeedsRehash(bad)) << bad;
  }
}

TEST(Passwords, SystemPasswordIgnoresCase) {
  const std::string hash = hashSystemPassword("Hüttenwerk");
  for (const char* attempt : {"Hüttenwerk", "HÜTTENWERK", "hüttenwerk  "}) EXPECT_TRUE(verifySystemPassword(hash, attempt)) << attempt;
  EXPECT_FALSE(verifySystemPassword(hash, "Huttenwerk"));
  // The stored text is the upper-cased one.
  EXPECT_TRUE(verifyPassword(hash, "HÜTTENWERK"));
  EXPECT_FALSE(verifyPassword(hash, "Hüttenwerk"));
}

TEST(RandomToken, HexOfTheAskedLengthAndUnique) {
  std::set<std::string> seen;
  for (int k = 0; k < 50; ++k) {
    std::string token = randomToken();
    ASSERT_EQ(token.size(), 64u);
    for (char c : token) ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(randomToken(16).size(), 32u);
  EXPECT_THROW(randomToken(0), std::invalid_argument);
  EXPECT_THROW(randomToken(1025), std::invalid_argument);
}

TEST(SealedSettings, RoundTripAndRefuseAnythingElse) {
  const SecretKey key = testKey(1);
  for (std::string plain : {std::string("smtp-pässword"), std::string(), std::string(300, 'x'), std::string("a\0b", 3)}) {
    const std::string sealed = sealWithKey(key, plain);
    EXPECT_EQ(sealed.find_first_of(" \r\n"), std::string::npos);
    EXPECT_EQ(sealed.find(plain.empty() ? "\x01" : plain), std::string::npos);
    auto opened = openWithKey(key, sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, plain);
  }

  const std::string sealed = sealWithKey(key, "secret");
  EXPECT_NE(sealWithKey(key, "secret"), sealed);  // fresh nonce
  EXPECT_FALSE(openWithKey(testKey(2), sealed).has_value());
  std::string altered = sealed;
  altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(openWithKey(key, altered).has_value());
  for (std::string bad : {std::string(), std::string("secret"), sealed.substr(0, sealed.size() - 4), sealed + "!",
                          std::string("AAAA")})
    EXPECT_FALSE(openWithKey(key, bad).has_value()) << bad;
}

}  // namespace
}  // namespace crv::crypto
