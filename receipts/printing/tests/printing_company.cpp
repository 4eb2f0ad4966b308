/*
 * Sets up a company with known records for the printing tests and captures the pages that each
 * report run produces. The constructor fixes the date, wraps the report output hook and fills the
 * files; the destructor puts the process-wide settings back. Records are written through the
 * global buffers, so a helper's values stay there after it returns. The remaining helpers read the
 * results, either from the captured page items or from the text of the finished PDF.
 */
#include "receipts/printing/tests/printing_company.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <variant>

#include "frame/reportrun.h"
#include "platform/components/crypto/keys.h"
#include "platform/components/preview/reportrun.h"
#include "platform/report/render.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glbank.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace printingtest {

using namespace crv;

PrintingCompany::PrintingCompany() {
  setClockOverride(today, 0);
  ar::installModuleReportRun();
  // Each run's pages are read as they are handed to the output, before the module's own
  // output (previewer, PDF) takes them.
  preview::ReportRunServices services = preview::reportRunServices();
  // The capture copies the output that was installed before this assignment, so the new hook calls
  // that one and not itself. The hook also holds `this`, so it must not outlive the fixture.
  services.output = [this, output = services.output](preview::ReportRunFrame& run,
                                                     const std::vector<std::string>& files) {
    // Pages are replaced, not added to, at each output. A run that never reaches the hook leaves
    // the pages of the run before it.
    pages.clear();
    for (const std::string& file : files) {
      report::Page p;
      if (!report::readPageFile(file, p)) continue;
      // RECEIPTS_PAGES_PNG names a folder where each printed page is also kept as a picture,
      // to be looked at.
      if (const char* keep = std::getenv("RECEIPTS_PAGES_PNG")) {
        // The counter is static, so numbering runs on through all fixtures of the process and a
        // later test does not overwrite an earlier test's pictures.
        static int printedPages = 0;
        report::renderPng(p, 1.0, std::string(keep) + "/page" + std::to_string(printedPages++) + ".png");
      }
      pages.push_back(std::move(p));
    }
    if (output) output(run, files);
  };
  preview::setReportRunServices(services);
  DATAPATH = company.dir();
  SETPATH(company.dir());
  COMPANYNAME = "Harbor Ridge Builders";
  // Card numbers are kept enciphered under the company's key: a receipt paid by card needs it.
  forgetCardKey();
  crypto::createKeyFile(company.file("Company.key"));
  TestCompany::add(SYSTEMS, [] {
    SYS.CompanyName = "Harbor Ridge Builders";
    SYS.Address1 = "12 Quay Road";
    SYS.City = "Portland";
    SYS.State = "ME";
    SYS.Zip = "04101";
    SYS.Phone = "207-555-0100";
    SYS.InvoiceFlags = 1;
  });
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.Email = "office@harborridge.example";
    USR.Signature = "Pat Clerk";
  });
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 42;
    ARC.CustomerName = "Works;River";
    ARC.Address = "1 Mill Lane";
    ARC.State = "ME";
    ARC.Zip = "04102";
    ARC.Email = "ap@riverworks.example";
    ARC.Phone = "207-555-0142";
  });
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 7;
    ARC.CustomerName = "Acme Builders";
    ARC.City = "Bangor";
    ARC.State = "ME";
    ARC.Zip = "04401";
  });
  TestCompany::add(GLBANK, [] {
    GLBK.Account = "1010";
    GLBK.BankName = "First Coastal Bank";
    GLBK.Address1 = "100 Harbor St";
    GLBK.City = "Portland";
    GLBK.State = "ME";
    GLBK.Zip = "04101";
    GLBK.RoutingNumber = "011000138";
    GLBK.BankAccountNumber = "4455667";
  });
  for (UShort b : {5, 6})
    TestCompany::add(ARBATCHR, [b] {
      ARBR.BatchID = b;
      ARBR.Description = b == 5 ? "Monday deposits" : "Tuesday deposits";
      ARBR.UserID = "ABC";
    });
}

// `home_` is initialised before the constructor body changes the path, so it still holds the
// earlier one. This body runs before the members are destroyed, so the path has left the company's
// folder and the hook that fills `pages` is gone before either member goes.
PrintingCompany::~PrintingCompany() {
  forgetCardKey();
  UNIVERSALREPORT = 0;
  GLO.PRINTPREVIEW = 1;
  clearClockOverride();
  SETPATH(home_);
  preview::setReportRunServices({});
}

// `more` runs after the standard fields are set, so a test can override them as well as add
// others. The number is read back from the ARRB buffer after the add, so it must be taken before
// another receipt is loaded there.
Long PrintingCompany::receipt(UShort batch, Long customer, const std::string& amount, const std::string& check,
                              const std::function<void()>& more) {
  const Date day = today;
  TestCompany::add(ARRCPTB, [&] {
    ARRB.BatchID = batch;
    ARRB.CustomerID = customer;
    ARRB.Amount = dec(amount);
    ARRB.CheckNumber = check;
    ARRB.ReceiptDate = day;
    ARRB.GLAccount = "1010";
    ARRB.ARAccount = "1200";
    if (more) more();
  });
  return ARRB.ReceiptNumber;
}

void PrintingCompany::cardPayment(Long receipt, const std::string& number, const std::string& auth) {
  TestCompany::add(CSAUTHB, [&] {
    CSAB.ReceiptID = receipt;
    CSAB.AuthCode = auth;
    // Date and time are set before the number because both go into its enciphering; the row has to
    // keep the same pair that the number was enciphered with.
    CSAB.Date = DATE(3, 7, 2026);
    CSAB.Time = Time(9 * 360000 + 1);
    CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, number);
  });
}

// Only the folder of PDFFILENAME is used, so an earlier print can be found after a later run: with
// company/ABC/x/b.pdf handed on, asking for a.pdf gives company/ABC/x/a.pdf. A failed check is
// recorded, but the path is still returned.
std::string PrintingCompany::ownPdf(const std::string& name) const {
  const std::filesystem::path handed(PDFFILENAME.clip());
  EXPECT_EQ(handed.parent_path().parent_path().string(), company.dir() + "/ABC") << handed;
  EXPECT_FALSE(std::filesystem::exists(company.dir() + "/" + name)) << "nothing in the shared folder";
  return (handed.parent_path() / name).string();
}

std::string PrintingCompany::pdfText(const std::string& pdf) const {
  const std::string txt = company.dir() + "/out.txt";
  // The old text goes first, so a failed conversion cannot be answered with the text of an earlier
  // PDF. Failure gives an empty string.
  std::remove(txt.c_str());
  const std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::FILE* f = std::fopen(txt.c_str(), "rb");
  std::string out;
  if (!f) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  std::string squeezed;
  // Only spaces are squeezed: three in a row become one, while line ends and form feeds stay, so
  // tests can still look for page breaks.
  for (char ch : out)
    if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
  return squeezed;
}

// The whole text must match, so "5" does not find "15.00". Items come back as copies, in page
// order.
std::vector<report::TextItem> textsOf(const report::Page& page, std::string_view text) {
  std::vector<report::TextItem> out;
  for (const report::Item& item : page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item); t && t->text == text) out.push_back(*t);
  return out;
}

}  // namespace printingtest
