/*
 * Sets up a small company for the customer formats, stores work rows in it, runs a format and
 * reads the finished PDF back with command-line tools. Settings and record buffers are globals
 * shared with the code under test, so each test starts by giving them known values. A test adds
 * its rows, runs a format and only then asks for the last PDF, whose path the run leaves in
 * PDFFILENAME. The text and image helpers write to fixed names in the company's folder, so a call
 * replaces the result of the one before.
 */
#include "invoice_print/custom/tests/custom_company.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "frame/pdf/outputhooks.h"
#include "frame/reportrun.h"
#include "invoice_print/printfields.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/components/preview/printpreview.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/script.h"

namespace customtest {

using namespace crv;
using mail::testing::runProgram;
using mail::testing::slurp;

void CustomFormatTest::SetUp() {
  USERID = "ABC";
  DATAPATH = company_.dir();
  INIPATH = company_.dir();
  COMPANYNAME = "Harbor Ridge";
  GLO.PRINTPREVIEW = 1;
  UNIVERSALREPORT = 1;  // the pages go straight into PDFFILENAME
  DECIMALVARIABLE = 0;
  EMAILME = EXPORTME = 0;
  ar::PDFRequestFlag = 0;
  FREE(ar::InvoiceEmailQueue);
  // Clears the print settings as a whole, so the preview flag has to be set after this.
  ar::PRINTMOD = {};
  ar::PRINTMOD.PreviewForEmail = 1;
  ar::CoName = "Harbor Ridge Builders";
  ar::CoLine1 = "12 Quay Street";
  ar::CoLine2 = "Portland, ME  04101";
  ar::CoLine3 = "Phone: 207-555-0100";
  ar::CoLine4 = "Licensed in Maine";
  ar::CoPhone = "Phone: 207-555-0100";
  ar::CoFax = "Fax: 207-555-0101";
  ar::installModuleReportRun();
  TestCompany::add(SYSTEMS, [] { SYS.InvoiceFormat = "Custom"; });
  auto customer = [](Long id, const char* name, const char* email) {
    TestCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Email = email;
    });
  };
  customer(7, "Acme Builders", "ap@acme.example");
  customer(8, "Birch Homes", "office@birch.example");
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J-100";
    JCH.JobName = "Harbor Office";
    JCH.OriginalContract = Decimal::fromText("100000.00");
    // With the original contract this gives change orders of 112,500.00 - 100,000.00 = 12,500.00.
    JCH.CurrentContract = Decimal::fromText("112500.00");
    JCH.Salesman = "Pat Quinn";
    JCH.UD1 = "JOB-PO-9";
    // Still counts as a yes for Pellam's tax sentence despite its case and trailing blanks; a
    // leading blank would not.
    JCH.UD5 = "yEs  ";
  });
}

// Services, hooks and mail settings outlive the test object, so they are emptied here or the next
// test would run with them.
void CustomFormatTest::TearDown() {
  preview::setReportRunServices({});
  ar::setReportOutputHooks({});
  mail::setPDFEmailerSetup({});
  UNIVERSALREPORT = 0;
  DECIMALVARIABLE = 0;
}

namespace {

// The builder numbers a row's InvoiceID after its own sequence number.
Long numberRow(const TestCompany& company) {
  // The insert leaves the new row's number in the shared ARIP buffer, so it is read before another
  // row can use that buffer.
  const Long id = ARIP.RecordID;
  company.exec("UPDATE \"ARINVPRT\" SET \"InvoiceID\" = " + std::to_string(id) + " WHERE \"RecordID\" = " +
               std::to_string(id));
  return id;
}

}  // namespace

Long CustomFormatTest::addTrade(const Trade& t) {
  TestCompany::add(ARINVPRT, [&] {
    ARIP.UserID = t.user;
    ARIP.InvoiceNo = t.number;
    ARIP.InvoiceDate = DATE(3, 14, 2026);
    ARIP.DueDate = DATE(4, 13, 2026);
    ARIP.DiscountExpires = DATE(3, 24, 2026);
    ARIP.CustomerID = t.customer;
    ARIP.JobID = t.job;
    ARIP.WorkOrder = "WO-5521";
    ARIP.Description = "Spring service call";
    ARIP.AddressLine1 = t.customer == 7 ? "Acme Builders" : "Birch Homes";
    ARIP.AddressLine2 = "4 Dock Road";
    ARIP.ShipTo1 = "Yard 3";
    ARIP.PurchaseOrderID = "PO-77";
    ARIP.Terms = "Net 30";
    ARIP.TaxCode = t.taxCode;
    ARIP.PreTaxAmount = Decimal::fromText("1000.00");
    // The six taxes add up to 57.75. With 1,000.00 before tax, 12.50 other charges and 20.00
    // freight, less 100.00 retention, the default invoice comes to 990.25.
    ARIP.Tax1 = Decimal::fromText("50.00");
    ARIP.Tax2 = Decimal::fromText("5.25");
    ARIP.Tax3 = Decimal::fromText("1.00");
    ARIP.Tax4 = Decimal::fromText("0.50");
    ARIP.Tax5 = Decimal::fromText("0.25");
    ARIP.VATaxAmount = Decimal::fromText("0.75");
    ARIP.MiscCharge = Decimal::fromText(t.misc);
    ARIP.Freight = Decimal::fromText("20.00");
    ARIP.Discount = Decimal::fromText(t.discount);
    ARIP.Retention = Decimal::fromText(t.retention);
    // Telk's retainage row shows 9.17% for the default amounts, worked out from them and not taken
    // from this rate.
    ARIP.RetentionRate = 10;
    ARIP.Memo = "Thank you for your business";
  });
  const Long id = numberRow(company_);
  for (const Line& l : t.lines)
    TestCompany::add(ARDETPRT, [&] {
      ARDP.UserID = t.user;
      ARDP.InvoiceID = id;
      // The flag allows a text line that is empty. The return leaves only the lambda, so the item
      // and amounts stay unset and the loop goes on.
      if (l.isText || !l.text.empty()) {
        ARDP.TextFlag = 1;
        ARDP.Text = l.text;
        return;
      }
      ARDP.ItemID = l.item;
      ARDP.Description = l.description;
      ARDP.Quantity = Decimal::fromText(l.quantity);
      ARDP.UnitPrice = Decimal::fromText(l.price);
      ARDP.Amount = Decimal::fromText(l.amount);
    });
  return id;
}

