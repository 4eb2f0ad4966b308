// The sales tax report on a small company: taxable parts summed exactly, totals by tax
// code, the no-tax-code section and the streamlined summary by state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "reports/analysis/printartax.h"
#include "platform/ui/script.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

// These tests run PrintARTax on a small company and read the PDF text back for sums, rates,
// headings and the spacing of column heads. SetUp builds the shared data: two tax codes, one state
// row, one local rate and four invoices, one of them unposted. Each test then makes a format
// through taxFormat and prints it, so a changed amount in SetUp must be carried into the figures
// the tests look for.
class TaxReport : public AnalysisCompany {
 protected:
  void SetUp() override {
    AnalysisCompany::SetUp();
    addCustomer(1, "Acme Builders");
    TestCompany::add(ARTCODE, [] {
      ART.TaxCode = "OH1";
      ART.Description = "Ohio county";
      ART.StateID = "OH";
      ART.Local1 = "CTY";
      ART.TaxRate = 7.25;
    });
    // PA1 names state PA, but only OH gets a PRSTATE row below; the streamlined test needs that
    // gap to reach its "State Not Defined" section.
    TestCompany::add(ARTCODE, [] {
      ART.TaxCode = "PA1";
      ART.Description = "Pennsylvania";
      ART.StateID = "PA";
      ART.TaxRate = 6;
    });
    TestCompany::add(PRSTATE, [] {
      PRS.StateID = "OH";
      PRS.StateName = "Ohio";
      PRS.SalesTaxRate = 5.75;
    });
    // LocalID matches Local1 of OH1, which is how 1.5 comes to stand beside the state's 5.75;
    // together they make the code's 7.25.
    TestCompany::add(ARTITEM, [] {
      ARTI.LocalID = "CTY";
      ARTI.Rate = 1.5;
    });
    // Three taxable lines of 0.10 and one of 0.20 that floating point would not sum to 0.50.
    const Long a = addInvoice(1, today, "10.54", [] {
      ARI.TaxCode = "OH1";
      ARI.Tax1 = Decimal::fromText("0.03");
      ARI.Tax2 = Decimal::fromText("0.01");
    });
    // The amounts are compared as strings, since comparing the char pointers would not compare
    // their text. The lines of 0.50 in all are taxable and the 10.00 is not.
    for (const char* amt : {"0.10", "0.10", "0.10", "0.20", "10.00"}) line(a, amt, std::string(amt) != "10.00");
    // The 94.00 line and the tax of 6 make up the whole 100.00, so nothing is left over as
    // non-taxable.
    const Long b = addInvoice(1, today, "100.00", [] { ARI.TaxCode = "PA1"; ARI.Tax1 = 6; });
    line(b, "94.00", true);
    addInvoice(1, today, "5.00", [] { ARI.TaxCode = "PA1"; ARI.Posted = 0; });  // not posted: left out
    const Long n = addInvoice(1, today, "20.00");  // no tax code
    line(n, "20.00", false);
  }
  // Amounts come as text and go through Decimal, so no binary fraction enters the sums under test.
  static void line(Long invoice, const char* amount, bool taxable) {
    TestCompany::add(ARDETAIL, [&] {
      ARD.InvoiceID = invoice;
      ARD.Amount = Decimal::fromText(amount);
      ARD.Taxable = taxable ? 1 : 0;
    });
  }
  // The extra step runs after the fields set here, so a test can change them or add its own, as
  // the streamlined one does with ReportType.
  Long taxFormat(const std::function<void()>& more = {}) {
    return addFormat("I", [&] {
      ARL.Report = "Tax Report";
      ARL.TradeInvoices = 1;
      if (more) more();
    });
  }
};

