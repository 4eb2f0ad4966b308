/*
 * Runs a customer report from its saved format to its last customer, and builds the page that the
 * listings share. The body reads the format, lets the derived report prepare itself in start, then
 * walks the selected customers and passes them one by one to take. The page's controls mostly hold
 * functions rather than text, so the run's date, time and parameter lines are read from the object
 * while bands print. The object must therefore live as long as its report is printing.
 */
#include "reports/customerlists/customerreport.h"

#include <algorithm>

#include "frame/formats/analysiskit.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar::customers {

namespace {

// Three columns by four rows give the footer its twelve places for parameter lines.
constexpr int32_t kLimitColumns[] = {0, 2448, 4948};
constexpr int32_t kLimitRows[] = {0, 156, 313, 469};
// The run's date and time boxes start here at the latest.
constexpr int32_t kDateTimeX = 6500;

}  // namespace

CustomerReport::CustomerReport(std::string procedure, report::Report& r, std::string progressWindow)
    : WalkingReport(std::move(procedure), r, std::move(progressWindow), 4000) {
  countedTable = &ARCUST;
  measuredTable = nullptr;
}

// The format must be read before start, because start and the walk both depend on it.
void CustomerReport::body() {
  format_ = readCustomerFormat(ARL);
  exporting_ = !silent;
  // Date and time are taken once per run, so each page header shows the same moment however long
  // the printing takes.
  runDate_ = TODAY().value;
  runTime_ = CLOCK().value;
  start();
  // The thermometer runs over the customer file from here on.
  db::Connection* c = analysis::openedConnection({ARCUST});
  // The total is the whole customer file, while Advance runs once for each customer that passes
  // the selection, so a narrow format ends well short of it. Without a connection or a count the
  // total is 0.
  RestartProgress(c ? c->queryInt("SELECT count(*) FROM \"ARCUST\"").value_or(0) : 0);
  // The walk captures a copy of the format, so it reads nothing from this object while take is at
  // work on earlier customers.
  walkDocuments(
      {ARCUST, LIMLIST}, [f = format_](const Give& give) { return walkCustomers(f, give); },
      [this](Customer& k) {
        Advance();
        take(k);
      },
      500, "ARCust");
}

void CustomerReport::exportLine(const std::string& line) const {
  if (exporting_) analysis::exportLine(line);
}

// Starts from the default font as it stands at the call, so the report's default must be set
// first, as listingPage does before its first label.
report::Font CustomerReport::font(double size, bool bold) {
  report::Font f = report().defaultFont;
  f.size = size;
  f.bold = bold;
  return f;
}

// The control keeps a reference to the string, not a copy: pass a string that outlives the
// printing, such as a member, and not a temporary.
report::Control& CustomerReport::lentText(report::Id band, std::string name, report::Rect at, const std::string& text,
                                          std::string picture) {
  return report().addString(band, std::move(name), at, std::move(picture),
                            report::Source::view([&text]() -> std::string_view { return text; }));
}

// The lines are moved into the member first and copied to the output from there; after the move
// the argument no longer holds them.
void CustomerReport::setParameterLines(std::vector<std::string> lines) {
  parameters_ = std::move(lines);
  output.parameterLines = parameters_;
}

report::Id CustomerReport::listingPage(const ListingPage& p) {
  report::Report& r = report();
  r.setPaper(report::paper::Letter);
  report::Font narrow;
  narrow.family = "Arial Narrow";
  narrow.size = 8;
  r.defaultFont = narrow;
  r.setDetailArea({500, 1500, 7500, p.bodyHeight});

  const report::Id h = r.setHeader({500, 500, 7500, p.headerHeight});
  r.addString(h, "?COMPANYNAME", {0, 0, 6000, 330}, "@s40",
              report::Source::function([] { return Value(COMPANYNAME.clip()); }))
      .font = font(20);
  r.addLabel(h, {0, 313, 5000, 365}, p.heading).font = font(20);
  // The run's date and time end at the listing's right edge: a box from `dateX` alone is a
  // hair narrower than a two-digit hour ("10:14AM").
  const int32_t dateX = std::min(p.dateX, kDateTimeX);
  // With the default dateX of 7052 the box starts at 6500 and is 7500 - 6500 = 1000 wide.
  report::Control& date =
      r.addString(h, "?REPORTRUNDATE", {dateX, 73, 7500 - dateX, 160}, "",
                  report::Source::function([this] { return Value(FORMAT(static_cast<long>(runDate_), "@D1")); }));
  date.font = font(10);
  date.align = report::HAlign::Right;
  report::Control& time =
      r.addString(h, "?REPORTRUNTIME", {dateX, 208, 7500 - dateX, 160}, "",
                  report::Source::function([this] { return Value(FORMAT(static_cast<long>(runTime_), "@T3")); }));
  time.font = font(10);
  time.align = report::HAlign::Right;

  const report::Id f = r.setFooter({500, p.footerY, 7500, p.footerHeight});
  // Places fill down each column before moving right: i = 5 lands in column 1, row 1, at 2448 by
  // 156, and shows the sixth line.
  for (int i = 0; i < 12; ++i) {
    const auto at = static_cast<std::size_t>(i);
    r.addString(f, "?LIMIT" + std::to_string(i + 1), {kLimitColumns[i / 4], kLimitRows[i % 4], 2400, 150}, "",
                report::Source::view([this, at]() -> std::string_view {
                  // The lookup happens at print time, so lines set after the page was built still
                  // show. Places beyond the last line print empty, and lines after the twelfth
                  // have no place here.
                  return at < parameters_.size() ? std::string_view(parameters_[at]) : std::string_view();
                }));
  }
  r.addLabel(f, {3333, 656, 500, 170}, "Page:").font = font(10);
  r.addPageNumber(f, {3854, 656, 400, 170}, "@N4").font = font(10);
  r.addString(f, "?REPORTFOOTERMESSAGE", {p.messageX, 667, p.messageWidth, 160}, "",
              report::Source::function([] { return Value(REPORTFOOTERMESSAGE.clip()); }));
  return h;
}

// ---- cells ----

std::vector<int> newspaperOrder(int count, int columns) {
  std::vector<int> order;
  // Nothing to print gives an empty order; the test also keeps a column count of 0 from reaching
  // the division below.
  if (count <= 0 || columns <= 0) return order;
  order.reserve(static_cast<std::size_t>(count));
  // Rounds up. Seven entries in three columns need (7 + 2) / 3 = 3 rows, with 7 - 2 * 3 = 1 entry
  // in the last.
  const int rows = (count + columns - 1) / columns;
  const int inLastRow = count - (rows - 1) * columns;
  std::vector<int> start(static_cast<std::size_t>(columns)), size(static_cast<std::size_t>(columns));
  int next = 0;
  // The leftmost columns take the last row's entries. For seven entries in three columns the sizes
  // are 3, 2, 2 and the starts 0, 3, 5.
  for (int k = 0; k < columns; ++k) {
    size[static_cast<std::size_t>(k)] = k < inLastRow ? rows : rows - 1;
    start[static_cast<std::size_t>(k)] = next;
    next += size[static_cast<std::size_t>(k)];
  }
  // Collects row by row and skips columns that have run out, which gives 0 3 5, 1 4 6, 2 for the
  // same seven entries.
  for (int j = 0; j < rows; ++j)
    for (int k = 0; k < columns; ++k)
      if (j < size[static_cast<std::size_t>(k)]) order.push_back(start[static_cast<std::size_t>(k)] + j);
  return order;
}

}  // namespace crv::ar::customers
