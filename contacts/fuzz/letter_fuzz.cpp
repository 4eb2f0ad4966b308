// Any text as the body of a letter (kept as RTF, made in the browser's editor or elsewhere):
// read into paragraphs, laid out on pages, its soft line breaks turned into paragraphs and a
// merge field put at a caret mark. What is read is UTF-8 whatever bytes came in, a layout has
// a page, and the text after a caret insert carries no caret mark.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/richtext.h"

namespace {

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (len == 3) {
      const auto b = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xE0 && b < 0xA0) || (c == 0xED && b > 0x9F)) return false;
    }
    if (len == 4) {
      const auto b = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xF0 && b < 0x90) || (c == 0xF4 && b > 0x8F)) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rt = crv::cm::richtext;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const rt::Document doc = rt::read(body);
  // Plain text is taken as it stands; what RTF reading makes of any bytes is UTF-8.
  const std::size_t lead = body.find_first_not_of(" \t\r\n");
  if (lead != std::string_view::npos && body.substr(lead, 5) == "{\\rtf" && !validUtf8(doc.plainText()))
    __builtin_trap();
  rt::PageFrame frame;
  if (size > 0) frame.width = 2000 + data[0] * 40;  // narrow pages break more words
  if (rt::layout(doc, frame).empty()) __builtin_trap();
  (void)rt::read(rt::lineBreaksToParagraphs(body));
  if (const auto merged = rt::replaceAtCaret(body, "{Contact}")) {
    if (merged->find(rt::kCaretStart) != std::string::npos || merged->find(rt::kCaretEnd) != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
