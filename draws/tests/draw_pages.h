#pragma once
// The pages the draw prints hand to their output, caught as laid out. While they are caught
// the shared page check (platform/report/pagecheck.h) runs over every page a report run
// finishes, band by band; report::pageFaultLines() checks a caught page whole, so a text of
// one band over a text of another shows too.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/pagefile.h"

namespace drawtest {

// While alive, every report run's pages are kept here (after the module's own output has
// numbered them), in print order, and every page is checked as it is finished.
class CapturedPages {
 public:
  CapturedPages();
  ~CapturedPages();
  CapturedPages(const CapturedPages&) = delete;
  CapturedPages& operator=(const CapturedPages&) = delete;
  std::vector<crv::report::Page> pages;
  // The text items of a page whose text is `text`.
  static std::vector<crv::report::TextItem> texts(const crv::report::Page& page, const std::string& text);
  // Every text of the page, in print order, one a line.
  static std::string text(const crv::report::Page& page);
  // The upright rules of the page that run through the letters of `item` (its ink, as the
  // page check measures it, not its box): their x positions.
  static std::vector<int32_t> rulesThrough(const crv::report::Page& page, const crv::report::TextItem& item);

 private:
  bool checkWasOn_ = false;
  int shown_ = 0;
};

}  // namespace drawtest
