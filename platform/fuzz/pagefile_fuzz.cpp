// Any bytes as a page file read back (the preview, the printer and the PDF writer read the
// pages a report run wrote): refused with a reason or read whole; a page read whole encodes
// to bytes that read back to the same page. An input whose first byte is 0xFF is sealed with
// its checksum first (the rest taken as a page without one), so the fields behind the
// checksum are read too, as a file written by a faulty writer would have them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/report/pagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string sealed;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] == 0xFF) {
    sealed.assign(bytes.substr(1));
    crv::report::sealPage(sealed);
    bytes = sealed;
  }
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
