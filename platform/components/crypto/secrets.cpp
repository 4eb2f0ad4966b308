/*
 * Hashes and checks passwords, makes random tokens, derives keys and seals texts through
 * libsodium. A check first takes a CheckTurn, one of a few robust mutexes in shared memory, so
 * processes forked from one server limit their Argon2id work together. The pool is the one
 * sharePasswordChecks made, or else one built at first use. The system-password pair upper-cases
 * the text and hands it to the ordinary pair, which drops trailing blanks. Sealing writes nonce,
 * tag and ciphertext as base64, and opening takes the same layout apart.
 */
#include "platform/components/crypto/secrets.h"

#include <pthread.h>
#include <sodium.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <stdexcept>
#include <vector>

#include "platform/runtime/strings.h"

namespace crv::crypto {
namespace {

// sodium_init answers 1 when the library is already up, so only a negative result is a failure and
// callers may repeat this freely.
void startSodium() {
  if (sodium_init() < 0) throw CryptoError("libsodium cannot start");
}

// Only blanks are cut, not tabs, and an all-blank text becomes empty. The result points into the
// caller's text, which must outlive it.
std::string_view clipped(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// crypto_pwhash wants a pointer even for an empty password.
const char* ptr(std::string_view s) { return s.empty() ? "" : s.data(); }

// The upper-cased password, wiped when it goes.
struct UpperPassword {
  std::string text;
  explicit UpperPassword(std::string_view password) : text(UPPER(password)) {}
  ~UpperPassword() { sodium_memzero(text.data(), text.size()); }
};

// A stored hash as the NUL-terminated text libsodium reads; false when it cannot be one.
bool asHashText(std::string_view hash, char (&out)[crypto_pwhash_STRBYTES]) {
  // crypto_pwhash_STRBYTES counts the terminating NUL, so with its 128 the longest text taken is
  // 127 characters.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  if (std::memchr(hash.data(), '\0', hash.size())) return false;
  std::memset(out, 0, sizeof out);
  std::memcpy(out, hash.data(), hash.size());
  return true;
}

// Changing this text changes the derived key, and settings already sealed would no longer open.
// deriveKey also uses subkey number 1, so its callers need another use to get a different key.
constexpr char kSealContext[crypto_kdf_CONTEXTBYTES + 1] = "CRVSEAL1";

struct SealKey {
  unsigned char bytes[crypto_secretbox_KEYBYTES];
  explicit SealKey(const SecretKey& key) {
    static_assert(crypto_secretbox_KEYBYTES == SecretKey::size);
    if (crypto_kdf_derive_from_key(bytes, sizeof bytes, 1, kSealContext, key.bytes().data()) != 0)
      throw CryptoError("key derivation failed");
  }
  ~SealKey() { sodium_memzero(bytes, sizeof bytes); }
};

// The places for password checks: robust mutexes in memory that forked processes share, so
// one that a dead process held is handed on (EOWNERDEAD) instead of lost.
struct CheckPlaces {
  std::size_t count = 0;
  pthread_mutex_t* places = nullptr;
  // In the same shared memory: which places a check holds now (a process that dies in a
  // check leaves its mark, which the next holder of the place takes over), and the most that
  // ever ran at once.
  std::atomic<unsigned char>* busy = nullptr;
  std::atomic<std::size_t>* most = nullptr;
};

// Lays out one shared mapping: the mutexes, then the peak counter, then one mark byte for each
// place. The marks come last because single bytes need no alignment, while the counter does.
CheckPlaces makePlaces(std::size_t count) {
  // With no place at all, CheckTurn would wait for ever.
  if (count == 0) count = 1;
  // An atomic that falls back on a lock may keep it in private memory, where other processes would
  // not see it.
  static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<unsigned char>::is_always_lock_free);
  const std::size_t bytes = count * sizeof(pthread_mutex_t) + sizeof(std::atomic<std::size_t>) + count;
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw CryptoError("no memory for the password checks");
  auto* places = static_cast<pthread_mutex_t*>(memory);
  auto* most = new (places + count) std::atomic<std::size_t>(0);
  auto* busy = reinterpret_cast<std::atomic<unsigned char>*>(most + 1);
  for (std::size_t i = 0; i < count; ++i) new (busy + i) std::atomic<unsigned char>(0);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  for (std::size_t i = 0; i < count; ++i) pthread_mutex_init(&places[i], &attr);
  pthread_mutexattr_destroy(&attr);
  return CheckPlaces{count, places, busy, most};
}

std::atomic<CheckPlaces*> sharedPlaces{nullptr};

CheckPlaces& checkPlaces() {
  if (CheckPlaces* p = sharedPlaces.load()) return *p;
  // Built at the first use without a shared pool, so processes that first get here after a fork
  // each have a separate limit.
  static CheckPlaces own = makePlaces(kDefaultPasswordChecks);
  return own;
}

// One place, held for the length of a check.
class CheckTurn {
 public:
  CheckTurn() : places_(checkPlaces()) {
    for (;;) {
      for (std::size_t i = 0; i < places_.count; ++i) {
        const int rc = pthread_mutex_trylock(&places_.places[i]);
        // The lock is held here but marked inconsistent. Unlocking it without this call would make
        // the mutex unusable, and the place would be lost.
        if (rc == EOWNERDEAD) pthread_mutex_consistent(&places_.places[i]);
        if (rc == 0 || rc == EOWNERDEAD) {
          held_ = i;
          places_.busy[i] = 1;
          // Counts the marks, its own included, and raises the peak if the count is higher. With
          // two places, the other one busy and a peak of 1, now is 2 and the peak becomes 2. A
          // failed exchange reloads most, so a higher peak set meanwhile is kept.
          std::size_t now = 0;
          for (std::size_t k = 0; k < places_.count; ++k) now += places_.busy[k].load();
          for (std::size_t most = places_.most->load(); now > most && !places_.most->compare_exchange_weak(most, now);) {
          }
          return;
        }
      }
      // A check lasts a good part of a second: a short nap costs the waiting one nothing.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }
  ~CheckTurn() {
    // Cleared while the lock is still held; after the unlock it could wipe the next holder's mark.
    places_.busy[held_] = 0;
    pthread_mutex_unlock(&places_.places[held_]);
  }
  CheckTurn(const CheckTurn&) = delete;
  CheckTurn& operator=(const CheckTurn&) = delete;

 private:
  CheckPlaces& places_;
  std::size_t held_ = 0;
};

}  // namespace

// Later calls keep the pool of the first, whatever count they pass, because the static is
// initialised once.
void sharePasswordChecks(std::size_t places) {
  // Made once and kept for the life of the process (and of every process forked from it).
  static CheckPlaces shared = makePlaces(places);
  sharedPlaces.store(&shared);
}

std::size_t passwordChecksMostAtOnce() { return checkPlaces().most->load(); }

const std::string& decoyPasswordHash() {
  static const std::string hash = hashPassword(randomToken(16));
  return hash;
}

std::string hashPassword(std::string_view password) {
  startSodium();
  std::string_view pw = clipped(password);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, ptr(pw), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw CryptoError("the password cannot be hashed (out of memory)");
  return std::string(out);
}

bool verifyPassword(std::string_view hash, std::string_view password) {
  startSodium();
  char h[crypto_pwhash_STRBYTES];
  // Text that cannot be a hash is answered without waiting for a place.
  if (!asHashText(hash, h)) return false;
  std::string_view pw = clipped(password);
  CheckTurn turn;
  return crypto_pwhash_str_verify(h, ptr(pw), pw.size()) == 0;
}

std::string hashSystemPassword(std::string_view password) {
  UpperPassword upper(password);
  return hashPassword(upper.text);
}

bool verifySystemPassword(std::string_view hash, std::string_view password) {
  UpperPassword upper(password);
  return verifyPassword(hash, upper.text);
}

bool passwordNeedsRehash(std::string_view hash) {
  startSodium();
  char h[crypto_pwhash_STRBYTES];
  if (!asHashText(hash, h)) return true;
  // Nonzero means limits that differ from today's (1) or text that libsodium cannot parse (-1);
  // both ask for a new hash.
  return crypto_pwhash_str_needs_rehash(h, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

std::string randomToken(std::size_t bytes) {
  if (bytes == 0 || bytes > 1024) throw std::invalid_argument("randomToken: 1 to 1024 bytes");
  startSodium();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a terminating NUL, so 16 bytes need 33 characters and pop_back
  // leaves 32.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  sodium_memzero(raw.data(), raw.size());
  return hex;
}

SecretKey deriveKey(const SecretKey& key, std::string_view use) {
  if (use.size() != crypto_kdf_CONTEXTBYTES) throw std::invalid_argument("a key's use is named in 8 characters");
  char context[crypto_kdf_CONTEXTBYTES + 1] = {};
  std::memcpy(context, use.data(), use.size());
  unsigned char bytes[SecretKey::size];
  if (crypto_kdf_derive_from_key(bytes, sizeof bytes, 1, context, key.bytes().data()) != 0)
    throw CryptoError("key derivation failed");
  SecretKey derived{std::span<const unsigned char>(bytes, sizeof bytes)};
  sodium_memzero(bytes, sizeof bytes);
  return derived;
}

std::string sealWithKey(const SecretKey& key, std::string_view plaintext) {
  startSodium();
  SealKey k(key);
  // The layout is nonce, tag, ciphertext: 24 + 16 + n bytes. A text of 6 bytes gives 46, which
  // base64 turns into 64 characters.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size());
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  const auto* m = reinterpret_cast<const unsigned char*>(plaintext.empty() ? "" : plaintext.data());
  if (crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, m, plaintext.size(), box.data(), k.bytes) != 0)
    throw CryptoError("sealing failed");
  std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::optional<std::string> openWithKey(const SecretKey& key, std::string_view sealed) {
  startSodium();
  std::vector<unsigned char> box(sealed.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Because end is passed, the decoder stops at a foreign character without failing, so end must
  // be compared with the end of the text. Fewer than 40 bytes cannot hold nonce and tag, and the
  // subtractions below would wrap.
  if (sealed.empty() ||
      sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != sealed.data() + sealed.size() || len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::nullopt;
  SealKey k(key);
  const std::size_t cipherLen = len - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  unsigned char empty[1];
  if (crypto_secretbox_open_easy(plain.empty() ? empty : out, box.data() + crypto_secretbox_NONCEBYTES, cipherLen,
                                 box.data(), k.bytes) != 0) {
    sodium_memzero(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace crv::crypto
