/*
 * Collects the pages of finished report runs by putting its own output function before the usual
 * one. The constructor saves the services and the check setting, and the destructor puts both
 * back, so several of these objects must end in reverse order.
 */
#include "orders/tests/page_check.h"

#include "frame/reportrun.h"
#include "platform/report/pagecheck.h"
#include "platform/report/render.h"

namespace ordertest {

using namespace crv;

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
    // A file that cannot be read as a page is left out without a word.
    if (report::readPageFile(file, p)) pages_.push_back({name, std::move(p)});
  }
}

std::vector<std::string> PageCheck::faults() const {
  std::vector<std::string> out;
  // Pages are numbered across all reports kept: after a two-page report the next one starts at
  // page 3.
  for (std::size_t i = 0; i < pages_.size(); ++i)
    for (const std::string& f : report::pageFaultLines(pages_[i].page))
      out.push_back(pages_[i].report + " page " + std::to_string(i + 1) + ": " + f);
  return out;
}

}  // namespace ordertest
