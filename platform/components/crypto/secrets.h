#pragma once
// Passwords, random tokens and sealed settings.
//
// Passwords are stored as salted, memory-hard hashes (Argon2id through libsodium, interactive
// limits), in libsodium's self-describing text form ("$argon2id$v=19$m=...", under 128
// characters). Passwords live in fixed-width fields, where trailing blanks are not part of
// the value, so trailing blanks are dropped before hashing and before checking.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/components/crypto/keys.h"

namespace crv::crypto {

// Throws CryptoError when the hash cannot be computed (memory).
std::string hashPassword(std::string_view password);
// False for a wrong password and for anything that is not a hash of ours. Waits for one of
// the places for password checks (below) and holds it while it checks.
bool verifyPassword(std::string_view hash, std::string_view password);
// A hash of a random password, made once a process: a sign-in or confirmation with a user id
// that does not exist is checked against it, so its answer takes as long as a wrong
// password's and its timing does not tell which ids exist. Made at start-up by a server that
// forks its workers, so each inherits it.
const std::string& decoyPasswordHash();

// Password checks take a core and tens of MiB each, so only a few run at once: the sign-ins
// and the passwords that confirm an action in the sessions take turns at the same places.
// sharePasswordChecks(n) makes `n` places that every process forked from the caller (the
// worker launcher and each session's worker) shares with it; the server calls it once, while
// it has a single thread and before it forks. Without it a process keeps
// kDefaultPasswordChecks places of its own. A place held by a process that ended (killed
// mid-check) is free again for the next check.
inline constexpr std::size_t kDefaultPasswordChecks = 2;
void sharePasswordChecks(std::size_t places);
// The most checks that ran at once at the places the process uses (shared ones: in any of the
// processes that share them), since they were made.
std::size_t passwordChecksMostAtOnce();

// The system password is case-insensitive: the upper-cased text (the runtime's UPPER) is
// hashed and checked.
std::string hashSystemPassword(std::string_view password);
bool verifySystemPassword(std::string_view hash, std::string_view password);

// True when a stored hash was made with weaker limits than today's (or is not a hash of
// ours): rehash the password after the next successful check.
bool passwordNeedsRehash(std::string_view hash);

// `bytes` random bytes as lower-case hex (2 * bytes characters), for session ids and CSRF
// tokens. bytes must be 1 .. 1024 (std::invalid_argument otherwise).
std::string randomToken(std::size_t bytes = 32);

// Settings kept enciphered with the company key (the SMTP password in "QYSetup.ini"):
// authenticated encryption (XSalsa20-Poly1305 secret box) under a key derived from `key` for
// this use alone, with a fresh random nonce, written as one base64 text (no blanks, no line
// breaks). openWithKey answers nothing for a text that was altered, sealed under another
// key, or is not a sealed text at all.
std::string sealWithKey(const SecretKey& key, std::string_view plaintext);
std::optional<std::string> openWithKey(const SecretKey& key, std::string_view sealed);

// A key of its own for one use, derived from `key` (which it does not reveal): the same key
// and `use` (exactly 8 characters, naming the use) always give the same key, another use
// another. Throws std::invalid_argument for a `use` of another length.
SecretKey deriveKey(const SecretKey& key, std::string_view use);

}  // namespace crv::crypto
