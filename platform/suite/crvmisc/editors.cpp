/*
 * Turns typed text and amounts into the suite's display forms. Each editor trims its input, takes
 * it apart into digits or segments and rebuilds it only when the shape is recognised; otherwise
 * the trimmed text comes back, so nothing the user typed is lost. Only EDITACCOUNTNUM touches the
 * database, to fetch the segment sizes that it passes to formatAccountNumber.
 */
#include "platform/suite/crvmisc/editors.h"

#include <optional>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The digits of a text whose other characters are only the punctuation numbers are typed
// with; nullopt when it holds anything else.
std::optional<std::string> digitsOnly(std::string_view text, std::string_view punctuation) {
  std::string digits;
  for (char c : text) {
    if (isDigit(c)) {
      digits += c;
    } else if (punctuation.find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  return digits;
}

// The currency picture built on a caller's picture: its size and places, a leading sign.
std::string currencyPicture(std::string_view base) {
  // These defaults stand when the base is not a numeric picture with a size. A size of 12 without
  // places gives "@n-$12".
  int size = 18, places = 2;
  const Picture p = parsePicture(base);
  if (p.kind == 'n' && p.size > 0) {
    size = p.size;
    places = p.places;
  }
  std::string picture = "@n-$";
  picture += std::to_string(size);
  if (places > 0) picture += '.' + std::to_string(places);
  return picture;
}

std::string amountText(const Decimal& amount) {
  // The picture is 30 wide so that large amounts fit; the blanks it pads with are trimmed off, and
  // the result stays within the 32 characters of the answer.
  return trimmed(FORMAT(amount.rounded(2), "@n-$30.2"));
}

}  // namespace

Str<32> EDITCURRENCY(const Decimal& amount, std::string_view mode, std::string_view picture) {
  // Whichever text is the word "Token", the other one is taken as the base picture, and the amount
  // is ignored.
  if (equalsNoCase(trimmed(picture), "Token")) return currencyPicture(mode);
  if (equalsNoCase(trimmed(mode), "Token")) return currencyPicture(picture);
  return amountText(amount);
}

Str<32> EDITCURRENCY(double amount, std::string_view mode, std::string_view picture) {
  return EDITCURRENCY(Decimal::fromDouble(amount, 2), mode, picture);
}

std::string EDITPHONENUM(std::string_view phone) {
  const std::string typed = trimmed(phone);
  // A letter or any other sign gives nullopt, which keeps "555-1234 x12" as typed instead of
  // losing its extension.
  const auto digits = digitsOnly(typed, " ()-./");
  if (!digits) return typed;
  const std::string& d = *digits;
  if (d.size() == 10) return '(' + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6);
  if (d.size() == 7) return d.substr(0, 3) + "-" + d.substr(3);
  return typed;
}

std::string EDITZIPCODE(std::string_view zip) {
  const std::string typed = trimmed(zip);
  if (const auto digits = digitsOnly(typed, " -"); digits) {
    // Only nine digits are regrouped; five digits, or any other count, go back with the
    // punctuation they were typed with.
    if (digits->size() == 9) return digits->substr(0, 5) + "-" + digits->substr(5);
    return typed;
  }
  // A Canadian postal code: letter digit letter, digit letter digit.
  std::string compact;
  // Blanks and hyphens are dropped and letters raised first, so "k1a-0b1" and "K1A 0B1" are tested
  // alike.
  for (char c : typed)
    if (c != ' ' && c != '-') compact += upper(c);
  if (compact.size() == 6 && isLetter(compact[0]) && isDigit(compact[1]) && isLetter(compact[2]) &&
      isDigit(compact[3]) && isLetter(compact[4]) && isDigit(compact[5])) {
    return compact.substr(0, 3) + " " + compact.substr(3);
  }
  return typed;
}

std::string formatAccountNumber(std::string_view account, int segment1, int segment2, int segment3) {
  const std::string typed = trimmed(account);
  std::vector<int> sizes;
  for (int s : {segment1, segment2, segment3}) {
    // The first size of zero or less ends the format: sizes 4, 0, 3 leave a single segment of 4.
    if (s <= 0) break;
    sizes.push_back(s);
  }
  if (typed.empty() || sizes.empty()) return typed;

  // The parts as typed, split at the separators.
  std::vector<std::string> parts(1);
  for (char c : typed) {
    if (isDigit(c)) {
      parts.back() += c;
    } else if (c == '-' || c == '.' || c == '/' || c == ' ') {
      // A new part starts only after a filled one, so leading and repeated separators count for
      // nothing: "1010--1" has two parts.
      if (!parts.back().empty()) parts.emplace_back();
    } else {
      return typed;
    }
  }
  // A separator at the end leaves an empty last part, which would otherwise count as a segment.
  if (parts.back().empty()) parts.pop_back();
  if (parts.empty()) return typed;

  std::vector<std::string> segments;
  if (parts.size() == 1) {
    // Digits only: they fill the segments from the left, zeros make up the rest.
    std::string digits = parts.front();
    int total = 0;
    for (int s : sizes) total += s;
    // With sizes 4 and 2, "101" is too short and "1010155" too long; "10101" is accepted, filled
    // to "101010" and split as "1010-10".
    if (static_cast<int>(digits.size()) < sizes.front() || static_cast<int>(digits.size()) > total) return typed;
    digits.append(static_cast<std::size_t>(total) - digits.size(), '0');
    std::size_t at = 0;
    for (int s : sizes) {
      segments.push_back(digits.substr(at, static_cast<std::size_t>(s)));
      at += static_cast<std::size_t>(s);
    }
  } else {
    if (parts.size() > sizes.size()) return typed;
    // Runs over the sizes and not the parts, so segments left out become zeros: with 4, 2, 3,
    // "1010-1" gives "1010-01-000".
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::size_t size = static_cast<std::size_t>(sizes[i]);
      std::string part = i < parts.size() ? parts[i] : std::string();
      if (part.size() > size) return typed;
      if (i == 0) {
        // The first segment is never filled up, as zeros there would name a different account.
        if (part.size() < size) return typed;
      } else {
        part.insert(0, size - part.size(), '0');
      }
      segments.push_back(part);
    }
  }
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '-';
    out += s;
  }
  // GLM:Account holds 12 characters.
  return out.size() <= 12 ? out : typed;
}

std::string EDITACCOUNTNUM(std::string_view account) {
  // A buffer of our own: the caller's SYS buffer may hold settings being edited.
  static thread_local SYSTEMS_Rec settings;
  const db::File file(settings);
  // A file that was already open on this buffer stays open; only one opened here is closed again.
  const bool wasOpen = db::isOpen(file);
  if (!wasOpen && !OPEN(file)) return trimmed(account);
  CLEAR(settings);
  SET(file);
  const bool found = NEXT(file);
  if (!wasOpen) CLOSE(file);
  if (!found) return trimmed(account);
  return formatAccountNumber(account, settings.Segment1Digits, settings.Segment2Digits, settings.Segment3Digits);
}

}  // namespace crv
