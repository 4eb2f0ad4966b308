// The customer formats on a real company: work rows as the builder leaves them, the pages
// made into a real PDF and read back with pdftotext, e-mail received by an SMTP server on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "invoice_print/custom/customformats.h"
#include "invoice_print/custom/tests/custom_company.h"
#include "invoice_print/printfields.h"
#include "invoice_print/tests/drawn_text.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/report/pagecheck.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/ui/script.h"

namespace customtest {
namespace {

using namespace crv;
using namespace crv::ar;
using mail::testing::json;
using mail::testing::SmtpTestServer;

using CustomFormats = CustomFormatTest;

void expectTexts(const std::string& text, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}
void expectNoTexts(const std::string& text, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
}

// Each format prints a known invoice: its layout's texts, its figures, and one value where
// the layout puts it. The trade total is the amount before tax, the six taxes, other charges
// and freight, less retention: 1,000.00 + 57.75 + 12.50 + 20.00 - 100.00.
// Ravlin's retention caption pads the rate to seven positions, and its 24 characters end
// before the colon.
TEST_F(CustomFormats, EachFormatPrintsItsInvoiceOnItsLayoutWithItsTotals) {
  struct Case {
    void (*format)();
    bool progress;
    std::vector<std::string> texts;
    std::string word;  // a value and where it stands on the page (thousandths of an inch)
    int x, y;
  };
  const std::vector<Case> cases = {
      {ARTRavlin, false,
       {"INV-1001", "Job J-100: Harbor Office", "Spring service call", "Acme Builders", "Yard 3", "Net 30", "PO-77",
        "Bolts, galvanised", "1,000.00", "57.75", "20.00", "Other: 12.50", "You may take a discount of: 10.00",
        "If paid in full by: 3/24/26", "$990.25", "Page 1 of 1", "* 1.5% FINANCE CHARGE PER", "CUSTOMER #",
        "EXTENDED PRICE", "INVOICE NO:"},
       "PO-77", 7000, 3365},
      {ARTPellam, false,
       {"INV-1001", "JOB-PO-9", "Pat Quinn", "J-100", "Including any applicable sales tax.",
        "12 Quay Street Portland, ME 04101", "Harbor Ridge Builders", "Bolts, galvanised", "30.31", "$990.25",
        "Please return yellow copy of invoice with your payment!", "THANK YOU FOR YOUR BUSINESS!", "SALESPERSON"},
       "Pat", 1010, 3542},
      {ARTGrindell, false,
       {"Harbor Ridge Builders", "INV-1001", "WO-5521", "PO-77", "Bolts, galvanised", "1,000.00", "57.75", "20.00",
        "$990.25", "SALESMAN", "CUSTOMER P.O. NUMBER", "ALL PAST DUE INVOICES", "INVOICE # INV-1001"},
       "WO-5521", 542, 2406},
      {ARTTelk, false,
       {"INV-1001", "Job J-100: Harbor Office", "B-1", "Bolts, galvanised", "12.1250", "Subtotal", "1,090.25",
        "Retainage Retainage", "-9.17%", "100.00", "$990.25", "You may take a discount of: 10.00",
        "Telk Mechanical Contractors", "TMC Project Title", "Portland, ME 04101"},
       "Net", 5500, 4177},
      {ARTMorbeck, false,
       {"INV-1001", "1 of 1", "1,000.00", "57.75", "$990.25", "4/13/26", "WO-5521", "PO-77", "Yard 3",
        "PROJECT MANAGER:", "You may take a discount of: 10.00"},
       "WO-5521", 6188, 4115},
      {ARPRavlin, true,
       {"PB-2001", "Progress Billing for Job: J-100 - Harbor Office", "Original Contract: 100,000.00",
        "Change Orders: 12,500.00", "Prior Billings: 33.78% 38,000.00", "Prior Retention: 10.00% 3,800.00",
        "Current % Complete: x 45.00%", "Gross Amount This Invoice: 12,000.00", "Less: 10.00% Retention 1,200.00",
        "Net Billing: 10,800.00", "$10,800.00", "Memo-7", "March progress"},
       "Memo-7", 365, 9573},
      {ARPPellam, true,
       {"PB-2001", "Pat Quinn", "J-100", "Including any applicable sales tax.", "12 Quay Street Portland, ME 04101",
        "Current Total Billing: 50,000.00", "Net Billing: 10,800.00", "$10,800.00", "33.78%"},
       "Memo-7", 1156, 7177},
      {ARPGrindell, true,
       {"PB-2001", "Harbor Ridge Builders", "WO-5521", "x 45.00%", "Net Billing: 10,800.00", "$10,800.00",
        "INVOICE # PB-2001"},
       "Memo-7", 583, 9292},
      {ARPTelk, true,
       {"PB-2001", "Harbor Office", "Original Contract Amount: $100,000.00", "Revised Contract Amount: $112,500.00",
        "Work Completed By 2/10/28 $50,000.00", "Less: Retainage: $1,200.00", "Less: Prior Billings: $38,000.00",
        "Amount Due This Request: $10,800.00"},
       "Memo-7", 531, 9990},  // in the total box, below the column rules
      {ARPMorbeck, true,
       {"PB-2001", "Job J-100", "Harbor Office", "JOB-PO-9", "Work Completed By 2/29/28 $50,000.00",
        "Less: Retainage: $5,000.00", "Less: Prior Billings: $34,200.00", "Amount Due This Request: $10,800.00",
        "3/11/28"},
       "Memo-7", 500, 9750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0] + (c.progress ? " progress" : " trade"));
    clearWorkRows();
    if (c.progress)
      addProgress({});
    else
      addTrade({.job = "J-100", .discount = "10.00"});
    run(c.format);
    expectUsersOwnPdf(std::string(c.progress ? "Progress Billing PB-2001" : "Invoice INV-1001") + " from Harbor Ridge.pdf");
    const std::string text = pdfText(lastPdf());
    expectTexts(text, c.texts);
    EXPECT_EQ(pdfPages(lastPdf()), 1);
    const crv::report::testkit::PageWord at = word(lastPdf(), c.word);
    EXPECT_NEAR(at.left, c.x, 20) << c.word;
    EXPECT_NEAR(at.top, c.y, 60) << c.word;
  }
}

// Morbeck's page cell reads "PAGE: 1 of 1", its caption said once; Pellam's "AMOUNT" stands
// clear of the rule that opens its column, on the trade invoice and on the billing alike.
TEST_F(CustomFormats, MorbecksPageCellAndPellamsAmountHeadReadCleanly) {
  clearWorkRows();
  addTrade({});
  run(ARTMorbeck);
  // "PAGE:" and the words of its row right of it, left to right.
  const auto pageCell = [](std::vector<crv::report::testkit::PageWord> words) {
    const crv::report::testkit::PageWord caption = crv::report::testkit::findWord(words, "PAGE:");
    if (caption.text.empty()) return std::string("(no caption)");
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
    std::string row = caption.text;
    for (const auto& w : words)
      if (w.left > caption.right && std::abs(w.middle() - caption.middle()) < 60) row += " " + w.text;
    return row;
  };
  const auto words = crv::report::testkit::pageWords(lastPdf());
  EXPECT_EQ(pageCell(words), "PAGE: 1 of 1");
  for (const auto& w : words) EXPECT_NE(w.text, "Page") << "the caption said twice";
  // A billing's page cell too, each billing of a run counted on its own.
  clearWorkRows();
  addProgress({.number = "PB-2001"});
  addProgress({.number = "PB-2002"});
  run(ARPMorbeck);
  ASSERT_EQ(pdfPages(lastPdf()), 2);
  for (int page = 1; page <= 2; ++page)
    EXPECT_EQ(pageCell(crv::report::testkit::pageWords(lastPdf(), page)), "PAGE: 1 of 1") << "billing page " << page;

  for (const bool progress : {false, true}) {
    SCOPED_TRACE(progress ? "billing" : "invoice");
    clearWorkRows();
    if (progress)
      addProgress({});
    else
      addTrade({});
    run(progress ? ARPPellam : ARTPellam);
    // The amount column's rule stands 6365 into the form, which starts a quarter inch in.
    const crv::report::testkit::PageWord head = word(lastPdf(), "AMOUNT");
    ASSERT_FALSE(head.text.empty());
    EXPECT_GE(head.left - (250 + 6365), 50) << "touches its column's rule";
    EXPECT_LE(head.right, 250 + 6365 + 1010) << "within its column";
  }
}

// A job whose name is as long as a job's name can be prints whole on every customer's invoice
// and billing that shows the job, or where its box truly cannot hold it ends in "…": never cut
// in code with nothing to say so (the page check, on for every run, tells a value its picture
// cut, one clipped at its box and one in the strip a printer cannot print).
TEST_F(CustomFormats, ALongJobNamePrintsWholeOrEndsInAnEllipsis) {
  const std::string name = "Rainier Medical Plaza After-Hours Repairs, Phase 2";
  company_.exec("UPDATE \"JCHEADER\" SET \"JobName\" = '" + name + "'");
  struct Case {
    void (*format)();
    bool progress;
  };
  // The other trade formats print no job's name.
  const Case cases[] = {{ARTTelk, false},    {ARTRavlin, false},  {ARPTelk, true},  {ARPRavlin, true},
                        {ARPMorbeck, true},  {ARPGrindell, true}, {ARPPellam, true}};
  PRINTMOD.PreviewForEmail = 1;
  for (const Case& c : cases) {
    clearWorkRows();
    if (c.progress)
      addProgress({});
    else
      addTrade({.job = "J-100"});
    run(c.format);
    SCOPED_TRACE(lastPdf());
    EXPECT_EQ(printtest::unmarkedCut(printtest::drawnText(lastPdf()), name, 15), "");
  }
  PRINTMOD.PreviewForEmail = 0;
}

// The data a firm really has, on every customer's invoice and billing, the stationery drawn
// and not: a customer exempt from tax whose name is as long as a customer's name can be, a
// job's name as long as the job file holds, a three-digit quantity. The page check (switched
// on here whatever the environment says) fails the run on a text crossing a rule or printed
// over another text, a value leaving its cell, clipped or in the strip a printer cannot
// reach; the names print whole or end in "…", and an exempt invoice says so where its tax
// would stand.
TEST_F(CustomFormats, TheFirmsLongestValuesStandClearOfEveryRuleAndCaption) {
  const std::string customer = "PUYALLUP VALLEY FARMS & ORCHARDS COOPERATIVE, INC.";
  const std::string job = "Puyallup Grain Elevator Seismic Upgrades, Phase 2B";
  TestCompany::add(ARCUST, [&] {
    ARC.CustomerID = 22;
    ARC.CustomerName = customer;
    ARC.Address = "12820 River Rd E";
    ARC.City = "Puyallup";
    ARC.State = "WA";
    ARC.Zip = "98371";
    ARC.TaxCode = "EXEMPT";
  });
  TestCompany::add(JCHEADER, [&] {
    JCH.JobID = "J-2207";
    JCH.JobName = job;
    JCH.CustomerID = 22;
    JCH.OriginalContract = Decimal::fromText("486500.00");
    JCH.CurrentContract = Decimal::fromText("512250.00");
    JCH.Salesman = "Pat Quinn";
    JCH.TaxCode = "EXEMPT";
  });
  struct Case {
    void (*format)();
    bool progress;
    bool exemptShown;  // the layout shows an exempt invoice's code where its tax would stand
  };
  const Case cases[] = {{ARTTelk, false, false},   {ARTRavlin, false, true},  {ARTPellam, false, false},
                        {ARTGrindell, false, true}, {ARTMorbeck, false, true}, {ARPTelk, true, false},
                        {ARPRavlin, true, false},   {ARPPellam, true, false},  {ARPGrindell, true, false},
                        {ARPMorbeck, true, false}};
  const bool checking = crv::report::pageCheckEnabled();
  crv::report::setPageCheck(true);
  for (Byte drawn : {Byte(0), Byte(1)}) {
    PRINTMOD.PreviewForEmail = drawn;
    for (const Case& c : cases) {
      clearWorkRows();
      if (c.progress) {
        addProgress({.job = "J-2207"});
      } else {
        addTrade({.number = "1031", .customer = 22, .job = "J-2207", .taxCode = "EXEMPT",
                  .lines = {{"GR-40", "Grain leg anchor bolts, 3/4 in", "240", "12.50", "3000.00"}}});
        company_.exec("UPDATE \"ARINVPRT\" SET \"Tax1\" = 0, \"Tax2\" = 0, \"Tax3\" = 0, \"Tax4\" = 0, "
                      "\"Tax5\" = 0, \"VATaxAmount\" = 0, \"PreTaxAmount\" = 300000");
      }
      company_.exec("UPDATE \"ARINVPRT\" SET \"CustomerID\" = 22, \"AddressLine1\" = '" + customer +
                    "', \"AddressLine2\" = '12820 River Rd E', \"AddressLine3\" = 'Puyallup, WA  98371'");
      run(c.format);
      SCOPED_TRACE(lastPdf() + (drawn ? " drawn" : " on the stock"));
      const std::string text = printtest::drawnText(lastPdf());
      EXPECT_EQ(printtest::unmarkedCut(text, customer, 15), "");
      if (c.progress || c.format == ARTTelk || c.format == ARTRavlin) {
        EXPECT_EQ(printtest::unmarkedCut(text, job, 15), "");
      }
      if (c.exemptShown) {
        EXPECT_NE(text.find("EXEMPT"), std::string::npos) << text;
      }
    }
  }
  PRINTMOD.PreviewForEmail = 0;
  crv::report::setPageCheck(checking);
}

// Ravlin's stationery is drawn only for "&Preview"; the others always draw their forms, with
// their logos (Pellam has none).
TEST_F(CustomFormats, RavlinDrawsItsStationeryOnlyForThePreviewTheOthersAlways) {
  for (void (*format)() : {ARTRavlin, ARPRavlin}) {
    for (Byte preview : {Byte(0), Byte(1)}) {
      SCOPED_TRACE(int(preview));
      clearWorkRows();
      if (format == ARTRavlin)
        addTrade({});
      else
        addProgress({});
      PRINTMOD.PreviewForEmail = preview;
      run(format);
      const std::string text = pdfText(lastPdf());
      EXPECT_NE(text.find(format == ARTRavlin ? "INV-1001" : "PB-2001"), std::string::npos) << text;
      for (const char* form : {"418 Kestrel Avenue", "FINANCE CHARGE", "COMMENTS", "TOTAL:", "BILL TO:"})
        EXPECT_EQ(text.find(form) != std::string::npos, preview == 1) << form << "\n" << text;
      EXPECT_EQ(pdfImages(lastPdf()), preview == 1 ? 1 : 0) << "the logo belongs to the stationery";
    }
  }
  PRINTMOD.PreviewForEmail = 0;
  struct Drawn {
    void (*format)();
    bool progress;
    const char* caption;
    int logos;
  };
  for (const Drawn& d : {Drawn{ARTPellam, false, "THANK YOU FOR YOUR BUSINESS!", 0},
                         Drawn{ARPGrindell, true, "SALESMAN", 1}, Drawn{ARTTelk, false, "TMC Project Title", 1},
                         Drawn{ARPMorbeck, true, "PROJECT MANAGER:", 1}}) {
    clearWorkRows();
    if (d.progress)
      addProgress({});
    else
      addTrade({});
    run(d.format);
    EXPECT_NE(pdfText(lastPdf()).find(d.caption), std::string::npos) << d.caption;
    EXPECT_EQ(pdfImages(lastPdf()), d.logos) << d.caption;
  }
}

// The tax line shows an exempt invoice's code; no discount, no discount texts or date; no
// other charges, no "Other:".
TEST_F(CustomFormats, TaxExemptCodeDiscountTextsAndOtherCharges) {
  for (void (*format)() : {ARTRavlin, ARTGrindell, ARTMorbeck}) {
    clearWorkRows();
    addTrade({.taxCode = "Exempt", .misc = "0"});
    run(format);
    const std::string text = pdfText(lastPdf());
    expectTexts(text, {"Exempt", "$977.75"});
    expectNoTexts(text, {"57.75", "You may take", "3/24/26", "Other:"});
  }
  clearWorkRows();
  addTrade({.taxCode = "EXEMPT-X"});
  run(ARTRavlin);
  expectTexts(pdfText(lastPdf()), {"57.75", "Other: 12.50"});
}

// Telk: the retention withheld follows the lines as a subtotal and a retainage row with its
// rate; a line of no quantity or price leaves them blank. The quantity column stands between
// the item and the description.
TEST_F(CustomFormats, TelkPrintsRetentionRowsAfterTheLines) {
  addTrade({.job = "J-100",
            .lines = {{"0100-EL", "Rough-in wiring", "1", "500", "500.00"},
                      {"0200-PL", "Plumbing", "1", "500", "500.00"},
                      {"0100-EL", "Not billed by code", "0", "0", "0"}}});
  company_.exec(
      "UPDATE \"ARINVPRT\" SET \"Tax1\" = 0, \"Tax2\" = 0, \"Tax3\" = 0, \"Tax4\" = 0, \"Tax5\" = 0, "
      "\"VATaxAmount\" = 0, \"MiscCharge\" = 0, \"Freight\" = 0");
  // The wiring line bills the job's cost code, whose reference takes the item column: as much
  // of it as the column holds, ending in "…".
  company_.exec("UPDATE \"ARDETPRT\" SET \"CostCodeBilling\" = 1 WHERE \"Description\" = 'Rough-in wiring'");
  crv::TestCompany::add(crv::JCCOST, [] {
    crv::JCC.RecordID = "J-100-0100-EL-L";
    crv::JCC.JobID = "J-100";
    crv::JCC.CostCode = "0100-EL";
    crv::JCC.CostType = "L";
    crv::JCC.Reference = "ELEC-PHASE1-ROUGH-IN";
  });
  run(ARTTelk);
  std::string text = pdfText(lastPdf());
  expectTexts(text, {"ELEC-PHAS\u2026 1.00 Rough-in wiring", "0200-PL 1.00 Plumbing", "0100-EL Not billed by code",
                     "Subtotal 1,000.00", "Retainage Retainage -10.00% 100.00", "$900.00"});
  EXPECT_EQ(text.find("0.00%"), text.find("-10.00%") + 2) << "the rate prints on the retainage row only";

  company_.exec("UPDATE \"ARINVPRT\" SET \"Retention\" = 0");
  run(ARTTelk);
  text = pdfText(lastPdf());
  expectNoTexts(text, {"Subtotal", "Retainage", "%"});
  expectTexts(text, {"$1,000.00"});
}

// Pellam takes the purchase order and the tax sentence from the job: a job without a first
// user field prints no purchase order, a yes after a blank is no yes; without a job the
// invoice keeps its own order. Every invoice of a run shows company lines 1 and 2 joined once.
TEST_F(CustomFormats, PellamTakesItsPurchaseOrderAndTaxSentenceFromTheJob) {
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J-200";
    JCH.JobName = "Dock";
    JCH.Salesman = "Ola Berg";
    JCH.UD5 = " yes";
  });
  addTrade({.number = "INV-1", .job = "J-200"});
  addTrade({.number = "INV-2"});
  run(ARTPellam);
  const std::string first = pdfText(lastPdf(), 1), second = pdfText(lastPdf(), 2);
  expectTexts(first, {"INV-1", "Ola Berg", "Exclusive of any applicable sales tax.", "12 Quay Street Portland, ME 04101"});
  expectNoTexts(first, {"PO-77"});
  expectTexts(second, {"INV-2", "PO-77", "Exclusive of any applicable sales tax.", "12 Quay Street Portland, ME 04101"});
  expectNoTexts(second, {"Ola Berg", "Pat Quinn", "04101 Portland"});
  EXPECT_EQ(CoLine1, "12 Quay Street") << "the company lines stay as the work-file builder left them";
}

