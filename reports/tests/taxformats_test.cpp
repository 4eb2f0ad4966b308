// The tax report formats on the shared format list and form: a new format with the tax
// report's defaults, saved, opened again (each form titled for what it does) and printed
// from the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/script.h"
#include "reports/analysis/taxformats.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;
using namespace crv::ui;

class TaxFormats : public AnalysisCompany {};

TEST_F(TaxFormats, ANewFormatIsSavedWithTheTaxDefaultsAndPrintsFromTheList) {
  USERID = "ABC";
  Script s;
  s.expectWindow("A/R Tax Report")
      .press("?Insert")
      .expectWindow("Adding a Tax Report  (New)")
      .type("?ARL:ReportTitle", "Ohio quarter")
      .check("?ARL:SelectedInvoices")
      .choose("?ARL:NameFrom", "OH")
      .choose("?ARL:NameTo", "OH")
      .press("?OK")
      .expectWindow("A/R Tax Report")
      .expectRows("?Browse:1", 1)
      .press("?Change")
      .expectWindow("Changing a Tax Report  (Ohio quarter)")
      .press("?Cancel")
      .expectWindow("A/R Tax Report")
      .press("?Print")
      .expectWindow("A/R Tax Report")
      .press("?Close");
  PDFFILENAME = "";
  runWithScript(s, [] { BrowseARTaxLimits(); });
  EXPECT_EQ(company.count("ARLIMITS", "\"Report\" = 'Tax Report' AND \"ReportType\" = 'I' AND \"Orientation\" = 'P'"
                                      " AND \"NameFrom\" = 'OH' AND \"SelectedInvoices\" = 1"),
            1);
  // The print's PDF is the one it handed on, in the user's own folder, not the data folder's.
  EXPECT_EQ(std::filesystem::path(PDFFILENAME.clip()).filename(), "Sales Tax Summary Report.pdf");
  EXPECT_TRUE(std::filesystem::exists(PDFFILENAME.clip()));
  EXPECT_FALSE(std::filesystem::exists(company.dir() + "/Sales Tax Summary Report.pdf"));
}

}  // namespace
}  // namespace crv::ar
