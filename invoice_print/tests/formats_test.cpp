// The invoice formats on a real company: work rows written as the builder leaves them, the
// pages made into a real PDF and read back with pdftotext, e-mails received by an SMTP server
// on 127.0.0.1, the export lines as RXQUEUE holds them.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "frame/pdf/outputhooks.h"
#include "frame/reportrun.h"
#include "invoice_print/formats.h"
#include "invoice_print/printfields.h"
#include "invoice_print/tests/drawn_text.h"
#include "platform/abc/exports.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/db/file.h"
#include "platform/report/pagecheck.h"
#include "platform/report/tests/pagewords.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;
using mail::testing::json;
using mail::testing::SmtpTestServer;

struct Line {
  const char* item;
  const char* description;
  const char* quantity;
  const char* price;
  const char* amount;
  const char* text = nullptr;  // a text line
};

class InvoiceFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    USERID = "ABC";
    DATAPATH = company_.dir();
    COMPANYNAME = "Harbor Ridge";
    GLO.PRINTPREVIEW = 1;
    UNIVERSALREPORT = 1;  // the pages go straight into PDFFILENAME
    DECIMALVARIABLE = 0;
    EMAILME = EXPORTME = 0;
    PDFRequestFlag = 0;
    FREE(NoteQueue);
    FREE(InvoiceEmailQueue);
    PRINTMOD = {};
    CoName = "Harbor Ridge Builders";
    CoLine1 = "12 Quay Street";
    CoLine2 = "Portland, ME  04101";
    CoLine3 = "Phone: 207-555-0100";
    installModuleReportRun();
    TestCompany::add(SYSTEMS, [] { SYS.InvoiceFlags = 0x04 | 0x08; SYS.InvoiceFormat = "13006C"; });
    addCustomer(7, "Acme Builders", "ap@acme.example");
    addCustomer(8, "Birch Homes", "office@birch.example");
    TestCompany::add(JCHEADER, [] {
      JCH.JobID = "J-100";
      JCH.JobName = "Harbor Office";
      JCH.OriginalContract = Decimal::fromText("100000.00");
      JCH.CurrentContract = Decimal::fromText("112500.00");
    });
  }
  void TearDown() override {
    preview::setReportRunServices({});
    setReportOutputHooks({});
    mail::setPDFEmailerSetup({});
    UNIVERSALREPORT = 0;
    DECIMALVARIABLE = 0;
  }

  static void addCustomer(Long id, const char* name, const char* email) {
    TestCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Email = email;
      ARC.Phone = "207-555-0199";
      ARC.Fax = "207-555-0198";
    });
  }

  // One work row of a trade invoice with its lines; answers its work-row id.
  Long addTrade(const char* number, Long customer, const std::vector<Line>& lines, const char* user = "ABC") {
    Long id = 0;
    TestCompany::add(ARINVPRT, [&] {
      ARIP.UserID = user;
      ARIP.Type = 0;
      ARIP.InvoiceNo = number;
      ARIP.InvoiceDate = DATE(3, 14, 2026);
      ARIP.DueDate = DATE(4, 13, 2026);
      ARIP.CustomerID = customer;
      ARIP.Description = "Spring service call";
      ARIP.AddressLine1 = customer == 7 ? "Acme Builders" : "Birch Homes";
      ARIP.AddressLine2 = "4 Dock Road";
      ARIP.ShipTo1 = "Yard 3";
      ARIP.PurchaseOrderID = "PO-77";
      ARIP.Terms = "Net 30";
      ARIP.PreTaxAmount = Decimal::fromText("1000.00");
      ARIP.Tax1 = Decimal::fromText("50.00");
      ARIP.Tax2 = Decimal::fromText("5.25");
      ARIP.Freight = Decimal::fromText("20.00");
      ARIP.Retention = Decimal::fromText("100.00");
      ARIP.RetentionRate = 10;
      ARIP.Memo = "Thank you for your business";
    });
    id = ARIP.RecordID;
    company_.exec("UPDATE \"ARINVPRT\" SET \"InvoiceID\" = " + std::to_string(id) + " WHERE \"RecordID\" = " +
                      std::to_string(id));
    for (const Line& l : lines)
      TestCompany::add(ARDETPRT, [&] {
        ARDP.UserID = user;
        ARDP.InvoiceID = id;
        if (l.text) {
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

  Long addProgress(const char* number, Byte type, const char* gross, const char* retention, const char* amount) {
    TestCompany::add(ARINVPRT, [&] {
      ARIP.UserID = "ABC";
      ARIP.Type = type;
      ARIP.InvoiceNo = number;
      ARIP.InvoiceDate = DATE(2, 10, 2028);
      ARIP.CustomerID = 7;
      ARIP.JobID = "J-100";
      ARIP.AddressLine1 = "Acme Builders";
      ARIP.CurrentTotalBilling = Decimal::fromText("50000.00");
      ARIP.PriorBillings = Decimal::fromText("38000.00");
      ARIP.PriorRetention = Decimal::fromText("3800.00");
      ARIP.PercentBilled = 45;
      ARIP.RetentionRate = 10;
      ARIP.GrossAmountThisInvoice = Decimal::fromText(gross);
      ARIP.Retention = Decimal::fromText(retention);
      ARIP.Amount = Decimal::fromText(amount);
      ARIP.Memo = "Memo-7";
    });
    const Long id = ARIP.RecordID;
    company_.exec("UPDATE \"ARINVPRT\" SET \"InvoiceID\" = " + std::to_string(id) + " WHERE \"RecordID\" = " +
                      std::to_string(id));
    return id;
  }

  void run(void (*format)()) {
    Script s;
    runWithScript(s, [&] { format(); });
  }

  // One billing or one trade invoice alone, its work row changed by `set` (an SQL assignment),
  // printed in `format`: the texts of its PDF as the page draws them.
  std::string printAlone(void (*format)(), bool progress, const std::string& set) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    if (progress)
      addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
    else
      addTrade("INV-1001", 7, {{"B-1", "Bolts, galvanised", "2", "5", "10.00"}});
    company_.exec("UPDATE \"ARINVPRT\" SET " + set);
    run(format);
    return printtest::drawnText(PDFFILENAME.clip());
  }

  // A PDF a run handed on: named `name` in the output folder of `user`'s own folder, and no
  // file of the name in the company's shared data folder.
  void expectUsersOwn(const std::string& pdf, const std::string& user, const std::string& name) const {
    const std::filesystem::path p(pdf);
    EXPECT_EQ(p.filename().string(), name);
    EXPECT_EQ(p.parent_path().parent_path().string(), company_.dir() + "/" + user);
    EXPECT_FALSE(std::filesystem::exists(company_.dir() + "/" + name)) << "nothing in the shared folder";
  }

  std::string pdfText(const std::string& pdf) {
    const std::string out = company_.file("text.txt");
    EXPECT_EQ(mail::testing::runProgram({"pdftotext", "-layout", pdf, out}, company_.file("pdftotext.err")), 0) << pdf;
    return mail::testing::slurp(out);
  }

  std::vector<std::string> exportLines() {
    std::vector<std::string> out;
    for (int i = 1; i <= RECORDS(RXQUEUE); ++i) {
      GET(RXQUEUE, i);
      out.push_back(std::string(RXQ.Line.clip()));
    }
    return out;
  }

  TestCompany company_{"invoiceformats"};
};

// Each format prints a known invoice into its PDF: texts, totals, and where its heading lands.
TEST_F(InvoiceFormats, EachFormatPrintsItsInvoiceWithTotalsAtTheLayoutsPlaces) {
  struct Case {
    void (*format)();
    bool progress;
    std::vector<std::string> texts;
    std::string word;  // a value of the heading and where it stands (thousandths of an inch)
    int x, y;
  };
  const std::vector<Case> cases = {
      {ART13006C, false, {"INV-1001", "Acme Builders", "Spring service call", "Bolts, galvanised", "975.25",
                          "You may take", "PO-77", "Net 30", "Harbor Ridge Builders"}, "PO-77", 5700, 3690},
      {ARP13006C, true, {"PB-2001", "Progress Billing for Job: J-100 - Harbor Office", "10,800.00", "12,500.00",
                         "2/29/28", "Amount Due This Request:"}, "Memo-7", 490, 9781},
      {ART13006Formatted, false, {"INV-1001", "Acme Builders", "$975.25", "Less:   10.00% Retention 100.00",
                                  "Customer Phone: 207-555-0199", "Bolts, galvanised", "12.125"}, "PO-77", 1958, 3990},
      {ARP13006Formatted, true, {"PB-2001", "BILLING", "x   45.00%", "33.78%", "10.00%", "10,800.00",
                                 "Less:   10.00% Retention"}, "Memo-7", 594, 8677},
      {ART9050, false, {"INV-1001", "Inv.#:", "975.25", "Less: 10.00% Retention", "Customer Fax: 207-555-0198",
                        "1 of 1"}, "PO-77", 7500, 396},
      {ARP9050, true, {"PB-2001", "TOTAL THIS INVOICE:", "$10,800.00", "x 45.00%", "33.78%", "Customer #:"},
       "Memo-7", 625, 5542},
      {ARP9040, true, {"PB-2001", "Job #:", "J-100", "$10,800.00", "Progress Billing for Job: J-100 - Harbor Office"},
       "Memo-7", 1208, 5563},
      {ART13006, false, {"Invoice #:", "INV-1001", "$975.25", "SHIP TO:", "Yard 3", "Less: 10.00% Retention:",
                         "12.125", "2.5"}, "PO-77", 2125, 3823},
      {ART13405, false, {"Customer:", "INV-1001", "$975.25", "Bolts, galvanised", "Page"}, "PO-77", 781, 3823},
      {ART9040, false, {"Invoice #:", "INV-1001", "$975.25", "Page", "12.125"}, "PO-77", 7177, 2500},
      {ARP13006, true, {"PB-2001", "Invoice #:", "Net Billing:", "10,800.00", "x 45.00%", "33.78%",
                        "Progress Billing for Job: J-100 - Harbor Office"}, "Memo-7", 490, 9083},
      {ARP13405, true, {"PB-2001", "Customer:", "Net Billing:", "$10,800.00", "10.00%"}, "Memo-7", 490, 9313},
      {ART66L, false, {"Invoice #:", "INV-1001", "Net Due:", "$975.25", "Cust Phone:", "207-555-0199", "SHIP TO:",
                       "Yard 3", "Thank You"}, "PO-77", 7292, 1042},
      {ARP66L, true, {"Billing #:", "PB-2001", "Harbor Office", "Amount Due This Invoice:", "$10,800.00",
                      "Customer Phone:", "33.78%"}, "Memo-7", 510, 9781},
  };
  EXPECT_EQ(company_.count("ARLIMITS"), 0) << "the work rows alone drive the formats";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    if (c.progress) {
      addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
    } else {
      addTrade("INV-1001", 7, {{"B-1", "Bolts, galvanised", "2.5", "12.125", "30.31"},
                               {nullptr, nullptr, nullptr, nullptr, nullptr, "Delivered to the north gate"}});
      company_.exec("UPDATE \"ARINVPRT\" SET \"Discount\" = 10");
    }
    run(c.format);
    const std::string pdf = PDFFILENAME.clip();
    expectUsersOwn(pdf, "ABC",
                   std::string(c.progress ? "Progress Billing PB-2001" : "Invoice INV-1001") + " from Harbor Ridge.pdf");
    const std::string text = pdfText(pdf);
    // pdftotext spaces words as it measures them: compare with single blanks.
    const std::string flat = std::regex_replace(text, std::regex(" +"), " ");
    for (const std::string& t : c.texts)
      EXPECT_NE(flat.find(std::regex_replace(t, std::regex(" +"), " ")), std::string::npos) << t << "\n" << text;
    const report::testkit::PageWord at = report::testkit::wordOf(pdf, c.word);
    EXPECT_NEAR(at.left, c.x, 15) << c.word;
    EXPECT_NEAR(at.top, c.y, 60) << c.word;
  }
}

// The totals of the stock trade formats drawn for the preview: every figure stands on the row
// of its own caption, a retention of nothing prints no stray 0.00, and the page number reads
// "1 of 1" (not "1 of1"): 1,000.00 + 55.25 tax + 20.00 shipping + 12.50 other = 1,087.75.
TEST_F(InvoiceFormats, StockTotalsStandBesideTheirCaptionsAndThePageReadsOneOfOne) {
  struct Row {
    const char* caption;  // the caption's last word
    const char* figure;
  };
  struct Case {
    void (*format)();
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      {ART13006, {{"Subtotal:", "1,000.00"}, {"Shipping:", "20.00"}, {"Tax:", "55.25"}, {"Other:", "12.50"}}},
      {ART13405, {{"SubTotal", "1,000.00"}, {"Tax", "55.25"}, {"Other", "12.50"}, {"Shipping", "20.00"}}},
      {ART9040, {{"Subtotal:", "1,000.00"}, {"Tax:", "55.25"}, {"Other:", "12.50"}, {"Shipping:", "20.00"}}},
      {ART13006Formatted, {}},
  };
  PRINTMOD.PreviewForEmail = 1;
  for (const Case& c : cases) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    addTrade("INV-1001", 7, {{"B-1", "Bolts, galvanised", "2", "5", "10.00"}});
    company_.exec("UPDATE \"ARINVPRT\" SET \"Retention\" = 0, \"MiscCharge\" = 12.50");
    run(c.format);
    const std::string pdf = PDFFILENAME.clip();
    SCOPED_TRACE(pdf);
    const std::string flat = std::regex_replace(pdfText(pdf), std::regex(" +"), " ");
    EXPECT_NE(flat.find(" 1 of 1"), std::string::npos) << flat;
    EXPECT_EQ(flat.find("of1"), std::string::npos) << flat;
    EXPECT_EQ(flat.find("Page1"), std::string::npos) << flat;
    if (c.rows.empty()) continue;
    EXPECT_NE(flat.find("$1,087.75"), std::string::npos) << flat;
    EXPECT_FALSE(std::regex_search(flat, std::regex("(^|\\n) ?0\\.00 ?(\\n|$)"))) << "a figure without a caption\n" << flat;
    const auto words = report::testkit::pageWords(pdf);
    for (const Row& r : c.rows) {
      SCOPED_TRACE(r.caption);
      const report::testkit::PageWord caption = report::testkit::findWord(words, r.caption);
      const report::testkit::PageWord figure = report::testkit::findWord(words, r.figure);
      ASSERT_FALSE(caption.text.empty());
      ASSERT_FALSE(figure.text.empty());
      EXPECT_NEAR(figure.middle(), caption.middle(), 45) << "on its caption's row";
      EXPECT_LT(caption.right, figure.left) << "the caption before its figure";
    }
  }
  PRINTMOD.PreviewForEmail = 0;
}

