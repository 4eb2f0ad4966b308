#include "contacts/mergetext.h"

#include <algorithm>

namespace crv::cm {
namespace {

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A value goes into RTF as text: its backslashes and braces escaped, so a name such as
// "Smith {old}" neither opens a group nor ends the letter's own.
std::string rtfText(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

// True when the character at `at` is escaped: an odd number of backslashes, back to `from`,
// stand before it ("\\{" is a backslash and a group).
bool escaped(std::string_view text, std::size_t at, std::size_t from) {
  std::size_t n = 0;
  while (at > from && text[at - 1] == '\\') --at, ++n;
  return n % 2 == 1;
}

}  // namespace

std::string mergeEmailText(std::string_view text, const MergeLookup& lookup, bool html) {
  constexpr std::size_t kMergedLimit = 16384;
  std::string out;
  std::size_t copyFrom = 0;
  while (true) {
    std::size_t open = text.find('{', copyFrom);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    std::string name(text.substr(open + 1, std::min<std::size_t>(close - open - 1, 60)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string value;
    out.append(text.substr(copyFrom, open - copyFrom));
    if (lookup(name, value) && !value.empty()) {
      out += html ? htmlEscape(value) : value;
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    copyFrom = close + 1;
  }
  out.append(text.substr(copyFrom));
  while (!out.empty() && (out.back() == ' ')) out.pop_back();
  if (out.size() > kMergedLimit) out.resize(kMergedLimit);
  return out;
}

std::string mergeLetterText(std::string_view text, const MergeLookup& lookup) {
  std::string out;
  std::size_t copyFrom = 0, searchFrom = 0;
  std::size_t close = 0;  // the first "}" at or after the "{" looked at, found once per stretch
  bool closeKnown = false;
  while (true) {
    const std::size_t open = text.find('{', searchFrom);
    if (open == std::string_view::npos) break;
    if (!closeKnown || close < open) {
      close = text.find('}', open);
      closeKnown = true;
    }
    if (close == std::string_view::npos) break;
    // What is no field is passed over from just after its "{": a field inside it (the
    // document's own group opens before the first field) is still found.
    searchFrom = open + 1;
    // The editor stores a typed brace escaped, so a field reads "\{Name\}": the name ends
    // with the backslash of the closing brace, and the "{" itself is escaped.
    std::string_view name = text.substr(open + 1, std::min<std::size_t>(close - open - 1, 60));
    if (open == 0 || open - 1 < copyFrom || !escaped(text, open, copyFrom) || name.empty() || name.back() != '\\')
      continue;
    name.remove_suffix(1);
    std::string value;
    if (!lookup(name, value)) continue;
    searchFrom = close + 1;
    out.append(text.substr(copyFrom, open - 1 - copyFrom));
    if (value.empty()) {
      // The field vanishes with the blanks before it: "Dear {First Name}," reads "Dear,";
      // blanks that end a run of formatting just before the field go too.
      // An escaped blank ("\\ ") is text and stays, with its backslash.
      while (!out.empty() && out.back() == ' ' && !escaped(out, out.size() - 1, 0)) out.pop_back();
      if (!out.empty() && out.back() == '}' && !escaped(out, out.size() - 1, 0)) {
        std::size_t from = out.size() - 1;
        while (from > 0 && out[from - 1] == ' ' && !escaped(out, from - 1, 0)) --from;
        out.erase(from, out.size() - 1 - from);
      }
    } else {
      out += rtfText(value);
    }
    copyFrom = close + 1;
  }
  // The rest is copied whole: the letter's closing braces stay.
  out.append(text.substr(copyFrom));
  return out;
}

}  // namespace crv::cm
