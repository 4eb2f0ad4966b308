// The print server's "Custom" format code: the installation's chosen customer prints the
// tagged batch's trade invoices and progress billings in its own two formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "frame/pdf/outputhooks.h"
#include "frame/reportrun.h"
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/printfields.h"
#include "invoice_print/tests/print_company.h"
#include "platform/abc/exports.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/components/preview/printpreview.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ar;
using namespace printtest;

// A company whose tagged batch holds one trade invoice and one progress billing on a job,
// with the code "Custom" and the installation's chosen pair.
struct CustomCompany {
  explicit CustomCompany(std::string_view pair) {
    DATAPATH = co.base.dir();
    INIPATH = co.base.dir();
    PDFFILENAME = "";
    COMPANYNAME = "Corvane Builders";
    GLO.PRINTPREVIEW = 1;
    UNIVERSALREPORT = 1;  // the pages go straight into their PDF
    DECIMALVARIABLE = 0;
    installModuleReportRun();
    EXPECT_TRUE(PUTINI(SuiteSection, "CustomInvoiceFormat", pair, suiteSetupFile()));
    co.settings("Custom");
    co.job("J-7", Decimal(50000));
    const Long c = co.customer("Acme Builders");
    co.batch(1);
    co.unposted(1, {.customer = c, .type = 0, .number = "T-100", .job = "J-7"});
    co.unposted(1, {.customer = c, .type = 2, .number = "P-200", .job = "J-7"});
    TAG.ID = 1;
    TAGQUE.ADD();
  }
  ~CustomCompany() {
    preview::setReportRunServices({});
    setReportOutputHooks({});
    UNIVERSALREPORT = 0;
    TAGQUE.FREE();
  }

  // The text of each PDF the run left beside the one it handed on in PDFFILENAME (the user's
  // own output folder), by file name; none may lie in the company's shared data folder.
  std::map<std::string, std::string> pdfs() const {
    std::map<std::string, std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(co.base.dir()))
      EXPECT_NE(f.path().extension(), ".pdf") << "nothing in the shared folder: " << f.path();
    if (PDFFILENAME.blank()) return out;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(PDFFILENAME.clip()).parent_path())) {
      if (f.path().extension() != ".pdf") continue;
      const std::string txt = co.base.file("out.txt");
      EXPECT_EQ(mail::testing::runProgram({"pdftotext", "-layout", f.path().string(), txt}, co.base.file("e")), 0);
      out[f.path().filename().string()] = std::regex_replace(mail::testing::slurp(txt), std::regex(" +"), " ");
    }
    return out;
  }

  PrintCompany co;
};

TEST(CustomPrint, WithoutAChosenCustomerTheCodeCustomIsAnInvalidFormat) {
  for (const char* chosen : {"", "Zelk"}) {
    CustomCompany company(chosen);
    ui::Script s;
    s.expectMessage("Invalid Invoice Format", "NOTE...");
    ui::runWithScript(s, [] { ARInvoiceServer(); });
    EXPECT_EQ(company.co.workRows(), 0) << chosen;
    EXPECT_TRUE(company.pdfs().empty()) << chosen;
  }
}

// Every chosen customer prints the trade invoice in its trade format and the progress billing
// in its progress format; only Ravlin asks whether to draw its stationery.
TEST(CustomPrint, TheChosenCustomerPrintsBothPassesInItsOwnFormats) {
  struct Case {
    const char* pair;
    const char* tradeMark;     // a caption only that customer's trade layout prints
    const char* progressMark;  // … and its progress layout
  };
  for (const Case& c : {Case{"Ravlin", "EXTENDED PRICE", "Gross Amount This Invoice:"},
                        Case{"pellam", "THANK YOU FOR YOUR BUSINESS!", "Please return yellow copy"},
                        Case{"Grindell", "CUSTOMER P.O. NUMBER", "INVOICE # P-200"},
                        Case{"Telk", "TMC Project Title", "TMC Project Title"},
                        Case{"Morbeck", "PROJECT MANAGER:", "PROJECT MANAGER:"}}) {
    SCOPED_TRACE(c.pair);
    CustomCompany company(c.pair);
    ui::Script s;
    if (std::string_view(c.pair) == "Ravlin")
      for (int pass = 0; pass < 2; ++pass)
        s.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(2);
    ui::runWithScript(s, [] { ARInvoiceServer(); });
    const auto printed = company.pdfs();
    ASSERT_EQ(printed.size(), 2u);
    const auto trade = printed.find("Invoice T-100 from Corvane Builders.pdf");
    const auto progress = printed.find("Progress Billing P-200 from Corvane Builders.pdf");
    ASSERT_NE(trade, printed.end());
    ASSERT_NE(progress, printed.end());
    EXPECT_NE(trade->second.find(c.tradeMark), std::string::npos) << trade->second;
    EXPECT_NE(trade->second.find("T-100"), std::string::npos);
    EXPECT_NE(progress->second.find(c.progressMark), std::string::npos) << progress->second;
    EXPECT_NE(progress->second.find("Billing for Job: J-7"), std::string::npos) << progress->second;
    EXPECT_EQ(company.co.workRows(), 0) << "the server leaves no work rows";
  }
}

// The clerk's road: the batch list's "print tagged" button, the printing limits, then the
// chosen customer's two formats.
TEST(CustomPrint, TheBatchListPrintsATaggedBatchInTheCustomFormats) {
  CustomCompany company("Grindell");
  TAGQUE.FREE();  // the list tags the highlighted batch itself
  ui::Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .press("?PrintTagged")
      .expectWindow("Invoice Printing Limits")
      .press("?Print")
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close");
  ui::runWithScript(s, [] {
    GLOBALREQUEST = 0;
    // The batch list belongs to the invoice folder: opened by name, as the menu does.
    EXPECT_TRUE(abc::callProcedure("BrowseARBatch"));
  });
  const auto printed = company.pdfs();
  ASSERT_EQ(printed.size(), 2u);
  const auto trade = printed.find("Invoice T-100 from Corvane Builders.pdf");
  const auto progress = printed.find("Progress Billing P-200 from Corvane Builders.pdf");
  ASSERT_NE(trade, printed.end());
  ASSERT_NE(progress, printed.end());
  EXPECT_NE(trade->second.find("CUSTOMER P.O. NUMBER"), std::string::npos) << trade->second;
  EXPECT_NE(progress->second.find("INVOICE # P-200"), std::string::npos) << progress->second;
}

}  // namespace
