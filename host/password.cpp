/*
 * Turns a password from a file, standard input, the terminal or a given text into a Secret, and
 * hashes or makes up passwords. The readers share one path: a single line is taken, its line
 * ending dropped, the text moved into a Secret and its length checked last. Failures reach the
 * caller as HostError, hashing ones included. Callers get a Secret they own, which can be moved
 * but not copied.
 */
#include "host/password.h"

#include <fcntl.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/company.h"
#include "platform/components/crypto/secrets.h"

namespace crv::host {

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

Secret& Secret::operator=(Secret&& other) noexcept {
  // Without this test, assigning a Secret to itself would wipe the very text it is to keep.
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
  }
  return *this;
}

Secret::~Secret() { wipe(); }

void Secret::wipe() {
  // Unlike a plain memset just before the memory is freed, sodium_memzero is not optimised away.
  if (!text_.empty()) sodium_memzero(text_.data(), text_.size());
  text_.clear();
  text_.shrink_to_fit();
}

namespace {

// Reads everything from fd up to the first line break (or a size bound), wiping what it
// copies on the way.
std::string readLine(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    // One byte at a time, so nothing after the line break is taken from the descriptor.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    // With a maximum of 256 the line stops growing at 258 characters. Should the last one kept be
    // a carriage return, 257 remain, still too long for checkLength, so an overlong password is
    // refused and not cut short.
    if (line.size() > kMaxPasswordLength + 1) continue;  // drain the rest of an overlong line
    line.push_back(c);
  }
  c = 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void checkLength(std::size_t size) {
  if (size < kMinPasswordLength)
    throw HostError("The password must have at least " + std::to_string(kMinPasswordLength) + " characters.");
  if (size > kMaxPasswordLength)
    throw HostError("The password may have at most " + std::to_string(kMaxPasswordLength) + " characters.");
}

}  // namespace

Secret passwordFromText(std::string_view text) {
  std::string line(text.substr(0, text.find('\n')));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  Secret s(std::move(line));
  checkLength(s.size());
  return s;
}

Secret passwordFromFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw HostError("The password file " + path + " cannot be read: " + std::strerror(errno));
  Secret s(readLine(fd));
  ::close(fd);
  // Checked after the close, since a refusal throws.
  checkLength(s.size());
  return s;
}

Secret passwordFromStdin() {
  Secret s(readLine(STDIN_FILENO));
  checkLength(s.size());
  return s;
}

namespace {

// Asks on the controlling terminal without echo, twice.
Secret askTwice(std::string_view prompt) {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0)
    throw HostError("There is no terminal to ask for the password on: give it with --password-file FILE or --password-stdin.");
  termios old{};
  const bool isTty = ::tcgetattr(fd, &old) == 0;
  auto ask = [&](std::string_view question) {
    (void)!::write(fd, question.data(), question.size());
    if (isTty) {
      termios quiet = old;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // ECHONL still shows the Enter key's line break, so the next question starts on a new line.
      quiet.c_lflag |= ECHONL;
      ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    Secret s(readLine(fd));
    if (isTty) ::tcsetattr(fd, TCSAFLUSH, &old);
    return s;
  };
  Secret first = ask(prompt);
  Secret second = ask("Password again: ");
  ::close(fd);
  // Once the two are equal, checking the length of one covers both.
  if (first.view() != second.view()) throw HostError("The two passwords differ; nothing was changed.");
  checkLength(first.size());
  return first;
}

}  // namespace

std::string userPasswordPrompt(std::string_view user) { return "Password for " + std::string(user) + ": "; }

Secret readPassword(const PasswordSource& source, std::string_view terminalPrompt) {
  // A file wins when both sources are set.
  if (source.file) return passwordFromFile(*source.file);
  if (source.fromStdin) return passwordFromStdin();
  return askTwice(terminalPrompt);
}

namespace {

std::string hashed(std::string (*hash)(std::string_view), std::string_view password) {
  try {
    return hash(password);
  } catch (const crypto::CryptoError& e) {
    throw HostError(std::string("The password cannot be hashed: ") + e.what());
  }
}

}  // namespace

std::string passwordHash(std::string_view password) { return hashed(&crypto::hashPassword, password); }

std::string systemPasswordHash(std::string_view password) { return hashed(&crypto::hashSystemPassword, password); }

Secret generatePassword() {
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw HostError("The random number source is not available.");
  static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  // The terminating null is not counted: 58 bytes give 57 characters, indexes 0 to 56.
  constexpr std::uint32_t n = sizeof alphabet - 1;
  std::string out(20, ' ');
  for (char& c : out) c = alphabet[randombytes_uniform(n)];
  return Secret(std::move(out));
}

}  // namespace crv::host