// The default figures agree with each other: 50,000.00 less 38,000.00 billed before is the gross
// 12,000.00, and less 1,200.00 retention 10,800.00. Prior billings are 38,000.00 / 112,500.00 =
// 33.78% of the contract.
Long CustomFormatTest::addProgress(const Progress& p) {
  TestCompany::add(ARINVPRT, [&] {
    ARIP.UserID = "ABC";
    ARIP.Type = p.type;
    ARIP.InvoiceNo = p.number;
    // The default falls in a leap year's February, so a month's end worked out from it must be the
    // 29th.
    ARIP.InvoiceDate = p.invoiceDate != 0 ? p.invoiceDate : Date(DATE(2, 10, 2028));
    ARIP.DueDate = DATE(3, 11, 2028);
    ARIP.CustomerID = 7;
    ARIP.JobID = p.job;
    ARIP.WorkOrder = "WO-5521";
    ARIP.PurchaseOrderID = "PO-77";
    ARIP.Terms = "Net 30";
    ARIP.Description = "March progress";
    ARIP.AddressLine1 = "Acme Builders";
    ARIP.CurrentTotalBilling = Decimal::fromText("50000.00");
    ARIP.PriorBillings = Decimal::fromText("38000.00");
    ARIP.PriorRetention = Decimal::fromText("3800.00");
    ARIP.PercentBilled = 45;
    ARIP.RetentionRate = 10;
    ARIP.GrossAmountThisInvoice = Decimal::fromText(p.gross);
    ARIP.Retention = Decimal::fromText(p.retention);
    ARIP.Amount = Decimal::fromText(p.amount);
    ARIP.Memo = "Memo-7";
  });
  return numberRow(company_);
}

// Customers and jobs stay, so a test can print several formats in turn.
void CustomFormatTest::clearWorkRows() { company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\""); }

// The script expects no window; tests that press buttons in the preview build their own.
void CustomFormatTest::run(void (*format)()) {
  ui::Script s;
  ui::runWithScript(s, [&] { format(); });
}

std::string CustomFormatTest::pdfText(const std::string& pdf, int page) {
  const std::string out = company_.file("text.txt");
  std::vector<std::string> args = {"pdftotext", "-layout"};
  if (page > 0) {
    // Page 2 becomes "-f 2 -l 2"; page 0 adds no limits and reads the whole PDF.
    for (const char* flag : {"-f", "-l"}) {
      args.push_back(flag);
      args.push_back(std::to_string(page));
    }
  }
  args.push_back(pdf);
  args.push_back(out);
  // EXPECT and not ASSERT, which can't be used in a function that returns a value.
  EXPECT_EQ(runProgram(args, company_.file("pdftotext.err")), 0) << pdf;
  // Only blanks are run together; line ends and form feeds stay, and pdfPages counts the latter.
  return std::regex_replace(slurp(out), std::regex(" +"), " ");
}

crv::report::testkit::PageWord CustomFormatTest::word(const std::string& pdf, const std::string& text, int page) {
  return crv::report::testkit::wordOf(pdf, text, page);
}

int CustomFormatTest::pdfPages(const std::string& pdf) {
  const std::string text = pdfText(pdf);
  // pdftotext ends each page with a form feed, so their number is the number of pages.
  return static_cast<int>(std::count(text.begin(), text.end(), '\f'));
}

int CustomFormatTest::pdfImages(const std::string& pdf) {
  const std::string dir = company_.file("images");
  // Images left from an earlier call would otherwise be counted again.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EXPECT_EQ(runProgram({"pdfimages", "-png", pdf, dir + "/img"}, company_.file("pdfimages.err")), 0);
  int n = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

std::string CustomFormatTest::lastPdf() const { return std::string(PDFFILENAME.clip()); }

void CustomFormatTest::expectUsersOwnPdf(const std::string& name, const std::string& user) const {
  const std::filesystem::path pdf(lastPdf());
  EXPECT_EQ(pdf.filename().string(), name);
  // Two levels up from the file, past the output folder, whose own name is not checked.
  EXPECT_EQ(pdf.parent_path().parent_path().string(), company_.dir() + "/" + user);
  EXPECT_FALSE(std::filesystem::exists(company_.dir() + "/" + name)) << "nothing in the shared folder";
}

}  // namespace customtest