// Morbeck's project manager: the job's manager rows whose role begins "Project Manager" in
// exactly that case; the invoice takes the last, the billing the first.
TEST_F(CustomFormats, MorbeckProjectManagerIsTheLastOnTheInvoiceAndTheFirstOnTheBilling) {
  auto manager = [](UShort employee, const char* role, const char* name) {
    TestCompany::add(JCMANAGER, [&] {
      JCM.JobID = "J-100";
      JCM.EmployeeID = employee;
      JCM.Role = role;
    });
    if (name) TestCompany::add(PREMP, [&] {
        PRE.EmployeeID = employee;
        PRE.FullName = name;
      });
  };
  manager(11, "Estimator", "Sam Ortiz");
  manager(12, "Project Manager", "Dana Reed");
  manager(13, "Project Manager - Site", "Lee Moss");
  manager(14, "project manager", "Kim Oyelaran");
  addTrade({.job = "J-100"});
  run(ARTMorbeck);
  std::string text = pdfText(lastPdf());
  expectTexts(text, {"Lee Moss"});
  expectNoTexts(text, {"Dana Reed", "Kim Oyelaran", "Sam Ortiz"});
  clearWorkRows();
  addProgress({});
  run(ARPMorbeck);
  text = pdfText(lastPdf());
  expectTexts(text, {"Dana Reed"});
  expectNoTexts(text, {"Lee Moss", "Kim Oyelaran"});

  company_.exec("DELETE FROM \"PREMP\" WHERE \"EmployeeID\" = 12");
  run(ARPMorbeck);
  expectNoTexts(pdfText(lastPdf()), {"Dana Reed", "Lee Moss"});
}

