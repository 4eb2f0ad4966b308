#pragma once
// A printed order document's pages as the customer sees them. While a PageCheck lives, the
// shared page check (platform/report/pagecheck.h) runs over every page a report run
// finishes, band by band, and every report the module runs hands its pages here on their way
// to the usual output (preview, PDF, e-mail); faults() then checks each kept page whole, so a
// text of one band over a text of another shows too.
#include <string>
#include <vector>

#include "platform/components/preview/reportrun.h"
#include "platform/report/pagefile.h"

namespace ordertest {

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
  bool checkWasOn_ = false;
  std::vector<Printed> pages_;
};

}  // namespace ordertest
