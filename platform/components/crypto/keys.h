#pragma once
// Secret keys held outside the database. A key file holds exactly 32 random bytes and must
// be readable by its owner alone; a file that the group or others may read or write is
// refused, so a loosened mode is noticed rather than silently used.
#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

namespace crv::crypto {

// Any failure of the cipher or key services: a missing, unsafe or malformed key file, no
// card key loaded, a library failure. The text never carries secrets or card data.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 32 secret bytes, wiped when the object goes.
class SecretKey {
 public:
  static constexpr std::size_t size = 32;

  // Throws std::invalid_argument unless bytes holds exactly `size` bytes.
  explicit SecretKey(std::span<const unsigned char> bytes);
  SecretKey(const SecretKey&);
  SecretKey& operator=(const SecretKey&);
  ~SecretKey();

  // Reads a key file. Throws CryptoError when the file is missing or unreadable, is not a
  // regular file, grants any access to group or others, or does not hold exactly 32 bytes.
  static SecretKey fromFile(const std::string& path);

  std::span<const unsigned char, size> bytes() const { return bytes_; }

 private:
  std::array<unsigned char, size> bytes_{};
};

// Writes a new key file of 32 random bytes with mode 0600. The file appears complete or not
// at all, and an existing file is never replaced (that would make everything enciphered under
// it unreadable): throws CryptoError then, as on any other failure.
void createKeyFile(const std::string& path);

}  // namespace crv::crypto
