#include "orders/tests/page_check.h"

#include "frame/reportrun.h"
#include "platform/report/pagecheck.h"
#include "platform/report/render.h"

namespace ordertest {

using namespace crv;

std::vector<std::string> pageFaults(const report::Page& page) {
  static thread_local report::TextMeasure measure;
  const report::BandItems whole{0, page.items.size()};
  std::vector<std::string> out;
  for (const report::PageFault& f : report::checkPage(page, measure, {&whole, 1}))
    out.push_back(report::describeFault(page, f));
  return out;
}

PageCheck::PageCheck() : saved_(preview::reportRunServices()), checkWasOn_(report::pageCheckEnabled()) {
  report::setPageCheck(true);
  preview::ReportRunServices s = saved_.output ? saved_ : ar::moduleReportRunServices();
  const auto passOn = s.output;
  s.output = [this, passOn](preview::ReportRunFrame& run, const std::vector<std::string>& files) {
    take(run.procedureName(), files);
    if (passOn) passOn(run, files);
  };
  preview::setReportRunServices(s);
}

PageCheck::~PageCheck() {
  preview::setReportRunServices(saved_);
  report::setPageCheck(checkWasOn_);
}

void PageCheck::take(const std::string& name, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    report::Page p;
    if (report::readPageFile(file, p)) pages_.push_back({name, std::move(p)});
  }
}

std::vector<std::string> PageCheck::faults() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < pages_.size(); ++i)
    for (const std::string& f : pageFaults(pages_[i].page))
      out.push_back(pages_[i].report + " page " + std::to_string(i + 1) + ": " + f);
  return out;
}

}  // namespace ordertest