// A final retention billing asks for the retained amount; a zero contract leaves the
// percentage of prior billings empty; Morbeck's work is completed by the month's last day.
TEST_F(CustomFormats, FinalRetentionBillingsZeroContractsAndTheWorkCompletedDate) {
  addProgress({.number = "PB-1", .type = 3, .amount = "5000.00", .invoiceDate = DATE(12, 15, 2027)});
  run(ARPRavlin);
  expectTexts(pdfText(lastPdf()), {"Retention Billing for Job: J-100 - Harbor Office",
                                   "Please Remit the Following Retained Amount: $5,000.00", "Prior Retention: 3,800.00"});
  run(ARPTelk);
  expectTexts(pdfText(lastPdf()), {"Retainage Withheld: $3,800.00", "Retainage Now Due: $5,000.00"});
  run(ARPMorbeck);
  expectTexts(pdfText(lastPdf()), {"Work Completed By 12/31/27 $38,000.00", "Retainage Withheld: $5,000.00"});

  clearWorkRows();
  company_.exec("UPDATE \"JCHEADER\" SET \"CurrentContract\" = 0");
  addProgress({});
  for (void (*format)() : {ARPRavlin, ARPPellam, ARPGrindell}) {
    run(format);
    const std::string text = pdfText(lastPdf());
    expectTexts(text, {"Prior Billings: 38,000.00", "Prior Retention: 10.00% 3,800.00"});
    expectNoTexts(text, {"inf", "nan"});
  }
}

