// The unit-price prints, run silently to their PDFs and read back as text: the statement of
// work done to the customer, and the subcontract voucher whose amount due is this billing's
// amount less its own retention.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/tests/billing_company.h"
#include "frame/reportrun.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

class UnitPricePrints : public ::testing::Test {
 protected:
  billtest::Company co;

  void SetUp() override {
    ar::installModuleReportRun();
    // This billing bills 20 units of the concrete on top of 10 billed before.
    ASSERT_TRUE(db::updateEach(&JCPHASE_Rec::KEYJOBPHASE, [](JCPHASE_Rec& k) { k.JobID = "U200"; },
                               [](const JCPHASE_Rec& p) { return p.JobID.clip() == "U200"; },
                               [](JCPHASE_Rec& p) {
                                 if (p.PhaseNumber != 1) return false;
                                 p.PriorQuantity = 10;
                                 p.PriorBilled = 500;
                                 p.CurrentQuantity = 20;
                                 p.CurrentBilled = 1000;
                                 return true;
                               }));
    ReportFilter = "U200";
  }
  std::string print(void (*report)(), const char* file) {
    UNIVERSALREPORT = 1;
    Script s;
    runWithScript(s, [&] { report(); });
    UNIVERSALREPORT = 0;
    // The print hands its PDF on: the user's own file, never one of the data folder.
    lastPdf = PDFFILENAME.clip();
    EXPECT_EQ(std::filesystem::path(lastPdf).filename().string(), file);
    EXPECT_EQ(std::filesystem::path(lastPdf).parent_path().parent_path().string(), co.base().dir() + "/ABC");
    EXPECT_FALSE(std::filesystem::exists(co.base().dir() + "/" + file));
    const std::string& pdf = lastPdf;
    const std::string txt = co.base().dir() + "/out.txt";
    if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
    std::FILE* f = std::fopen(txt.c_str(), "rb");
    std::string out;
    char buf[4096];
    for (std::size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    if (f) std::fclose(f);
    return out;
  }
  std::string lastPdf;  // the PDF the last print handed on
};

TEST_F(UnitPricePrints, TheStatementListsThePhasesWithTheirFiguresToTheCustomer) {
  billing::UnitPrice.datePrepared = DATE(3, 15, 2026);
  const std::string text = print(billing::PrintUPBilling, "Statement of Work Done.pdf");
  ASSERT_FALSE(text.empty());
  for (const char* want : {"Statement of Work Done to Date", "Harbor Developments", "U200 - Bridge Deck", "Concrete",
                           "Rebar", "1,000.00", "1,500.00", "70.00", "7,500.00"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// The words of a PDF's pages as pdftotext places them, in points from the page's top-left.
struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
  int page;
};
std::vector<Word> wordsOf(const std::string& pdf, const std::string& folder) {
  const std::string out = folder + "/words.html";
  std::vector<Word> words;
  if (std::system(("pdftotext -bbox '" + pdf + "' '" + out + "' 2>/dev/null").c_str()) != 0) return words;
  std::stringstream html;
  html << std::ifstream(out).rdbuf();
  const std::string text = html.str();
  const std::regex word(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  int page = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5], page});
  }
  return words;
}

// The statement's heads stand each over its own column, none over another; the unit stands
// clear of the remaining quantity; the statement period prints the job's dates.
TEST_F(UnitPricePrints, TheStatementsHeadsAndFiguresStandApartAndItsPeriodPrints) {
  co.exec("UPDATE \"JCHEADER\" SET \"AIAStartDate\" = " + std::to_string(DATE(3, 1, 2026)) +
          ", \"AIAEndDate\" = " + std::to_string(DATE(3, 31, 2026)) + " WHERE \"JobID\" = 'U200'");
  billing::UnitPrice.datePrepared = DATE(3, 15, 2026);
  const std::string text = print(billing::PrintUPBilling, "Statement of Work Done.pdf");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(std::regex_search(text, std::regex("Statement Period From: +3/01/26"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("To: +3/31/26"))) << text;
  const std::vector<Word> words = wordsOf(lastPdf, co.base().dir());
  ASSERT_FALSE(words.empty());
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const Word& a = words[i];
      const Word& b = words[j];
      const bool apart = a.page != b.page || a.xMax <= b.xMin + 0.5 || b.xMax <= a.xMin + 0.5 ||
                         a.yMax <= b.yMin + 0.5 || b.yMax <= a.yMin + 0.5;
      EXPECT_TRUE(apart) << "\"" << a.text << "\" and \"" << b.text << "\" overprint";
    }
  // Concrete: 70.00 units remain, then its unit "CY" at least 0.05 inch (3.6 points) after them.
  const auto find = [&](const std::string& t, double y) {
    for (const Word& w : words)
      if (w.text == t && (y < 0 || std::abs(w.yMin - y) < 1)) return w;
    return Word{-1, -1, -1, -1, "", 0};
  };
  const Word unit = find("CY", -1);
  ASSERT_GE(unit.xMin, 0) << text;
  const Word remaining = find("70.00", unit.yMin);
  ASSERT_GE(remaining.xMin, 0) << text;
  EXPECT_GE(unit.xMin - remaining.xMax, 3.6);
}

