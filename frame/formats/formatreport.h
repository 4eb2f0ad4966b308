#pragma once
// The run of an analysis report over one saved format: the module's report frame reading the
// ARLIMITS row whose id the caller handed over in ReportFilter, the report's body run on that
// row, and the small layout helpers the reports' bands are built with.
#include <cstdint>
#include <functional>
#include <string>

#include "frame/reportrun.h"
#include "platform/db/view.h"
#include "platform/report/report.h"
#include "platform/runtime/types.h"
#include "platform/runtime/value.h"

namespace crv::ar::analysis {

// The format id in ReportFilter (its decimal digits).
Long reportFilterId();

class FormatReport : public ReportFrame {
 public:
  // `procedure` names the run; `progressWindow` is its progress window's layout id.
  FormatReport(std::string procedure, report::Report& r, std::string progressWindow);
  void TakeRecord() override;
  // Runs the report with its PDF under `pdfFile` (in the data folder) and the export offered
  // when `exports`.
  int RunFormat(const std::string& pdfFile, bool exports);

 protected:
  // The report body, on the format row in the ARLIMITS buffer.
  virtual void body() = 0;

  static report::Source fn(std::function<Value()> f) { return report::Source::function(std::move(f)); }
  report::Control& text(report::Id band, int32_t x, int32_t w, std::function<Value()> f, int32_t y = 0);
  // A text (a title) in a larger font than text()'s line was made for: one line of that font
  // high, so its descenders print.
  static report::Control& inFont(report::Control& c, const report::Font& font) {
    c.font = font;
    c.at.h = report::AutoSize;
    return c;
  }
  // The report's own font at another size (a total's figures, a size below its lines').
  report::Font defaultFontAt(double size) {
    report::Font f = report().defaultFont;
    f.size = size;
    return f;
  }
  // A text the report keeps unchanged while its band prints (a walked line's): laid out
  // without being copied into a value first.
  static report::Source lentText(std::function<std::string_view()> f) { return report::Source::view(std::move(f)); }
  report::Control& lent(report::Id band, int32_t x, int32_t w, std::function<std::string_view()> f, int32_t y = 0);
  // A right-aligned amount in `picture`.
  report::Control& amount(report::Id band, int32_t x, int32_t w, const char* picture, std::function<Value()> f,
                          int32_t y = 0);
  // Twelve limit texts in three columns of four from `y` of the footer, rows `step` apart.
  void limitColumns(report::Id footer, int32_t width, const std::vector<std::string>& lines, int32_t step);

 private:
  Long limitId_;
  db::View view_;
};

}  // namespace crv::ar::analysis
