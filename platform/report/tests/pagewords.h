#pragma once
// The words of a printed page with where they stand, read back from the real PDF with
// pdftotext: for the tests that check where a figure prints against its caption, a column or
// a drawn form. What any page must hold (rules square, texts in their boxes and clear of each
// other, everything where the printer reaches) is the page check's (platform/report/pagecheck.h),
// which every report run passes its pages through; these words are for what only the
// document's own layout knows.
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "platform/report/tests/shellrun.h"

namespace crv::report::testkit {

// A word and its box, in thousandths of an inch from the page's top left corner.
struct PageWord {
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;
  int middle() const { return (top + bottom) / 2; }
};

// Every word of page `page` of `pdf`, in reading order (none when the file cannot be read).
inline std::vector<PageWord> pageWords(const std::string& pdf, int page = 1) {
  const std::string p = std::to_string(page);
  const std::string html = run("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' -");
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

// The nth word with this text; a word of no text when there is none.
inline PageWord findWord(const std::vector<PageWord>& words, const std::string& text, int nth = 1) {
  for (const PageWord& w : words)
    if (w.text == text && --nth == 0) return w;
  return {};
}

// The first word of page `page` with this text.
inline PageWord wordOf(const std::string& pdf, const std::string& text, int page = 1) {
  return findWord(pageWords(pdf, page), text);
}

}  // namespace crv::report::testkit
