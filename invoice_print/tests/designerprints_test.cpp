// The designer prints: their catalogues, printing through the shipped forms to PDF, forms of
// the other kind or missing, the form's filter, and a form edited through the designer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frame/pdf/defaulthooks.h"
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/designerprints.h"
#include "invoice_print/printfields.h"
#include "invoice_print/tests/drawn_text.h"
#include "invoice_print/tests/print_company.h"
#include "platform/report/pagecheck.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/report/tests/shellrun.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/script.h"
#include "platform/suite/crvdata/sys/userfile.h"

using namespace crv;
using namespace crv::ar;
using namespace printtest;
namespace FRB = crv::designer::FRB;

namespace {

std::string pdfText(const std::string& pdf) { return report::testkit::run("pdftotext -layout '" + pdf + "' -"); }

TEST(CatalogueTest, TreeTextsAndNames) {
  const std::string progress = invoiceCatalogueTree(false), trade = invoiceCatalogueTree(true);
  EXPECT_EQ(progress.size(), 6350u);
  EXPECT_EQ(trade.size(), 8110u);
  EXPECT_EQ(progress.back(), '|');
  EXPECT_EQ(invoiceCatalogueNames(false), 160);
  EXPECT_EQ(invoiceCatalogueNames(true), 215);
  EXPECT_NE(progress.find("FPP osted|5|2|ARIP:FPP osted|@s3|"), std::string::npos);
  EXPECT_NE(trade.find("Job IDA nd Name|5|2|ARIP:JobIDAndName|@s60|"), std::string::npos);
  EXPECT_NE(trade.find("Company Name|5|2|CompanyName|@s50|"), std::string::npos);
}

class DesignerPrintTest : public ::testing::Test {
 protected:
  PrintCompany co;
  Long cust = 0;
  void SetUp() override {
    DATAPATH = co.base.dir();
    FRB::DESKTOPTHREAD = 0;
    PRINTMOD.MakePDF = 0;
    // The save dialog of the PDF, as every report's; what it proposes is kept.
    ReportOutputHooks hooks = defaultReportOutputHooks();
    const auto dialog = hooks.chooseFile;
    hooks.chooseFile = [this, dialog](std::string_view title, std::string& file, std::string_view filter) {
      proposed.push_back(file);
      return dialog(title, file, filter);
    };
    setReportOutputHooks(hooks);
  }
  void TearDown() override { setReportOutputHooks({}); }
  std::vector<std::string> proposed;
  int pdfs = 0;
  // One trade invoice with two lines and one progress billing, unposted in batch 1.
  std::pair<Long, Long> invoices() {
    cust = co.customer("Acme Builders");
    co.job("J7", Decimal(100000));
    co.batch(1);
    const Long trade = co.unposted(1, {.customer = cust, .type = 0, .amount = Decimal(1234), .lines = 2});
    const Long progress =
        co.unposted(1, {.customer = cust, .type = 2, .amount = Decimal(5000), .job = "J7", .lines = 0});
    return {trade, progress};
  }
  // Prints one unposted invoice, asking for its PDF from the preview: named in the save
  // dialog, not viewed.
  std::string printToPdf(Long id) {
    const std::string chosen = co.base.dir() + "/Chosen " + std::to_string(++pdfs) + ".pdf";
    ui::Script s;
    s.expectWindow("Print Preview").press("?PDF");
    s.expectFileDialog("PDF File Name and Location").answer(chosen);
    s.expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?").answer(ui::BUTTON::No);
    DECIMALVARIABLE = Decimal(id) + Decimal::fromText("0.9");
    ui::runWithScript(s, [] { ARInvoiceServer(); });
    EXPECT_EQ(PDFFILENAME.clip(), chosen) << "the PDF goes where the dialog said";
    return pdfText(chosen);
  }
};

TEST_F(DesignerPrintTest, ANewCompanyPrintsThroughTheShippedForms) {
  co.settings("ZazaDivov");
  auto [trade, progress] = invoices();
  AssignInvoiceNumber = 'N';
  SetPrintedFlag = 1;
  // Another user printing at the same time: the form has no filter, yet their rows stay theirs.
  TestCompany::add(ARINVPRT, [] {
    ARIP.UserID = "XYZ";
    ARIP.InvoiceNo = "OTHER-1";
  });
  std::string text = printToPdf(trade);
  EXPECT_EQ(text.find("OTHER-1"), std::string::npos) << text;
  for (const char* want : {"Corvane Builders", "INVOICE", "Acme Builders", "Line 1", "Line 2", "10.00", "20.00",
                           "$1,234.00"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  EXPECT_EQ(co.printedOf(trade), 1);
  ASSERT_EQ(proposed.size(), 1u);
  EXPECT_EQ(std::filesystem::path(proposed[0]).filename(), "Invoice.pdf") << "the dialog offers the print's name";
  text = printToPdf(progress);
  ASSERT_EQ(proposed.size(), 2u);
  EXPECT_FALSE(std::filesystem::path(proposed[1]).filename().empty()) << "a name for the billing too";
  for (const char* want : {"PROGRESS BILLING", "Job: J7 Job J7", "Net amount due", "5,000.00"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  // The other user's row is theirs to remove.
  EXPECT_EQ(co.base.count("ARINVPRT", "\"UserID\" = 'ABC'"), 0);
  EXPECT_EQ(co.base.count("ARINVPRT", "\"UserID\" = 'XYZ'"), 1);
}

// The shipped trade form shows each part of the amount due on its own row, so the page adds
// up: lines 813.00 and tax 47.90 make 860.90.
TEST_F(DesignerPrintTest, TheShippedTradeFormShowsEveryPartOfTheTotal) {
  co.settings("ZazaDivov");
  const Long trade = invoices().first;
  co.base.exec("UPDATE \"ARINVB\" SET \"PreTaxAmount\" = 81300, \"Tax1\" = 4790, \"Amount\" = 86090 WHERE "
               "\"InvoiceID\" = " + std::to_string(trade));
  AssignInvoiceNumber = 'N';
  const std::string text = std::regex_replace(printToPdf(trade), std::regex(" +"), " ");
  for (const char* want : {"Subtotal: 813.00", "Sales Tax: 47.90", "Freight: 0.00", "Other: 0.00", "Total: $860.90"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// The shipped forms print a job whose name is longer than its column whole, on a second line
// (the page check, on for every run, tells a text clipped at its box), and the billing's percent
// complete as a percentage.
TEST_F(DesignerPrintTest, TheShippedFormsPrintALongJobWholeAndThePercentComplete) {
  const std::string name = "Rainier Medical Plaza After-Hours Repairs, Phase 2";
  co.settings("ZazaDivov");
  cust = co.customer("Acme Builders");
  co.job("25-109", Decimal(318900));
  co.base.exec("UPDATE \"JCHEADER\" SET \"JobName\" = '" + name + "'");
  co.batch(1);
  const Long trade = co.unposted(1, {.customer = cust, .type = 0, .amount = Decimal(1234), .job = "25-109", .lines = 1});
  const Long progress =
      co.unposted(1, {.customer = cust, .type = 2, .amount = Decimal(5000), .job = "25-109", .lines = 0});
  co.base.exec("UPDATE \"ARINVB\" SET \"PercentBilled\" = 20.09 WHERE \"InvoiceID\" = " + std::to_string(progress));
  AssignInvoiceNumber = 'N';
  // In the order the page draws its texts, a wrapped one's lines together.
  const auto drawn = [] {
    const std::string raw = report::testkit::run("pdftotext -raw '" + std::string(PDFFILENAME.clip()) + "' -");
    return std::regex_replace(raw, std::regex("\\s+"), " ");
  };
  printToPdf(trade);
  std::string text = drawn();
  EXPECT_NE(text.find("25-109 " + name), std::string::npos) << text;
  const std::string layout = std::regex_replace(printToPdf(progress), std::regex(" +"), " ");
  text = drawn();
  EXPECT_NE(text.find("Job: 25-109 " + name), std::string::npos) << text;
  EXPECT_NE(layout.find("Percent complete 20.09%"), std::string::npos) << layout;
}

// The data a firm really has, through the shipped forms from the batch as the invoice entry
// leaves it: a customer exempt from tax whose name is as long as a customer's name can be, a
// job's name as long as the job file holds, a three-digit quantity. The page check (switched
// on here whatever the environment says) fails the print on a text crossing a rule or
// printed over another, a value leaving its cell or clipped; the names print whole or end in
// "…".
TEST_F(DesignerPrintTest, TheShippedFormsKeepTheFirmsLongestValuesClearOfTheirRules) {
  const std::string customer = "PUYALLUP VALLEY FARMS & ORCHARDS COOPERATIVE, INC.";
  const std::string job = "Puyallup Grain Elevator Seismic Upgrades, Phase 2B";
  co.settings("ZazaDivov");
  cust = co.customer(customer, [] { ARC.TaxCode = "EXEMPT"; });
  co.job("J-2207", Decimal(486500));
  co.base.exec("UPDATE \"JCHEADER\" SET \"JobName\" = '" + job + "'");
  co.batch(1);
  const Long trade =
      co.unposted(1, {.customer = cust, .type = 0, .number = "1031", .amount = Decimal(3000), .job = "J-2207"});
  // Amounts as the file keeps them, in their smallest units: 3,000.00 for 240 at 12.50.
  co.base.exec("UPDATE \"ARINVB\" SET \"TaxCode\" = 'EXEMPT', \"PreTaxAmount\" = 300000, \"Amount\" = 300000 "
               "WHERE \"InvoiceID\" = " + std::to_string(trade));
  co.base.exec("UPDATE \"ARDETB\" SET \"Quantity\" = 2400000, \"Amount\" = 300000 WHERE \"InvoiceID\" = " +
               std::to_string(trade));
  const Long progress =
      co.unposted(1, {.customer = cust, .type = 2, .amount = Decimal(5000), .job = "J-2207", .lines = 0});
  AssignInvoiceNumber = 'N';
  const bool checking = report::pageCheckEnabled();
  report::setPageCheck(true);
  for (const Long id : {trade, progress}) {
    printToPdf(id);
    const std::string text = printtest::drawnText(PDFFILENAME.clip());
    SCOPED_TRACE(text);
    EXPECT_EQ(printtest::unmarkedCut(text, customer, 15), "");
    EXPECT_EQ(printtest::unmarkedCut(text, job, 15), "");
  }
  report::setPageCheck(checking);
}

TEST_F(DesignerPrintTest, AFormOfTheOtherKindOrMissingStopsBeforeAnythingChanges) {
  co.settings("ZazaDivov", 1, [] { SYS.ZazaDivovInvoice = "x"; });
  auto [trade, progress] = invoices();
  (void)progress;
  const std::string billForm = defaultInvoiceForm(false);
  co.base.exec("UPDATE \"SYSTEMS\" SET \"ZazaDivovInvoice\" = '" + billForm + "'");
  AssignInvoiceNumber = 'B';
  InvoiceNumber = 300;
  SetPrintedFlag = 1;
  PrintCondition = 'A';
  TAG.ID = 1;
  TAGQUE.ADD();
  ui::Script s;
  s.expectBeep().expectMessage(billForm + " File contain report of type \"PrintARBillFM\". Required report type: "
                                          "\"PrintARInvFM\"!",
                               "Different report type");
  DECIMALVARIABLE = 0;
  ui::runWithScript(s, [] { ARInvoiceServer(); });
  EXPECT_EQ(co.numberOf(trade), "");
  EXPECT_EQ(co.printedOf(trade), 0);
  EXPECT_EQ(co.workRows(), 0);

  // Whatever the setting names that is no form of the company answers alike, with nothing of
  // what lies there: outside the company folder, missing, a device, a folder, or not a form.
  const std::string dir = co.base.dir();
  ASSERT_TRUE(makeFolders(dir + "/Forms"));
  {
    std::FILE* f = std::fopen((dir + "/Forms/notes.frm").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("root:x:0:0:root:/root:/bin/bash\n", f);
    std::fclose(f);
  }
  for (const std::string& name : {std::string("C:\\Forms\\gone.frm"), std::string("/etc/passwd"),
                                 std::string("..\\..\\..\\etc\\passwd"), std::string("Forms\\..\\..\\x.frm"),
                                 std::string("/dev/zero"), dir + "/Forms", dir + "/Forms/gone.frm",
                                 std::string("Forms\\notes.frm"), dir + "/Forms/notes.frm"}) {
    SCOPED_TRACE(name);
    co.base.exec("UPDATE \"SYSTEMS\" SET \"ZazaDivovInvoice\" = '" + name + "'");
    ui::Script refused;
    refused.expectMessage("ZazaDivov filename: " + name + " does not exist.", "");
    ui::runWithScript(refused, [] { ARInvoiceServer(); });
    EXPECT_EQ(co.numberOf(trade), "");
    EXPECT_EQ(co.printedOf(trade), 0);
    EXPECT_EQ(co.workRows(), 0);
    EXPECT_EQ(InvoiceNumber, 300u);
  }
}

// A tagged batch through the designer format with "Assign Numbers to All Invoices": the preview
// shows each invoice under the number it keeps (1031 its own, the other none yet). Closed, it
// numbers and marks nothing and the counter stays; made into a PDF from the preview, the PDF
// carries the numbers the print gives, which the invoices then keep.
TEST_F(DesignerPrintTest, APreviewShowsTheNumbersKeptAndWhatGoesOutCarriesTheNumbersGiven) {
  co.settings("ZazaDivov");
  cust = co.customer("Acme Builders");
  co.batch(1);
  const Long numbered =
      co.unposted(1, {.customer = cust, .type = 0, .number = "1031", .amount = Decimal(1234), .lines = 1});
  const Long blank = co.unposted(1, {.customer = cust, .type = 0, .amount = Decimal(500), .lines = 1});
  AssignInvoiceNumber = 'A';
  SetPrintedFlag = 1;
  PrintCondition = 'A';
  InvoiceNumber = 1038;
  TAGQUE.FREE();
  TAG.ID = 1;
  TAGQUE.ADD();
  std::vector<std::int64_t> shown;
  const auto look = [&] {
    shown.clear();
    for (const char* n : {"1031", "", "1038", "1039"})
      shown.push_back(co.base.count("ARINVPRT", std::string("TRIM(\"InvoiceNo\") = '") + n + "'"));
  };
  const std::vector<std::int64_t> kept{1, 1, 0, 0};

  ui::Script closed;
  closed.expectWindow("Print Preview").run(look).press("?Close");
  DECIMALVARIABLE = 0;
  ui::runWithScript(closed, [] { ARInvoiceServer(); });
  EXPECT_EQ(shown, kept) << "the preview shows the numbers the invoices keep";
  EXPECT_EQ(co.numberOf(numbered), "1031");
  EXPECT_EQ(co.numberOf(blank), "");
  EXPECT_EQ(co.printedOf(numbered) + co.printedOf(blank), 0);
  EXPECT_EQ(InvoiceNumber, 1038u) << "a closed preview takes no number";

  const std::string chosen = co.base.dir() + "/Numbered.pdf";
  ui::Script pdf;
  pdf.expectWindow("Print Preview").run(look).press("?PDF");
  pdf.expectFileDialog("PDF File Name and Location").answer(chosen);
  pdf.expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?").answer(ui::BUTTON::No);
  DECIMALVARIABLE = 0;
  ui::runWithScript(pdf, [] { ARInvoiceServer(); });
  EXPECT_EQ(shown, kept);
  const std::string text = pdfText(chosen);
  EXPECT_NE(text.find("1038"), std::string::npos) << text;
  EXPECT_NE(text.find("1039"), std::string::npos) << text;
  EXPECT_EQ(text.find("1031"), std::string::npos) << text;
  std::vector<std::string> given{co.numberOf(numbered), co.numberOf(blank)};
  std::sort(given.begin(), given.end());
  EXPECT_EQ(given, (std::vector<std::string>{"1038", "1039"}));
  EXPECT_EQ(co.printedOf(numbered) + co.printedOf(blank), 2);
  EXPECT_EQ(InvoiceNumber, 1040u);
}

TEST_F(DesignerPrintTest, AFilterThatDoesNotEvaluateSelectsNothing) {
  co.settings("ZazaDivov");
  auto [trade, progress] = invoices();
  (void)progress;
  auto form = designer::FormFile::fromText(defaultInvoiceFormText(true));
  ASSERT_TRUE(form);
  form->filter = "=NOSUCHNAME(";
  const std::string path = co.base.dir() + "/bad.frm";
  ASSERT_TRUE(form->save(path));
  co.base.exec("UPDATE \"SYSTEMS\" SET \"ZazaDivovInvoice\" = '" + path + "'");
  EVALUATE("NOSUCHNAME(");
  const std::string failed = ERROR() + ":|";
  ui::Script s;
  s.expectMessage(failed);
  s.expectMessage("Invoice\r\n\r\nNo records found!", "Report");
  s.expectMessage("Nothing to Preview.", "NOTE...");
  DECIMALVARIABLE = Decimal(trade) + Decimal::fromText("0.9");
  SetPrintedFlag = 1;
  ui::runWithScript(s, [] { ARInvoiceServer(); });
  EXPECT_EQ(co.printedOf(trade), 0);
}

TEST_F(DesignerPrintTest, AFormEditedInTheDesignerPrintsWhatWasAdded) {
  co.settings("ZazaDivov");
  auto [trade, progress] = invoices();
  (void)progress;
  // The company's forms folder: the one place the designer saves.
  ASSERT_TRUE(makeFolders(co.base.dir() + "/Forms"));
  const std::string path = co.base.dir() + "/Forms/mine.frm";
  ASSERT_TRUE(designer::FormFile::fromText(defaultInvoiceFormText(true))->save(path));
  co.base.exec("UPDATE \"SYSTEMS\" SET \"ZazaDivovInvoice\" = '" + path + "'");
  FRB::REPORTSEARCHPATH = "";
  FRB::REPORTFILENAME = path;
  // Saving into the forms folder takes the right to design forms.
  crv::TestCompany::giveRight(USERID.clip(), &USERFILE_Rec::DesignForms);
  FRB::REPORTEDITACTION = 1;
  ui::Script s;
  s.expectWindow("Report Designer - Invoice")
      .pickRow("?Bands", 3)
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Thank you for your business")
      .type("?Y", "700")
      .type("?W", "4000")
      .press("?AddObject")
      .press("?Save")
      .press("?Close");
  ui::runWithScript(s, [] { PrintARInvFM(); });
  EXPECT_EQ(GLOBALRESPONSE, 1);
  EXPECT_EQ(FRB::REPORTEDITACTION, 0);
  EXPECT_EQ(FRB::DESKTOPTHREAD, 0);
  const std::string text = printToPdf(trade);
  EXPECT_NE(text.find("Thank you for your business"), std::string::npos) << text;
}

}  // namespace