TEST_F(TaxReport, InvoiceDetailByTaxCodeWithExactSums) {
  const std::string text = runReport(taxFormat(), "Sales Tax Summary Report.pdf", [] { PrintARTax(); });
  EXPECT_NE(text.find("Sales Tax Summary Report"), std::string::npos) << text;
  EXPECT_NE(text.find("No Tax Code"), std::string::npos);
  EXPECT_NE(text.find("OH1 Ohio county"), std::string::npos);
  EXPECT_NE(text.find("5.7500"), std::string::npos) << "the state's rate heads the state tax";
  EXPECT_NE(text.find("1.5000"), std::string::npos);
  // 10.54 - (0.50 taxable + 0.04 tax) = 10.00 non-taxable, exactly.
  EXPECT_NE(text.find("10.54 10.00 0.50 0.03 0.01"), std::string::npos) << text;
  EXPECT_NE(text.find("Totals for PA1"), std::string::npos);
  // With no lines and no tax, that invoice's non-taxable part would equal its amount, 5.00 - (0 +
  // 0) = 5.00, hence the pair.
  EXPECT_EQ(text.find("5.00 5.00"), std::string::npos) << "the unposted invoice";
  EXPECT_NE(text.find("Report Totals"), std::string::npos);
  EXPECT_NE(text.find("130.54"), std::string::npos) << "10.54 + 100 + 20";
}

TEST_F(TaxReport, StreamlinedSummaryGroupsCodesByState) {
  const std::string text = runReport(taxFormat([] { ARL.ReportType = "S"; }), "Sales Tax Summary Report.pdf",
                                     [] { PrintARTax(); });
  EXPECT_NE(text.find("Streamlined Sales Tax (SST) Report"), std::string::npos) << text;
  EXPECT_NE(text.find("Ohio State Totals"), std::string::npos);
  EXPECT_NE(text.find("State Not Defined"), std::string::npos) << "PA has no state row";
  EXPECT_NE(text.find("0.50"), std::string::npos);
  EXPECT_EQ(text.find("No Tax Code"), std::string::npos);
}

// The heads of the invoice columns stand apart as the columns do: "Invoice Number" ends well
// before "Date" starts (more than a word's blank), read from the words' boxes in the PDF.
TEST_F(TaxReport, TheInvoiceNumberAndDateHeadsStandApart) {
  // The format's id is passed as text in ReportFilter by hand, because this test needs the PDF's
  // path for pdftotext.
  ReportFilter = std::to_string(taxFormat());
  const std::string pdf = handedPdf("Sales Tax Summary Report.pdf", [] {
    ui::Script s;
    ui::runWithScript(s, [] { PrintARTax(); });
  });
  const std::string html = company.dir() + "/words.html";
  // The single quotes keep the blanks in the PDF's name from splitting the argument. Without the
  // tool's output there is nothing to measure, so a failure ends the test here.
  ASSERT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + html + "'").c_str()), 0);
  std::ifstream in(html);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each <word xMin=".." yMin=".." xMax=".." yMax="..">text</word>, in points.
  struct Word {
    double x0, y0, x1;
    std::string text;
  };
  std::vector<Word> all;
  // The raw string needs its own delimiter, since the pattern itself contains a closing
  // parenthesis followed by a quote.
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(words.begin(), words.end(), word); it != std::sregex_iterator(); ++it)
    all.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
  int pairs = 0;
  // Adding 2 to i, instead of taking 2 from the size, keeps the unsigned arithmetic from wrapping
  // when fewer than three words were read.
  for (std::size_t i = 0; i + 2 < all.size(); ++i) {
    if (all[i].text != "Invoice" || all[i + 1].text != "Number" || all[i + 2].text != "Date") continue;
    ++pairs;
    EXPECT_NEAR(all[i + 2].y0, all[i + 1].y0, 1.0) << "one line of heads";
    // 0.06 inch: twice the blank between two words of these heads.
    EXPECT_GE(all[i + 2].x0 - all[i + 1].x1, 0.06 * 72) << "\"Invoice Number\" runs into \"Date\"";
  }
  // Without this count the test would pass with no heads found at all, as the loop would have
  // checked nothing.
  EXPECT_GE(pairs, 2) << "the heads of the tax codes and of the invoices without one\n" << words;
}

}  // namespace
}  // namespace crv::ar
