// Any text as an e-mail text or a letter's RTF with merge fields, merged with a few known
// fields (one blank, one whose value holds braces, backslashes and HTML's own characters).
// Without known fields a letter comes back as it was; with them its groups are the same
// groups (a value never opens or closes one); an e-mail text keeps to its limit; and the
// work stays linear (a text of nothing but braces is merged at once).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/mergetext.h"

namespace {

bool known(std::string_view name, std::string& value) {
  if (name == "Contact") {
    value = "Ann {B} \\par O'Neil & <Co>";
    return true;
  }
  if (name == "Blank") {
    value.clear();
    return true;
  }
  if (name == "City") {
    value = "Oslo";
    return true;
  }
  return false;
}

bool none(std::string_view, std::string&) { return false; }

// The RTF's groups: its braces that are not escaped, in order.
std::string groups(std::string_view rtf) {
  std::string out;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;  // the escaped character
    } else if (rtf[i] == '{' || rtf[i] == '}') {
      out += rtf[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (crv::cm::mergeLetterText(text, none) != text) __builtin_trap();
  const std::string letter = crv::cm::mergeLetterText(text, known);
  if (groups(letter) != groups(text)) __builtin_trap();
  for (bool html : {false, true}) {
    const std::string mail = crv::cm::mergeEmailText(text, known, html);
    if (mail.size() > 16384) __builtin_trap();
    if (html && mail.find('<') != std::string::npos && text.find('<') == std::string_view::npos) __builtin_trap();
  }
  return 0;
}