// Each invoice starts a page of its own, and numbers its own pages.
TEST_F(CustomFormats, EveryInvoiceStartsItsOwnPageAndNumbersItsOwnPages) {
  std::vector<Line> many;
  for (int i = 1; i <= 40; ++i) many.push_back({"P-1", "Pipe section " + std::to_string(i), "1", "1", "1.00"});
  addTrade({.number = "INV-1", .lines = many});
  addTrade({.number = "INV-2", .customer = 8});
  addTrade({.number = "INV-9", .user = "XYZ"});
  run(ARTRavlin);
  expectUsersOwnPdf("Invoice.pdf");
  ASSERT_EQ(pdfPages(lastPdf()), 3);
  expectTexts(pdfText(lastPdf(), 1), {"INV-1", "Page 1 of 2"});
  expectTexts(pdfText(lastPdf(), 2), {"INV-1", "Page 2 of 2", "$990.25"});
  expectTexts(pdfText(lastPdf(), 3), {"INV-2", "Page 1 of 1", "Birch Homes"});
  expectNoTexts(pdfText(lastPdf()), {"INV-9"});
  expectNoTexts(pdfText(lastPdf(), 1), {"$990.25"});

  // Short invoices would fit two to a page: each still has its own.
  for (void (*format)() : {ARTPellam, ARTGrindell, ARPPellam, ARPTelk}) {
    const bool progress = format == ARPPellam || format == ARPTelk;
    clearWorkRows();
    if (progress) {
      addProgress({.number = "PB-1"});
      addProgress({.number = "PB-2"});
    } else {
      addTrade({.number = "INV-1"});
      addTrade({.number = "INV-2", .customer = 8});
    }
    run(format);
    ASSERT_EQ(pdfPages(lastPdf()), 2);
    const std::string one = pdfText(lastPdf(), 1), two = pdfText(lastPdf(), 2);
    expectTexts(one, {progress ? "PB-1" : "INV-1"});
    expectNoTexts(one, {progress ? "PB-2" : "INV-2"});
    expectTexts(two, {progress ? "PB-2" : "INV-2"});
  }
}

