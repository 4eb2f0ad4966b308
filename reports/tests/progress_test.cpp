// What the progress window of each analysis report shows once its format row is read: the
// thermometer measured in the format rows' bytes, the count of rows read in place of the
// percent, or no percent line at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/script.h"
#include "reports/analysis/printaraging.h"
#include "reports/analysis/printariproof.h"
#include "reports/analysis/printarjobstatus.h"
#include "reports/analysis/printartax.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

class ReportProgress : public AnalysisCompany {};

TEST_F(ReportProgress, EachReportShowsTheProgressLineOfItsKind) {
  struct Case {
    const char* type;  // the format's report type
    const char* window;
    std::function<void()> report;
    bool hidden;
    const char* line;  // the percent line once the format row is read
    int thermometer;
  };
  // Four format rows of which the report reads its own: a quarter of the table's bytes.
  const Case cases[] = {
      {"P", "P358$PROGRESSWINDOW", [] { PrintARIProof(); }, false, " 25% Completed", 25},
      {"J", "P306$PROGRESSWINDOW", [] { PrintARJobStatus(); }, false, "1  Records Read", 25},
      {"I", "P42$PROGRESSWINDOW", [] { PrintARTax(); }, true, "% Completed", 25},
      {"A", "P218$PROGRESSWINDOW", [] { PrintARAging(); }, false, "  0% Completed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    for (int i = 0; i < 3; ++i) addFormat("A", [] { ARL.ReportFormat = "D"; });
    ReportFilter = std::to_string(addFormat(c.type, [] { ARL.ReportFormat = "D"; }));
    ui::Script s;
    s.expectWindow(c.window)
        .expect("?PROGRESS:PCTTEXT", ui::PROP::Hide, c.hidden ? 1 : 0)
        .expectText("?PROGRESS:PCTTEXT", c.line)
        .expect("?PROGRESS:THERMOMETER", ui::PROP::Progress, c.thermometer)
        .tick();
    ui::runWithScript(s, c.report);
    CLEAR(ARL);
    OPEN(ARLIMITS);
    for (SET(ARL.KEYLIMITID); NEXT(ARLIMITS);) DELETE(ARLIMITS);
  }
}

}  // namespace
}  // namespace crv::ar
