#pragma once
// What a printed order document's pages are checked for, page file by page file, as the
// customer would see them: every rule level or plumb, every text inside its box (no wider
// than it, no box lower than its font) and inside the page, and no two texts of a page on
// top of each other. While a PageCheck lives, every report the module runs hands its pages
// here on their way to the usual output (preview, PDF, e-mail).
#include <string>
#include <vector>

#include "platform/components/preview/reportrun.h"
#include "platform/report/pagefile.h"

namespace ordertest {

// The faults of one page, each a line naming the item ("text \"SHIP VIA\" 812 wide in a box
// of 760"); none: the page is sound.
std::vector<std::string> pageFaults(const crv::report::Page& page);

class PageCheck {
 public:
  PageCheck();
  ~PageCheck();
  PageCheck(const PageCheck&) = delete;
  PageCheck& operator=(const PageCheck&) = delete;

  // The pages printed so far, in order, with the name of their report.
  struct Printed {
    std::string report;
    crv::report::Page page;
  };
  const std::vector<Printed>& pages() const { return pages_; }
  // Every fault of every page printed so far, each line led by the report and page number.
  std::vector<std::string> faults() const;
  // Pages that reached the check another way (a run with an output of its own).
  void take(const std::string& name, const std::vector<std::string>& files);

 private:
  crv::preview::ReportRunServices saved_;
  std::vector<Printed> pages_;
};

}  // namespace ordertest
