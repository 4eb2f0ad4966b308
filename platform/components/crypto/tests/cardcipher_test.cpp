/*
 * Checks that the card cipher keeps the length of a text and the places of its digits, letters and
 * separators, gives it back under the same three key texts, and answers differently when one of
 * them changes. CardCipher is tried directly with fixed keys, then through DES_ENCRYPTION, which
 * works with the process-wide key that loadCardKey sets and unloadCardKey clears. The last tests
 * cover the key files themselves, using real files in a TempFolder that removes itself.
 */
#include "platform/components/crypto/cardcipher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace crv::crypto {
namespace {

namespace fs = std::filesystem;

// Byte k is seed + 7k modulo 256: seed 1 gives 1, 8, 15 and so on up to 218. Keys with different
// seeds differ in every byte.
SecretKey testKey(unsigned char seed) {
  std::vector<unsigned char> bytes(SecretKey::size);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(seed + 7 * k);
  return SecretKey(bytes);
}

// Upper and lower case fall into one class, so a letter may change case in enciphering and still
// pass.
char classOf(char c) {
  if (c >= '0' && c <= '9') return 'd';
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 'l';
  return c;  // everything else must stay exactly as it was
}

// Texts of equal shape have the same length and the same separators in the same places; "26....12"
// becomes "dd....dd".
std::string shape(const std::string& s) {
  std::string out;
  for (char c : s) out += classOf(c);
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "crv-crypto-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs this writable string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // An empty name gives the folder itself with a trailing slash, which the key-file tests use.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Key texts as the card procedures build them: the row's date, its time, the serial.
constexpr const char* D = "03/15/24";
constexpr const char* T = "14:05:09";
constexpr const char* S = "CRV123**";

TEST(CardCipher, RoundTripsKeepingLengthAndShape) {
  CardCipher cipher(testKey(1));
  struct Case {
    const char* k1;
    const char* k2;
    const char* k3;
    std::string data;
  };
  const Case cases[] = {
      {D, T, S, "4111111111111111"},
      {D, T, S, "5500005555555559"},
      {D, T, S, "378282246310005 "},  // 15 digits in a 16-character field
      {S, D, T, "26....12"},          // expiry: year, separators, month
      {S, D, T, "26    12"},
      {S, D, T, "26/12"},
      {D, T, S, "%B4111111111111111^DOE/JOHN^2612101?"},  // swiped track text
      {D, T, S, "7"},
      {D, T, S, "Ab"},
      {D, T, S, "José 4111"},  // non-ASCII bytes stay as they are
      {D, T, S, ""},
      {"", "", "", "6011000990139424"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string enc = cipher.encipher(c.k1, c.k2, c.k3, c.data);
    EXPECT_EQ(enc.size(), c.data.size());
    EXPECT_EQ(shape(enc), shape(c.data));
    EXPECT_EQ(cipher.decipher(c.k1, c.k2, c.k3, enc), c.data);
  }
}

TEST(CardCipher, CardNumbersAreEncipheredUnderEveryKeyText) {
  CardCipher cipher(testKey(1));
  const std::string number = "4111111111111111";
  const std::string enc = cipher.encipher(D, T, S, number);
  EXPECT_NE(enc, number);
  // Every key text, and their order, changes the result.
  std::set<std::string> variants = {enc,
                                    cipher.encipher("03/16/24", T, S, number),
                                    cipher.encipher(D, "14:05:10", S, number),
                                    cipher.encipher(D, T, "CRV124**", number),
                                    cipher.encipher(S, D, T, number),
                                    CardCipher(testKey(2)).encipher(D, T, S, number)};
  // Six distinct results mean that the variants also differ from one another, not just from enc.
  EXPECT_EQ(variants.size(), 6u);
  // Deciphering with another key text does not give the number back.
  EXPECT_NE(cipher.decipher(D, "14:05:10", S, enc), number);
  // Distinct numbers stay distinct.
  std::set<std::string> outs;
  // Counting from 10000 keeps the suffix at five digits, so each number has 11 + 5 = 16.
  for (int k = 0; k < 200; ++k) outs.insert(cipher.encipher(D, T, S, "41111111111" + std::to_string(10000 + k)));
  EXPECT_EQ(outs.size(), 200u);
}

TEST(CardCipher, ExpiriesRoundTripAndStayDistinct) {
  CardCipher cipher(testKey(3));
  std::set<std::string> outs;
  for (int year = 24; year < 27; ++year)
    for (int month = 1; month <= 12; ++month) {
      char plain[32];
      std::snprintf(plain, sizeof plain, "%02d....%02d", year, month);
      const std::string enc = cipher.encipher(S, D, T, plain);
      ASSERT_EQ(shape(enc), "dd....dd");
      ASSERT_EQ(cipher.decipher(S, D, T, enc), plain);
      outs.insert(enc);
    }
  // Three years of 12 months: 36 results mean that no two expiries were enciphered alike.
  EXPECT_EQ(outs.size(), 36u);
}

// Fixed-width fields: trailing blanks of key texts and of the data do not count, so a value
// read back from a field (padded or clipped) still deciphers.
TEST(CardCipher, TrailingBlanksDoNotMatter) {
  CardCipher cipher(testKey(1));
  EXPECT_EQ(cipher.encipher("CRV1", D, T, "26....12"), cipher.encipher("CRV1    ", D, T, "26....12"));
  const std::string enc = cipher.encipher(D, T, S, "378282246310005 ");
  EXPECT_EQ(enc.back(), ' ');
  // The blank in place 16 takes no part, so the text cut to 15 characters is still complete.
  EXPECT_EQ(cipher.decipher(D, T, S, enc.substr(0, 15)), "378282246310005");
  // A blank-padded 200-character entry whose result is kept to 16 characters.
  const std::string entry = "4111111111111111" + std::string(184, ' ');
  const std::string kept = cipher.encipher(D, T, S, entry).substr(0, 16);
  EXPECT_EQ(cipher.decipher(D, T, S, kept), "4111111111111111");
}

TEST(CardCipher, RefusesOverlongData) {
  CardCipher cipher(testKey(1));
  EXPECT_THROW(cipher.encipher(D, T, S, std::string(CardCipher::maxData + 1, '1')), std::invalid_argument);
}

TEST(CardCipher, DesEncryptionUsesTheLoadedKeyFile) {
  TempFolder dir;
  // The key belongs to the whole process, so the test first clears one that an earlier test may
  // have loaded.
  unloadCardKey();
  EXPECT_FALSE(cardKeyLoaded());
  EXPECT_THROW(DES_ENCRYPTION(D, T, S, 1, "4111111111111111"), CryptoError);

  const std::string keyFile = dir.file("card.key");
  createKeyFile(keyFile);
  loadCardKey(keyFile);
  EXPECT_TRUE(cardKeyLoaded());
  const std::string enc = DES_ENCRYPTION(D, T, S, 1, "4111111111111111");
  // Mode 1 must equal a direct encipher under the same file, which ties DES_ENCRYPTION to the
  // loaded key; 0 deciphers and 2 is refused.
  EXPECT_EQ(enc, CardCipher(SecretKey::fromFile(keyFile)).encipher(D, T, S, "4111111111111111"));
  EXPECT_EQ(DES_ENCRYPTION(D, T, S, 0, enc), "4111111111111111");
  EXPECT_THROW(DES_ENCRYPTION(D, T, S, 2, enc), std::invalid_argument);

  // A failed load keeps the key in use.
  EXPECT_THROW(loadCardKey(dir.file("missing.key")), CryptoError);
  EXPECT_EQ(DES_ENCRYPTION(D, T, S, 0, enc), "4111111111111111");

  // Another installation's key file deciphers nothing of ours.
  const std::string otherFile = dir.file("other.key");
  createKeyFile(otherFile);
  loadCardKey(otherFile);
  EXPECT_NE(DES_ENCRYPTION(D, T, S, 0, enc), "4111111111111111");
  unloadCardKey();
  EXPECT_THROW(DES_ENCRYPTION(D, T, S, 0, enc), CryptoError);
}

TEST(KeyFile, CreatedPrivateAndNeverReplaced) {
  TempFolder dir;
  const std::string path = dir.file("company.key");
  createKeyFile(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  const std::string first = readAll(path);
  EXPECT_NO_THROW(SecretKey::fromFile(path));

  EXPECT_THROW(createKeyFile(path), CryptoError);
  // A refused call must leave the old bytes untouched, not just throw.
  EXPECT_EQ(readAll(path), first);
  // No temporary files are left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.file(""))) ++entries;
  EXPECT_EQ(entries, 1u);

  const std::string second = dir.file("second.key");
  createKeyFile(second);
  EXPECT_NE(readAll(second), first);
}

TEST(KeyFile, UnsafeOrMalformedFilesAreRefused) {
  TempFolder dir;
  const std::string path = dir.file("k.key");
  createKeyFile(path);
  // The first three modes grant a single right too many: 0640 group read, 0604 others read, 0620
  // group write. The last two combine such rights.
  for (mode_t mode : {0640, 0604, 0620, 0660, 0644}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_THROW(SecretKey::fromFile(path), CryptoError);
  }
  // Fewer rights than 0600 are accepted: the rule is about group and others, not about one exact
  // mode.
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  EXPECT_NO_THROW(SecretKey::fromFile(path));

  const std::string shortFile = dir.file("short.key");
  const std::string longFile = dir.file("long.key");
  // One byte under and one over 32. The mode is set to 0600 so that the size is the reason for the
  // refusal.
  for (auto [name, size] : {std::pair{shortFile, 31}, {longFile, 33}}) {
    std::ofstream(name, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'k');
    ::chmod(name.c_str(), 0600);
    EXPECT_THROW(SecretKey::fromFile(name), CryptoError) << name;
  }
  EXPECT_THROW(SecretKey::fromFile(dir.file("missing.key")), CryptoError);
  EXPECT_THROW(SecretKey::fromFile(dir.file("")), CryptoError);  // a folder
  EXPECT_THROW(SecretKey::fromFile(""), CryptoError);
  EXPECT_THROW(createKeyFile(dir.file("no/such/folder.key")), CryptoError);
}

}  // namespace
}  // namespace crv::crypto
