// Any text as a designer form file read back (the user's designed prints, kept as JSON):
// refused with a reason or read whole; a form read whole writes to a text that reads back to
// the same form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/components/designer/formfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ds = crv::designer;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<ds::FormFile> form = ds::FormFile::fromText(text, &error);
  if (!form) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string again = form->toText();
  const std::optional<ds::FormFile> reread = ds::FormFile::fromText(again, &error);
  if (!reread || !(*reread == *form)) __builtin_trap();
  return 0;
}
