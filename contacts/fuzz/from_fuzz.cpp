// Any text as the From field of "Send an Email Message". The address read out of it is a part
// of it, and the check of its form answers as the form's regular expression does; the
// expression is asked only of short texts, where its backtracking stays cheap.
#include <cstddef>
#include <cstdint>
// g++ 12 takes a std::function inside the regex compiler's states for uninitialised once it
// inlines them (a false alarm of the library's own code): nothing of ours is in question.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <functional>
#include <regex>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <string_view>

#include "contacts/fromcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view from(reinterpret_cast<const char*>(data), size);
  const std::string address = crv::cm::fromAddress(from);
  if (address.size() > 100 || from.find(address) == std::string_view::npos) __builtin_trap();
  const bool plausible = crv::cm::plausibleFrom(from);
  if (size <= 18) {
    static const std::regex form("^[-A-Z0-9._]+@([-A-Z0-9._]+.)+[A-Z][A-Z][A-Z]?[A-Z]?$");
    std::string upper(from);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (std::regex_match(upper, form) != plausible) __builtin_trap();
  }
  return 0;
}
