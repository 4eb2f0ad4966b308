#pragma once
// What a printed invoice says, read back from its real PDF with pdftotext: its texts in the
// order the page draws them, and whether a long value prints whole or, cut where its box ends,
// says so with "…".
#include <string>

#include "platform/report/tests/shellrun.h"

namespace printtest {

// The PDF's texts in drawing order (a wrapped text's lines together), lines and blanks run
// together into single blanks; a name broken after its hyphen reads whole again.
inline std::string drawnText(const std::string& pdf) {
  const std::string raw = crv::report::testkit::run("pdftotext -raw '" + pdf + "' -");
  std::string flat;
  for (char c : raw) {
    if (c == '\n' && !flat.empty() && flat.back() == '-') continue;
    if (c == '\n' || c == '\t') c = ' ';
    if (c == ' ' && (flat.empty() || flat.back() == ' ')) continue;
    flat += c;
  }
  return flat;
}

// What is wrong with the prints of `whole` in `flat` (each found by its first `head`
// characters): "" when it prints at least once and each print is whole or, cut where its box
// ends, keeps at least `least` characters and ends in "…".
inline std::string unmarkedCut(const std::string& flat, const std::string& whole, std::size_t head,
                               std::size_t least = 1) {
  const std::string start = whole.substr(0, head);
  std::size_t prints = 0;
  for (std::size_t from = 0, at; (at = flat.find(start, from)) != std::string::npos; from = at + 1, ++prints) {
    const std::string shown = flat.substr(at, whole.size() + 4);
    if (shown.rfind(whole, 0) == 0) continue;
    const std::size_t cut = shown.find("\u2026");
    if (cut == std::string::npos || whole.rfind(shown.substr(0, cut), 0) != 0)
      return "cut with nothing to say so: " + shown;
    if (cut < least) return "less than its box holds: " + shown;
  }
  return prints == 0 ? "not printed: " + flat : std::string();
}

}  // namespace printtest
