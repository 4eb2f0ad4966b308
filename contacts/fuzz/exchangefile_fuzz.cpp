// Any bytes as a contact exchange file. Every line that is not blank is one contact or one
// activity, in file order; an activity belongs to the contact line above it; and what was read
// writes back to a line that reads again to the same contact or activity.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/contactfile.h"

using namespace crv::cm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ExchangeFile file;
  std::string error;
  // Far below either limit, so never refused.
  if (!readContactFileText(text, file, error)) __builtin_trap();
  if (file.lines.size() > size) __builtin_trap();

  std::size_t contacts = 0;
  for (const ExchangeLine& l : file.lines) {
    if (l.kind == 'C') {
      if (contacts >= file.contacts.size() || l.contactLine != file.contacts[contacts].line) __builtin_trap();
      ++contacts;
      if (l.contactLine != static_cast<std::int64_t>(contacts)) __builtin_trap();
    } else {
      if (l.kind != 'A' || l.contactLine != static_cast<std::int64_t>(contacts)) __builtin_trap();
    }
  }
  if (contacts != file.contacts.size()) __builtin_trap();

  for (const ExchangeContact& c : file.contacts) {
    const std::string line = contactLine(c.contact);
    ExchangeFile again;
    if (!readContactFileText(line + "\r\n", again, error)) __builtin_trap();
    if (again.contacts.size() != 1 || again.lines.size() != 1) __builtin_trap();
    if (contactLine(again.contacts[0].contact) != line) __builtin_trap();
  }
  for (const ExchangeLine& l : file.lines) {
    if (l.kind != 'A') continue;
    const std::string line = activityLine(l.activity);
    ExchangeFile again;
    if (!readContactFileText(line + "\r\n", again, error)) __builtin_trap();
    if (!again.contacts.empty() || again.lines.size() != 1) __builtin_trap();
    if (activityLine(again.lines[0].activity) != line) __builtin_trap();
  }
  return 0;
}
