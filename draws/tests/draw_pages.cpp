/*
 * Catches the pages of report runs so that tests can examine what was drawn. While a CapturedPages
 * object lives, its output hook passes each run to the module's own output and then reads the page
 * files into `pages`. The destructor reinstalls the module's services and restores the page check
 * setting. The remaining helpers search a single page for texts and for lines that cut through
 * them.
 */
#include "draws/tests/draw_pages.h"

#include <algorithm>
#include <cstdlib>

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
  // The hook keeps `this`, so the object must stay in place until its destructor has replaced the
  // services.
  s.output = [this, output](preview::ReportRunFrame& run, const std::vector<std::string>& files) {
    if (output) output(run, files);
    for (const std::string& file : files) {
      report::Page p;
      // A file that cannot be read is skipped, so `pages` may hold fewer pages than the run had
      // files.
      if (!report::readPageFile(file, p)) continue;
      // DRAW_PAGES_PNG names a folder where each page caught is also kept as a picture.
      if (const char* keep = std::getenv("DRAW_PAGES_PNG"))
        report::renderPng(p, 1.0, std::string(keep) + "/page" + std::to_string(++shown_) + ".png");
      pages.push_back(std::move(p));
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

std::string CapturedPages::text(const report::Page& page) {
  std::string out;
  for (const report::Item& item : page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item)) out += t->text + "\n";
  return out;
}

// Answers the x of each visible vertical line that crosses the item's text. Blanks at either end
// are not counted as text, and a text of blanks alone gives an empty result.
std::vector<int32_t> CapturedPages::rulesThrough(const report::Page& page, const report::TextItem& item) {
  report::TextMeasure measure;
  std::string shown = item.text;
  const std::size_t first = shown.find_first_not_of(' '), last = shown.find_last_not_of(' ');
  if (first == std::string::npos) return {};
  const int32_t width = measure.width(item.font, shown.substr(first, last - first + 1));
  const int32_t lead = measure.width(item.font, shown.substr(0, first));
  const int32_t whole = measure.width(item.font, shown);
  int32_t x0 = item.box.x + item.alignOffset + lead;
  if (item.align == report::HAlign::Right) x0 = item.box.x + item.box.w - item.alignOffset - whole + lead;
  if (item.align == report::HAlign::Centre) x0 = item.box.x + (item.box.w - whole) / 2 + item.alignOffset + lead;
  // A wrapped text fills its box's width at most, down its box.
  const int32_t x1 = x0 + (item.wrap ? std::min(width, item.box.w) : width), y0 = item.box.y,
                y1 = item.box.y + (item.wrap ? item.box.h : measure.lineHeight(item.font));
  std::vector<int32_t> out;
  for (const report::Item& i : page.items) {
    const auto* l = std::get_if<report::LineItem>(&i);
    if (!l || l->x1 != l->x2 || l->pen.style == report::PenStyle::None) continue;
    const int32_t top = std::min(l->y1, l->y2), foot = std::max(l->y1, l->y2);
    // The comparisons are strict, so touching is not crossing: for text from 100 to 150, a line at
    // 120 counts but one at 100 or 150 does not.
    if (l->x1 > x0 && l->x1 < x1 && top < y1 && foot > y0) out.push_back(l->x1);
  }
  return out;
}

}  // namespace drawtest