TEST_F(UnitPricePrints, TheVoucherDueIsThisBillingLessItsOwnRetention) {
  const std::string text = print(billing::PrintUPSubVoucher, "Subcontract Payment Voucher.pdf");
  ASSERT_FALSE(text.empty());
  // To date 30 units at 50.00: 1,500.00 less the vendor's 10 % (150.00) is 1,350.00; paid before
  // 500.00 less its 50.00 retention; due 900.00 = 1,000.00 this billing less its 100.00.
  for (const char* want : {"SUBCONTRACT PAYMENT VOUCHER", "River Concrete", "12 Quarry Road", "Riverton, OR 97001",
                           "1,500.00", "150.00", "1,350.00", "450.00", "900.00", "Amount Due This Estimate"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("Rebar"), std::string::npos);  // not the subcontractor's phase
}

// The voucher's letterhead follows the logo's placement code: the logo left of the company's
// name and lines, "C" the lines close beside the logo, "N" the lines alone at the left edge,
// "L" the logo alone, "B" neither; no logo stored prints the lines at the left edge.
TEST_F(UnitPricePrints, TheVoucherLetterheadFollowsTheLogosPlacement) {
  const std::string png = co.base().dir() + "/logo.png";
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 650, 850);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  const std::string& pdf = lastPdf;  // the voucher each case prints
  // Where the company name starts on the page, in thousandths of an inch; -1 when it does not print.
  const auto nameX = [&]() {
    const std::string out = co.base().dir() + "/bbox.html";
    if (std::system(("pdftotext -bbox '" + pdf + "' '" + out + "' 2>/dev/null").c_str()) != 0) return -2;
    std::stringstream html;
    html << std::ifstream(out).rdbuf();
    const std::string text = html.str();
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>Test</word>"))) return -1;
    return static_cast<int>(std::stod(m[1]) * 1000 / 72 + 0.5);
  };
  const auto images = [&]() {
    const std::string out = co.base().dir() + "/images.txt";
    if (std::system(("pdfimages -list '" + pdf + "' > '" + out + "' 2>/dev/null").c_str()) != 0) return -1;
    std::ifstream in(out);
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    return lines - 2;  // below the two heading lines
  };
  struct Case {
    const char* code;  // nullptr: no logo stored
    int images;
    int nameX;  // the page's margin is 300; the lines stand at 1190 right of a logo at 270
  };
  for (const Case& c : {Case{nullptr, 0, 300}, Case{"", 1, 1490}, Case{"N", 0, 300}, Case{"C", 1, 1220},
                        Case{"L", 1, -1}, Case{"B", 0, -1}}) {
    SCOPED_TRACE(c.code ? std::string("code '") + c.code + "'" : std::string("no logo"));
    co.exec("DELETE FROM \"IMAGES\"");
    if (c.code) {
      TestCompany::add(IMAGES, [&] {
        IMG.Type = "ARInvoice";
        IMG.FileName = png;
        IMG.LayoutCode = c.code;
        IMG.SizePercent = 100;
      });
      ASSERT_TRUE(STOREIMAGEFILE());
    }
    ASSERT_FALSE(print(billing::PrintUPSubVoucher, "Subcontract Payment Voucher.pdf").empty());
    EXPECT_EQ(images(), c.images);
    if (c.nameX < 0) EXPECT_EQ(nameX(), -1);
    else EXPECT_NEAR(nameX(), c.nameX, 15);
  }
}

}  // namespace
