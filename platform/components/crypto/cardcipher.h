#pragma once
// The card-data cipher behind the suite's DES_ENCRYPTION. Card numbers and expiries keep
// their field widths, so the cipher preserves length and shape: FF1 over AES-256 (ff1.h),
// keyed from a key file outside the database, with the three key texts as the tweak.
//
// Data is split into character classes, each enciphered as one FF1 string of its own radix
// and written back at its own positions:
//   digits   "0123456789"                                             radix 10
//   letters  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"   radix 52
//   anything else (blanks, punctuation, bytes of non-ASCII characters) stays unchanged.
// So a digits-only card number enciphers to digits, every position keeps its class, and the
// deciphering side finds exactly the strings the enciphering side made (choosing one radix
// for "digits-only" texts and another for the rest would not survive a letter-bearing text
// that happens to encipher to digits only). Because blanks stay put, trailing blanks of a
// fixed-width field make no difference, and the first characters of a blank-padded entry
// decipher on their own as long as everything of the class sits within them.
// A class with fewer characters than FF1 allows (under 6 digits, under 4 letters: an
// expiry's four digits) is permuted as a whole small domain (Ff1::encryptAnyLength); the
// output length always equals the input length.
//
// Key texts are compared as fixed-width fields: trailing blanks do not count. The cipher has
// no integrity: deciphering with other key texts gives a wrong text of the same shape.
// Nothing here logs; clear data is wiped from every buffer of ours once used.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/components/crypto/keys.h"

namespace crv::crypto {

class CardCipher {
 public:
  // Longest Data accepted (bytes); longer throws std::invalid_argument.
  static constexpr std::size_t maxData = 4096;

  // The FF1 key is derived from the file key for this use alone, so the same file key may
  // also seal settings (secrets.h) without the two uses sharing a key.
  explicit CardCipher(const SecretKey& key);
  ~CardCipher();
  CardCipher(const CardCipher&) = delete;
  CardCipher& operator=(const CardCipher&) = delete;

  std::string encipher(std::string_view k1, std::string_view k2, std::string_view k3, std::string_view data) const;
  std::string decipher(std::string_view k1, std::string_view k2, std::string_view k3, std::string_view data) const;
  // A keyed digest of `data` (64 hex digits) under a key derived from the file key for this
  // use alone: whoever holds a digest but not the key file cannot test card numbers against it.
  std::string digest(std::string_view data) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process's card key, read from the key file the settings name. Throws CryptoError when
// the file is missing or unsafe (the previous key, if any, stays in use then).
void loadCardKey(const std::string& keyFilePath);
void unloadCardKey();
bool cardKeyLoaded();
// The card key's keyed digest of `data` (CardCipher::digest). Throws CryptoError when no card
// key is loaded.
std::string cardKeyedDigest(std::string_view data);

// The suite's call: K1, K2, K3 (key texts), Direction (1 enciphers, 0 deciphers), Data.
// Returns a text of Data's length. Throws CryptoError when no card key is loaded (never
// hands back clear data as if enciphered) and std::invalid_argument for another direction.
// A caller that keeps fewer characters than it passes must pass Data cut to that width.
std::string DES_ENCRYPTION(std::string_view K1, std::string_view K2, std::string_view K3, int Direction,
                           std::string_view Data);

}  // namespace crv::crypto
