// Any bytes as a page file read back (the preview, the printer and the PDF writer read the
// pages a report run wrote): refused with a reason or read whole; a page read whole encodes
// to bytes that read back to the same page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/report/pagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  crv::report::Page page;
  std::string error;
  if (!crv::report::decodePage(bytes, page, &error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string again = crv::report::encodePage(page);
  crv::report::Page reread;
  if (!crv::report::decodePage(again, reread, &error)) __builtin_trap();
  if (crv::report::encodePage(reread) != again) __builtin_trap();
  return 0;
}
