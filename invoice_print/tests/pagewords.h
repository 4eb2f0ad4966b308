#pragma once
// The words of a printed page with where they stand, read back from the real PDF with
// pdftotext, for the tests that check a page's geometry as well as its text.
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "platform/components/mail/tests/smtp_test_server.h"

namespace printtest {

// A word and its box, in thousandths of an inch from the page's top left corner.
struct PageWord {
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;
  int middle() const { return (top + bottom) / 2; }
};

// Every word of page `page` of `pdf`, in reading order; `scratch` names a file the text is
// written to on the way.
inline std::vector<PageWord> pageWords(const std::string& pdf, int page, const std::string& scratch) {
  using crv::mail::testing::runProgram;
  const std::string p = std::to_string(page);
  if (runProgram({"pdftotext", "-bbox", "-f", p, "-l", p, pdf, scratch}, scratch + ".err") != 0) return {};
  const std::string html = crv::mail::testing::slurp(scratch);
  static const std::regex re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  const auto mils = [](const std::string& points) { return static_cast<int>(std::lround(std::stod(points) * 1000 / 72)); };
  std::vector<PageWord> all;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    all.push_back({m[5], mils(m[1]), mils(m[2]), mils(m[3]), mils(m[4])});
  }
  return all;
}

// The first word with this text; a word of no text when there is none.
inline PageWord findWord(const std::vector<PageWord>& words, const std::string& text, int nth = 1) {
  for (const PageWord& w : words)
    if (w.text == text && --nth == 0) return w;
  return {};
}

}  // namespace printtest
