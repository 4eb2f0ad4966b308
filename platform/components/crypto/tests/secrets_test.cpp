/*
 * Tests password hashing and checking, random tokens and sealed settings through their public
 * functions. The password tests run real Argon2id hashes, and one of them forks children that
 * compete for the shared places and kills one child. The sealing test goes round trip and then
 * feeds openWithKey altered, cut and foreign texts, which must come back as nothing rather than
 * throw.
 */
#include "platform/components/crypto/secrets.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The places for checks are shared with the processes forked after they were made (the
// server's workers): however many processes check at once, no more than the places run, and a
// process killed in the middle of a check leaves its place free for the next.
TEST(Passwords, ChecksTakeTurnsAcrossProcessesAtTheSharedPlaces) {
  // Comes before the forks so that the children inherit the mapping; the hash is also made first,
  // so that they all check the same one.
  sharePasswordChecks(2);
  const std::string hash = hashPassword("Shared-Places-1");
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child without running the test program's own exit work, and the status
    // carries the result to the parent.
    if (pid == 0) {
      bool all = true;
      // The check stands left of && so that it runs even after an earlier one failed.
      for (int n = 0; n < 3; ++n) all = verifyPassword(hash, "Shared-Places-1") && all;
      ::_exit(all ? 0 : 1);
    }
    children.push_back(pid);
  }
  // One more, killed while it checks (or before or after: its place is free in every case).
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    for (;;) verifyPassword(hash, "wrong");
  }
  EXPECT_TRUE(verifyPassword(hash, "Shared-Places-1"));
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(verifyPassword(hash, "Shared-Places-1")) << "a place held by the killed process is free again";
  // Together with the next line this demands a peak of exactly 2: two checks overlapped, and no
  // third joined them.
  EXPECT_GE(passwordChecksMostAtOnce(), 2u);
  EXPECT_LE(passwordChecksMostAtOnce(), 2u) << "no more checks at once than places, whichever process ran them";
}

TEST(Passwords, ForeignOrDamagedHashesNeverMatch) {
  // 200 characters exceed what a hash can have, and the explicit length 11 keeps the NUL inside
  // the last text.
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
  // verifyPassword does not change case, so the original spelling does not match the upper-cased
  // text.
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
    // An empty text is found in any string, so a character that base64 does not use is searched
    // for instead.
    EXPECT_EQ(sealed.find(plain.empty() ? "\x01" : plain), std::string::npos);
    auto opened = openWithKey(key, sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, plain);
  }

  const std::string sealed = sealWithKey(key, "secret");
  EXPECT_NE(sealWithKey(key, "secret"), sealed);  // fresh nonce
  EXPECT_FALSE(openWithKey(testKey(2), sealed).has_value());
  std::string altered = sealed;
  // The new character differs from the old one in either case. "secret" seals to 64 characters, so
  // place 32 changes, which encodes byte 24, the first of the tag.
  altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(openWithKey(key, altered).has_value());
  // Cutting 4 characters leaves valid base64 whose tag no longer fits; the added mark stops the
  // decoder before the end; AAAA is 3 bytes, fewer than the 40 of nonce and tag.
  for (std::string bad : {std::string(), std::string("secret"), sealed.substr(0, sealed.size() - 4), sealed + "!",
                          std::string("AAAA")})
    EXPECT_FALSE(openWithKey(key, bad).has_value()) << bad;
}

}  // namespace
}  // namespace crv::crypto