// A job or customer that is not on file leaves its values blank: never the previous
// invoice's.
TEST_F(CustomFormats, AJobNotOnFileNeverShowsThePreviousInvoicesJob) {
  addTrade({.number = "INV-1", .job = "J-100"});
  addTrade({.number = "INV-2", .customer = 99, .job = "J-404"});
  for (void (*format)() : {ARTRavlin, ARTPellam, ARTTelk}) {
    run(format);
    const std::string second = pdfText(lastPdf(), 2);
    expectTexts(second, {"INV-2"});
    expectNoTexts(second, {"Harbor Office", "Pat Quinn", "JOB-PO-9", "Including"});
    if (format == ARTRavlin) expectTexts(second, {"Job J-404:"});
  }
  clearWorkRows();
  addProgress({.number = "PB-1"});
  addProgress({.number = "PB-2", .job = "J-404"});
  run(ARPMorbeck);
  const std::string second = pdfText(lastPdf(), 2);
  expectTexts(second, {"Progress Billing for Job: J-404 -", "Original Contract Amount:"});
  expectNoTexts(second, {"Harbor Office", "$100,000.00", "JOB-PO-9"});
}

TEST_F(CustomFormats, AnInvoiceNumberCannotLeadThePdfOutOfTheUsersFolder) {
  addTrade({.number = "2026/../7"});
  run(ARTGrindell);
  const std::filesystem::path pdf(lastPdf());
  expectUsersOwnPdf("Invoice 2026_.._7 from Harbor Ridge.pdf");
  EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
  EXPECT_NE(pdfText(lastPdf()).find("2026/../7"), std::string::npos) << "the page keeps the number as it is";
}