// 13006C's drawn form: the item under "ITEM I.D.", its description under "DESCRIPTION" left of
// the unit's rule, and a totals row for every part of the total, each figure on its caption's
// row, so that the rows add up to the total (1,000.00 + 55.25 + 20.00 + 12.50 - 100.00).
TEST_F(InvoiceFormats, TheDrawnFormShowsTheItemAndEveryPartOfTheTotal) {
  addTrade("INV-1001", 7, {{"B-1", "Bolts, galvanised", "2", "5", "10.00"}});
  company_.exec("UPDATE \"ARINVPRT\" SET \"MiscCharge\" = 12.50");
  run(ART13006C);
  const std::string pdf = PDFFILENAME.clip();
  const auto words = report::testkit::pageWords(pdf);
  using report::testkit::findWord;
  const report::testkit::PageWord item = findWord(words, "B-1"), description = findWord(words, "Bolts,");
  ASSERT_FALSE(item.text.empty()) << pdfText(pdf);
  EXPECT_NEAR(item.left, findWord(words, "ITEM").left, 60) << "under ITEM I.D.";
  EXPECT_LT(item.right, findWord(words, "DESCRIPTION").left);
  EXPECT_NEAR(description.left, findWord(words, "DESCRIPTION").left, 50);
  EXPECT_LT(findWord(words, "galvanised").right, 4500) << "left of the unit's rule";
  const std::pair<const char*, const char*> rows[] = {{"SUBTOTAL:", "1,000.00"}, {"TAX:", "55.25"},
                                                      {"FREIGHT:", "20.00"},     {"OTHER:", "12.50"},
                                                      {"RETENTION:", "100.00"},  {"TOTAL:", "$987.75"}};
  for (const auto& [captionText, figureText] : rows) {
    SCOPED_TRACE(captionText);
    const report::testkit::PageWord caption = findWord(words, captionText), figure = findWord(words, figureText);
    ASSERT_FALSE(caption.text.empty());
    ASSERT_FALSE(figure.text.empty());
    EXPECT_NEAR(figure.middle(), caption.middle(), 45) << "on its caption's row";
    EXPECT_LT(caption.right, figure.left);
  }
}

