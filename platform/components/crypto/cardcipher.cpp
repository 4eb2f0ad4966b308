/*
 * Enciphers and deciphers text in place of itself, digits to digits and letters to letters, and
 * makes keyed digests, all under one process-wide key. DES_ENCRYPTION and cardKeyedDigest take a
 * shared reference to that key under a mutex and then work without the lock; both throw until
 * loadCardKey has succeeded. A cipher object derives two subkeys when built, one for the two FF1
 * engines and one for digests, and does not change afterwards. Each run makes one pass per
 * character class: gather the numerals, permute them, write them back where they stood.
 */
#include "platform/components/crypto/cardcipher.h"

#include <openssl/crypto.h>
#include <sodium.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/components/crypto/ff1.h"

namespace crv::crypto {
namespace {

constexpr std::string_view kDigits = "0123456789";
// The order must agree with letterValue: A is 0, Z is 25, a is 26 and z is 51. A mismatch would
// make deciphered letters differ from the originals.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int letterValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
  return -1;
}

// Returns a view into the caller's text, not a copy; a text of blanks only becomes empty.
std::string_view clipped(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// The class byte, then each clipped key text with its length in front, so no two different
// triples of key texts give the same tweak.
std::vector<unsigned char> tweakOf(char cls, std::string_view k1, std::string_view k2, std::string_view k3) {
  // For class D and the key texts "AB ", "" and "C" the bytes are 'D', 0, 2, 'A', 'B', 0, 0, 0, 1,
  // 'C'.
  std::vector<unsigned char> t;
  t.push_back(static_cast<unsigned char>(cls));
  for (std::string_view k : {k1, k2, k3}) {
    k = clipped(k);
    // The length goes into two bytes, so 65535 is the most that can be written without ambiguity.
    if (k.size() > 0xFFFF) throw std::invalid_argument("card cipher: key text too long");
    t.push_back(static_cast<unsigned char>(k.size() >> 8));
    t.push_back(static_cast<unsigned char>(k.size() & 0xFF));
    t.insert(t.end(), k.begin(), k.end());
  }
  return t;
}

}  // namespace

struct CardCipher::Impl {
  std::unique_ptr<Ff1> digits;
  std::unique_ptr<Ff1> letters;
  unsigned char digestKey[crypto_generichash_KEYBYTES] = {};
  ~Impl() { sodium_memzero(digestKey, sizeof digestKey); }

  std::string run(std::string_view k1, std::string_view k2, std::string_view k3, std::string_view data,
                  bool encipher) const {
    if (data.size() > maxData) throw std::invalid_argument("card cipher: data too long");
    std::string out(data);
    std::vector<std::uint32_t> numerals;
    // Room for the longest possible class is taken now, because a reallocation during push_back
    // would free a block of clear numerals unwiped.
    numerals.reserve(out.size());
    // Wiped on every way out; a longer class may have left numerals beyond the last one's size.
    struct Wipe {
      std::vector<std::uint32_t>& v;
      ~Wipe() {
        v.resize(v.capacity());  // within capacity: no allocation
        OPENSSL_cleanse(v.data(), v.size() * sizeof(std::uint32_t));
      }
    } wipe{numerals};
    std::vector<std::size_t> at;
    at.reserve(out.size());
    try {
      // The passes do not disturb each other: a digit is replaced by a digit and a letter by a
      // letter, so the second pass finds its class at the same positions. Deciphering can
      // therefore use the same order.
      for (int cls = 0; cls < 2; ++cls) encipherClass(cls, k1, k2, k3, out, numerals, at, encipher);
    } catch (...) {
      // If the second pass throws, the letters in this copy may still be in the clear.
      OPENSSL_cleanse(out.data(), out.size());
      throw;
    }
    return out;
  }

