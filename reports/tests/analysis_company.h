#pragma once
// A small company for the analysis reports: a fixed day, aging periods 30/60/90, customers,
// posted invoices, posted receipts and their links, report formats; and a silent run of a
// report into its PDF, whose text the tests read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "frame/reportrun.h"
#include "platform/db/file.h"
#include "platform/report/pagecheck.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/pr/prtimhd.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace crv::ar::testing {

class AnalysisCompany : public ::testing::Test {
 protected:
  // The company's aging periods: 30, 60, 90 and 120 days.
  static void addAgingDays() {
    TestCompany::add(SYSTEMS, [] {
      SYS.AgingDays1 = 30;
      SYS.AgingDays2 = 60;
      SYS.AgingDays3 = 90;
      SYS.AgingDays4 = 120;
    });
  }
  void SetUp() override {
    setClockOverride(today, 0);
    installModuleReportRun();
    DATAPATH = company.dir();
    USERID = kUser;
    SETPATH(company.dir());
    UNIVERSALREPORT = 1;
    GLO.PRINTPREVIEW = 1;
    COMPANYNAME = "Harbor Ridge Contracting";
    addAgingDays();
    // Every page these reports print is checked for clipped, overlapping and stray items.
    pageCheckWasOn_ = report::pageCheckEnabled();
    report::setPageCheck(true);
  }
  void TearDown() override {
    report::setPageCheck(pageCheckWasOn_);
    UNIVERSALREPORT = 0;
    clearClockOverride();
    SETPATH(home_);
    preview::setReportRunServices({});
  }