// A billing with nothing retained before prints no "0.00%" beside its prior retention of 0.00.
TEST_F(InvoiceFormats, NoPriorRetentionPrintsNoPercentage) {
  addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
  company_.exec("UPDATE \"ARINVPRT\" SET \"PriorRetention\" = 0");
  for (void (*format)() : {ARP13006, ARP13405, ARP13006Formatted, ARP9050, ARP9040, ARP66L}) {
    run(format);
    const std::string flat = std::regex_replace(pdfText(PDFFILENAME.clip()), std::regex(" +"), " ");
    SCOPED_TRACE(PDFFILENAME.clip());
    EXPECT_FALSE(std::regex_search(flat, std::regex("(^|[^0-9])0\\.00%"))) << flat;
    EXPECT_NE(flat.find("33.78%"), std::string::npos) << "the prior billings keep theirs\n" << flat;
  }
}

// The stationery formats draw the stock only for "&Preview"; the footer message stands outside
// the drawn stock of 9050 and inside it for 9040.
TEST_F(InvoiceFormats, PreprintedStockIsDrawnOnlyForThePreview) {
  REPORTFOOTERMESSAGE = "Licensed and insured";
  struct Case {
    void (*format)();
    bool progress;
    bool footerOnForm;
  };
  for (const Case& c : {Case{ART9050, false, true}, Case{ARP9050, true, true}, Case{ARP9040, true, false}}) {
    for (Byte preview : {Byte(0), Byte(1)}) {
      SCOPED_TRACE(std::to_string(preview));
      company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
      if (c.progress)
        addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
      else
        addTrade("INV-1001", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
      PRINTMOD.PreviewForEmail = preview;
      run(c.format);
      const std::string text = pdfText(PDFFILENAME.clip());
      EXPECT_EQ(text.find("Harbor Ridge Builders") != std::string::npos, preview == 1) << text;
      EXPECT_EQ(text.find("Licensed and insured") != std::string::npos, preview == 1 || c.footerOnForm) << text;
    }
  }
  REPORTFOOTERMESSAGE = "";
}

// The company's logo for the invoice format code is drawn on plain paper; on stock only for
// the preview.
TEST_F(InvoiceFormats, TheLogoOfTheFormatCodePrintsWithTheDrawnForm) {
  const std::string png = company_.file("logo.png");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 192, 163);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  TestCompany::add(IMAGES, [&] {
    IMG.Type = "ARInvoice";
    IMG.StringID = "13006C";
    IMG.FileName = png;
  });
  ASSERT_TRUE(STOREIMAGEFILE());
  auto images = [&](void (*format)(), Byte preview) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    addTrade("INV-1001", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
    PRINTMOD.PreviewForEmail = preview;
    run(format);
    const std::string dir = company_.file("images");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_EQ(mail::testing::runProgram({"pdfimages", "-png", PDFFILENAME.clip(), dir + "/img"}, company_.file("err.txt")), 0);
    int n = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  };
  EXPECT_EQ(images(ART13006C, 0), 1);
  EXPECT_EQ(images(ART13006, 0), 0) << "the stock carries its own logo";
  EXPECT_EQ(images(ART13006, 1), 1);
}

TEST_F(InvoiceFormats, TradeTotalsPicturesAndExportLines) {
  addTrade("INV-1001", 7, {{"B-1", "Bolts", "3", "10.1", "30.30"},
                           {"B-2", "Brackets", "2.5", "10.125", "25.31"},
                           {nullptr, nullptr, nullptr, nullptr, nullptr, ""}});
  company_.exec("UPDATE \"ARINVPRT\" SET \"TaxCode\" = 'exempt', \"DiscountExpires\" = 80000");
  run(ART13006C);
  const std::string text = pdfText(PDFFILENAME.clip());
  // 1,000.00 + 55.25 tax + 20.00 freight - 100.00 retention
  EXPECT_NE(text.find("$975.25"), std::string::npos) << text;
  EXPECT_NE(text.find("exempt"), std::string::npos) << "the tax code stands where the tax would";
  EXPECT_EQ(text.find("55.25"), std::string::npos) << text;
  EXPECT_NE(text.find("10.10"), std::string::npos);
  EXPECT_NE(text.find("10.125"), std::string::npos);
  EXPECT_NE(text.find(" 2.5 "), std::string::npos);
  EXPECT_EQ(text.find("You may take"), std::string::npos) << "no discount, no discount texts";
  const auto lines = exportLines();
  ASSERT_GE(lines.size(), 30u);
  EXPECT_EQ(lines[0], "\t\t\tINVOICE");
  EXPECT_EQ(lines[2], "Harbor Ridge Builders\t\t\t\t\tInvoice #:\tINV-1001");
  EXPECT_EQ(lines[6], "\t\t\t\t\tCustomer Phone: 207-555-0199");
  EXPECT_EQ(lines[24], "B-1\tBolts\t3.00\t10.10\t30.30");
  EXPECT_EQ(lines[26], "");
  EXPECT_EQ(lines[lines.size() - 5], "\t\t\tTax:\t55.25") << "the export keeps the tax of an exempt invoice";
  EXPECT_EQ(lines[lines.size() - 3], "\t\t\tTotal:\t975.25");
  EXPECT_EQ(lines.back(), "\t");
}

