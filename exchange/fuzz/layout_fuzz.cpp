// Any text as an import source's layout: read, written back, read again to the same items.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/importformat.h"

using namespace crv::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Layout l = parseLayout(text);
  if (l.header.size() + l.detail.size() > kLayoutChars / 3) __builtin_trap();
  const auto written = layoutText(l);
  if (!written) __builtin_trap();  // every length read has two digits
  if (written->size() > kLayoutChars) __builtin_trap();
  if (written->size() + 3 <= kLayoutChars) {
    const Layout again = parseLayout(*written);
    if (again.header.size() != l.header.size() || again.detail.size() != l.detail.size()) __builtin_trap();
    for (std::size_t i = 0; i < l.header.size(); ++i)
      if (again.header[i].code != l.header[i].code || again.header[i].length != l.header[i].length) __builtin_trap();
  }
  return 0;
}