  // With "12 Ab3", class 0 gathers the numerals 1, 2, 3 from positions 0, 1, 5, and class 1
  // gathers 0, 27 from positions 3 and 4. The blank at position 2 belongs to neither and is left
  // alone.
  void encipherClass(int cls, std::string_view k1, std::string_view k2, std::string_view k3, std::string& out,
                     std::vector<std::uint32_t>& numerals, std::vector<std::size_t>& at, bool encipher) const {
    const Ff1& ff1 = cls == 0 ? *digits : *letters;
    numerals.clear();
    at.clear();
    for (std::size_t k = 0; k < out.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(out[k]);
      int value = cls == 0 ? (c >= '0' && c <= '9' ? c - '0' : -1) : letterValue(c);
      if (value < 0) continue;
      numerals.push_back(static_cast<std::uint32_t>(value));
      at.push_back(k);
    }
    // Data without this class needs no tweak, so the key texts are not length-checked for it
    // either.
    if (numerals.empty()) return;
    std::vector<unsigned char> tweak = tweakOf(cls == 0 ? 'D' : 'L', k1, k2, k3);
    if (encipher) ff1.encryptAnyLength(tweak, numerals);
    else ff1.decryptAnyLength(tweak, numerals);
    const std::string_view alphabet = cls == 0 ? kDigits : kLetters;
    for (std::size_t j = 0; j < at.size(); ++j) out[at[j]] = alphabet[numerals[j]];
    OPENSSL_cleanse(tweak.data(), tweak.size());
  }
};

CardCipher::CardCipher(const SecretKey& key) : impl_(std::make_unique<Impl>()) {
  // A repeated start returns 1, which is no failure, so only negative results count.
  if (sodium_init() < 0) throw CryptoError("libsodium cannot start");
  unsigned char sub[32];
  if (crypto_kdf_derive_from_key(sub, sizeof sub, 1, "CRVCARD1", key.bytes().data()) != 0)
    throw CryptoError("card cipher: key derivation failed");
  try {
    // Both engines share one subkey, but the radix is part of every block chain they compute, and
    // the tweak starts with a different class byte.
    impl_->digits = std::make_unique<Ff1>(std::span<const unsigned char>(sub, sizeof sub), 10);
    impl_->letters = std::make_unique<Ff1>(std::span<const unsigned char>(sub, sizeof sub), 52);
  } catch (...) {
    sodium_memzero(sub, sizeof sub);
    throw;
  }
  sodium_memzero(sub, sizeof sub);
  if (crypto_kdf_derive_from_key(impl_->digestKey, sizeof impl_->digestKey, 2, "CRVCARD1", key.bytes().data()) != 0)
    throw CryptoError("card digest: key derivation failed");
}

CardCipher::~CardCipher() = default;

// The data is hashed exactly as given: unlike key texts it is not clipped, so "12" and "12 " have
// different digests.
std::string CardCipher::digest(std::string_view data) const {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(data.data()), data.size(), impl_->digestKey,
                     sizeof impl_->digestKey);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : out) {
    text += hex[c >> 4];
    text += hex[c & 15];
  }
  return text;
}

std::string CardCipher::encipher(std::string_view k1, std::string_view k2, std::string_view k3,
                                 std::string_view data) const {
  return impl_->run(k1, k2, k3, data, true);
}

std::string CardCipher::decipher(std::string_view k1, std::string_view k2, std::string_view k3,
                                 std::string_view data) const {
  return impl_->run(k1, k2, k3, data, false);
}

namespace {
std::mutex cardKeyMutex;
std::shared_ptr<const CardCipher> cardKey;

// The returned pointer keeps the cipher alive, so a call under way finishes with its key even if
// another thread loads or unloads one meanwhile.
std::shared_ptr<const CardCipher> currentCardKey() {
  std::lock_guard lock(cardKeyMutex);
  return cardKey;
}
}  // namespace

void loadCardKey(const std::string& keyFilePath) {
  // Read and derived before the lock is taken: a failure here leaves the current key in place, and
  // other callers do not wait for the file.
  auto cipher = std::make_shared<const CardCipher>(SecretKey::fromFile(keyFilePath));
  std::lock_guard lock(cardKeyMutex);
  cardKey = std::move(cipher);
}

void unloadCardKey() {
  std::lock_guard lock(cardKeyMutex);
  cardKey.reset();
}

bool cardKeyLoaded() { return currentCardKey() != nullptr; }

std::string cardKeyedDigest(std::string_view data) {
  // One snapshot serves both the test and the use; asking cardKeyLoaded() first would leave a gap
  // in which the key could go.
  auto cipher = currentCardKey();
  if (!cipher) throw CryptoError("no card-data key is loaded");
  return cipher->digest(data);
}

std::string DES_ENCRYPTION(std::string_view K1, std::string_view K2, std::string_view K3, int Direction,
                           std::string_view Data) {
  if (Direction != 0 && Direction != 1) throw std::invalid_argument("DES_ENCRYPTION: direction must be 1 or 0");
  auto cipher = currentCardKey();
  if (!cipher) throw CryptoError("no card-data key is loaded");
  return Direction == 1 ? cipher->encipher(K1, K2, K3, Data) : cipher->decipher(K1, K2, K3, Data);
}

}  // namespace crv::crypto