// Each exporting format writes its own heading lines; the grid formats share theirs.
TEST_F(InvoiceFormats, ExportLinesOfEachFormat) {
  struct Case {
    void (*format)();
    bool progress;
    std::vector<std::pair<int, std::string>> lines;  // index (negative: from the end), text
  };
  const std::vector<Case> cases = {
      {ART13006, false, {{0, "\t\tINVOICE"}, {11, "Sold To:\tAcme Builders\t\tSHIP TO:\tYard 3"},
                         {18, "7\tPO-77\t\tNet 30"}, {22, "2.50\tB-1\tBolts\t12.13\t30.31"},
                         {-1, "\t\t\tTotal:\t975.25"}}},
      {ART9040, false, {{0, "\t\t\tINVOICE"}, {6, "\t\t\t\t\t"},
                        {22, "2.50\t\tB-1\tBolts\t12.13\t30.31"}, {-3, "\t\t\t\tLess:   10.00% Retention:\t100.00"}}},
      {ART13006Formatted, false, {{4, "Portland, ME  04101\t\t\t\t\t"}, {-1, "\t\t\t\tTotal:\t975.25"}}},
      {ARP13405, true, {{0, "\t\tINVOICE"}, {4, "Portland, ME  04101\t\t\t\tCustomer:\t7"},
                        {25, "Change Orders:\t12,500.00\t\tPrior Retention:\t  10.00%\t3,800.00"},
                        {28, "\t\t\tCurrent % Complete:\t\tx   45.00%"}, {-1, "\t\t\t\tTotal:\t10,800.00"}}},
      {ARP66L, true, {{0, "\t\tBILLING"}, {5, "Phone: 207-555-0100\t\t\t\tJob Name:\tHarbor Office"},
                      {17, "Terms:\t\t\t\tCustomer Phone:\t207-555-0199"}}},
  };
  for (const Case& c : cases) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    if (c.progress)
      addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
    else
      addTrade("INV-1001", 7, {{"B-1", "Bolts", "2.5", "12.125", "30.31"}});
    run(c.format);
    const auto lines = exportLines();
    for (const auto& [at, text] : c.lines) {
      const int i = at < 0 ? static_cast<int>(lines.size()) + at : at;
      ASSERT_LT(i, static_cast<int>(lines.size()));
      EXPECT_EQ(lines[static_cast<std::size_t>(i)], text) << i;
    }
  }
}

TEST_F(InvoiceFormats, EveryInvoiceNumbersItsOwnPagesAndARunOfSeveralTakesTheGenericName) {
  std::vector<std::string> names;
  for (int i = 1; i <= 40; ++i) names.push_back("Pipe section " + std::to_string(i));
  std::vector<Line> many;
  for (const std::string& n : names) many.push_back({"P-1", n.c_str(), "1", "1", "1.00"});
  addTrade("INV-1", 7, many);
  addTrade("INV-2", 8, {{"B-1", "Bolts", "1", "5", "5.00"}});
  addTrade("INV-9", 8, {{"B-1", "Bolts", "1", "5", "5.00"}}, "XYZ");  // another user's rows
  addTrade("INV-10", 7, {{"B-1", "Bolts", "1", "5", "5.00"}}, "XYZ");
  run(ART13006C);
  // The generic name lies in the user's own folder: another clerk's run never overwrites it.
  const std::string mine = PDFFILENAME.clip();
  expectUsersOwn(mine, "ABC", "Invoice.pdf");
  USERID = "XYZ";
  run(ART13006C);
  USERID = "ABC";
  const std::string theirs = PDFFILENAME.clip();
  expectUsersOwn(theirs, "XYZ", "Invoice.pdf");
  const std::string text = pdfText(mine);
  EXPECT_NE(text.find("1 of 2"), std::string::npos) << text;
  EXPECT_NE(text.find("2 of 2"), std::string::npos);
  EXPECT_NE(text.find("1 of 1"), std::string::npos);
  EXPECT_EQ(text.find("INV-9"), std::string::npos) << "only the user's own rows print";
  EXPECT_EQ(text.find("INV-10"), std::string::npos);
  EXPECT_NE(pdfText(theirs).find("INV-10"), std::string::npos);
}

// A note prints over the last page of its own invoice only; the next invoice starts its own
// page 1 without it.
TEST_F(InvoiceFormats, ANotePrintsOnItsOwnInvoiceOnly) {
  for (void (*format)() : {ART13006C, ART13006Formatted, ART66L}) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    FREE(NoteQueue);
    const Long first = addTrade("INV-1", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
    addTrade("INV-2", 8, {{"B-1", "Bolts", "1", "5", "5.00"}});
    NoteQueue.buffer() = {};
    NoteQueue.buffer().NQInvoiceID = static_cast<ULong>(first);
    NoteQueue.buffer().NQBody = "Gate code 4411";
    NoteQueue.ADD();
    run(format);
    const std::string pdf = PDFFILENAME.clip();
    const std::string page1 = company_.file("p1.txt"), page2 = company_.file("p2.txt");
    ASSERT_EQ(mail::testing::runProgram({"pdftotext", "-f", "1", "-l", "1", pdf, page1}, company_.file("e")), 0);
    ASSERT_EQ(mail::testing::runProgram({"pdftotext", "-f", "2", "-l", "2", pdf, page2}, company_.file("e")), 0);
    EXPECT_NE(mail::testing::slurp(page1).find("Gate code 4411"), std::string::npos);
    EXPECT_NE(mail::testing::slurp(page1).find("INV-1"), std::string::npos);
    EXPECT_EQ(mail::testing::slurp(page2).find("Gate code 4411"), std::string::npos);
    EXPECT_NE(mail::testing::slurp(page2).find("INV-2"), std::string::npos);
  }
}

