/*
 * Converts text between UTF-8 and Windows-1252. One table covers bytes 0x80-0x9F, and elsewhere
 * byte and code point are equal. The string functions loop over the single-character ones.
 */
#include "platform/runtime/codepage.h"

#include "platform/runtime/strings.h"

namespace crv {
namespace {

// 0x80-0x9F; the undefined bytes map to the C1 control of the same number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

int unicodeToCp1252(char32_t cp) {
  // U+0080-U+009F must reach the table search: U+0081 matches at k = 1 and gives 0x81, while
  // U+0080 has no entry and gives -1.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == cp) return 0x80 + k;
  return -1;
}

std::string utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    bool ok;
    // The loop has no increment, so it ends only because utf8Next advances i, on malformed input
    // too.
    char32_t cp = utf8Next(utf8, i, &ok);
    int b = ok ? unicodeToCp1252(cp) : -1;
    out.push_back(b < 0 ? replacement : static_cast<char>(b));
  }
  return out;
}

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Only an estimate: byte 0x80 becomes U+20AC, three bytes in UTF-8.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) utf8Append(out, cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

bool fitsCp1252(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    bool ok;
    char32_t cp = utf8Next(utf8, i, &ok);
    // Malformed input counts as not fitting; empty text fits.
    if (!ok || unicodeToCp1252(cp) < 0) return false;
  }
  return true;
}

}  // namespace crv