  static void addCustomer(Long id, const std::string& name, const std::string& type = "O",
                          const std::string& phone = "") {
    TestCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Type = type;
      ARC.Phone = phone;
    });
  }
  Long addInvoice(Long customer, Date due, const std::string& amount, const std::function<void()>& more = {}) {
    TestCompany::add(ARINV, [&] {
      ARI.CustomerID = customer;
      ARI.InvoiceNo = 'I' + std::to_string(++invoiceNo_);
      ARI.InvoiceDate = due - 30;
      ARI.DueDate = due;
      ARI.Amount = Decimal::fromText(amount);
      ARI.Posted = 1;
      ARI.PayStatusFlag = "O";
      ARI.FPPosted = 12;
      ARI.FPPostedLabel = "12/26";
      if (more) more();
    });
    return ARI.InvoiceID;
  }
  Long addReceipt(Long customer, Date date, const std::string& amount, const std::function<void()>& more = {}) {
    TestCompany::add(ARRCPT, [&] {
      ARR.CustomerID = customer;
      ARR.ReceiptDate = date;
      ARR.Amount = Decimal::fromText(amount);
      ARR.CheckNumber = 'C' + std::to_string(++checkNo_);
      ARR.Posted = 1;
      ARR.FPPosted = 12;
      if (more) more();
    });
    return ARR.ReceiptNumber;
  }
  static void link(Long receipt, Long invoice, const std::string& amount, const std::function<void()>& more = {}) {
    TestCompany::add(ARINVREC, [&] {
      ARIR.ReceiptNumber = receipt;
      ARIR.InvoiceID = invoice;
      ARIR.AmountReceived = Decimal::fromText(amount);
      if (more) more();
    });
  }
  // Commissions of an invoice in each state, one not posted with it, one of an employee not
  // on file and one selected on a timesheet not on file; the lines the reports print for them.
  static void addCommissions(Long invoice) {
    TestCompany::add(PREMP, [] {
      PRE.EmployeeID = 7;
      PRE.FullName = "Pat Lee";
    });
    TestCompany::add(PRTIMHD, [] {
      PRTH.TimesheetID = 3;
      PRTH.BatchID = "TS-0042";
    });
    struct Row {
      Long employee;
      Byte posted, paid;
      const char *released, *selected, *amount;
      Long timesheet;
    };
    const Row rows[] = {{7, 1, 1, "40.00", "0", "41.00", 3},   {7, 1, 0, "0", "30.00", "31.00", 3},
                        {7, 1, 0, "20.00", "0", "21.00", 3},   {7, 1, 0, "0", "0", "10.00", 3},
                        {7, 0, 0, "0", "0", "99.99", 0},       {8, 1, 0, "0", "0", "5.00", 0},
                        {7, 1, 0, "0", "15.00", "16.00", 99}};
    for (const Row& r : rows)
      TestCompany::add(ARINVC, [&] {
        ARIC.InvoiceID = invoice;
        ARIC.EmployeeID = r.employee;
        ARIC.InvoicePosted = r.posted;
        ARIC.Paid = r.paid;
        ARIC.PaidAmount = Decimal::fromText(r.released);
        ARIC.TimesheetAmount = Decimal::fromText(r.selected);
        ARIC.TimesheetID = r.timesheet;
        ARIC.CommissionAmount = Decimal::fromText(r.amount);
      });
  }
  // The commission lines in their order, as the PDF's text reads them.
  static constexpr const char* kCommissionTexts[] = {
      "Commissions: (7) Pat Lee 40.00 Paid\n",
      "(7) Pat Lee 30.00 Selected for payment using timesheet in Batch TS-0042\n",
      "(7) Pat Lee 20.00 Ready to be paid on next paycheck run\n",
      "(7) Pat Lee 10.00 Unpaid\n",
      "(8) 5.00 Unpaid\n",
      "(7) Pat Lee 15.00 Selected for payment using timesheet in Batch\n"};
  // Each commission line once, in order, under the invoice `line`; the unposted one nowhere.
  static void expectCommissionLines(const std::string& text, const std::string& line) {
    std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    for (const char* want : kCommissionTexts) {
      const std::size_t next = text.find(want, at);
      EXPECT_NE(next, std::string::npos) << "in order after the invoice: " << want << "\n" << text;
      EXPECT_EQ(text.find(want, next + 1), std::string::npos) << "once: " << want;
      if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(text.find("99.99"), std::string::npos) << "not posted with the invoice";
    EXPECT_EQ(text.find("Commissions:"), text.rfind("Commissions:")) << "the label on the first line only";
  }

  static Long addFormat(const std::string& type, const std::function<void()>& fill) {
    TestCompany::add(ARLIMITS, [&] {
      ARL.ReportType = type;
      ARL.Report = "AR Aging";
      fill();
    });
    return ARL.LimitID;
  }

  // The PDF a run handed on in PDFFILENAME, after the last run's is removed: the report's own
  // file of the user's output folder, named `pdfName`, never a file of the data folder.
  std::string handedPdf(const std::string& pdfName, const std::function<void()>& run) {
    if (!PDFFILENAME.blank()) std::remove(PDFFILENAME.clip().c_str());
    PDFFILENAME = "";
    run();
    const std::string pdf = PDFFILENAME.clip();
    if (!pdf.empty()) {  // a run that stopped before its output names no file
      EXPECT_EQ(std::filesystem::path(pdf).filename().string(), pdfName);
      EXPECT_EQ(std::filesystem::path(pdf).parent_path().parent_path().string(), company.dir() + "/" + kUser);
    }
    EXPECT_FALSE(std::filesystem::exists(company.dir() + "/" + pdfName)) << "never in the data folder";
    return pdf;
  }

  // Runs the report silently into its PDF; the PDF's text.
  std::string runReport(Long limitId, const std::string& pdfName, const std::function<void()>& report) {
    ReportFilter = std::to_string(limitId);
    const std::string pdf = handedPdf(pdfName, [&] {
      ui::Script s;
      ui::runWithScript(s, report);
    });
    return pdfText(pdf);
  }

  // The PDF's text as pdftotext lays it out, runs of blanks read as one; empty when it cannot
  // be read.
  std::string pdfText(const std::string& pdf) const {
    const std::string txt = company.dir() + "/out.txt";
    const std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::FILE* f = std::fopen(txt.c_str(), "rb");
    std::string out;
    if (!f) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    // Layout spacing is the page's, not the report's: runs of blanks read as one.
    std::string squeezed;
    for (char ch : out)
      if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
    return squeezed;
  }

  static constexpr const char* kUser = "RPT";
  TestCompany company{"analysis"};
  const Date today = DATE(6, 15, 2026);
  std::string home_ = PATH();

 private:
  int invoiceNo_ = 0, checkNo_ = 0;
  bool pageCheckWasOn_ = false;
};

}  // namespace crv::ar::testing