// Blank Page shows the customer's phone and fax with their captions only when the company
// prints them and the customer has them; the job line reads "(id) name".
TEST_F(InvoiceFormats, BlankPageCaptionsComeAndGoWithTheirValues) {
  company_.exec("UPDATE \"SYSTEMS\" SET \"InvoiceFlags\" = 8");
  company_.exec("UPDATE \"ARCUST\" SET \"Fax\" = ''");
  addTrade("INV-1", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
  company_.exec("UPDATE \"ARINVPRT\" SET \"JobID\" = 'J-100', \"Retention\" = 0");
  run(ART66L);
  const std::string text = pdfText(PDFFILENAME.clip());
  EXPECT_EQ(text.find("Cust Phone:"), std::string::npos) << text;
  EXPECT_EQ(text.find("Cust Fax:"), std::string::npos);
  EXPECT_NE(text.find("(J-100) Harbor Office"), std::string::npos);
  EXPECT_NE(text.find("Job:"), std::string::npos);
  EXPECT_NE(text.find("Total:"), std::string::npos) << "no retention: the plain total caption";
  EXPECT_EQ(text.find("Net Due:"), std::string::npos);
}

// Without work rows of the user, the preview shows "Nothing to Print..." quoting the customers.
TEST_F(InvoiceFormats, NothingToPrintQuotesTheCustomerCount) {
  UNIVERSALREPORT = 0;
  addTrade("INV-9", 8, {{"B-1", "Bolts", "1", "5", "5.00"}}, "XYZ");
  Script s;
  s.expectMessage("Your Limits have excluded both records!", "Nothing to Print...", ICON::Exclamation).answer(1);
  runWithScript(s, [] { ARP13006Formatted(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled) << "nothing went out";
}

// A tagged batch printed through the print server in a stock format: closing the preview
// prints nothing, so the invoice keeps its blank number and stays unprinted; the same run
// made into its PDF numbers and flags it.
TEST_F(InvoiceFormats, AClosedPreviewOfAStockFormatNumbersAndFlagsNothing) {
  TestCompany::add(ARBATCH, [] { ARB.BatchID = 1; ARB.SortID = 1; });
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 7;
    ARIB.Type = 0;
    ARIB.Amount = Decimal::fromText("250.00");
    ARIB.InvoiceDate = DATE(3, 14, 2026);
    ARIB.Description = "Gutter repair";
  });
  const Long id = ARIB.InvoiceID;
  TestCompany::add(ARDETB, [&] {
    ARDB.InvoiceID = id;
    ARDB.SequenceNo = 1;
    ARDB.Description = "Gutter repair";
    ARDB.Amount = Decimal::fromText("250.00");
  });
  company_.exec("UPDATE \"SYSTEMS\" SET \"NextARInvoice\" = 500, \"InvoiceCopies\" = 1");
  auto printTagged = [](Script& s) {
    TAGQUE.FREE();
    TAG.ID = 1;
    TAGQUE.ADD();
    AssignInvoiceNumber = 'B';
    PrintCondition = 'U';
    SetPrintedFlag = 1;
    InvoiceTypes = ' ';
    InvoiceNumber = 500;
    DECIMALVARIABLE = 0;
    runWithScript(s, [] { ASSERT_TRUE(abc::callProcedure("ARInvoiceServer")); });
  };
  // Whether the invoice holds this number and printed flag.
  auto invoiceIs = [&](const char* number, int printed) {
    return company_.count("ARINVB", "\"InvoiceID\" = " + std::to_string(id) + " AND TRIM(\"InvoiceNo\") = '" + number +
                                        "' AND \"PrintFlag\" = " + std::to_string(printed)) == 1;
  };

  UNIVERSALREPORT = 0;
  Script closed;
  closed.expectWindow("Print Preview").expectText("?PageCount", "of 1").press("?Close");
  printTagged(closed);
  EXPECT_TRUE(invoiceIs("", 0)) << "blank and unprinted";
  EXPECT_EQ(InvoiceNumber, 500u);
  EXPECT_EQ(company_.count("SYSTEMS", "\"NextARInvoice\" = 500"), 1);
  EXPECT_EQ(company_.count("ARINVPRT"), 0) << "the server leaves no work rows";

  UNIVERSALREPORT = 1;
  Script made;
  printTagged(made);
  EXPECT_TRUE(invoiceIs("500", 1)) << "numbered and printed";
  EXPECT_EQ(InvoiceNumber, 501u);
  EXPECT_EQ(company_.count("SYSTEMS", "\"NextARInvoice\" = 501"), 1);
}

// The alignment print through the print server: the sample trade invoice in the trade
// format of the company's code, then the sample progress billing in its progress format.
TEST_F(InvoiceFormats, TheAlignmentPrintRunsBothSamplesThroughTheFormatsOfTheCode) {
  DECIMALVARIABLE = Decimal(999998888);
  Script s;
  runWithScript(s, [] { ASSERT_TRUE(abc::callProcedure("ARInvoiceServer")); });
  std::string trade, progress;
  for (const auto& f : std::filesystem::directory_iterator(company_.dir()))
    EXPECT_NE(f.path().extension(), ".pdf") << "nothing in the shared folder: " << f.path();
  // The run's documents lie beside the one it handed on, in the user's own output folder.
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(PDFFILENAME.clip()).parent_path())) {
    const std::string name = f.path().filename().string();
    if (f.path().extension() != ".pdf") continue;
    if (name.rfind("Invoice", 0) == 0) trade = f.path().string();
    if (name.rfind("Progress Billing", 0) == 0) progress = f.path().string();
  }
  ASSERT_FALSE(trade.empty());
  ASSERT_FALSE(progress.empty());
  EXPECT_NE(pdfText(trade).find("Dummy Trade Invoice"), std::string::npos) << pdfText(trade);
  EXPECT_NE(pdfText(progress).find("Progress Billing for Job: J-100 - Harbor Office"), std::string::npos)
      << pdfText(progress);
  EXPECT_EQ(company_.count("ARINVPRT"), 0) << "the server leaves no work rows";
}

