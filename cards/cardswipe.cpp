/*
 * Splits one line of card input into number, brand, name and expiry. The first character picks the
 * path: "%" for track 1, ";" for track 2, and anything else is taken whole as a typed number with
 * no brand set.
 */
#include "cards/cardswipe.h"

namespace crv::ar {

namespace {

// Characters `from` to `to` (1-based, inclusive) of a text, as far as it reaches.
std::string chars(std::string_view s, std::size_t from, std::size_t to) {
  // Only the start is checked against the length; substr shortens a range that runs past the end.
  if (from < 1 || from > s.size() || to < from) return {};
  return std::string(s.substr(from - 1, to - from + 1));
}

std::string bankBrand(std::string_view number) {
  if (number.starts_with("4")) return "VISA";
  if (number.starts_with("5")) return "M/C";
  if (number.starts_with("6011")) return "DCVR";
  return "OTHR";
}

}  // namespace

SwipedCard parseCardEntry(std::string_view entry) {
  SwipedCard c;
  if (entry.starts_with("%")) {
    c.swiped = true;
    c.track = 1;
    c.number = std::string(entry);
    if (entry.starts_with("%B")) {
      const std::size_t c1 = entry.find('^');
      if (c1 == std::string_view::npos) {
        c.number = chars(entry, 3, entry.size());
      } else {
        // The zero-based index of the caret equals the 1-based position of the character before
        // it: in "%B4111^DOE/JANE^2512" c1 is 6, and characters 3 to 6 give "4111".
        c.number = chars(entry, 3, c1);
        const std::size_t c2 = entry.find('^', c1 + 1);
        const std::string_view name = entry.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
        const std::size_t slash = name.find('/');
        c.hasName = true;
        // Without a slash the whole name becomes the last name.
        c.lastName = std::string(name.substr(0, slash));
        if (slash != std::string_view::npos) {
          std::string_view first = name.substr(slash + 1);
          while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
          c.firstName = std::string(first);
        }
        // Four characters must follow the second caret, year first: "2512" gives year 25, month
        // 12.
        if (c2 != std::string_view::npos && entry.size() >= c2 + 5) {
          c.hasExpiry = true;
          c.year = std::string(entry.substr(c2 + 1, 2));
          c.month = std::string(entry.substr(c2 + 3, 2));
        }
      }
      c.brand = bankBrand(c.number);
    } else if (entry.starts_with("%E")) {
      // This form is read by fixed columns, not separators.
      c.number = chars(entry, 5, 20);
      if (entry.size() >= 25) {
        c.hasExpiry = true;
        c.year = chars(entry, 22, 23);
        c.month = chars(entry, 24, 25);
      }
      c.brand = c.number.starts_with("37") ? "AMEX" : "OTHR";
    }
    return c;
  }
  if (entry.starts_with(";")) {
    c.swiped = true;
    c.track = 2;
    const std::size_t eq = entry.find('=');
    // Without "=" everything after the semicolon is the number.
    c.number = std::string(entry.substr(1, eq == std::string_view::npos ? std::string_view::npos : eq - 1));
    c.brand = "PrePaid";
    return c;
  }
  c.number = std::string(entry);
  return c;
}

}  // namespace crv::ar
