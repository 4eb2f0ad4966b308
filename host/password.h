#pragma once
// Reading the administrator's password for `corvane init`: from the terminal without echo
// (asked twice), from the first line of a file, or from the first line of standard input.
// The text is held in a buffer that is wiped when it goes, and is never printed or logged.
#include <cstddef>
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
// Asks on the controlling terminal (/dev/tty) without echo, twice; throws HostError when
// there is no terminal or the two entries differ.
Secret passwordFromTerminal(std::string_view user);

// The password's stored form; throws HostError when it cannot be made.
std::string passwordHash(std::string_view password);

// A new random password for a demo company (20 characters of letters and digits).
Secret generatePassword();

}  // namespace crv::host
