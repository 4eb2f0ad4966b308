/*
 * Holds 32-byte secret keys in memory and moves them to and from files. fromFile accepts only a
 * regular file closed to group and others that holds exactly one key. createKeyFile writes fresh
 * random bytes to a temporary file beside the target, flushes it and links it under the final
 * name. Failures surface as CryptoError, and the stack buffers that held key bytes are wiped on
 * the way out.
 */
#include "platform/components/crypto/keys.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace crv::crypto {
namespace {

std::string reason(int err) { return std::strerror(err); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so the destructor will not close the number again after the caller has.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

SecretKey::SecretKey(std::span<const unsigned char> bytes) {
  if (bytes.size() != size) throw std::invalid_argument("a secret key is 32 bytes");
  std::memcpy(bytes_.data(), bytes.data(), size);
}

SecretKey::SecretKey(const SecretKey& other) : bytes_(other.bytes_) {}

SecretKey& SecretKey::operator=(const SecretKey& other) {
  bytes_ = other.bytes_;
  return *this;
}

// Every copy wipes its own bytes, temporaries included.
SecretKey::~SecretKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

SecretKey SecretKey::fromFile(const std::string& path) {
  if (path.empty()) throw CryptoError("no key file is set");
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) throw CryptoError("key file " + path + " cannot be opened: " + reason(errno));
  struct stat st {};
  // Type and mode are asked of the open descriptor, not the path, so they describe the very file
  // that is read below.
  if (::fstat(fd.get(), &st) != 0) throw CryptoError("key file " + path + ": " + reason(errno));
  if (!S_ISREG(st.st_mode)) throw CryptoError("key file " + path + " is not a regular file");
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    throw CryptoError("key file " + path + " is open to group or others; it must be mode 0600 or 0400");
  // One byte more than a key, so a longer file shows up as got = 33 and is refused instead of
  // being cut to its first 32 bytes.
  unsigned char buf[size + 1];
  std::size_t got = 0;
  while (got < sizeof buf) {
    ssize_t r = ::read(fd.get(), buf + got, sizeof buf - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // Saved first, since later calls may change errno before the message is built.
      int err = errno;
      OPENSSL_cleanse(buf, sizeof buf);
      throw CryptoError("key file " + path + " cannot be read: " + reason(err));
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got != size) {
    OPENSSL_cleanse(buf, sizeof buf);
    throw CryptoError("key file " + path + " does not hold a 32-byte key");
  }
  SecretKey key(std::span<const unsigned char>(buf, size));
  OPENSSL_cleanse(buf, sizeof buf);
  return key;
}

void createKeyFile(const std::string& path) {
  if (path.empty()) throw CryptoError("no key file is set");
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  // Written under a temporary name first and then linked into place: link() never replaces
  // an existing file, and the key file is never seen half-written.
  std::string tmp = (folder / (target.filename().string() + ".XXXXXX")).string();
  // mkstemp writes the chosen name into tmp. The file lies in the target's folder because a hard
  // link cannot cross file systems.
  Fd fd(::mkstemp(tmp.data()));
  if (fd.get() < 0) throw CryptoError("key file " + path + " cannot be created: " + reason(errno));
  // Removes the temporary name on every way out; after a successful link the key lives on under
  // its final name.
  struct Remove {
    std::string name;
    ~Remove() { ::unlink(name.c_str()); }
  } removeTmp{tmp};

  unsigned char buf[SecretKey::size];
  if (RAND_bytes(buf, sizeof buf) != 1) {
    OPENSSL_cleanse(buf, sizeof buf);
    throw CryptoError("no random bytes for a new key");
  }
  bool ok = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0;
  std::size_t put = 0;
  while (ok && put < sizeof buf) {
    ssize_t w = ::write(fd.get(), buf + put, sizeof buf - put);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, otherwise the loop might never end.
    if (w <= 0) ok = false;
    else put += static_cast<std::size_t>(w);
  }
  int err = errno;
  OPENSSL_cleanse(buf, sizeof buf);
  if (ok && ::fsync(fd.get()) != 0) {
    ok = false;
    err = errno;
  }
  // The file is closed whether or not writing worked, and a close error counts because it can
  // report a late write failure. An earlier error keeps its own code.
  if (::close(fd.release()) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) throw CryptoError("key file " + path + " cannot be written: " + reason(err));
  if (::link(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    if (err == EEXIST) throw CryptoError("key file " + path + " already exists; an existing key is never replaced");
    throw CryptoError("key file " + path + " cannot be created: " + reason(err));
  }
  // Flushing the folder makes the new name itself durable. The key is already in place by now, so
  // a failure here is not reported.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace crv::crypto
