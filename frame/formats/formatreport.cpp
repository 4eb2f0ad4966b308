/*
 * Runs a report body over the one saved format whose id stands in ReportFilter. The constructor
 * reads that id and narrows the ARLIMITS view to it, so ReportFilter must be set before the object
 * is made; later changes to it have no effect on this run. RunFormat sets the output options and
 * starts the run, and TakeRecord hands the matching row to body(). The layout helpers place
 * controls whose content comes from callbacks.
 */
#include "frame/formats/formatreport.h"
#include "frame/userfiles.h"

#include <cstdlib>
#include <filesystem>

#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar::analysis {

// A filter that is empty or does not start with a number gives 0.
Long reportFilterId() { return static_cast<Long>(std::atol(ReportFilter.clip().c_str())); }

FormatReport::FormatReport(std::string procedure, report::Report& r, std::string progressWindow)
    : ReportFrame(std::move(procedure), r), limitId_(reportFilterId()), view_(ARLIMITS) {
  // Only the format asked for is read: the other formats would be passed over anyway.
  view_.setOrder(ARL.KEYLIMITID);
  view_.addRange(ARL.LimitID, static_cast<long long>(limitId_));
  SetView(view_);
  primaryTableName = "ARLimits";
  progressId = std::move(progressWindow);
}

void FormatReport::TakeRecord() {
  if (ARL.LimitID == limitId_) body();
}

int FormatReport::RunFormat(const std::string& pdfFile, bool exports) {
  // Both output settings must be in place before Run() starts.
  output.offerExport = exports;
  // Each user's prints go to the user's own folder, so two clerks never share one file.
  output.pdfFile = userOutputFile(std::filesystem::path(pdfFile).filename().string());
  return Run();
}

report::Control& FormatReport::text(report::Id band, int32_t x, int32_t w, std::function<Value()> f, int32_t y) {
  return report().addString(band, "", {x, y, w, 150}, "", fn(std::move(f)));
}

report::Control& FormatReport::lent(report::Id band, int32_t x, int32_t w, std::function<std::string_view()> f,
                                    int32_t y) {
  return report().addString(band, "", {x, y, w, 150}, "", lentText(std::move(f)));
}

report::Control& FormatReport::amount(report::Id band, int32_t x, int32_t w, const char* picture,
                                      std::function<Value()> f, int32_t y) {
  report::Control& c = report().addString(band, "", {x, y, w, 150}, picture, fn(std::move(f)));
  c.align = report::HAlign::Right;
  return c;
}

// Text i goes to column i / 4 and row i % 4, so i = 6 lands at x = width / 3, y = 2 * step.
// Positions past the end of `lines` print empty text. The callbacks hold `lines` by reference, so
// the vector must live until the report has run.
void FormatReport::limitColumns(report::Id footer, int32_t width, const std::vector<std::string>& lines, int32_t step) {
  for (int i = 0; i < 12; ++i)
    text(footer, (i / 4) * (width / 3), width / 3 - 50, [&lines, i] {
      return Value(i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : std::string());
    }, (i % 4) * step);
}

}  // namespace crv::ar::analysis
