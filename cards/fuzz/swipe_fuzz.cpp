// Any text as what the card reader or the clerk typed into the card number entry: track one,
// track two, a typed number or anything else. What comes out is a part of what went in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cards/cardswipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  const crv::ar::SwipedCard c = crv::ar::parseCardEntry(entry);
  if (c.number.size() > entry.size() || c.lastName.size() > entry.size() || c.firstName.size() > entry.size())
    __builtin_trap();
  if (!c.swiped && c.track != 0) __builtin_trap();
  return 0;
}
