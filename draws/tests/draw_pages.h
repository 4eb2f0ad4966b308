#pragma once
// The pages the draw prints hand to their output, caught as laid out, and what is wrong with
// one as a reader of the paper would see it: a rule neither level nor upright, a text wider
// than its box or a box lower than its font, two texts over each other, anything off the page.
#include <string>
#include <vector>

#include "platform/report/pagefile.h"

namespace drawtest {

// While alive, every report run's pages are kept here (after the module's own output has
// numbered them), in print order.
class CapturedPages {
 public:
  CapturedPages();
  ~CapturedPages();
  CapturedPages(const CapturedPages&) = delete;
  CapturedPages& operator=(const CapturedPages&) = delete;
  std::vector<crv::report::Page> pages;
  // The text items of a page whose text is `text`.
  static std::vector<crv::report::TextItem> texts(const crv::report::Page& page, const std::string& text);
};

// One line per fault of the page, empty for a sound page. `margin` is the printable area's
// distance from each edge.
std::vector<std::string> pageFaults(const crv::report::Page& page, int margin = 250);

}  // namespace drawtest