class CustomEmail : public CustomFormatTest {
 protected:
  void SetUp() override {
    CustomFormatTest::SetUp();
    UNIVERSALREPORT = 0;
    ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", ini_));
    ASSERT_TRUE(PUTINI("Email", "Port", std::to_string(server_.port()), ini_));
    mail::PDFEmailerSetup setup;
    setup.settingsFile = ini_;
    setup.sender = {"billing@harbor.example", "Harbor Billing"};
    mail::setPDFEmailerSetup(setup);
    PRINTMOD.EmailSubject = "Your invoice";
    PRINTMOD.EmailBody = "Please find it attached.";
  }
  SmtpTestServer server_;
  std::string ini_ = mail::emailSettingsFile(company_.dir());
};

// The tagged batches e-mail each customer its own invoices only, to its own address.
TEST_F(CustomEmail, ATaggedBatchMailsEachCustomerOnlyItsOwnInvoices) {
  addTrade({.number = "INV-1"});
  addTrade({.number = "INV-2", .customer = 8});
  ui::Script s;
  s.expectWindow("Print Preview").press("?Email");
  ui::runWithScript(s, [] { ARTTelk(); });
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 2u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Acme Builders", "ap@acme.example"})}));
  EXPECT_EQ(msgs[1]["to"], json::array({json::array({"Birch Homes", "office@birch.example"})}));
  // The customer's own PDF as the message carries it; once sent, no PDF is left behind.
  EXPECT_EQ(msgs[0]["parts"][1]["filename"], "Invoice INV-1 from Harbor Ridge.pdf");
  const std::string first = server_.folder() + "/first.pdf";
  std::ofstream(first, std::ios::binary) << mail::testing::partBytes(msgs[0]["parts"][1]);
  expectNoTexts(pdfText(first), {"INV-2", "Birch"});
  for (const auto& f : std::filesystem::recursive_directory_iterator(company_.dir()))
    EXPECT_NE(f.path().extension(), ".pdf") << "left behind: " << f.path();
}

