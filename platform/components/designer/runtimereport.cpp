/*
 * Turns a form of positioned bands into a report and prints rows through it, the rows coming from
 * hooks a subclass supplies. LoadReport fills form_, buildReport translates it into report_ and
 * compiled_, and ProcessData then walks the rows and decides which bands print. Field and text
 * values are not passed along: their expressions read the bound names when a band is printed, so
 * the buffers must hold the right row at each PRINT. Each ProcessData call rebuilds the report and
 * replaces the page files in pages_.
 */
#include "platform/components/designer/runtimereport.h"

#include <cstdlib>
#include <deque>

#include "platform/components/preview/printpreview.h"
#include "platform/report/layout.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/files.h"

namespace crv::designer {

std::string NLS(std::string_view, std::string_view, std::string_view, std::string_view englishText) {
  return std::string(englishText);
}

namespace {
std::string clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}
}  // namespace

std::string fullFileName(std::string_view searchPath, std::string_view fileName) {
  const std::string path = clipped(searchPath), name = clipped(fileName);
  if (name.empty()) return {};
  if (path.empty()) return name;
  if (path.back() == '\\' || path.back() == '/') return path + name;
  return path + "\\" + name;
}

// Text after the last "|" is not an item, and a final group of fewer than five items is dropped.
// For example "Item shown|5|2|Item|@s20|" gives five items and so one entry, of kind 5 and level
// 2.
std::vector<TreeEntry> parseFieldTree(std::string_view text) {
  std::vector<std::string> items;
  std::string cur;
  for (char c : text) {
    if (c == '|') {
      items.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  std::vector<TreeEntry> out;
  for (std::size_t i = 0; i + 5 <= items.size(); i += 5) {
    TreeEntry e;
    e.shown = items[i];
    e.kind = std::atoi(items[i + 1].c_str());
    e.level = std::atoi(items[i + 2].c_str());
    e.name = items[i + 3];
    e.picture = items[i + 4];
    out.push_back(std::move(e));
  }
  return out;
}

// ---- the engine ----------------------------------------------------------------------------

struct CRuntimeReport::Compiled {
  // A deque because appending leaves references to earlier elements valid; the sources built in
  // buildReport keep such references while more expressions are added.
  std::deque<Expression> expressions;  // referred to by the controls' sources
  // A form may hold several bands of one kind (two titles, two headers of one group …): each
  // prints, in the order the form lists them.
  std::vector<report::Id> titles, summaries;
  std::vector<report::Id> details;
  struct Group {
    Expression by;
    std::vector<report::Id> headers, footers;
    // The group's value when its header last printed, against which ProcessData compares the next
    // row.
    std::string last;
  };
  std::vector<Group> groups;  // outer first
};

CRuntimeReport::CRuntimeReport() = default;

CRuntimeReport::~CRuntimeReport() { removePages(); }

void CRuntimeReport::removePages() {
  for (const auto& p : pages_) REMOVE(p);
  // Emptied so that a later call, from the next run or the destructor, does not remove the same
  // names again.
  pages_.clear();
}

bool CRuntimeReport::LoadReport() {
  lastError_.clear();
  // Named by a user or a record: only a form of the company is read, and every refusal reads alike.
  std::optional<CompanyForm> f = companyForm(FullFileName);
  if (!f) {
    lastError_ = formRefusal(FullFileName);
    return false;
  }
  // Reached only once the form is accepted, so a refusal leaves the previous form and the public
  // settings as they were.
  form_ = std::move(f->form);
  if (!form_.reportType.empty()) ReportType = form_.reportType;
  ReportName = form_.reportName;
  Filter = form_.filter;
  Order = form_.order;
  Copies = form_.copies;
  return true;
}

bool CRuntimeReport::SaveReport() {
  form_.reportType = ReportType.substr(0, 32);
  form_.reportName = ReportName.substr(0, 64);
  form_.filter = Filter;
  form_.order = Order;
  form_.copies = Copies < 1 ? 1 : Copies;
  lastError_.clear();
  // Only ever a form of the forms folder, under the name FullFileName ends in.
  const std::string folder = formsFolder();
  const std::string mapped = mapPath(FullFileName);
  const auto cut = mapped.find_last_of('/');
  const NamedFileRule rule = formFileRule(form_.reportType);
  const NamedFile file = nameFileIn(folder, cut == std::string::npos ? mapped : mapped.substr(cut + 1), rule);
  if (!writeNamedFile(folder, file, form_.toText(), rule, lastError_)) return false;
  // Changed only after the write succeeded; a failed save keeps the name the caller gave.
  FullFileName = file.path;
  return true;
}

void CRuntimeReport::buildReport() {
  // The old report is dropped before the old expressions, because its sources refer to them.
  report_ = report::Report();
  compiled_ = std::make_unique<Compiled>();
  Compiled& c = *compiled_;
  if (!report_.setPaper(form_.paper)) report_.setPaper(report::paper::Letter);
  if (form_.landscape) report_.setOrientation(report::Orientation::Landscape);
  report_.copies = Copies < 1 ? 1 : Copies;
  report_.title = ReportName.empty() ? ReportType : ReportName;
  // Read after paper and orientation are set, since the areas below are derived from these sizes.
  const int32_t pw = report_.pageWidth(), ph = report_.pageHeight();
  const int32_t width = pw - form_.marginLeft - form_.marginRight;
  // The page header bands stand one under the other at the top of each page, the page footer
  // bands likewise at its foot: a second one the user added prints below the first.
  auto heightOf = [&](BandKind kind) {
    int32_t h = 0;
    for (const FormBand& b : form_.bands) {
      if (b.kind == kind) h += b.height;
    }
    return h;
  };
  const int32_t hh = heightOf(BandKind::PageHeader), fh = heightOf(BandKind::PageFooter);

  auto addObjects = [&](report::Id band, const FormBand& b, int32_t down = 0) {
    // Each object is copied, so shifting it down for a stacked band does not alter the form that
    // SaveReport writes.
    for (FormObject o : b.objects) {
      o.at.y += down;
      switch (o.kind) {
        case ObjectKind::Field:
        case ObjectKind::Text: {
          Expression& e = c.expressions.emplace_back(parseExpression(o.expression));
          auto src = report::Source::function([this, &e]() -> Value {
            // An expression that does not parse, or fails on this row, prints as blank and the run
            // goes on.
            if (!e.ok()) return Value("");
            Value v = evaluate(e);
            if (ERRORCODE() != 0) return Value("");
            v.own();
            if (v.isText()) printed_.push_back(std::string(v.text()));
            return v;
          });
          report::Control& ctl = o.kind == ObjectKind::Field
                                     ? report_.addString(band, o.name, o.at, o.picture, std::move(src))
                                     : report_.addText(band, o.name, o.at, std::move(src));
          ctl.font = o.font;
          ctl.align = o.align;
          break;
        }
        case ObjectKind::Label: {
          report::Control& ctl = report_.addLabel(band, o.at, o.expression);
          ctl.font = o.font;
          ctl.align = o.align;
          printed_.push_back(o.expression);
          break;
        }
        case ObjectKind::Box:
          report_.addBox(band, o.at, report::Pen{o.penWidth});
          break;
        case ObjectKind::Line: {
          // The designer keeps a line as its box: flat or upright is a rule, anything else was
          // drawn slanted by the person who laid the form out.
          const report::Point from{o.at.x, o.at.y};
          const report::Pen pen{o.penWidth};
          if (o.at.h == 0) {
            report_.addHRule(band, from, o.at.w, pen);
          } else if (o.at.w == 0) {
            report_.addVRule(band, from, o.at.h, pen);
          } else {
            report_.addLine(band, from, report::Point{o.at.x + o.at.w, o.at.y + o.at.h}, pen);
          }
          break;
        }
        case ObjectKind::Image:
          report_.addImage(band, o.name, o.at, companyPicture(o.expression));
          break;
      }
    }
  };

  auto addStacked = [&](report::Id band, BandKind kind) {
    int32_t down = 0;
    for (const FormBand& b : form_.bands) {
      if (b.kind != kind) continue;
      // With header bands 300 and 250 high, the first is placed at 0 and the second's objects move
      // down by 300, filling an area of 550.
      addObjects(band, b, down);
      down += b.height;
    }
  };
  if (form_.band(BandKind::PageHeader)) {
    addStacked(report_.setHeader(report::Rect{form_.marginLeft, form_.marginTop, width, hh}), BandKind::PageHeader);
  }
  if (form_.band(BandKind::PageFooter)) {
    addStacked(report_.setFooter(report::Rect{form_.marginLeft, ph - form_.marginBottom - fh, width, fh}),
               BandKind::PageFooter);
  }
  // What is left between header and footer. With a page 11000 high, margins of 500, headers of 550
  // and footers of 400, it starts at 1050 and is 9050 high, ending at 10100 where the footer
  // begins.
  report_.setDetailArea(
      report::Rect{form_.marginLeft, form_.marginTop + hh, width, ph - form_.marginTop - form_.marginBottom - hh - fh});
  int n = 0;
  for (const FormBand& b : form_.bands) {
    if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) continue;
    // The counter rises only for unnamed bands, which become band1, band2 and so on.
    const report::Id id = report_.addDetail(b.name.empty() ? "band" + std::to_string(++n) : b.name, b.height);
    addObjects(id, b);
    if (b.newPage) report_.setPageBefore(id, true);
    switch (b.kind) {
      case BandKind::Title:
        c.titles.push_back(id);
        break;
      case BandKind::Summary:
        c.summaries.push_back(id);
        break;
      case BandKind::Detail:
        c.details.push_back(id);
        break;
      case BandKind::GroupHeader:
      case BandKind::GroupFooter: {
        Compiled::Group* g = nullptr;
        // Header and footer bands belong to one group when their groupBy texts are identical.
        // Groups nest in the order the form first mentions them.
        for (auto& existing : c.groups) {
          if (existing.by.text() == b.groupBy) g = &existing;
        }
        if (!g) {
          c.groups.push_back({parseExpression(b.groupBy), {}, {}, {}});
          g = &c.groups.back();
        }
        (b.kind == BandKind::GroupHeader ? g->headers : g->footers).push_back(id);
        break;
      }
      default:
        break;
    }
  }
}

int CRuntimeReport::ProcessData(std::int64_t recordsToProcess) {
  removePages();
  // Must come before buildReport, which already records the label texts.
  printed_.clear();
  recordsRead_ = 0;
  recordsToProcess_ = recordsToProcess;
  CompletionValue = 2;
  buildReport();
  Compiled& c = *compiled_;
  // Runs after buildReport, which resets report_, and before the run starts, so changes the hook
  // makes through EngineReport() are kept.
  ReportStart();
  report::ReportRun run(report_);
  auto groupValue = [](Compiled::Group& g) {
    if (!g.by.ok()) return std::string();
    Value v = evaluate(g.by);
    return ERRORCODE() == 0 ? v.toString() : std::string();
  };
  if (OpenView()) {
    while (NextRecord() == 0) {
      // Comes before anything is printed, because RestoreRecord below returns to this copy.
      SaveRecord();
      const bool first = recordsRead_ == 0;
      ++recordsRead_;
      if (first) {
        for (report::Id t : c.titles) run.PRINT(t);
      }
      // The index of the outermost group whose value changed; the group count means none did. With
      // one group and customers Acme, Acme, Zenith it is 0, 1, 0: the first row opens Acme, the
      // second prints details only, the third closes Acme and opens Zenith.
      std::size_t changed = c.groups.size();
      std::vector<std::string> values;
      for (std::size_t i = 0; i < c.groups.size(); ++i) {
        values.push_back(groupValue(c.groups[i]));
        if (changed == c.groups.size() && (first || values[i] != c.groups[i].last)) changed = i;
      }
      if (!first && changed < c.groups.size()) {
        // The closing footers belong to the row before, so its values go back into the buffers
        // first. They print from the innermost group outwards: with three groups and changed at 1,
        // group 2 and then group 1.
        RestorePrevious();
        for (std::size_t i = c.groups.size(); i-- > changed;) {
          for (report::Id f : c.groups[i].footers) run.PRINT(f);
        }
        // Without this the new headers and details would print the previous row's values.
        RestoreRecord();
      }
      for (std::size_t i = changed; i < c.groups.size(); ++i) {
        c.groups[i].last = values[i];
        for (report::Id h : c.groups[i].headers) run.PRINT(h);
      }
      for (report::Id d : c.details) run.PRINT(d);
    }
    CloseView();
  }
  if (recordsRead_ > 0) {
    // The read that ended the loop may have overwritten the buffers; the last footers and the
    // summary need the last accepted row.
    RestoreRecord();
    for (std::size_t i = c.groups.size(); i-- > 0;) {
      for (report::Id f : c.groups[i].footers) run.PRINT(f);
    }
    for (report::Id t : c.summaries) run.PRINT(t);
  }
  run.close();
  pages_ = run.takePages();
  if (!run.ok()) lastError_ = run.error();
  if (!pages_.empty()) CompletionValue = 1;
  Preview(pages_);
  ReportEnd();
  return CompletionValue;
}

void CRuntimeReport::Preview(std::vector<std::string>& pages) {
  if (pages.empty()) return;
  preview::PreviewOptions options;
  if (preview::PRINTPREVIEW(pages, report_, options) == 1) {
    // The copies are worked out on a separate list, so pages_ still holds the names removePages
    // has to delete.
    std::vector<std::string> list = pages;
    preview::HANDLECOPIES(list, report_.copies, report_.collate);
    preview::FlushPreview(list, report_);
  }
}

}  // namespace crv::designer
