#pragma once
// Reading a password for the host's commands (the administrator's at `corvane init`, a user's,
// the company's system password): from the terminal without echo (asked twice), from the first
// line of a file, or from the first line of standard input; never from the command line.
// The text is held in a buffer that is wiped when it goes, and is never printed or logged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace crv::host {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  ~Secret();

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }

 private:
  void wipe();
  std::string text_;
};

inline constexpr std::size_t kMinPasswordLength = 8;
inline constexpr std::size_t kMaxPasswordLength = 256;

// The first line of the text (CR LF or LF ended). Throws HostError when the password is
// shorter than kMinPasswordLength or longer than kMaxPasswordLength.
Secret passwordFromText(std::string_view text);
Secret passwordFromFile(const std::string& path);
Secret passwordFromStdin();
// Where a command was told to read a password: a file (--password-file), standard input
// (--password-stdin), or else the controlling terminal (/dev/tty), without echo, asked with
// `terminalPrompt` and once again; throws HostError when there is no terminal or the two
// entries differ.
struct PasswordSource {
  std::optional<std::string> file;
  bool fromStdin = false;
};
Secret readPassword(const PasswordSource& source, std::string_view terminalPrompt);
// The terminal's first question for a user's password ("Password for ADM: ").
std::string userPasswordPrompt(std::string_view user);

// The password's stored form; throws HostError when it cannot be made.
std::string passwordHash(std::string_view password);
// The stored form of the company's system password, which is compared without regard to
// case; throws HostError when it cannot be made.
std::string systemPasswordHash(std::string_view password);

// A new random password for a demo company (20 characters of letters and digits).
Secret generatePassword();

}  // namespace crv::host
