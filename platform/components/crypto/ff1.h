#pragma once
// FF1 format-preserving encryption (NIST SP 800-38G) over AES, on strings of numerals of a
// given radix. A numeral string enciphers to a numeral string of the same length and radix.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace crv::crypto {

class Ff1 {
 public:
  // key: 16, 24 or 32 bytes (AES-128/192/256); radix 2 .. 65536. Throws std::invalid_argument
  // otherwise. The key is copied and wiped when the object goes.
  Ff1(std::span<const unsigned char> key, unsigned radix);
  ~Ff1();
  Ff1(const Ff1&) = delete;
  Ff1& operator=(const Ff1&) = delete;

  unsigned radix() const;
  // The least length FF1 allows for the radix: radix^minLength >= 1,000,000.
  std::size_t minLength() const;

  // FF1 proper, in place. Throws std::invalid_argument for a string shorter than minLength()
  // or a numeral not below the radix.
  void encrypt(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const;
  void decrypt(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const;

  // Any length from 1 up. Strings of minLength() or more go through FF1 proper. Shorter ones
  // span fewer than a million values, too few for FF1's rounds to be sound, so they are
  // permuted as a whole: every value of the domain gets a tag (CBC-MAC under the same key,
  // over a header block of their own kind, the tweak and the value), and a value enciphers to
  // the rank of its tag among all the domain's tags. That is a keyed random permutation of
  // the small domain, tweaked like FF1 and costing one AES block per value (at most a
  // million). An empty string stays empty.
  void encryptAnyLength(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const;
  void decryptAnyLength(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crv::crypto
