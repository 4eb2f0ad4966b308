// Any bytes as a line of text and as a text of several lines: the check answers without
// failing, and what it lets through is UTF-8 holding no character it names as refused; a
// text it takes as one line it takes as lines too, and a refusal names a code point the text
// holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/strings.h"
#include "platform/runtime/textline.h"

using namespace crv;

namespace {

bool holdsCode(std::string_view text, std::string_view fault) {
  const std::size_t at = fault.rfind("(U+");
  if (at == std::string_view::npos) return fault == "its bytes are not UTF-8 text";
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8Next(text, i);
    char code[16];
    std::snprintf(code, sizeof code, "(U+%04X)", static_cast<unsigned>(c));
    if (fault.substr(at) == code) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> line = lineFault(text);
  const std::optional<std::string> lines = lineFault(text, true);
  if (!line && lines) __builtin_trap();
  for (const auto& f : {line, lines}) {
    if (f && !holdsCode(text, *f)) __builtin_trap();
  }
  if (!line) {
    for (std::size_t i = 0; i < text.size();) {
      bool ok = true;
      const char32_t c = utf8Next(text, i, &ok);
      if (!ok || c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0x202E || c == 0x200B ||
          c == 0xFEFF || c == 0x3164 || c == 0x16FE4 || c == 0x1D159 || (c >= 0xE000 && c <= 0xF8FF))
        __builtin_trap();
    }
  }
  const std::optional<std::string> said = lineRefusal(text, "This field");
  if (said.has_value() != line.has_value()) __builtin_trap();
  return 0;
}