// One invoice offers its customer's recipients: the customer's own address ticked, each
// contact with an address unticked; contacts without one are left out.
TEST_F(CustomEmail, OneInvoiceOffersTheCustomersRecipients) {
  TestCompany::add(CONTACT, [] {
    CON.CustomerID = 7;
    CON.FirstName = "Dana";
    CON.LastName = "Reed";
    CON.Email = "dana@acme.example";
  });
  TestCompany::add(CONTACT, [] {
    CON.CustomerID = 7;
    CON.FirstName = "Lee";
    CON.LastName = "Moss";
  });
  addProgress({});
  DECIMALVARIABLE = Decimal::fromText("12.9");
  ui::Script s;
  s.expectWindow("Print Preview")
      .press("?Email")
      .expectWindow("Select Email Recipient(s)")
      .run([] {
        ASSERT_EQ(InvoiceEmailQueue.RECORDS(), 2);
        EXPECT_EQ(InvoiceEmailQueue.entry(1).IEQTag, 1);
        EXPECT_EQ(InvoiceEmailQueue.entry(2).IEQTag, 0);
        EXPECT_EQ(InvoiceEmailQueue.entry(2).IEQName, "Dana Reed");
      })
      .press("?PROCEED");
  ui::runWithScript(s, [] { ARPMorbeck(); });
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Acme Builders", "ap@acme.example"})}));
  // The run names its one customer's PDF in PDFFILENAME; sent, the file is gone.
  EXPECT_EQ(std::filesystem::path(PDFFILENAME.clip()).filename(), "Progress Billing PB-2001 from Harbor Ridge.pdf");
  EXPECT_EQ(msgs[0]["parts"][1]["filename"], "Progress Billing PB-2001 from Harbor Ridge.pdf");
  EXPECT_FALSE(std::filesystem::exists(PDFFILENAME.clip()));
  EXPECT_FALSE(std::filesystem::exists(company_.dir() + "/Progress Billing PB-2001 from Harbor Ridge.pdf"));
}

// The pages as the customer reads them: the figures add up to the total, and each value
// stands in its own column, clear of the stationery's text and rules.

// Ravlin's stationery heads its second column "ITEM NO.": the line's item prints there,
// within the column's rules, and its unit of measure does not.
TEST_F(CustomFormats, RavlinPrintsTheItemNumberUnderItsCaption) {
  addTrade({.lines = {{"LUMBER-2X4", "Lumber 2x4x8 KD stud", "12", "6.45", "77.40"}}});
  company_.exec("UPDATE \"ARDETPRT\" SET \"UnitName\" = 'EA'");
  run(ARTRavlin);
  const crv::report::testkit::PageWord item = word(lastPdf(), "LUMBER-2X4");
  ASSERT_EQ(item.text, "LUMBER-2X4") << pdfText(lastPdf());
  EXPECT_GT(item.left, 1063) << "right of the column's left rule";
  EXPECT_LT(item.right, 2115) << "left of the column's right rule";
  const crv::report::testkit::PageWord caption = word(lastPdf(), "ITEM");
  EXPECT_LT(std::abs(caption.left - item.left), 400) << "under its caption";
  EXPECT_EQ(word(lastPdf(), "EA").text, "") << pdfText(lastPdf());
}

// A trade invoice with tax, freight, other charges and retention: Pellam's and Telk's pages
// show each part of the total, and the parts add up to it (1,000.00 + 57.75 + 20.00 + 12.50
// - 100.00 = 990.25). Pellam's parts stand in the amount column above its total box.
TEST_F(CustomFormats, PellamAndTelkShowEveryPartOfTheTotal) {
  addTrade({.job = "J-100"});
  run(ARTPellam);
  std::string text = pdfText(lastPdf());
  expectTexts(text, {"Subtotal: 1,000.00", "Sales Tax: 57.75", "Freight: 20.00", "Other Charges: 12.50",
                     "Less Retention: -100.00", "$990.25"});
  for (const char* figure : {"1,000.00", "57.75", "-100.00"}) {
    SCOPED_TRACE(figure);
    const crv::report::testkit::PageWord w = word(lastPdf(), figure);
    EXPECT_GT(w.left, 6615) << "in the amount column, right of its rule";
    EXPECT_LT(w.right, 7625) << "inside the lines box";
    EXPECT_LT(w.bottom, 7010) << "above the total box";
  }
  EXPECT_LT(word(lastPdf(), "Tax:").right, 6615) << "the captions end before the amount column";

  run(ARTTelk);
  text = pdfText(lastPdf());
  expectTexts(text, {"Subtotal 1,000.00", "Sales Tax 57.75", "Freight 20.00", "Other Charges 12.50",
                     "Invoice Total 1,090.25", "Retainage Retainage -9.17% 100.00", "$990.25"});

  // Lines alone: the lines' sum is the total, and nothing is added.
  company_.exec(
      "UPDATE \"ARINVPRT\" SET \"Tax1\" = 0, \"Tax2\" = 0, \"Tax3\" = 0, \"Tax4\" = 0, \"Tax5\" = 0, "
      "\"VATaxAmount\" = 0, \"MiscCharge\" = 0, \"Freight\" = 0, \"Retention\" = 0");
  run(ARTPellam);
  text = pdfText(lastPdf());
  expectNoTexts(text, {"Subtotal", "Sales Tax", "Retention"});
  expectTexts(text, {"$1,000.00"});
}

