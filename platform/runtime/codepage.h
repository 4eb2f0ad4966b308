#pragma once
// Windows-1252 at the edges: text inside the system is UTF-8; files, exports and outside
// programs that speak the Windows code page get bytes converted here.
#include <string>
#include <string_view>

namespace crv {

// Each character to its Windows-1252 byte; a character the code page lacks (and each byte of
// broken UTF-8) becomes `replacement`.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');
// Every byte has a character, so this never loses anything. The five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) become the control characters of the same number, as Windows
// does, and convert back to the same bytes.
std::string cp1252ToUtf8(std::string_view bytes);

// The character of one Windows-1252 byte.
char32_t cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a character, or -1 when the code page has none.
int unicodeToCp1252(char32_t cp);
// True when every character of the UTF-8 text has a Windows-1252 byte.
bool fitsCp1252(std::string_view utf8);

}  // namespace crv