TEST_F(InvoiceFormats, OneInvoiceAmongOtherUsersRowsKeepsItsOwnSafeName) {
  addTrade("2026/../7", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
  addTrade("INV-9", 8, {{"B-1", "Bolts", "1", "5", "5.00"}}, "XYZ");
  run(ART13006C);
  const std::filesystem::path pdf(PDFFILENAME.clip());
  expectUsersOwn(pdf.string(), "ABC", "Invoice 2026_.._7 from Harbor Ridge.pdf");
  EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
}

// A company named "… Inc." names its invoice's PDF with one dot before the extension.
TEST_F(InvoiceFormats, ACompanyEndingInAFullStopNamesItsPdfWithOneDot) {
  COMPANYNAME = "Harbor Ridge Contracting, Inc.";
  addTrade("INV-7", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
  run(ART13006C);
  expectUsersOwn(PDFFILENAME.clip(), "ABC", "Invoice INV-7 from Harbor Ridge Contracting, Inc.pdf");
  EXPECT_TRUE(std::filesystem::exists(PDFFILENAME.clip()));
}

TEST_F(InvoiceFormats, ProgressBillingsRetentionAndAZeroContract) {
  addProgress("PB-1", 3, "999.00", "0", "5000.00");
  company_.exec("UPDATE \"JCHEADER\" SET \"CurrentContract\" = 0");
  addProgress("PB-2", 2, "12000.00", "1200.00", "0");
  run(ARP13006C);
  expectUsersOwn(PDFFILENAME.clip(), "ABC", "Progress Billing.pdf");
  const std::string text = pdfText(PDFFILENAME.clip());
  EXPECT_NE(text.find("Retention Billing for Job: J-100 - Harbor Office"), std::string::npos) << text;
  EXPECT_NE(text.find("Retainage Now Due:"), std::string::npos);
  EXPECT_NE(text.find("$5,000.00"), std::string::npos);
  EXPECT_NE(text.find("$10,800.00"), std::string::npos);
  EXPECT_NE(text.find("-100,000.00"), std::string::npos) << "a current contract below the first: negative change";
  const auto lines = exportLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "Memo-7");
  EXPECT_EQ(lines.back(), "\t\t\t\tTotal:\t10,800.00") << "the closing lines carry the last billing";

  // The formats that print the percentages leave the one over a zero contract blank.
  for (void (*format)() : {ARP13006, ARP13006Formatted, ARP9050, ARP66L}) {
    run(format);
    const std::string flat = std::regex_replace(pdfText(PDFFILENAME.clip()), std::regex(" +"), " ");
    EXPECT_NE(flat.find("Prior Retention: 10.00%"), std::string::npos) << flat;
    EXPECT_EQ(flat.find("Prior Billings: %"), std::string::npos);
    EXPECT_EQ(flat.find("inf"), std::string::npos);
    EXPECT_NE(flat.find("Prior Billings: 38,000.00"), std::string::npos) << flat;
  }
}

// Every format with what it prints: a progress billing or a trade invoice, and whether it
// shows the job's name (ART13006C prints no job line).
struct EveryFormat {
  void (*format)();
  bool progress;
  bool job = true;
};
const EveryFormat kEveryFormat[] = {
    {ARP13006, true},   {ARP13006C, true},  {ARP13006Formatted, true}, {ARP13405, true},  {ARP9050, true},
    {ARP9040, true},    {ARP66L, true},     {ART13006, false},         {ART13006C, false, false},
    {ART13405, false},  {ART9040, false},   {ART9050, false},          {ART13006Formatted, false}, {ART66L, false}};

// A description longer than its column prints as much as the column holds and ends in "…",
// never cut at a fixed length with nothing to say so (the page check, on for every run,
// tells a value its picture cut); one that fits prints whole.
TEST_F(InvoiceFormats, ALongDescriptionEndsInAnEllipsisWithinItsColumn) {
  const std::string whole = "Progress billing: Lakewood Automotive Service Center, east wing and canopy";
  PRINTMOD.PreviewForEmail = 1;
  for (const EveryFormat& c : kEveryFormat) {
    const std::string text = printAlone(c.format, c.progress, "\"Description\" = '" + whole + "'");
    SCOPED_TRACE(PDFFILENAME.clip());
    EXPECT_EQ(printtest::unmarkedCut(text, whole, 26, 31), "");
  }
  PRINTMOD.PreviewForEmail = 0;
}

// A job whose name is as long as a job's name can be prints whole, or where its box truly
// cannot hold it as much as the box holds ending in "…": never cut in code or at a picture's
// length with nothing to say so (the page check, on for every run, tells a value its picture
// cut, one clipped at its box and one off the page or in the strip a printer cannot print).
TEST_F(InvoiceFormats, ALongJobNamePrintsWholeOrEndsInAnEllipsis) {
  const std::string name = "Rainier Medical Plaza After-Hours Repairs, Phase 2";
  company_.exec("UPDATE \"JCHEADER\" SET \"JobName\" = '" + name + "'");
  for (int drawn = 0; drawn <= 1; ++drawn) {
    PRINTMOD.PreviewForEmail = static_cast<Byte>(drawn);
    for (const EveryFormat& c : kEveryFormat) {
      if (!c.job) continue;
      const std::string text = printAlone(c.format, c.progress, "\"JobID\" = 'J-100'");
      SCOPED_TRACE(std::string(PDFFILENAME.clip()) + (drawn ? " drawn" : " on the stock"));
      EXPECT_EQ(printtest::unmarkedCut(text, name, 15), "");
    }
  }
  PRINTMOD.PreviewForEmail = 0;
}

// The data a firm really has, on every format, its stock drawn and on plain stock: a customer
// exempt from tax whose name is as long as a customer's name can be, a job's name as long as
// the job file holds, a three-digit quantity; then a name and address lines of the widest
// letters. The page check (switched on here whatever the environment says) fails the run on a
// text crossing a rule or printed over another text, a value leaving its cell, clipped or in
// the strip a printer cannot reach; the names and address lines print whole or end in "…", and
// the exempt invoice says so where its tax would stand.
TEST_F(InvoiceFormats, TheFirmsLongestValuesStandClearOfEveryRuleAndCaption) {
  const std::string job = "Puyallup Grain Elevator Seismic Upgrades, Phase 2B";
  // The name and the address lines 2 to 6 as the work file holds them.
  struct Customer {
    std::string name;
    std::array<std::string, 5> lines;
  };
  const Customer customers[] = {
      {"PUYALLUP VALLEY FARMS & ORCHARDS COOPERATIVE, INC.", {"12820 River Rd E", "Puyallup, WA  98371", "", "", ""}},
      {"WOMACK & WARD MOUNTAIN WEST MASONRY WORKS, MWM INC",
       {"WAREHOUSE W-4, MOUNTAIN WEST WHOLESALE MARKET WAYS", "Mount Vernon, WA  98273",
        "MAIL: P.O. BOX 4448, WESTMOUNT MALL, MW WAREHOUSES", "ATTN: WILLIAM W. MCMAHON, MWM WAREHOUSE MANAGEMENT",
        "WHARF WAY & MAIN, WEST WAREHOUSE MEWS, NW WING 44"}},
  };
  TestCompany::add(ARCUST, [&] {
    ARC.CustomerID = 22;
    ARC.CustomerName = customers[0].name;
    ARC.Address = "12820 River Rd E";
    ARC.City = "Puyallup";
    ARC.State = "WA";
    ARC.Zip = "98371";
    ARC.Phone = "253-555-0148";
    ARC.TaxCode = "EXEMPT";
  });
  TestCompany::add(JCHEADER, [&] {
    JCH.JobID = "J-2207";
    JCH.JobName = job;
    JCH.CustomerID = 22;
    JCH.OriginalContract = Decimal::fromText("486500.00");
    JCH.CurrentContract = Decimal::fromText("512250.00");
    JCH.TaxCode = "EXEMPT";
  });
  const bool checking = report::pageCheckEnabled();
  report::setPageCheck(true);
  for (const Customer& customer : customers) {
    for (int drawn = 0; drawn <= 1; ++drawn) {
      PRINTMOD.PreviewForEmail = static_cast<Byte>(drawn);
      for (const EveryFormat& c : kEveryFormat) {
        company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
        if (c.progress) {
          addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
        } else {
          addTrade("1031", 22, {{"GR-40", "Grain leg anchor bolts, 3/4 in", "240", "12.50", "3000.00"}});
          // An exempt customer's invoice carries its code and no tax.
          company_.exec("UPDATE \"ARINVPRT\" SET \"TaxCode\" = 'EXEMPT', \"Tax1\" = 0, \"Tax2\" = 0, "
                        "\"PreTaxAmount\" = 300000");
        }
        std::string set = "UPDATE \"ARINVPRT\" SET \"CustomerID\" = 22, \"JobID\" = 'J-2207', \"AddressLine1\" = '" +
                          customer.name + "'";
        for (std::size_t i = 0; i < customer.lines.size(); ++i)
          set += ", \"AddressLine" + std::to_string(i + 2) + "\" = '" + customer.lines[i] + "'";
        company_.exec(set);
        run(c.format);
        SCOPED_TRACE(std::string(PDFFILENAME.clip()) + (drawn ? " drawn" : " on the stock") + " for " + customer.name);
        const std::string text = printtest::drawnText(PDFFILENAME.clip());
        EXPECT_EQ(printtest::unmarkedCut(text, customer.name, 15), "");
        // The 9040 invoice's Sold To box holds five lines: its description stands where a sixth would.
        const std::size_t lines = c.format == ART9040 ? 4 : customer.lines.size();
        for (std::size_t i = 0; i < lines; ++i) {
          // The page's text reads runs of blanks as one.
          if (!customer.lines[i].empty()) {
            EXPECT_EQ(printtest::unmarkedCut(text, std::regex_replace(customer.lines[i], std::regex(" +"), " "), 15), "");
          }
        }
        if (c.job) {
          EXPECT_EQ(printtest::unmarkedCut(text, job, 15), "");
        }
        // The 9040 invoice's job line and Blank Page's job name are set to hold it whole.
        if (c.format == ART9040 || c.format == ARP66L) {
          EXPECT_NE(text.find(c.format == ARP66L ? "Job Name: " + job : "Job J-2207: " + job), std::string::npos)
              << "the job whole\n" << text;
        }
        if (!c.progress) {
          EXPECT_NE(text.find("EXEMPT"), std::string::npos) << text;
        }
      }
    }
  }
  PRINTMOD.PreviewForEmail = 0;
  report::setPageCheck(checking);
}

// The "9040" stock has no cell for the billing's number: it stands above the box, as on the
// invoice, not in the cell headed "SALESPERSON".
TEST_F(InvoiceFormats, The9040BillingsNumberStandsAboveTheBoxNotInTheSalespersonsCell) {
  PRINTMOD.PreviewForEmail = 1;
  for (void (*format)() : {ART9040, ARP9040}) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    if (format == ARP9040)
      addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
    else
      addTrade("PB-2001", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
    run(format);
    const std::string pdf = PDFFILENAME.clip();
    SCOPED_TRACE(pdf);
    const auto words = report::testkit::pageWords(pdf);
    const report::testkit::PageWord caption = report::testkit::findWord(words, "SALESPERSON");
    const report::testkit::PageWord number = report::testkit::findWord(words, "PB-2001");
    ASSERT_FALSE(caption.text.empty());
    ASSERT_FALSE(number.text.empty());
    EXPECT_LT(number.bottom, caption.top) << "above the box the caption heads";
    // The cell under the caption (to the rule between it and "DATE OF INVOICE") holds nothing.
    const report::testkit::PageWord date = report::testkit::findWord(words, "DATE");
    for (const report::testkit::PageWord& w : words)
      if (w.top > caption.bottom && w.top < caption.bottom + 250 && w.left >= caption.left - 100 &&
          w.right < date.left - 100)
        ADD_FAILURE() << "\"" << w.text << "\" in the salesperson's cell";
  }
  PRINTMOD.PreviewForEmail = 0;
}

// The stock progress billings fill their "PAGE" cell as the invoices do: the billing's page of
// its pages, under the caption, each billing of a run counted on its own.
TEST_F(InvoiceFormats, AProgressBillingFillsItsPageCell) {
  PRINTMOD.PreviewForEmail = 1;
  for (void (*format)() : {ARP13006, ARP13006Formatted}) {
    company_.exec("DELETE FROM \"ARINVPRT\"; DELETE FROM \"ARDETPRT\"");
    addProgress("PB-2001", 2, "12000.00", "1200.00", "0");
    addProgress("PB-2002", 2, "12000.00", "1200.00", "0");
    run(format);
    const std::string pdf = PDFFILENAME.clip();
    SCOPED_TRACE(pdf);
    for (int page = 1; page <= 2; ++page) {
      const auto words = report::testkit::pageWords(pdf, page);
      using report::testkit::findWord;
      const report::testkit::PageWord caption = findWord(words, "PAGE");
      ASSERT_FALSE(caption.text.empty());
      // The words below the caption, within its cell: "1 of 1".
      std::string cell;
      for (const report::testkit::PageWord& w : words)
        if (w.top > caption.bottom && w.top < caption.bottom + 400 && w.left >= caption.left - 400 &&
            w.right <= caption.right + 1000)
          cell += (cell.empty() ? "" : " ") + w.text;
      EXPECT_EQ(cell, "1 of 1") << "page " << page;
    }
  }
  PRINTMOD.PreviewForEmail = 0;
}

class InvoiceEmail : public InvoiceFormats {
 protected:
  void SetUp() override {
    InvoiceFormats::SetUp();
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
  void emailFromPreview(void (*format)()) {
    Script s;
    s.expectWindow("Print Preview").press("?Email");
    runWithScript(s, [&] { format(); });
  }
  // The attachment of a received message, which must be named `name`, kept for the test to
  // read outside the company's folder.
  std::string attachment(const json& message, const std::string& name) {
    const json& part = message["parts"][1];
    EXPECT_EQ(part["filename"], name);
    const std::string kept = server_.folder() + "/kept-" + std::to_string(++kept_) + ".pdf";
    std::ofstream(kept, std::ios::binary) << mail::testing::partBytes(part);
    return kept;
  }
  // The PDFs left anywhere in the company's folder: the data folder and the users' folders.
  std::vector<std::string> pdfsLeft() const {
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(company_.dir()))
      if (f.path().extension() == ".pdf") out.push_back(f.path().string());
    return out;
  }
  SmtpTestServer server_;
  std::string ini_ = mail::emailSettingsFile(company_.dir());
  int kept_ = 0;
};

TEST_F(InvoiceEmail, ABatchOverTwoCustomersMailsEachCustomerOnlyItsOwnInvoices) {
  addTrade("INV-1", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
  addTrade("INV-2", 8, {{"B-1", "Bolts", "1", "5", "5.00"}});
  emailFromPreview(ART13006C);
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 2u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Acme Builders", "ap@acme.example"})}));
  EXPECT_EQ(msgs[1]["to"], json::array({json::array({"Birch Homes", "office@birch.example"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Your invoice");
  const std::string first = pdfText(attachment(msgs[0], "Invoice INV-1 from Harbor Ridge.pdf"));
  EXPECT_NE(first.find("INV-1"), std::string::npos) << first;
  EXPECT_EQ(first.find("INV-2"), std::string::npos);
  EXPECT_NE(pdfText(attachment(msgs[1], "Invoice INV-2 from Harbor Ridge.pdf")).find("INV-2"), std::string::npos);
  // Once sent, a customer's PDF goes: none is left in the data folder or the user's own.
  EXPECT_EQ(pdfsLeft(), std::vector<std::string>{});
}

// Two clerks e-mail their batches at once, each in a session of their own: both have written
// their PDF for the same customer -- under the same document name -- before either is sent,
// and each customer's message carries the sending clerk's own invoices, never the other's.
TEST_F(InvoiceEmail, TwoClerksEmailingAtOnceEachSendTheirOwnInvoices) {
  for (const char* user : {"ABC", "XYZ"}) {
    const bool abc = std::string(user) == "ABC";
    addTrade(abc ? "INV-1" : "INV-4", 7, {{"B-1", "Bolts", "1", "5", "5.00"}}, user);
    addTrade(abc ? "INV-3" : "INV-5", 7, {{"B-1", "Bolts", "1", "5", "5.00"}}, user);
    addTrade(abc ? "INV-2" : "INV-6", 8, {{"B-1", "Bolts", "1", "5", "5.00"}}, user);
  }
  db::closeConnection();  // each session opens its own
  struct Session {
    pid_t pid = -1;
    int ready[2] = {-1, -1}, go[2] = {-1, -1};
  } sessions[2];
  const char* users[2] = {"ABC", "XYZ"};
  for (int k = 0; k < 2; ++k) {
    Session& s = sessions[k];
    ASSERT_EQ(::pipe(s.ready), 0);
    ASSERT_EQ(::pipe(s.go), 0);
    s.pid = ::fork();
    ASSERT_GE(s.pid, 0);
    if (s.pid != 0) continue;
    USERID = users[k];
    // The first message waits, its PDF written, until the other clerk has written theirs.
    bool first = true;
    mail::PDFEmailerSetup setup;
    setup.compose = [&](const mail::PDFEmailDraft& draft) {
      if (first) {
        first = false;
        (void)!::write(s.ready[1], "R", 1);
        char go = 0;
        (void)!::read(s.go[0], &go, 1);
      }
      const mail::SmtpSettings settings = mail::loadEmailSettings(ini_, {});
      if (!mail::sendPDFEmail(draft, {"billing@harbor.example", "Harbor Billing"}, settings).ok()) ::_exit(2);
    };
    mail::setPDFEmailerSetup(setup);
    emailFromPreview(ART13006C);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  for (Session& s : sessions) {
    char ready = 0;
    EXPECT_EQ(::read(s.ready[0], &ready, 1), 1) << "a session never reached its first message";
  }
  for (Session& s : sessions) (void)!::write(s.go[1], "G", 1);
  for (Session& s : sessions) {
    int status = -1;
    ::waitpid(s.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {s.ready[0], s.ready[1], s.go[0], s.go[1]}) ::close(fd);
  }
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 4u);
  int abcs = 0, xyzs = 0;
  for (const json& m : msgs) {
    if (m["to"] != json::array({json::array({"Acme Builders", "ap@acme.example"})})) continue;
    const std::string text = pdfText(attachment(m, "Invoices of customer 7 from Harbor Ridge.pdf"));
    const bool abc = text.find("INV-1") != std::string::npos && text.find("INV-3") != std::string::npos;
    const bool xyz = text.find("INV-4") != std::string::npos && text.find("INV-5") != std::string::npos;
    EXPECT_NE(abc, xyz) << "one clerk's invoices, whole:\n" << text;
    abcs += abc;
    xyzs += xyz;
  }
  EXPECT_EQ(abcs, 1);
  EXPECT_EQ(xyzs, 1);
  for (const auto& f : std::filesystem::directory_iterator(company_.dir()))
    EXPECT_NE(f.path().extension(), ".pdf") << "nothing in the shared folder: " << f.path();
}

// A tagged batch that numbers its invoice, previewed: the preview shows the invoice under the
// number it keeps (none yet) and, e-mailed from there, the invoice goes out under the number the
// print gives, which it then keeps.
TEST_F(InvoiceEmail, APreviewShowsTheNumberKeptAndWhatGoesOutCarriesTheNumberGiven) {
  TestCompany::add(ARBATCH, [] { ARB.BatchID = 1; ARB.SortID = 1; });
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 7;
    ARIB.Amount = Decimal::fromText("250.00");
    ARIB.InvoiceDate = DATE(3, 14, 2026);
    ARIB.Description = "Gutter repair";
  });
  const Long id = ARIB.InvoiceID;
  TestCompany::add(ARDETB, [&] {
    ARDB.InvoiceID = id;
    ARDB.SequenceNo = 1;
    ARDB.Description = "Gutter repair";
    ARDB.Amount = Decimal::fromText("250.00");
  });
  company_.exec("UPDATE \"SYSTEMS\" SET \"NextARInvoice\" = 500, \"InvoiceCopies\" = 1, \"InvoiceFormat\" = '13006C'");
  TAGQUE.FREE();
  TAG.ID = 1;
  TAGQUE.ADD();
  AssignInvoiceNumber = 'B';
  PrintCondition = 'U';
  SetPrintedFlag = 1;
  InvoiceTypes = ' ';
  InvoiceNumber = 500;
  DECIMALVARIABLE = 0;
  std::int64_t shownBlank = 0, shownGiven = 0;
  Script s;
  s.expectWindow("Print Preview")
      .run([&] {
        shownBlank = company_.count("ARINVPRT", "TRIM(\"InvoiceNo\") = ''");
        shownGiven = company_.count("ARINVPRT", "TRIM(\"InvoiceNo\") = '500'");
      })
      .press("?Email");
  runWithScript(s, [] { ASSERT_TRUE(abc::callProcedure("ARInvoiceServer")); });
  EXPECT_EQ(shownBlank, 1) << "the preview shows the number the invoice keeps";
  EXPECT_EQ(shownGiven, 0);
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  const std::string sent = pdfText(attachment(msgs[0], msgs[0]["parts"][1]["filename"].get<std::string>()));
  EXPECT_NE(sent.find("500"), std::string::npos) << sent;
  EXPECT_EQ(company_.count("ARINVB", "\"InvoiceID\" = " + std::to_string(id) +
                                         " AND TRIM(\"InvoiceNo\") = '500' AND \"PrintFlag\" = 1"),
            1);
  EXPECT_EQ(company_.count("SYSTEMS", "\"NextARInvoice\" = 501"), 1);
}

TEST_F(InvoiceEmail, OneInvoiceLetsTheUserChooseAmongTheCustomersRecipients) {
  TestCompany::add(CONTACT, [] { CON.CustomerID = 7; CON.FirstName = "Dana"; CON.LastName = "Reed"; CON.Email = "dana@acme.example"; });
  TestCompany::add(CONTACT, [] { CON.CustomerID = 7; CON.FirstName = "Lee"; CON.LastName = "Moss"; CON.Email = ""; });
  // The customer's own address kept again as a contact's is one recipient, not two.
  TestCompany::add(CONTACT, [] { CON.CustomerID = 7; CON.FirstName = "Accounts"; CON.LastName = "Payable"; CON.Email = "AP@acme.example "; });
  addTrade("INV-1", 7, {{"B-1", "Bolts", "1", "5", "5.00"}});
  DECIMALVARIABLE = Decimal::fromText("12.9");
  Script s;
  s.expectWindow("Print Preview")
      .press("?Email")
      .expectWindow("Select Email Recipient(s)")
      .run([] {
        ASSERT_EQ(InvoiceEmailQueue.RECORDS(), 2) << "the customer and the contact with an address";
        EXPECT_EQ(InvoiceEmailQueue.entry(1).IEQTag, 1);
        EXPECT_EQ(InvoiceEmailQueue.entry(2).IEQTag, 0);
        EXPECT_EQ(InvoiceEmailQueue.entry(2).IEQName, "Dana Reed");
      })
      .press("?PROCEED");
  runWithScript(s, [&] { ART13006C(); });
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Acme Builders", "ap@acme.example"})}));
}

}  // namespace
}  // namespace crv::ar
