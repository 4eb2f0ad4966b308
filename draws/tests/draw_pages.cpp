#include "draws/tests/draw_pages.h"

#include <algorithm>
#include <memory>

#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/report/render.h"

namespace drawtest {

using namespace crv;

CapturedPages::CapturedPages() {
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

CapturedPages::~CapturedPages() { ar::installModuleReportRun(); }

std::vector<report::TextItem> CapturedPages::texts(const report::Page& page, const std::string& text) {
  std::vector<report::TextItem> out;
  for (const report::Item& item : page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item); t && t->text == text) out.push_back(*t);
  return out;
}

namespace {

std::string where(const report::Rect& r) {
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + ")";
}

bool blank(const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; }

}  // namespace

std::vector<std::string> pageFaults(const report::Page& page, int margin) {
  std::vector<std::string> faults;
  thread_local report::TextMeasure measure;
  const auto inside = [&](int x1, int y1, int x2, int y2, const std::string& what) {
    if (std::min(x1, x2) < margin || std::min(y1, y2) < margin || std::max(x1, x2) > page.width - margin ||
        std::max(y1, y2) > page.height - margin)
      faults.push_back(what + " outside the printable area");
  };
  std::vector<const report::TextItem*> texts;
  for (const report::Item& item : page.items) {
    if (const auto* l = std::get_if<report::LineItem>(&item)) {
      const std::string what = "rule (" + std::to_string(l->x1) + "," + std::to_string(l->y1) + ")-(" +
                               std::to_string(l->x2) + "," + std::to_string(l->y2) + ")";
      if (l->x1 != l->x2 && l->y1 != l->y2) faults.push_back(what + " is slanted");
      inside(l->x1, l->y1, l->x2, l->y2, what);
    } else if (const auto* t = std::get_if<report::TextItem>(&item)) {
      if (blank(t->text)) continue;
      const std::string what = "\"" + t->text + "\" " + where(t->box);
      const int32_t lineHeight = measure.lineHeight(t->font);
      if (t->box.w > 0) {
        const int32_t high = t->wrap ? measure.height(t->font, t->text, t->box.w) : lineHeight;
        if (!t->wrap && measure.width(t->font, t->text) > t->box.w) faults.push_back(what + " is wider than its box");
        if (t->box.h > 0 && high > t->box.h + 10) faults.push_back(what + " is lower than its text");
      }
      inside(t->box.x, t->box.y, t->box.x + t->box.w, t->box.y + std::max(t->box.h, lineHeight), what);
      texts.push_back(t);
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const report::Rect& a = texts[i]->box;
      const report::Rect& b = texts[j]->box;
      if (a.w == 0 || b.w == 0) continue;
      const int32_t w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
      const int32_t h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
      if (w > 10 && h > 10)
        faults.push_back("\"" + texts[i]->text + "\" " + where(a) + " and \"" + texts[j]->text + "\" " + where(b) +
                         " overlap");
    }
  return faults;
}

}  // namespace drawtest
