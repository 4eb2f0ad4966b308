#include "orders/tests/page_check.h"

#include <algorithm>
#include <variant>

#include "frame/reportrun.h"
#include "platform/report/render.h"

namespace ordertest {

namespace {

using namespace crv;
using report::HAlign;
using report::Rect;

// Room for rounding: a thousandth of an inch either way is no fault a reader can see.
constexpr int32_t kSlack = 5;

std::string shownText(const std::string& s) { return "\"" + s.substr(0, 40) + "\""; }

// Where a text's ink lies: its measured width placed in its box as the text is aligned, its
// lines' height from the box's top (a box lower than that shows only what it holds).
Rect inkOf(const report::TextItem& t, report::TextMeasure& m) {
  const int32_t w = t.wrap && t.box.w > 0 ? std::min(m.width(t.font, t.text), t.box.w) : m.width(t.font, t.text);
  const int32_t shown = t.box.w > 0 ? std::min(w, t.box.w) : w;
  int32_t x = t.box.x;
  switch (t.align) {
    case HAlign::Left: x = t.box.x + t.alignOffset; break;
    case HAlign::Right:
    case HAlign::Decimal: x = (t.box.w > 0 ? t.box.x + t.box.w : t.box.x) - shown - t.alignOffset; break;
    case HAlign::Centre: x = (t.box.w > 0 ? t.box.x + (t.box.w - shown) / 2 : t.box.x - shown / 2) + t.alignOffset; break;
  }
  int32_t h = t.wrap && t.box.w > 0 ? m.height(t.font, t.text, t.box.w) : m.lineHeight(t.font);
  if (t.box.h > 0) h = std::min(h, t.box.h);
  return Rect{x, t.box.y, shown, h};
}

bool overlap(const Rect& a, const Rect& b) {
  const int32_t w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const int32_t h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > kSlack && h > kSlack;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; }

}  // namespace

std::vector<std::string> pageFaults(const report::Page& page) {
  static thread_local report::TextMeasure measure;
  std::vector<std::string> out;
  const auto offPage = [&](const Rect& r) {
    return r.x < -kSlack || r.y < -kSlack || r.x + r.w > page.width + kSlack || r.y + r.h > page.height + kSlack;
  };
  std::vector<std::pair<Rect, std::string>> inks;
  for (const report::Item& item : page.items) {
    if (const auto* l = std::get_if<report::LineItem>(&item)) {
      if (l->x1 != l->x2 && l->y1 != l->y2)
        out.push_back("slanted rule from (" + std::to_string(l->x1) + ", " + std::to_string(l->y1) + ") to (" +
                      std::to_string(l->x2) + ", " + std::to_string(l->y2) + ")");
      if (offPage(Rect{std::min(l->x1, l->x2), std::min(l->y1, l->y2), std::abs(l->x2 - l->x1), std::abs(l->y2 - l->y1)}))
        out.push_back("rule off the page at (" + std::to_string(l->x1) + ", " + std::to_string(l->y1) + ")");
    } else if (const auto* b = std::get_if<report::BoxItem>(&item)) {
      if (offPage(b->box)) out.push_back("box off the page at (" + std::to_string(b->box.x) + ", " + std::to_string(b->box.y) + ")");
    } else if (const auto* t = std::get_if<report::TextItem>(&item)) {
      if (blank(t->text)) continue;
      const int32_t width = measure.width(t->font, t->text);
      if (!t->wrap && t->box.w > 0 && width > t->box.w + kSlack)
        out.push_back("text " + shownText(t->text) + " " + std::to_string(width) + " wide in a box of " + std::to_string(t->box.w));
      const int32_t line = measure.lineHeight(t->font);
      if (t->box.h > 0 && t->box.h + kSlack < line)
        out.push_back("text " + shownText(t->text) + " in a box " + std::to_string(t->box.h) + " high under a font " +
                      std::to_string(line) + " high");
      if (t->wrap && t->box.w > 0 && t->box.h > 0 && measure.height(t->font, t->text, t->box.w) > t->box.h + kSlack)
        out.push_back("text " + shownText(t->text) + " wraps past its box");
      const Rect ink = inkOf(*t, measure);
      if (offPage(ink)) out.push_back("text " + shownText(t->text) + " off the page");
      inks.emplace_back(ink, t->text);
    }
  }
  for (std::size_t i = 0; i < inks.size(); ++i)
    for (std::size_t j = i + 1; j < inks.size(); ++j)
      if (overlap(inks[i].first, inks[j].first))
        out.push_back("text " + shownText(inks[i].second) + " over text " + shownText(inks[j].second));
  return out;
}

PageCheck::PageCheck() : saved_(preview::reportRunServices()) {
  preview::ReportRunServices s = saved_.output ? saved_ : ar::moduleReportRunServices();
  const auto passOn = s.output;
  s.output = [this, passOn](preview::ReportRunFrame& run, const std::vector<std::string>& files) {
    take(run.procedureName(), files);
    if (passOn) passOn(run, files);
  };
  preview::setReportRunServices(s);
}

PageCheck::~PageCheck() { preview::setReportRunServices(saved_); }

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
