#include "draws/tests/draw_pages.h"

#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/report/pagecheck.h"
#include "platform/report/render.h"

namespace drawtest {

using namespace crv;

CapturedPages::CapturedPages() : checkWasOn_(report::pageCheckEnabled()) {
  report::setPageCheck(true);
  preview::ReportRunServices s = ar::moduleReportRunServices();
  const auto output = s.output;
  s.output = [this, output](preview::ReportRunFrame& run, const std::vector<std::string>& files) {
    if (output) output(run, files);
    for (const std::string& file : files) {
      report::Page p;
      if (report::readPageFile(file, p)) pages.push_back(std::move(p));
    }
  };
  preview::setReportRunServices(s);
}

CapturedPages::~CapturedPages() {
  ar::installModuleReportRun();
  report::setPageCheck(checkWasOn_);
}

std::vector<report::TextItem> CapturedPages::texts(const report::Page& page, const std::string& text) {
  std::vector<report::TextItem> out;
  for (const report::Item& item : page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item); t && t->text == text) out.push_back(*t);
  return out;
}

}  // namespace drawtest