// The pairs whose stationery has a totals box show every part of the total there, each figure
// on its caption's row, so that the rows add up to the total (1,000.00 + 57.75 + 20.00 + 12.50
// - 100.00 = 990.25); Ravlin's invoice number stands inside its box on the stationery.
TEST_F(CustomFormats, RavlinGrindellAndMorbeckShowEveryPartOfTheTotal) {
  struct Case {
    void (*format)();
    std::vector<std::pair<const char*, const char*>> rows;  // a caption's last word, its figure
  };
  const std::vector<Case> cases = {
      {ARTRavlin, {{"SUBTOTAL:", "1,000.00"}, {"FREIGHT:", "20.00"}, {"TAX:", "57.75"}, {"Other:", "12.50"},
                   {"Retention:", "100.00"}, {"TOTAL:", "$990.25"}}},
      {ARTGrindell, {{"SUBTOTAL", "1,000.00"}, {"FREIGHT", "20.00"}, {"TAX", "57.75"}, {"OTHER", "12.50"},
                     {"RETENTION", "100.00"}, {"TOTAL", "$990.25"}}},
      {ARTMorbeck, {{"SUBTOTAL:", "1,000.00"}, {"TAX:", "57.75"}, {"FREIGHT:", "20.00"}, {"OTHER:", "12.50"},
                    {"RETAINAGE:", "100.00"}, {"TOTAL:", "$990.25"}}},
  };
  for (const Case& c : cases) {
    clearWorkRows();
    addTrade({});
    run(c.format);
    SCOPED_TRACE(lastPdf());
    const auto words = crv::report::testkit::pageWords(lastPdf());
    for (const auto& [captionText, figureText] : c.rows) {
      SCOPED_TRACE(captionText);
      const crv::report::testkit::PageWord caption = crv::report::testkit::findWord(words, captionText);
      const crv::report::testkit::PageWord figure = crv::report::testkit::findWord(words, figureText);
      ASSERT_FALSE(caption.text.empty()) << pdfText(lastPdf());
      ASSERT_FALSE(figure.text.empty()) << pdfText(lastPdf());
      EXPECT_NEAR(figure.middle(), caption.middle(), 45) << "on its caption's row";
      EXPECT_LT(caption.right, figure.left);
    }
  }
  run(ARTRavlin);
  // The stationery's box: 6.667 to 8.302 inch across, its caption "INVOICE NO:" on the left.
  const crv::report::testkit::PageWord number = word(lastPdf(), "INV-1001");
  EXPECT_GT(number.left, word(lastPdf(), "NO:").right);
  EXPECT_LT(number.right, 8302);
}

// Telk's billing stands in its stationery's columns, clear of their rules (2.615 and 5.615
// inch round the description, 6.740 to 8.135 the amount).
TEST_F(CustomFormats, TelksBillingKeepsToItsColumns) {
  addProgress({});
  run(ARPTelk);
  for (const char* caption : {"Original", "Less:", "Amount"}) EXPECT_GT(word(lastPdf(), caption).left, 2615) << caption;
  for (const char* figure : {"$100,000.00", "$1,200.00", "$10,800.00"}) {
    const crv::report::testkit::PageWord w = word(lastPdf(), figure);
    EXPECT_GT(w.left, 6740) << figure;
    EXPECT_LT(w.right, 8135) << figure;
  }
}

// Pellam's progress billing stays inside its lines box (0.865 to 7.625 inch): the job's title
// starts within it, and the summary's figures stand in the amount column, right of its rule.
TEST_F(CustomFormats, PellamsBillingStaysInsideItsLinesBox) {
  addProgress({});
  run(ARPPellam);
  EXPECT_GT(word(lastPdf(), "Progress").left, 865);
  for (const char* figure : {"50,000.00", "10,800.00", "45.00%"}) {
    SCOPED_TRACE(figure);
    const crv::report::testkit::PageWord w = word(lastPdf(), figure);
    ASSERT_FALSE(w.text.empty()) << pdfText(lastPdf());
    EXPECT_GT(w.left, 6615) << "right of the amount column's rule";
    EXPECT_LT(w.right, 7625) << "inside the box";
  }
}

// The letterheads stand clear of the logos: Ravlin's five lines right of its logo (1.5625
// inch wide from 0.375), Telk's name and tagline under its logo.
TEST_F(CustomFormats, TheSendersTextStandsClearOfTheLogo) {
  addTrade({});
  run(ARTRavlin);
  for (const char* w : {"Kestrel", "P.O.", "Marlow", "Tel", "Fax"}) EXPECT_GT(word(lastPdf(), w).left, 375 + 1563) << w;
  run(ARTTelk);
  // The logo: 2.000 x 1.361 from (0.302, 0.510) on the page.
  EXPECT_GT(word(lastPdf(), "Telk").top, 510 + 1361);
  EXPECT_GT(word(lastPdf(), "Northgate").top, 510 + 1361);
}

}  // namespace
}  // namespace customtest
